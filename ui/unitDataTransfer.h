#pragma once
// The main window's "Import Contacts...", "Import Calendar...", "Export Calendar...", "Backup
// Data..." and "Restore Data...": a file dialog, then the core's import, export, backup or restore,
// with its errors shown in the message dialogs.

#include <QString>

#include <functional>

class QWidget;
class TProject;
class TStringList;

// The balloon text reporting an import's counts (shown by the caller at the tray icon).
using TImportReport = std::function<void(const QString& text)>;

// A CSV or vCard file, the reader chosen by its content.
void ImportContactsFromFile(QWidget* parent, TProject& project, const TImportReport& report);
// An iCalendar file's events as reminders; new ones ring with the settings' default sound.
void ImportCalendarFromFile(QWidget* parent, TProject& project, const TStringList& settings,
                            const TImportReport& report);
// The choices (years, countries: those of the holiday list at first), then the file; the report
// tells what was written.
void ExportCalendarToFile(QWidget* parent, const TProject& project, const TStringList& settings,
                          const TImportReport& report);
void BackupDataToFile(QWidget* parent, const TProject& project);
void RestoreDataFromFile(QWidget* parent, TProject& project);
