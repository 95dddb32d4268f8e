// The project at work: the timer's ticks (driven by calling OnTimer, never by waiting), the
// notification actions, the list subscribers, and a whole day of a user's life from loaded files
// to letters handed to the mail exchange.

#include "app/unitProject.h"
#include "infra/unitUsageHistory.h"
#include "platform/platformCodePage.h"
#include "platform/platformRandom.h"
#include "platform/platformShell.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Parses a fixture time and aborts the whole run with qFatal when the text does not parse, so a
// mistyped time cannot quietly become zero and pass as "not due".
TDateTime at(const QString& text)
{
    TDateTime value = 0;
    if (!DateTime::TryParse(text, value)) qFatal("bad test time %s", qPrintable(text));
    return value;
}

QString shown(TDateTime value)
{
    // Zero is rendered as "0" rather than formatted, because a completed one-time reminder or an
    // answered participant ends with a due time of 0. The data rows and the QCOMPAREs below spell
    // that state as "0".
    return value == 0 ? u"0"_s : DateTime::Format(value);
}

// Holds every target handed to the shell open hook, in call order. It is global because the hook
// is a plain function pointer, and init() clears it before each test.
QStringList opened;

// Installed as the shell open function in initTestCase, so launches are recorded instead of
// executed. It returns true so the project treats each open as having succeeded.
bool recordOpen(const QString& target)
{
    opened.append(target);
    return true;
}

// The pop-up: shows one notification at a time and hands the user's clicks to the project.
class FakePopup : public INotificationSink {
public:
    // Free exactly when no notification is held; ShowNotification and press fill and clear
    // Current.
    bool IsFree() const override { return !Current; }
    int ShowNotification(const TNotification& notification) override
    {
        // The hook runs before the busy check, so a test sees every attempt to show, even one that
        // is refused. A hook that throws makes the project's show call fail as a broken pop-up
        // would.
        if (OnShow) OnShow();
        // A busy pop-up refuses without recording anything, so Shown counts only notifications
        // that were really displayed.
        if (Current) return kNotificationBusy;
        Current = notification;
        Shown.append(notification);
        return kNotificationShown;
    }
    void CloseNotification(qint32 sourceId) override
    {
        // Only the notification for the given record is closed; a request for any other source id
        // is ignored. Closed records the ids so tests can check which removal closed the pop-up.
        if (Current && Current->SourceId == sourceId) {
            Current.reset();
            Closed.append(sourceId);
        }
    }
    // A click on a button or menu item: the pop-up closes when the handler says so.
    bool press(TProject& project, qint32 code)
    {
        // Dereferences Current, so call it only while a notification is shown. The handler's
        // return value alone decides whether the pop-up empties, as with a real close button.
        const bool close = project.HandleNotificationAction(Current->SourceId, code);
        if (close) Current.reset();
        return close;
    }

    // The notification on screen, if any. Shown keeps every displayed one in order, and Closed
    // keeps the source ids closed through CloseNotification.
    std::optional<TNotification> Current;
    QList<TNotification> Shown;
    QList<qint32> Closed;
    // Optional hook at the start of every ShowNotification; tests use it to sample the timer or to
    // throw.
    std::function<void()> OnShow;
};

// Records every request the project makes of its main window, so tests can count confirmations,
// edit requests and congratulation requests.
class FakeView : public IProjectView {
public:
    void ShowTrayIcon(int index) override { TrayIcons.append(index); }
    bool Confirm(const QString& question) override
    {
        Questions.append(question);
        return ConfirmAnswer;
    }
    void RequestReminderEdit(TReminder* reminder) override { Edits.append(reminder); }
    void RequestCongratulation(THoliminder* participant) override { Congratulations.append(participant); }

    // The answer given to every Confirm question; tests set it to false to decline a removal.
    bool ConfirmAnswer = true;
    QList<int> TrayIcons;
    QStringList Questions;
    QList<TReminder*> Edits;
    QList<THoliminder*> Congratulations;
};

// A project in a temporary profile with a pop-up and a main window to talk to.
struct Desk {
    // Declared first so it is built before the project and destroyed after it, since members are
    // destroyed in reverse order.
    QTemporaryDir dir;
    TOptionsList settings;
    TDelayMenu menu = DefaultDelayMenu();
    FakePopup popup;
    FakeView view;
    // Declared last so it is destroyed first, while the settings, menu, pop-up and view it points
    // to still exist.
    std::unique_ptr<TProject> project;

    Desk()
    {
        // The common folder must exist before the project is built with paths that point into it.
        QDir(dir.path()).mkpath(u"common"_s);
        // Silent mail reminders take their Sender from this option;
        // silentRemindersRunInTheSameTick checks it on the queued letter.
        SetOption(settings, "Sender"_ba, "me@example.com"_ba);
        TProjectOptions options;
        options.Settings = &settings;
        project = std::make_unique<TProject>(paths(), options);
        project->SetNotificationSink(&popup);
        project->SetView(&view);
        // The project keeps only a pointer; the menu lives as long as the Desk.
        project->DelayMenu = &menu;
    }

    TProjectPaths paths() const { return TProjectPaths::InFolders(dir.path(), dir.filePath(u"common"_s)); }

    // Adds an enabled reminder due at the given time, with a fresh record key and a text derived
    // from the due time unless one is given. The list assigns the ID that notifications carry as
    // SourceId.
    TReminder* add(qint32 kind, const QString& due, const QByteArray& options = {}, const QString& text = {})
    {
        auto* reminder = new TReminder;
        reminder->Name = MakeRecordKey();
        reminder->Text = text.isEmpty() ? u"reminder "_s + due : text;
        reminder->Kind = kind;
        reminder->Enabled = 1;
        // Started a week earlier at the same time, so adding it leaves NextDue alone.
        reminder->Start = at(due) - 7;
        // With a Start a week earlier, e.g. 2024-02-28 09:00 for a 09:00 due time, NextDue differs
        // from Start, so adding it does not move NextDue to a later occurrence.
        reminder->NextDue = at(due);
        reminder->Options = options;
        project->Reminders.Add(reminder);
        return reminder;
    }

    // Every participant made here gets the same Name "1", so tests tell them apart by ID. An empty
    // notifyAt leaves NotifyAt at 0.
    THoliminder* participant(const QString& date, const QString& notifyAt, const QString& names = u"Ann"_s)
    {
        auto* p = new THoliminder;
        p->Name = "1"_ba;
        p->Title = u"Birthday"_s;
        p->Date = at(date);
        p->NotifyAt = notifyAt.isEmpty() ? 0 : at(notifyAt);
        p->Category = "Private"_ba;
        p->Names = names;
        project->Holiminders.Add(p);
        return p;
    }

    // The notification shown last.
    const TNotification& last() const { return popup.Shown.constLast(); }
};

// Lists the hint of each non-empty action in order, e.g. {"Congratulate...", "OK"} on a holiday's
// own day. Empty entries are skipped, so only real buttons and items are compared.
QStringList buttons(const TNotification& notification)
{
    QStringList result;
    for (const QString& action : notification.Actions) {
        if (!action.isEmpty()) result.append(TActionSpec::Parse(action).Hint);
    }
    return result;
}

// Options as CRLF-separated key=value lines. A silent reminder with a launch or a mail is handled
// without a pop-up, as the tick tests show.
const QByteArray kSilentLaunch = "SilentMode=TRUE\r\nEnableLaunch=TRUE\r\nLaunchFile=/opt/backup.sh\r\n"_ba;
const QByteArray kSilentMail = "SilentMode=TRUE\r\nSendEmail=TRUE\r\nRecipient=me@example.org\r\n"_ba;

} // namespace

// Every test builds its own project, drives it by calling OnTimer with the test clock set, and
// checks notifications, due times and list events.
class TestProjectTick : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void timerIntervalsAroundTicks();
    void failingTickKeepsTheTimer();
    void dueRemindersOneAtATime();
    void silentRemindersRunInTheSameTick();
    void silentModeWithoutActionIsShown();
    void pausedBusyOrMissingPopupShowsNothing();
    void participantsAfterReminders();
    void planTickHasNoSideEffects();
    void changedRemindersAreSeenAtOnce();
    void changedParticipantsAreSeenAtOnce();

    void reminderActions_data();
    void reminderActions();
    void holidayOkBeforeTheDayThenOnTheDay();
    void holidayOkFirstAnsweredOnTheDay();
    void holidayCongratulate();
    void actionsOnOtherRecords();

    void removedRecordsClosePopup();
    void pastStartMovesToNextOccurrence();
    void personChangesRebuildParticipants();

    void wholeDayOfAUser();
};

void TestProjectTick::initTestCase()
{
    // Fixes the ANSI code page for the whole run, so text conversions do not depend on the
    // machine.
    QVERIFY(CodePage::setAnsiCodePage(1252));
    // Launch targets are collected in opened instead of being started.
    Shell::setOpenFunction(&recordOpen);
}

void TestProjectTick::init()
{
    opened.clear();
    // Each test starts at this moment unless it moves the clock itself, so times in the rows and
    // tests below are measured against 10:00 on that day.
    Clock::setNow(at(u"2024-03-06 10:00:00"_s));
}

void TestProjectTick::cleanup()
{
    // Empties the random queue so a value queued by one data row cannot leak into the next test.
    Random::queueForTests({});
}

void TestProjectTick::cleanupTestCase()
{
    // Undoes the global hooks from initTestCase so nothing outlives the test object.
    Shell::setOpenFunction(nullptr);
    Clock::useSystemClock();
}

void TestProjectTick::timerIntervalsAroundTicks()
{
    Desk desk;
    TProject& project = *desk.project;
    // A new project starts its timer with the short first interval; a tick then switches it to the
    // regular one.
    QVERIFY(project.Timer.isActive());
    QCOMPARE(project.Timer.interval(), TProject::kFirstTickInterval);
    project.OnTimer(); // nothing to do
    QVERIFY(project.Timer.isActive());
    QCOMPARE(project.Timer.interval(), TProject::kTickInterval);

    desk.add(rkOnce, u"2024-03-06 09:00:00"_s);
    QList<bool> activeWhileShowing;
    // Samples the timer state at the moment of showing. The expected false means the timer is
    // stopped while a notification is shown, so a slow show cannot let another tick start during
    // it.
    desk.popup.OnShow = [&] { activeWhileShowing.append(project.Timer.isActive()); };
    project.OnTimer();
    QCOMPARE(activeWhileShowing, QList<bool>{false});
    QVERIFY(project.Timer.isActive());
    // After a tick that showed something, the timer runs again at 15000 ms.
    QCOMPARE(project.Timer.interval(), 15000);
}

void TestProjectTick::failingTickKeepsTheTimer()
{
    Desk desk;
    desk.add(rkOnce, u"2024-03-06 09:00:00"_s);
    // The pop-up throws on every show. OnTimer is expected to return normally and leave the timer
    // running at the regular interval, or later ticks would never happen.
    desk.popup.OnShow = [] { throw std::runtime_error("pop-up broke"); };
    desk.project->OnTimer();
    QVERIFY(desk.project->Timer.isActive());
    QCOMPARE(desk.project->Timer.interval(), 15000);
}

void TestProjectTick::dueRemindersOneAtATime()
{
    Desk desk;
    TReminder* first = desk.add(rkOnce, u"2024-03-06 09:59:00"_s);
    TReminder* second = desk.add(rkOnce, u"2024-03-06 08:00:00"_s);
    // One second after now, so not yet due; 09:59 and 08:00 are both due.
    desk.add(rkOnce, u"2024-03-06 10:00:01"_s); // not yet
    desk.project->OnTimer();
    QCOMPARE(desk.popup.Shown.size(), 1);
    // Of the two due reminders, the one added first is shown, not the one with the earliest time.
    QCOMPARE(desk.last().SourceId, first->ID);
    // Shown but unanswered: it keeps its due time.
    QCOMPARE(shown(first->NextDue), u"2024-03-06 09:59:00"_s);
    // The pop-up is still busy, so this tick shows nothing new.
    desk.project->OnTimer(); // the pop-up is busy
    QCOMPARE(desk.popup.Shown.size(), 1);
    QVERIFY(desk.popup.press(*desk.project, naComplete));
    // Completing a one-time reminder sets NextDue to 0, so it is not shown again and the next tick
    // can reach the second reminder.
    QCOMPARE(first->NextDue, 0.0);
    desk.project->OnTimer();
    QCOMPARE(desk.popup.Shown.size(), 2);
    QCOMPARE(desk.last().SourceId, second->ID);
}

void TestProjectTick::silentRemindersRunInTheSameTick()
{
    Desk desk;
    TReminder* launch = desk.add(rkDaily, u"2024-03-06 09:00:00"_s, kSilentLaunch);
    TReminder* mail = desk.add(rkOnce, u"2024-03-06 09:30:00"_s, kSilentMail, u"Water the plants"_s);
    TReminder* normal = desk.add(rkOnce, u"2024-03-06 09:45:00"_s,
                                 "EnableLaunch=TRUE\r\nLaunchFile=https://example.org/\r\n"_ba);
    TReminder* after = desk.add(rkDaily, u"2024-03-06 09:50:00"_s, kSilentLaunch);
    QList<TReminder*> changed;
    // The address of the local list is the subscriber's key. Only leChanged events are kept, so
    // the list shows which reminders the tick itself changed and in what order.
    desk.project->Reminders.Subscribe(&changed, [&changed](TNamedObject* record, int event) -> quint8 {
        if (event == leChanged) changed.append(static_cast<TReminder*>(record));
        return 0;
    });
    desk.project->OnTimer();
    // Both silent reminders ahead of the shown one run in this tick and each sends one change. The
    // daily one moves from 09:00 to 09:00 the next day, and the one-time mail ends at 0.
    QCOMPARE(changed, (QList<TReminder*>{launch, mail}));
    QCOMPARE(shown(launch->NextDue), u"2024-03-07 09:00:00"_s);
    QCOMPARE(mail->NextDue, 0.0);
    QCOMPARE(desk.project->ReminderMails.Count(), 1);
    QCOMPARE(desk.project->ReminderMails.Item(0)->Body, u"Water the plants"_s);
    QCOMPARE(desk.project->ReminderMails.Item(0)->Sender, "me@example.com"_ba);
    QCOMPARE(desk.last().SourceId, normal->ID);
    // The backup script is from the silent launch; the web address is the launch of the shown
    // normal reminder, which runs when it is shown.
    QCOMPARE(opened, (QStringList{u"/opt/backup.sh"_s, u"https://example.org/"_s}));
    // The silent one after the shown one waits for a later tick.
    QCOMPARE(shown(after->NextDue), u"2024-03-06 09:50:00"_s);
    // The pop-up is still busy, yet the waiting silent reminder runs now and moves a day. Silent
    // ones do not need a free pop-up, and Shown stays at 1.
    desk.project->OnTimer();
    QCOMPARE(shown(after->NextDue), u"2024-03-07 09:50:00"_s);
    QCOMPARE(desk.popup.Shown.size(), 1);
}

void TestProjectTick::silentModeWithoutActionIsShown()
{
    Desk desk;
    TReminder* reminder =
        desk.add(rkOnce, u"2024-03-06 09:00:00"_s, "SilentMode=TRUE\r\nSendEmail=FALSE\r\n"_ba);
    desk.project->OnTimer();
    QCOMPARE(desk.popup.Shown.size(), 1);
    QCOMPARE(desk.last().SourceId, reminder->ID);
}

void TestProjectTick::pausedBusyOrMissingPopupShowsNothing()
{
    Desk desk;
    TReminder* normal = desk.add(rkOnce, u"2024-03-06 09:00:00"_s);
    TReminder* silent = desk.add(rkDaily, u"2024-03-06 09:00:00"_s, kSilentLaunch);
    desk.participant(u"2024-03-08 00:00:00"_s, u"2024-03-05 00:00:00"_s);
    // While paused nothing is shown, but the silent daily reminder still runs and moves to the
    // next day. The view is asked once for tray icon 1.
    desk.project->SetPaused(true);
    desk.project->OnTimer();
    QVERIFY(desk.popup.Shown.isEmpty());
    QCOMPARE(shown(silent->NextDue), u"2024-03-07 09:00:00"_s);
    QCOMPARE(desk.view.TrayIcons, QList<int>{1});

    desk.project->SetPaused(false);
    // With no sink, ticks show nothing and a direct show call reports kNotificationBusy, as for an
    // occupied pop-up.
    desk.project->SetNotificationSink(nullptr);
    desk.project->OnTimer();
    QVERIFY(desk.popup.Shown.isEmpty());
    QCOMPARE(desk.project->ShowReminderNotification(normal), kNotificationBusy);

    desk.project->SetNotificationSink(&desk.popup);
    // A null record is reported as kNoRecordToShow by both show calls, whatever the pop-up's
    // state.
    QCOMPARE(desk.project->ShowReminderNotification(nullptr), kNoRecordToShow);
    QCOMPARE(desk.project->ShowHolidayNotification(nullptr), kNoRecordToShow);
    desk.project->OnTimer();
    QCOMPARE(desk.last().SourceId, normal->ID);
    // The reminder is shown only now, and showing does not change its due time.
    QCOMPARE(shown(normal->NextDue), u"2024-03-06 09:00:00"_s);
}

void TestProjectTick::participantsAfterReminders()
{
    Desk desk;
    // A participant whose Names are only a blank has nobody to congratulate and is never shown,
    // though its notice time has passed.
    THoliminder* empty = desk.participant(u"2024-03-08 00:00:00"_s, u"2024-03-05 00:00:00"_s, u" "_s);
    THoliminder* ann = desk.participant(u"2024-03-09 00:00:00"_s, u"2024-03-06 00:00:00"_s);
    TReminder* reminder = desk.add(rkOnce, u"2024-03-06 09:00:00"_s);
    desk.project->OnTimer();
    // The due reminder is shown before the participants; only after it is completed does the next
    // tick reach a participant.
    QCOMPARE(desk.last().SourceId, reminder->ID);
    desk.popup.press(*desk.project, naComplete);
    desk.project->OnTimer();
    QCOMPARE(desk.last().SourceId, ann->ID);
    QVERIFY(empty->ID != ann->ID);
    QCOMPARE(desk.popup.Shown.size(), 2);
}

// A tick with nothing due skips the reminders until the list reports a change; every change that
// can make one due is seen by the very next tick.
void TestProjectTick::changedRemindersAreSeenAtOnce()
{
    // PlanTick is called directly here so the choice can be checked without showing anything. The
    // later reminder is not due at 10:00, and the list's earliest due time is 11:00.
    Desk desk;
    TReminder* later = desk.add(rkOnce, u"2024-03-06 11:00:00"_s);
    QVERIFY(desk.project->PlanTick(Clock::Now(), true).ShowsNothing());
    QCOMPARE(EarliestReminderDue(desk.project->Reminders), at(u"2024-03-06 11:00:00"_s));

    later->NextDue = at(u"2024-03-06 09:59:00"_s);
    // NextDue was changed in place; this notification makes the project take the new time into
    // account, and the very next plan picks the reminder.
    desk.project->Reminders.Notify(later, leChanged);
    QCOMPARE(desk.project->PlanTick(Clock::Now(), true).Reminder, later);

    later->Enabled = 0;
    desk.project->Reminders.Notify(later, leChanged);
    QVERIFY(desk.project->PlanTick(Clock::Now(), true).ShowsNothing());
    // A disabled reminder has no due time, so the earliest due time becomes kNeverDue.
    QCOMPARE(EarliestReminderDue(desk.project->Reminders), kNeverDue);

    // Adding a record sends its own event, so no explicit Notify is needed before the plan sees
    // it.
    TReminder* added = desk.add(rkOnce, u"2024-03-06 09:30:00"_s);
    QCOMPARE(desk.project->PlanTick(Clock::Now(), true).Reminder, added);

    // Time passing alone makes the later one due.
    later->Enabled = 1;
    // Re-enabling and then removing the added reminder leaves only the 11:00 one, so the plan is
    // empty again.
    desk.project->Reminders.Notify(later, leChanged);
    desk.project->Reminders.Remove(added);
    later->NextDue = at(u"2024-03-06 11:00:00"_s);
    desk.project->Reminders.Notify(later, leChanged);
    QVERIFY(desk.project->PlanTick(Clock::Now(), true).ShowsNothing());
    // At exactly 11:00 the reminder is due: a due time equal to now counts, while one second later
    // does not, as in dueRemindersOneAtATime.
    Clock::setNow(at(u"2024-03-06 11:00:00"_s));
    QCOMPARE(desk.project->PlanTick(Clock::Now(), true).Reminder, later);
}

// The same for the participants: the earliest notice is kept until their list reports a change.
void TestProjectTick::changedParticipantsAreSeenAtOnce()
{
    // The notice on 2024-03-09 is three days after now, so nothing is due yet, and that notice is
    // the earliest time a participant can come due.
    Desk desk;
    THoliminder* later = desk.participant(u"2024-03-12 00:00:00"_s, u"2024-03-09 00:00:00"_s);
    QVERIFY(desk.project->PlanTick(Clock::Now(), true).ShowsNothing());
    QCOMPARE(EarliestHoliminderDue(desk.project->Holiminders), at(u"2024-03-09 00:00:00"_s));

    later->NotifyAt = at(u"2024-03-06 00:00:00"_s);
    // Moving the notice to today and notifying makes the participant due at once.
    desk.project->Holiminders.Notify(later, leChanged);
    QCOMPARE(desk.project->PlanTick(Clock::Now(), true).Holiminder, later);

    // Nobody left to congratulate: not due, whatever its notice.
    later->Names = u" "_s;
    desk.project->Holiminders.Notify(later, leChanged);
    QVERIFY(desk.project->PlanTick(Clock::Now(), true).ShowsNothing());
    // Blank names make the participant never due, so the earliest time becomes kNeverDue.
    QCOMPARE(EarliestHoliminderDue(desk.project->Holiminders), kNeverDue);

    // A participant added with a past notice is due at once; removing it empties the plan again.
    THoliminder* added = desk.participant(u"2024-03-07 00:00:00"_s, u"2024-03-04 00:00:00"_s);
    QCOMPARE(desk.project->PlanTick(Clock::Now(), true).Holiminder, added);
    desk.project->Holiminders.Remove(added);
    QVERIFY(desk.project->PlanTick(Clock::Now(), true).ShowsNothing());

    // Time passing alone makes a participant due.
    later->Names = u"Ann"_s;
    // Restoring names and a future notice makes the plan empty until the clock reaches that
    // notice.
    later->NotifyAt = at(u"2024-03-09 00:00:00"_s);
    desk.project->Holiminders.Notify(later, leChanged);
    QVERIFY(desk.project->PlanTick(Clock::Now(), true).ShowsNothing());
    Clock::setNow(at(u"2024-03-09 00:00:00"_s));
    QCOMPARE(desk.project->PlanTick(Clock::Now(), true).Holiminder, later);
}

void TestProjectTick::planTickHasNoSideEffects()
{
    Desk desk;
    // The silent mail reminder is due before the normal one with a launch, and a participant is
    // due as well.
    TReminder* silent = desk.add(rkDaily, u"2024-03-06 09:00:00"_s, kSilentMail);
    TReminder* normal =
        desk.add(rkOnce, u"2024-03-06 09:30:00"_s, "EnableLaunch=TRUE\r\nLaunchFile=/x\r\n"_ba);
    THoliminder* participant = desk.participant(u"2024-03-08 00:00:00"_s, u"2024-03-05 00:00:00"_s);
    // Planning only lists what would happen: the silent reminders and the one to show. The checks
    // that follow show that no due time moved, nothing was opened, no mail was queued and no
    // pop-up appeared.
    const TTickPlan plan = desk.project->PlanTick(Clock::Now(), true);
    QCOMPARE(plan.SilentReminders, QList<TReminder*>{silent});
    QCOMPARE(plan.Reminder, normal);
    QCOMPARE(shown(silent->NextDue), u"2024-03-06 09:00:00"_s);
    QVERIFY(opened.isEmpty());
    QCOMPARE(desk.project->ReminderMails.Count(), 0);
    QVERIFY(desk.popup.Shown.isEmpty());
    // Paused, no notification would start; later, the reminders would be done with.
    desk.project->Paused = true;
    // Paused, the plan shows nothing at all.
    QVERIFY(desk.project->PlanTick(Clock::Now(), true).ShowsNothing());
    desk.project->Paused = false;
    normal->Enabled = 0;
    // With the normal reminder disabled, the participant is next in line; the same call with false
    // plans nothing.
    QCOMPARE(desk.project->PlanTick(Clock::Now(), true).Holiminder, participant);
    QVERIFY(desk.project->PlanTick(Clock::Now(), false).ShowsNothing());
}

void TestProjectTick::reminderActions_data()
{
    // Each row presses one action on a freshly shown reminder and gives the expected outcome.
    // random is the value queued for the random source, -1 meaning none. nextDue is the formatted
    // due time, "0" when done.
    QTest::addColumn<qint32>("kind");
    QTest::addColumn<qint32>("code");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<qint32>("random");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("nextDue"); // "gone" when the reminder was removed
    QTest::addColumn<qint32>("enabled");
    QTest::addColumn<int>("edits");

    // Delays in the rows count from now, not from the due time: "in 10 minutes" leads to 10:10,
    // and "in a month" to 10:00 on 2024-04-06.
    const QString due = u"2024-03-06 09:00:00"_s; // now is 10:00
    QTest::newRow("OK, once") << qint32(rkOnce) << 2 << true << -1 << true << u"0"_s << 1 << 0;
    QTest::newRow("OK, daily") << qint32(rkDaily) << 2 << true << -1 << true << u"2024-03-07 09:00:00"_s << 1
                               << 0;
    QTest::newRow("Edit") << qint32(rkOnce) << 3 << true << -1 << true << due << 1 << 1;
    QTest::newRow("Disable") << qint32(rkOnce) << 4 << true << -1 << true << due << 0 << 0;
    QTest::newRow("Remove, yes") << qint32(rkOnce) << 5 << true << -1 << true << u"gone"_s << 1 << 0;
    QTest::newRow("Remove, no") << qint32(rkOnce) << 5 << false << -1 << false << due << 1 << 0;
    QTest::newRow("in 10 minutes") << qint32(rkDaily) << 110 << true << -1 << true << u"2024-03-06 10:10:00"_s
                                   << 1 << 0;
    // The queued random value 45 appears as the minutes of the expected 13:45.
    QTest::newRow("afternoon") << qint32(rkOnce) << 170 << true << 45 << true << u"2024-03-06 13:45:00"_s << 1
                               << 0;
    QTest::newRow("tomorrow morning")
        << qint32(rkOnce) << 240 << true << 0 << true << u"2024-03-07 09:00:00"_s << 1 << 0;
    QTest::newRow("in a month") << qint32(rkYearly) << 800 << true << -1 << true << u"2024-04-06 10:00:00"_s
                                << 1 << 0;
    // An unknown code still closes the pop-up and sends one change, and the row expects 0 as the
    // due time even for a daily reminder, unlike the OK row for a daily one.
    QTest::newRow("unknown code") << qint32(rkDaily) << 999 << true << -1 << true << u"0"_s << 1 << 0;
}

void TestProjectTick::reminderActions()
{
    QFETCH(qint32, kind);
    QFETCH(qint32, code);
    QFETCH(bool, confirm);
    QFETCH(qint32, random);
    QFETCH(bool, closes);
    QFETCH(QString, nextDue);
    QFETCH(qint32, enabled);
    QFETCH(int, edits);

    Desk desk;
    desk.view.ConfirmAnswer = confirm;
    TReminder* reminder = desk.add(kind, u"2024-03-06 09:00:00"_s);
    const qint32 id = reminder->ID;
    // The reminder is due an hour before now, so this tick shows it and press has a notification
    // to act on.
    desk.project->OnTimer();
    QCOMPARE(desk.popup.Current->SourceId, id);
    int changes = 0;
    // Subscribed only after the tick, so the change counter sees just what the action does.
    desk.project->Reminders.Subscribe(&changes, [&changes](TNamedObject*, int event) -> quint8 {
        changes += event == leChanged;
        return 0;
    });
    // Only rows that need a random value queue one; cleanup empties the queue afterwards.
    if (random >= 0) Random::queueForTests({random});
    QCOMPARE(desk.popup.press(*desk.project, code), closes);
    QCOMPARE(desk.view.Edits.size(), edits);
    // Only a removal asks the window to confirm.
    QCOMPARE(desk.view.Questions.size(), code == naDelete ? 1 : 0);
    if (nextDue == u"gone"_s) {
        QVERIFY(!desk.project->Reminders.ById(id));
        // Removing the shown reminder closes its pop-up through CloseNotification, so Closed holds
        // its id.
        QCOMPARE(desk.popup.Closed, QList<qint32>{id});
        return;
    }
    QCOMPARE(desk.project->Reminders.ById(id), reminder);
    QCOMPARE(shown(reminder->NextDue), nextDue);
    QCOMPARE(reminder->Enabled, enabled);
    // Edit and remove send no leChanged event: an edit is handed to the window, and a declined
    // removal changes nothing. Every other action sends exactly one.
    QCOMPARE(changes, code == naEdit || code == naDelete ? 0 : 1);
    QCOMPARE(desk.popup.Current.has_value(), !closes);
}

void TestProjectTick::holidayOkBeforeTheDayThenOnTheDay()
{
    // Set before the Desk is built, so the project starts on the participant's notice day, three
    // days before the birthday.
    Clock::setNow(at(u"2024-03-05 07:00:00"_s));
    Desk desk;
    THoliminder* birthday = desk.participant(u"2024-03-08 00:00:00"_s, u"2024-03-05 00:00:00"_s);
    desk.project->OnTimer();
    // Before the day itself the notification offers only OK.
    QCOMPARE(buttons(desk.last()), QStringList{u"OK"_s});
    QVERIFY(desk.popup.press(*desk.project, TActionSpec::Parse(desk.last().Actions[0]).Code));
    // OK before the day moves the notice to the day itself at midnight, so nothing shows at
    // 23:59:59 on the eve.
    QCOMPARE(shown(birthday->NotifyAt), u"2024-03-08 00:00:00"_s);
    Clock::setNow(at(u"2024-03-07 23:59:59"_s));
    desk.project->OnTimer();
    QCOMPARE(desk.popup.Shown.size(), 1);

    Clock::setNow(at(u"2024-03-08 00:00:00"_s));
    desk.project->OnTimer();
    QCOMPARE(desk.popup.Shown.size(), 2);
    // On the day the notification says "Today:" and also offers the congratulation button.
    QCOMPARE(buttons(desk.last()), (QStringList{u"Congratulate..."_s, u"OK"_s}));
    QVERIFY(desk.last().Html.contains(u"Today:"_s));
    // The close button sends code 7 as well: done for good on the day.
    QVERIFY(desk.popup.press(*desk.project, desk.last().CloseCode));
    // Pressing on the day itself ends the participant, NotifyAt 0, so no later tick shows it.
    QCOMPARE(birthday->NotifyAt, 0.0);
    desk.project->OnTimer();
    QCOMPARE(desk.popup.Shown.size(), 2);
}

void TestProjectTick::holidayOkFirstAnsweredOnTheDay()
{
    // Left unanswered until the day itself: "OK" is then final.
    Desk desk;
    // Notice three days before a birthday that falls today.
    THoliminder* birthday = desk.participant(u"2024-03-06 00:00:00"_s, u"2024-03-03 00:00:00"_s);
    desk.project->OnTimer();
    QVERIFY(desk.popup.press(*desk.project, naHolidayComplete));
    QCOMPARE(birthday->NotifyAt, 0.0);
}

void TestProjectTick::holidayCongratulate()
{
    Desk desk;
    THoliminder* birthday = desk.participant(u"2024-03-06 00:00:00"_s, u"2024-03-03 00:00:00"_s);
    desk.project->OnTimer();
    // Congratulating both ends the participant and asks the window to open the congratulation for
    // it.
    QVERIFY(desk.popup.press(*desk.project, naHolidayCongratulate));
    QCOMPARE(birthday->NotifyAt, 0.0);
    QCOMPARE(desk.view.Congratulations, QList<THoliminder*>{birthday});
}

void TestProjectTick::actionsOnOtherRecords()
{
    Desk desk;
    THoliminder* birthday = desk.participant(u"2024-03-08 00:00:00"_s, u"2024-03-05 00:00:00"_s);
    const TDateTime notifyAt = birthday->NotifyAt;
    // Reminder actions sent to a participant's id return false and leave its notice unchanged.
    QVERIFY(!desk.project->HandleNotificationAction(birthday->ID, naComplete));
    QVERIFY(!desk.project->HandleNotificationAction(birthday->ID, dc10Minutes));
    QCOMPARE(birthday->NotifyAt, notifyAt);
    // For an id of no record, the holiday actions still return true, so a stale pop-up closes. No
    // congratulation is requested, and a reminder action returns false.
    QVERIFY(desk.project->HandleNotificationAction(12345, naHolidayComplete));
    QVERIFY(desk.project->HandleNotificationAction(12345, naHolidayCongratulate));
    QVERIFY(!desk.project->HandleNotificationAction(12345, naComplete));
    QVERIFY(desk.view.Congratulations.isEmpty());
    // Without a window to ask, a reminder is not removed.
    TReminder* reminder = desk.add(rkOnce, u"2024-03-06 09:00:00"_s);
    // Without a window the removal cannot be confirmed, so it returns false and the reminder
    // stays. Edit still returns true.
    desk.project->SetView(nullptr);
    QVERIFY(!desk.project->HandleNotificationAction(reminder->ID, naDelete));
    QVERIFY(desk.project->HandleNotificationAction(reminder->ID, naEdit));
    QCOMPARE(desk.project->Reminders.Count(), 1);
}

void TestProjectTick::removedRecordsClosePopup()
{
    Desk desk;
    TReminder* reminder = desk.add(rkOnce, u"2024-03-06 09:00:00"_s);
    THoliminder* participant = desk.participant(u"2024-03-08 00:00:00"_s, u"2024-03-05 00:00:00"_s);
    desk.project->OnTimer();
    const qint32 reminderId = reminder->ID;
    // Removing the shown reminder closes its pop-up, so the next tick can show the participant.
    desk.project->Reminders.Remove(reminder);
    QCOMPARE(desk.popup.Closed, QList<qint32>{reminderId});
    desk.project->OnTimer();
    QCOMPARE(desk.last().SourceId, participant->ID);
    const qint32 participantId = participant->ID;
    desk.project->Holiminders.Remove(participant);
    QCOMPARE(desk.popup.Closed, (QList<qint32>{reminderId, participantId}));

    auto* letter = new TGreeting;
    desk.project->Greetings.Add(letter);
    TNotification notice;
    notice.SourceId = letter->ID;
    // A notification for a greeting is put on the pop-up directly; removing the greeting closes it
    // too, and the pop-up is free again.
    desk.popup.ShowNotification(notice);
    desk.project->Greetings.Remove(letter);
    QCOMPARE(desk.popup.Closed.size(), 3);
    QVERIFY(desk.popup.IsFree());
}

void TestProjectTick::pastStartMovesToNextOccurrence()
{
    Desk desk;
    // As the editor saves a new reminder: NextDue = Start.
    const auto added = [&desk](qint32 kind, const QString& start) {
        auto* reminder = new TReminder;
        reminder->Kind = kind;
        reminder->Enabled = 1;
        reminder->Start = at(start);
        reminder->NextDue = reminder->Start;
        desk.project->Reminders.Add(reminder);
        return reminder;
    };
    TReminder* daily = added(rkDaily, u"2024-03-01 08:00:00"_s);
    TReminder* once = added(rkOnce, u"2024-03-01 08:00:00"_s);
    TReminder* future = added(rkDaily, u"2024-03-06 10:00:01"_s);
    // A daily reminder that starts in the past moves to its next time after now: 08:00 on
    // 2024-03-06 has passed at 10:00, so it becomes 08:00 the next day.
    QCOMPARE(shown(daily->NextDue), u"2024-03-07 08:00:00"_s);
    // A one-time reminder keeps its past time and is due at once; a start one second in the future
    // stays as it is.
    QCOMPARE(shown(once->NextDue), u"2024-03-01 08:00:00"_s);
    QCOMPARE(shown(future->NextDue), u"2024-03-06 10:00:01"_s);
    desk.project->OnTimer();
    QCOMPARE(desk.last().SourceId, once->ID); // a one-time reminder in the past is shown at once

    // An edit that leaves NextDue = Start in the past moves on as well; another NextDue stays.
    daily->Start = at(u"2024-03-05 07:00:00"_s);
    // An edit that again sets NextDue to a past Start moves on: from 07:00 on 2024-03-05, 07:00 on
    // 03-06 has already passed, giving 07:00 on 2024-03-07.
    daily->NextDue = daily->Start;
    desk.project->Reminders.Notify(daily, leChanged);
    QCOMPARE(shown(daily->NextDue), u"2024-03-07 07:00:00"_s);
    // A NextDue different from Start is kept, even though it is in the past.
    daily->NextDue = at(u"2024-03-06 09:00:00"_s);
    desk.project->Reminders.Notify(daily, leChanged);
    QCOMPARE(shown(daily->NextDue), u"2024-03-06 09:00:00"_s);
}

void TestProjectTick::personChangesRebuildParticipants()
{
    Desk desk;
    TProject& project = *desk.project;
    auto* ann = new TIdentity;
    ann->Name = "k1"_ba;
    ann->DisplayName = u"Ann"_s;
    ann->Birthday = at(u"1990-03-11 00:00:00"_s);
    // Adding a person with a birthday on 03-11, five days after now, makes one participant named
    // after that person.
    project.Persons.Add(ann);
    QCOMPARE(project.Holiminders.Count(), 1);
    QCOMPARE(project.Holiminders.Item(0)->Names, u"Ann"_s);

    ann->Birthday = at(u"1990-06-11 00:00:00"_s);
    // A birthday moved to June takes the participant away at once.
    project.Persons.Notify(ann, leChanged);
    QCOMPARE(project.Holiminders.Count(), 0);

    // A bulk change (an import, a restore, removing several persons) rebuilds once, at its end:
    // inside it nothing changes, and afterwards no deleted person is left to congratulate.
    project.Persons.BeginUpdate();
    // Inside BeginUpdate/EndUpdate changes are held back; the participants are rebuilt once at
    // EndUpdate.
    ann->Birthday = at(u"1990-03-11 00:00:00"_s);
    project.Persons.Notify(ann, leChanged);
    QCOMPARE(project.Holiminders.Count(), 0);
    project.Persons.EndUpdate();
    QCOMPARE(project.Holiminders.Count(), 1);

    project.Persons.Remove(ann);
    // Removing the person removes the participant too.
    QCOMPARE(project.Holiminders.Count(), 0);
}

void TestProjectTick::wholeDayOfAUser()
{
    // Starts five seconds before the first regular tick.
    Clock::setNow(at(u"2024-03-10 06:59:55"_s)); // a Sunday morning; the program starts
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(u"common"_s);
    const TProjectPaths paths = TProjectPaths::InFolders(dir.path(), dir.filePath(u"common"_s));
    {
        // The files are written in this block, so the lists are destroyed before the project loads
        // them.
        TIdentityList persons;
        persons.KeepBackup = true;
        auto* ann = new TIdentity;
        ann->Name = "ann"_ba;
        ann->DisplayName = u"Ann"_s;
        ann->Birthday = at(u"1990-03-13 00:00:00"_s);
        persons.Add(ann);
        auto* cid = new TIdentity;
        cid->Name = "cid"_ba;
        cid->DisplayName = u"Cid"_s;
        cid->Email = "cid@example.org"_ba;
        cid->Holidays = "5=+"_ba;
        persons.Add(cid);
        persons.SaveToFile(paths.People);

        THolidayList calendar;
        // Only Test Day comes up in the coming days; Far Day, at the end of April, is outside the
        // window.
        for (const auto& [id, rule, title] :
             {std::tuple{5, "12.3", u"Test Day"_s}, {6, "30.4", u"Far Day"_s}}) {
            auto* holiday = new THoliday;
            holiday->ID = id;
            holiday->Name = QByteArray::number(id);
            holiday->Rule = rule;
            holiday->Title = title;
            holiday->Category = "Professional"_ba;
            calendar.Add(holiday);
        }
        calendar.SaveToFile(paths.Calendar);

        TReminderList reminders;
        reminders.KeepBackup = true;
        // Builds an enabled reminder with separate start and next times and all seven days
        // allowed.
        const auto add = [&reminders](qint32 kind, const char* start, const char* next, const QString& text,
                                      const QByteArray& options) {
            auto* r = new TReminder;
            r->Name = text.toLatin1();
            r->Text = text;
            r->Kind = kind;
            r->Enabled = 1;
            r->Start = at(QString::fromLatin1(start));
            r->NextDue = at(QString::fromLatin1(next));
            r->Days = "1234567"_ba;
            r->Options = options;
            reminders.Add(r);
        };
        add(rkOnce, "2024-03-10 08:00:00", "2024-03-10 08:00:00", u"Dentist"_s, {});
        add(rkDaily, "2024-01-01 09:30:00", "2024-03-10 09:30:00", u"Stand-up"_s, {});
        add(rkDaysOfWeek, "2024-01-01 12:00:00", "2024-03-10 12:00:00", u"Backup"_s, kSilentMail);
        reminders.SaveToFile(paths.Reminders);
    }

    TOptionsList settings;
    SetOption(settings, "Sender"_ba, "me@example.com"_ba);
    TProjectOptions options;
    options.Settings = &settings;
    TProject project(paths, options);
    FakePopup popup;
    FakeView view;
    TDelayMenu menu = DefaultDelayMenu();
    project.SetNotificationSink(&popup);
    project.SetView(&view);
    // The main window saves each list after every change outside a bulk update.
    QStringList saves;
    // The subscribers save a list on each change outside a bulk update and record which list was
    // saved. These saves are what the restarted project reads at the end.
    project.Reminders.Subscribe(&saves, [&](TNamedObject*, int event) -> quint8 {
        if ((event == leChanged || event == leRemoved) && !project.Reminders.IsUpdating() &&
            project.SaveReminders())
            saves.append(u"reminders"_s);
        return 0;
    });
    project.Holiminders.Subscribe(&saves, [&](TNamedObject*, int event) -> quint8 {
        if ((event == leChanged || event == leAdded) && !project.Holiminders.IsUpdating() &&
            project.SaveHoliminders())
            saves.append(u"holiminders"_s);
        return 0;
    });
    QVERIFY(project.LoadPersons());
    QVERIFY(project.LoadReminders());
    QVERIFY(!project.LoadHoliminders()); // no holidays.tmp yet
    QVERIFY(project.LoadHolidays());
    project.DelayMenu = &menu;
    // Before any tick the timer still has its first, short interval.
    QCOMPARE(project.Timer.interval(), 5000);
    TReminder* dentist = project.Reminders.Item(0);
    TReminder* standup = project.Reminders.Item(1);
    TReminder* backup = project.Reminders.Item(2);
    // Both participants come from the loaded persons and holidays; Ann is named on her birthday
    // and Cid on Test Day.
    QCOMPARE(project.Holiminders.Count(), 2); // Ann's birthday and Test Day; Far Day is too far
    THoliminder* birthday = project.Holiminders.Item(0);
    THoliminder* testDay = project.Holiminders.Item(1);
    QCOMPARE(birthday->Names, u"Ann"_s);
    QCOMPARE(testDay->Names, u"Cid"_s);

    // One tick at the given time; true when it showed a notification.
    bool timerKeptRunning = true;
    // Moves the clock, ticks once, and returns whether a new notification appeared. It also keeps
    // track of whether the timer has stayed active at 15000 ms after every tick.
    const auto tickAt = [&](const char* time) {
        Clock::setNow(at(QString::fromLatin1(time)));
        const qsizetype before = popup.Shown.size();
        project.OnTimer();
        timerKeptRunning = timerKeptRunning && project.Timer.isActive() && project.Timer.interval() == 15000;
        return popup.Shown.size() > before;
    };

    // 07:00 — both holidays are due three days ahead: the birthday first, with "OK" only.
    QVERIFY(tickAt("2024-03-10 07:00:00"));
    // At 07:00 both participants are due; the birthday, three days ahead, comes first.
    QCOMPARE(popup.Current->SourceId, birthday->ID);
    QVERIFY(popup.Current->Html.contains(u"In 3 days:"_s));
    QCOMPARE(buttons(*popup.Current), QStringList{u"OK"_s});
    QVERIFY(popup.press(project, naHolidayComplete));
    // Fifteen seconds later, one regular interval, the next participant is shown for Test Day, two
    // days ahead.
    QVERIFY(tickAt("2024-03-10 07:00:15"));
    QCOMPARE(popup.Current->SourceId, testDay->ID);
    QVERIFY(popup.Current->Html.contains(u"The day after tomorrow:"_s));
    QVERIFY(popup.press(project, naHolidayComplete));
    QVERIFY(!tickAt("2024-03-10 07:00:30"));

    // 08:00 — the dentist; "In 10 minutes", then "OK".
    QVERIFY(!tickAt("2024-03-10 07:59:59"));
    // One second before 08:00 nothing is due; at 08:00 the dentist is shown, and the menu offers a
    // month's delay.
    QVERIFY(tickAt("2024-03-10 08:00:00"));
    QCOMPARE(popup.Current->SourceId, dentist->ID);
    QVERIFY(popup.Current->Menu->IsOffered(dcMonth));
    QVERIFY(popup.press(project, dc10Minutes));
    // Ten minutes from the press at 08:00 gives 08:10, so 08:09:50 is still quiet.
    QCOMPARE(shown(dentist->NextDue), u"2024-03-10 08:10:00"_s);
    QVERIFY(!tickAt("2024-03-10 08:09:50"));
    QVERIFY(tickAt("2024-03-10 08:10:05"));
    QCOMPARE(popup.Current->SourceId, dentist->ID);
    QVERIFY(popup.press(project, naComplete));
    // Completing the one-time dentist reminder ends it with a due time of 0.
    QCOMPARE(dentist->NextDue, 0.0);

    // 09:30 — the stand-up, put off for an hour, then done until tomorrow.
    QVERIFY(tickAt("2024-03-10 09:30:10"));
    // Shown ten seconds late; the delay menu does not offer tomorrow morning here.
    QCOMPARE(popup.Current->SourceId, standup->ID);
    QVERIFY(!popup.Current->Menu->IsOffered(dcTomorrowMorning));
    QVERIFY(popup.press(project, dcHour));
    // An hour counts from the press at 09:30:10, giving 10:30:10.
    QCOMPARE(shown(standup->NextDue), u"2024-03-10 10:30:10"_s);
    QVERIFY(tickAt("2024-03-10 10:30:15"));
    QVERIFY(popup.press(project, naComplete));
    // Completing it returns to the schedule: 09:30 the next day, not counted from the press.
    QCOMPARE(shown(standup->NextDue), u"2024-03-11 09:30:00"_s);

    // 12:00 — the silent backup mail goes to the reminder-mail queue without a pop-up.
    QVERIFY(!tickAt("2024-03-10 12:00:05"));
    // The silent reminder runs without a pop-up, moves to 12:00 on Monday, and queues one mail.
    QCOMPARE(shown(backup->NextDue), u"2024-03-11 12:00:00"_s);
    QCOMPARE(project.ReminderMails.Count(), 1);
    TGreeting reminderWork;
    TSmtpSettings smtp;
    // The first call fills the work letter from the queue, with the recipient from the reminder's
    // options.
    project.ExchangeReminderMail(reminderWork, smtp);
    QCOMPARE(reminderWork.Recipient, "me@example.org"_ba);
    QCOMPARE(reminderWork.Subject, u"Pelora Reminder"_s);
    reminderWork.Status = gsSent;
    // Handing the same letter back with gsSent takes the queued mail off the queue and clears the
    // work letter's name.
    project.ExchangeReminderMail(reminderWork, smtp);
    QCOMPARE(project.ReminderMails.Count(), 0);
    QVERIFY(reminderWork.Name.isEmpty());

    // Monday 09:30 — the stand-up again; declining the removal keeps it and the pop-up.
    QVERIFY(tickAt("2024-03-11 09:30:05"));
    // The removal is declined, so press returns false and the pop-up stays; completing it then
    // moves the stand-up to Tuesday.
    view.ConfirmAnswer = false;
    QVERIFY(!popup.press(project, naDelete));
    QVERIFY(popup.Current);
    QVERIFY(popup.press(project, naComplete));
    QCOMPARE(shown(standup->NextDue), u"2024-03-12 09:30:00"_s);

    // Tuesday just after midnight — Test Day is today: the backup missed yesterday runs
    // silently, and the holiday comes back with "Congratulate...".
    QVERIFY(tickAt("2024-03-12 00:00:10"));
    // The backup was missed on Monday because no tick ran at noon. This tick runs it silently,
    // moves it to 12:00 on Tuesday and queues a new mail.
    QCOMPARE(shown(backup->NextDue), u"2024-03-12 12:00:00"_s);
    QCOMPARE(project.ReminderMails.Count(), 1);
    QCOMPARE(popup.Current->SourceId, testDay->ID);
    QVERIFY(popup.Current->Html.contains(u"Today:"_s));
    // On the day itself Test Day returns with both buttons, and congratulating ends it.
    QCOMPARE(buttons(*popup.Current), (QStringList{u"Congratulate..."_s, u"OK"_s}));
    QVERIFY(popup.press(project, naHolidayCongratulate));
    QCOMPARE(view.Congratulations, QList<THoliminder*>{testDay});
    QCOMPARE(testDay->NotifyAt, 0.0);

    // The congratulation dialog queues a letter for Cid; the first sender takes it.
    bool started = false;
    // The callbacks record the start and end of the sending sequence.
    bool finished = false;
    project.OnSendingStarted = [&started] { started = true; };
    project.OnSendingFinished = [&finished] { finished = true; };
    TIdentity* cid = project.FindPersonByNameHash(NameHash(u"Cid"_s));
    QVERIFY(cid);
    auto* greeting = new TGreeting;
    greeting->Name = MakeRecordKey();
    greeting->PersonKey = cid->Name;
    // The greeting names the person, the holiday by the number in the participant's Name, and the
    // occurrence date.
    greeting->HolidayId = testDay->Name.text().toInt();
    greeting->OccurrenceDate = testDay->Date;
    greeting->Recipient = cid->Email;
    greeting->Subject = u"Happy Test Day"_s;
    project.Greetings.Add(greeting);
    // The new greeting gets an ID above the participant's.
    QVERIFY(greeting->ID > testDay->ID);
    TGreeting work;
    // The first exchange starts sending and hands out Cid's letter; returning it as sent finishes
    // the run.
    project.ExchangeCongratulation(work, smtp);
    QVERIFY(started);
    QCOMPARE(work.Recipient, "cid@example.org"_ba);
    work.Status = gsSent;
    project.ExchangeCongratulation(work, smtp);
    QVERIFY(finished);
    // The sent greeting is recorded in the usage history for Cid, holiday 5 and 2024, and no
    // failure is kept.
    QVERIFY(project.UsageHistory->Contains("cid"_ba, 5, 2024));
    QVERIFY(project.SendFailures.isEmpty());

    // Wednesday — the stand-up comes before Ann's birthday, which is today.
    QVERIFY(tickAt("2024-03-13 09:30:05"));
    // Both are due at 09:30:05; the reminder is shown before the participant.
    QCOMPARE(popup.Current->SourceId, standup->ID);
    QVERIFY(popup.press(project, naComplete));
    QVERIFY(tickAt("2024-03-13 09:30:15"));
    QCOMPARE(popup.Current->SourceId, birthday->ID);
    // The birthday notification carries the holiday title in bold; OK on the day ends the
    // participant.
    QVERIFY(popup.Current->Html.contains(u"<b>Birthday</b>"_s));
    QVERIFY(popup.press(project, naHolidayComplete));
    QCOMPARE(birthday->NotifyAt, 0.0);
    QVERIFY(!tickAt("2024-03-13 09:30:30"));
    // The timer was active at the regular interval after every tick of the day.
    QVERIFY(timerKeptRunning);

    // Every change reached the files through the subscribers; the participants' state survives.
    QVERIFY(saves.contains(u"reminders"_s));
    // Both lists reached the files through the subscribers.
    QVERIFY(saves.contains(u"holiminders"_s));
    TProjectOptions quiet;
    quiet.StartTimer = false;
    quiet.ReadOnly = true;
    quiet.Settings = &settings;
    // A second project over the same files, read-only and without a timer, shows what was saved.
    TProject restarted(paths, quiet);
    QVERIFY(restarted.LoadPersons());
    QVERIFY(restarted.LoadReminders());
    QVERIFY(restarted.LoadHoliminders());
    restarted.LoadHolidays();
    // The stand-up's saved due time is Thursday 09:30, after Wednesday's completion.
    QCOMPARE(shown(restarted.Reminders.Item(1)->NextDue), u"2024-03-14 09:30:00"_s);
    // Test Day has passed and is gone. The birthday is kept with NotifyAt 0, so the restarted
    // project plans nothing.
    QCOMPARE(restarted.Holiminders.Count(), 1); // Test Day has passed
    QCOMPARE(restarted.Holiminders.Item(0)->NotifyAt, 0.0);
    QVERIFY(restarted.PlanTick(Clock::Now(), true).ShowsNothing());
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestProjectTick)
#include "testProjectTick.moc"
