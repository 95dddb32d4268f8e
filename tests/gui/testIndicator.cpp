// The animated status-bar indicators: frames stepped on a fixed clock (the frame interval, the
// wrap after the last frame, the extra time of FrameDelays), the timer that runs only while an
// animation can move, painting, and the three indicators' roles with their hints and menus.

#include "ui/unitIndicator.h"

#include "app/unitMessages.h"
#include "platform/platformDateTime.h"
#include "ui/unitSkins.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A fixed start on the TDateTime scale, which counts days; init sets it so every frame time begins
// at the same moment.
const TDateTime kStart = 45359.5;

void advanceMs(qint64 ms)
{
    // TDateTime counts days, so milliseconds are divided by the milliseconds of a day; 100 ms
    // moves the clock by 100 / kMSecsPerDay.
    Clock::advance(double(ms) / DateTime::kMSecsPerDay);
}

// Steps image every stepMs for totalMs and records how long each frame stayed, in order.
QList<QPair<int, qint64>> frameTimes(TquorelImage& image, qint64 totalMs, qint64 stepMs)
{
    // The first entry is the starting frame, held 0 ms so far; each step either lengthens the last
    // entry or starts a new one, so one entry is one uninterrupted run of a frame.
    QList<QPair<int, qint64>> times{{image.ImageIndex(), 0}};
    for (qint64 t = 0; t < totalMs; t += stepMs) {
        advanceMs(stepMs);
        image.AnimationStep();
        if (image.ImageIndex() == times.last().first)
            times.last().second += stepMs;
        else
            times.append({image.ImageIndex(), stepMs});
    }
    return times;
}

// A list of 20 frames, each filled with its own colour.
TImageList colouredFrames()
{
    TImageList list(QSize(16, 16));
    for (int i = 0; i < 20; ++i) {
        QPixmap frame(16, 16);
        // Hues 0, 18, …, 342 give each of the 20 frames its own colour, so painting can tell which
        // frame was drawn.
        frame.fill(QColor::fromHsv(i * 18, 255, 200));
        list.Add(frame);
    }
    return list;
}

} // namespace

// The role is registered as a metatype so it can be a data column read by QFETCH.
Q_DECLARE_METATYPE(TIndicatorRole)

class TestIndicator : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void framesAdvanceByInterval_data();
    void framesAdvanceByInterval();
    void feedbackHoldsFirstAndThirteenthFrame();
    void frameDelays_data();
    void frameDelays();
    void singleFrameDoesNotAnimate();
    void timerRunsOnlyWhileAnimating();
    void painting();
    void imagesSetTheSize();

    void roles_data();
    void roles();
    void cancelMenu();
    void templatesAreTwoTone();
    void framesFollowTheBorderColour_data();
    void framesFollowTheBorderColour();
};

void TestIndicator::init()
{
    Clock::setNow(kStart);
    // The lookup returns "hint " plus the key, so the expected tooltips in roles_data read "hint
    // msgHint…".
    SetMessageLookup([](const QByteArray& key) { return u"hint "_s + QString::fromLatin1(key); });
}

void TestIndicator::cleanup()
{
    SetMessageLookup({});
    Clock::useSystemClock();
}

void TestIndicator::framesAdvanceByInterval_data()
{
    QTest::addColumn<TIndicatorRole>("role");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("interval"); // animation time / (last - first), whole milliseconds

    // Intervals: mail 1000 / 13 = 76 ms in integer division, download 1000 / 5 = 200, install 1000
    // / 4 = 250, feedback 2000 / 20 = 100, matching the times in roles_data.
    QTest::newRow("mail") << TIndicatorRole::Mail << 62 << 75 << 1000 / 13;
    QTest::newRow("update download") << TIndicatorRole::UpdateDownload << 8 << 13 << 200;
    QTest::newRow("update install") << TIndicatorRole::UpdateInstall << 14 << 18 << 250;
    QTest::newRow("feedback") << TIndicatorRole::Feedback << 39 << 59 << 100;
}

void TestIndicator::framesAdvanceByInterval()
{
    QFETCH(TIndicatorRole, role);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, interval);

    const TImageList frames = AnimationFrames(Qt::gray);
    TActivityIndicator indicator(u"bim"_s, u"pm"_s);
    indicator.SetImages(&frames);
    indicator.Start(role);
    indicator.SetFrameDelays(QString()); // the pure interval; the delays have their own test
    QCOMPARE(indicator.ImageIndex(), first);

    // Through every frame and round again to the first.
    for (int expected = first + 1; expected <= last + 1; ++expected) {
        advanceMs(interval - 1);
        indicator.AnimationStep();
        QCOMPARE(indicator.ImageIndex(), expected - 1);
        advanceMs(1);
        indicator.AnimationStep();
        QCOMPARE(indicator.ImageIndex(), expected > last ? first : expected);
        // A second step at the same moment changes nothing.
        indicator.AnimationStep();
        QCOMPARE(indicator.ImageIndex(), expected > last ? first : expected);
    }

    // An index outside the range (set from outside) restarts at the first frame.
    indicator.SetImageIndex(3);
    advanceMs(interval);
    indicator.AnimationStep();
    QCOMPARE(indicator.ImageIndex(), first);
}

void TestIndicator::feedbackHoldsFirstAndThirteenthFrame()
{
    TActivityIndicator indicator(u"bimFeedback"_s, u"pmFeedback"_s);
    indicator.Start(TIndicatorRole::Feedback);
    // The feedback role brings its own delays: entry 0, 100 ms, belongs to frame 39 and entry 13,
    // 1500 ms, to frame 52; the entries between are empty.
    QCOMPARE(indicator.FrameDelays(), u"100,,,,,,,,,,,,,1500"_s);

    // Two whole cycles (2000 + 1600 ms each) in steps of 10 ms.
    const QList<QPair<int, qint64>> times = frameTimes(indicator, 2 * 3600 + 100, 10);
    // The second cycle, starting at the wrap to the first frame.
    qsizetype start = 1;
    // Skips the first run and looks for the next run of frame 39, the wrap, so the check starts on
    // a whole cycle.
    while (start < times.size() && times[start].first != 39)
        ++start;
    QVERIFY(start + 21 <= times.size());
    for (int k = 0; k < 21; ++k) {
        const int frame = 39 + k;
        QCOMPARE(times[start + k].first, frame);
        // Each frame holds the 100 ms interval plus its delay: 39 gets 100 + 100 = 200, 52 gets
        // 100 + 1500 = 1600, every other frame 100.
        const qint64 expected = frame == 39 ? 200 : frame == 52 ? 1600 : 100;
        QVERIFY2(times[start + k].second == expected,
                 qPrintable(u"frame %1 held %2 ms"_s.arg(frame).arg(times[start + k].second)));
    }
}

void TestIndicator::frameDelays_data()
{
    QTest::addColumn<QString>("delays");
    QTest::addColumn<int>("frame"); // counted from the first frame, 10
    QTest::addColumn<int>("expected");

    // Entries count from the first frame: with first frame 10, frame 12 reads entry 2, 1500; an
    // empty entry, one past the end, a frame before the first, text that is no number, a negative
    // and a zero all give 0, and blanks around a number are ignored.
    QTest::newRow("first entry") << u"100,,1500"_s << 10 << 100;
    QTest::newRow("empty entry") << u"100,,1500"_s << 11 << 0;
    QTest::newRow("third entry") << u"100,,1500"_s << 12 << 1500;
    QTest::newRow("past the list") << u"100,,1500"_s << 13 << 0;
    QTest::newRow("before the first frame") << u"100,,1500"_s << 9 << 0;
    QTest::newRow("not a number") << u"abc"_s << 10 << 0;
    QTest::newRow("negative") << u"-5"_s << 10 << 0;
    QTest::newRow("zero") << u"0"_s << 10 << 0;
    QTest::newRow("blanks around") << u" 40 "_s << 10 << 40;
    QTest::newRow("no delays") << QString() << 10 << 0;
}

void TestIndicator::frameDelays()
{
    QFETCH(QString, delays);
    QFETCH(int, frame);
    QFETCH(int, expected);

    TquorelImage image;
    image.SetAnimaitonFirstFrame(10);
    image.SetFrameDelays(delays);
    QCOMPARE(image.FrameDelay(frame), expected);
}

void TestIndicator::singleFrameDoesNotAnimate()
{
    TquorelImage image;
    // With first and last frame equal there is nothing to step: the timer stays off and the index
    // stays 5 however much time passes.
    image.SetAnimationTime(1000);
    image.SetAnimaitonFirstFrame(5);
    image.SetAnimationLastFrame(5);
    image.SetAnimationEnabled(true);
    QCOMPARE(image.ImageIndex(), 5);
    QVERIFY(!image.isAnimationTimerActive());
    advanceMs(5000);
    image.AnimationStep();
    QCOMPARE(image.ImageIndex(), 5);
}

void TestIndicator::timerRunsOnlyWhileAnimating()
{
    TquorelImage image;
    QVERIFY(!image.isAnimationTimerActive());
    // A fresh image shows no frame, index -1.
    QCOMPARE(image.ImageIndex(), -1);

    // Enabled without an animation time: nothing to step.
    image.SetAnimaitonFirstFrame(0);
    image.SetAnimationLastFrame(4);
    // The timer needs both the enabled flag and an animation time above zero; setting the time to
    // 400 is what starts it.
    image.SetAnimationEnabled(true);
    QVERIFY(!image.isAnimationTimerActive());
    image.SetAnimationTime(400);
    QVERIFY(image.isAnimationTimerActive());

    // Disabling stops the timer and puts the index back to -1.
    image.SetAnimationEnabled(false);
    QVERIFY(!image.isAnimationTimerActive());
    QCOMPARE(image.ImageIndex(), -1);
    // Disabled, steps change nothing.
    advanceMs(1000);
    image.AnimationStep();
    QCOMPARE(image.ImageIndex(), -1);

    // An indicator idles with its timer stopped, runs while busy, stops again when done.
    TActivityIndicator indicator(u"bimCongrat"_s, u"pmCongrat"_s);
    QVERIFY(!indicator.isAnimationTimerActive());
    indicator.Start(TIndicatorRole::Mail);
    QVERIFY(indicator.isAnimationTimerActive());
    indicator.Stop();
    QVERIFY(!indicator.isAnimationTimerActive());
}

void TestIndicator::painting()
{
    const TImageList frames = colouredFrames();
    TquorelImage image;
    image.SetImages(&frames);

    // Nothing to show and no background: transparent.
    QImage shot = image.grab().toImage();
    QCOMPARE(qAlpha(shot.pixel(8, 8)), 0);

    image.SetImageIndex(3);
    shot = image.grab().toImage();
    // With index 3 the centre pixel has frame 3's own colour.
    QCOMPARE(shot.pixelColor(8, 8), frames.Image(3).toImage().pixelColor(8, 8));

    // Past the list: only the background.
    image.SetBackgroundColor(Qt::red);
    // The 20 frames hold indexes 0 to 19, so 20 is past the list and only the red background fills
    // the widget; -1 does the same.
    image.SetImageIndex(20);
    shot = image.grab().toImage();
    QCOMPARE(shot.pixelColor(8, 8), QColor(Qt::red));
    image.SetImageIndex(-1);
    QCOMPARE(image.grab().toImage().pixelColor(0, 0), QColor(Qt::red));
}

void TestIndicator::imagesSetTheSize()
{
    TquorelImage image;
    // The default size is 16 by 16; setting an image list resizes the widget to the list's image
    // size, and Images returns the same list pointer.
    QCOMPARE(image.size(), QSize(16, 16));
    const TImageList large(QSize(24, 24));
    image.SetImages(&large);
    QCOMPARE(image.size(), QSize(24, 24));
    QCOMPARE(image.Images(), &large);
}

void TestIndicator::roles_data()
{
    QTest::addColumn<TIndicatorRole>("role");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("time");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("menu");

    // Each role sets its frame range, animation time, tooltip and whether it offers a menu; update
    // install is the one without a menu.
    QTest::newRow("mail") << TIndicatorRole::Mail << 62 << 75 << 1000 << u"hint msgHintSendMail"_s << true;
    QTest::newRow("update download") << TIndicatorRole::UpdateDownload << 8 << 13 << 1000
                                     << u"hint msgHintUpdateDownload"_s << true;
    QTest::newRow("update install") << TIndicatorRole::UpdateInstall << 14 << 18 << 1000
                                    << u"hint msgHintUpdateInstall"_s << false;
    QTest::newRow("feedback") << TIndicatorRole::Feedback << 39 << 59 << 2000 << u"hint msgHintFeedback"_s << true;
}

void TestIndicator::roles()
{
    QFETCH(TIndicatorRole, role);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, time);
    QFETCH(QString, hint);
    QFETCH(bool, menu);

    QWidget statusBar;
    // The indicator starts hidden, idle and without menu; Start shows it and Stop undoes all of
    // it, with the index back to -1 and the tooltip cleared.
    auto* indicator = new TActivityIndicator(u"bimUpdate"_s, u"pmUpdate"_s, &statusBar);
    QVERIFY(!indicator->IsBusy());
    QVERIFY(!indicator->isVisibleTo(&statusBar));
    QVERIFY(!indicator->Menu());

    indicator->Start(role);
    QVERIFY(indicator->IsBusy());
    QCOMPARE(indicator->Role(), role);
    QVERIFY(indicator->isVisibleTo(&statusBar));
    QVERIFY(indicator->AnimationEnabled());
    QCOMPARE(indicator->AnimaitonFirstFrame(), first);
    QCOMPARE(indicator->AnimationLastFrame(), last);
    QCOMPARE(indicator->AnimationTime(), time);
    QCOMPARE(indicator->ImageIndex(), first);
    QCOMPARE(indicator->toolTip(), hint);
    QCOMPARE(indicator->Menu() != nullptr, menu);

    indicator->Stop();
    QVERIFY(!indicator->IsBusy());
    QVERIFY(!indicator->isVisibleTo(&statusBar));
    QVERIFY(!indicator->AnimationEnabled());
    QCOMPARE(indicator->ImageIndex(), -1);
    QVERIFY(indicator->toolTip().isEmpty());
    QVERIFY(!indicator->Menu());
}

void TestIndicator::cancelMenu()
{
    QWidget statusBar;
    auto* indicator = new TActivityIndicator(u"bimUpdate"_s, u"pmUpdate"_s, &statusBar);
    // The two constructor names become the object names of the indicator and of its cancel menu,
    // which holds a single Cancel action.
    QCOMPARE(indicator->objectName(), u"bimUpdate"_s);
    QCOMPARE(indicator->CancelMenu()->objectName(), u"pmUpdate"_s);
    const QList<QAction*> items = indicator->CancelMenu()->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.constFirst(), indicator->CancelAction());
    QCOMPARE(items.constFirst()->text(), u"Cancel"_s);

    // Triggering Cancel during a download emits cancelRequested once; a context menu event then
    // opens the cancel menu.
    QSignalSpy cancel(indicator, &TActivityIndicator::cancelRequested);
    indicator->Start(TIndicatorRole::UpdateDownload);
    QCOMPARE(indicator->Menu(), indicator->CancelMenu());
    indicator->CancelAction()->trigger();
    QCOMPARE(cancel.size(), 1);
    QContextMenuEvent opened(QContextMenuEvent::Mouse, QPoint(4, 4), QPoint(4, 4));
    QCoreApplication::sendEvent(indicator, &opened);
    QVERIFY(indicator->CancelMenu()->isVisible());

    // Installing cannot be cancelled: the same indicator offers no menu then, and the one left
    // open from the download goes away.
    indicator->Start(TIndicatorRole::UpdateInstall);
    QVERIFY(!indicator->Menu());
    QVERIFY(!indicator->CancelMenu()->isVisible());
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), QPoint(4, 4));
    // A context menu event while installing opens nothing.
    QCoreApplication::sendEvent(indicator, &event);
    QVERIFY(!indicator->CancelMenu()->isVisible());
}

void TestIndicator::templatesAreTwoTone()
{
    const QList<QImage> templates = AnimationTemplates();
    QCOMPARE(templates.size(), kAnimationFrameCount);
    // The indexes any role uses: 8 to 18 for the two update roles, 39 to 59 for feedback and 62 to
    // 75 for mail; every other template is null.
    auto used = [](int index) {
        return (index >= 8 && index <= 18) || (index >= 39 && index <= 59) || (index >= 62 && index <= 75);
    };
    for (int i = 0; i < kAnimationFrameCount; ++i) {
        QCOMPARE(!templates[i].isNull(), used(i));
        if (templates[i].isNull())
            continue;
        QCOMPARE(templates[i].size(), QSize(16, 16));
        int silver = 0;
        int gray = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // A pixel is either fully transparent or opaque and one of the two colours,
                // compared with alpha masked off by RGB_MASK.
                const QRgb pixel = templates[i].pixel(x, y);
                if (qAlpha(pixel) == 0)
                    continue;
                QCOMPARE(qAlpha(pixel), 255);
                const bool isSilver = (pixel & RGB_MASK) == 0xc0c0c0;
                const bool isGray = (pixel & RGB_MASK) == 0x808080;
                QVERIFY2(isSilver || isGray, qPrintable(u"frame %1 pixel %2,%3"_s.arg(i).arg(x).arg(y)));
                silver += isSilver;
                gray += isGray;
            }
        }
        // Every used frame has at least one gray pixel, so none is blank.
        QVERIFY2(gray > 0, qPrintable(u"frame %1 is empty"_s.arg(i)));
    }
    // Consecutive frames of a strip differ, so the animation moves.
    for (int i = 8; i < 75; ++i) {
        if (used(i) && used(i + 1))
            QVERIFY2(templates[i] != templates[i + 1], qPrintable(u"frames %1 and %2"_s.arg(i).arg(i + 1)));
    }
}

void TestIndicator::framesFollowTheBorderColour_data()
{
    QTest::addColumn<QColor>("border");
    QTest::addColumn<QColor>("first");  // replaces silver
    QTest::addColumn<QColor>("second"); // replaces gray

    // In both rows the two colours differ by 0x28 per channel: a light border is kept for silver
    // and gray gets the border minus 0x28, e.g. 0x8d - 0x28 = 0x65; a dark border is kept for gray
    // and silver gets the border plus 0x28, e.g. 0x4a + 0x28 = 0x72.
    QTest::newRow("light border: kept and darkened") << QColor(0x8d, 0xb2, 0xe3) << QColor(0x8d, 0xb2, 0xe3)
                                                     << QColor(0x65, 0x8a, 0xbb);
    QTest::newRow("dark border: lightened and kept") << QColor(0x4a, 0x50, 0x5a) << QColor(0x72, 0x78, 0x82)
                                                     << QColor(0x4a, 0x50, 0x5a);
}

void TestIndicator::framesFollowTheBorderColour()
{
    QFETCH(QColor, border);
    QFETCH(QColor, first);
    QFETCH(QColor, second);

    const QList<QImage> templates = AnimationTemplates();
    const TImageList frames = AnimationFrames(border);
    QCOMPARE(frames.Count(), kAnimationFrameCount);
    // The indexes checked are the first frames of the download, install, feedback and mail strips,
    // feedback's delayed frame 52 and mail's last frame 75.
    for (const int index : {8, 14, 39, 52, 62, 75}) {
        const QImage frame = frames.Image(index).toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QRgb source = templates[index].pixel(x, y);
                const QRgb pixel = frame.pixel(x, y);
                // Each output pixel follows its template pixel: transparent stays transparent,
                // silver becomes the first colour and any other opaque pixel the second.
                if (qAlpha(source) == 0)
                    QCOMPARE(qAlpha(pixel), 0);
                else if ((source & RGB_MASK) == 0xc0c0c0)
                    QCOMPARE(QColor(pixel), first);
                else
                    QCOMPARE(QColor(pixel), second);
            }
        }
    }
    // Indexes no role uses are empty pictures.
    QCOMPARE(qAlpha(frames.Image(0).toImage().pixel(8, 8)), 0);
}

QTEST_MAIN(TestIndicator)
#include "testIndicator.moc"
