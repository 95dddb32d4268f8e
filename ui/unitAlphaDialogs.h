#pragma once
// The program's message boxes: one dialog with a picture for the kind of message, the text and a
// row of buttons. Buttons are given as message keys; their captions come from LoadMessage and the
// dialog answers with the key of the button that was pressed. The dialog sizes itself to its text
// and buttons and never grows beyond the screen.

#include <QByteArray>
#include <QDialog>
#include <QFontMetrics>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QFrame;
class QLabel;
class QPushButton;

enum TDialogKind : qint32 { dkWarning = 0, dkError = 1, dkInformation = 2, dkConfirmation = 3 };

// The message key of a kind's caption; other values are information.
QByteArray DialogKindCaptionKey(int kind);
// The caption of a kind in the current language, or its English text when no table has it.
QString DialogKindCaption(int kind);

// Where the parts of a dialog go.
struct TAlphaDialogLayout {
    QSize Window;
    QRect Label;            // within the panel
    bool LabelWraps = false; // the text is wider than the screen allows: words wrap at Label's width
    int ButtonWidth = 0;
    int ButtonTop = 0;
    QList<int> ButtonLefts; // one per caption
};

// The layout for text and button captions in a font on a screen of the given size. The text
// breaks only at its line breaks (CR LF, CR or LF) unless it is too wide for the screen.
TAlphaDialogLayout AlphaDialogLayout(const QFontMetrics& metrics, const QString& text, const QStringList& captions,
                                     const QSize& screen, int buttonHeight);

class TAlphaDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMinWidth = 200;
    static constexpr int kMinHeight = 126;
    static constexpr int kMinButtonWidth = 75;
    static constexpr int kButtonSpacing = 15;
    static constexpr int kMinButtonHeight = 25;

    // buttonKeys: keys separated by "|"; an empty text gives no buttons. cancelKey names the
    // button that Esc and the close box stand for; none when no button has it.
    TAlphaDialog(const QString& title, const QString& text, int kind, const QByteArray& cancelKey,
                 const QByteArray& buttonKeys, QWidget* parent = nullptr);

    // After the dialog closed: the key of the pressed button, the cancel key when it was closed
    // otherwise, empty without a cancel key.
    QByteArray Answer() const;
    // 1-based position of the cancel key among the buttons, 0 when none.
    int CancelIndex() const { return mCancelIndex; }
    const QList<QByteArray>& ButtonKeys() const { return mKeys; }
    const QList<QPushButton*>& Buttons() const { return mButtons; }
    QLabel* TextLabel() const { return mLabel; }
    QLabel* Picture() const { return mPicture; }
    QFrame* Panel() const { return mPanel; }
    const TAlphaDialogLayout& Layout() const { return mLayout; }

    // Ends with the button number; a rejection (Esc, close box) ends with the cancel index.
    void done(int result) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void placeParts();

    QList<QByteArray> mKeys;
    QList<QPushButton*> mButtons;
    int mCancelIndex = 0;
    QFrame* mPanel = nullptr;
    QLabel* mPicture = nullptr;
    QLabel* mLabel = nullptr;
    TAlphaDialogLayout mLayout;
    bool mActivating = false;
};

// Shows a dialog modally; the key of the chosen button, or empty.
QByteArray ShowMessageDialog(const QString& title, const QString& text, int kind, const QByteArray& cancelKey,
                             const QByteArray& buttonKeys);
// One button, which is also the cancel key.
void ShowError(const QString& text, const QByteArray& buttonKey);
void ShowInformation(const QString& text, const QByteArray& buttonKey);
// True exactly when yesKey was chosen; Esc and the close box answer noKey.
bool ShowConfirmation(const QString& text, const QByteArray& yesKey, const QByteArray& noKey);
// ShowError that leaves "ShowError: " + text in the log "messages.log" before showing and
// "ShowError: " + buttonKey after.
void ShowErrorLogged(const QString& text, const QByteArray& buttonKey);

// Test seam. While answers are queued, each dialog takes the next one instead of showing: the key
// of one of its buttons answers as if that button was pressed; an empty key (or one that is none
// of its buttons) as if it was closed with Esc. Every dialog answered so is recorded.
struct TMessageDialogRequest {
    QString Title;
    QString Text;
    int Kind = 0;
    QByteArray CancelKey;
    QList<QByteArray> ButtonKeys;
    QByteArray Answer;
};
void QueueDialogAnswer(const QByteArray& key);
qsizetype QueuedDialogAnswers();
QList<TMessageDialogRequest> AnsweredDialogs();
// Drops the queued answers and the record.
void ClearDialogAnswers();
