#pragma once
// The commands of pelora-tool. Each takes the arguments after its name, prints its result to
// standard output and its errors to standard error, and answers the exit status.

#include <QStringList>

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
int RunBackup(const QStringList& arguments);
int RunRestore(const QStringList& arguments);
int RunUpdate(const QStringList& arguments);
int RunSync(const QStringList& arguments);

// Shared by the commands: "pelora-tool: " + text on standard error; answers 1 (or 2 for usage).
int Fail(const QString& text);
int UsageError(const QString& text);
void PrintOut(const QByteArray& bytes);
// The calendar the program reads: holidays.dat in the all-users data folder.
QString ShippedCalendarPath();
