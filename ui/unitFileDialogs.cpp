#include "ui/unitFileDialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace {

QStringList& queuedAnswers()
{
    static QStringList answers;
    return answers;
}

QString ask(QWidget* parent, const QString& title, const QString& filter, const QString& defaultSuffix,
            QFileDialog::AcceptMode mode)
{
    if (!queuedAnswers().isEmpty()) return queuedAnswers().takeFirst();
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString AskOpenFileName(QWidget* parent, const QString& title, const QString& filter, const QString& defaultSuffix)
{
    return ask(parent, title, filter, defaultSuffix, QFileDialog::AcceptOpen);
}

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& filter, const QString& defaultSuffix)
{
    return ask(parent, title, filter, defaultSuffix, QFileDialog::AcceptSave);
}

void QueueFileDialogAnswer(const QString& path)
{
    queuedAnswers().append(path);
}

qsizetype QueuedFileDialogAnswers()
{
    return queuedAnswers().size();
}

void ClearFileDialogAnswers()
{
    queuedAnswers().clear();
}
