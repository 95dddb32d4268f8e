/*
 * Builds the feedback form, fills it from a TFeedbackForm and hands the entered values back in the
 * same struct. ShowFeedbackDialog runs the dialog modally and copies Values() into the caller's
 * form only when the user sends. Sender name and address are converted from the form's ANSI bytes
 * when shown and back to bytes when read. Send and the Ctrl+Enter shortcuts both go through the
 * overridden accept(), so every way of sending passes the empty-text check.
 */
#include "ui/unitDlgFeedback.h"

#include "app/unitMessages.h"
#include "platform/platformCodePage.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitLocalizator.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Word-wrapped label for the explanatory paragraphs; it is parented to the dialog, so Qt deletes
// it along with the window.
QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The language template lists the dialog's texts.
const bool registered = RegisterTranslatedWindow("dlgFeedback", [] { return std::make_unique<TdlgFeedback>(TFeedbackForm{}); });

} // namespace

TdlgFeedback::TdlgFeedback(const TFeedbackForm& form, QWidget* parent) : QDialog(parent)
{
    setObjectName(u"dlgFeedback"_s);
    setWindowTitle(u"Send feedback"_s);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(480, 520);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note(u"You are reporting this feedback to the Pelora developers. Feel free to use this form to ask "
                           "questions, report bugs and propose new features."_s, this));
    layout->addWidget(new QLabel(u"Message text:"_s, this));
    memoBugDescription = new QPlainTextEdit(this);
    memoBugDescription->setObjectName(u"memoBugDescription"_s);
    layout->addWidget(memoBugDescription, 1);
    // The memo holds at most kMaxTextLength characters.
    connect(memoBugDescription, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = memoBugDescription->toPlainText();
        // Truncating re-emits textChanged, but that second call sees exactly kMaxTextLength
        // characters and returns here, so no loop follows; pasting 10 005 characters keeps the
        // first 10 000.
        if (text.size() <= kMaxTextLength) return;
        memoBugDescription->setPlainText(text.left(kMaxTextLength));
        // Without this the cursor would not stay at the end of the cut text, and typing would not
        // continue where it left off.
        memoBugDescription->moveCursor(QTextCursor::End);
    });
    cbAttachDebug = new QCheckBox(u"Attach additional debug info"_s, this);
    cbAttachDebug->setObjectName(u"cbAttachDebug"_s);
    layout->addWidget(cbAttachDebug);
    layout->addWidget(note(u"Please do not uncheck this checkbox. It may help us locate the problem that you are "
                           "reporting."_s, this));
    layout->addWidget(new QLabel(u"Reply e-mail address:"_s, this));
    layout->addWidget(note(u"Please fill the following fields, so we can reply to your questions."_s, this));
    auto* fields = new QFormLayout;
    editSenderName = new QLineEdit(this);
    editSenderName->setObjectName(u"editSenderName"_s);
    // Name and address are capped at kMaxFieldLength (30) characters; longer remembered values set
    // below are cut to that length as well.
    editSenderName->setMaxLength(kMaxFieldLength);
    editSenderEmail = new QLineEdit(this);
    editSenderEmail->setObjectName(u"editSenderEmail"_s);
    editSenderEmail->setMaxLength(kMaxFieldLength);
    fields->addRow(u"Name:"_s, editSenderName);
    fields->addRow(u"E-Mail:"_s, editSenderEmail);
    layout->addLayout(fields);
    cbSaveSenderInfo = new QCheckBox(u"Remember sender info"_s, this);
    cbSaveSenderInfo->setObjectName(u"cbSaveSenderInfo"_s);
    layout->addWidget(cbSaveSenderInfo);

    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(u"Send"_s, QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(u"btnOK"_s);
    btnCancel = buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(u"btnCancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Both Return keys with Ctrl send, and they call the overridden accept, so the empty-text
    // check applies to them as well.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &TdlgFeedback::accept);
    TranslateWindow(this);

    // On showing: an empty memo, debug info attached, the remembered sender when so chosen.
    memoBugDescription->clear();
    cbAttachDebug->setChecked(true);
    cbSaveSenderInfo->setChecked(form.SaveSenderInfo);
    // Remembered values are filled only when SaveSenderInfo is set; otherwise both fields start
    // empty, whatever the form holds.
    if (form.SaveSenderInfo) {
        editSenderName->setText(CodePage::wideFromAnsi(form.SenderName));
        editSenderEmail->setText(CodePage::wideFromAnsi(form.SenderEmail));
    }
    memoBugDescription->setFocus();
}

TFeedbackForm TdlgFeedback::Values() const
{
    TFeedbackForm form;
    // The text is returned exactly as typed, with any leading or trailing blanks.
    form.Text = memoBugDescription->toPlainText();
    form.AttachDebug = cbAttachDebug->isChecked();
    form.SaveSenderInfo = cbSaveSenderInfo->isChecked();
    // Converted back to ANSI bytes, the same form in which the constructor received them.
    form.SenderName = CodePage::ansiFromWide(editSenderName->text());
    form.SenderEmail = CodePage::ansiFromWide(editSenderEmail->text());
    return form;
}

void TdlgFeedback::accept()
{
    // Only an empty text is refused; blanks alone are a message.
    if (memoBugDescription->toPlainText().isEmpty()) {
        // The warning is modal; afterwards the dialog stays open with the memo focused, so the
        // user can type the missing text.
        ShowMessageDialog(DialogKindCaption(dkWarning), LoadMessage("msgEmptyBugDescription"_ba), dkWarning, "OK"_ba, "OK"_ba);
        memoBugDescription->setFocus();
        return;
    }
    QDialog::accept();
}

bool ShowFeedbackDialog(TFeedbackForm& form, QWidget* parent)
{
    // The dialog lives on the stack and is gone when this returns; form is overwritten only when
    // the user sends, so a cancel leaves the caller's values untouched.
    TdlgFeedback dialog(form, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    form = dialog.Values();
    return true;
}
