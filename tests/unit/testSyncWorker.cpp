// The program's background sync: when it runs (at start, after a burst of changes, again after a
// server that could not be reached), that the project is only touched on its own thread, that a
// change the user makes while a sync runs survives it, and the removal guard in the background.
// The server is a collection held in memory behind a door the test can close.

#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "app/unitSync.h"
#include "app/unitSyncWorker.h"
#include "data/unitOptionsList.h"
#include "formats/unitPersonCard.h"
#include "formats/unitVCard.h"
#include "platform/platformDateTime.h"
#include "support/testSupport.h"
#include "support/testSyncCollection.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The server as the worker thread reaches it; the memory collection is only read or written by
// the test while no sync runs.
struct TServer {
    TMemorySyncCollection Memory;
    std::atomic<bool> Unreachable{false};
    std::atomic<int> Requests{0};
    std::atomic<bool> Cancelled{false};
    // Worker thread, before the bodies are fetched: between the sync's copy and its changes.
    std::function<void()> BeforeFetch;
    // Worker thread: a request that hangs until cancelled.
    std::atomic<bool> Hang{false};
};

class TDoor : public TSyncCollection {
public:
    explicit TDoor(TServer& server) : mServer(server) {}

    TSyncOutcome currentToken(QByteArray& token) override
    {
        TSyncOutcome outcome;
        return enter(outcome) ? mServer.Memory.currentToken(token) : outcome;
    }
    TSyncOutcome changesSince(const QByteArray& token, TSyncListing& listing) override
    {
        TSyncOutcome outcome;
        return enter(outcome) ? mServer.Memory.changesSince(token, listing) : outcome;
    }
    TSyncOutcome fetch(const QStringList& hrefs, QList<TSyncItem>& items) override
    {
        TSyncOutcome outcome;
        if (!enter(outcome)) return outcome;
        if (mServer.BeforeFetch) std::exchange(mServer.BeforeFetch, nullptr)();
        return mServer.Memory.fetch(hrefs, items);
    }
    TSyncOutcome put(const QString& href, const QByteArray& body, const QByteArray& ifMatch,
                     QByteArray& newETag) override
    {
        TSyncOutcome outcome;
        return enter(outcome) ? mServer.Memory.put(href, body, ifMatch, newETag) : outcome;
    }
    TSyncOutcome remove(const QString& href, const QByteArray& ifMatch) override
    {
        TSyncOutcome outcome;
        return enter(outcome) ? mServer.Memory.remove(href, ifMatch) : outcome;
    }
    QString hrefFor(const QString& fileName) const override { return mServer.Memory.hrefFor(fileName); }
    void cancel() override { mServer.Cancelled = true; }

private:
    bool enter(TSyncOutcome& outcome)
    {
        Q_ASSERT(QThread::currentThread() != qApp->thread());
        ++mServer.Requests;
        while (mServer.Hang && !mServer.Cancelled)
            QThread::msleep(5);
        if (mServer.Unreachable || mServer.Cancelled) {
            outcome.Status = TSyncStatus::Unreachable;
            outcome.Error = u"the server cannot be reached"_s;
            return false;
        }
        return true;
    }
    TServer& mServer;
};

struct TFixture {
    QTemporaryDir dir;
    TOptionsList settings;
    TServer server;
    std::unique_ptr<TProject> project;
    std::unique_ptr<TSyncWorker> worker;

    explicit TFixture(bool withAccount = true)
    {
        QDir(dir.path()).mkpath(u"common"_s);
        if (withAccount) {
            SetOption(settings, SettingKeys::SyncUrl, "https://dav.example.org/");
            SetOption(settings, SettingKeys::SyncUser, "pat");
            SetOption(settings, SettingKeys::SyncAddressBook, "https://dav.example.org/pat/book/");
        }
        TProjectOptions options;
        options.StartTimer = false;
        options.Settings = &settings;
        project = std::make_unique<TProject>(TProjectPaths::InFolders(dir.path(), dir.filePath(u"common"_s)),
                                             options);
        project->LoadPersons();
        SetSyncAccountOpener([this](const QString&) {
            TOpenSyncAccount account;
            account.Name = u"test"_s;
            account.AddressBook = std::make_unique<TDoor>(server);
            return account;
        });
        worker = std::make_unique<TSyncWorker>(*project);
        // start, a burst's wait, the first retry, the interval
        worker->setDelays(0, 400, 100, 60000);
    }
    ~TFixture()
    {
        worker.reset();
        SetSyncAccountOpener({});
    }

    // A change as the window makes it: the list hears of it and the file is written.
    TIdentity* add(const QString& name)
    {
        auto* person = new TIdentity;
        person->Name = MakeRecordKey();
        person->DisplayName = name;
        person->Birthday = DateTime::EncodeDate(1980, 5, 17);
        project->Persons.Add(person);
        project->SavePersons();
        return person;
    }
    void edit(TIdentity* person, const QString& email)
    {
        person->Email = email.toLatin1();
        project->Persons.Notify(person, leChanged);
        project->SavePersons();
    }
    TIdentity* find(const QString& name) const
    {
        for (int i = 0; i < project->Persons.Count(); ++i)
            if (QString(project->Persons.Item(i)->DisplayName) == name) return project->Persons.Item(i);
        return nullptr;
    }
    bool waitForSyncs(int count, int timeout = 10000)
    {
        QDeadlineTimer limit(timeout);
        while (worker->finishedSyncs() < count && !limit.hasExpired())
            QTest::qWait(10);
        return worker->finishedSyncs() >= count && !worker->isSyncing();
    }
    // The card on the server whose name is name.
    QByteArray card(const QString& name) const
    {
        for (const TSyncItem& item : server.Memory.Items) {
            const QList<TVCard> cards = ReadVCards(item.Body);
            if (!cards.isEmpty() && PersonFromCard(cards.first()).Name == name) return item.Body;
        }
        return {};
    }
    QString href(const QString& name) const
    {
        for (const TSyncItem& item : server.Memory.Items)
            if (!ReadVCards(item.Body).isEmpty() &&
                PersonFromCard(ReadVCards(item.Body).first()).Name == name)
                return item.Href;
        return {};
    }
};

QByteArray withEmail(const QByteArray& body, const QByteArray& email)
{
    QList<TVCard> cards = ReadVCards(body);
    TVCard& card = cards.first();
    card.remove("EMAIL");
    card.Properties.append(MakeVCardProperty("EMAIL", QString::fromLatin1(email)));
    return WriteVCard(card);
}

QByteArray newCard(const QString& name)
{
    return "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:" + name.toLatin1() + "\r\nFN:" + name.toUtf8() +
           "\r\nBDAY:19900102\r\nEND:VCARD\r\n";
}

} // namespace

class TestSyncWorker : public QObject {
    Q_OBJECT

private slots:
    void noAccountRunsNothing();
    void runsAtStartAndOnceForABurst();
    void localEditDuringSyncIsKept_data();
    void localEditDuringSyncIsKept();
    void unreachableServerChangesNothingAndRetries();
    void massRemovalWaitsForConfirmation();
    void endingDuringSyncStopsTheRequest();
};

void TestSyncWorker::noAccountRunsNothing()
{
    TFixture fixture(false);
    fixture.worker->start();
    fixture.add(u"Ada"_s);
    fixture.worker->syncNow();
    QTest::qWait(400);
    QCOMPARE(fixture.worker->state(), TSyncWorker::TState::NoAccount);
    QCOMPARE(fixture.worker->finishedSyncs(), 0);
    QCOMPARE(fixture.server.Requests.load(), 0);
    QVERIFY(fixture.worker->stateText().isEmpty());
    QCOMPARE(fixture.worker->nextSyncIn(), -1);

    // The account set up in the preferences: the schedule starts with a sync soon.
    SetOption(fixture.settings, SettingKeys::SyncUrl, "https://dav.example.org/");
    SetOption(fixture.settings, SettingKeys::SyncUser, "pat");
    SetOption(fixture.settings, SettingKeys::SyncAddressBook, "https://dav.example.org/pat/book/");
    fixture.worker->accountChanged();
    QCOMPARE(fixture.worker->state(), TSyncWorker::TState::Waiting);
    QVERIFY(fixture.waitForSyncs(1));
    QCOMPARE(fixture.worker->state(), TSyncWorker::TState::Synced);
    QVERIFY(!fixture.card(u"Ada"_s).isEmpty());
}

void TestSyncWorker::runsAtStartAndOnceForABurst()
{
    TFixture fixture;
    fixture.add(u"Ada"_s);
    QSignalSpy states(fixture.worker.get(), &TSyncWorker::stateChanged);
    fixture.worker->start();
    QVERIFY(fixture.waitForSyncs(1));
    QCOMPARE(fixture.worker->state(), TSyncWorker::TState::Synced);
    QVERIFY(!fixture.card(u"Ada"_s).isEmpty());
    QVERIFY(fixture.worker->stateText().startsWith(u"Last sync: "_s));
    // Next by the interval alone.
    QVERIFY(fixture.worker->nextSyncIn() > 30000);

    // A burst of edits, each sooner than the wait: one sync once they stop.
    for (const QString& name : {u"Bea"_s, u"Cid"_s, u"Dan"_s}) {
        fixture.add(name);
        QTest::qWait(100);
    }
    QCOMPARE(fixture.worker->finishedSyncs(), 1);
    QVERIFY(fixture.waitForSyncs(2));
    QTest::qWait(700);
    QCOMPARE(fixture.worker->finishedSyncs(), 2);
    for (const QString& name : {u"Bea"_s, u"Cid"_s, u"Dan"_s})
        QVERIFY2(!fixture.card(name).isEmpty(), qPrintable(name));
    QCOMPARE(fixture.server.Memory.Items.size(), 4);
    // The sync's own changes of the project start no sync of their own.
    fixture.server.Memory.write(fixture.server.Memory.hrefFor(u"eve.vcf"_s), newCard(u"Eve"_s));
    fixture.worker->syncNow();
    QVERIFY(fixture.waitForSyncs(3));
    QVERIFY(fixture.find(u"Eve"_s));
    QTest::qWait(700);
    QCOMPARE(fixture.worker->finishedSyncs(), 3);
    QVERIFY(states.count() >= 6);
}

void TestSyncWorker::localEditDuringSyncIsKept_data()
{
    QTest::addColumn<bool>("samePerson");
    QTest::newRow("another person") << false;
    QTest::newRow("the person the server changed") << true;
}

void TestSyncWorker::localEditDuringSyncIsKept()
{
    QFETCH(bool, samePerson);
    TFixture fixture;
    TIdentity* ada = fixture.add(u"Ada"_s);
    TIdentity* bea = fixture.add(u"Bea"_s);
    fixture.worker->start();
    QVERIFY(fixture.waitForSyncs(1));

    // Another client changes Ada on the server; while the sync fetches it, the user edits.
    const QString adaHref = fixture.href(u"Ada"_s);
    fixture.server.Memory.write(adaHref, withEmail(fixture.card(u"Ada"_s), "ada@server.example"));
    TIdentity* edited = samePerson ? ada : bea;
    QObject context;
    fixture.server.BeforeFetch = [&] {
        QMetaObject::invokeMethod(
            &context, [&] { fixture.edit(edited, u"typed@desk.example"_s); }, Qt::BlockingQueuedConnection);
    };
    fixture.worker->syncNow();
    QVERIFY(fixture.waitForSyncs(2));
    QCOMPARE(QByteArray(edited->Email), "typed@desk.example"_ba);
    if (!samePerson) QCOMPARE(QByteArray(ada->Email), "ada@server.example"_ba);
    QCOMPARE(fixture.worker->lastReportText().contains(u"Ada: changed in Pelora during the sync"_s),
             samePerson);

    // The edit started a sync of its own, which carries it to the server.
    QVERIFY(fixture.waitForSyncs(3));
    QVERIFY(fixture.card(edited->DisplayName).contains("typed@desk.example"));
    QCOMPARE(QByteArray(edited->Email), "typed@desk.example"_ba);
    const QByteArray conflicts = TestSupport::readFile(fixture.dir.filePath(u"sync-conflicts.vcf"_s));
    if (samePerson) {
        // The server's version was changed earlier than the user's: it is kept aside.
        QVERIFY(conflicts.contains("ada@server.example"));
    } else {
        QVERIFY(fixture.card(u"Ada"_s).contains("ada@server.example"));
        QVERIFY(conflicts.isEmpty());
    }
    // Nothing is left to carry either way.
    fixture.worker->syncNow();
    QVERIFY(fixture.waitForSyncs(4));
    QVERIFY2(fixture.worker->lastReportText().isEmpty(), qPrintable(fixture.worker->lastReportText()));
}

void TestSyncWorker::unreachableServerChangesNothingAndRetries()
{
    TFixture fixture;
    fixture.add(u"Ada"_s);
    fixture.worker->start();
    QVERIFY(fixture.waitForSyncs(1));

    fixture.add(u"Bea"_s);
    fixture.server.Memory.write(fixture.server.Memory.hrefFor(u"cid.vcf"_s), newCard(u"Cid"_s));
    const auto before = fixture.server.Memory.Items;
    fixture.server.Unreachable = true;
    fixture.worker->syncNow();
    QVERIFY(fixture.waitForSyncs(2));
    QCOMPARE(fixture.worker->state(), TSyncWorker::TState::Failed);
    QCOMPARE(fixture.worker->stateText(), u"Sync failed: the server cannot be reached"_s);
    QVERIFY(!fixture.find(u"Cid"_s));
    QCOMPARE(fixture.project->Persons.Count(), 2);
    // Tried again soon, then twice as long after each failure.
    QCOMPARE(fixture.worker->retryDelay(), 100);
    const int first = fixture.worker->nextSyncIn();
    QVERIFY2(first >= 0 && first <= 100, qPrintable(QString::number(first)));
    QVERIFY(fixture.waitForSyncs(3));
    QCOMPARE(fixture.worker->retryDelay(), 200);
    QCOMPARE(fixture.worker->state(), TSyncWorker::TState::Failed);
    QCOMPARE(fixture.server.Memory.Items.keys(), before.keys());

    fixture.server.Unreachable = false;
    QVERIFY(fixture.waitForSyncs(4));
    QCOMPARE(fixture.worker->state(), TSyncWorker::TState::Synced);
    QCOMPARE(fixture.worker->retryDelay(), 0);
    QVERIFY(fixture.find(u"Cid"_s));
    QVERIFY(!fixture.card(u"Bea"_s).isEmpty());
    QVERIFY(fixture.worker->nextSyncIn() > 30000);
}

void TestSyncWorker::massRemovalWaitsForConfirmation()
{
    TFixture fixture;
    for (int i = 0; i < 12; ++i)
        fixture.add(u"Person %1"_s.arg(i));
    fixture.worker->start();
    QVERIFY(fixture.waitForSyncs(1));
    QCOMPARE(fixture.server.Memory.Items.size(), 12);

    for (const QString& href : fixture.server.Memory.Items.keys())
        fixture.server.Memory.erase(href);
    fixture.worker->syncNow();
    QVERIFY(fixture.waitForSyncs(2));
    QCOMPARE(fixture.worker->state(), TSyncWorker::TState::NeedsConfirmation);
    QCOMPARE(fixture.worker->pendingRemovals().size(), 12);
    QVERIFY(fixture.worker->stateText().contains(u"remove 12 records"_s));
    QCOMPARE(fixture.project->Persons.Count(), 12);

    fixture.worker->syncAllowingRemovals();
    QVERIFY(fixture.waitForSyncs(3));
    QCOMPARE(fixture.worker->state(), TSyncWorker::TState::Synced);
    QCOMPARE(fixture.project->Persons.Count(), 0);
}

void TestSyncWorker::endingDuringSyncStopsTheRequest()
{
    TFixture fixture;
    fixture.add(u"Ada"_s);
    fixture.server.Hang = true;
    fixture.worker->syncNow();
    QTRY_VERIFY(fixture.server.Requests.load() > 0);
    QVERIFY(fixture.worker->isSyncing());
    // The program ends: the request is cancelled and nothing waits for the network.
    fixture.worker.reset();
    QVERIFY(fixture.server.Cancelled.load());
    QCOMPARE(fixture.project->Persons.Count(), 1);
}

QTEST_GUILESS_MAIN(TestSyncWorker)
#include "testSyncWorker.moc"
