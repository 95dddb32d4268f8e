/*
 * Asks for a file to open or save with QFileDialog, unless answers are queued: while the queue is
 * non-empty each call takes the next answer instead and records the filter it would have shown.
 * The queue and the recorded filters are function-local statics shared across all calls until
 * ClearFileDialogAnswers empties both. Filters in the pipe-separated description and pattern form
 * are turned into Qt's ";;" form first.
 */
#include "ui/unitFileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QList>

using namespace Qt::StringLiterals;

namespace {

QStringList& queuedAnswers()
{
    static QStringList answers;
    return answers;
}

QStringList& askedFilters()
{
    static QStringList filters;
    return filters;
}

QString ask(QWidget* parent, const QString& title, const QString& filter, const QString& defaultSuffix,
            const QString& startPath, QFileDialog::AcceptMode mode)
{
    if (!queuedAnswers().isEmpty()) {
        // The filter is recorded already converted, as the dialog would have shown it.
        askedFilters().append(DesktopFileFilter(filter));
        return queuedAnswers().takeFirst();
    }
    // The dialog opens in startPath's folder and preselects that file; an empty startPath leaves
    // the folder to the dialog.
    QFileDialog dialog(parent, title, startPath.isEmpty() ? QString() : QFileInfo(startPath).absolutePath(),
                       DesktopFileFilter(filter));
    // Opening accepts only an existing file; saving accepts any name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setAcceptMode(mode);
    dialog.setDefaultSuffix(defaultSuffix);
    if (!startPath.isEmpty()) dialog.selectFile(startPath);
    // Cancelling or choosing nothing gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString DesktopFileFilter(const QString& filter)
{
    if (!filter.contains(u'|')) return filter; // already in the desktop's form
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    // Walks description and pattern pairs; a trailing description without patterns is dropped.
    // Example: "Text (*.txt)|*.txt|All|*.*" gives "Text (*.txt);;All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // The desktop dialog reads the patterns from the parentheses of the description.
        const QString patterns = QString(parts.at(i + 1)).replace(u';', u' ');
        entries.append(parts.at(i).contains(u'(') ? parts.at(i) : parts.at(i) + u" ("_s + patterns + u')');
    }
    return entries.join(u";;"_s);
}

QString AskOpenFileName(QWidget* parent, const QString& title, const QString& filter,
                        const QString& defaultSuffix, const QString& startPath)
{
    return ask(parent, title, filter, defaultSuffix, startPath, QFileDialog::AcceptOpen);
}

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                        const QString& defaultSuffix, const QString& startPath)
{
    return ask(parent, title, filter, defaultSuffix, startPath, QFileDialog::AcceptSave);
}

void QueueFileDialogAnswer(const QString& path)
{
    queuedAnswers().append(path);
}

qsizetype QueuedFileDialogAnswers()
{
    return queuedAnswers().size();
}

QStringList AskedFileFilters()
{
    return askedFilters();
}

void ClearFileDialogAnswers()
{
    queuedAnswers().clear();
    askedFilters().clear();
}
