/*
 * Draws the program's own message boxes. AlphaDialogLayout works out, from font metrics, the text,
 * the button captions, the screen size and the button height, a fixed window size and the places
 * of the label and buttons; TAlphaDialog builds a sunken panel with the kind's picture, a
 * selectable plain-text label and one button per message key, then applies that layout in
 * placeParts. Results are button numbers from 1, which Answer turns back into keys.
 * ShowMessageDialog runs a dialog, or, while the process-wide queue holds answers, answers it
 * unshown and records what was asked.
 */
#include "ui/unitAlphaDialogs.h"

#include "app/unitMessages.h"
#include "infra/unitLog.h"
#include "platform/platformCodePage.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;
// A measuring box so large that the text never wraps while its natural size is taken.
constexpr int kUnbounded = 1 << 20;
constexpr int kPanelMargin = 4;
constexpr int kPictureSize = 48;
constexpr int kFontPixels = 13;
const QString kMessagesLog = u"messages.log"_s;

struct TKindInfo {
    const char* CaptionKey;
    const char16_t* English;
    QStyle::StandardPixmap Picture;
};

const TKindInfo& kindInfo(int kind)
{
    // The table is indexed by kind itself, so its rows follow the order of the dk constants from
    // dkWarning to dkConfirmation; any kind outside that range gets the information row.
    static const TKindInfo kinds[] = {
        {"msgWarningDialogCaption", u"Warning", QStyle::SP_MessageBoxWarning},
        {"msgErrorDialogCaption", u"Error", QStyle::SP_MessageBoxCritical},
        {"msgInfoDialogCaption", u"Information", QStyle::SP_MessageBoxInformation},
        {"msgConfirmDialogCaption", u"Confirm", QStyle::SP_MessageBoxQuestion},
    };
    return kind >= dkWarning && kind <= dkConfirmation ? kinds[kind] : kinds[dkInformation];
}

// Line breaks of any platform become the one QLabel and QFontMetrics break at.
QString displayText(const QString& text)
{
    QString shown = text;
    // "\r\n" is replaced first, so it becomes one break and not two.
    shown.replace(u"\r\n"_s, u"\n"_s);
    shown.replace(u'\r', u'\n');
    return shown;
}

QSize primaryScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

// Process-wide: Queue holds button keys that answer the next dialogs in order without showing
// them, and Answered records each dialog answered that way.
struct TDialogAnswers {
    QList<QByteArray> Queue;
    QList<TMessageDialogRequest> Answered;
};

TDialogAnswers& dialogAnswers()
{
    static TDialogAnswers answers;
    return answers;
}

void writeMessagesLog(const QString& text)
{
    // The log's own start-up may have been undone (tests reset it); the named log is set up
    // whenever it is missing.
    if (NamedLogFile(kMessagesLog).isEmpty())
        SetNamedLog(kMessagesLog, true, true);
    WriteNamedLog(kMessagesLog, text);
}

} // namespace

QByteArray DialogKindCaptionKey(int kind)
{
    return QByteArray(kindInfo(kind).CaptionKey);
}

QString DialogKindCaption(int kind)
{
    const QString caption = LoadMessage(DialogKindCaptionKey(kind));
    return caption.isEmpty() ? QStringView(kindInfo(kind).English).toString() : caption;
}

TAlphaDialogLayout AlphaDialogLayout(const QFontMetrics& metrics, const QString& text, const QStringList& captions,
                                     const QSize& screen, int buttonHeight)
{
    TAlphaDialogLayout layout;
    const QString shown = displayText(text);
    QSize label = metrics.boundingRect(QRect(0, 0, kUnbounded, kUnbounded), kTextFlags, shown).size();

    // Example: a label 300 by 40 on a 1920 by 1080 screen gives a window at least 390 wide and 120
    // high, raised to kMinWidth and kMinHeight. On an 800-wide screen a 900-wide label makes 990 ≥
    // 750, so the label narrows to 660, the window to 750, and the height is measured with
    // wrapping. An empty screen size skips both limits.
    int width = std::max(label.width() + 90, TAlphaDialog::kMinWidth);
    if (!screen.isEmpty() && width >= screen.width() - 50) {
        // Too wide for the screen: the words wrap at the narrower label instead of running off it.
        label.setWidth(std::max(0, screen.width() - 140));
        width = label.width() + 90;
        layout.LabelWraps = true;
        label.setHeight(
            metrics.boundingRect(QRect(0, 0, label.width(), kUnbounded), kTextFlags | Qt::TextWordWrap, shown).height());
    }
    int height = std::max(label.height() + 80, TAlphaDialog::kMinHeight);
    // The height is only clipped, never wrapped: a label 1200 high on a 1080 screen gives 1280 ≥
    // 1030, so it shrinks to 950 and the window to 1030.
    if (!screen.isEmpty() && height >= screen.height() - 50) {
        label.setHeight(std::max(0, screen.height() - 130));
        height = label.height() + 80;
    }

    layout.ButtonWidth = TAlphaDialog::kMinButtonWidth;
    for (const QString& caption : captions)
        layout.ButtonWidth = std::max(layout.ButtonWidth, metrics.horizontalAdvance(caption) + 30);
    const int step = layout.ButtonWidth + TAlphaDialog::kButtonSpacing;
    if (!captions.isEmpty()) {
        // All buttons share one width, at least kMinButtonWidth and the widest caption plus 30. If
        // that width were 80 and kButtonSpacing 8, two buttons would take 168; in a 400-wide
        // window the first starts at (400 − 168 − 6) / 2 = 113 and the second at 201.
        const int buttonsWidth = static_cast<int>(captions.size()) * step - TAlphaDialog::kButtonSpacing;
        width = std::max(width, buttonsWidth + 16);
        const int first = (width - buttonsWidth - 6) / 2;
        for (qsizetype i = 0; i < captions.size(); ++i)
            layout.ButtonLefts.append(first + step * static_cast<int>(i));
    }
    layout.ButtonTop = height - 6 - buttonHeight;
    layout.Window = QSize(width, height);
    // The label sits 64 from the left, past the picture, in panel coordinates since the panel is
    // its parent.
    layout.Label = QRect(QPoint(64, 6), label);
    return layout;
}

TAlphaDialog::TAlphaDialog(const QString& title, const QString& text, int kind, const QByteArray& cancelKey,
                           const QByteArray& buttonKeys, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"AlphaDialog"_s);
    setWindowTitle(title);
    setModal(true);
    // The desktop's interface face at the program's fixed pixel size: the text and the buttons
    // are measured in it.
    QFont face = QApplication::font();
    face.setPixelSize(kFontPixels);
    setFont(face);

    mPanel = new QFrame(this);
    mPanel->setObjectName(u"Panel"_s);
    mPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    mPicture = new QLabel(mPanel);
    mPicture->setObjectName(u"Picture"_s);
    mPicture->setGeometry(4, 4, kPictureSize, kPictureSize);
    mPicture->setPixmap(style()->standardIcon(kindInfo(kind).Picture, nullptr, this).pixmap(kPictureSize, kPictureSize));

    mLabel = new QLabel(mPanel);
    mLabel->setObjectName(u"Message"_s);
    mLabel->setTextFormat(Qt::PlainText); // "<No holidays today>" is text, not markup
    // A message may name a file or an address the user needs elsewhere: it can be copied.
    mLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mLabel->setText(displayText(text));

    // Keys come from the '|'-separated list; an empty list gives no buttons at all.
    if (!buttonKeys.isEmpty())
        mKeys = buttonKeys.split('|');
    // Buttons are numbered from 1, so the cancel key's place is its index plus one, and a cancel
    // key not among the keys gives 0, QDialog::Rejected. Example: "msgYes|msgNo" with cancel
    // "msgNo" gives 2.
    mCancelIndex = static_cast<int>(mKeys.indexOf(cancelKey)) + 1;
    for (qsizetype i = 0; i < mKeys.size(); ++i) {
        auto* button = new QPushButton(LoadMessage(mKeys.at(i)), this);
        button->setObjectName(u"Button%1"_s.arg(i + 1));
        button->setAutoDefault(true);
        const int number = static_cast<int>(i) + 1;
        connect(button, &QPushButton::clicked, this, [this, number] { done(number); });
        mButtons.append(button);
    }
    placeParts();
}

void TAlphaDialog::placeParts()
{
    ensurePolished(); // a style sheet may change the font the sizes come from
    QStringList captions;
    int buttonHeight = kMinButtonHeight;
    for (QPushButton* button : std::as_const(mButtons)) {
        captions.append(button->text());
        buttonHeight = std::max(buttonHeight, button->sizeHint().height());
    }
    mLayout = AlphaDialogLayout(fontMetrics(), mLabel->text(), captions, primaryScreenSize(), buttonHeight);

    setFixedSize(mLayout.Window);
    mPanel->setGeometry(kPanelMargin, kPanelMargin, mLayout.Window.width() - 2 * kPanelMargin,
                        mLayout.Window.height() - 2 * kPanelMargin);
    mLabel->setWordWrap(mLayout.LabelWraps);
    mLabel->setGeometry(mLayout.Label);
    for (qsizetype i = 0; i < mButtons.size(); ++i) {
        QPushButton* button = mButtons.at(i);
        button->setGeometry(mLayout.ButtonLefts.at(i), mLayout.ButtonTop, mLayout.ButtonWidth, buttonHeight);
        // Kept above the panel, which shares their parent.
        button->raise();
    }
    if (!mButtons.isEmpty())
        mButtons.first()->setFocus();

    // Centred on the primary screen; with none the position stays as it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - mLayout.Window.width()) / 2,
             area.y() + (area.height() - mLayout.Window.height()) / 2);
    }
}

QByteArray TAlphaDialog::Answer() const
{
    const int number = result();
    // Any number outside 1..n, such as 0 from a dialog closed without a cancel key among its
    // buttons, gives an empty answer.
    return number >= 1 && number <= mKeys.size() ? mKeys.at(number - 1) : QByteArray();
}

void TAlphaDialog::done(int result)
{
    // Escape or the close button reject, and that becomes the cancel button's number, so Answer
    // reports the cancel key.
    QDialog::done(result == QDialog::Rejected ? mCancelIndex : result);
}

void TAlphaDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !mActivating) {
        // Raising may activate the window again; that activation is ours and is let be.
        mActivating = true;
        raise();
        activateWindow();
        mActivating = false;
    }
}

QByteArray ShowMessageDialog(const QString& title, const QString& text, int kind, const QByteArray& cancelKey,
                             const QByteArray& buttonKeys)
{
    TAlphaDialog dialog(title, text, kind, cancelKey, buttonKeys);
    TDialogAnswers& answers = dialogAnswers();
    // With nothing queued the dialog runs modally. Otherwise it is never shown: the queued key
    // picks its button, and an empty or unknown key rejects, which done turns into the cancel
    // button. The request and its answer go into Answered.
    if (answers.Queue.isEmpty()) {
        dialog.exec();
        return dialog.Answer();
    }
    const QByteArray given = answers.Queue.takeFirst();
    const int number = given.isEmpty() ? 0 : static_cast<int>(dialog.ButtonKeys().indexOf(given)) + 1;
    if (!given.isEmpty() && number == 0)
        qWarning("Queued dialog answer \"%s\" is none of the buttons; the dialog is dismissed", given.constData());
    dialog.done(number > 0 ? number : int(QDialog::Rejected));
    answers.Answered.append({title, text, kind, cancelKey, dialog.ButtonKeys(), dialog.Answer()});
    return dialog.Answer();
}

void ShowError(const QString& text, const QByteArray& buttonKey)
{
    // The one button is also the cancel key, so closing the box answers with it.
    ShowMessageDialog(DialogKindCaption(dkError), text, dkError, buttonKey, buttonKey);
}

void ShowInformation(const QString& text, const QByteArray& buttonKey)
{
    ShowMessageDialog(DialogKindCaption(dkInformation), text, dkInformation, buttonKey, buttonKey);
}

bool ShowConfirmation(const QString& text, const QByteArray& yesKey, const QByteArray& noKey)
{
    // No is the cancel key, so closing counts as no; only the yes key gives true.
    return ShowMessageDialog(DialogKindCaption(dkConfirmation), text, dkConfirmation, noKey,
                             yesKey + '|' + noKey) == yesKey;
}

void ShowErrorLogged(const QString& text, const QByteArray& buttonKey)
{
    // Logged before the box is shown and again after it closes, the second line carrying the
    // button key.
    writeMessagesLog(u"ShowError: "_s + text);
    ShowError(text, buttonKey);
    writeMessagesLog(u"ShowError: "_s + CodePage::wideFromAnsi(buttonKey));
}

void QueueDialogAnswer(const QByteArray& key)
{
    dialogAnswers().Queue.append(key);
}

qsizetype QueuedDialogAnswers()
{
    return dialogAnswers().Queue.size();
}

QList<TMessageDialogRequest> AnsweredDialogs()
{
    return dialogAnswers().Answered;
}

void ClearDialogAnswers()
{
    // Empties the queue and the record of answered dialogs together.
    dialogAnswers() = TDialogAnswers();
}
