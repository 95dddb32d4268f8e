#pragma once
// The main window's "Import Contacts...", "Backup Data..." and "Restore Data...": a file dialog,
// then the core's import, backup or restore, with its errors shown in the message dialogs.

#include <QString>

#include <functional>

class QWidget;
class TProject;

// The balloon text reporting an import's counts (shown by the caller at the tray icon).
using TImportReport = std::function<void(const QString& text)>;

void ImportContactsFromFile(QWidget* parent, TProject& project, const TImportReport& report);
void BackupDataToFile(QWidget* parent, const TProject& project);
void RestoreDataFromFile(QWidget* parent, TProject& project);
