#pragma once
// The desktop's own dialog for choosing a file to open. Tests queue the answers instead, so no
// dialog ever waits for a user.

#include <QString>
#include <QStringList>

class QWidget;

// filter in the dialog's "Name (*.x)|*.x|…" form (pairs of a description and its patterns);
// defaultSuffix without the dot. The chosen path, or empty when the user cancelled.
QString AskOpenFileName(QWidget* parent, const QString& title, const QString& filter,
                        const QString& defaultSuffix, const QString& startPath = {});

// The filter as the desktop dialog wants it: "Name (*.x);;All Files (*.*)".
QString DesktopFileFilter(const QString& filter);

// Test seam: while answers are queued, each AskOpenFileName takes the next one (empty: cancelled)
// and records its filter.
void QueueFileDialogAnswer(const QString& path);
QStringList AskedFileFilters();
void ClearFileDialogAnswers();
