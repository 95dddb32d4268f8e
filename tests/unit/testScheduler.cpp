// The scheduler's decisions: the next occurrence of every reminder kind, every remind-later code,
// and which due records one tick takes up. Time is set by value, never waited for.

#include "app/unitScheduler.h"
#include "platform/platformRandom.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Parses a test time and stops the whole run with qFatal on a string TryParse rejects, so a
// mistyped row cannot quietly turn into time 0, which the scheduler reads as "no due time".
TDateTime at(const QString& text)
{
    TDateTime value = 0;
    if (!DateTime::TryParse(text, value)) qFatal("bad test time %s", qPrintable(text));
    return value;
}

// Formats a time for comparison, writing 0 as "0" so rows can expect "no due time" in the same
// text column; comparing text makes a failing row print readable dates instead of day fractions.
QString shown(TDateTime value)
{
    return value == 0 ? u"0"_s : DateTime::Format(value);
}

// Builds an enabled reminder with Start equal to NextDue, so only NextDue decides whether it is
// due; the order of the calls is the list order a tick walks.
TReminder* addReminder(TReminderList& list, qint32 kind, TDateTime nextDue, const QByteArray& options = {})
{
    auto* reminder = new TReminder;
    reminder->Kind = kind;
    reminder->Enabled = 1;
    reminder->NextDue = nextDue;
    reminder->Start = nextDue;
    reminder->Options = options;
    list.Add(reminder);
    return reminder;
}

// The participant's Date is set three days after the day of notifyAt; only NotifyAt and Names take
// part in the tick tests below.
THoliminder* addParticipant(THoliminderList& list, TDateTime notifyAt, const QString& names)
{
    auto* participant = new THoliminder;
    participant->Name = "1"_ba;
    participant->Date = DateTime::DateOf(notifyAt) + 3;
    participant->NotifyAt = notifyAt;
    participant->Names = names;
    list.Add(participant);
    return participant;
}

// Each option block is a set of CRLF-separated key=value lines. The launch and mail blocks turn on
// an action besides silent mode; kSilentOnly has silent mode with launching off, which
// silentModeWithoutActionsIsShown expects to be shown like a normal reminder.
const QByteArray kSilentLaunch = "SilentMode=TRUE\r\nEnableLaunch=TRUE\r\nLaunchFile=x\r\n"_ba;
const QByteArray kSilentMail = "SilentMode=TRUE\r\nSendEmail=TRUE\r\nRecipient=a@b.cd\r\n"_ba;
const QByteArray kSilentOnly = "SilentMode=TRUE\r\nEnableLaunch=FALSE\r\n"_ba;

} // namespace

class TestScheduler : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void nextDueTime_data();
    void nextDueTime();
    void nullReminderHasNoDueTime();
    void randomMinutesStayInTheirRange_data();
    void randomMinutesStayInTheirRange();

    void dueness_data();
    void dueness();

    void tickShowsTheFirstDueReminderOnly();
    void tickRunsEverySilentReminderBeforeTheShownOne();
    void tickLeavesSilentRemindersAfterTheShownOneForLater();
    void silentModeWithoutActionsIsShown();
    void busyOrPausedTickRunsOnlySilentReminders();
    void remindersComeBeforeParticipants();
    void participantWithoutNamesIsNeverShown();
};

// QtTest calls this after every test function, so an unused queued random value cannot leak into
// the next test. That matters most for randomMinutesStayInTheirRange, which needs the real
// generator.
void TestScheduler::cleanup()
{
    Random::queueForTests({});
}

void TestScheduler::nextDueTime_data()
{
    QTest::addColumn<qint32>("kind");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QByteArray>("days");
    QTest::addColumn<QString>("now");
    QTest::addColumn<qint32>("code");
    QTest::addColumn<qint32>("random");
    QTest::addColumn<QString>("expected");

    // The next-occurrence call returns the stored NextDue for a one-off reminder even when now is
    // four days past it.
    const QString dentist = u"2024-03-06 15:00:00"_s; // a Wednesday
    // Once: the stored NextDue (here equal to Start) stays.
    QTest::newRow("once keeps NextDue") << qint32(rkOnce) << dentist << QByteArray()
                                        << u"2024-03-10 12:00:00"_s << kNextOccurrence << -1 << dentist;

    // Every day.
    const QString daily8 = u"2020-01-01 08:00:00"_s;
    // A daily time equal to now still counts as today; one second later (08:00:01) moves it to
    // 2024-03-07 08:00.
    QTest::newRow("daily before the time")
        << qint32(rkDaily) << daily8 << QByteArray() << u"2024-03-06 07:59:59"_s << kNextOccurrence << -1
        << u"2024-03-06 08:00:00"_s;
    QTest::newRow("daily at the time exactly")
        << qint32(rkDaily) << daily8 << QByteArray() << u"2024-03-06 08:00:00"_s << kNextOccurrence << -1
        << u"2024-03-06 08:00:00"_s;
    QTest::newRow("daily one second late")
        << qint32(rkDaily) << daily8 << QByteArray() << u"2024-03-06 08:00:01"_s << kNextOccurrence << -1
        << u"2024-03-07 08:00:00"_s;
    // The next day is found by calendar date, so 31 December 23:00 rolls into 1 January of the
    // next year.
    QTest::newRow("daily over the year end")
        << qint32(rkDaily) << daily8 << QByteArray() << u"2024-12-31 23:00:00"_s << kNextOccurrence << -1
        << u"2025-01-01 08:00:00"_s;

    // Days of the week (2024-03-06 is a Wednesday).
    const QString weekly = u"2020-01-01 18:30:00"_s;
    // Going by these rows, digit 3 is Wednesday, 5 is Friday, 6 Saturday, 7 Sunday and 1 Monday;
    // "67" seen on Wednesday 6 March gives Saturday 9 March.
    QTest::newRow("weekend from Wednesday")
        << qint32(rkDaysOfWeek) << weekly << "67"_ba << u"2024-03-06 10:00:00"_s << kNextOccurrence << -1
        << u"2024-03-09 18:30:00"_s;
    QTest::newRow("today still to come")
        << qint32(rkDaysOfWeek) << weekly << "3"_ba << u"2024-03-06 18:30:00"_s << kNextOccurrence << -1
        << u"2024-03-06 18:30:00"_s;
    QTest::newRow("today passed, a week on")
        << qint32(rkDaysOfWeek) << weekly << "3"_ba << u"2024-03-06 18:30:01"_s << kNextOccurrence << -1
        << u"2024-03-13 18:30:00"_s;
    // On Saturday 20:00, after that day's time, "17" picks Sunday 10 March, wrapping past the
    // week's last digit before Monday.
    QTest::newRow("Sunday after Saturday")
        << qint32(rkDaysOfWeek) << weekly << "17"_ba << u"2024-03-09 20:00:00"_s << kNextOccurrence << -1
        << u"2024-03-10 18:30:00"_s;
    QTest::newRow("blanks around the days")
        << qint32(rkDaysOfWeek) << weekly << " 5 "_ba << u"2024-03-06 10:00:00"_s << kNextOccurrence << -1
        << u"2024-03-08 18:30:00"_s;
    // With no day usable, the result is 0 rather than any date.
    QTest::newRow("no days") << qint32(rkDaysOfWeek) << weekly << QByteArray() << u"2024-03-06 10:00:00"_s
                             << kNextOccurrence << -1 << u"0"_s;
    QTest::newRow("only blanks") << qint32(rkDaysOfWeek) << weekly << "  "_ba << u"2024-03-06 10:00:00"_s
                                 << kNextOccurrence << -1 << u"0"_s;
    // Only the digits 1 to 7 count; 0, 8, 9 and letters are skipped, so "9x1" still means Monday
    // (11 March).
    QTest::newRow("no usable digit") << qint32(rkDaysOfWeek) << weekly << "089x"_ba
                                     << u"2024-03-06 10:00:00"_s << kNextOccurrence << -1 << u"0"_s;
    QTest::newRow("usable digit among others")
        << qint32(rkDaysOfWeek) << weekly << "9x1"_ba << u"2024-03-06 10:00:00"_s << kNextOccurrence << -1
        << u"2024-03-11 18:30:00"_s;

    // Every month, started on the 31st.
    const QString monthly = u"2023-01-31 09:15:00"_s;
    // A day of 31 is cut to the month's last day (30 April, 29 February 2024, 28 February 2023)
    // without sticking: March goes back to the 31st.
    QTest::newRow("monthly in April")
        << qint32(rkMonthly) << monthly << QByteArray() << u"2024-04-10 12:00:00"_s << kNextOccurrence << -1
        << u"2024-04-30 09:15:00"_s;
    QTest::newRow("monthly in a leap February")
        << qint32(rkMonthly) << monthly << QByteArray() << u"2024-02-03 12:00:00"_s << kNextOccurrence << -1
        << u"2024-02-29 09:15:00"_s;
    QTest::newRow("monthly in a common February")
        << qint32(rkMonthly) << monthly << QByteArray() << u"2023-02-03 12:00:00"_s << kNextOccurrence << -1
        << u"2023-02-28 09:15:00"_s;
    QTest::newRow("monthly in March")
        << qint32(rkMonthly) << monthly << QByteArray() << u"2024-03-01 00:00:00"_s << kNextOccurrence << -1
        << u"2024-03-31 09:15:00"_s;
    // At 09:15:01 on 30 April that month's run has passed, so the next is 31 May.
    QTest::newRow("monthly passed in April")
        << qint32(rkMonthly) << monthly << QByteArray() << u"2024-04-30 09:15:01"_s << kNextOccurrence << -1
        << u"2024-05-31 09:15:00"_s;
    QTest::newRow("monthly December to January")
        << qint32(rkMonthly) << monthly << QByteArray() << u"2024-12-31 10:00:00"_s << kNextOccurrence << -1
        << u"2025-01-31 09:15:00"_s;

    // Every year, started on 29 February.
    const QString yearly = u"2000-02-29 07:00:00"_s;
    // A 29 February start falls on 28 February in common years and on 29 February in leap years;
    // one second past the leap day's 07:00 goes to 28 February 2025.
    QTest::newRow("yearly in a common year")
        << qint32(rkYearly) << yearly << QByteArray() << u"2023-01-10 12:00:00"_s << kNextOccurrence << -1
        << u"2023-02-28 07:00:00"_s;
    QTest::newRow("yearly passed into a leap year")
        << qint32(rkYearly) << yearly << QByteArray() << u"2023-03-01 00:00:00"_s << kNextOccurrence << -1
        << u"2024-02-29 07:00:00"_s;
    QTest::newRow("yearly on the leap day")
        << qint32(rkYearly) << yearly << QByteArray() << u"2024-02-29 06:59:00"_s << kNextOccurrence << -1
        << u"2024-02-29 07:00:00"_s;
    QTest::newRow("yearly passed into a common year")
        << qint32(rkYearly) << yearly << QByteArray() << u"2024-02-29 07:00:01"_s << kNextOccurrence << -1
        << u"2025-02-28 07:00:00"_s;
    // An unknown kind (9) has no next occurrence and gives 0.
    QTest::newRow("unknown kind") << qint32(9) << yearly << QByteArray() << u"2024-02-01 00:00:00"_s
                                  << kNextOccurrence << -1 << u"0"_s;

    // Remind-later codes, seen on Wednesday 6 March 2024 at 13:30:20.
    const QString now = u"2024-03-06 13:30:20"_s;
    // Every delay row uses a daily reminder at the same now (13:30:20), so only the code and the
    // queued random minute decide the result.
    const auto delay = [&](const char* name, qint32 code, qint32 random, const QString& expected) {
        QTest::newRow(name) << qint32(rkDaily) << daily8 << QByteArray() << now << code << random << expected;
    };
    // Code 100 adds 60 plus the drawn minutes and keeps the seconds: 0 gives 14:30:20, and 179
    // gives 13:30:20 plus 239 minutes, which is 17:29:20.
    delay("100 later, least", dcLater, 0, u"2024-03-06 14:30:20"_s);
    delay("100 later, most", dcLater, 179, u"2024-03-06 17:29:20"_s);
    delay("110 ten minutes", dc10Minutes, -1, u"2024-03-06 13:40:20"_s);
    delay("130 half an hour", dc30Minutes, -1, u"2024-03-06 14:00:20"_s);
    delay("160 an hour", dcHour, -1, u"2024-03-06 14:30:20"_s);
    // The afternoon code is 13:00 plus the drawn minutes, with seconds dropped, and is not raised
    // to now: a draw of 10 gives 13:10:00, before 13:30:20.
    delay("170 afternoon, may lie before now", dcAfternoon, 10, u"2024-03-06 13:10:00"_s);
    delay("170 afternoon, latest", dcAfternoon, 179, u"2024-03-06 15:59:00"_s);
    delay("180 evening", dcEvening, 0, u"2024-03-06 16:00:00"_s);
    // The tomorrow codes without a period add one whole day and keep the time; the morning,
    // afternoon and evening codes start at 09:00, 11:00 and 16:00 and add the draw.
    delay("200 tomorrow", dcTomorrow, -1, u"2024-03-07 13:30:20"_s);
    delay("220 tomorrow same time", dcTomorrowSameTime, -1, u"2024-03-07 13:30:20"_s);
    delay("240 tomorrow morning", dcTomorrowMorning, 0, u"2024-03-07 09:00:00"_s);
    delay("260 tomorrow afternoon from 11", dcTomorrowAfternoon, 0, u"2024-03-07 11:00:00"_s);
    delay("260 tomorrow afternoon latest", dcTomorrowAfternoon, 179, u"2024-03-07 13:59:00"_s);
    delay("280 tomorrow evening", dcTomorrowEvening, 179, u"2024-03-07 18:59:00"_s);
    // The after-tomorrow codes add two days; their periods start at 09:00, 13:00 and 16:00, so a
    // draw of 61 gives 10:01 and a draw of 1 gives 16:01.
    delay("300 after tomorrow", dcAfterTomorrow, -1, u"2024-03-08 13:30:20"_s);
    delay("320 after tomorrow same time", dcAfterTomorrowSameTime, -1, u"2024-03-08 13:30:20"_s);
    delay("340 after tomorrow morning", dcAfterTomorrowMorning, 61, u"2024-03-08 10:01:00"_s);
    delay("360 after tomorrow afternoon from 13", dcAfterTomorrowAfternoon, 0, u"2024-03-08 13:00:00"_s);
    delay("380 after tomorrow evening", dcAfterTomorrowEvening, 1, u"2024-03-08 16:01:00"_s);
    delay("500 a week", dcWeek, -1, u"2024-03-13 13:30:20"_s);
    // Codes outside the known set, such as 0, 2 and 150, give 0.
    delay("0 is no code", 0, -1, u"0"_s);
    delay("150 is no code", 150, -1, u"0"_s);
    delay("2 is no code", 2, -1, u"0"_s);

    // The month rows start with a one-off reminder whose Start is now. The month code adds a
    // calendar month, keeping the time and cutting the day to the month's end (31 January becomes
    // 28 or 29 February).
    const auto month = [&](const char* name, const QString& from, const QString& expected) {
        QTest::newRow(name) << qint32(rkOnce) << from << QByteArray() << from << qint32(dcMonth) << -1
                            << expected;
    };
    month("800 a month", u"2024-03-06 13:30:20"_s, u"2024-04-06 13:30:20"_s);
    month("800 from 31 January", u"2023-01-31 08:00:00"_s, u"2023-02-28 08:00:00"_s);
    month("800 from 31 January, leap year", u"2024-01-31 08:00:00"_s, u"2024-02-29 08:00:00"_s);
    month("800 from 31 March", u"2024-03-31 23:59:59"_s, u"2024-04-30 23:59:59"_s);
    month("800 over the year end", u"2024-12-15 10:00:00"_s, u"2025-01-15 10:00:00"_s);
}

void TestScheduler::nextDueTime()
{
    QFETCH(qint32, kind);
    QFETCH(QString, start);
    QFETCH(QByteArray, days);
    QFETCH(QString, now);
    QFETCH(qint32, code);
    QFETCH(qint32, random);
    QFETCH(QString, expected);

    TReminder reminder;
    reminder.Kind = kind;
    reminder.Start = at(start);
    reminder.NextDue = reminder.Start;
    reminder.Days = days;
    // A random of -1 queues nothing, so those rows expect fixed results and their codes must not
    // draw.
    if (random >= 0) Random::queueForTests({random});
    QCOMPARE(shown(NextDueTime(&reminder, code, at(now))), expected);
}

void TestScheduler::nullReminderHasNoDueTime()
{
    // A null reminder gives 0 both for the next occurrence and for a delay code, even though a
    // delay needs only now.
    QCOMPARE(NextDueTime(nullptr, kNextOccurrence, at(u"2024-03-06 10:00:00"_s)), 0.0);
    QCOMPARE(NextDueTime(nullptr, dc10Minutes, at(u"2024-03-06 10:00:00"_s)), 0.0);
}

void TestScheduler::randomMinutesStayInTheirRange_data()
{
    QTest::addColumn<qint32>("code");
    QTest::addColumn<QString>("earliest");
    QTest::addColumn<QString>("latest");
    // These ranges sit 180 minutes wide from 10:00 on 6 March: code 100 spans 11:00 to 13:59, 60
    // to 239 minutes on.
    QTest::newRow("100") << qint32(dcLater) << u"2024-03-06 11:00:00"_s << u"2024-03-06 13:59:00"_s;
    QTest::newRow("170") << qint32(dcAfternoon) << u"2024-03-06 13:00:00"_s << u"2024-03-06 15:59:00"_s;
    QTest::newRow("180") << qint32(dcEvening) << u"2024-03-06 16:00:00"_s << u"2024-03-06 18:59:00"_s;
    QTest::newRow("240") << qint32(dcTomorrowMorning) << u"2024-03-07 09:00:00"_s << u"2024-03-07 11:59:00"_s;
    QTest::newRow("260") << qint32(dcTomorrowAfternoon) << u"2024-03-07 11:00:00"_s
                         << u"2024-03-07 13:59:00"_s;
    QTest::newRow("360") << qint32(dcAfterTomorrowAfternoon) << u"2024-03-08 13:00:00"_s
                         << u"2024-03-08 15:59:00"_s;
}

void TestScheduler::randomMinutesStayInTheirRange()
{
    QFETCH(qint32, code);
    QFETCH(QString, earliest);
    QFETCH(QString, latest);
    // The real generator: every draw lands on a whole minute inside the code's range.
    TReminder reminder;
    const TDateTime now = at(u"2024-03-06 10:00:00"_s);
    // Two hundred real draws check the range bounds; the 1e-9 slack absorbs rounding in the
    // fractional-day times, and a zero second shows that each draw is a whole minute.
    for (int i = 0; i < 200; ++i) {
        const TDateTime due = NextDueTime(&reminder, code, now);
        QVERIFY2(due >= at(earliest) - 1e-9 && due <= at(latest) + 1e-9, qPrintable(shown(due)));
        int hour, minute, second, msec;
        DateTime::DecodeTime(due, hour, minute, second, msec);
        QCOMPARE(second, 0);
    }
}

void TestScheduler::dueness_data()
{
    QTest::addColumn<qint32>("enabled");
    QTest::addColumn<QString>("nextDue");
    QTest::addColumn<bool>("due");
    // Dueness is NextDue at or before now on an enabled reminder: equal counts as due, one second
    // later does not.
    QTest::newRow("reached") << 1 << u"2024-03-06 10:00:00"_s << true;
    QTest::newRow("a second early") << 1 << u"2024-03-06 10:00:01"_s << false;
    // A disabled reminder is not due even when its time has long passed.
    QTest::newRow("disabled") << 0 << u"2024-03-06 09:00:00"_s << false;
    QTest::newRow("never again") << 1 << u"0"_s << false;
}

void TestScheduler::dueness()
{
    QFETCH(qint32, enabled);
    QFETCH(QString, nextDue);
    QFETCH(bool, due);
    TReminder reminder;
    reminder.Enabled = enabled;
    // "0" stands for a NextDue of 0, meaning never again, and is not parsed.
    reminder.NextDue = nextDue == u"0"_s ? 0 : at(nextDue);
    QCOMPARE(IsReminderDue(reminder, at(u"2024-03-06 10:00:00"_s)), due);
}

// The first due reminder in list order wins, not the most overdue: the third reminder is a day
// late, yet the one half a day late comes first.
void TestScheduler::tickShowsTheFirstDueReminderOnly()
{
    TReminderList reminders;
    THoliminderList participants;
    const TDateTime now = at(u"2024-03-06 10:00:00"_s);
    addReminder(reminders, rkOnce, now + 1); // not yet
    TReminder* first = addReminder(reminders, rkOnce, now - 0.5);
    addReminder(reminders, rkOnce, now - 1);
    // A true fourth argument is the free tick; busyOrPausedTickRunsOnlySilentReminders passes
    // false for a busy or paused one.
    const TTickPlan plan = PlanTick(reminders, participants, now, true);
    QCOMPARE(plan.Reminder, first);
    QVERIFY(plan.SilentReminders.isEmpty());
    QVERIFY(!plan.Holiminder);
}

// Silent reminders with an action that come before the shown one are gathered in list order
// whatever their kind (daily or one-off), so they run in the same tick.
void TestScheduler::tickRunsEverySilentReminderBeforeTheShownOne()
{
    TReminderList reminders;
    THoliminderList participants;
    const TDateTime now = at(u"2024-03-06 10:00:00"_s);
    TReminder* launch = addReminder(reminders, rkDaily, now, kSilentLaunch);
    TReminder* mail = addReminder(reminders, rkOnce, now, kSilentMail);
    TReminder* normal = addReminder(reminders, rkOnce, now);
    const TTickPlan plan = PlanTick(reminders, participants, now, true);
    QCOMPARE(plan.SilentReminders, (QList<TReminder*>{launch, mail}));
    QCOMPARE(plan.Reminder, normal);
}

// A silent reminder listed after the shown one is not gathered in this tick; the walk stops at the
// reminder it shows.
void TestScheduler::tickLeavesSilentRemindersAfterTheShownOneForLater()
{
    TReminderList reminders;
    THoliminderList participants;
    const TDateTime now = at(u"2024-03-06 10:00:00"_s);
    TReminder* normal = addReminder(reminders, rkOnce, now);
    addReminder(reminders, rkOnce, now, kSilentLaunch);
    const TTickPlan plan = PlanTick(reminders, participants, now, true);
    QCOMPARE(plan.Reminder, normal);
    QVERIFY(plan.SilentReminders.isEmpty());
}

void TestScheduler::silentModeWithoutActionsIsShown()
{
    TReminderList reminders;
    THoliminderList participants;
    const TDateTime now = at(u"2024-03-06 10:00:00"_s);
    TReminder* reminder = addReminder(reminders, rkOnce, now, kSilentOnly);
    const TTickPlan plan = PlanTick(reminders, participants, now, true);
    QCOMPARE(plan.Reminder, reminder);
    QVERIFY(plan.SilentReminders.isEmpty());
}

// On a busy tick only silent reminders are taken; the due normal reminder and the overdue
// participant stay for a later tick.
void TestScheduler::busyOrPausedTickRunsOnlySilentReminders()
{
    TReminderList reminders;
    THoliminderList participants;
    const TDateTime now = at(u"2024-03-06 10:00:00"_s);
    addReminder(reminders, rkOnce, now);
    TReminder* silent = addReminder(reminders, rkOnce, now, kSilentMail);
    addParticipant(participants, now - 1, u"Ann"_s);
    const TTickPlan plan = PlanTick(reminders, participants, now, false);
    QCOMPARE(plan.SilentReminders, QList<TReminder*>{silent});
    QVERIFY(plan.ShowsNothing());

    // A busy tick walks the reminders only once a silent one can be due; a free tick still shows.
    addReminder(reminders, rkOnce, now - 1);
    // Without the flag the earliest NextDue of all reminders (now - 1) is returned; with true,
    // only silent ones count (now).
    QCOMPARE(EarliestReminderDue(reminders), now - 1);
    QCOMPARE(EarliestReminderDue(reminders, true), now);
    // With these extra values a busy tick gathers no silent reminder even though the mail reminder
    // is due, while a free tick given the same values still picks a reminder to show.
    QVERIFY(PlanTick(reminders, participants, now, false, now - 1, 0, now + 0.01).SilentReminders.isEmpty());
    QVERIFY(PlanTick(reminders, participants, now, true, now - 1, 0, now + 0.01).Reminder);
}

// A due reminder is shown before a participant, even one notified two days earlier; once the
// reminder is disabled, the participant is picked.
void TestScheduler::remindersComeBeforeParticipants()
{
    TReminderList reminders;
    THoliminderList participants;
    const TDateTime now = at(u"2024-03-06 10:00:00"_s);
    THoliminder* participant = addParticipant(participants, now - 2, u"Ann"_s);
    TReminder* reminder = addReminder(reminders, rkOnce, now);
    QCOMPARE(PlanTick(reminders, participants, now, true).Reminder, reminder);
    reminder->Enabled = 0;
    const TTickPlan plan = PlanTick(reminders, participants, now, true);
    QVERIFY(!plan.Reminder);
    QCOMPARE(plan.Holiminder, participant);
}

// Participants whose names are only blanks, whose NotifyAt is 0 or whose NotifyAt lies ahead are
// passed over; one due exactly at now is picked.
void TestScheduler::participantWithoutNamesIsNeverShown()
{
    TReminderList reminders;
    THoliminderList participants;
    const TDateTime now = at(u"2024-03-06 10:00:00"_s);
    addParticipant(participants, now - 1, u" \t "_s);
    addParticipant(participants, 0, u"Bob"_s);          // nothing more to show
    addParticipant(participants, now + 0.01, u"Cid"_s); // not yet
    THoliminder* due = addParticipant(participants, now, u"Dee"_s);
    QCOMPARE(PlanTick(reminders, participants, now, true).Holiminder, due);
    // With the due participant removed, the overdue one with blank names is still not shown, so
    // the tick shows nothing.
    participants.Remove(due);
    QVERIFY(PlanTick(reminders, participants, now, true).ShowsNothing());
}

QTEST_GUILESS_MAIN(TestScheduler)
#include "testScheduler.moc"
