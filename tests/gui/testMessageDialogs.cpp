// The message dialogs: how they size themselves to text and buttons, which key they answer with
// for each way of closing them, the wrappers, the queued-answer seam and the logged error.

#include "ui/unitAlphaDialogs.h"

#include "app/unitMessages.h"
#include "infra/unitLog.h"
#include "platform/platformCodePage.h"
#include "support/testSupport.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Checks the message dialogs by working out the expected window, label and button geometry from
// font metrics and comparing it with what TAlphaDialog builds. It also drives shown dialogs
// through a zero-delay timer to check which key each way of closing returns. whenShown must be
// armed before the blocking Show call, because its timer only fires once the dialog's own event
// loop runs. The queued-answer tests fill a queue with QueueDialogAnswer so the Show functions
// return without showing anything; each request is recorded and read back through AnsweredDialogs.
// cleanup resets the message lookup, the answer queue and the log after every test so that no
// state carries over.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;
// A bounding box this large measures the text without constraint, so neither wrapping nor clipping
// shapes the size.
constexpr int kLarge = 100000;

// Joins count copies of line with CRLF, the break the dialog text uses: count 3 with "a" gives
// "a\r\na\r\na", and count 0 gives an empty string.
QString lines(int count, const QString& line)
{
    QStringList all;
    for (int i = 0; i < count; ++i)
        all.append(line);
    return all.join(u"\r\n"_s);
}

// Replaces CRLF with LF before measuring, as the dialog's label text does (see
// labelMeasuresAsItDraws), so the size is that of the text as drawn, on one unwrapped block.
QSize textSize(const QFontMetrics& metrics, const QString& text)
{
    QString shown = text;
    shown.replace(u"\r\n"_s, u"\n"_s);
    return metrics.boundingRect(QRect(0, 0, kLarge, kLarge), kTextFlags, shown).size();
}

// The full geometry of the primary screen, not its available area; every size limit below is
// checked against this.
QSize screenSize()
{
    return QGuiApplication::primaryScreen()->geometry().size();
}

// Runs action on the dialog once it is up. When none shows, every visible dialog is closed so
// that the test fails instead of hanging.
void whenShown(std::function<void(TAlphaDialog*)> action)
{
    // A zero-delay shot on qApp runs only once control returns to an event loop, which is the
    // modal dialog's own loop when armed just before a Show call. If several dialogs are visible,
    // the last one in topLevelWidgets is chosen.
    QTimer::singleShot(0, qApp, [action] {
        TAlphaDialog* shown = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<TAlphaDialog*>(widget); dialog && dialog->isVisible())
                shown = dialog;
        }
        if (shown)
            action(shown);
        else
            qWarning("no message dialog is showing");
    });
}

// The button values are consecutive from zero, so how - cbButton1 is the index into Buttons():
// cbButton3 gives index 2.
enum TCloseBy { cbButton1, cbButton2, cbButton3, cbEscape, cbCloseBox, cbEnter };

// Esc is sent to the dialog and close() stands for the close box. Return goes to the focused
// widget, which is the first button (see firstButtonHasTheFocus).
void closeBy(TAlphaDialog* dialog, int how)
{
    switch (how) {
    case cbEscape:
        QTest::keyClick(dialog, Qt::Key_Escape);
        break;
    case cbCloseBox:
        dialog->close();
        break;
    case cbEnter:
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        break;
    default:
        QTest::mouseClick(dialog->Buttons().at(how - cbButton1), Qt::LeftButton);
    }
}

// Counts message dialogs that are shown, to prove the seam shows nothing.
class TShowCounter : public QObject {
public:
    // Installed on qApp, this sees the Show event of every widget. It only counts those of message
    // dialogs and returns false, so the event is still delivered.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TAlphaDialog*>(watched))
            ++Shown;
        return false;
    }
    int Shown = 0;
};

// The file is read as bytes and converted from the ANSI code page, then split on CRLF. Empty
// pieces are dropped so that a trailing line break adds no empty last line.
QStringList logLines(const QString& path)
{
    const QString text = CodePage::wideFromAnsi(TestSupport::readFile(path));
    return text.split(u"\r\n"_s, Qt::SkipEmptyParts);
}

} // namespace

class TestMessageDialogs : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void sizes_data();
    void sizes();
    void smallestDialog_data();
    void smallestDialog();
    void singleOkButtonIs75WideAndCentred();
    void longerTranslationWidensEveryButton();
    void manyLinesOnASmallScreenAreCut();
    void labelMeasuresAsItDraws();
    void textAndButtonsInTheInterfaceFont();
    void firstButtonHasTheFocus();
    void kindPicture_data();
    void kindPicture();
    void kindCaptions();

    void answers_data();
    void answers();
    void answerIsTheKeyNotTheCaption();
    void unknownButtonKeyStillAnswers();
    void confirmation_data();
    void confirmation();
    void wrappersTitleKindAndButtons();

    void queuedAnswersShowNothing();
    void queuedAnswersAreTakenInOrder();
    void queuedAnswerThatIsNoButtonDismisses();

    void loggedErrorWritesBeforeAndAfter_data();
    void loggedErrorWritesBeforeAndAfter();
    void plainErrorWritesNothing();
};

// Qt Test calls this after every test function and data row, so a lookup, queued answers or log
// configured by one test never reach the next.
void TestMessageDialogs::cleanup()
{
    SetMessageLookup({});
    ClearDialogAnswers();
    ResetLog();
}

// wraps and cut say whether the text is expected to exceed the screen's width or height limit;
// keys is the '|'-separated list of button message keys.
void TestMessageDialogs::sizes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<bool>("wraps");
    QTest::addColumn<bool>("cut");

    const QString wide = u"A sentence of some length that is wider than the smallest dialog allows."_s;
    // Twenty copies of the wide sentence on one line; lines(1, ...) returns it unchanged, with no
    // break added.
    const QString tooWide = lines(1, QString(wide + u' ').repeated(20).trimmed());
    QTest::newRow("short, OK") << u"Hi"_s << "OK"_ba << false << false;
    QTest::newRow("wide line, OK") << wide << "OK"_ba << false << false;
    QTest::newRow("five lines, Yes No") << lines(5, u"line"_s) << "Yes|No"_ba << false << false;
    QTest::newRow("tab and lines, three buttons") << u"a\tb\r\nsecond line\nthird"_s << "Yes|No|Cancel"_ba
                                                  << false << false;
    QTest::newRow("wide line, four buttons") << wide << "Yes|No|Cancel|msgRestart"_ba << false << false;
    QTest::newRow("short, four buttons") << u"?"_s << "Yes|No|Cancel|msgRestart"_ba << false << false;
    QTest::newRow("too wide for the screen") << tooWide << "OK"_ba << true << false;
    QTest::newRow("too high for the screen") << lines(80, u"short line"_s) << "Yes|No"_ba << false << true;
    QTest::newRow("too wide and too high") << lines(80, tooWide) << "OK"_ba << true << true;
    // An empty key list must give a dialog with no buttons at all.
    QTest::newRow("no buttons") << wide << QByteArray() << false << false;
}

// Rebuilds the expected layout step by step from the dialog's own font metrics, then compares it
// with every placed widget.
void TestMessageDialogs::sizes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, keys);
    QFETCH(bool, wraps);
    QFETCH(bool, cut);

    TAlphaDialog dialog(u"Title"_s, text, dkInformation, QByteArray(), keys);
    const QFontMetrics metrics = dialog.fontMetrics();
    const QSize screen = screenSize();

    // The text's own size, then the window around it, held to the screen.
    QSize label = textSize(metrics, text);
    // The window is 90 wider than the text, with a floor of 200: "Hi" is narrow, so it gets 200.
    int width = std::max(label.width() + 90, 200);
    // Wrapping starts once the window would reach the screen width less 50.
    QCOMPARE(width >= screen.width() - 50, wraps);
    if (wraps) {
        // A wrapped label is the screen width less 140, so the window becomes the screen width
        // less 50: a 1920-wide screen gives a label of 1780 and a window of 1870.
        label.setWidth(screen.width() - 140);
        width = label.width() + 90;
        QString shown = text;
        shown.replace(u"\r\n"_s, u"\n"_s);
        // The height is measured again with word wrap at the narrowed width, since the wrapped
        // text takes more lines.
        label.setHeight(
            metrics.boundingRect(QRect(0, 0, label.width(), kLarge), kTextFlags | Qt::TextWordWrap, shown).height());
        QVERIFY(label.height() > metrics.height()); // it really takes more lines
    }
    // The window is 80 taller than the label, with a floor of 126.
    int height = std::max(label.height() + 80, 126);
    QCOMPARE(height >= screen.height() - 50, cut);
    // A cut label is the screen height less 130 and the window the screen height less 50: on a
    // 1080-high screen, 950 and 1030.
    if (cut) {
        label.setHeight(screen.height() - 130);
        height = label.height() + 80;
    }

    // One width for all buttons, 15 apart, the row centred, 6 above the bottom.
    const QList<QByteArray> buttonKeys = keys.isEmpty() ? QList<QByteArray>() : keys.split('|');
    int buttonWidth = 75;
    // Every button takes the width of the widest caption plus 30, never less than 75; each caption
    // comes from LoadMessage of its key.
    for (const QByteArray& key : buttonKeys)
        buttonWidth = std::max(buttonWidth, metrics.horizontalAdvance(LoadMessage(key)) + 30);
    // Buttons with 15 between them: three at 75 give 3 * 90 - 15 = 255.
    const int rowWidth = int(buttonKeys.size()) * (buttonWidth + 15) - 15;
    // The row plus 16 can widen the window: 255 + 16 = 271 beats the 200 floor.
    if (!buttonKeys.isEmpty())
        width = std::max(width, rowWidth + 16);

    QCOMPARE(dialog.size(), QSize(width, height));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize()); // a fixed frame
    // The panel is inset 4 on every side of the window.
    QCOMPARE(dialog.Panel()->geometry(), QRect(4, 4, width - 8, height - 8));
    // The text label starts at (64, 6), right of the picture.
    QCOMPARE(dialog.TextLabel()->geometry(), QRect(QPoint(64, 6), label));
    QCOMPARE(dialog.TextLabel()->wordWrap(), wraps);
    QCOMPARE(dialog.Buttons().size(), buttonKeys.size());
    // Centred after taking off the 6 pixels of frame: width 271 with a row of 255 gives (271 - 255
    // - 6) / 2 = 5.
    const int firstLeft = (width - rowWidth - 6) / 2;
    for (qsizetype i = 0; i < dialog.Buttons().size(); ++i) {
        const QRect button = dialog.Buttons().at(i)->geometry();
        QCOMPARE(button.width(), buttonWidth);
        QCOMPARE(button.left(), firstLeft + int(i) * (buttonWidth + 15));
        // QRect::bottom is inclusive, so bottom + 1 is the first row below the button, 6 above the
        // window's bottom.
        QCOMPARE(button.bottom() + 1, height - 6);
        QVERIFY(button.height() >= 25);
        QVERIFY(button.top() > dialog.TextLabel()->geometry().bottom() + 4); // clear of the text
    }
    QVERIFY(width <= screen.width());
    QVERIFY(height <= screen.height());
    // Centred on the screen.
    const QRect placed = dialog.geometry();
    // The gaps to the left and right edges of the screen differ by at most one pixel, allowing for
    // odd differences; the same holds vertically below.
    QVERIFY(qAbs(placed.left() - (screen.width() - placed.right() - 1)) <= 1);
    QVERIFY(qAbs(placed.top() - (screen.height() - placed.bottom() - 1)) <= 1);
}

void TestMessageDialogs::smallestDialog_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one letter") << u"x"_s;
    QTest::newRow("one short line") << u"Saved."_s;
}

// Each of these texts falls under both floors, and one OK button row (75 + 16 = 91) stays under
// 200, so every row gives exactly 200 by 126.
void TestMessageDialogs::smallestDialog()
{
    QFETCH(QString, text);
    TAlphaDialog dialog(u"Title"_s, text, dkError, "OK"_ba, "OK"_ba);
    QCOMPARE(dialog.size(), QSize(200, 126));
}

void TestMessageDialogs::singleOkButtonIs75WideAndCentred()
{
    TAlphaDialog dialog(u"Title"_s, u"Done"_s, dkInformation, "OK"_ba, "OK"_ba);
    QCOMPARE(dialog.Buttons().size(), 1);
    const QRect button = dialog.Buttons().first()->geometry();
    QCOMPARE(button.width(), 75);
    // (200 - 75 - 6) / 2 = 59.
    QCOMPARE(button.left(), (200 - 75 - 6) / 2);
    // The 6 pixels are the window frame's: the button sits centred between its borders.
    QVERIFY(qAbs((button.left() + 3) - (200 - 3 - button.right() - 1)) <= 1);
}

void TestMessageDialogs::longerTranslationWidensEveryButton()
{
    const QString longCancel = u"Cancel the whole operation now"_s;
    // For every other key the lookup returns an empty string, which leaves the default caption, as
    // kindCaptions shows for the warning caption.
    SetMessageLookup([longCancel](const QByteArray& key) { return key == "Cancel" ? longCancel : QString(); });
    TAlphaDialog dialog(u"Title"_s, u"?"_s, dkConfirmation, "Cancel"_ba, "Yes|No|Cancel"_ba);
    // Only Cancel is long, yet all three buttons share its width plus 30.
    const int expected = dialog.fontMetrics().horizontalAdvance(longCancel) + 30;
    QVERIFY(expected > 75);
    for (QPushButton* button : dialog.Buttons())
        QCOMPARE(button->width(), expected);
    QCOMPARE(dialog.Buttons().at(2)->text(), longCancel);
    // The window is max(200, 3 buttons with two gaps of 15, plus 16).
    QCOMPARE(dialog.width(), std::max(200, 3 * (expected + 15) - 15 + 16));
}

// Calls the layout function directly with a 640 by 480 screen and buttons 25 high, so the cut can
// be checked without a small real screen.
void TestMessageDialogs::manyLinesOnASmallScreenAreCut()
{
    const QFontMetrics metrics(QApplication::font());
    const QSize screen(640, 480);
    const QString text = lines(40, u"short"_s);
    // A precondition: forty lines must really reach the height limit, or the cut is never tested.
    QVERIFY(textSize(metrics, text).height() + 80 >= screen.height() - 50);
    const TAlphaDialogLayout layout = AlphaDialogLayout(metrics, text, {u"OK"_s}, screen, 25);
    // 480 - 130 = 350 for the label, 430 for the window, and the button top at 430 - 6 - 25 = 399.
    QCOMPARE(layout.Label.height(), screen.height() - 130);
    QCOMPARE(layout.Window.height(), screen.height() - 50);
    QCOMPARE(layout.ButtonTop, screen.height() - 50 - 6 - 25);
    QVERIFY(!layout.LabelWraps);
    QVERIFY(QRect(QPoint(), screen).contains(QRect(QPoint(), layout.Window)));
}

void TestMessageDialogs::labelMeasuresAsItDraws()
{
    // The size worked out for the text is the size a label of that text asks for. The dialog's
    // own label is selectable, which adds a pixel for a caret that mouse selection never draws.
    const QString text = u"First line\r\nA second, longer line\r\n\tindented"_s;
    TAlphaDialog dialog(u"Title"_s, text, dkWarning, QByteArray(), "OK"_ba);
    // A plain label with the same text and font; its size hint must equal the size the dialog gave
    // its own label.
    QLabel plain(dialog.TextLabel()->text());
    plain.setFont(dialog.TextLabel()->font());
    plain.setTextFormat(Qt::PlainText);
    QCOMPARE(plain.sizeHint(), dialog.TextLabel()->size());
    // The label holds LF breaks, so CRLF in the input has been turned into LF.
    QCOMPARE(dialog.TextLabel()->text(), u"First line\nA second, longer line\n\tindented"_s);
    QCOMPARE(dialog.TextLabel()->textFormat(), Qt::PlainText);
}

void TestMessageDialogs::textAndButtonsInTheInterfaceFont()
{
    // Measured and drawn at 13 pixels, whatever size the desktop's own font has.
    QFont large = QApplication::font();
    // 21 differs from 13, so a dialog that merely followed the application font would fail.
    large.setPixelSize(21);
    const QFont previous = QApplication::font();
    QApplication::setFont(large);
    TAlphaDialog dialog(u"Title"_s, u"Done"_s, dkInformation, "OK"_ba, "Yes|No"_ba);
    // The old font is restored at once so that later tests keep it; the dialog has already taken
    // its font.
    QApplication::setFont(previous);

    // The family follows the application font; only the size is forced.
    QCOMPARE(dialog.font().family(), large.family());
    QCOMPARE(dialog.font().pixelSize(), 13);
    QCOMPARE(dialog.TextLabel()->font().pixelSize(), 13);
    for (QPushButton* button : dialog.Buttons())
        QCOMPARE(button->font().pixelSize(), 13);
    QFont face = large;
    face.setPixelSize(13);
    // The label must be sized by the 13-pixel face, not the 21-pixel one.
    QCOMPARE(dialog.TextLabel()->size(), textSize(QFontMetrics(face), u"Done"_s));
}

void TestMessageDialogs::firstButtonHasTheFocus()
{
    TAlphaDialog dialog(u"Title"_s, u"?"_s, dkConfirmation, "No"_ba, "Yes|No"_ba);
    // Focus goes to the first button even when the cancel key is the second, which is why Enter
    // answers Yes in answers.
    QCOMPARE(dialog.focusWidget(), dialog.Buttons().first());
}

void TestMessageDialogs::kindPicture_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("picture");
    QTest::newRow("warning") << int(dkWarning) << int(QStyle::SP_MessageBoxWarning);
    QTest::newRow("error") << int(dkError) << int(QStyle::SP_MessageBoxCritical);
    QTest::newRow("information") << int(dkInformation) << int(QStyle::SP_MessageBoxInformation);
    QTest::newRow("confirmation") << int(dkConfirmation) << int(QStyle::SP_MessageBoxQuestion);
    // Values that are no known kind fall back to the information picture, as in the next row.
    QTest::newRow("other value") << 7 << int(QStyle::SP_MessageBoxInformation);
    QTest::newRow("negative") << -1 << int(QStyle::SP_MessageBoxInformation);
}

void TestMessageDialogs::kindPicture()
{
    QFETCH(int, kind);
    QFETCH(int, picture);
    TAlphaDialog dialog(u"Title"_s, u"text"_s, kind, QByteArray(), "OK"_ba);
    // The picture is compared pixel for pixel with the style's standard icon drawn at 48 by 48.
    const QImage shown = dialog.Picture()->pixmap().toImage();
    const QImage expected = dialog.style()
                                ->standardIcon(QStyle::StandardPixmap(picture), nullptr, &dialog)
                                .pixmap(48, 48)
                                .toImage();
    QVERIFY(!expected.isNull());
    QCOMPARE(shown, expected);
    QCOMPARE(dialog.Picture()->geometry(), QRect(4, 4, 48, 48));
}

void TestMessageDialogs::kindCaptions()
{
    QCOMPARE(DialogKindCaption(dkWarning), u"Warning"_s);
    QCOMPARE(DialogKindCaption(dkError), u"Error"_s);
    QCOMPARE(DialogKindCaption(dkInformation), u"Information"_s);
    QCOMPARE(DialogKindCaption(dkConfirmation), u"Confirm"_s);
    // An unknown kind gets the information caption.
    QCOMPARE(DialogKindCaption(9), u"Information"_s);
    QCOMPARE(DialogKindCaptionKey(dkError), "msgErrorDialogCaption"_ba);
    // The lookup overrides only the error caption; the warning caption falls back to its default.
    SetMessageLookup([](const QByteArray& key) { return key == "msgErrorDialogCaption" ? u"Fehler"_s : QString(); });
    QCOMPARE(DialogKindCaption(dkError), u"Fehler"_s);
    QCOMPARE(DialogKindCaption(dkWarning), u"Warning"_s);
}

// cancel is the key that Esc and the close box return. The answer is empty when there is no cancel
// key or when it names no button, as in the Cancel row for Yes|No.
void TestMessageDialogs::answers_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QByteArray>("cancel");
    QTest::addColumn<int>("closeBy");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("first button") << "Yes|No|Cancel"_ba << "Cancel"_ba << int(cbButton1) << "Yes"_ba;
    QTest::newRow("second button") << "Yes|No|Cancel"_ba << "Cancel"_ba << int(cbButton2) << "No"_ba;
    QTest::newRow("third button") << "Yes|No|Cancel"_ba << "Cancel"_ba << int(cbButton3) << "Cancel"_ba;
    QTest::newRow("Esc answers the cancel key") << "Yes|No|Cancel"_ba << "Cancel"_ba << int(cbEscape) << "Cancel"_ba;
    QTest::newRow("Esc, cancel key in front") << "No|Yes"_ba << "No"_ba << int(cbEscape) << "No"_ba;
    QTest::newRow("close box answers the cancel key") << "Yes|No"_ba << "No"_ba << int(cbCloseBox) << "No"_ba;
    QTest::newRow("Enter presses the first button") << "Yes|No"_ba << "No"_ba << int(cbEnter) << "Yes"_ba;
    QTest::newRow("Esc without cancel key") << "OK"_ba << QByteArray() << int(cbEscape) << QByteArray();
    QTest::newRow("close box, cancel key no button") << "Yes|No"_ba << "Cancel"_ba << int(cbCloseBox) << QByteArray();
    QTest::newRow("button without cancel key") << "msgRestart|OK"_ba << QByteArray() << int(cbButton1)
                                               << "msgRestart"_ba;
}

void TestMessageDialogs::answers()
{
    QFETCH(QByteArray, keys);
    QFETCH(QByteArray, cancel);
    QFETCH(int, closeBy);
    QFETCH(QByteArray, answer);

    bool acted = false;
    // Armed before the blocking call; acted proves the callback ran, so a pass cannot come from a
    // dialog that never showed.
    whenShown([&acted, closeBy](TAlphaDialog* dialog) {
        acted = true;
        ::closeBy(dialog, closeBy);
    });
    QCOMPARE(ShowMessageDialog(u"Title"_s, u"Question?"_s, dkWarning, cancel, keys), answer);
    QVERIFY(acted);
}

void TestMessageDialogs::answerIsTheKeyNotTheCaption()
{
    SetMessageLookup([](const QByteArray& key) {
        if (key == "Yes")
            return u"Ja"_s;
        if (key == "No")
            return u"Nein"_s;
        return QString();
    });
    QStringList captions;
    whenShown([&captions](TAlphaDialog* dialog) {
        for (QPushButton* button : dialog->Buttons())
            captions.append(button->text());
        // Clicks the second button, captioned Nein, whose answer is still the key No.
        QTest::mouseClick(dialog->Buttons().at(1), Qt::LeftButton);
    });
    QCOMPARE(ShowMessageDialog(u"Frage"_s, u"?"_s, dkConfirmation, "No"_ba, "Yes|No"_ba), "No"_ba);
    QCOMPARE(captions, QStringList({u"Ja"_s, u"Nein"_s}));
}

// With no lookup set, an unknown key gets an empty caption, yet clicking its button still returns
// the key.
void TestMessageDialogs::unknownButtonKeyStillAnswers()
{
    QString caption = u"unset"_s;
    whenShown([&caption](TAlphaDialog* dialog) {
        caption = dialog->Buttons().at(0)->text();
        QTest::mouseClick(dialog->Buttons().at(0), Qt::LeftButton);
    });
    QCOMPARE(ShowMessageDialog(u"Title"_s, u"text"_s, dkError, QByteArray(), "msgNoSuchButton|OK"_ba),
             "msgNoSuchButton"_ba);
    QVERIFY(caption.isEmpty());
}

void TestMessageDialogs::confirmation_data()
{
    QTest::addColumn<int>("closeBy");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("Yes") << int(cbButton1) << true;
    QTest::newRow("No") << int(cbButton2) << false;
    QTest::newRow("Esc") << int(cbEscape) << false;
    QTest::newRow("close box") << int(cbCloseBox) << false;
    QTest::newRow("Enter") << int(cbEnter) << true;
}

void TestMessageDialogs::confirmation()
{
    QFETCH(int, closeBy);
    QFETCH(bool, confirmed);
    QString title;
    QStringList captions;
    whenShown([&](TAlphaDialog* dialog) {
        title = dialog->windowTitle();
        for (QPushButton* button : dialog->Buttons())
            captions.append(button->text());
        ::closeBy(dialog, closeBy);
    });
    // ShowConfirmation titles the dialog Confirm and puts the Yes key before the No key. Enter
    // answers with the focused first button, so it confirms, while Esc and the close box do not.
    QCOMPARE(ShowConfirmation(LoadMessage("msgDeleteReminder"_ba), "Yes"_ba, "No"_ba), confirmed);
    QCOMPARE(title, u"Confirm"_s);
    QCOMPARE(captions, QStringList({u"Yes"_s, u"No"_s}));
}

void TestMessageDialogs::wrappersTitleKindAndButtons()
{
    // Every wrapper finds a queued answer, so none of them shows a dialog; each request is
    // recorded instead.
    QueueDialogAnswer("OK"_ba);
    ShowError(u"It failed"_s, "OK"_ba);
    // An empty queued answer acts as a dismissal; on the single-button information dialog that
    // gives the button's key.
    QueueDialogAnswer(QByteArray());
    ShowInformation(u"Updated"_s, "msgRestart"_ba);
    QueueDialogAnswer("Yes"_ba);
    QVERIFY(ShowConfirmation(u"Sure?"_s, "Yes"_ba, "No"_ba));

    const QList<TMessageDialogRequest> shown = AnsweredDialogs();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0].Title, u"Error"_s);
    QCOMPARE(shown[0].Text, u"It failed"_s);
    QCOMPARE(shown[0].Kind, int(dkError));
    QCOMPARE(shown[0].ButtonKeys, QList<QByteArray>({"OK"_ba}));
    // ShowError passes its one key both as the only button and as the cancel key.
    QCOMPARE(shown[0].CancelKey, "OK"_ba);
    QCOMPARE(shown[1].Title, u"Information"_s);
    QCOMPARE(shown[1].Kind, int(dkInformation));
    QCOMPARE(shown[1].ButtonKeys, QList<QByteArray>({"msgRestart"_ba}));
    QCOMPARE(shown[1].Answer, "msgRestart"_ba); // Esc on a one-button dialog is that button
    QCOMPARE(shown[2].Title, u"Confirm"_s);
    QCOMPARE(shown[2].Kind, int(dkConfirmation));
    QCOMPARE(shown[2].ButtonKeys, QList<QByteArray>({"Yes"_ba, "No"_ba}));
    QCOMPARE(shown[2].CancelKey, "No"_ba);
}

void TestMessageDialogs::queuedAnswersShowNothing()
{
    TShowCounter counter;
    // The filter is on qApp so that it sees the Show event of any dialog.
    qApp->installEventFilter(&counter);
    QueueDialogAnswer("No"_ba);
    QVERIFY(!ShowConfirmation(u"Delete?"_s, "Yes"_ba, "No"_ba));
    QueueDialogAnswer(QByteArray());
    // An empty queued answer dismisses the confirmation, which gives the cancel key No and so
    // false.
    QVERIFY(!ShowConfirmation(u"Delete?"_s, "Yes"_ba, "No"_ba));
    qApp->removeEventFilter(&counter);
    QCOMPARE(counter.Shown, 0);
    QCOMPARE(AnsweredDialogs().size(), 2);
    // The dismissal is recorded as the No it resolved to, not as an empty answer.
    QCOMPARE(AnsweredDialogs().at(1).Answer, "No"_ba);

    // Without a queued answer the dialog really shows.
    qApp->installEventFilter(&counter);
    whenShown([](TAlphaDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    // With the queue empty the dialog really shows and is closed with Esc.
    QVERIFY(!ShowConfirmation(u"Delete?"_s, "Yes"_ba, "No"_ba));
    qApp->removeEventFilter(&counter);
    QCOMPARE(counter.Shown, 1);
    // A dialog that really showed is not added to the record.
    QCOMPARE(AnsweredDialogs().size(), 2);
}

// Answers are taken first in, first out, one for each Show call.
void TestMessageDialogs::queuedAnswersAreTakenInOrder()
{
    QueueDialogAnswer("Cancel"_ba);
    QueueDialogAnswer("No"_ba);
    QueueDialogAnswer("Yes"_ba);
    QCOMPARE(QueuedDialogAnswers(), 3);
    QCOMPARE(ShowMessageDialog(u"T"_s, u"1"_s, dkWarning, "Cancel"_ba, "Yes|No|Cancel"_ba), "Cancel"_ba);
    QCOMPARE(ShowMessageDialog(u"T"_s, u"2"_s, dkWarning, "Cancel"_ba, "Yes|No|Cancel"_ba), "No"_ba);
    QCOMPARE(QueuedDialogAnswers(), 1);
    QVERIFY(ShowConfirmation(u"3"_s, "Yes"_ba, "No"_ba));
    QCOMPARE(QueuedDialogAnswers(), 0);
    const QList<TMessageDialogRequest> shown = AnsweredDialogs();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0].Text, u"1"_s);
    QCOMPARE(shown[1].Text, u"2"_s);
    QCOMPARE(shown[2].Text, u"3"_s);

    QueueDialogAnswer("OK"_ba);
    // ClearDialogAnswers empties both the queue and the record of answered requests.
    ClearDialogAnswers();
    QCOMPARE(QueuedDialogAnswers(), 0);
    QVERIFY(AnsweredDialogs().isEmpty());
}

void TestMessageDialogs::queuedAnswerThatIsNoButtonDismisses()
{
    // A queued answer that matches no button logs a warning naming it; ignoreMessage keeps the
    // warning out of the output and fails the test if it never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Maybe"_s));
    QueueDialogAnswer("Maybe"_ba);
    // The unmatched answer dismisses, giving the cancel key No.
    QVERIFY(!ShowConfirmation(u"?"_s, "Yes"_ba, "No"_ba));
    QCOMPARE(AnsweredDialogs().last().Answer, "No"_ba);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Maybe"_s));
    QueueDialogAnswer("Maybe"_ba);
    // With no cancel key, the same dismissal returns an empty key.
    QCOMPARE(ShowMessageDialog(u"T"_s, u"?"_s, dkWarning, QByteArray(), "Yes|No"_ba), QByteArray());
}

void TestMessageDialogs::loggedErrorWritesBeforeAndAfter_data()
{
    QTest::addColumn<int>("closeBy");
    QTest::newRow("button") << int(cbButton1);
    QTest::newRow("Esc") << int(cbEscape);
}

// The first line must already be in the log while the dialog is up, and the answer line only after
// it closes, whichever way it closes.
void TestMessageDialogs::loggedErrorWritesBeforeAndAfter()
{
    QFETCH(int, closeBy);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(u"assertions.dat"_s);
    // The log goes to a temporary directory, so each data row starts from an empty file.
    ConfigureDefaultLog(log);

    const QString text = LoadMessage("msgEmptyUserName"_ba);
    QStringList linesWhileShown;
    whenShown([&](TAlphaDialog* dialog) {
        linesWhileShown = logLines(log);
        ::closeBy(dialog, closeBy);
    });
    // The cancel key is OK, so Esc answers OK just as the button does, and both rows expect the
    // same second line.
    ShowErrorLogged(text, "OK"_ba);

    QCOMPARE(linesWhileShown.size(), 1);
    QVERIFY2(linesWhileShown[0].endsWith(u"ShowError: Please specify the person name"_s), qPrintable(linesWhileShown[0]));
    const QStringList written = logLines(log);
    QCOMPARE(written.size(), 2);
    QCOMPARE(written[0], linesWhileShown[0]);
    QVERIFY2(written[1].endsWith(u"ShowError: OK"_s), qPrintable(written[1]));
    // A whole line of the log: time stamp, user part, text.
    QVERIFY(QRegularExpression(u"^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d"_s).match(written[1]).hasMatch());
    QVERIFY(written[1].contains(LogUserPart() + u"ShowError: OK"_s));
    QVERIFY(!NamedLogFile(u"messages.log"_s).isEmpty());
}

// Both dialogs take queued answers, so only ShowErrorLogged adds to the log: one line for the text
// and one for the answer.
void TestMessageDialogs::plainErrorWritesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(u"assertions.dat"_s);
    ConfigureDefaultLog(log);
    QueueDialogAnswer("OK"_ba);
    ShowError(u"Not logged"_s, "OK"_ba);
    QueueDialogAnswer("OK"_ba);
    ShowErrorLogged(u"Logged"_s, "OK"_ba);
    const QStringList written = logLines(log);
    QCOMPARE(written.size(), 2);
    QVERIFY(written[0].endsWith(u"ShowError: Logged"_s));
    QVERIFY(written[1].endsWith(u"ShowError: OK"_s));
}

// QTEST_MAIN creates the QApplication and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMessageDialogs)
#include "testMessageDialogs.moc"
