// The project's lifecycle: what the constructor sets up, every load and save with its answer,
// start-up from an empty profile and from "users.dat" only, run-time identifiers, the proxy and
// pause seams, the mail exchange handlers' queue states, and the order of shutdown.

#include "app/unitCongratulation.h"
#include "app/unitHoliminderRebuild.h"
#include "app/unitNotifications.h"
#include "app/unitProject.h"
#include "data/unitUtf8.h"
#include "infra/unitUserText.h"
#include "infra/unitLog.h"
#include "infra/unitCrypt.h"
#include "infra/unitUsageHistory.h"
#include "model/unitOldIdentity.h"
#include "platform/platformCodePage.h"
#include "support/testSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Parses a fixture date text into TDateTime. A text that does not parse stops the whole run
// through qFatal, so a mistyped fixture never quietly becomes time zero.
TDateTime at(const QString& text)
{
    TDateTime value = 0;
    if (!DateTime::TryParse(text, value)) qFatal("bad test time %s", qPrintable(text));
    return value;
}

// One line per thing that happened, to check orders across fakes and lists.
QStringList journal;

// Stands in for a mail sender thread. Each call and the destructor append the sender's own name
// and the event to journal, so shutdownOrder can see that a sender is stopped before it is freed,
// and which sender goes first.
class FakeMailSender : public IMailSender {
public:
    explicit FakeMailSender(QString name) : mName(std::move(name)) {}
    ~FakeMailSender() override { journal.append(mName + u" freed"_s); }
    void Stop() override { journal.append(mName + u" stopped"_s); }
    void Abort() override { journal.append(mName + u" aborted"_s); }
    void Wake() override { journal.append(mName + u" woken"_s); }

private:
    QString mName;
};

// Records Stop and destruction in journal under one fixed name. It also keeps the last proxy and
// log path it was given, and ProxyCalls counts every SetProxy whether the proxy is on or off.
class FakeFeedbackSender : public IFeedbackSender {
public:
    ~FakeFeedbackSender() override { journal.append(u"feedback freed"_s); }
    void Stop() override { journal.append(u"feedback stopped"_s); }
    void SetProxy(const TProxySettings& proxy) override
    {
        Proxy = proxy;
        ++ProxyCalls;
    }
    void SetLogFile(const QString& path) override { LogFile = path; }
    TProxySettings Proxy;
    int ProxyCalls = 0;
    QString LogFile;
};

// Keeps the last proxy it received and counts calls. One apply with the proxy on and one with it
// off give Calls == 2, which shows the consumer is told about switching off too.
class FakeProxyConsumer : public IProxyConsumer {
public:
    void SetProxy(const TProxySettings& proxy) override
    {
        Proxy = proxy;
        ++Calls;
    }
    TProxySettings Proxy;
    int Calls = 0;
};

// Confirm always agrees. ShowTrayIcon appends each index in call order, so a sequence of pause
// changes can be compared as one list.
class FakeView : public IProjectView {
public:
    void ShowTrayIcon(int index) override { TrayIcons.append(index); }
    bool Confirm(const QString&) override { return true; }
    void RequestReminderEdit(TReminder*) override {}
    void RequestCongratulation(THoliminder*) override {}
    QList<int> TrayIcons;
};

// A temporary profile with its settings list; the project is made on demand.
struct Profile {
    // QTemporaryDir removes the folder and everything in it when the Profile is destroyed, so each
    // test starts from an empty profile.
    QTemporaryDir dir;
    TOptionsList settings;
    TProjectPaths paths;

    // The temporary folder is the data folder and its "common" subfolder is the second folder;
    // that subfolder has to exist before the paths are built from it.
    Profile()
    {
        QDir(dir.path()).mkpath(u"common"_s);
        paths = TProjectPaths::InFolders(dir.path(), dir.filePath(u"common"_s));
    }

    // The project keeps a pointer to this Profile's settings, so the Profile must outlive every
    // project made here. Each test declares its Profile first, which destroys it last. The
    // defaults give a running timer and a writable project.
    std::unique_ptr<TProject> project(bool startTimer = true, bool readOnly = false)
    {
        TProjectOptions options;
        options.StartTimer = startTimer;
        options.ReadOnly = readOnly;
        options.Settings = &settings;
        return std::make_unique<TProject>(paths, options);
    }
};

// Returns a new identity with no ID set; the list it is added to takes it over. An empty birthday
// text leaves Birthday at 0.
TIdentity* person(const QByteArray& key, const QString& name, const QString& birthday = {})
{
    auto* p = new TIdentity;
    p->Name = key;
    p->DisplayName = name;
    p->Birthday = birthday.isEmpty() ? 0 : at(birthday);
    return p;
}

// KeepBackup matches the project's own Persons list, which the constructor check shows keeps
// backups. An empty person list still writes the file, and emptyPeopleDatStillConsultsUsersDat
// relies on that.
void writePeople(const QString& path, const QList<TIdentity*>& persons)
{
    TIdentityList list;
    list.KeepBackup = true;
    for (TIdentity* p : persons)
        list.Add(p);
    list.SaveToFile(path);
}

// Writes users.dat with two people. Ann has a sex text and a birthday ten days after the fixed
// clock of 9 April 2024; Bob has neither. Their stored IDs 7 and 8 let the carry-over show that it
// hands out fresh identifiers instead.
void writeOldPeople(const QString& path)
{
    TOldIdentityList old;
    auto* ann = new TOldIdentity;
    ann->ID = 7;
    ann->Name = "0181a0001"_ba;
    ann->DisplayName = u"Ann"_s;
    ann->SexText = "Female"_ba;
    ann->Birthday = at(u"1990-04-19 00:00:00"_s);
    old.Add(ann);
    auto* bob = new TOldIdentity;
    bob->ID = 8;
    bob->Name = "0181a0002"_ba;
    bob->DisplayName = u"Bob"_s;
    old.Add(bob);
    old.SaveToFile(path);
}

// NextDue starts equal to Start, so any difference between them after a load comes from the
// project, not from the fixture. The key defaults to "r", so several reminders may share it.
TReminder* reminder(qint32 kind, const QString& start, const QByteArray& key = "r"_ba)
{
    auto* r = new TReminder;
    r->Name = key;
    r->Kind = kind;
    r->Enabled = 1;
    r->Start = at(start);
    r->NextDue = r->Start;
    return r;
}

TGreeting* letter(const QByteArray& key, qint32 held = 0)
{
    auto* g = new TGreeting;
    g->Name = key;
    g->PersonKey = "p-"_ba + key;
    g->HolidayId = 1;
    g->OccurrenceDate = at(u"2024-04-19 00:00:00"_s);
    g->Recipient = key + "@example.org"_ba;
    g->Held = held;
    return g;
}

// Returns the IDs in list order, so a comparison also checks the order.
QList<qint32> idsOf(const TNamedObjectList& list)
{
    QList<qint32> ids;
    for (int i = 0; i < list.Count(); ++i)
        ids.append(list.Items(i)->ID);
    return ids;
}

} // namespace

// QtTest calls initTestCase once, init before every test function and cleanupTestCase at the end.
// Each private slot below is one test, run in the order declared.
class TestProject : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void constructorSetsUpListsAndTimer();
    void timerCanStayOff();
    void everyAddedRecordGetsTheNextIdentifier();
    void startFromEmptyProfile();
    void startFromUsersDatOnly();
    void emptyPeopleDatStillConsultsUsersDat();
    void peopleDatKeepsStoredIdentifiers();
    void remindersLoadRenumbersAndMovesPastStarts();
    void saveDuringReminderLoadFailsAndKeepsTheFile();
    void savesAndLoadsRoundTrip();
    void changesAreWrittenAsTheyHappen();
    void failedSavesAnswerFalse();
    void damagedListFileIsLogged();
    void readOnlyProjectWritesNothing();
    void loadHolidaysFixesDatesAndRebuilds();
    void newDayRenewsCalendarAndParticipants();
    void busyCalendarIsLeftAlone();
    void damagedCalendarStillRebuilds();
    void proxySettingsReachBothConsumers();
    void pauseSwitchesTheTrayIcon();
    void findPersonByNameHash();
    void congratulationStartsFromThePersonsOwnText();
    void yearlessBirthdayIsCongratulatedWithoutAnAge();
    void shutdownOrder();

    void congratulationQueueStates();
    void congratulationHandlersMayRaise();
    void unknownResultIsIgnored();
    void reminderMailQueueStates();
};

void TestProject::initTestCase()
{
    // Code page 1252 and a clock fixed at 9 April 2024, 10:00, make every date calculation
    // predictable. For example, a 19 April birthday is 10 days away and a 15 May one is 36 days
    // away.
    QVERIFY(CodePage::setAnsiCodePage(1252));
    Clock::setNow(at(u"2024-04-09 10:00:00"_s));
}

void TestProject::init()
{
    // journal is shared by all fakes and outlives each test, so it is emptied first.
    journal.clear();
    // The clock is set again because newDayRenewsCalendarAndParticipants moves it forward, and
    // later tests assume 9 April.
    Clock::setNow(at(u"2024-04-09 10:00:00"_s));
}

void TestProject::cleanupTestCase()
{
    // Gives Clock back the real time once all tests are done.
    Clock::useSystemClock();
}

// A fresh project runs its timer every 5000 ms, keeps backups for persons and reminders only, and
// starts its counter at 0. It has no sender until one is assigned, while UsageHistory already
// exists after construction.
void TestProject::constructorSetsUpListsAndTimer()
{
    Profile profile;
    auto project = profile.project();
    QVERIFY(project->Timer.isActive());
    QCOMPARE(project->Timer.interval(), 5000);
    QVERIFY(project->Persons.KeepBackup);
    QVERIFY(project->Reminders.KeepBackup);
    QVERIFY(!project->Holidays.KeepBackup);
    QVERIFY(!project->Holiminders.KeepBackup);
    QCOMPARE(project->IdCounter, 0);
    QVERIFY(!project->Paused);
    QVERIFY(!project->DelayMenu);
    QVERIFY(project->SendFailures.isEmpty());
    QVERIFY(project->UsageHistory);
    QVERIFY(!project->CongratulationSender && !project->ReminderMailSender && !project->FeedbackSender);
}

// Calling OnTimer directly runs one tick without starting the timer that was left off.
void TestProject::timerCanStayOff()
{
    Profile profile;
    auto project = profile.project(false);
    QVERIFY(!project->Timer.isActive());
    project->OnTimer();
    QVERIFY(!project->Timer.isActive());
}

// Traced: the first reminder takes 1, the participant's preset 99 is replaced by 2, the greeting
// takes 3, the person 4 and the second reminder 5. ReminderMails and Holidays keep the IDs they
// came with and do not advance the counter, which ends at 5.
void TestProject::everyAddedRecordGetsTheNextIdentifier()
{
    Profile profile;
    auto project = profile.project(false);
    // A later subscriber (the main window) already sees the new identifier.
    QList<qint32> seenByLater;
    // This subscriber registers after the project's own, yet leAdded already carries the new ID,
    // so numbering happens before any subscriber is told.
    project->Reminders.Subscribe(&seenByLater, [&seenByLater](TNamedObject* record, int event) -> quint8 {
        if (event == leAdded) seenByLater.append(record->ID);
        return 0;
    });
    project->Reminders.Add(reminder(rkOnce, u"2024-05-01 10:00:00"_s));
    auto* participant = new THoliminder;
    participant->ID = 99;
    participant->Name = "2"_ba; // the reserved key, so the rebuild the person causes keeps it
    participant->Date = Clock::Today() + 1;
    project->Holiminders.Add(participant);
    project->Greetings.Add(letter("g1"_ba));
    project->Persons.Add(person("k1"_ba, u"Ann"_s));
    project->Reminders.Add(reminder(rkOnce, u"2024-05-01 10:00:00"_s));

    // Its preset ID must survive, because mails queued for reminders are not numbered from the
    // counter.
    auto* mail = new TGreeting;
    mail->ID = 12345;
    project->ReminderMails.Add(mail);
    auto* holiday = new THoliday;
    holiday->ID = 5;
    project->Holidays.Add(holiday);

    QCOMPARE(idsOf(project->Reminders), (QList<qint32>{1, 5}));
    QCOMPARE(seenByLater, (QList<qint32>{1, 5}));
    QCOMPARE(idsOf(project->Holiminders), QList<qint32>{2});
    QCOMPARE(idsOf(project->Greetings), QList<qint32>{3});
    QCOMPARE(idsOf(project->Persons), QList<qint32>{4});
    QCOMPARE(mail->ID, 12345);
    QCOMPARE(holiday->ID, 5);
    QCOMPARE(project->IdCounter, 5);
}

// With no files at all, every loader answers false and leaves its list empty. The folder listing
// shows that no loader creates a file on the way, and the timer keeps running.
void TestProject::startFromEmptyProfile()
{
    Profile profile;
    auto project = profile.project();
    QVERIFY(!project->LoadPersons()); // users.dat is looked for and not found
    QVERIFY(!project->LoadReminders());
    QVERIFY(!project->LoadHoliminders());
    QVERIFY(!project->LoadHolidays());
    QCOMPARE(project->Persons.Count(), 0);
    QCOMPARE(project->Reminders.Count(), 0);
    QCOMPARE(project->Holidays.Count(), 0);
    QCOMPARE(project->Holiminders.Count(), 0);
    QCOMPARE(QDir(profile.dir.path()).entryList(QDir::Files), QStringList());
    QVERIFY(project->Timer.isActive());
}

void TestProject::startFromUsersDatOnly()
{
    Profile profile;
    writeOldPeople(profile.paths.OldPeople);
    const QByteArray oldBytes = TestSupport::readFile(profile.paths.OldPeople);
    auto project = profile.project();
    // The main window saves after each person added outside a bulk update, and at a bulk
    // update's end: the carry-over is one bulk update, written once.
    QList<bool> saves;
    // Acts like the main window. Events raised while the list itself is loading or saving are
    // ignored, so a save does not recurse into itself. A single save at leEndUpdate shows the
    // whole carry-over is one bulk update.
    project->Persons.Subscribe(&saves, [&](TNamedObject*, int event) -> quint8 {
        if (project->Persons.Loading || project->Persons.Saving) return 0;
        if ((event == leAdded && !project->Persons.IsUpdating()) || event == leEndUpdate)
            saves.append(project->SavePersons());
        return 0;
    });
    QVERIFY(project->LoadPersons());
    QCOMPARE(project->Persons.Count(), 2);
    QCOMPARE(saves, (QList<bool>{true}));
    // The old sex text "Female" is turned into psFemale.
    QCOMPARE(project->Persons.Item(0)->Sex, qint32(psFemale));
    // New identifiers from the counter, not the old ones; the birthday participant in between.
    const qint32 annId = project->Persons.Item(0)->ID;
    const qint32 bobId = project->Persons.Item(1)->ID;
    // Ann takes the first counter value, 1. The birthday participant made for her takes a value
    // before Bob, so Bob's ID is higher and no person shares the participant's ID.
    QCOMPARE(annId, 1);
    QVERIFY(bobId > annId);
    QCOMPARE(project->Holiminders.Count(), 1);
    QCOMPARE(project->Holiminders.Item(0)->Names, u"Ann"_s);
    QVERIFY(!idsOf(project->Persons).contains(project->Holiminders.Item(0)->ID));
    // A byte comparison: the carry-over reads users.dat and never rewrites it.
    QCOMPARE(TestSupport::readFile(profile.paths.OldPeople), oldBytes);

    // A second project reads the people.dat written by the first project's save, instead of
    // carrying users.dat over again.
    auto second = profile.project(false);
    QVERIFY(second->LoadPersons());
    QCOMPARE(second->Persons.Count(), 2);
    QCOMPARE(second->Persons.Item(1)->DisplayName, u"Bob"_s);
    QCOMPARE(second->Persons.Item(1)->ID, bobId); // people.dat keeps what was saved
}

// A people.dat that exists but holds nobody does not stop the fallback, so both users.dat people
// are loaded.
void TestProject::emptyPeopleDatStillConsultsUsersDat()
{
    Profile profile;
    writePeople(profile.paths.People, {});
    QVERIFY(QFile::exists(profile.paths.People));
    writeOldPeople(profile.paths.OldPeople);
    auto project = profile.project(false);
    QVERIFY(project->LoadPersons());
    QCOMPARE(project->Persons.Count(), 2);
}

// A people.dat with persons wins over users.dat: only its two persons load, with their stored IDs
// 17 and 40. The counter stays 0 because nothing was numbered.
void TestProject::peopleDatKeepsStoredIdentifiers()
{
    Profile profile;
    TIdentity* ann = person("k1"_ba, u"Ann"_s, u"1990-04-19 00:00:00"_s);
    ann->ID = 17;
    TIdentity* bob = person("k2"_ba, u"Bob"_s);
    bob->ID = 40;
    writePeople(profile.paths.People, {ann, bob});
    writeOldPeople(profile.paths.OldPeople);
    auto project = profile.project(false);
    QVERIFY(project->LoadPersons());
    QCOMPARE(idsOf(project->Persons), (QList<qint32>{17, 40}));
    QCOMPARE(project->IdCounter, 0);
    // No rebuild while the persons load; that comes with the calendar.
    QCOMPARE(project->Holiminders.Count(), 0);
    // There is no calendar file, so LoadHolidays answers false. The rebuild still runs and makes
    // Ann's birthday participant, since 19 April is 10 days away.
    QVERIFY(!project->LoadHolidays());
    QCOMPARE(project->Holiminders.Count(), 1);
}

// Stored IDs are ignored on load: 70 and the two default IDs come back as 1, 2 and 3 in file
// order.
void TestProject::remindersLoadRenumbersAndMovesPastStarts()
{
    Profile profile;
    {
        TReminderList list;
        TReminder* daily = reminder(rkDaily, u"2024-04-01 08:00:00"_s, "daily"_ba);
        daily->ID = 70;
        list.Add(daily);
        list.Add(reminder(rkOnce, u"2024-04-01 08:00:00"_s, "once"_ba));
        TReminder* future = reminder(rkDaily, u"2024-04-20 08:00:00"_s, "future"_ba);
        list.Add(future);
        list.SaveToFile(profile.paths.Reminders);
    }
    auto project = profile.project(false);
    QVERIFY(project->LoadReminders());
    QCOMPARE(idsOf(project->Reminders), (QList<qint32>{1, 2, 3}));
    // The daily reminder began on 1 April at 08:00, before the fixed now of 9 April 10:00. The
    // load moves it to the next 08:00 after now, which is 10 April. The one-off reminder keeps its
    // past time, and the future daily one keeps 20 April.
    QCOMPARE(DateTime::Format(project->Reminders.Item(0)->NextDue), u"2024-04-10 08:00:00"_s);
    QCOMPARE(DateTime::Format(project->Reminders.Item(1)->NextDue), u"2024-04-01 08:00:00"_s);
    QCOMPARE(DateTime::Format(project->Reminders.Item(2)->NextDue), u"2024-04-20 08:00:00"_s);
}

// Each add during the load calls SaveReminders, which answers false while the load runs. The file
// keeps its bytes, and no .crc exists until a save made after the load.
void TestProject::saveDuringReminderLoadFailsAndKeepsTheFile()
{
    Profile profile;
    {
        TReminderList list;
        list.Add(reminder(rkOnce, u"2024-05-01 08:00:00"_s, "a"_ba));
        list.Add(reminder(rkOnce, u"2024-05-02 08:00:00"_s, "b"_ba));
        list.SaveToFile(profile.paths.Reminders);
    }
    const QByteArray before = TestSupport::readFile(profile.paths.Reminders);
    auto project = profile.project(false);
    QList<bool> saves;
    project->Reminders.Subscribe(&saves, [&](TNamedObject*, int event) -> quint8 {
        if (event == leAdded) saves.append(project->SaveReminders());
        return 0;
    });
    QVERIFY(project->LoadReminders());
    QCOMPARE(saves, (QList<bool>{false, false}));
    QCOMPARE(TestSupport::readFile(profile.paths.Reminders), before);
    QVERIFY(!QFile::exists(profile.paths.Reminders + u".crc"_s));
    QVERIFY(project->SaveReminders());
    QVERIFY(QFile::exists(profile.paths.Reminders + u".crc"_s));
}

// Zoë checks that a non-ASCII name survives a save and load. Adding a person born on 19 April
// makes one participant at once, and setting its NotifyAt to 0 gives a state to carry over.
void TestProject::savesAndLoadsRoundTrip()
{
    Profile profile;
    {
        auto project = profile.project(false);
        project->Persons.Add(person("k1"_ba, u"Zoë"_s, u"1990-04-19 00:00:00"_s));
        project->Reminders.Add(reminder(rkYearly, u"2024-06-01 09:00:00"_s));
        QCOMPARE(project->Holiminders.Count(), 1);
        project->Holiminders.Item(0)->NotifyAt = 0; // acknowledged
        QVERIFY(project->SavePersons());
        QVERIFY(project->SaveReminders());
        QVERIFY(project->SaveHoliminders());
    }
    // Persons and reminders are written with a .crc and a .bkp beside them, while the participant
    // file gets no .crc.
    for (const QString& path : {profile.paths.People, profile.paths.Reminders}) {
        QVERIFY(QFile::exists(path + u".crc"_s));
        QVERIFY(QFile::exists(path + u".bkp"_s));
    }
    QVERIFY(!QFile::exists(profile.paths.Holiminders + u".crc"_s));

    auto project = profile.project(false);
    QVERIFY(project->LoadPersons());
    QVERIFY(project->LoadReminders());
    QVERIFY(project->LoadHoliminders());
    // No calendar was saved, so the answer is not checked. The call is made for its rebuild, which
    // must keep the loaded participant and its NotifyAt.
    project->LoadHolidays();
    QCOMPARE(project->Persons.Item(0)->DisplayName, u"Zoë"_s);
    QCOMPARE(project->Reminders.Item(0)->Kind, qint32(rkYearly));
    // The stored participant survives the rebuild with its state.
    QCOMPARE(project->Holiminders.Count(), 1);
    QCOMPARE(project->Holiminders.Item(0)->NotifyAt, 0.0);
}

void TestProject::changesAreWrittenAsTheyHappen()
{
    // No window is needed for a change to reach the disk.
    Profile profile;
    auto project = profile.project(false);
    // Each add outside a bulk update reaches reminders.dat at once. Inside BeginUpdate and
    // EndUpdate the file is untouched until EndUpdate writes it.
    project->Reminders.Add(reminder(rkYearly, u"2024-06-01 09:00:00"_s));
    const QByteArray afterOne = TestSupport::readFile(profile.paths.Reminders);
    QVERIFY(!afterOne.isEmpty());
    project->Reminders.BeginUpdate();
    project->Reminders.Add(reminder(rkOnce, u"2024-07-01 09:00:00"_s));
    QCOMPARE(TestSupport::readFile(profile.paths.Reminders), afterOne);
    project->Reminders.EndUpdate();
    QVERIFY(TestSupport::readFile(profile.paths.Reminders) != afterOne);

    // Participants are written once the event loop runs, so a rebuild is written once...
    project->Persons.Add(person("k1"_ba, u"Zoë"_s, u"1990-04-19 00:00:00"_s));
    QCOMPARE(project->Holiminders.Count(), 1);
    QVERIFY(!QFile::exists(profile.paths.Holiminders));
    // The participant file is written from a queued call, so the rebuild the person caused reaches
    // the disk only after processEvents.
    QCoreApplication::processEvents();
    QVERIFY(QFile::exists(profile.paths.Holiminders));
    // ...or at once when the program ends before that.
    QVERIFY(QFile::remove(profile.paths.Holiminders));
    THoliminder* participant = project->Holiminders.Item(0);
    participant->NotifyAt = 0;
    project->Holiminders.Notify(participant, leChanged);
    // SavePendingHoliminders writes the pending change immediately and also drops the queued
    // write. After the file is removed again, processEvents leaves nothing behind.
    project->SavePendingHoliminders();
    QVERIFY(QFile::exists(profile.paths.Holiminders));
    QVERIFY(QFile::remove(profile.paths.Holiminders));
    QCoreApplication::processEvents();
    QVERIFY(!QFile::exists(profile.paths.Holiminders));

    // The command-line tool writes only when it saves, all or nothing.
    Profile toolProfile;
    TProjectOptions options;
    options.StartTimer = false;
    // SaveChanges false turns off every automatic write, both the direct ones and the queued
    // participant save, so the folder stays empty even after processEvents.
    options.SaveChanges = false;
    options.Settings = &toolProfile.settings;
    TProject tool(toolProfile.paths, options);
    tool.Reminders.Add(reminder(rkYearly, u"2024-06-01 09:00:00"_s));
    tool.Persons.Add(person("k1"_ba, u"Zoë"_s, u"1990-04-19 00:00:00"_s));
    QCoreApplication::processEvents();
    QCOMPARE(QDir(toolProfile.dir.path()).entryList(QDir::Files), QStringList());
}

void TestProject::failedSavesAnswerFalse()
{
    // Pointing the data folder at an ordinary file makes every save fail. Each save answers false
    // and keeps the list in memory, and each leaves one log line: three in all, with the second
    // naming the reminders path.
    Profile profile;
    // The data folder is a file: nothing can be created in it.
    TestSupport::writeFile(profile.dir.filePath(u"blocked"_s), "x"_ba);
    profile.paths = TProjectPaths::InFolders(profile.dir.filePath(u"blocked"_s), profile.dir.path());
    auto project = profile.project(false);
    project->Reminders.Add(reminder(rkOnce, u"2024-05-01 08:00:00"_s));
    // The log writer lambda captures nothing, so it reaches this list through static storage. The
    // list is cleared first because static storage keeps it between calls.
    static QStringList logged;
    logged.clear();
    SetLogWriter([](const QString& text) { logged.append(text); });
    QVERIFY(!project->SavePersons());
    QVERIFY(!project->SaveReminders());
    QVERIFY(!project->SaveHoliminders());
    SetLogWriter(nullptr);
    QCOMPARE(project->Reminders.Count(), 1);
    // Each failure leaves its reason in the log.
    QCOMPARE(logged.size(), 3);
    QVERIFY2(logged[1].startsWith(u"Saving "_s + profile.paths.Reminders + u" failed: Cannot create file"_s),
             qPrintable(logged[1]));
}

void TestProject::damagedListFileIsLogged()
{
    // A missing file counts as a fresh profile and logs nothing. A file that cannot be read makes
    // the load answer false; it is copied aside unchanged and reported once, in a log line that
    // starts with the path and ends with the copy's path. Recovered is 0 here.
    Profile profile;
    static QStringList logged;
    logged.clear();
    SetLogWriter([](const QString& text) { logged.append(text); });
    auto project = profile.project(false);
    QVERIFY(!project->LoadReminders()); // missing: a fresh profile, nothing to say
    QVERIFY(logged.isEmpty());
    TestSupport::writeFile(profile.paths.Reminders, "\x01\x04"_ba);
    QVERIFY(!project->LoadReminders());
    SetLogWriter(nullptr);
    // The damaged file is copied aside before anything can write over it, and the log says where.
    QCOMPARE(project->damagedFiles().size(), 1);
    const TDamagedFile damage = project->damagedFiles().first();
    QCOMPARE(damage.Recovered, 0);
    QCOMPARE(TestSupport::readFile(damage.Copy), "\x01\x04"_ba);
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged[0].startsWith(profile.paths.Reminders + u" is damaged (Error reading data"_s),
             qPrintable(logged[0]));
    QVERIFY2(logged[0].endsWith(damage.Copy), qPrintable(logged[0]));
}

void TestProject::readOnlyProjectWritesNothing()
{
    // LoadPersons still carries users.dat over in memory. Every save answers false, and afterwards
    // the folder holds only users.dat.
    Profile profile;
    writeOldPeople(profile.paths.OldPeople);
    auto project = profile.project(false, true);
    QVERIFY(project->LoadPersons());
    project->Reminders.Add(reminder(rkOnce, u"2024-05-01 08:00:00"_s));
    QVERIFY(!project->SavePersons());
    QVERIFY(!project->SaveReminders());
    QVERIFY(!project->SaveHoliminders());
    QCOMPARE(QDir(profile.dir.path()).entryList(QDir::Files), QStringList{u"users.dat"_s});
}

void TestProject::loadHolidaysFixesDatesAndRebuilds()
{
    // Stored dates are recomputed from each rule against 9 April 2024. "20.4" is still ahead and
    // gives 20 April 2024; "1.4" has passed and gives 1 April 2025.
    Profile profile;
    {
        THolidayList calendar;
        const auto add = [&calendar](qint32 id, const char* rule, const QString& title) {
            auto* h = new THoliday;
            h->ID = id;
            h->Name = QByteArray::number(id);
            h->Title = title;
            h->Rule = rule;
            h->Category = "State"_ba;
            h->Date = 12345; // stored dates are never trusted
            calendar.Add(h);
        };
        add(3, "20.4", u"Spring Day"_s);
        add(4, "1.4", u"Fools' Day"_s);
        calendar.SaveToFile(profile.paths.Calendar);
    }
    TIdentity* ann = person("k1"_ba, u"Ann"_s);
    // Ann's holiday entry names holiday 3, so the rebuild makes one participant keyed "3" with her
    // name. Its NotifyAt of 17 April is three days before the 20 April date.
    ann->Holidays = "3=+"_ba;
    writePeople(profile.paths.People, {ann});
    auto project = profile.project(false);
    QVERIFY(project->LoadPersons());
    QVERIFY(project->LoadHolidays());
    QCOMPARE(DateTime::Format(project->Holidays.Item(0)->Date), u"2024-04-20 00:00:00"_s);
    QCOMPARE(DateTime::Format(project->Holidays.Item(1)->Date), u"2025-04-01 00:00:00"_s);
    QCOMPARE(project->Holiminders.Count(), 1);
    const THoliminder* spring = project->Holiminders.Item(0);
    QCOMPARE(spring->Name, "3"_ba);
    QCOMPARE(spring->Names, u"Ann"_s);
    QCOMPARE(DateTime::Format(spring->NotifyAt), u"2024-04-17 00:00:00"_s);
    QVERIFY(spring->ID > 0);
}

// A program that runs for weeks: each new day brings the birthdays that come within 31 days, and
// a holiday that has passed takes next year's date.
void TestProject::newDayRenewsCalendarAndParticipants()
{
    Profile profile;
    {
        THolidayList calendar;
        auto* spring = new THoliday;
        spring->ID = 3;
        spring->Name = "3"_ba;
        spring->Title = u"Spring Day"_s;
        spring->Rule = "20.4"_ba;
        spring->Category = "State"_ba;
        calendar.Add(spring);
        calendar.SaveToFile(profile.paths.Calendar);
    }
    TIdentity* ann = person("k1"_ba, u"Ann"_s, u"1990-05-15 00:00:00"_s);
    ann->Holidays = "3=+"_ba;
    writePeople(profile.paths.People, {ann});
    auto project = profile.project(false);
    int dayChanges = 0;
    project->OnDayChanged = [&dayChanges] { ++dayChanges; };
    const auto keys = [&project] {
        QByteArrayList names;
        for (int i = 0; i < project->Holiminders.Count(); ++i) names.append(project->Holiminders.Item(i)->Name);
        std::sort(names.begin(), names.end());
        return names;
    };
    // Traced from the fixed now of 9 April: Ann's birthday on 15 May is 36 days away, beyond the
    // 31-day window, so only holiday 3 has a participant.
    QVERIFY(project->LoadPersons());
    QVERIFY(project->LoadHolidays());
    QCOMPARE(keys(), QByteArrayList{"3"_ba}); // the birthday is 36 days away

    project->OnTimer(); // the same day: nothing renewed
    QCOMPARE(dayChanges, 0);

    // Fifteen seconds past midnight on 20 April is a new day. OnDayChanged fires once, and the
    // birthday, now 25 days away, adds participant "1". A second tick on the same day renews
    // nothing.
    Clock::setNow(at(u"2024-04-20 00:00:15"_s));
    project->OnTimer();
    QCOMPARE(dayChanges, 1);
    QCOMPARE(keys(), (QByteArrayList{"1"_ba, "3"_ba}));
    project->OnTimer();
    QCOMPARE(dayChanges, 1);

    // By 21 April holiday 3 has passed, so it moves to 20 April 2025 and its participant is
    // dropped, leaving only the birthday.
    Clock::setNow(at(u"2024-04-21 09:00:00"_s));
    project->OnTimer();
    QCOMPARE(dayChanges, 2);
    QCOMPARE(DateTime::Format(project->Holidays.Item(0)->Date), u"2025-04-20 00:00:00"_s);
    QCOMPARE(keys(), QByteArrayList{"1"_ba});
}

void TestProject::busyCalendarIsLeftAlone()
{
    // While Holidays.Loading is set, LoadHolidays answers false and leaves the participants alone,
    // so the stale 2020 one stays. Once the flag is cleared, the rebuild drops it, since there are
    // no persons.
    Profile profile;
    auto project = profile.project(false);
    auto* stale = new THoliminder;
    stale->Name = "1"_ba;
    stale->Date = at(u"2020-01-01 00:00:00"_s);
    project->Holiminders.Add(stale);
    project->Holidays.Loading = true;
    QVERIFY(!project->LoadHolidays());
    QCOMPARE(project->Holiminders.Count(), 1); // no rebuild
    project->Holidays.Loading = false;
    project->LoadHolidays();
    QCOMPARE(project->Holiminders.Count(), 0);
}

void TestProject::damagedCalendarStillRebuilds()
{
    // A calendar that fails to read still leads to a rebuild, which drops the stale participant of
    // holiday 5.
    Profile profile;
    TestSupport::writeFile(profile.paths.Calendar, "\x01\x04\x00\x00"_ba);
    auto project = profile.project(false);
    auto* stale = new THoliminder;
    stale->Name = "5"_ba;
    stale->Date = at(u"2024-04-20 00:00:00"_s);
    project->Holiminders.Add(stale);
    QVERIFY(!project->LoadHolidays());
    QCOMPARE(project->Holiminders.Count(), 0);
}

void TestProject::proxySettingsReachBothConsumers()
{
    // SetFeedbackSender hands the sender the profile's log path. The password is stored enciphered
    // with FixedCipherKey, and both consumers receive the deciphered text. Switching the proxy off
    // sends both of them an empty host and password.
    Profile profile;
    auto project = profile.project(false);
    FakeProxyConsumer updater;
    auto feedbackOwned = std::make_unique<FakeFeedbackSender>();
    FakeFeedbackSender* feedback = feedbackOwned.get();
    project->UpdaterProxy = &updater;
    project->SetFeedbackSender(std::move(feedbackOwned));
    QCOMPARE(feedback->LogFile, profile.paths.Log);

    SetBool(profile.settings, "UseProxy"_ba, true);
    SetOption(profile.settings, "ProxyHost"_ba, "proxy.local"_ba);
    SetOption(profile.settings, "ProxyPort"_ba, "3128"_ba);
    SetOption(profile.settings, "ProxyUser"_ba, "ann"_ba);
    SetOption(profile.settings, "ProxyPass"_ba, EncipherText("s3cret"_ba, FixedCipherKey()));
    project->ApplyProxySettings();
    QCOMPARE(updater.Proxy.Host, "proxy.local"_ba);
    QCOMPARE(updater.Proxy.Port, "3128"_ba);
    QCOMPARE(updater.Proxy.User, "ann"_ba);
    QCOMPARE(updater.Proxy.Pass, "s3cret"_ba);
    QCOMPARE(feedback->Proxy.Pass, "s3cret"_ba);

    SetBool(profile.settings, "UseProxy"_ba, false);
    project->ApplyProxySettings();
    QCOMPARE(updater.Calls, 2);
    QVERIFY(updater.Proxy.Host.isEmpty() && updater.Proxy.Pass.isEmpty());
    QVERIFY(feedback->Proxy.Host.isEmpty());
}

void TestProject::pauseSwitchesTheTrayIcon()
{
    // Without a view, SetPaused changes only the flag. With a view, resuming shows icon 0 and
    // pausing shows icon 1.
    Profile profile;
    auto project = profile.project(false);
    project->SetPaused(true); // without a view only the flag changes
    QVERIFY(project->Paused);
    FakeView view;
    project->SetView(&view);
    project->SetPaused(false);
    project->SetPaused(true);
    QVERIFY(project->Paused);
    QCOMPARE(view.TrayIcons, (QList<int>{0, 1}));
}

void TestProject::findPersonByNameHash()
{
    // Surrounding whitespace in the stored name or in the searched name does not matter, but case
    // does. " Zoë\t" at Item(1) comes before the plain "Zoë" at Item(2), and the first match is
    // the one returned; "zoë" finds nobody.
    Profile profile;
    auto project = profile.project(false);
    project->Persons.Add(person("k1"_ba, u"Bob"_s));
    project->Persons.Add(person("k2"_ba, u" Zoë\t"_s));
    project->Persons.Add(person("k3"_ba, u"Zoë"_s));
    QCOMPARE(project->FindPersonByNameHash(NameHash(u"Zoë"_s)), project->Persons.Item(1));
    QCOMPARE(project->FindPersonByNameHash(NameHash(u"\nBob "_s)), project->Persons.Item(0));
    QVERIFY(!project->FindPersonByNameHash(NameHash(u"zoë"_s)));
}

// A person's own letter text may hold any character: the draft starts from it in full, whatever
// the code page.
void TestProject::congratulationStartsFromThePersonsOwnText()
{
    // Code page 1252 cannot hold Cyrillic letters or the emoji, yet the draft must equal the
    // stored letter text exactly.
    TestSupport::CodePageScope scope(1252);
    Profile profile;
    auto project = profile.project(false);
    TIdentity* olga = person("k1"_ba, u"Ольга"_s);
    olga->Email = "olga@example.ru"_ba;
    TStringList extra;
    UserText::Write(extra, u"Text"_s, u"Дорогая Ольга, с днём рождения! 🎂"_s);
    olga->Extra = extra.Text();
    project->Persons.Add(olga);
    THoliminder participant;
    participant.Name = "1"_ba;
    participant.Date = DateTime::EncodeDate(2024, 5, 17);
    TStringList participants;
    // The participant entry pairs the person key with the name in UTF-8, and the plan makes
    // exactly one draft from it.
    SetOption(participants, "k1"_ba, Utf8FromWide(u"Ольга"_s));
    participant.Participants = participants.Text();
    const TCongratulationPlan plan = PlanCongratulation(*project, participant);
    QCOMPARE(plan.Drafts.size(), 1);
    QCOMPARE(plan.Drafts.first().Text, u"Дорогая Ольга, с днём рождения! 🎂"_s);
}

// Born on 29 February, year unknown: congratulated on the 28th in a common year like anybody born
// that day, and neither the pop-up nor the letter tells an age or the stored year.
void TestProject::yearlessBirthdayIsCongratulatedWithoutAnAge()
{
    Profile profile;
    auto project = profile.project(false);
    TIdentity* nora = person("k1"_ba, u"Nora"_s);
    nora->Email = "nora@example.org"_ba;
    nora->Birthday = YearUnknownBirthday(2, 29);
    nora->setYearUnknown(true);
    project->Persons.Add(nora);
    project->Persons.Add(person("k2"_ba, u"Leo"_s, u"2000-02-29 00:00:00"_s));
    // 28 February 2023 is in a common year. Both Nora's year-unknown 29 February and Leo's 29
    // February 2000 fall on it, so they share one participant named "Nora, Leo".
    const TDateTime now = DateTime::EncodeDate(2023, 2, 28) + DateTime::EncodeTime(9, 0, 0);
    RebuildHoliminders(project->Holiminders, project->Persons, project->Holidays, now);
    QCOMPARE(project->Holiminders.Count(), 1);
    const THoliminder& birthday = *project->Holiminders.Item(0);
    QCOMPARE(DateTime::ToQDate(birthday.Date), QDate(2023, 2, 28));
    QCOMPARE(birthday.Names, u"Nora, Leo"_s);

    // This is the age the stored year would imply. Neither this number nor the other literal below
    // may appear in the pop-up, the letter's subject or its text.
    const QString age = QString::number(2023 - kYearUnknownYear);
    const TNotification popup = HolidayNotification(birthday, now);
    QVERIFY(popup.Html.contains(u"Nora"_s));
    QVERIFY(popup.Html.contains(birthday.Title));
    const TCongratulationPlan plan = PlanCongratulation(*project, birthday);
    QCOMPARE(plan.Drafts.size(), 2);
    // Of the two drafts, the second is Nora's, with subject "Birthday" and Checked set.
    const TGreetingDraft& letter = plan.Drafts.at(1);
    QCOMPARE(letter.Name, u"Nora"_s);
    QCOMPARE(letter.Subject, u"Birthday"_s);
    QVERIFY(letter.Checked);
    for (const QString& text : {popup.Html, letter.Subject, letter.Text}) {
        QVERIFY2(!text.contains(age) && !text.contains(u"1904"_s), qPrintable(text));
    }
}

void TestProject::shutdownOrder()
{
    Profile profile;
    auto project = profile.project();
    project->CongratulationSender = std::make_unique<FakeMailSender>(u"congratulation sender"_s);
    project->ReminderMailSender = std::make_unique<FakeMailSender>(u"reminder mail sender"_s);
    project->SetFeedbackSender(std::make_unique<FakeFeedbackSender>());
    project->Reminders.Add(reminder(rkOnce, u"2024-05-01 08:00:00"_s));
    // The addition is written at once; the end must write nothing more.
    QVERIFY(QFile::exists(profile.dir.filePath(u"reminders.dat"_s)));
    // The addition already wrote reminders.dat, so every file is removed; any write made during
    // destruction would then show in the final listing.
    for (const QString& name : QDir(profile.dir.path()).entryList(QDir::Files))
        QVERIFY(QFile::remove(profile.dir.filePath(name)));
    const QList<std::pair<TNamedObjectList*, QString>> lists{
        {&project->Persons, u"Persons"_s},     {&project->Reminders, u"Reminders"_s},
        {&project->Holidays, u"Holidays"_s},   {&project->Holiminders, u"Holiminders"_s},
        {&project->Greetings, u"Greetings"_s}, {&project->ReminderMails, u"ReminderMails"_s}};
    for (const auto& [list, name] : lists) {
        // The name is copied into the lambda, so each subscriber keeps its own list label after
        // the loop moves on.
        list->Subscribe(&journal, [name = name](TNamedObject*, int event) -> quint8 {
            if (event == leClear) journal.append(name + u" cleared"_s);
            return 0;
        });
    }
    // Destruction first stops and frees the feedback sender, then the reminder mail sender, then
    // the congratulation sender, each stopped before it is freed. Only then are the lists cleared,
    // from ReminderMails back to Persons.
    project.reset();
    QCOMPARE(journal,
             (QStringList{u"feedback stopped"_s, u"feedback freed"_s, u"reminder mail sender stopped"_s,
                          u"reminder mail sender freed"_s, u"congratulation sender stopped"_s,
                          u"congratulation sender freed"_s, u"ReminderMails cleared"_s,
                          u"Greetings cleared"_s, u"Holiminders cleared"_s, u"Holidays cleared"_s,
                          u"Reminders cleared"_s, u"Persons cleared"_s}));
    // Nothing is saved on the way out.
    QCOMPARE(QDir(profile.dir.path()).entryList(QDir::Files), QStringList());
}

void TestProject::congratulationQueueStates()
{
    Profile profile;
    // The SMTP options come from the settings list. The password is stored enciphered and must
    // reach the exchange deciphered, and the SSL flag becomes UseTls.
    SetOption(profile.settings, "SMTPHost"_ba, "mail.example.org"_ba);
    SetOption(profile.settings, "SMTPPort"_ba, "587"_ba);
    SetOption(profile.settings, "SMTPUser"_ba, "ann"_ba);
    SetOption(profile.settings, "SMTPPass"_ba, EncipherText("pa55"_ba, FixedCipherKey()));
    SetBool(profile.settings, "SMTPSSL"_ba, true);
    auto project = profile.project(false);
    int started = 0;
    int finished = 0;
    project->OnSendingStarted = [&started] { ++started; };
    project->OnSendingFinished = [&finished] { ++finished; };
    project->Greetings.Add(letter("one"_ba));
    project->Greetings.Add(letter("two"_ba, 1));
    project->Greetings.Add(letter("three"_ba));

    TGreeting work; // the sender thread's own letter
    TSmtpSettings settings;
    TMailExchange exchange = project->CongratulationExchange();
    // The first exchange starts with empty work. It fills the settings and hands out a detached
    // copy of "one", with no Owner and status gsQueued, while the queued original is marked
    // gsSending. OnSendingStarted fires once.
    exchange(work, settings);
    QCOMPARE(settings.Host, "mail.example.org"_ba);
    QCOMPARE(settings.Port, "587"_ba);
    QCOMPARE(settings.User, "ann"_ba);
    QCOMPARE(settings.Password, "pa55"_ba);
    QVERIFY(settings.UseTls);
    QCOMPARE(work.Name, "one"_ba);
    QCOMPARE(work.Status, qint32(gsQueued));
    QVERIFY(!work.Owner);
    QCOMPARE(project->Greetings.Item(0)->Status, qint32(gsSending));
    QCOMPARE(started, 1);

    // Reporting gsSent records person "p-one", holiday 1 and year 2024 in the usage history, then
    // removes "one". It hands out "three" because "two" is held.
    work.Status = gsSent; // what the thread reports
    exchange(work, settings);
    QVERIFY(project->UsageHistory->Contains("p-one"_ba, 1, 2024));
    QVERIFY(!project->Greetings.ByName("one"_ba));
    QCOMPARE(work.Name, "three"_ba); // the held letter is passed by
    QCOMPARE(started, 2);

    // A failure stores the error text in SendFailures and records no history. It removes "three"
    // and leaves work empty, and OnSendingFinished does not fire while a held letter remains.
    work.Status = gsFailed;
    work.ErrorText = "[three@example.org] 550 - no such user"_ba;
    exchange(work, settings);
    QCOMPARE(project->SendFailures, QStringList{u"[three@example.org] 550 - no such user"_s});
    QVERIFY(!project->UsageHistory->Contains("p-three"_ba, 1, 2024));
    QCOMPARE(project->Greetings.Count(), 1);
    QVERIFY(work.Name.isEmpty());
    QCOMPARE(finished, 0); // the held letter is still waiting

    exchange(work, settings); // an idle poll
    QCOMPARE(finished, 0);
    // Releasing the hold lets the next exchange hand out "two". Once it is sent the queue is empty
    // and finished fires, and it fires again on each later idle exchange. started counts one per
    // letter handed out, 3 in all.
    project->Greetings.Item(0)->Held = 0;
    exchange(work, settings);
    QCOMPARE(work.Name, "two"_ba);
    work.Status = gsSent;
    exchange(work, settings);
    QCOMPARE(project->Greetings.Count(), 0);
    QVERIFY(work.Name.isEmpty());
    QCOMPARE(finished, 1);
    exchange(work, settings);
    QCOMPARE(finished, 2); // every idle exchange of an empty queue
    QCOMPARE(started, 3);
    // By now the usage history has been written to its file.
    QVERIFY(QFile::exists(profile.paths.History));
}

void TestProject::congratulationHandlersMayRaise()
{
    Profile profile;
    auto project = profile.project(false);
    // Exceptions thrown by both handlers do not stop the exchange. The letter is still handed out
    // and marked gsSending, and its sent result still clears work.
    project->OnSendingStarted = [] { throw std::runtime_error("window gone"); };
    project->OnSendingFinished = [] { throw std::runtime_error("window gone"); };
    project->Greetings.Add(letter("one"_ba));
    TGreeting work;
    TSmtpSettings settings;
    project->ExchangeCongratulation(work, settings);
    QCOMPARE(work.Name, "one"_ba);
    QCOMPARE(project->Greetings.Item(0)->Status, qint32(gsSending));
    work.Status = gsSent;
    project->ExchangeCongratulation(work, settings);
    QVERIFY(work.Name.isEmpty());
}

void TestProject::unknownResultIsIgnored()
{
    // A result for a letter that is no longer queued (the queue was cancelled meanwhile).
    Profile profile;
    auto project = profile.project(false);
    project->Greetings.Add(letter("next"_ba));
    TGreeting work;
    work.Name = "gone"_ba;
    work.Status = gsFailed;
    work.ErrorText = "[x] cancelled"_ba;
    TSmtpSettings settings;
    // A failure reported for "gone", which is not in the queue, adds nothing to SendFailures. The
    // same exchange goes on to hand out "next".
    project->ExchangeCongratulation(work, settings);
    QVERIFY(project->SendFailures.isEmpty());
    QCOMPARE(work.Name, "next"_ba);
}

void TestProject::reminderMailQueueStates()
{
    Profile profile;
    // Only SMTPHost is set here. Unlike a congratulation, the mail handed out keeps its ID 111 and
    // stays first in ReminderMails, still gsQueued, until a result comes back.
    SetOption(profile.settings, "SMTPHost"_ba, "mail.example.org"_ba);
    auto project = profile.project(false);
    auto* first = letter("m1"_ba);
    first->ID = 111;
    project->ReminderMails.Add(first);
    project->ReminderMails.Add(letter("m2"_ba));

    TGreeting work;
    TSmtpSettings settings;
    TMailExchange exchange = project->ReminderMailExchange();
    exchange(work, settings);
    QCOMPARE(settings.Host, "mail.example.org"_ba);
    QCOMPARE(work.Name, "m1"_ba);
    QCOMPARE(work.ID, 111);
    QCOMPARE(project->ReminderMails.Count(), 2); // it stays first while the attempt runs
    QCOMPARE(project->ReminderMails.Item(0)->Status, qint32(gsQueued));

    work.Status = gsFailed; // a failure drops it all the same
    // A failed reminder mail is removed just like a sent one, and it is not added to SendFailures.
    exchange(work, settings);
    QCOMPARE(project->ReminderMails.Count(), 1);
    QCOMPARE(work.Name, "m2"_ba);
    QVERIFY(project->SendFailures.isEmpty());

    work.Status = gsSent;
    exchange(work, settings);
    QCOMPARE(project->ReminderMails.Count(), 0);
    QVERIFY(work.Name.isEmpty());
    // With the queue empty, work stays empty on every further poll.
    exchange(work, settings);
    QVERIFY(work.Name.isEmpty());
}

// QTEST_GUILESS_MAIN creates a QCoreApplication; its event loop is what processEvents drives for
// the queued participant saves.
QTEST_GUILESS_MAIN(TestProject)
#include "testProject.moc"
