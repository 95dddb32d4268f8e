// import, backup and restore: the main window's File commands for scripts, on a data folder,
// through the same code as the window.

#include "app/unitBackupRestore.h"
#include "app/unitCardImport.h"
#include "app/unitContactImport.h"
#include "app/unitOneInstance.h"
#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "app/unitSync.h"
#include "platform/platformError.h"
#include "platform/platformFileStream.h"
#include "tools/toolCommands.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// FILE [DATA-FOLDER], plus the options the command allows.
struct TProfileArguments {
    // The first plain argument; empty until one is seen.
    QString file;
    // The second plain argument, or DefaultUserFolder() when none is given.
    QString folder;
    // Options in the order given, duplicates kept; each one is in the allowed list.
    QStringList options;
};

// Returns an error text, or an empty one on success. Options may appear anywhere among the paths.
// For example, ["--keep", "b.bak", "D"] with --keep allowed gives file b.bak, folder D and options
// [--keep]. A third plain argument, or an option not in allowed, stops parsing with an error.
QString parseArguments(const QStringList& arguments, const QStringList& allowed, TProfileArguments& parsed)
{
    for (const QString& argument : arguments) {
        if (argument.startsWith(u"--"_s)) {
            if (!allowed.contains(argument)) return u"unknown option \"%1\""_s.arg(argument);
            parsed.options.append(argument);
        } else if (parsed.file.isEmpty()) {
            parsed.file = argument;
        } else if (parsed.folder.isEmpty()) {
            parsed.folder = argument;
        } else {
            return u"unexpected argument \"%1\""_s.arg(argument);
        }
    }
    if (parsed.file.isEmpty()) return u"a file is needed"_s;
    if (parsed.folder.isEmpty()) parsed.folder = DefaultUserFolder();
    return {};
}

} // namespace

// Opens a data folder for a command, with no timer and ReadOnly as asked. Every failure is
// reported through Fail and returns null, so callers simply return 1. Only a writing command takes
// the folder lock; read-only opening takes none.
std::unique_ptr<TProject> OpenDataFolder(const QString& folder, bool readOnly, const TStringList& settings)
{
    if (!QFileInfo(folder).isDir()) {
        Fail(u"%1: no such data folder"_s.arg(folder));
        return nullptr;
    }
    QString lockError;
    if (!readOnly) {
        switch (TakeDataFolderLock(folder, 0, &lockError)) {
        case TDataFolderLock::Taken:
            break;
        // A running Pelora holds the lock, and a writing command would save the same files, so the
        // command stops here.
        case TDataFolderLock::HeldElsewhere:
            Fail(u"%1 is a data folder in use by a running Pelora; close Pelora first"_s.arg(folder));
            return nullptr;
        case TDataFolderLock::Failed:
            Fail(u"%1: the data folder cannot be locked: %2"_s.arg(folder, lockError));
            return nullptr;
        }
    }
    TProjectOptions options;
    options.StartTimer = false;
    options.ReadOnly = readOnly;
    // Commands write only through SaveDataFolder, at the point they choose.
    options.SaveChanges = false;
    // Settings is passed by address. Every caller declares its list before the project, so the
    // list is destroyed after the project.
    options.Settings = &settings;
    auto project = std::make_unique<TProject>(TProjectPaths::InFolders(folder, DefaultCommonFolder()), options);
    // Loaded as the program loads them at start (a missing file is an empty list).
    project->LoadPersons();
    project->LoadReminders();
    // A file that exists but cannot be read is an error: the command would miss its records
    // and, writing, put its own in their place.
    if (!project->unreadableFiles().isEmpty()) {
        for (const TUnreadableFile& file : project->unreadableFiles()) Fail(file.Reason);
        return nullptr;
    }
    return project;
}

bool SaveDataFolder(TProject& project)
{
    // Persons are saved first; if that fails, reminders are not attempted and one error covers
    // both.
    if (project.SavePersons() && project.SaveReminders()) return true;
    Fail(u"the data files cannot be written"_s);
    return false;
}

int RunImport(const QStringList& arguments)
{
    TProfileArguments parsed;
    // import allows no options, so any argument starting with -- is a usage error.
    if (const QString error = parseArguments(arguments, {}, parsed); !error.isEmpty()) return UsageError(error);
    QByteArray bytes;
    try {
        // The input is read before the folder is opened, so an unreadable file stops the command
        // before any lock is taken.
        bytes = FileIO::ReadWholeFile(parsed.file);
    } catch (const EPeloraError& error) {
        return Fail(error.message());
    }
    const TStringList settings;
    const auto project = OpenDataFolder(parsed.folder, false, settings);
    if (!project) return 1;
    // The calendar names the private holiday a card's anniversary is kept under.
    THolidayList holidays;
    LoadHolidayCalendar(holidays, ShippedCalendarPath());
    const TContactFileCounts file = ImportContactFile(project->Persons, bytes, WeddingAnniversaryKey(holidays));
    const TImportCounts& counts = file.Persons;
    // The folder is saved only when cards were added or updated. For example, 0 added, 0 updated
    // and 5 unchanged leaves the files untouched. A failed save returns before the summary is
    // printed.
    if (counts.Added + counts.Updated > 0 && !SaveDataFolder(*project)) return 1;
    QString summary = u"%1 added, %2 updated, %3 unchanged, %4 skipped\n"_s.arg(counts.Added)
                          .arg(counts.Updated).arg(counts.Unchanged).arg(counts.Skipped);
    if (!counts.NotTaken.isEmpty())
        summary += u"not taken: %1\n"_s.arg(counts.NotTaken.size());
    for (const TNotTakenValue& value : std::as_const(counts.NotTaken))
        summary += NotTakenText(value) + u'\n';
    if (file.AnniversariesNotTaken > 0)
        summary += u"anniversaries not taken (the calendar has no private holiday \"Wedding Anniversary\"): %1\n"_s
                       .arg(file.AnniversariesNotTaken);
    if (file.DamagedCards > 0) summary += u"cards without their end, left out: %1\n"_s.arg(file.DamagedCards);
    PrintOut(summary.toUtf8());
    return 0;
}

int RunBackup(const QStringList& arguments)
{
    TProfileArguments parsed;
    if (const QString error = parseArguments(arguments, {}, parsed); !error.isEmpty()) return UsageError(error);
    const TStringList settings;
    // Backup opens read-only, so it takes no lock and is not refused when the folder is in use.
    const auto project = OpenDataFolder(parsed.folder, true, settings);
    if (!project) return 1;
    try {
        BackupProjectData(*project, parsed.file);
    } catch (const EPeloraError& error) {
        return Fail(error.message());
    }
    // The counts are of the records loaded from the folder, which are the records handed to
    // BackupProjectData.
    PrintOut(u"%1 persons and %2 reminders backed up\n"_s.arg(project->Persons.Count())
                 .arg(project->Reminders.Count()).toUtf8());
    return 0;
}

int RunRestore(const QStringList& arguments)
{
    TProfileArguments parsed;
    if (const QString error = parseArguments(arguments, {u"--overwrite"_s, u"--keep"_s}, parsed); !error.isEmpty())
        return UsageError(error);
    // Both options are accepted by the parser, so the conflict between them is checked here.
    if (parsed.options.contains(u"--overwrite"_s) && parsed.options.contains(u"--keep"_s))
        return UsageError(u"--overwrite and --keep exclude each other"_s);
    // Without a word from the user, matching records are kept: a script never overwrites by chance.
    const bool overwrite = parsed.options.contains(u"--overwrite"_s);
    const TStringList settings;
    const auto project = OpenDataFolder(parsed.folder, false, settings);
    if (!project) return 1;
    TRestoreCounts counts;
    QString failure;
    try {
        // The callback ignores the name it is given and returns the same answer every time: true
        // only with --overwrite.
        RestoreProjectData(*project, parsed.file, [overwrite](const QString&) { return overwrite; }, counts);
    } catch (const EPeloraError& error) {
        // The error is held back so the partial merge can be saved and its counts printed before
        // the command fails.
        failure = error.message();
    }
    // What was merged before an error is saved, as the window does.
    const int merged = counts.Persons.Added + counts.Persons.Replaced + counts.Reminders.Added
                     + counts.Reminders.Replaced;
    // For example, 3 persons added and then an error still saves those 3. A failed save returns 1
    // at once, and the restore error is then not reported.
    if (merged > 0 && !SaveDataFolder(*project)) return 1;
    PrintOut(u"persons: %1 added, %2 overwritten, %3 kept; reminders: %4 added, %5 overwritten, %6 kept\n"_s
                 .arg(counts.Persons.Added).arg(counts.Persons.Replaced).arg(counts.Persons.Kept)
                 .arg(counts.Reminders.Added).arg(counts.Reminders.Replaced).arg(counts.Reminders.Kept)
                 .toUtf8());
    return failure.isEmpty() ? 0 : Fail(failure);
}

int RunSync(const QStringList& arguments)
{
    // --setup anywhere among the arguments hands the whole list to RunSyncSetup.
    if (arguments.contains(u"--setup"_s)) return RunSyncSetup(arguments);
    TSyncOptions options;
    QString folder;
    for (const QString& argument : arguments) {
        if (argument == u"--dry-run"_s)
            options.DryRun = true;
        else if (argument == u"--confirm-removals"_s)
            options.ConfirmRemovals = true;
        else if (argument.startsWith(u"--"_s))
            return UsageError(u"unknown option \"%1\""_s.arg(argument));
        else if (folder.isEmpty())
            folder = argument;
        else
            return UsageError(u"unexpected argument \"%1\""_s.arg(argument));
    }
    if (folder.isEmpty()) folder = DefaultUserFolder();
    const TSyncAccountOpener& open = SyncAccountOpener();
    // main sets the opener; when it is empty, no account can be opened.
    if (!open) return Fail(u"this build of pelora-tool cannot reach a sync server"_s);
    // The folder's settings: a reminder made from another client's event rings with its default sound.
    const TStringList settings = DataFolderSettings(folder);
    // A dry run opens the folder read-only, so it takes no lock.
    const auto project = OpenDataFolder(folder, options.DryRun, settings);
    if (!project) return 1;
    TOpenSyncAccount account = open(folder);
    if (!account.Error.isEmpty()) return Fail(account.Error);
    // Without an address book there is no account to sync. A missing calendar only skips the
    // reminders below.
    if (!account.AddressBook) return Fail(u"%1: no sync account is set up for this data folder"_s.arg(folder));
    THolidayList holidays;
    LoadHolidayCalendar(holidays, ShippedCalendarPath());
    // Each collection syncs on its own: the removal guard stopping one leaves the other to go on.
    const TSyncReport contacts =
        SyncContacts(*project, *account.AddressBook, account.Name, WeddingAnniversaryKey(holidays), options);
    QString out = contacts.text(u"contacts"_s);
    bool ok = contacts.ok();
    if (account.Calendar) {
        const TSyncReport reminders = SyncReminders(*project, *account.Calendar, account.Name, options);
        out += reminders.text(u"reminders"_s);
        ok = ok && reminders.ok();
    }
    // Prepended so the notice is the first line printed.
    if (options.DryRun) out.prepend(u"dry run: nothing was changed on either side\n"_s);
    PrintOut(out.toUtf8());
    // The status is 1 when either collection's report is not ok, even though both reports are
    // printed.
    return ok ? 0 : 1;
}
