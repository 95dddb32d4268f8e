#include "ui/unitDataTransfer.h"

#include "app/unitBackupRestore.h"
#include "app/unitContactImport.h"
#include "app/unitMessages.h"
#include "app/unitProject.h"
#include "infra/unitLog.h"
#include "platform/platformError.h"
#include "platform/platformFileStream.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitFileDialogs.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

QString backupFilter() { return LoadMessage("msgBackupFilter"_ba); }

void showFailure(const QString& what, const QString& text)
{
    LogMessage(what + u": "_s + text);
    ShowError(text, "OK"_ba);
}

} // namespace

void ImportContactsFromFile(QWidget* parent, TProject& project, const TImportReport& report)
{
    const QString path = AskOpenFileName(
        parent, LoadMessage("msgImportContactsTitle"_ba), LoadMessage("msgImportFilter"_ba), u"csv"_s);
    if (path.isEmpty()) return;
    QByteArray bytes;
    try {
        bytes = FileIO::ReadWholeFile(path);
    } catch (const EPeloraError& error) {
        LogMessage(u"Import: "_s + error.message());
        ShowError(FormatMessage(LoadMessage("msgCannotOpenFile"_ba), {path}), "OK"_ba);
        return;
    }
    TImportCounts counts;
    try {
        counts = ImportContacts(project.Persons, bytes);
    } catch (const EPeloraError& error) {
        showFailure(u"Import"_s, error.message());
        return;
    }
    LogMessage(u"Import of %1: %2 added, %3 updated, %4 unchanged, %5 skipped, %6 values not taken"_s.arg(path)
                   .arg(counts.Added).arg(counts.Updated).arg(counts.Unchanged).arg(counts.Skipped)
                   .arg(counts.NotTaken.size()));
    for (const TNotTakenValue& value : std::as_const(counts.NotTaken))
        LogMessage(u"Import: not taken: "_s + NotTakenText(value));
    if (report) report(ImportSummary(QFileInfo(path).fileName(), counts));
}

void BackupDataToFile(QWidget* parent, const TProject& project)
{
    const QString path =
        AskSaveFileName(parent, LoadMessage("msgBackupTitle"_ba), backupFilter(), u"pbk"_s);
    if (path.isEmpty()) return;
    try {
        BackupProjectData(project, path);
    } catch (const EPeloraError& error) {
        showFailure(u"Backup"_s, error.message());
    }
}

void RestoreDataFromFile(QWidget* parent, TProject& project)
{
    const QString path =
        AskOpenFileName(parent, LoadMessage("msgRestoreTitle"_ba), backupFilter(), u"pbk"_s);
    if (path.isEmpty()) return;
    TRestoreCounts counts;
    try {
        RestoreProjectData(project, path,
                           [](const QString& key) { return ShowConfirmation(LoadMessage(key.toLatin1()), "Yes"_ba, "No"_ba); },
                           counts);
    } catch (const EPeloraError& error) {
        showFailure(u"Restore"_s, error.message());
    }
}
