// The scheduler when the wall clock jumps: a forward jump (sleep, a clock or zone set by hand)
// gathers everything due into one showing; a backward jump fires nothing twice; the zone's own
// daylight-saving changes in Europe/Berlin keep reminders on their local times, exactly once.
// Driven through the clock seam: Clock::jump moves the wall clock without the monotonic count,
// Clock::setUtc walks real time through the zone rules of the TZ this process runs in.

#include "app/unitMessages.h"
#include "app/unitProject.h"
#include "platform/platformCodePage.h"
#include "platform/platformShell.h"

#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// TDateTime counts days, as the week-earlier Start and the next-day dates below show, so a minute
// is 1/1440 of a day.
constexpr double kMinute = 1.0 / 1440;
// The scheduler's tick converted from milliseconds to a fraction of a day; with the 15-second tick
// that tickUntil and jumpSize describe, this is 15 / 86400 ≈ 0.000174 day.
constexpr double kTick = TProject::kTickInterval / 86400000.0;

// Parses table text into a TDateTime; bad text stops the run with qFatal rather than going on with
// the 0 the value starts as.
TDateTime at(const QString& text)
{
    TDateTime value = 0;
    if (!DateTime::TryParse(text, value)) qFatal("bad test time %s", qPrintable(text));
    return value;
}

// Cuts the formatted time to its first 16 characters, e.g. "2026-03-29 02:30:00" becomes
// "2026-03-29 02:30". Comparisons then ignore the seconds by which a tick lands past the due time.
QString minuteOf(TDateTime value)
{
    return DateTime::Format(value).left(16);
}

// Turns ISO text with a trailing Z into milliseconds since the epoch, the unit of Clock::setUtc
// and Clock::Read().UtcMSecs.
qint64 utcOf(const QString& isoUtc)
{
    return QDateTime::fromString(isoUtc, Qt::ISODate).toMSecsSinceEpoch();
}

// Targets passed to recordOpen; init clears it, so each test counts only its own launches.
QStringList opened;

// Installed as the shell's open function in initTestCase. It records the target and reports
// success, so a reminder's LaunchFile appears here instead of being run.
bool recordOpen(const QString& target)
{
    opened.append(target);
    return true;
}

// The pop-up: one showing at a time; a gathered showing is answered line by line.
class FakePopup : public INotificationSink {
public:
    // Free exactly when no showing is current.
    bool IsFree() const override { return !Current; }
    int ShowNotification(const TNotification& notification) override
    {
        // A second showing is refused as busy while one is on screen. An accepted one becomes
        // current and is appended to Shown, the history the tests count.
        if (Current) return kNotificationBusy;
        Current = notification;
        Shown.append(notification);
        return kNotificationShown;
    }
    void CloseNotification(qint32 sourceId) override
    {
        // With SlowClose the close is only noted in ClosingId; Current stays until finishClose,
        // like a pop-up still fading out.
        if (!Current) return;
        if (SlowClose) {
            ClosingId = sourceId;
            return;
        }
        // A single showing, or a close aimed at the gathered id, ends the whole showing only when
        // the id matches. Any other id drops just that source's lines, and the showing ends when
        // its last line goes.
        if (Current->Lines.isEmpty() || sourceId == kGatheredSourceId) {
            if (Current->SourceId == sourceId) Current.reset();
            return;
        }
        Current->Lines.removeIf([sourceId](const TNotificationLine& line) { return line.SourceId == sourceId; });
        if (Current->Lines.isEmpty()) Current.reset();
    }
    // A button of a single showing.
    void press(TProject& project, qint32 code)
    {
        // Dereferences Current, so call it only while a showing is up. The showing closes only
        // when the project reports the action handled.
        if (project.HandleNotificationAction(Current->SourceId, code)) Current.reset();
    }
    // A button on the gathered showing's first open line.
    void pressLine(TProject& project, qint32 code)
    {
        // Lines are answered from the front; a handled answer closes that line, so the next call
        // reaches the following one.
        const qint32 id = Current->Lines.first().SourceId;
        if (project.HandleNotificationAction(id, code)) CloseNotification(id);
    }

    // The real pop-up fades out: the close takes effect when the test says.
    void finishClose()
    {
        // The noted close takes effect only if the same showing is still current; ClosingId then
        // goes back to -1, meaning none pending.
        if (Current && ClosingId == Current->SourceId) Current.reset();
        ClosingId = -1;
    }

    std::optional<TNotification> Current;
    QList<TNotification> Shown;
    bool SlowClose = false;
    qint32 ClosingId = -1;
};

// dir is declared before project, so the folders exist when the project is built and outlive it
// when the Desk is destroyed.
struct Desk {
    QTemporaryDir dir;
    TOptionsList settings;
    TDelayMenu menu = DefaultDelayMenu();
    FakePopup popup;
    std::unique_ptr<TProject> project;

    Desk()
    {
        QDir(dir.path()).mkpath(u"common"_s);
        TProjectOptions options;
        options.Settings = &settings;
        // The tests call OnTimer themselves at chosen clock times, and nothing is written to the
        // temporary folder.
        options.StartTimer = false;
        options.SaveChanges = false;
        project = std::make_unique<TProject>(TProjectPaths::InFolders(dir.path(), dir.filePath(u"common"_s)), options);
        project->SetNotificationSink(&popup);
        project->DelayMenu = &menu;
    }

    // Adds an enabled reminder due at the given moment. Its text names that minute, which makes
    // failures readable.
    TReminder* add(qint32 kind, TDateTime due, const QByteArray& options = {})
    {
        auto* reminder = new TReminder;
        reminder->Name = MakeRecordKey();
        reminder->Text = u"at "_s + minuteOf(due);
        reminder->Kind = kind;
        reminder->Enabled = 1;
        // Started a week earlier at the same time, so adding it leaves NextDue alone.
        reminder->Start = due - 7;
        reminder->NextDue = due;
        reminder->Options = options;
        project->Reminders.Add(reminder);
        return reminder;
    }

    // Adds a private birthday that is notified at notifyAt. The Name "1" is fixed, so one Desk
    // holds at most one birthday from here.
    THoliminder* birthday(TDateTime day, TDateTime notifyAt)
    {
        auto* participant = new THoliminder;
        participant->Name = "1"_ba;
        participant->Title = u"Birthday"_s;
        participant->Date = day;
        participant->NotifyAt = notifyAt;
        participant->Category = "Private"_ba;
        participant->Names = u"Ann"_s;
        project->Holiminders.Add(participant);
        return participant;
    }

    // Ticks every 15 seconds of time passing until the wall clock reaches end.
    void tickUntil(TDateTime end, const std::function<void()>& afterTick = {})
    {
        // The check comes before each tick, so OnTimer runs at the current time first and the last
        // tick falls before end. advance moves time as it passes, unlike Clock::jump.
        while (Clock::Now() < end) {
            project->OnTimer();
            if (afterTick) afterTick();
            Clock::advance(kTick);
        }
    }
};

} // namespace

class TestClockJumps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void jumpSize_data();
    void jumpSize();
    void forwardJumpGathers_data();
    void forwardJumpGathers();
    void gatheredLinesAnswerOneByOne();
    void fadingPopupIsWaitedForBriefly_data();
    void fadingPopupIsWaitedForBriefly();
    void backwardJumpFiresNothingTwice_data();
    void backwardJumpFiresNothingTwice();
    void daylightSavingInBerlin_data();
    void daylightSavingInBerlin();
    void wallClockTextInTheSkippedHour();
};

// TZ must be set and tzset called before any local time is computed, or the C library keeps the
// zone it read first.
void TestClockJumps::initTestCase()
{
    // Before anything computes local time; CTest sets it too.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QVERIFY(CodePage::setAnsiCodePage(1252));
    // Replaces real launching for every test; cleanupTestCase removes it.
    Shell::setOpenFunction(&recordOpen);
    // Without the zone rules the daylight-saving cases would pass on UTC: make sure they are there.
    Clock::setUtc(utcOf(u"2026-01-15T12:00:00Z"_s));
    QCOMPARE(Clock::Read().OffsetSeconds, 3600);
    Clock::setUtc(utcOf(u"2026-07-15T12:00:00Z"_s));
    QCOMPARE(Clock::Read().OffsetSeconds, 7200);
    QVERIFY(Clock::Read().DaylightSaving);
}

// Every test starts on Monday 2026-12-14 at 22:00 local time, unless it sets its own time first.
void TestClockJumps::init()
{
    opened.clear();
    Clock::setNow(at(u"2026-12-14 22:00:00"_s));
}

void TestClockJumps::cleanupTestCase()
{
    Shell::setOpenFunction(nullptr);
    // Leaves the process on the real clock after the last test.
    Clock::useSystemClock();
}

// The rows fit expected = (UTC moved + offset change) − monotonic moved when the daylight-saving
// flag is unchanged. A difference of up to two ticks (30 s) counts as no jump: 44 s − 15 s = 29 s
// gives 0, while 46 s − 15 s = 31 s is reported in full.
void TestClockJumps::jumpSize_data()
{
    QTest::addColumn<qint64>("utcMoved");
    QTest::addColumn<qint64>("tickMoved");
    QTest::addColumn<int>("offsetBefore");
    QTest::addColumn<int>("offsetAfter");
    QTest::addColumn<bool>("dstBefore");
    QTest::addColumn<bool>("dstAfter");
    QTest::addColumn<qint64>("expected");

    const qint64 s = 1000, h = 3600 * s;
    QTest::newRow("an ordinary tick") << 15 * s << 15 * s << 3600 << 3600 << false << false << qint64(0);
    QTest::newRow("a late tick of a busy loop") << 95 * s << 95 * s << 3600 << 3600 << false << false << qint64(0);
    QTest::newRow("drift within two ticks") << 44 * s << 15 * s << 3600 << 3600 << false << false << qint64(0);
    // Past the threshold the whole difference is the jump, not just the part over 30 s.
    QTest::newRow("just over two ticks") << 46 * s << 15 * s << 3600 << 3600 << false << false << 31 * s;
    QTest::newRow("a night asleep") << 8 * h + 15 * s << 15 * s << 3600 << 3600 << false << false << 8 * h;
    QTest::newRow("set back an hour") << -h + 15 * s << 15 * s << 3600 << 3600 << false << false << -h;
    // An offset change that comes with a change of the daylight-saving flag is the zone's own and
    // gives 0. A zone set by hand, 3600 → 0 with the flag unchanged, gives −1 h.
    QTest::newRow("spring forward is the zone's own") << 15 * s << 15 * s << 3600 << 7200 << false << true << qint64(0);
    QTest::newRow("autumn back is the zone's own") << 15 * s << 15 * s << 7200 << 3600 << true << false << qint64(0);
    QTest::newRow("zone changed west") << 15 * s << 15 * s << 3600 << 0 << false << false << -h;
    QTest::newRow("zone changed east") << 15 * s << 15 * s << 3600 << 9 * 3600 << false << false << 8 * h;
}

void TestClockJumps::jumpSize()
{
    QFETCH(qint64, utcMoved);
    QFETCH(qint64, tickMoved);
    QFETCH(int, offsetBefore);
    QFETCH(int, offsetAfter);
    QFETCH(bool, dstBefore);
    QFETCH(bool, dstAfter);
    QFETCH(qint64, expected);
    TClockCheck before;
    // Only the differences between the two readings vary by row; the base instant and tick count
    // are a fixed starting point.
    before.Reading.UtcMSecs = 1'800'000'000'000;
    before.Reading.OffsetSeconds = offsetBefore;
    before.Reading.DaylightSaving = dstBefore;
    before.Tick = 5'000'000;
    TClockCheck after = before;
    after.Reading.UtcMSecs += utcMoved;
    after.Reading.OffsetSeconds = offsetAfter;
    after.Reading.DaylightSaving = dstAfter;
    after.Tick += tickMoved;
    // The tolerance passed is two tick intervals, the 30 s the rows are built around.
    QCOMPARE(ClockJumpMSecs(before, after, 2 * qint64(TProject::kTickInterval)), expected);
}

void TestClockJumps::forwardJumpGathers_data()
{
    QTest::addColumn<double>("gapMinutes");
    QTest::addColumn<int>("remindersDue"); // spread over the gap
    QTest::addColumn<bool>("birthdayDue");
    QTest::addColumn<bool>("shownBeforeSleep"); // one more, on screen unanswered when it slept
    QTest::addColumn<int>("expectedLines");     // 0: the usual single showing, if any

    // "8 hours, 5 reminders" spreads five due times over the gap, and all five become lines of one
    // gathered showing.
    QTest::newRow("8 hours, 5 reminders") << 480.0 << 5 << false << false << 5;
    QTest::newRow("8 hours, 3 reminders and a birthday") << 480.0 << 3 << true << false << 4;
    QTest::newRow("the pop-up showed one when it slept") << 480.0 << 4 << false << true << 5;
    QTest::newRow("one came due") << 480.0 << 1 << false << false << 1;
    QTest::newRow("nothing came due") << 480.0 << 0 << false << false << 0;
    // The jump is only 20 s, under the two-tick threshold, so the first due reminder shows alone
    // the usual way.
    QTest::newRow("20 seconds are within two ticks") << 20.0 / 60 << 2 << false << false << 0;
}

void TestClockJumps::forwardJumpGathers()
{
    QFETCH(double, gapMinutes);
    QFETCH(int, remindersDue);
    QFETCH(bool, birthdayDue);
    QFETCH(bool, shownBeforeSleep);
    QFETCH(int, expectedLines);

    Desk desk;
    const TDateTime sleep = Clock::Now();
    TReminder* early = nullptr;
    // Due five minutes before the sleep, it shows at the first OnTimer, launches its file, and
    // stays unanswered across the jump.
    if (shownBeforeSleep) early = desk.add(rkDaily, sleep - 5 * kMinute, "EnableLaunch=TRUE\r\nLaunchFile=/opt/backup.sh\r\n"_ba);
    QList<TReminder*> due;
    for (int i = 0; i < remindersDue; ++i)
        due.append(desk.add(i % 2 ? rkDaily : rkOnce, sleep + kTick + gapMinutes * kMinute * (i + 1) / (remindersDue + 1)));
    TReminder* later = desk.add(rkOnce, sleep + gapMinutes * kMinute + 30 * kMinute); // after the wake
    // Sleep is at 22:00 and the gap is 8 h, so next midnight, the birthday's notify time, falls
    // inside the gap.
    THoliminder* birthday = birthdayDue ? desk.birthday(DateTime::DateOf(sleep) + 1, DateTime::DateOf(sleep) + 1) : nullptr;

    desk.project->OnTimer();
    const int before = shownBeforeSleep ? 1 : 0;
    QCOMPARE(desk.popup.Shown.size(), before);
    QCOMPARE(opened.size(), before);
    // One tick later the machine sleeps through the gap: the monotonic count stands still.
    Clock::advance(kTick);
    // The wall clock jumps by the gap while the monotonic count stands still, which the scheduler
    // sees as an absence.
    Clock::jump(gapMinutes * kMinute);
    desk.project->OnTimer();

    if (expectedLines == 0) {
        // Without gathering, at most one ordinary showing appears: the first due reminder, with no
        // lines.
        QCOMPARE(desk.popup.Shown.size(), before + (remindersDue > 0 ? 1 : 0));
        if (remindersDue > 0) {
            QVERIFY(desk.popup.Shown.last().Lines.isEmpty());
            QCOMPARE(desk.popup.Shown.last().SourceId, due.first()->ID);
        }
        return;
    }
    QCOMPARE(desk.popup.Shown.size(), before + 1);
    const TNotification& gathered = desk.popup.Shown.last();
    QCOMPARE(gathered.SourceId, kGatheredSourceId);
    // The caption must equal both the loaded message and its English text, so a wrong message key
    // fails as well as a wrong translation.
    QCOMPARE(gathered.Caption, LoadMessage("msgWhileAway"_ba));
    QCOMPARE(gathered.Caption, u"While you were away"_s);
    QCOMPARE(gathered.Lines.size(), expectedLines);
    QList<qint32> ids;
    for (const TNotificationLine& line : gathered.Lines) ids.append(line.SourceId);
    QList<qint32> expectedIds;
    if (early) expectedIds.append(early->ID);
    for (const TReminder* reminder : due) expectedIds.append(reminder->ID);
    if (birthday) expectedIds.append(birthday->ID);
    QCOMPARE(ids, expectedIds); // earliest first, reminders before birthdays
    QVERIFY(!ids.contains(later->ID));
    // The one shown before the sleep had its launch already.
    QCOMPARE(opened.size(), shownBeforeSleep ? 1 : 0);

    for (const TNotificationLine& line : gathered.Lines) {
        QVERIFY(!line.Html.isEmpty());
        // The second action of each line completes it: birthdays use the holiday completion,
        // reminders the plain one. Only reminder lines also carry a delay menu.
        QCOMPARE(TActionSpec::Parse(line.Actions[1]).Code, birthday && line.SourceId == birthday->ID
                                                               ? qint32(naHolidayComplete)
                                                               : qint32(naComplete));
        if (!birthday || line.SourceId != birthday->ID) {
            QVERIFY(line.Menu.has_value());
            QCOMPARE(TActionSpec::Parse(line.MenuAction).Code, qint32(naMenu));
        }
    }

    // Answered, nothing more shows over the next ticks until the later one comes due.
    while (desk.popup.Current) desk.popup.pressLine(*desk.project, desk.popup.Current->Lines.first().CloseCode);
    const qsizetype shownCount = desk.popup.Shown.size();
    // Ticking up to a minute before the later reminder must show nothing, proving the answered
    // lines do not come back.
    desk.tickUntil(later->NextDue - kMinute);
    QCOMPARE(desk.popup.Shown.size(), shownCount);
    desk.tickUntil(later->NextDue + kMinute);
    QCOMPARE(desk.popup.Shown.size(), shownCount + 1);
    QCOMPARE(desk.popup.Shown.last().SourceId, later->ID);
    QVERIFY(desk.popup.Shown.last().Lines.isEmpty());
}

void TestClockJumps::gatheredLinesAnswerOneByOne()
{
    Desk desk;
    const TDateTime sleep = Clock::Now();
    // Due 60, 90 and 120 minutes after 22:00 and all inside the 8-hour gap. Lines come earliest
    // first, so the three answers below hit them in this order.
    TReminder* daily = desk.add(rkDaily, sleep + 60 * kMinute);
    TReminder* once = desk.add(rkOnce, sleep + 90 * kMinute);
    TReminder* snoozed = desk.add(rkOnce, sleep + 120 * kMinute);
    desk.project->OnTimer();
    Clock::advance(kTick);
    Clock::jump(8.0 / 24);
    const TDateTime wake = Clock::Now();
    desk.project->OnTimer();
    QVERIFY(desk.popup.Current);
    QCOMPARE(desk.popup.Current->Lines.size(), 3);

    desk.popup.pressLine(*desk.project, naComplete);
    // A completed daily reminder moves to the next day at its own time, not to the time it was
    // answered.
    QCOMPARE(minuteOf(daily->NextDue), minuteOf(sleep + 1 + 60 * kMinute));
    desk.popup.pressLine(*desk.project, naComplete);
    // A completed one-time reminder is left with no next due time (0).
    QCOMPARE(once->NextDue, 0.0);
    QCOMPARE(desk.popup.Current->Lines.size(), 1);
    desk.popup.pressLine(*desk.project, dc30Minutes);
    // Snoozing from the list counts from the wake, 06:00, not from the original due time.
    QCOMPARE(minuteOf(snoozed->NextDue), minuteOf(wake + 30 * kMinute));
    QVERIFY(!desk.popup.Current);

    // Snoozed from the list, it comes back on its own.
    desk.tickUntil(wake + 31 * kMinute);
    QCOMPARE(desk.popup.Shown.size(), 2);
    QCOMPARE(desk.popup.Shown.last().SourceId, snoozed->ID);
}

void TestClockJumps::fadingPopupIsWaitedForBriefly_data()
{
    QTest::addColumn<bool>("closes");
    QTest::newRow("it fades out") << true;
    QTest::newRow("it stays") << false;
}

void TestClockJumps::fadingPopupIsWaitedForBriefly()
{
    QFETCH(bool, closes);
    Desk desk;
    desk.popup.SlowClose = true;
    // Due a minute ago, it shows at the first OnTimer. After the jump the project must close it
    // before gathering.
    TReminder* shown = desk.add(rkDaily, Clock::Now() - kMinute);
    TReminder* due = desk.add(rkOnce, Clock::Now() + 60 * kMinute);
    desk.project->OnTimer();
    QCOMPARE(desk.popup.Shown.size(), 1);
    Clock::advance(kTick);
    Clock::jump(8.0 / 24);
    desk.project->OnTimer();
    // The project asked the showing to close and, while it fades, retries at the shorter gather
    // interval.
    QCOMPARE(desk.popup.ClosingId, shown->ID);
    QCOMPARE(desk.project->Timer.interval(), TProject::kGatherRetryInterval);
    if (closes) {
        desk.popup.finishClose();
        // One second later, as a day fraction; the gathered showing then has the earlier reminder
        // first and the new one second.
        Clock::advance(1.0 / 86400);
        desk.project->OnTimer();
        QCOMPARE(desk.popup.Shown.size(), 2);
        QCOMPARE(desk.popup.Shown.last().Lines.size(), 2);
        QCOMPARE(desk.popup.Shown.last().Lines.at(1).SourceId, due->ID);
        QCOMPARE(desk.project->Timer.interval(), TProject::kTickInterval);
        return;
    }
    // A pop-up that does not go is not asked every second for ever.
    for (int i = 1; i < TProject::kGatherRetries; ++i) {
        Clock::advance(1.0 / 86400);
        desk.project->OnTimer();
        QCOMPARE(desk.project->Timer.interval(), TProject::kGatherRetryInterval);
    }
    Clock::advance(1.0 / 86400);
    desk.project->OnTimer();
    QCOMPARE(desk.project->Timer.interval(), TProject::kTickInterval);
    QCOMPARE(desk.popup.Shown.size(), 1);
}

void TestClockJumps::backwardJumpFiresNothingTwice_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("answer"); // what the user does with the 10:00 showing
    QTest::addColumn<int>("expectedShowings");

    // Silent with a launch file: nothing is shown, and the launch happens once.
    const QByteArray silent = "SilentMode=TRUE\r\nEnableLaunch=TRUE\r\nLaunchFile=/opt/backup.sh\r\n"_ba;
    QTest::newRow("daily, OK before the jump") << int(rkDaily) << QByteArray() << u"ok now"_s << 1;
    QTest::newRow("daily, OK after the jump") << int(rkDaily) << QByteArray() << u"ok after jump"_s << 1;
    QTest::newRow("weekdays, OK after the jump") << int(rkDaysOfWeek) << QByteArray() << u"ok after jump"_s << 1;
    QTest::newRow("monthly, OK after the jump") << int(rkMonthly) << QByteArray() << u"ok after jump"_s << 1;
    QTest::newRow("yearly, OK after the jump") << int(rkYearly) << QByteArray() << u"ok after jump"_s << 1;
    // Snoozed for 10 minutes after the jump: it comes back once as asked, then not at 10:00 again.
    QTest::newRow("daily, snoozed after the jump") << int(rkDaily) << QByteArray() << u"snooze after jump"_s << 2;
    QTest::newRow("one-time, OK after the jump") << int(rkOnce) << QByteArray() << u"ok after jump"_s << 1;
    QTest::newRow("silent daily") << int(rkDaily) << silent << u"silent"_s << 0;
}

void TestClockJumps::backwardJumpFiresNothingTwice()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, options);
    QFETCH(QString, answer);
    QFETCH(int, expectedShowings);

    Clock::setNow(at(u"2026-12-14 09:59:00"_s)); // a Monday
    Desk desk;
    TReminder* reminder = desk.add(kind, at(u"2026-12-14 10:00:00"_s), options);
    // Started on the day, so the monthly and yearly ones fall on it too.
    reminder->Start = reminder->NextDue;
    reminder->Days = "1234567";
    int showings = 0;
    // Acts only when Shown has grown since the last look. The first showing is answered at once
    // only for "ok now"; any later showing is always answered.
    const auto answerNow = [&] {
        if (desk.popup.Shown.size() == showings) return;
        showings = int(desk.popup.Shown.size());
        if (answer == u"ok now"_s || showings > 1) desk.popup.press(*desk.project, naComplete);
    };
    // The reminder fires once at 10:00; a silent one shows nothing and only launches.
    desk.tickUntil(at(u"2026-12-14 10:01:00"_s), answerNow);
    QCOMPARE(showings, answer == u"silent"_s ? 0 : 1);
    if (answer == u"silent"_s) QCOMPARE(opened.size(), 1);

    // Set back an hour; the user answers the pop-up still showing.
    Clock::jump(-1.0 / 24);
    desk.project->OnTimer();
    // Still showing only when the first showing was left unanswered; the answer is given after the
    // jump.
    if (desk.popup.Current) {
        if (answer == u"snooze after jump"_s)
            desk.popup.press(*desk.project, dc10Minutes);
        else
            desk.popup.press(*desk.project, naComplete);
    }
    QVERIFY(!desk.popup.Current);
    desk.tickUntil(at(u"2026-12-14 11:00:00"_s), answerNow);
    // Only the snoozed row shows twice: once at 10:00 and once at the snooze time.
    QCOMPARE(showings, expectedShowings);
    if (answer == u"silent"_s) QCOMPARE(opened.size(), 1);
    // Its next time is still ahead of the one that fired.
    if (kind != rkOnce) QVERIFY(reminder->NextDue > at(u"2026-12-14 10:00:00"_s));
}

void TestClockJumps::daylightSavingInBerlin_data()
{
    QTest::addColumn<QString>("fromUtc");
    QTest::addColumn<QString>("reminderAt"); // local, the first day's
    QTest::addColumn<int>("answerAfterMinutes");
    QTest::addColumn<QStringList>("firedAt"); // local

    // 2026-03-29 02:00 CET becomes 03:00 CEST; 2026-10-25 03:00 CEST becomes 02:00 CET.
    QTest::newRow("08:00 over spring") << u"2026-03-28T04:00:00Z"_s << u"2026-03-28 08:00:00"_s << 0
                                       << QStringList{u"2026-03-28 08:00"_s, u"2026-03-29 08:00"_s, u"2026-03-30 08:00"_s};
    QTest::newRow("02:30 in the skipped hour") << u"2026-03-28T00:00:00Z"_s << u"2026-03-28 02:30:00"_s << 0
                                               << QStringList{u"2026-03-28 02:30"_s, u"2026-03-29 03:00"_s, u"2026-03-30 02:30"_s};
    QTest::newRow("08:00 over autumn") << u"2026-10-24T04:00:00Z"_s << u"2026-10-24 08:00:00"_s << 0
                                       << QStringList{u"2026-10-24 08:00"_s, u"2026-10-25 08:00"_s, u"2026-10-26 08:00"_s};
    QTest::newRow("02:30 in the repeated hour") << u"2026-10-23T22:00:00Z"_s << u"2026-10-24 02:30:00"_s << 0
                                                << QStringList{u"2026-10-24 02:30"_s, u"2026-10-25 02:30"_s, u"2026-10-26 02:30"_s};
    // Answered 40 minutes later, at 02:10 of the second pass: still once.
    QTest::newRow("02:30 repeated, answered late") << u"2026-10-23T22:00:00Z"_s << u"2026-10-24 02:30:00"_s << 40
                                                   << QStringList{u"2026-10-24 02:30"_s, u"2026-10-25 02:30"_s, u"2026-10-26 02:30"_s};
}

// The run lasts three UTC days from fromUtc, so the 23- and 25-hour local days change nothing
// about its length.
void TestClockJumps::daylightSavingInBerlin()
{
    QFETCH(QString, fromUtc);
    QFETCH(QString, reminderAt);
    QFETCH(int, answerAfterMinutes);
    QFETCH(QStringList, firedAt);

    Clock::setUtc(utcOf(fromUtc));
    Desk desk;
    desk.add(rkDaily, at(reminderAt));
    QStringList fired;
    qint64 answerAt = -1;
    const qint64 end = utcOf(fromUtc) + 3 * 86400000LL;
    while (Clock::Read().UtcMSecs < end) {
        desk.project->OnTimer();
        const qint64 utc = Clock::Read().UtcMSecs;
        // A current showing with no answer pending is a new firing; its local minute is recorded
        // once.
        if (desk.popup.Current && answerAt < 0) {
            QVERIFY(desk.popup.Current->Lines.isEmpty()); // the zone's change is no absence
            fired.append(minuteOf(Clock::Now()));
            answerAt = utc + answerAfterMinutes * 60000LL;
        }
        // With 0 minutes the answer comes in the same tick. With 40 minutes, 02:30 on the first
        // pass plus 40 is 02:10 on the second pass of the repeated hour.
        if (desk.popup.Current && utc >= answerAt) {
            desk.popup.press(*desk.project, naComplete);
            answerAt = -1;
        }
        Clock::advance(kTick);
    }
    // The skipped 02:30 fires at 03:00 on 29 March; the repeated 02:30 fires only on its first
    // pass on 25 October.
    QCOMPARE(fired, firedAt);
}

void TestClockJumps::wallClockTextInTheSkippedHour()
{
    // Local wall-clock numbers that no moment has in this zone still read and print.
    TDateTime value = 0;
    // 02:30 on 29 March does not exist in Berlin, yet it parses to the plain date plus time and
    // prints unchanged.
    QVERIFY(DateTime::TryParse(u"2026-03-29 02:30"_s, value));
    QCOMPARE(value, DateTime::EncodeDate(2026, 3, 29) + DateTime::EncodeTime(2, 30, 0));
    QCOMPARE(DateTime::Format(value), u"2026-03-29 02:30:00"_s);
    // Out-of-range hours and a wrong separator between date and time are rejected.
    QVERIFY(!DateTime::TryParse(u"2026-03-29 25:30"_s, value));
    QVERIFY(!DateTime::TryParse(u"2026-03-29x02:30"_s, value));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestClockJumps)
#include "testClockJumps.moc"
