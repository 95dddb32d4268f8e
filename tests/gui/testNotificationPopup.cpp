// The notification pop-up: fading in and out step by step, the busy answer, clicks refused until
// it is fully shown, the buttons and remind-later items it offers, the owner's say on closing,
// the sound's repetition, and the duration read from a wave file's header.

#include "ui/unitDlgNotifications.h"

#include "app/unitScheduler.h"
#include "platform/platformDateTime.h"
#include "support/testSupport.h"
#include "ui/unitTaskBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QWheelEvent>
#include <QtEndian>

#include <memory>
#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;

// Registers TDelayMenu with the meta-type system so it can serve as a QTest data column in
// menuShowsVisibleItems_data and be read back with QFETCH.
Q_DECLARE_METATYPE(TDelayMenu)

namespace {

// The whole screen, handed to the task bar by the refresh installed in init.
const QRect kScreen(0, 0, 1920, 1080);
// The work area left by a 40-pixel panel along the bottom of kScreen; pop-ups sit above it at the
// right edge, so a 300-wide window starts at x 1620.
const QRect kAboveBottomPanel(0, 0, 1920, 1040);
// Source id of the reminder notification; every recorded handler call for it carries this id.
constexpr qint32 kId = 41;
// Fade-in raises transparency by 30 per step, from 0 to 240 after eight steps, and the ninth stops
// at 255; fading out takes the same nine steps down to 0.
constexpr int kStepsToShow = 9;

// Shared between the test and the fake player it hands to the pop-up, so the test can still read
// what was played after the pop-up has taken ownership of the player.
struct TSoundLog {
    QList<qint64> Plays; // tick of each start
    QStringList Files;
    // Count of Stop calls; tests compare it with a value taken earlier, never with an absolute
    // number.
    int Stops = 0;
};

// Records each play and stop instead of making a sound; the play time comes from Clock::TickCount,
// which the tests move by hand, so recorded starts are exact.
class TFakePlayer : public ISoundPlayer {
public:
    explicit TFakePlayer(std::shared_ptr<TSoundLog> log) : mLog(std::move(log)) {}
    void Play(const QString& path) override
    {
        mLog->Plays.append(Clock::TickCount());
        mLog->Files.append(path);
    }
    void Stop() override { ++mLog->Stops; }

private:
    std::shared_ptr<TSoundLog> mLog;
};

// One call of the action handler: the notification's source id and the code of the button or menu
// item. The defaulted comparison lets QCOMPARE compare whole lists of calls.
struct TCall {
    qint32 Id;
    qint32 Code;
    bool operator==(const TCall&) const = default;
};

// QTest finds this overload by argument-dependent lookup, as it sits in the same namespace as
// TCall, and uses it to print calls as "(id, code)" when a comparison fails.
char* toString(const TCall& call)
{
    return QTest::toString(u"(%1, %2)"_s.arg(call.Id).arg(call.Code));
}

// The window's opacity is kept in steps of 1/255.
bool sameOpacity(qreal actual, int transparency)
{
    // Allows half a step either way: transparency 30 is about 0.1176, and any opacity within
    // 0.00196 of that passes, so a value rounded to the nearest step still matches.
    return qAbs(actual - transparency / 255.0) < 0.5 / 255.0;
}

// The handler QTest had installed, kept by initTestCase so quietOffscreen can pass on every
// message it does not swallow.
QtMessageHandler gTestLogHandler = nullptr;

// The offscreen platform can neither raise a window nor change its opacity, and says so at every
// fade step; everything else goes to the test log.
void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Matched by prefix only, so each such message is dropped whatever feature it names.
    if (message.startsWith(u"This plugin does not support"_s))
        return;
    gTestLogHandler(type, context, message);
}

// A RIFF wave file: header, optional extra chunks before the data, then dataBytes bytes of
// sound whose size the header gives as declaredSize.
QByteArray wave(quint32 bytesPerSecond, quint32 declaredSize, qint64 dataBytes = -1, const QByteArray& extra = {},
                quint32 formatSize = 16)
{
    // Little-endian 32-bit field, the byte order RIFF uses for every size and rate.
    auto le32 = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToLittleEndian(value, bytes.data());
        return bytes;
    };
    // The format chunk body: bytesPerSecond lands at offset 8, the field the duration is computed
    // from, and a quarter of it goes in the field just before.
    QByteArray format = "\x01\x00\x02\x00"_ba + le32(bytesPerSecond / 4) + le32(bytesPerSecond) + "\x04\x00\x10\x00"_ba;
    // Zero padding for a longer format chunk: formatSize 18 adds two bytes, which a reader has to
    // skip by the chunk's declared size.
    format.append(QByteArray(formatSize - 16, '\0'));
    // With dataBytes negative the bytes written match declaredSize; otherwise the two differ, e.g.
    // wave(1000, 4000, 1000) declares 4000 bytes but holds 1000.
    QByteArray body = "WAVE"_ba + "fmt "_ba + le32(formatSize) + format + extra + "data"_ba + le32(declaredSize) +
                      QByteArray(dataBytes < 0 ? declaredSize : dataBytes, '\0');
    // The RIFF size counts everything after its own field: for wave(1000, 1500) that is 4 + 24 + 8
    // + 1500 = 1536 bytes, and the data chunk starts at byte 36 of the file.
    return "RIFF"_ba + le32(quint32(body.size())) + body;
}

// Builds a RIFF chunk whose size field gives the unpadded length while an odd payload gets one
// zero byte after it, so "abc" is stored as size 3 followed by four bytes.
QByteArray chunk(const QByteArray& id, const QByteArray& data)
{
    QByteArray size(4, '\0');
    qToLittleEndian(quint32(data.size()), size.data());
    return id + size + data + (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

// Action specs read as code|image index|hint, as buttonsFromSpecs and images check: three buttons
// sending 2, 3 and 5, a menu button sending 1 from its delay menu, and a close code of 2.
TNotification reminderNotification()
{
    TNotification note;
    note.SourceId = kId;
    note.Caption = u"Reminder"_s;
    note.Actions = {u"2|34|OK"_s, u"3|35|Edit..."_s, u"5|6|Remove..."_s, QString(), QString()};
    note.MenuAction = u"1|36|Remind later..."_s;
    note.Menu = DefaultDelayMenu();
    note.CloseCode = 2;
    note.Html = u"<font size=+1>Call Anna</font>"_s;
    return note;
}

// Two buttons and neither a menu action nor a menu, so the third button and the menu button stay
// hidden and no delay menu is built.
TNotification holidayNotification(qint32 id)
{
    TNotification note;
    note.SourceId = id;
    note.Caption = u"Holiday reminder"_s;
    note.Actions = {u"8|18|Congratulate..."_s, u"7|34|OK"_s, QString(), QString(), QString()};
    note.CloseCode = 7;
    note.Html = u"<center><b>Anna's birthday</b></center>"_s;
    return note;
}

// The menu as lines: "Caption", "Parent>Child", "-" for a separator.
QStringList menuLines(const QMenu* menu, const QString& prefix = {})
{
    QStringList lines;
    const QList<QAction*> actions = menu->actions();
    // Submenus are walked depth-first with their captions joined by '>' as a prefix, so a
    // separator inside "Tomorrow" comes out as "Tomorrow>-".
    for (const QAction* action : actions) {
        if (action->isSeparator())
            lines.append(prefix + u'-');
        else if (action->menu())
            lines += menuLines(action->menu(), prefix + action->text() + u'>');
        else
            lines.append(prefix + action->text());
    }
    return lines;
}

// Follows the path one caption at a time, taking the first action whose text matches at each
// level; returns nullptr when a caption matches nothing.
QAction* findLeaf(const QMenu* menu, const QString& path)
{
    const QString first = path.section(u'>', 0, 0);
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (action->text() != first)
            continue;
        // A plain action ends the walk even when the path has more sections left.
        if (!action->menu())
            return action;
        return findLeaf(action->menu(), path.section(u'>', 1));
    }
    return nullptr;
}

} // namespace

// Each test gets a new pop-up from init and drives it by calling timerStep directly instead of
// waiting for its timer, with the clock set in initTestCase and moved only by runUntil.
class TestNotificationPopup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowTraits();
    void fadesIn_data();
    void fadesIn();
    void fadesOut();
    void growsDownUnderTopPanel();
    void busyWhileShowing();
    void clicksRefusedUntilFullyShown();
    void buttonsFromSpecs_data();
    void buttonsFromSpecs();
    void menuShowsVisibleItems_data();
    void menuShowsVisibleItems();
    void menuItemSendsItsCode();
    void handlerDecidesClose_data();
    void handlerDecidesClose();
    void zeroCodeDoesNothing();
    void actionsWaitForTheHandler();
    void closedFromOutside();
    void images();
    void closeNotificationById();
    void soundRepetition_data();
    void soundRepetition();
    void noSound_data();
    void noSound();
    void soundEndsWhenFileGoes();
    void closingSilences();
    void wheelScrollsBody();
    void gatheredLines_data();
    void gatheredLines();
    void gatheredCloseAnswersOpenLines();
    void waveDuration_data();
    void waveDuration();
    void waveDurationOfFile();

private:
    QToolButton* button(const char* name) const;
    void step(int count);
    void showFully(const TNotification& note);
    QString writeWave(const QString& name, const QByteArray& bytes);
    // Moves the clock to ms after the start of the test and steps the timer when it runs.
    void runUntil(qint64 ms, qint64 start);

    std::unique_ptr<TdlgNotifications> mPopup;
    std::shared_ptr<TSoundLog> mSound;
    std::unique_ptr<QTemporaryDir> mDir;
    // Handler calls recorded by the default handler from init; tests that install their own
    // handler may record elsewhere.
    QList<TCall> mCalls;
    // The fixed moment the clock is set to in initTestCase; runUntil sets later times as offsets
    // from it.
    TDateTime mBase = 0;
};

void TestNotificationPopup::initTestCase()
{
    // qInstallMessageHandler returns the previous handler, which quietOffscreen forwards to.
    gTestLogHandler = qInstallMessageHandler(quietOffscreen);
    mBase = DateTime::EncodeDate(2024, 5, 6) + DateTime::EncodeTime(10, 0, 0);
    Clock::setNow(mBase);
}

void TestNotificationPopup::init()
{
    mSound = std::make_shared<TSoundLog>();
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mDir->isValid());
    mCalls.clear();
    mPopup = std::make_unique<TdlgNotifications>();
    mPopup->setSoundPlayer(std::make_unique<TFakePlayer>(mSound));
    // Gives the pop-up the fixed screen and work area instead of the real desktop, so every
    // placement below is predictable; growsDownUnderTopPanel swaps in a top panel.
    mPopup->setTaskBarRefresh([](TTaskBar& taskBar) { taskBar.Refresh(kScreen, kAboveBottomPanel); });
    // Records each call and returns false, which keeps the window shown after an action, as the
    // "declines" row of handlerDecidesClose shows; tests can then click several buttons in turn.
    mPopup->SetActionHandler([this](qint32 id, qint32 code) {
        mCalls.append({id, code});
        return false;
    });
}

void TestNotificationPopup::cleanup()
{
    // The pop-up goes first, before the temporary directory with its sound files is deleted.
    mPopup.reset();
    mDir.reset();
}

QToolButton* TestNotificationPopup::button(const char* name) const
{
    auto* found = mPopup->findChild<QToolButton*>(QString::fromLatin1(name));
    // QVERIFY can only return from a void function, so a missing button aborts the whole run
    // instead of handing the caller a null pointer.
    if (!found)
        qFatal("no button %s", name);
    return found;
}

void TestNotificationPopup::step(int count)
{
    // Stepping by hand stands in for the pop-up's timer, so a fade of nine steps runs at once
    // without waiting.
    for (int i = 0; i < count; ++i)
        mPopup->timerStep();
}

void TestNotificationPopup::showFully(const TNotification& note)
{
    // Nine steps bring the window from transparency 0 to 255, the point from which clicks are
    // accepted.
    QCOMPARE(mPopup->ShowNotification(note), kNotificationShown);
    step(kStepsToShow);
    QVERIFY(mPopup->isFullyShown());
}

QString TestNotificationPopup::writeWave(const QString& name, const QByteArray& bytes)
{
    const QString path = mDir->filePath(name);
    TestSupport::writeFile(path, bytes);
    return path;
}

void TestNotificationPopup::runUntil(qint64 ms, qint64 start)
{
    // Starts one interval past where the clock stands now, so a second call with the same start
    // carries on rather than replaying, as soundEndsWhenFileGoes relies on; each pass puts the
    // clock on the next interval mark counted from start.
    for (qint64 at = Clock::TickCount() - start + TdlgNotifications::kTimerInterval; at <= ms;
         at += TdlgNotifications::kTimerInterval) {
        Clock::setNow(mBase + (start + at) / DateTime::kMSecsPerDay);
        // A real timer fires only while running, so steps stop once the pop-up has stopped its
        // timer.
        if (mPopup->isTimerActive())
            mPopup->timerStep();
    }
}

void TestNotificationPopup::windowTraits()
{
    // Tool, frameless, on top and not accepting focus, so showing the pop-up takes no focus from
    // the active window.
    const Qt::WindowFlags flags = mPopup->windowFlags();
    QVERIFY(flags.testFlag(Qt::Tool));
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(flags.testFlag(Qt::X11BypassWindowManagerHint));
    QVERIFY(mPopup->testAttribute(Qt::WA_ShowWithoutActivating));
    // Without a parent it is its own top-level window, placed in screen coordinates.
    QVERIFY(!mPopup->parentWidget());
    QVERIFY(mPopup->IsFree());
    QVERIFY(!mPopup->isVisible());
    QVERIFY(!mPopup->isTimerActive());

    QCOMPARE(mPopup->font().family(), QApplication::font().family());
    QCOMPARE(mPopup->font().pixelSize(), 13);
    // The controls come with the first notification.
    QVERIFY(!mPopup->findChild<QLabel*>(u"lblCaption"_s));

    showFully(reminderNotification());
    auto* caption = mPopup->findChild<QLabel*>(u"lblCaption"_s);
    QVERIFY(caption);
    QVERIFY(caption->font().bold());
    QCOMPARE(caption->font().pixelSize(), 13);
    // The caption is shown with one leading space.
    QCOMPARE(caption->text(), u" Reminder"_s);
    auto* body = mPopup->findChild<QTextBrowser*>(u"htmlDescr"_s);
    QVERIFY(body);
    QCOMPARE(body->toPlainText(), u"Call Anna"_s);
    // The body's base colour matches the window background, so the HTML reads as part of the
    // window rather than as an input field.
    QCOMPARE(body->palette().color(QPalette::Base), mPopup->palette().color(QPalette::Window));
    // After a full fade-in the window is at its design size, 300 by 160.
    QCOMPARE(mPopup->size(), QSize(300, 160));
}

void TestNotificationPopup::fadesIn_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("transparency");
    QTest::addColumn<int>("height");

    // heightFor maps each transparency to a height, 16 at 0 up to 160 at 255; three steps give
    // transparency 90 and height 56.
    const int heights[] = {16, 19, 38, 56, 75, 94, 114, 131, 150, 160};
    for (int steps = 0; steps <= kStepsToShow; ++steps) {
        // Eight steps of 30 reach 240; the ninth would make 270 but stops at 255, full opacity.
        const int transparency = steps == kStepsToShow ? 255 : steps * 30;
        QTest::addRow("%d steps", steps) << steps << transparency << heights[steps];
    }
}

void TestNotificationPopup::fadesIn()
{
    QFETCH(int, steps);
    QFETCH(int, transparency);
    QFETCH(int, height);

    QCOMPARE(mPopup->ShowNotification(reminderNotification()), kNotificationShown);
    QVERIFY(!mPopup->IsFree());
    QVERIFY(mPopup->isVisible());
    QCOMPARE(mPopup->sourceId(), kId);
    step(steps);

    QCOMPARE(mPopup->transparency(), transparency);
    // At three steps this gives height 56, so the top checked below is 1040 - 56 = 984.
    QCOMPARE(TdlgNotifications::heightFor(transparency), height);
    // Above the bottom panel, at the right end, growing upwards.
    QCOMPARE(mPopup->geometry(), QRect(1620, 1040 - height, 300, height));
    QVERIFY(sameOpacity(mPopup->windowOpacity(), transparency));
    const bool shown = steps == kStepsToShow;
    // Fading in and fully shown exclude each other; both flip only on the ninth step.
    QCOMPARE(mPopup->isFadingIn(), !shown);
    QCOMPARE(mPopup->isFullyShown(), shown);
    // Without a sound the timer runs only while the window fades in.
    QCOMPARE(mPopup->isTimerActive(), !shown);
}

void TestNotificationPopup::fadesOut()
{
    showFully(reminderNotification());
    // Close starts a fade instead of hiding; the window stays busy, not free, until transparency
    // reaches 0.
    mPopup->Close();
    QVERIFY(mPopup->isFadingOut());
    QVERIFY(!mPopup->isFullyShown());
    QVERIFY(!mPopup->IsFree());
    QVERIFY(mPopup->isTimerActive());

    // From 255 down by 30: 225, 195 and so on to 15, eight steps, with the window still visible
    // and busy after each.
    for (int transparency = 225; transparency > 0; transparency -= 30) {
        step(1);
        QCOMPARE(mPopup->transparency(), transparency);
        QVERIFY(sameOpacity(mPopup->windowOpacity(), transparency));
        // The size stays while the window fades out.
        QCOMPARE(mPopup->geometry(), QRect(1620, 880, 300, 160));
        QVERIFY(mPopup->isVisible());
        QVERIFY(!mPopup->IsFree());
    }
    // The ninth step reaches 0, hides the window and frees it.
    step(1);
    QCOMPARE(mPopup->transparency(), 0);
    QVERIFY(mPopup->IsFree());
    QVERIFY(!mPopup->isVisible());
    QVERIFY(!mPopup->isFadingOut());
    QVERIFY(!mPopup->isTimerActive());
    // Once hidden the opacity reads as full again, not as the 0 it faded to.
    QVERIFY(sameOpacity(mPopup->windowOpacity(), 255));

    // Closing a free window changes nothing and starts no timer.
    mPopup->Close();
    QVERIFY(mPopup->IsFree());
    QVERIFY(!mPopup->isFadingOut());
    QVERIFY(!mPopup->isTimerActive());
}

void TestNotificationPopup::growsDownUnderTopPanel()
{
    int refreshes = 0;
    // A 32-pixel panel along the top: the work area starts at y 32, so the pop-up is anchored at
    // its top right and grows downward.
    mPopup->setTaskBarRefresh([&refreshes](TTaskBar& taskBar) {
        ++refreshes;
        taskBar.Refresh(kScreen, QRect(0, 32, 1920, 1048));
    });
    QCOMPARE(mPopup->ShowNotification(reminderNotification()), kNotificationShown);
    QCOMPARE(mPopup->geometry(), QRect(1620, 32, 300, 16));
    int previous = 16;
    for (int i = 0; i < kStepsToShow; ++i) {
        step(1);
        QCOMPARE(mPopup->geometry().top(), 32);
        // QRect::right is left + width - 1, here 1620 + 300 - 1.
        QCOMPARE(mPopup->geometry().right(), 1919);
        QVERIFY(mPopup->height() > previous);
        previous = mPopup->height();
    }
    QCOMPARE(previous, 160);
    // The panel is looked up again for every placement.
    QCOMPARE(refreshes, 1 + kStepsToShow);
}

// ShowNotification refuses a second notification in every state but free: fading in, fully shown
// and fading out all answer busy and leave the first one's caption, body and buttons as they were.
void TestNotificationPopup::busyWhileShowing()
{
    QCOMPARE(mPopup->ShowNotification(reminderNotification()), kNotificationShown);
    auto* caption = mPopup->findChild<QLabel*>(u"lblCaption"_s);
    auto* body = mPopup->findChild<QTextBrowser*>(u"htmlDescr"_s);

    auto refusedWithoutChange = [&] {
        QCOMPARE(mPopup->ShowNotification(holidayNotification(77)), kNotificationBusy);
        QCOMPARE(mPopup->sourceId(), kId);
        QCOMPARE(caption->text(), u" Reminder"_s);
        QCOMPARE(body->toPlainText(), u"Call Anna"_s);
        QCOMPARE(button("btnAction3")->toolTip(), u"Remove..."_s);
        QVERIFY(!button("btnAction3")->isHidden());
        QVERIFY(!button("btnActionMenu")->isHidden());
    };
    refusedWithoutChange(); // fading in
    step(kStepsToShow);
    refusedWithoutChange(); // fully shown
    mPopup->Close();
    // Two steps leave the fade-out under way, the window still visible and busy.
    step(2);
    refusedWithoutChange(); // fading out
    // 2 + 9 = 11 steps, more than the nine the fade-out needs, so the window is free afterwards.
    step(kStepsToShow);
    QVERIFY(mPopup->IsFree());

    QCOMPARE(mPopup->ShowNotification(holidayNotification(77)), kNotificationShown);
    QCOMPARE(mPopup->sourceId(), 77);
    QCOMPARE(caption->text(), u" Holiday reminder"_s);
    // Controls are rebuilt from each notification: the holiday spec leaves the third slot empty
    // and has no menu, so both buttons shown before are hidden now.
    QVERIFY(button("btnAction3")->isHidden());
    QVERIFY(button("btnActionMenu")->isHidden());
}

void TestNotificationPopup::clicksRefusedUntilFullyShown()
{
    QCOMPARE(mPopup->ShowNotification(reminderNotification()), kNotificationShown);
    step(3);
    // Each button is tried with a simulated mouse click and with click(), so neither route gets
    // through while fading in.
    for (const char* name : {"btnAction1", "btnAction2", "btnClose", "btnActionMenu"}) {
        QTest::mouseClick(button(name), Qt::LeftButton);
        button(name)->click();
    }
    QVERIFY(mCalls.isEmpty());
    // The delay menu already exists during the fade; only showing it is refused.
    QVERIFY(mPopup->delayMenu());
    QVERIFY(!mPopup->delayMenu()->isVisible());
    QVERIFY(mPopup->isFadingIn());

    // Six more steps complete the fade-in. btnAction2 sends 3 from "3|35|Edit..." and the close
    // button sends CloseCode 2; the default handler returns false, so the window stays for the
    // second click.
    step(kStepsToShow - 3);
    QTest::mouseClick(button("btnAction2"), Qt::LeftButton);
    QTest::mouseClick(button("btnClose"), Qt::LeftButton);
    QCOMPARE(mCalls, (QList<TCall>{{kId, 3}, {kId, 2}}));

    // Once the owner closes it, clicks are refused again.
    mPopup->Close();
    step(1);
    QTest::mouseClick(button("btnAction1"), Qt::LeftButton);
    QCOMPARE(mCalls.size(), 2);
}

void TestNotificationPopup::buttonsFromSpecs_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("menuAction");
    QTest::addColumn<bool>("withMenu");
    // Per button, left to right, then the menu button: its code, or 0 when it is hidden.
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QStringList>("hints");

    // Reminder: three buttons from the specs plus the menu button, which sends the 1 from its menu
    // action spec.
    QTest::newRow("reminder") << QStringList{u"2|34|OK"_s, u"3|35|Edit..."_s, u"5|6|Remove..."_s, {}, {}}
                              << u"1|36|Remind later..."_s << true << QList<int>{2, 3, 5, 0, 0, 1}
                              << QStringList{u"OK"_s, u"Edit..."_s, u"Remove..."_s, {}, {}, u"Remind later..."_s};
    QTest::newRow("holiday before its day") << QStringList{u"7|34|OK"_s, {}, {}, {}, {}} << QString() << false
                                            << QList<int>{7, 0, 0, 0, 0, 0}
                                            << QStringList{u"OK"_s, {}, {}, {}, {}, {}};
    QTest::newRow("holiday on its day") << QStringList{u"8|18|Congratulate..."_s, u"7|34|OK"_s, {}, {}, {}}
                                        << QString() << false << QList<int>{8, 7, 0, 0, 0, 0}
                                        << QStringList{u"Congratulate..."_s, u"OK"_s, {}, {}, {}, {}};
    // The menu button needs both a menu and a menu action spec: with either missing it is hidden
    // and no delay menu is built.
    QTest::newRow("menu without its action text") << QStringList{u"2|34|OK"_s, {}, {}, {}, {}} << QString() << true
                                           << QList<int>{2, 0, 0, 0, 0, 0}
                                           << QStringList{u"OK"_s, {}, {}, {}, {}, {}};
    QTest::newRow("menu action without a menu") << QStringList{u"2|34|OK"_s, {}, {}, {}, {}} << u"1|36|Later"_s
                                              << false << QList<int>{2, 0, 0, 0, 0, 0}
                                              << QStringList{u"OK"_s, {}, {}, {}, {}, {}};
    // A hidden slot keeps its place: the buttons after it are not moved left, as the position
    // check in buttonsFromSpecs confirms.
    QTest::newRow("gaps and all five")
        << QStringList{u"6|26|Help..."_s, {}, u"4|24|Disable"_s, u"9|31|Help..."_s, u"5|6|Remove..."_s} << QString()
        << false << QList<int>{6, 0, 4, 9, 5, 0}
        << QStringList{u"Help..."_s, {}, u"Disable"_s, u"Help..."_s, u"Remove..."_s, {}};
    // A code that does not parse is sent as -1.
    QTest::newRow("unreadable numbers") << QStringList{u"x|y|Odd"_s, {}, {}, {}, {}} << QString() << false
                                        << QList<int>{-1, 0, 0, 0, 0, 0}
                                        << QStringList{u"Odd"_s, {}, {}, {}, {}, {}};
}

void TestNotificationPopup::buttonsFromSpecs()
{
    QFETCH(QStringList, actions);
    QFETCH(QString, menuAction);
    QFETCH(bool, withMenu);
    QFETCH(QList<int>, codes);
    QFETCH(QStringList, hints);

    TNotification note = reminderNotification();
    for (int i = 0; i < 5; ++i)
        note.Actions[std::size_t(i)] = actions.at(i);
    note.MenuAction = menuAction;
    // Dropping the menu leaves MenuAction in place, which the "menu action without a menu" row
    // relies on.
    if (!withMenu)
        note.Menu.reset();
    showFully(note);

    const char* names[] = {"btnAction1", "btnAction2", "btnAction3", "btnAction4", "btnAction5", "btnActionMenu"};
    for (int i = 0; i < 6; ++i) {
        QToolButton* shown = button(names[i]);
        // A code of 0 in the table means the button is expected hidden, so only shown buttons have
        // their hint and size checked.
        QCOMPARE(shown->isVisible(), codes.at(i) != 0);
        if (codes.at(i) == 0)
            continue;
        QCOMPARE(shown->toolTip(), hints.at(i));
        QCOMPARE(shown->size(), QSize(28, 28));
    }
    // The delay menu exists exactly when the menu button is shown.
    QCOMPARE(mPopup->delayMenu() != nullptr, codes.at(5) != 0);
    // Buttons 1 to 5 stand in a row from the left, each sending its own code.
    for (int i = 0; i < 5; ++i) {
        if (codes.at(i) == 0)
            continue;
        // Each button is 28 wide with a 2-pixel gap after a left margin of 6: the third, index 2,
        // sits at 6 + 60 = 66 even when the second is hidden.
        QCOMPARE(button(names[i])->pos().x(), 6 + 30 * i);
        // Cleared per button, so each click must produce exactly one call; the window stays shown
        // because the default handler returns false.
        mCalls.clear();
        QTest::mouseClick(button(names[i]), Qt::LeftButton);
        QCOMPARE(mCalls, (QList<TCall>{{kId, codes.at(i)}}));
    }
}

void TestNotificationPopup::menuShowsVisibleItems_data()
{
    QTest::addColumn<TDelayMenu>("menu");
    QTest::addColumn<QStringList>("lines");

    // Without a PrepareDelayMenu call every item of the default menu shows.
    const TDelayMenu all = DefaultDelayMenu();
    QTest::newRow("everything") << all
                                << QStringList{u"Later"_s,
                                               u"In 10 minutes"_s,
                                               u"In 30 minutes"_s,
                                               u"In an hour"_s,
                                               u"Afternoon"_s,
                                               u"In the evening"_s,
                                               u"Tomorrow>Same time"_s,
                                               u"Tomorrow>-"_s,
                                               u"Tomorrow>In the morning"_s,
                                               u"Tomorrow>Afternoon"_s,
                                               u"Tomorrow>In the evening"_s,
                                               u"After tomorrow>Same time"_s,
                                               u"After tomorrow>-"_s,
                                               u"After tomorrow>In the morning"_s,
                                               u"After tomorrow>Afternoon"_s,
                                               u"After tomorrow>In the evening"_s,
                                               u"In a week"_s,
                                               u"In a month"_s};

    // A daily reminder at 15:00: no afternoon, no days ahead.
    TDelayMenu daily = DefaultDelayMenu();
    PrepareDelayMenu(daily, DateTime::EncodeDate(2024, 5, 6) + DateTime::EncodeTime(15, 0, 0), rkDaily);
    QTest::newRow("daily at 15:00") << daily
                                    << QStringList{u"Later"_s, u"In 10 minutes"_s, u"In 30 minutes"_s,
                                                   u"In an hour"_s, u"In the evening"_s};

    // Hidden leaves inside a branch; a branch whose leaves are all hidden offers nothing.
    TDelayMenu partly = DefaultDelayMenu();
    // Top-level indices run from Later at 0 to In a month at 9, so 6 is Tomorrow and 7 After
    // tomorrow; within a branch the separator is not an item but follows item 0.
    partly.Items[6].Items[0].Visible = false; // tomorrow, same time (and its separator)
    partly.Items[6].Items[2].Visible = false; // tomorrow afternoon
    for (TDelayMenuItem& item : partly.Items[7].Items)
        item.Visible = false;
    partly.Items[0].Visible = false;
    partly.Items[9].Visible = false;
    QTest::newRow("hidden sub-items") << partly
                                      << QStringList{u"In 10 minutes"_s,
                                                     u"In 30 minutes"_s,
                                                     u"In an hour"_s,
                                                     u"Afternoon"_s,
                                                     u"In the evening"_s,
                                                     u"Tomorrow>In the morning"_s,
                                                     u"Tomorrow>In the evening"_s,
                                                     u"In a week"_s};
}

void TestNotificationPopup::menuShowsVisibleItems()
{
    QFETCH(TDelayMenu, menu);
    QFETCH(QStringList, lines);

    TNotification note = reminderNotification();
    note.Menu = menu;
    showFully(note);
    QVERIFY(mPopup->delayMenu());
    // menuLines flattens the built QMenu, so the whole tree, separators included, is compared in
    // one go.
    QCOMPARE(menuLines(mPopup->delayMenu()), lines);
}

void TestNotificationPopup::menuItemSendsItsCode()
{
    TNotification note = reminderNotification();
    // Prepared for a one-time reminder at 9:00; Tomorrow > In the morning is among the items
    // offered.
    PrepareDelayMenu(*note.Menu, DateTime::EncodeDate(2024, 5, 6) + DateTime::EncodeTime(9, 0, 0), rkOnce);
    QCOMPARE(mPopup->ShowNotification(note), kNotificationShown);
    QAction* tomorrowMorning = findLeaf(mPopup->delayMenu(), u"Tomorrow>In the morning"_s);
    QVERIFY(tomorrowMorning);
    // Not before the window is fully shown.
    tomorrowMorning->trigger();
    QVERIFY(mCalls.isEmpty());

    step(kStepsToShow);
    // The menu button pops the delay menu up without sending a code, and closing it without a
    // choice sends nothing either.
    QTest::mouseClick(button("btnActionMenu"), Qt::LeftButton);
    QVERIFY(mPopup->delayMenu()->isVisible());
    mPopup->delayMenu()->close();
    QVERIFY(mCalls.isEmpty());
    // Each item sends its own code with the notification's id, here dcTomorrowMorning and then
    // dcWeek.
    tomorrowMorning->trigger();
    findLeaf(mPopup->delayMenu(), u"In a week"_s)->trigger();
    QCOMPARE(mCalls, (QList<TCall>{{kId, dcTomorrowMorning}, {kId, dcWeek}}));

    // The next notification brings its own menu.
    mPopup->Close();
    step(kStepsToShow);
    // The holiday notification has no menu, so the previous one's menu is dropped rather than
    // reused.
    QCOMPARE(mPopup->ShowNotification(holidayNotification(5)), kNotificationShown);
    QVERIFY(!mPopup->delayMenu());
}

void TestNotificationPopup::handlerDecidesClose_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<bool>("closes");

    // The handler's answer for code 5 decides: true closes, false keeps the window, and a handler
    // that throws or none at all both count as closing.
    QTest::newRow("accepts") << u"true"_s << true;
    QTest::newRow("declines") << u"false"_s << false;
    QTest::newRow("raises") << u"throw"_s << true;
    QTest::newRow("none installed") << u"none"_s << true;
}

void TestNotificationPopup::handlerDecidesClose()
{
    QFETCH(QString, handler);
    QFETCH(bool, closes);

    int called = 0;
    if (handler == u"none"_s) {
        mPopup->SetActionHandler({});
    } else {
        // Answers only the Remove button's code 5 for kId; anything else is declined.
        mPopup->SetActionHandler([&](qint32 id, qint32 code) -> bool {
            ++called;
            if (id != kId || code != 5)
                return false;
            if (handler == u"throw"_s)
                throw std::runtime_error("handler failed");
            return handler == u"true"_s;
        });
    }
    TNotification note = reminderNotification();
    // Sound fields are on|count|pause in seconds|file, as soundRepetition_data shows; count 0
    // repeats until closed, and wave(1000, 500) lasts half a second.
    note.Sound = u"1|0|1|"_s + writeWave(u"ring.wav"_s, wave(1000, 500));
    showFully(note);
    QVERIFY(mPopup->isSoundRepeating());
    // Taken before the click, so any later stop shows that the click silenced the sound.
    const int stops = mSound->Stops;

    QTest::mouseClick(button("btnAction3"), Qt::LeftButton);
    QCOMPARE(called, handler == u"none"_s ? 0 : 1);
    QCOMPARE(mPopup->isFadingOut(), closes);
    QCOMPARE(mPopup->isFullyShown(), !closes);
    // Either way the sound is over.
    QVERIFY(!mPopup->isSoundRepeating());
    QVERIFY(mSound->Stops > stops);
    // Silent and still shown, the window needs no timer; a closing one keeps its timer for the
    // fade-out.
    QCOMPARE(mPopup->isTimerActive(), closes);
    const qsizetype plays = mSound->Plays.size();
    // Ten more seconds bring no new play, and a closing window finishes its fade and becomes free.
    runUntil(10000, Clock::TickCount());
    QCOMPARE(mSound->Plays.size(), plays);
    QCOMPARE(mPopup->IsFree(), closes);
}

void TestNotificationPopup::zeroCodeDoesNothing()
{
    TNotification note = reminderNotification();
    // An action whose code is 0 calls no handler and leaves the window shown, but still ends the
    // sound.
    note.Actions[0] = u"0|34|Nothing"_s;
    note.CloseCode = 0;
    note.Sound = u"1|0|1|"_s + writeWave(u"ring.wav"_s, wave(1000, 500));
    showFully(note);

    QTest::mouseClick(button("btnAction1"), Qt::LeftButton);
    QVERIFY(mCalls.isEmpty());
    QVERIFY(mPopup->isFullyShown());
    QVERIFY(!mPopup->isSoundRepeating());

    // The close button sends its code even when that is 0.
    QTest::mouseClick(button("btnClose"), Qt::LeftButton);
    QCOMPARE(mCalls, (QList<TCall>{{kId, 0}}));
}

void TestNotificationPopup::actionsWaitForTheHandler()
{
    // While the owner asks the user something, the window's other buttons must not start a
    // second action.
    mPopup->SetActionHandler([this](qint32 id, qint32 code) {
        mCalls.append({id, code});
        button("btnAction1")->click();
        QTest::mouseClick(button("btnClose"), Qt::LeftButton);
        mPopup->delayMenu()->actions().constFirst()->trigger();
        return false;
    });
    showFully(reminderNotification());
    QTest::mouseClick(button("btnAction3"), Qt::LeftButton);
    // Only the Remove click is recorded: the click(), the mouse click and the menu item fired
    // inside the handler were all refused.
    QCOMPARE(mCalls, (QList<TCall>{{kId, 5}}));
    // Afterwards the buttons answer again.
    QTest::mouseClick(button("btnAction2"), Qt::LeftButton);
    QCOMPARE(mCalls, (QList<TCall>{{kId, 5}, {kId, 3}}));
}

void TestNotificationPopup::closedFromOutside()
{
    const QString file = writeWave(u"ring.wav"_s, wave(1000, 1000));
    TNotification note = reminderNotification();
    note.Sound = u"1|0|1|"_s + file;
    showFully(note);
    const int stops = mSound->Stops;
    // A close from the window system (an ending session asks every window) is never refused:
    // the window is gone at once, free and silent, and no action is sent.
    QVERIFY(mPopup->close());
    QVERIFY(!mPopup->isVisible());
    QVERIFY(mPopup->IsFree());
    QVERIFY(!mPopup->isFullyShown());
    QVERIFY(!mPopup->isSoundRepeating());
    QVERIFY(mSound->Stops > stops);
    QVERIFY(!mPopup->isTimerActive());
    QVERIFY(mCalls.isEmpty());
    // Free at once, the pop-up takes the next notification without any fade steps.
    QCOMPARE(mPopup->ShowNotification(holidayNotification(6)), kNotificationShown);
    QCOMPARE(mPopup->sourceId(), 6);
}

void TestNotificationPopup::images()
{
    // The built-in pictures: one for every image index the action texts use, none otherwise.
    for (int index : {6, 18, 24, 26, 31, 34, 35, 36})
        QVERIFY2(!ActionImage(index).isNull(), qPrintable(QString::number(index)));
    // -1, which empty action specs ask for, has no picture either.
    for (int index : {-1, 0, 7, 1000})
        QVERIFY(ActionImage(index).isNull());

    QPixmap red(20, 20);
    red.fill(Qt::red);
    const QIcon given(red);
    QList<int> asked;
    // Once a provider is set the pop-up asks it instead: one index per action slot from left to
    // right, -1 for each empty slot, then the menu action's 36.
    mPopup->SetImages([&](int index) {
        asked.append(index);
        return index == 34 ? given : QIcon();
    });
    showFully(reminderNotification());
    QCOMPARE(asked, (QList<int>{34, 35, 6, -1, -1, 36}));
    // Equal cache keys show that the very icon the provider returned is used.
    QCOMPARE(button("btnAction1")->icon().cacheKey(), given.cacheKey());
    QVERIFY(button("btnAction2")->icon().isNull());
    // Without a picture the button shows its hint.
    QCOMPARE(button("btnAction2")->text(), u"Edit..."_s);
}

void TestNotificationPopup::closeNotificationById()
{
    // Closing by id while free does nothing and starts no timer.
    mPopup->CloseNotification(kId);
    QVERIFY(mPopup->IsFree());
    QVERIFY(!mPopup->isTimerActive());

    showFully(reminderNotification());
    // Another id leaves the window as it is; only the shown notification's own id starts the
    // fade-out.
    mPopup->CloseNotification(kId + 1);
    QVERIFY(mPopup->isFullyShown());
    QVERIFY(!mPopup->isFadingOut());
    mPopup->CloseNotification(kId);
    QVERIFY(mPopup->isFadingOut());
    step(kStepsToShow);
    QVERIFY(mPopup->IsFree());
}

void TestNotificationPopup::soundRepetition_data()
{
    QTest::addColumn<QString>("settings"); // the first three fields of Sound
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("dataBytes");   // at 1000 bytes per second
    QTest::addColumn<qint64>("until");
    QTest::addColumn<QList<qint64>>("plays");
    QTest::addColumn<bool>("stillRepeating");

    // A play starts when the previous one ends plus the pause: 2000 bytes at 1000 per second last
    // 2 s, with 10 s of pause starts come every 12 s, and the count of three ends it well before
    // 60 s.
    QTest::newRow("three plays of 2 s, 10 s apart")
        << u"1|3|10"_s << u"ring.wav"_s << 2000u << qint64(60000) << QList<qint64>{0, 12000, 24000} << false;
    QTest::newRow("once") << u"1|1|10"_s << u"ring.wav"_s << 2000u << qint64(30000) << QList<qint64>{0}
                          << false;
    // Count 0 repeats until the window closes: a 1 s sound and a 1 s pause start every 2 s, and at
    // 9 s it is still repeating.
    QTest::newRow("until closed") << u"1|0|1"_s << u"ring.wav"_s << 1000u << qint64(9000)
                                  << QList<qint64>{0, 2000, 4000, 6000, 8000} << true;
    // Pause 0 puts the starts back to back, 1.5 s apart.
    QTest::newRow("no pause") << u"1|3|0"_s << u"ring.wav"_s << 1500u << qint64(20000)
                              << QList<qint64>{0, 1500, 3000} << false;
    QTest::newRow("pause read as 10 when missing")
        << u"1|2|"_s << u"ring.wav"_s << 2000u << qint64(30000) << QList<qint64>{0, 12000} << false;
    QTest::newRow("count read as 1 when not a number")
        << u"1|many|1"_s << u"ring.wav"_s << 1000u << qint64(10000) << QList<qint64>{0} << false;
    // The pop-up plays the file it was given, whatever the code page can hold of its name.
    QTest::newRow("file named beyond the code page")
        << u"1|2|1"_s << u"звонок.wav"_s << 1000u << qint64(5000) << QList<qint64>{0, 2000} << false;
    // A negative pause would start the sound again at every tick; it reads as 10 s.
    QTest::newRow("negative pause") << u"1|2|-5"_s << u"ring.wav"_s << 2000u << qint64(30000)
                                    << QList<qint64>{0, 12000} << false;
}

void TestNotificationPopup::soundRepetition()
{
    QFETCH(QString, settings);
    QFETCH(QString, name);
    QFETCH(quint32, dataBytes);
    QFETCH(qint64, until);
    QFETCH(QList<qint64>, plays);
    QFETCH(bool, stillRepeating);

    const QString file = writeWave(name, wave(1000, dataBytes));
    TNotification note = reminderNotification();
    note.Sound = settings + u'|' + file;
    // Play ticks are compared relative to this start, so the base of Clock::TickCount does not
    // matter.
    const qint64 start = Clock::TickCount();
    QCOMPARE(mPopup->ShowNotification(note), kNotificationShown);
    runUntil(until, start);

    QList<qint64> started;
    for (qint64 tick : std::as_const(mSound->Plays))
        started.append(tick - start);
    QCOMPARE(started, plays);
    // Every start plays the given path, once per expected play.
    QCOMPARE(mSound->Files, QStringList(plays.size(), file));
    QVERIFY(mPopup->isFullyShown());
    QCOMPARE(mPopup->isSoundRepeating(), stillRepeating);
    // Shown and silent, the window has no timer running.
    QCOMPARE(mPopup->isTimerActive(), stillRepeating);
}

void TestNotificationPopup::noSound_data()
{
    QTest::addColumn<QString>("sound");
    QTest::addColumn<QByteArray>("fileBytes"); // written to ring.wav when not empty

    const QByteArray good = wave(1000, 2000);
    // '@' is replaced by the path of ring.wav in noSound, so only rows holding it point at the
    // written file.
    QTest::newRow("switched off") << u"0|3|10|@"_s << good;
    QTest::newRow("no sound") << QString() << good;
    // Empty bytes mean no file is written at all.
    QTest::newRow("missing file") << u"1|3|10|@"_s << QByteArray();
    QTest::newRow("no file named") << u"1|3|10|"_s << good;
    // 30 bytes end inside the format chunk, which runs to byte 36.
    QTest::newRow("damaged header") << u"1|3|10|@"_s << good.left(30);
    // Without sound data or without a byte rate waveDuration gives 0 or -1; neither file is
    // played.
    QTest::newRow("no sound data") << u"1|3|10|@"_s << wave(1000, 0);
    QTest::newRow("no bytes per second") << u"1|3|10|@"_s << wave(0, 2000);
}

void TestNotificationPopup::noSound()
{
    QFETCH(QString, sound);
    QFETCH(QByteArray, fileBytes);

    const QString file = mDir->filePath(u"ring.wav"_s);
    if (!fileBytes.isEmpty())
        TestSupport::writeFile(file, fileBytes);
    TNotification note = reminderNotification();
    // QFETCH gave a local copy, so replace edits only this row's string.
    note.Sound = sound.replace(u'@', file);
    QCOMPARE(mPopup->ShowNotification(note), kNotificationShown);
    QVERIFY(!mPopup->isSoundRepeating());
    runUntil(30000, Clock::TickCount());
    QVERIFY(mSound->Plays.isEmpty());
    QVERIFY(mPopup->isFullyShown());
    // With nothing to play the timer stops once the fade-in is done.
    QVERIFY(!mPopup->isTimerActive());
}

void TestNotificationPopup::soundEndsWhenFileGoes()
{
    const QString file = writeWave(u"ring.wav"_s, wave(1000, 1000));
    TNotification note = reminderNotification();
    note.Sound = u"1|0|1|"_s + file;
    const qint64 start = Clock::TickCount();
    QCOMPARE(mPopup->ShowNotification(note), kNotificationShown);
    // A 1 s sound and a 1 s pause: plays at 0 and 2000 within the first 3 s.
    runUntil(3000, start);
    QCOMPARE(mSound->Plays.size(), 2);

    // After the file is removed no start follows the one at 2000, repeating ends and the timer
    // stops; the second runUntil carries on from 3 s.
    QVERIFY(QFile::remove(file));
    runUntil(10000, start);
    QCOMPARE(mSound->Plays.size(), 2);
    QVERIFY(!mPopup->isSoundRepeating());
    QVERIFY(!mPopup->isTimerActive());
}

void TestNotificationPopup::closingSilences()
{
    const QString file = writeWave(u"ring.wav"_s, wave(1000, 1000));
    TNotification note = reminderNotification();
    note.Sound = u"1|0|1|"_s + file;
    const qint64 start = Clock::TickCount();
    QCOMPARE(mPopup->ShowNotification(note), kNotificationShown);
    // The first play starts inside ShowNotification, before any step.
    QCOMPARE(mSound->Plays.size(), 1);
    step(2);
    const int stops = mSound->Stops;
    // Closed by id two steps into the fade-in; the sound stops at once rather than at the end of
    // the fade-out.
    mPopup->CloseNotification(kId);
    QVERIFY(mSound->Stops > stops);
    QVERIFY(!mPopup->isSoundRepeating());
    runUntil(10000, start);
    QCOMPARE(mSound->Plays.size(), 1);
    QVERIFY(mPopup->IsFree());
    QVERIFY(!mPopup->isTimerActive());
}

void TestNotificationPopup::wheelScrollsBody()
{
    TNotification note = reminderNotification();
    QString long_;
    // Sixty paragraphs overflow the 160-pixel window, leaving well over 200 pixels to scroll.
    for (int i = 0; i < 60; ++i)
        long_ += u"<p>Line %1</p>"_s.arg(i);
    note.Html = long_;
    showFully(note);
    auto* body = mPopup->findChild<QTextBrowser*>(u"htmlDescr"_s);
    QScrollBar* bar = body->verticalScrollBar();
    QVERIFY(bar->maximum() > 200);
    QCOMPARE(bar->value(), 0);

    auto wheel = [](QWidget* target, int delta) {
        const QPointF local = QRectF(target->rect()).center();
        QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent returns whether the receiver took the event.
        return QApplication::sendEvent(target, &event);
    };
    // Half the delta, downwards for a negative one.
    QVERIFY(wheel(body->viewport(), -240));
    QCOMPARE(bar->value(), 120);
    QVERIFY(wheel(body->viewport(), 120));
    QCOMPARE(bar->value(), 60);
    // Half of 7 moves the bar 3, from 60 to 63.
    QVERIFY(wheel(body->viewport(), -7));
    QCOMPARE(bar->value(), 63);
    // Elsewhere the turn is taken and nothing moves.
    QVERIFY(wheel(button("btnAction1"), -240));
    QCOMPARE(bar->value(), 63);
}

namespace {

// Builds a notification made only of lines under kGatheredSourceId: each line has its own id from
// 100 up, its own delay menu, and an OK spec in the second slot sending 2, which is also its close
// code.
TNotification gatheredNotification(int lines)
{
    TDelayMenu menu = DefaultDelayMenu();
    TNotification note;
    note.SourceId = kGatheredSourceId;
    note.Caption = u"While you were away"_s;
    for (int i = 0; i < lines; ++i) {
        TNotificationLine line;
        line.SourceId = 100 + i;
        line.Html = u"<b>0%1:00</b> Reminder number %1"_s.arg(i);
        line.Menu = menu;
        line.MenuAction = u"1|36|Remind later..."_s;
        line.Actions[1] = u"2|34|OK"_s;
        line.CloseCode = 2;
        note.Lines.append(line);
    }
    return note;
}

// Line rows are named "line<id>"; nullptr when no row for that id exists.
QToolButton* lineButton(QWidget* popup, qint32 id, const char* name)
{
    auto* row = popup->findChild<QWidget*>(u"line%1"_s.arg(id));
    return row ? row->findChild<QToolButton*>(QString::fromLatin1(name)) : nullptr;
}

} // namespace

void TestNotificationPopup::gatheredLines_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("scrolls");

    // Two lines fit the design height, five need more, and forty exceed two thirds of the work
    // area and scroll.
    QTest::newRow("two fit the design height") << 2 << false;
    QTest::newRow("five grow the window") << 5 << false;
    QTest::newRow("forty scroll") << 40 << true;
}

void TestNotificationPopup::gatheredLines()
{
    QFETCH(int, lines);
    QFETCH(bool, scrolls);
    // Returning true accepts each answer, so every answered line leaves the list.
    mPopup->SetActionHandler([this](qint32 id, qint32 code) {
        mCalls.append({id, code});
        return true;
    });
    showFully(gatheredNotification(lines));
    QVERIFY(mPopup->isGathered());
    QCOMPARE(mPopup->openLines(), lines);
    QVERIFY(mPopup->linesArea()->isVisible());
    // The body and the buttons of a single notification give way to the list of lines.
    QVERIFY(!mPopup->findChild<QTextBrowser*>(u"htmlDescr"_s)->isVisible());
    for (const char* name : {"btnAction1", "btnAction2", "btnActionMenu"})
        QVERIFY(button(name)->isHidden());

    // Grown for its lines, inside the work area, never past two thirds of it.
    const QRect frame = mPopup->geometry();
    QVERIFY(kAboveBottomPanel.contains(frame));
    QVERIFY(frame.height() >= TdlgNotifications::kDesignHeight);
    // Two thirds of the 1040-pixel work area is 693 pixels; the window's bottom sits on the work
    // area's last row, 1039.
    QVERIFY(frame.height() <= kAboveBottomPanel.height() * 2 / 3);
    QCOMPARE(frame.bottom(), kAboveBottomPanel.bottom());
    if (lines == 5) QVERIFY(frame.height() > TdlgNotifications::kDesignHeight);
    // Lets the list lay out before its scroll range is read.
    QCoreApplication::processEvents();
    QCOMPARE(mPopup->linesArea()->verticalScrollBar()->maximum() > 0, scrolls);
    if (scrolls) {
        // The wheel turns the list, wherever over it the pointer is.
        QWidget* target = lineButton(mPopup.get(), 100, "btnLineAction2");
        const QPointF local = QRectF(target->rect()).center();
        QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QVERIFY(QApplication::sendEvent(target, &wheel));
        // The same halving as in the body: -240 scrolls 120.
        QCOMPARE(mPopup->linesArea()->verticalScrollBar()->value(), 120);
        mPopup->linesArea()->verticalScrollBar()->setValue(0);
    }
    for (int i = 0; i < lines; ++i) {
        QVERIFY(lineButton(mPopup.get(), 100 + i, "btnLineMenu"));
        QVERIFY(lineButton(mPopup.get(), 100 + i, "btnLineAction2"));
    }

    // Each line answers on its own; the window stays until the last one is answered.
    QTest::mouseClick(lineButton(mPopup.get(), 101, "btnLineAction2"), Qt::LeftButton);
    QCOMPARE(mCalls, (QList<TCall>{{101, 2}}));
    QCOMPARE(mPopup->openLines(), lines - 1);
    QVERIFY(mPopup->isFullyShown());
    auto* menu = mPopup->findChild<QWidget*>(u"line100"_s)->findChild<QMenu*>(u"pmLineDelay"_s);
    QVERIFY(menu);
    findLeaf(menu, u"In 10 minutes"_s)->trigger();
    QCOMPARE(mCalls.last(), (TCall{100, 110}));
    for (int i = 2; i < lines; ++i)
        QTest::mouseClick(lineButton(mPopup.get(), 100 + i, "btnLineAction2"), Qt::LeftButton);
    // One call for 101, one for the delay on 100 and one for each of the rest: lines calls in all.
    QCOMPARE(mCalls.size(), lines);
    QCOMPARE(mPopup->openLines(), 0);
    QVERIFY(mPopup->isFadingOut());
    step(kStepsToShow);
    QVERIFY(mPopup->IsFree());

    // A single notification afterwards has its body and buttons back, at the design height.
    showFully(reminderNotification());
    QVERIFY(!mPopup->isGathered());
    QVERIFY(mPopup->findChild<QTextBrowser*>(u"htmlDescr"_s)->isVisible());
    QVERIFY(!mPopup->linesArea()->isVisible());
    QCOMPARE(mPopup->height(), TdlgNotifications::kDesignHeight);
}

void TestNotificationPopup::gatheredCloseAnswersOpenLines()
{
    QList<TCall> answered;
    mPopup->SetActionHandler([&answered](qint32 id, qint32 code) {
        answered.append({id, code});
        return true;
    });
    showFully(gatheredNotification(3));
    // A record removed meanwhile leaves the list.
    mPopup->CloseNotification(102);
    QCOMPARE(mPopup->openLines(), 2);
    QVERIFY(mPopup->isFullyShown());
    // The close button answers each still-open line with its close code, in list order, then fades
    // the window out.
    QTest::mouseClick(button("btnClose"), Qt::LeftButton);
    QCOMPARE(answered, (QList<TCall>{{100, 2}, {101, 2}}));
    QVERIFY(mPopup->isFadingOut());
    step(kStepsToShow);
    QVERIFY(mPopup->IsFree());
}

void TestNotificationPopup::waveDuration_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("duration");

    // Duration is data bytes times 1000 over bytesPerSecond, rounded to the nearest ms: 352800
    // bytes at 176400 per second give 2000 ms.
    QTest::newRow("2 s of 44.1 kHz stereo") << wave(176400, 352800) << qint64(2000);
    // 2 bytes at 3000 per second are 0.67 ms, rounded to 1; 1 byte is 0.33 ms, rounded to 0; 2
    // bytes at 3 per second are 666.7 ms, giving 667.
    QTest::newRow("rounded up") << wave(3000, 2) << qint64(1);
    QTest::newRow("rounded down") << wave(3000, 1) << qint64(0);
    QTest::newRow("two thirds of a ms") << wave(3, 2) << qint64(667);
    QTest::newRow("empty data") << wave(1000, 0) << qint64(0);
    // Without a byte rate there is no duration: -1, the same answer as for a file that cannot be
    // read.
    QTest::newRow("no bytes per second") << wave(0, 1000) << qint64(-1);
    QTest::newRow("extra chunk before the data") << wave(1000, 1500, -1, chunk("LIST"_ba, QByteArray(26, 'x')))
                                                 << qint64(1500);
    QTest::newRow("odd chunk padded") << wave(1000, 1500, -1, chunk("junk"_ba, "abc"_ba)) << qint64(1500);
    QTest::newRow("longer format chunk") << wave(1000, 1500, -1, {}, 18) << qint64(1500);
    // Only the bytes present count: 1000 of the declared 4000 give 1000 ms, and a declared size
    // past 2 GB falls back to the 2500 bytes actually there.
    QTest::newRow("data cut short") << wave(1000, 4000, 1000) << qint64(1000);
    QTest::newRow("data size beyond 2 GB") << wave(1000, 0xFFFFFFFFu, 2500) << qint64(2500);

    const QByteArray good = wave(1000, 1500);
    QTest::newRow("nothing") << QByteArray() << qint64(-1);
    // A full header is 44 bytes, so cuts at 40 and 43 both end inside the data chunk's header.
    QTest::newRow("header cut at 40 bytes") << good.left(40) << qint64(-1);
    QTest::newRow("header cut at 43 bytes") << good.left(43) << qint64(-1);
    QTest::newRow("not RIFF") << QByteArray("RIFX" + good.mid(4)) << qint64(-1);
    QTest::newRow("not WAVE") << QByteArray(good.left(8) + "AVI " + good.mid(12)) << qint64(-1);
    // Bytes 12 to 35 are the format chunk, so this keeps the data chunk but drops the format.
    QTest::newRow("no format chunk") << QByteArray(good.left(12) + good.mid(36)) << qint64(-1);
    QByteArray shortFormat = good;
    // Byte 16 is the low byte of the format chunk's size, making it 12, below the 16 bytes its
    // fields take.
    shortFormat[16] = 12;
    QTest::newRow("format chunk too short") << shortFormat << qint64(-1);
    QTest::newRow("chunk past the end") << wave(1000, 1500, -1, "LIST\xff\xff\xff\x7f"_ba) << qint64(-1);
    // The first 36 bytes end after the format chunk, and only a LIST chunk follows.
    QTest::newRow("no data chunk") << good.left(36) + chunk("LIST"_ba, "ab"_ba) << qint64(-1);
}

void TestNotificationPopup::waveDuration()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, duration);

    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // The device overload reads from the open QBuffer; waveDurationOfFile covers the overload
    // taking a path.
    QCOMPARE(WaveDuration(buffer), duration);
}

void TestNotificationPopup::waveDurationOfFile()
{
    QCOMPARE(WaveDuration(writeWave(u"two.wav"_s, wave(176400, 352800))), qint64(2000));
    // A missing path and a directory both give -1.
    QCOMPARE(WaveDuration(mDir->filePath(u"missing.wav"_s)), qint64(-1));
    QCOMPARE(WaveDuration(mDir->path()), qint64(-1));
}

QTEST_MAIN(TestNotificationPopup)
#include "testNotificationPopup.moc"
