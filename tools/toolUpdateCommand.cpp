// pelora-tool update: the program's own updater without a window, for terminals and scripts.

#include "tools/toolCommands.h"

#include "app/unitOptions.h"
#include "infra/unitStrUtils.h"
#include "net/unitAutoUpdater2.h"
#include "net/unitServerAddress.h"
#include "platform/platformFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Runs the program's updater from a terminal. RunUpdate turns the arguments into TUpdateOptions,
// points a TAutoUpdater at the program, user and all-users folders and at the server's update2/
// path, then starts a check and runs the Qt event loop. The updater's callbacks print progress,
// list and accept or decline the components found, and end the loop through
// QCoreApplication::exit, sharing updatesFound, status and restartInstall with RunUpdate by
// reference. When a stage needs a restart, the loop ends and a second install runs at once, waited
// for without the loop.
struct TUpdateOptions {
    bool CheckOnly = false;
    bool Optional = false;
    QString Server;
    QString ProgramFolder;
};

void say(const QString& line)
{
    PrintOut((line + u'\n').toLocal8Bit());
}

// The folder of the program the update is for: pelora beside the tool, else the build tree's bin/.
QString defaultProgramFolder()
{
    // Example: a tool in .../build/tools/ with no pelora beside it looks in .../build/bin/ after
    // cleanPath resolves the ".."; when neither holds pelora, the tool's own folder is returned.
    const QString own = WithTrailingBackslash(Folders::executableFolder());
    if (QFileInfo::exists(own + u"pelora"_s)) return own;
    const QString built = QDir::cleanPath(own + u"../bin"_s) + u'/';
    return QFileInfo::exists(built + u"pelora"_s) ? built : own;
}

QString resultText(const TAutoUpdater& updater)
{
    return updater.OutcomeText();
}

// One line per component section: its Description, or the section name when that is empty, the
// count of its file lines, and " (optional)" where it applies. Missing sections are skipped.
QString componentList(TMultiOptions& index)
{
    QStringList lines;
    for (int i = 0; i < index.Count(); ++i) {
        TOptionsList* section = index.Section(i);
        if (!section || !IsComponentSection(*section)) continue;
        QByteArray caption = GetOption(*section, "Description");
        if (caption.isEmpty()) caption = section->Name;
        int files = 0;
        for (int line = 0; line < section->Count(); ++line) files += IsFileLine(*section, line) ? 1 : 0;
        lines.append(u"  %1: %2 file(s)%3"_s.arg(QString::fromUtf8(caption)).arg(files)
                         .arg(IsOptional(*section) ? u" (optional)"_s : QString()));
    }
    return lines.join(u'\n');
}

} // namespace

int RunUpdate(const QStringList& arguments)
{
    TUpdateOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == u"--check"_s) options.CheckOnly = true;
        else if (argument == u"--optional"_s) options.Optional = true;
        else if (argument == u"--server"_s && i + 1 < arguments.size()) options.Server = arguments.at(++i);
        else if (argument == u"--program-folder"_s && i + 1 < arguments.size()) options.ProgramFolder = arguments.at(++i);
        else return UsageError(u"update: unknown argument \"%1\""_s.arg(argument));
    }
    QString server = options.Server.isEmpty() ? ServerAddress() : options.Server;
    if (!server.endsWith(u'/')) server += u'/';
    const QString userFolder = DefaultUserFolder();
    const QString commonFolder = DefaultCommonFolder();

    TAutoUpdater updater;
    updater.AppFolder = WithTrailingBackslash(options.ProgramFolder.isEmpty() ? defaultProgramFolder() : options.ProgramFolder);
    // Two levels above the user data folder, the ".." resolved by cleanPath.
    updater.UserRoot = WithTrailingBackslash(QDir::cleanPath(userFolder + u"../.."_s));
    // The all-users data of the installation the program folder belongs to.
    updater.CommonRoot = options.ProgramFolder.isEmpty()
                             ? WithTrailingBackslash(QDir::cleanPath(commonFolder + u"../.."_s))
                             : WithTrailingBackslash(Folders::commonAppDataFor(updater.AppFolder));
    updater.LocalFolder = userFolder + u"update/"_s;
    updater.ServerBase = (server + u"update2/"_s).toUtf8();
    say(u"Program folder: %1"_s.arg(updater.AppFolder));
    say(u"Server: %1"_s.arg(QString::fromUtf8(updater.ServerBase)));

    bool updatesFound = false;
    updater.OnProgress = [](const QString& line) { say(line); };
    // The list is printed in every mode; check-only answers false, so nothing is installed.
    // Otherwise each optional component is checked or unchecked by --optional, and the other
    // sections stay as the index has them.
    updater.OnConfirm = [&](TAutoUpdater*, TMultiOptions& index) {
        updatesFound = true;
        say(u"Updates available:\n"_s + componentList(index));
        if (options.CheckOnly) return false;
        for (int i = 0; i < index.Count(); ++i) {
            TOptionsList* section = index.Section(i);
            if (section && IsComponentSection(*section) && IsOptional(*section))
                SetBool(*section, "Checked", options.Optional);
        }
        return true;
    };
    int status = 0;
    bool restartInstall = false;
    updater.OnError = [&](TAutoUpdater* sender, bool) {
        // In check-only mode, Cancelled after updates were listed is success. ErrorKind 100 with
        // NoUpdates prints the updater's text and is success too; anything else goes through Fail,
        // whose value becomes the exit status. Each case ends the event loop.
        if (options.CheckOnly && updatesFound && sender->ErrorCode == UpdateErrors::Cancelled) {
            status = 0;
        } else if (sender->ErrorKind == 100 && sender->ErrorCode == UpdateErrors::NoUpdates) {
            say(resultText(*sender));
            status = 0;
        } else {
            status = Fail(resultText(*sender));
        }
        QCoreApplication::exit(status);
    };
    updater.OnFinish = [&](TAutoUpdater* sender) {
        // The download stage is not an end, so the loop keeps running.
        if (sender->Stage.load() == TAutoUpdater::kStageDownloading) return;
        if (sender->Stage.load() == TAutoUpdater::kStageRestartNeeded) {
            // What a restarted program would install before its window: done here at once.
            say(u"Components that need a restart are installed; installing the rest"_s);
            restartInstall = true;
            QCoreApplication::exit(0);
            return;
        }
        say(u"Installed %1 component(s)"_s.arg(sender->InstalledSections.load()));
        QCoreApplication::exit(0);
    };
    updater.StartCheck(false);
    // The status a callback passed to QCoreApplication::exit.
    status = QCoreApplication::exec();
    if (restartInstall) {
        updater.WaitUntilIdle(10000);
        // The event loop has ended, so the second install's outcome is read from the updater's
        // fields after WaitUntilIdle, within 180 s, not through callbacks.
        updater.OnError = nullptr;
        updater.OnFinish = nullptr;
        updater.StartInstall(true, false);
        if (!updater.WaitUntilIdle(180000)) return Fail(u"Update timeout"_s);
        if (updater.ErrorKind != 0) return Fail(resultText(updater));
        say(u"Installed %1 component(s)"_s.arg(updater.InstalledSections.load()));
        return 0;
    }
    return status;
}
