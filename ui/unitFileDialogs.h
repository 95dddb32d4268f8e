#pragma once
// The desktop's own open and save dialogs, with a seam through which tests answer the next ones.

#include <QString>

class QWidget;

// filter in Qt's form ("Pelora Backups (*.pbk);;All Files (*)"); defaultSuffix without the dot.
// Empty when cancelled. The save dialog asks before replacing an existing file.
QString AskOpenFileName(QWidget* parent, const QString& title, const QString& filter, const QString& defaultSuffix);
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& filter, const QString& defaultSuffix);

// Test seam: while answers are queued, each dialog takes the next one instead of showing; an
// empty path answers as Cancel does.
void QueueFileDialogAnswer(const QString& path);
qsizetype QueuedFileDialogAnswers();
void ClearFileDialogAnswers();
