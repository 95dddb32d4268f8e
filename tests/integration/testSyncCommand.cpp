// pelora-tool sync as a script meets it: its exit status, what it prints, and the mass-removal
// guard that stops it until the removals are confirmed. The account's collection comes through
// the opener the network side registers; here it is one held in memory.

#include "app/unitProject.h"
#include "app/unitSync.h"
#include "platform/platformDateTime.h"
#include "support/testSyncCollection.h"
#include "tools/toolCommands.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Hands the shared collection to each sync, as the account's real one would be opened anew.
class TForwardingCollection : public TSyncCollection {
public:
    // Each sync takes ownership of a fresh forwarder through a unique_ptr, while the in-memory
    // collection it refers to lives for the whole test. The referenced collection must therefore
    // outlive every run.
    explicit TForwardingCollection(TSyncCollection& target) : mTarget(target) {}
    TSyncOutcome currentToken(QByteArray& token) override { return mTarget.currentToken(token); }
    TSyncOutcome changesSince(const QByteArray& token, TSyncListing& listing) override
    {
        return mTarget.changesSince(token, listing);
    }
    TSyncOutcome fetch(const QStringList& hrefs, QList<TSyncItem>& items) override { return mTarget.fetch(hrefs, items); }
    TSyncOutcome put(const QString& href, const QByteArray& body, const QByteArray& ifMatch, QByteArray& newETag) override
    {
        return mTarget.put(href, body, ifMatch, newETag);
    }
    TSyncOutcome remove(const QString& href, const QByteArray& ifMatch) override { return mTarget.remove(href, ifMatch); }
    QString hrefFor(const QString& fileName) const override { return mTarget.hrefFor(fileName); }

private:
    TSyncCollection& mTarget;
};

// Runs the command with standard output caught.
QByteArray run(const QStringList& arguments, int& status)
{
    // If the temporary file cannot be opened, the result is empty and status is left unchanged.
    QTemporaryFile out;
    if (!out.open()) return {};
    // Flushing before the swap keeps earlier buffered output out of the capture; flushing after it
    // pushes the command's buffered output into the file before descriptor 1 is restored.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(out.handle(), STDOUT_FILENO);
    status = RunSync(arguments);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    out.seek(0);
    return out.readAll();
}

// Opened read-only and without the timer, so counting reminders neither writes the data files nor
// starts anything running.
int remindersIn(const QString& folder)
{
    TProjectOptions options;
    options.StartTimer = false;
    options.ReadOnly = true;
    TProject project(TProjectPaths::InFolders(folder, QDir(folder).filePath(u"common"_s)), options);
    project.LoadReminders();
    return project.Reminders.Count();
}

int personsIn(const QString& folder)
{
    TProjectOptions options;
    options.StartTimer = false;
    options.ReadOnly = true;
    TProject project(TProjectPaths::InFolders(folder, QDir(folder).filePath(u"common"_s)), options);
    project.LoadPersons();
    return project.Persons.Count();
}

} // namespace

class TestSyncCommand : public QObject {
    Q_OBJECT

private slots:
    void withoutAnAccountItFails();
    void guardStopsUntilConfirmed();
    void guardStopsEachCollectionOnItsOwn();
};

// Exit status 1 when no opener is registered or the opener reports an error, and 2 for an unknown
// option.
void TestSyncCommand::withoutAnAccountItFails()
{
    QTemporaryDir folder;
    // An empty function removes any opener left by an earlier test.
    SetSyncAccountOpener({});
    int status = 0;
    run({folder.path()}, status);
    QCOMPARE(status, 1);
    SetSyncAccountOpener([](const QString&) {
        TOpenSyncAccount account;
        account.Error = u"no account"_s;
        return account;
    });
    run({folder.path()}, status);
    QCOMPARE(status, 1);
    run({u"--bogus"_s, folder.path()}, status);
    QCOMPARE(status, 2);
}

// The first sync pushes all 12 persons and writes a state file named after the account. Removing
// 10 of the 12 on the server then makes the next sync stop with status 1 and change nothing. A dry
// run with confirmation reports the removals but keeps all 12, and only a real confirmed run
// leaves 2.
void TestSyncCommand::guardStopsUntilConfirmed()
{
    QTemporaryDir folder;
    {
        TProjectOptions options;
        options.StartTimer = false;
        TProject project(TProjectPaths::InFolders(folder.path(), folder.filePath(u"common"_s)), options);
        for (int i = 0; i < 12; ++i) {
            auto* person = new TIdentity;
            person->Name = MakeRecordKey();
            person->DisplayName = u"Person %1"_s.arg(i + 10);
            project.Persons.Add(person);
        }
        QVERIFY(project.SavePersons());
    }
    TMemorySyncCollection server;
    SetSyncAccountOpener([&server](const QString&) {
        TOpenSyncAccount account;
        account.Name = u"memory"_s;
        account.AddressBook = std::make_unique<TForwardingCollection>(server);
        return account;
    });

    int status = -1;
    QByteArray out = run({folder.path()}, status);
    QCOMPARE(status, 0);
    QVERIFY2(out.contains("contacts: added on the server (12): "), out.constData());
    QCOMPARE(server.Items.size(), 12);
    QVERIFY(QFile::exists(folder.filePath(u"sync-memory.state"_s)));

    for (int i = 0; i < 10; ++i) {
        // firstKey is read again on each pass, because erase changes which key comes first.
        const QString href = server.Items.firstKey();
        server.erase(href);
    }
    out = run({folder.path()}, status);
    QCOMPARE(status, 1);
    QVERIFY2(out.contains("stopped before changing anything"), out.constData());
    QVERIFY(out.contains("contacts: removed from Pelora (10): Person "));
    QCOMPARE(personsIn(folder.path()), 12);

    out = run({u"--dry-run"_s, u"--confirm-removals"_s, folder.path()}, status);
    QCOMPARE(status, 0);
    QVERIFY(out.startsWith("dry run: nothing was changed on either side\n"));
    QVERIFY(out.contains("contacts: removed from Pelora (10): "));
    QCOMPARE(personsIn(folder.path()), 12);

    out = run({u"--confirm-removals"_s, folder.path()}, status);
    QCOMPARE(status, 0);
    QVERIFY(out.contains("contacts: removed from Pelora (10): "));
    QCOMPARE(personsIn(folder.path()), 2);
    // The opener captures the local server by reference, so it is cleared before the server goes
    // out of scope.
    SetSyncAccountOpener({});
}

// The address book and the calendar sync one after the other; the guard stopping the calendar
// leaves the address book's sync done.
void TestSyncCommand::guardStopsEachCollectionOnItsOwn()
{
    // Fixes the clock, so every run in this test sees the same current time when it works with the
    // reminders.
    Clock::setNow(DateTime::EncodeDate(2026, 12, 13) + 0.5);
    QTemporaryDir folder;
    {
        TProjectOptions options;
        options.StartTimer = false;
        TProject project(TProjectPaths::InFolders(folder.path(), folder.filePath(u"common"_s)), options);
        for (int i = 0; i < 3; ++i) {
            auto* person = new TIdentity;
            person->Name = MakeRecordKey();
            person->DisplayName = u"Person %1"_s.arg(i + 10);
            project.Persons.Add(person);
        }
        for (int i = 0; i < 12; ++i) {
            auto* reminder = new TReminder;
            reminder->Name = MakeRecordKey();
            reminder->Enabled = 1;
            reminder->Text = u"Reminder %1"_s.arg(i + 10);
            reminder->Kind = rkDaily;
            // Each reminder starts a minute later than the one before, so the 12 differ in time as
            // well as in text.
            reminder->Start = DateTime::EncodeDate(2027, 1, 1) + DateTime::EncodeTime(8, i, 0);
            reminder->NextDue = reminder->Start;
            project.Reminders.Add(reminder);
        }
        QVERIFY(project.SavePersons());
        QVERIFY(project.SaveReminders());
    }
    TMemorySyncCollection book, calendar;
    SetSyncAccountOpener([&book, &calendar](const QString&) {
        TOpenSyncAccount account;
        account.Name = u"memory"_s;
        account.AddressBook = std::make_unique<TForwardingCollection>(book);
        account.Calendar = std::make_unique<TForwardingCollection>(calendar);
        return account;
    });

    int status = -1;
    QByteArray out = run({folder.path()}, status);
    QCOMPARE(status, 0);
    QVERIFY2(out.contains("contacts: added on the server (3): "), out.constData());
    QVERIFY2(out.contains("reminders: added on the server (12): "), out.constData());
    QCOMPARE(calendar.Items.size(), 12);

    // Ten of the 12 reminders removed trips the guard for the calendar, while one of the three
    // persons removed does not. So the contacts sync applies its removal (2 persons left) while
    // all 12 reminders stay.
    for (int i = 0; i < 10; ++i) calendar.erase(calendar.Items.firstKey());
    book.erase(book.Items.firstKey());
    out = run({folder.path()}, status);
    QCOMPARE(status, 1);
    QVERIFY2(out.contains("contacts: removed from Pelora (1): Person "), out.constData());
    QVERIFY2(out.contains("reminders: stopped before changing anything"), out.constData());
    QVERIFY(out.contains("reminders: removed from Pelora (10): Reminder "));
    QCOMPARE(personsIn(folder.path()), 2);
    QCOMPARE(remindersIn(folder.path()), 12);

    // The dry run shows the confirmed calendar removals but still leaves 12 reminders; the next
    // confirmed run brings them down to 2.
    out = run({u"--dry-run"_s, u"--confirm-removals"_s, folder.path()}, status);
    QCOMPARE(status, 0);
    QVERIFY(out.contains("reminders: removed from Pelora (10): "));
    QCOMPARE(remindersIn(folder.path()), 12);

    out = run({u"--confirm-removals"_s, folder.path()}, status);
    QCOMPARE(status, 0);
    QVERIFY2(out.contains("reminders: removed from Pelora (10): "), out.constData());
    QCOMPARE(remindersIn(folder.path()), 2);
    SetSyncAccountOpener({});
}

QTEST_GUILESS_MAIN(TestSyncCommand)
#include "testSyncCommand.moc"
