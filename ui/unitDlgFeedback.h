#pragma once
// The feedback form: the message, whether to attach the log excerpt, and the sender's name and
// reply address, which the program may remember.

#include <QByteArray>
#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The form's values in and out; name and address as ANSI bytes.
struct TFeedbackForm {
    QString Text;
    bool AttachDebug = true;
    bool SaveSenderInfo = false;
    QByteArray SenderEmail;
    QByteArray SenderName;
};

class TdlgFeedback : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMaxTextLength = 10000;
    static constexpr int kMaxFieldLength = 30;

    explicit TdlgFeedback(const TFeedbackForm& form, QWidget* parent = nullptr);
    TFeedbackForm Values() const;

    // "Send": refused with a message while the text is empty.
    void accept() override;

    QPlainTextEdit* memoBugDescription = nullptr;
    QCheckBox* cbAttachDebug = nullptr;
    QLineEdit* editSenderName = nullptr;
    QLineEdit* editSenderEmail = nullptr;
    QCheckBox* cbSaveSenderInfo = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

// True when the user sent; form holds what was entered.
bool ShowFeedbackDialog(TFeedbackForm& form, QWidget* parent = nullptr);
