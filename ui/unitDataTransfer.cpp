/*
 * Connects the main window's data commands to the core. Each command asks for a file, then reads
 * or writes it through the core's import, export, backup or restore. Cancelling a file or choice
 * dialog ends the command quietly. EPeloraError exceptions are caught, logged with a prefix naming
 * the operation, and shown with an OK button. Imports and the export log their counts and pass a
 * summary to the report callback when one is given.
 */
#include "ui/unitDataTransfer.h"

#include "app/unitBackupRestore.h"
#include "app/unitCalendarExport.h"
#include "app/unitCalendarImport.h"
#include "app/unitCardImport.h"
#include "app/unitContactImport.h"
#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "app/unitPreferences.h"
#include "app/unitProject.h"
#include "infra/unitLog.h"
#include "platform/platformError.h"
#include "platform/platformFileStream.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitDlgExportCalendar.h"
#include "ui/unitFileDialogs.h"
#include "ui/unitModalRun.h"

#include <QApplication>
#include <QFileInfo>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Shared by backup and restore, so both file dialogs list the same file types.
QString backupFilter() { return LoadMessage("msgBackupFilter"_ba); }

void showFailure(const QString& what, const QString& text)
{
    LogMessage(what + u": "_s + text);
    ShowError(text, "OK"_ba);
}

// A summary as one line of the log.
QString oneLine(QString text)
{
    // CRLF is replaced before LF, so each break becomes a single space: "a\r\nb\nc" gives "a b c";
    // a lone CR stays.
    return text.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ');
}

// The busy cursor while a file is read, merged or written.
class TBusyCursor {
public:
    // The destructor restores the cursor, so it returns even when the work throws.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The file's bytes; empty after telling the user that it cannot be read.
std::optional<QByteArray> readChosenFile(const QString& what, const QString& path)
{
    try {
        // Read errors are reported here together with the path, so callers only need to stop on
        // nullopt.
        return FileIO::ReadWholeFile(path);
    } catch (const EPeloraError& error) {
        LogMessage(what + u": "_s + error.message());
        ShowError(FormatMessage(LoadMessage("msgCannotOpenFile"_ba), {path}), "OK"_ba);
        return std::nullopt;
    }
}

} // namespace

void ImportContactsFromFile(QWidget* parent, TProject& project, const TImportReport& report)
{
    const QString path = AskOpenFileName(
        parent, LoadMessage("msgImportContactsTitle"_ba), LoadMessage("msgImportFilter"_ba), u"csv"_s);
    if (path.isEmpty()) return;
    const std::optional<QByteArray> bytes = readChosenFile(u"Import"_s, path);
    if (!bytes) return;
    TImportCounts counts;
    try {
        // Scoped inside the try, so the cursor is restored before the catch shows the error
        // dialog.
        const TBusyCursor busy;
        // Only the person counts of the import's result are kept.
        counts = ImportContactFile(project.Persons, *bytes, WeddingAnniversaryKey(project.Holidays)).Persons;
    } catch (const EPeloraError& error) {
        showFailure(u"Import"_s, error.message());
        return;
    }
    LogMessage(u"Import of %1: %2 added, %3 updated, %4 unchanged, %5 skipped, %6 values not taken"_s.arg(path)
                   .arg(counts.Added).arg(counts.Updated).arg(counts.Unchanged).arg(counts.Skipped)
                   .arg(counts.NotTaken.size()));
    for (const TNotTakenValue& value : std::as_const(counts.NotTaken))
        LogMessage(u"Import: not taken: "_s + NotTakenText(value));
    // The report names only the file, while the log has the full path.
    if (report) report(ImportSummary(QFileInfo(path).fileName(), counts));
}

void ImportCalendarFromFile(QWidget* parent, TProject& project, const TStringList& settings, const TImportReport& report)
{
    const QString path = AskOpenFileName(parent, LoadMessage("msgImportCalendarTitle"_ba),
                                         LoadMessage("msgCalendarFilter"_ba), u"ics"_s);
    if (path.isEmpty()) return;
    const std::optional<QByteArray> bytes = readChosenFile(u"Calendar import"_s, path);
    if (!bytes) return;
    TCalendarImportCounts counts;
    bool calendar = false;
    try {
        const TBusyCursor busy;
        calendar = ImportCalendarFile(project.Reminders, *bytes, SystemZoneId(), Clock::Now(),
                                      DefaultSoundText(settings), counts);
    } catch (const EPeloraError& error) {
        showFailure(u"Calendar import"_s, error.message());
        return;
    }
    // Content that is not iCalendar gets its own message, naming the file, rather than the generic
    // failure.
    if (!calendar) {
        LogMessage(u"Calendar import: %1 is not an iCalendar file"_s.arg(path));
        ShowError(FormatMessage(LoadMessage("msgNotCalendarFile"_ba), {QFileInfo(path).fileName()}), "OK"_ba);
        return;
    }
    const QString summary = CalendarImportSummary(QFileInfo(path).fileName(), counts);
    LogMessage(u"Calendar import of %1: "_s.arg(path) + oneLine(summary));
    if (report) report(summary);
}

void ExportCalendarToFile(QWidget* parent, const TProject& project, const TStringList& settings,
                          const TImportReport& report)
{
    const QStringList known = CalendarCountries(project.Holidays);
    // The preselected countries are derived from the settings, the interface language and the
    // countries known from the holiday list.
    TdlgExportCalendar dialog(known, DefaultExportCountries(settings, LanguageName, known), 2, parent);
    // The choices come before the file name, so cancelling either one ends the export without
    // writing anything.
    if (RunModal(dialog) != QDialog::Accepted) return;
    const QString path = AskSaveFileName(parent, LoadMessage("msgExportCalendarTitle"_ba),
                                         LoadMessage("msgCalendarFilter"_ba), u"ics"_s);
    if (path.isEmpty()) return;
    TCalendarCounts counts;
    try {
        const TBusyCursor busy;
        const QByteArray text = ExportCalendar(project.Persons, project.Reminders, project.Holidays, dialog.countries(),
                                               dialog.years(), Clock::Now(), SystemZoneId(), LoadCalendarTexts(), &counts);
        // The write is inside the try, so a write failure is reported like an export failure, with
        // both the path and the error message.
        FileIO::WriteWholeFile(path, text);
    } catch (const EPeloraError& error) {
        LogMessage(u"Calendar export: "_s + error.message());
        ShowError(FormatMessage(LoadMessage("msgCalendarExportFailed"_ba), {path, error.message()}), "OK"_ba);
        return;
    }
    // Fills the message with the file name, then the counts of reminders, birthdays, private
    // holidays and holidays, in that order.
    const QString summary = FormatMessage(LoadMessage("msgCalendarExported"_ba),
                                          {QFileInfo(path).fileName(), QString::number(counts.Reminders),
                                           QString::number(counts.Birthdays), QString::number(counts.PrivateHolidays),
                                           QString::number(counts.Holidays)});
    LogMessage(u"Calendar export to %1: "_s.arg(path) + oneLine(summary));
    if (report) report(summary);
}

void BackupDataToFile(QWidget* parent, const TProject& project)
{
    const QString path =
        AskSaveFileName(parent, LoadMessage("msgBackupTitle"_ba), backupFilter(), u"pbk"_s);
    if (path.isEmpty()) return;
    try {
        // Backup shows no busy cursor and gives no report; a failure is only logged and shown.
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
        // The core asks its questions by message key. Each question becomes a Yes/No box,
        // answering true only for Yes, so Esc and the close box answer No.
        RestoreProjectData(project, path,
                           [](const QString& key) { return ShowConfirmation(LoadMessage(key.toLatin1()), "Yes"_ba, "No"_ba); },
                           counts);
    } catch (const EPeloraError& error) {
        showFailure(u"Restore"_s, error.message());
    }
}
