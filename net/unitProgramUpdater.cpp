/*
 * Keeps the process's one TAutoUpdater. CreateProgramUpdater deletes any earlier updater and fills
 * a new one with the option folders and the update server base. InstallDownloadedUpdate runs a
 * blocking install and logs the result. DestroyProgramUpdater deletes the updater and clears the
 * pointer.
 */
#include "net/unitProgramUpdater.h"

#include "app/unitOptions.h"
#include "infra/unitLog.h"
#include "net/unitAutoUpdater2.h"
#include "net/unitServerAddress.h"

#include <unistd.h>

using namespace Qt::StringLiterals;

TAutoUpdater* AutoUpdater = nullptr;

void CreateProgramUpdater()
{
    delete AutoUpdater;
    AutoUpdater = new TAutoUpdater;
    AutoUpdater->AppFolder = ProgramFolder;
    AutoUpdater->CommonRoot = CommonDataBase;
    AutoUpdater->UserRoot = UserDataBase;
    AutoUpdater->LocalFolder = UpdateFolder();
    AutoUpdater->ServerBase = UpdateServerBase().toUtf8();
}

void InstallDownloadedUpdate()
{
    if (!AutoUpdater) return;
    LogMessage(u"Updating program files..."_s);
    AutoUpdater->StartInstall(true, false);
    // WaitUntilIdle is given 180000 ms. On timeout, _exit ends the process without running
    // destructors or exit handlers.
    if (!AutoUpdater->WaitUntilIdle(180000)) {
        LogMessage(u"Update timeout"_s);
        _exit(1);
    }
    LogMessage(u"%1 (%2)"_s.arg(AutoUpdater->ErrorText()).arg(AutoUpdater->ErrorCode));
}

void DestroyProgramUpdater()
{
    delete AutoUpdater;
    AutoUpdater = nullptr;
}
