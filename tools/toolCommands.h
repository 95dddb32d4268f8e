#pragma once
// The commands of pelora-tool. Each takes the arguments after its name, prints its result to
// standard output and its errors to standard error, and answers the exit status.

#include <QStringList>

#include <memory>

class TProject;
struct TOpenSyncAccount;
class TStringList;

int RunDump(const QStringList& arguments);
int RunPack(const QStringList& arguments);
int RunHolidayDate(const QStringList& arguments);
int RunCalendar(const QStringList& arguments);
int RunBuildCalendar(const QStringList& arguments);
int RunAgenda(const QStringList& arguments);
int RunLanguageUnpack(const QStringList& arguments);
int RunLanguagePack(const QStringList& arguments);
int RunLanguageCheck(const QStringList& arguments);
int RunImport(const QStringList& arguments);
int RunExportIcs(const QStringList& arguments);
int RunImportIcs(const QStringList& arguments);
int RunBackup(const QStringList& arguments);
int RunRestore(const QStringList& arguments);
int RunUpdate(const QStringList& arguments);
int RunSync(const QStringList& arguments);
int RunSyncSetup(const QStringList& arguments);
// The sync account kept in the settings of folder, opened over CardDAV; no collection when none is set up.
TOpenSyncAccount OpenStoredSyncAccount(const QString& folder);

// Shared by the commands: "pelora-tool: " + text on standard error; answers 1 (or 2 for usage).
int Fail(const QString& text);
int UsageError(const QString& text);
void PrintOut(const QByteArray& bytes);
// The calendar the program reads: holidays.dat in the all-users data folder.
QString ShippedCalendarPath();
// The data folder's project with its persons and reminders loaded; null after an error message.
// readOnly false holds the folder's lock, as a running Pelora does: the program would not see
// the change and would write over it with its next save.
std::unique_ptr<TProject> OpenDataFolder(const QString& folder, bool readOnly, const TStringList& settings);
// Saves the persons and reminders; false after an error message.
bool SaveDataFolder(TProject& project);
// The data folder's settings (config.dat); empty when it has none, or (with a message) when it
// cannot be read.
TStringList DataFolderSettings(const QString& folder);
