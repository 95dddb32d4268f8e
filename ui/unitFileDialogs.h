#pragma once
// The desktop's own dialogs for choosing a file to open or save. Tests queue the answers instead,
// so no dialog ever waits for a user.

#include <QString>
#include <QStringList>

class QWidget;

// filter in the dialog's "Name (*.x)|*.x|…" form (pairs of a description and its patterns);
// defaultSuffix without the dot. The chosen path, or empty when the user cancelled.
QString AskOpenFileName(QWidget* parent, const QString& title, const QString& filter,
                        const QString& defaultSuffix, const QString& startPath = {});
// The same for a file to write; the dialog asks before replacing an existing file.
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                        const QString& defaultSuffix, const QString& startPath = {});

// The filter as the desktop dialog wants it: "Name (*.x);;All Files (*.*)"; a filter without
// "|" is taken as already in that form.
QString DesktopFileFilter(const QString& filter);

// Test seam: while answers are queued, each dialog takes the next one (empty: cancelled) and
// records its filter.
void QueueFileDialogAnswer(const QString& path);
qsizetype QueuedFileDialogAnswers();
QStringList AskedFileFilters();
void ClearFileDialogAnswers();
