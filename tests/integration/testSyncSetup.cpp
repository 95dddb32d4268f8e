// Setting up a sync account against a real CardDAV/CalDAV server (Radicale, started by the CTest
// fixture): discovery from a bare address, and `pelora-tool sync --setup` choosing, making and
// storing, or refusing with its reason and storing nothing.

#include "app/unitSyncAccount.h"
#include "data/unitOptionsList.h"
#include "httpPeers.h"
#include "net/unitDavDiscovery.h"
#include "radicaleFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The result of one tool run. A default-constructed value (status -1, empty output) is what a run
// that did not finish gives back, and no data row expects status -1.
struct TRun {
    int status = -1;
    QString out;
    QString err;
};

// Runs pelora-tool with "sync" put before the given arguments and feeds `input` to its standard
// input. It waits at most 60 seconds.
TRun tool(const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.start(QStringLiteral(PELORA_BINARY_DIR "/tools/pelora-tool"), QStringList{u"sync"_s} + arguments);
    process.write(input);
    // Closing the write channel ends the tool's standard input after the given bytes, so a read of
    // the password line cannot wait for more.
    process.closeWriteChannel();
    // A run that does not finish within 60000 ms gives status -1. The status check in setup() then
    // fails and prints whatever output was collected.
    if (!process.waitForFinished(60000)) return {};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

QString plainAddress()
{
    return QString::fromLatin1(RadicaleFixture::plainUrl());
}

// "127.0.0.1:PORT": no scheme, no path.
QString bareTlsAddress()
{
    QString url = QString::fromLatin1(RadicaleFixture::tlsUrl());
    url.remove(u"https://"_s);
    url.chop(1);
    return url;
}

// Sorted display names, so the comparisons do not depend on the order in which the server lists
// collections.
QStringList namesOf(const QList<TDavCollectionInfo>& found)
{
    QStringList names;
    for (const TDavCollectionInfo& info : found)
        names.append(info.DisplayName);
    names.sort();
    return names;
}

// Every account in these tests shares the fixture's one password. An empty fingerprint pins no
// certificate, and the timeout is 20000 ms.
TDavSettings settingsFor(const QString& user, const QByteArray& fingerprint = {})
{
    TDavSettings settings;
    settings.User = user;
    settings.Password = RadicaleFixture::kPassword;
    settings.TrustedFingerprint = fingerprint;
    settings.Timeout = 20000;
    return settings;
}

} // namespace

class TestSyncSetup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Stops the whole test at once with a clear reason when the fixture URLs are empty,
        // instead of failing every row with connection errors.
        QVERIFY2(!RadicaleFixture::plainUrl().isEmpty() && !RadicaleFixture::tlsUrl().isEmpty(),
                 "the Radicale fixtures did not run (ctest starts them)");
    }

    // The same account reached from three starting points: the server root, the principal's own
    // address, and a scheme-less address where https must be assumed.
    void discoveryFindsTheCollections_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("tls");
        QTest::newRow("server root") << plainAddress() << false;
        QTest::newRow("principal's address") << plainAddress() + u"ann/"_s << false;
        QTest::newRow("bare address, https assumed") << bareTlsAddress() << true;
    }

    void discoveryFindsTheCollections()
    {
        QFETCH(QString, address);
        QFETCH(bool, tls);
        // The TLS server's fingerprint is passed only for the TLS row. The plain rows pin nothing.
        TDavClient client(settingsFor(u"ann"_s, tls ? RadicaleFixture::tlsFingerprint() : QByteArray()));
        TDavServer server;
        const TSyncOutcome outcome = DiscoverDavServer(client, address, server);
        QVERIFY2(outcome.ok(), qPrintable(outcome.Error));
        QVERIFY(server.PrincipalUrl.endsWith(u"/ann/"_s));
        QVERIFY(server.AddressBookHome.endsWith(u"/ann/"_s));
        // Account "ann" on the fixture holds exactly one address book, "Contacts", and two
        // calendars, "Personal" and "Work".
        QCOMPARE(namesOf(server.AddressBooks), QStringList({u"Contacts"_s}));
        QCOMPARE(namesOf(server.Calendars), QStringList({u"Personal"_s, u"Work"_s}));
        QVERIFY(server.AddressBooks.first().Url.endsWith(u"/ann/contacts/"_s));
        // The found address book URL carries https only for the bare TLS row, which shows that the
        // missing scheme was filled in as https.
        QCOMPARE(server.AddressBooks.first().Url.startsWith(u"https://"_s), tls);
    }

    void choice_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("index");
        // An empty list gives NoneThere with index -1, whether or not a name is wanted.
        QTest::newRow("none") << QStringList() << QString() << int(TDavChoice::NoneThere) << -1;
        QTest::newRow("none, named") << QStringList() << u"Pelora"_s << int(TDavChoice::NoneThere) << -1;
        // With a single collection and no name, that collection is chosen at index 0.
        QTest::newRow("the only one")
            << QStringList({u"Contacts"_s}) << QString() << int(TDavChoice::Chosen) << 0;
        // With two or more collections and no name, the result is NotNamed with no index, and the
        // tool has to ask the user to name one.
        QTest::newRow("several") << QStringList({u"A"_s, u"B"_s}) << QString() << int(TDavChoice::NotNamed)
                                 << -1;
        // Names match regardless of case: "work" picks "Work" at index 1.
        QTest::newRow("named, any case")
            << QStringList({u"Home"_s, u"Work"_s}) << u"work"_s << int(TDavChoice::Chosen) << 1;
        QTest::newRow("no such name")
            << QStringList({u"Home"_s}) << u"Work"_s << int(TDavChoice::NoSuchName) << -1;
    }

    void choice()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, wanted);
        QFETCH(int, choice);
        QFETCH(int, index);
        QList<TDavCollectionInfo> found;
        for (const QString& name : std::as_const(names))
            found.append({u"https://h/"_s + name + u'/', name, TDavKind::Calendar});
        // Starting from -2 shows that ChooseDavCollection itself writes -1 when it chooses
        // nothing, rather than leaving the variable untouched.
        int chosen = -2;
        QCOMPARE(int(ChooseDavCollection(found, wanted, chosen)), choice);
        QCOMPARE(chosen, index);
    }

    // The tool: what it prints, its exit status, and whether the account was stored.
    void setup_data()
    {
        QTest::addColumn<QStringList>("arguments"); // "TLS" stands for the TLS server's bare address
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("saying"); // parts of standard output, else of standard error
        QTest::addColumn<QString>(
            "addressBookEnd"); // of the stored address book's address; empty: nothing stored
        QTest::addColumn<QString>("calendarEnd");
        const QString plain = plainAddress();
        const QString fingerprint = QString::fromLatin1(RadicaleFixture::tlsFingerprint());
        // User "fay" has no collections, so the tool makes both, reports "(made)", and stores URLs
        // ending in pelora-contacts/ and pelora-reminders/.
        QTest::newRow("empty account: Pelora collections made")
            << QStringList({u"--setup"_s, plain, u"--user"_s, u"fay"_s}) << "s3cret\n"_ba << 0
            << QStringList({u"address book: \"Pelora\""_s, u"calendar: \"Pelora\""_s, u"(made)"_s})
            << u"/fay/pelora-contacts/"_s << u"/fay/pelora-reminders/"_s;
        // "ann" has two calendars and none is named. The tool exits 1, and its error names the
        // --calendar option and both candidates.
        QTest::newRow("several calendars, none named")
            << QStringList({u"--setup"_s, plain, u"--user"_s, u"ann"_s}) << "s3cret\n"_ba << 1
            << QStringList({u"--calendar NAME"_s, u"\"Personal\""_s, u"\"Work\""_s}) << QString()
            << QString();
        QTest::newRow("calendar chosen by name")
            << QStringList({u"--setup"_s, plain, u"--user"_s, u"ann"_s, u"--calendar"_s, u"work"_s})
            << "s3cret\n"_ba << 0 << QStringList({u"address book: \"Contacts\""_s, u"calendar: \"Work\""_s})
            << u"/ann/contacts/"_s << u"/ann/work/"_s;
        // A requested address book that does not exist is refused. The message names both the
        // wanted book and the one that does exist.
        QTest::newRow("no such address book")
            << QStringList({u"--setup"_s, plain, u"--user"_s, u"ann"_s, u"--address-book"_s, u"Friends"_s,
                            u"--calendar"_s, u"Work"_s})
            << "s3cret\n"_ba << 1 << QStringList({u"\"Friends\""_s, u"\"Contacts\""_s}) << QString()
            << QString();
        QTest::newRow("wrong password")
            << QStringList({u"--setup"_s, plain, u"--user"_s, u"gus"_s}) << "wrong\n"_ba << 1
            << QStringList({u"gus"_s, u"password"_s}) << QString() << QString();
        // Without --trust-fingerprint the self-signed TLS server is refused. The message shows the
        // server's fingerprint and the option to trust it.
        QTest::newRow("certificate not trusted")
            << QStringList({u"--setup"_s, u"TLS"_s, u"--user"_s, u"hal"_s}) << "s3cret\n"_ba << 1
            << QStringList({u"not trusted"_s, fingerprint, u"--trust-fingerprint"_s}) << QString()
            << QString();
        // The fingerprint is given in lower case and still accepted. The stored URLs then use
        // https.
        QTest::newRow("certificate trusted by its fingerprint")
            << QStringList({u"--setup"_s, u"TLS"_s, u"--user"_s, u"hal"_s, u"--trust-fingerprint"_s,
                            fingerprint.toLower()})
            << "s3cret\n"_ba << 0 << QStringList({u"(made)"_s, u"https://"_s}) << u"/hal/pelora-contacts/"_s
            << u"/hal/pelora-reminders/"_s;
        // A free port has no listener, so the only failure possible is that the server cannot be
        // reached.
        QTest::newRow("server not running")
            << QStringList({u"--setup"_s, u"http://127.0.0.1:"_s + QString::fromLatin1(HttpPeers::freePort()),
                            u"--user"_s, u"ivy"_s})
            << "s3cret\n"_ba << 1 << QStringList({u"cannot be reached"_s}) << QString() << QString();
        // The expected reason is about encryption, not about reaching the host.
        QTest::newRow("plain HTTP to another machine")
            << QStringList({u"--setup"_s, u"http://pelora-sync.invalid/"_s, u"--user"_s, u"ivy"_s})
            << "s3cret\n"_ba << 1 << QStringList({u"encrypted"_s}) << QString() << QString();
    }

    void setup()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, password);
        QFETCH(int, status);
        QFETCH(QStringList, saying);
        QFETCH(QString, addressBookEnd);
        QFETCH(QString, calendarEnd);
        // The temporary folder is the tool's storage folder. It is deleted when the test ends, so
        // each row starts with no config.dat.
        QTemporaryDir folder;
        // Only an argument that is exactly "TLS" is replaced. Fingerprints and other values stay
        // as they are.
        arguments.replaceInStrings(QRegularExpression(u"^TLS$"_s), bareTlsAddress());
        // The password comes on standard input through --password-stdin, and the folder is the
        // final argument.
        const TRun run = tool(arguments + QStringList{u"--password-stdin"_s, folder.path()}, password);
        QVERIFY2(run.status == status, qPrintable(run.out + run.err));
        // A successful run reports on standard output and a failed one on standard error, so each
        // row's expected parts are searched in the matching stream.
        const QString said = status == 0 ? run.out : run.err;
        for (const QString& part : std::as_const(saying))
            QVERIFY2(said.contains(part), qPrintable(u"\"%1\" not in: %2"_s.arg(part, said)));
        const QString configPath = QDir(folder.path()).filePath(u"config.dat"_s);
        // An empty expected address-book end marks a failure row. For those rows the only further
        // check is that no config file was written.
        if (addressBookEnd.isEmpty()) {
            QVERIFY2(!QFile::exists(configPath), "nothing is stored after a failure");
            return;
        }
        TOptionsList settings;
        settings.LoadFromFile(configPath);
        const TSyncAccount account = LoadSyncAccount(settings);
        QVERIFY(account.AddressBookUrl.endsWith(addressBookEnd));
        QVERIFY(account.CalendarUrl.endsWith(calendarEnd));
        // The stored user must equal the argument that follows "--user".
        QCOMPARE(account.User, arguments.at(arguments.indexOf(u"--user"_s) + 1));
        // A fingerprint is stored exactly when --trust-fingerprint was passed.
        QCOMPARE(account.TrustedFingerprint.isEmpty(), !arguments.contains(u"--trust-fingerprint"_s));
        // The password is never in clear in the file, and reads back.
        QFile config(configPath);
        QVERIFY(config.open(QIODevice::ReadOnly));
        // The raw bytes of the file must not contain the password. SyncPassword must still recover
        // it from the loaded settings.
        QVERIFY(!config.readAll().contains(RadicaleFixture::kPassword));
        QCOMPARE(SyncPassword(settings), QByteArray(RadicaleFixture::kPassword));
        // What is stored reaches both collections, over TLS with the trusted certificate too.
        for (const auto& [url, kind] : {std::pair{account.AddressBookUrl, TDavKind::AddressBook},
                                        std::pair{account.CalendarUrl, TDavKind::Calendar}}) {
            // Opening each collection with the stored settings and reading its current token shows
            // that the stored URL, user, password and fingerprint work together.
            TDavCollection collection(DavSettingsFor(account, SyncPassword(settings)), url, kind);
            QByteArray token;
            const TSyncOutcome outcome = collection.currentToken(token);
            QVERIFY2(outcome.ok(), qPrintable(outcome.Error));
        }

        // The account's collections are found by a second set-up, which makes none again.
        const TRun again = tool(arguments + QStringList{u"--password-stdin"_s, folder.path()}, password);
        // The second run over the same folder must succeed. With no "(made)" in its output, it
        // found the collections the first run made.
        QVERIFY2(again.status == 0, qPrintable(again.err));
        QVERIFY2(!again.out.contains(u"(made)"_s), qPrintable(again.out));
        settings.LoadFromFile(configPath);
        // Reloading the file after the second run gives an account equal to the first, so the
        // repeated set-up changed nothing stored.
        QCOMPARE(LoadSyncAccount(settings), account);
    }
};

QTEST_GUILESS_MAIN(TestSyncSetup)
#include "testSyncSetup.moc"
