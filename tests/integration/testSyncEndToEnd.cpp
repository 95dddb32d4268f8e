// Two data folders syncing with one account of a real CardDAV server (Radicale, started by the
// CTest fixture), through pelora-tool as a user runs it: a person added in one folder reaches the
// other with a birthday without a year intact, a change travels back, a card written by another
// client comes back from a Pelora edit with its phones, photo, address and foreign properties
// untouched, and a removal travels. Then what goes wrong: the server gone in the middle of a sync
// (a proxy in front of it cuts the connection at a chosen request), a certificate no system
// trusts, and a password the server no longer takes.

#include "app/unitSyncAccount.h"
#include "data/unitOptionsList.h"
#include "radicaleFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr char kUser[] = "jon";
// Each case below on an account of its own.
constexpr char kCutUser[] = "ray";
constexpr char kTlsUser[] = "tom";
constexpr char kPasswordUser[] = "uma";
constexpr int kCutPersons = 240;

using RadicaleFixture::run;
using RadicaleFixture::setUp;
using RadicaleFixture::TRun;
using RadicaleFixture::tool;

// curl as another client of the server.
TRun curl(const QStringList& arguments, const char* user = kUser)
{
    return RadicaleFixture::curl(arguments, user);
}

QString addressBookUrl(const char* user = kUser, const QByteArray& server = RadicaleFixture::plainUrl())
{
    return QString::fromLatin1(server) + QString::fromLatin1(user) + u"/pelora-contacts/"_s;
}

// The names on the cards of an address book, as the server gives the whole book to a GET.
QStringList serverNames(const char* user, const QStringList& curlOptions = {},
                        const QByteArray& server = RadicaleFixture::plainUrl())
{
    QStringList names;
    const QByteArray book = curl(curlOptions + QStringList{addressBookUrl(user, server)}, user).out;
    for (const QByteArray& line : book.split('\n'))
        if (line.startsWith("FN:")) names.append(QString::fromUtf8(line.mid(3).trimmed()));
    names.sort();
    return names;
}

QJsonArray persons(const QString& folder)
{
    return QJsonDocument::fromJson(tool({u"dump"_s, QDir(folder).filePath(u"people.dat"_s)}).out).array();
}

QStringList names(const QString& folder)
{
    QStringList found;
    for (const QJsonValue& value : persons(folder))
        found.append(value.toObject().value(u"DisplayName"_s).toString());
    found.sort();
    return found;
}

bool unique(const QStringList& list)
{
    return QSet<QString>(list.begin(), list.end()).size() == list.size();
}

bool importCards(const QString& folder, const QByteArray& cards)
{
    const QString path = QDir(folder).filePath(u"cards.vcf"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(cards);
    file.close();
    return tool({u"import"_s, path, folder}).status == 0;
}

// The proxy in front of the server that cuts the connection on command (davCutProxy.py).
class TCutProxy {
public:
    explicit TCutProxy(const QByteArray& serverUrl)
    {
        const QByteArray port = serverUrl.mid(serverUrl.lastIndexOf(':') + 1).chopped(1);
        mProcess.start(u"/usr/bin/python3"_s,
                       {QStringLiteral(PELORA_SOURCE_DIR "/tests/integration/davCutProxy.py"),
                        QString::fromLatin1(port)});
        const QByteArray own = waitForLine({});
        if (!own.isEmpty()) mUrl = "http://127.0.0.1:" + own + '/';
    }
    ~TCutProxy()
    {
        mProcess.kill();
        mProcess.waitForFinished();
    }
    QString url() const { return QString::fromLatin1(mUrl); }
    // Sends a command and waits until the proxy has taken it.
    bool command(const QByteArray& line)
    {
        mProcess.write(line + '\n');
        return waitForLine(line) == line;
    }
    // Every line the proxy printed so far.
    QByteArray log()
    {
        while (mProcess.waitForReadyRead(100)) {
        }
        return mLog += mProcess.readAllStandardOutput();
    }

private:
    // The next line, or, when wanted is given, the first line equal to it; empty after 20 s.
    QByteArray waitForLine(const QByteArray& wanted)
    {
        QDeadlineTimer limit(20000);
        while (!limit.hasExpired()) {
            while (mProcess.canReadLine()) {
                const QByteArray line = mProcess.readLine();
                mLog += line;
                if (wanted.isEmpty() || line.trimmed() == wanted) return line.trimmed();
            }
            mProcess.waitForReadyRead(200);
        }
        return {};
    }

    QProcess mProcess;
    QByteArray mUrl;
    QByteArray mLog;
};

QJsonObject person(const QString& folder, const QString& name)
{
    for (const QJsonValue& value : persons(folder))
        if (value.toObject().value(u"DisplayName"_s).toString() == name) return value.toObject();
    return {};
}

// Changes one person's field as an edit in the window would, through dump and pack.
bool edit(const QString& folder, const QString& name, const QString& field, const QJsonValue& value)
{
    QJsonArray list = persons(folder);
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject record = list.at(i).toObject();
        if (record.value(u"DisplayName"_s).toString() != name) continue;
        record.insert(field, value);
        list.replace(i, record);
    }
    const QString json = QDir(folder).filePath(u"edit.json"_s);
    QFile file(json);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QJsonDocument(list).toJson());
    file.close();
    return tool({u"pack"_s, u"--keep-backup"_s, json, QDir(folder).filePath(u"people.dat"_s)}).status == 0;
}

} // namespace

class TestSyncEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!RadicaleFixture::plainUrl().isEmpty(), "the radicale_plain fixture did not run");
        QVERIFY(mA.isValid() && mB.isValid());
        for (const QTemporaryDir* folder : {&mA, &mB}) {
            const TRun setup = setUp(folder->path(), QString::fromLatin1(RadicaleFixture::plainUrl()), kUser);
            QVERIFY2(setup.status == 0, qPrintable(setup.err + RadicaleFixture::log("plain")));
        }
    }

    void personsTravelBetweenFolders()
    {
        const QString cards = mA.filePath(u"phone.vcf"_s);
        QFile file(cards);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0 Smirnova\r\nBDAY:--0517\r\n"
            "EMAIL:anna@example.org\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob Stone\r\nBDAY:19800229\r\nEND:VCARD\r\n");
        file.close();
        QCOMPARE(tool({u"import"_s, cards, mA.path()}).status, 0);

        TRun sync = tool({u"sync"_s, mA.path()});
        QVERIFY2(sync.status == 0, qPrintable(sync.err));
        QVERIFY2(sync.out.contains("added on the server (2)"), sync.out.constData());
        sync = tool({u"sync"_s, mB.path()});
        QVERIFY2(sync.status == 0, qPrintable(sync.err));
        QVERIFY2(sync.out.contains("added in Pelora (2)"), sync.out.constData());

        const QString anna = u"\u0410\u043d\u043d\u0430 Smirnova"_s;
        const QJsonObject received = person(mB.path(), anna);
        QCOMPARE(received.value(u"Email"_s).toString(), u"anna@example.org"_s);
        // 17 May in the placeholder year, still marked as a birthday without a year.
        QCOMPARE(received.value(u"Birthday"_s).toDouble(), 1599.0);
        QVERIFY(received.value(u"Extra"_s).toString().contains(u"BirthYearUnknown=1"_s));
        QCOMPARE(person(mB.path(), u"Bob Stone"_s).value(u"Birthday"_s).toDouble(), 29280.0);

        // Changes on B reach A: an address, and a birthday (1 March 1980 instead of 29 February).
        QVERIFY(edit(mB.path(), anna, u"Email"_s, u"anna.new@example.org"_s));
        QVERIFY(edit(mB.path(), u"Bob Stone"_s, u"Birthday"_s, 29281.0));
        sync = tool({u"sync"_s, mB.path()});
        QVERIFY2(sync.out.contains("changed on the server (2)"), sync.out.constData());
        sync = tool({u"sync"_s, mA.path()});
        QVERIFY2(sync.out.contains("changed in Pelora (2)"), sync.out.constData());
        QCOMPARE(person(mA.path(), anna).value(u"Email"_s).toString(), u"anna.new@example.org"_s);
        QCOMPARE(person(mA.path(), u"Bob Stone"_s).value(u"Birthday"_s).toDouble(), 29281.0);
        QCOMPARE(tool({u"sync"_s, mA.path()}).out, "contacts: nothing changed\nreminders: nothing changed\n"_ba);
    }

    void otherClientsCardKeepsItsFields()
    {
        const QByteArray card =
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-1\r\nFN:Carla Phone\r\nN:Phone;Carla;;;\r\n"
            "BDAY:1975-03-08\r\nTEL;TYPE=CELL:+49 170 555\r\nTEL;TYPE=WORK,VOICE:+49 30 1234\r\n"
            "item1.ADR:;;Street 1;Berlin;;10115;DE\r\nitem1.X-ABADR:de\r\nX-ABC-FOO:bar\r\n"
            "X-SOCIALPROFILE;TYPE=twitter:https://twitter.com/carla\r\n"
            "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ==\r\nEND:VCARD\r\n";
        const QString body = mA.filePath(u"carla.vcf"_s);
        QFile file(body);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(card);
        file.close();
        const QString url = addressBookUrl() + u"carla.vcf"_s;
        const TRun put =
            curl({u"-o"_s, u"/dev/null"_s, u"-w"_s, u"%{http_code}"_s, u"-X"_s, u"PUT"_s, u"-H"_s,
                  u"Content-Type: text/vcard"_s, u"--data-binary"_s, u"@"_s + body, url});
        QCOMPARE(put.out, "201"_ba);

        TRun sync = tool({u"sync"_s, mA.path()});
        QVERIFY2(sync.out.contains("added in Pelora (1): Carla Phone"), sync.out.constData());
        // The birthday edited in Pelora: 9 instead of 8 March 1975.
        QCOMPARE(person(mA.path(), u"Carla Phone"_s).value(u"Birthday"_s).toDouble(), 27461.0);
        QVERIFY(edit(mA.path(), u"Carla Phone"_s, u"Birthday"_s, 27462.0));
        sync = tool({u"sync"_s, mA.path()});
        QVERIFY2(sync.out.contains("changed on the server (1): Carla Phone"), sync.out.constData());

        const QByteArray stored = curl({url}).out;
        QVERIFY2(stored.contains("BDAY:1975-03-09\r\n"), stored.constData());
        QVERIFY2(!stored.contains("1975-03-08") && !stored.contains("19750308"), stored.constData());
        for (const QByteArray& line :
             {"TEL;TYPE=CELL:+49 170 555"_ba, "TEL;TYPE=WORK,VOICE:+49 30 1234"_ba,
              "item1.ADR:;;Street 1;Berlin;;10115;DE"_ba, "item1.X-ABADR:de"_ba, "X-ABC-FOO:bar"_ba,
              "X-SOCIALPROFILE;TYPE=twitter:https://twitter.com/carla"_ba,
              "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ=="_ba, "UID:phone-1"_ba, "N:Phone;Carla;;;"_ba})
            QVERIFY2(stored.contains(line + "\r\n"), (line + " missing in\n" + stored).constData());
    }

    void removalTravels()
    {
        QVERIFY(tool({u"sync"_s, mB.path()}).status == 0);
        QVERIFY(!person(mB.path(), u"Carla Phone"_s).isEmpty());
        const TRun removed = curl({u"-o"_s, u"/dev/null"_s, u"-w"_s, u"%{http_code}"_s, u"-X"_s, u"DELETE"_s,
                                   addressBookUrl() + u"carla.vcf"_s});
        QCOMPARE(removed.out, "200"_ba);
        const TRun sync = tool({u"sync"_s, mB.path()});
        QVERIFY2(sync.out.contains("removed from Pelora (1): Carla Phone"), sync.out.constData());
        QVERIFY(person(mB.path(), u"Carla Phone"_s).isEmpty());
    }

    // One person changed in both folders between syncs: the version changed last is kept on both
    // sides and the other lands in the conflicts file of the folder that met the conflict.
    void bothSidesChangeOnePerson_data()
    {
        QTest::addColumn<bool>("laterInA");
        QTest::newRow("A's change later") << true;
        QTest::newRow("B's change later") << false;
    }

    void bothSidesChangeOnePerson()
    {
        QFETCH(bool, laterInA);
        const QString name = laterInA ? u"Gina Later"_s : u"Hugo Earlier"_s;
        QVERIFY(importCards(mA.path(), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + name.toUtf8() +
                                           "\r\nEMAIL:old@example.org\r\nEND:VCARD\r\n"));
        QVERIFY(tool({u"sync"_s, mA.path()}).status == 0);
        QVERIFY(tool({u"sync"_s, mB.path()}).status == 0);
        QCOMPARE(person(mB.path(), name).value(u"Email"_s).toString(), u"old@example.org"_s);

        // The card's REV and the data file's time have whole seconds: the second change comes
        // a second after the first.
        const QString earlier = laterInA ? mB.path() : mA.path();
        const QString later = laterInA ? mA.path() : mB.path();
        QVERIFY(edit(earlier, name, u"Email"_s, u"earlier@example.org"_s));
        if (laterInA) QVERIFY(tool({u"sync"_s, mB.path()}).status == 0);
        QTest::qWait(1100);
        QVERIFY(edit(later, name, u"Email"_s, u"later@example.org"_s));
        if (!laterInA) QVERIFY(tool({u"sync"_s, mB.path()}).status == 0);

        const TRun sync = tool({u"sync"_s, mA.path()});
        QVERIFY2(sync.status == 0, sync.out.constData());
        QVERIFY2(sync.out.contains("contacts: conflict: " + name.toUtf8() + ": " +
                                   (laterInA ? "Pelora's version" : "the server's version")),
                 sync.out.constData());
        QVERIFY(tool({u"sync"_s, mB.path()}).status == 0);
        for (const QTemporaryDir* folder : {&mA, &mB})
            QCOMPARE(person(folder->path(), name).value(u"Email"_s).toString(), u"later@example.org"_s);
        QFile conflicts(mA.filePath(u"sync-conflicts.vcf"_s));
        QVERIFY(conflicts.open(QIODevice::ReadOnly));
        const QByteArray kept = conflicts.readAll();
        // The card of this person in it, from its BEGIN to its END.
        const qsizetype at = kept.indexOf("FN:" + name.toUtf8() + "\r\n");
        QVERIFY2(at >= 0, kept.constData());
        const qsizetype begin = kept.lastIndexOf("BEGIN:VCARD", at);
        const QByteArray card = kept.mid(begin, kept.indexOf("END:VCARD", at) - begin);
        QVERIFY2(card.contains("EMAIL:earlier@example.org\r\n"), kept.constData());
    }

    // A first sync of some hundred persons through a proxy that cuts the connection midway: the
    // cut request's PUT reached the server but its answer was lost. Nothing is lost or doubled on
    // either side, and the next sync, the server back, finishes the job. Then a second folder's
    // first sync is cut in its download and finishes the same way.
    void serverGoneMidSync()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        TCutProxy proxy(RadicaleFixture::plainUrl());
        QVERIFY2(!proxy.url().isEmpty(), proxy.log().constData());
        QByteArray cards;
        for (int i = 0; i < kCutPersons; ++i)
            cards += u"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Person %1\r\nBDAY:1970%2%3\r\nEND:VCARD\r\n"_s
                         .arg(i, 3, 10, QChar(u'0'))
                         .arg(i % 12 + 1, 2, 10, QChar(u'0'))
                         .arg(i % 28 + 1, 2, 10, QChar(u'0'))
                         .toUtf8();
        QVERIFY(importCards(first.path(), cards));
        const QStringList all = names(first.path());
        QCOMPARE(all.size(), kCutPersons);
        for (const QTemporaryDir* folder : {&first, &second}) {
            const TRun setup = setUp(folder->path(), proxy.url(), kCutUser);
            QVERIFY2(setup.status == 0, qPrintable(setup.err));
        }

        QVERIFY(proxy.command("cut 100"));
        TRun sync = tool({u"sync"_s, first.path()});
        QCOMPARE(sync.status, 1);
        QVERIFY2(sync.out.contains("cannot be reached"), sync.out.constData());
        // The cut request was a card's PUT the server took.
        QVERIFY2(proxy.log().contains(" 201 cut\n") && proxy.log().contains("PUT /"),
                 proxy.log().constData());
        QCOMPARE(names(first.path()), all);
        QStringList there = serverNames(kCutUser);
        QVERIFY2(there.size() >= 90 && there.size() < kCutPersons, qPrintable(there.join(u", "_s)));
        QVERIFY(unique(there));

        QVERIFY(proxy.command("up"));
        sync = tool({u"sync"_s, first.path()});
        QVERIFY2(sync.status == 0, sync.out.constData());
        QCOMPARE(serverNames(kCutUser), all);
        QCOMPARE(names(first.path()), all);
        tool({u"sync"_s, first.path()}); // takes up its own writes
        sync = tool({u"sync"_s, first.path()});
        QCOMPARE(sync.out, "contacts: nothing changed\nreminders: nothing changed\n"_ba);

        // The second folder's download cut after its first request.
        QVERIFY(proxy.command("cut 2"));
        sync = tool({u"sync"_s, second.path()});
        QCOMPARE(sync.status, 1);
        QVERIFY2(sync.out.contains("cannot be reached"), sync.out.constData());
        QVERIFY2(proxy.log().contains("REPORT /ray/pelora-contacts/ 207 cut\n"), proxy.log().constData());
        const QStringList partly = names(second.path());
        QVERIFY(partly.size() < kCutPersons && unique(partly));
        QVERIFY(proxy.command("up"));
        sync = tool({u"sync"_s, second.path()});
        QVERIFY2(sync.status == 0, sync.out.constData());
        QCOMPARE(names(second.path()), all);
        QCOMPARE(serverNames(kCutUser), all);
        QCOMPARE(tool({u"sync"_s, first.path()}).out, "contacts: nothing changed\nreminders: nothing changed\n"_ba);
    }

    // Over TLS with the fixture's own certificate: refused with its fingerprint and nothing stored,
    // then trusted by that fingerprint, and persons travel both ways over it.
    void syncOverTlsWithTrustedCertificate()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        const QString url = QString::fromLatin1(RadicaleFixture::tlsUrl());
        const QString fingerprint = QString::fromLatin1(RadicaleFixture::tlsFingerprint());
        const TRun refused = setUp(first.path(), url, kTlsUser);
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains(u"not trusted"_s) &&
                     refused.err.contains(u"--trust-fingerprint "_s + fingerprint),
                 qPrintable(refused.err));
        QVERIFY(!QFile::exists(first.filePath(u"config.dat"_s)));
        for (const QTemporaryDir* folder : {&first, &second}) {
            const TRun setup = setUp(folder->path(), url, kTlsUser, {u"--trust-fingerprint"_s, fingerprint});
            QVERIFY2(setup.status == 0, qPrintable(setup.err));
        }

        QVERIFY(importCards(first.path(),
                            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Dora Secure\r\nBDAY:--1224\r\nEND:VCARD\r\n"));
        TRun sync = tool({u"sync"_s, first.path()});
        QVERIFY2(sync.out.contains("added on the server (1): Dora Secure"),
                 (sync.out + sync.err.toUtf8()).constData());
        QCOMPARE(serverNames(kTlsUser, {u"--cacert"_s, RadicaleFixture::caFile()}, RadicaleFixture::tlsUrl()),
                 QStringList{u"Dora Secure"_s});
        sync = tool({u"sync"_s, second.path()});
        QVERIFY2(sync.out.contains("added in Pelora (1): Dora Secure"), sync.out.constData());
        QVERIFY(edit(second.path(), u"Dora Secure"_s, u"Email"_s, u"dora@example.org"_s));
        QVERIFY(tool({u"sync"_s, second.path()}).out.contains("changed on the server (1): Dora Secure"));
        QVERIFY(tool({u"sync"_s, first.path()}).out.contains("changed in Pelora (1): Dora Secure"));
        QCOMPARE(person(first.path(), u"Dora Secure"_s).value(u"Email"_s).toString(), u"dora@example.org"_s);
    }

    // A password the server stopped taking (changed elsewhere) fails a normal sync with its own
    // message and changes nothing on either side.
    void wrongPasswordAtSync()
    {
        QTemporaryDir folder;
        const TRun setup =
            setUp(folder.path(), QString::fromLatin1(RadicaleFixture::plainUrl()), kPasswordUser);
        QVERIFY2(setup.status == 0, qPrintable(setup.err));
        QVERIFY(importCards(folder.path(), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Emil Locked\r\nEND:VCARD\r\n"));
        const QString configPath = folder.filePath(u"config.dat"_s);
        TOptionsList settings;
        settings.LoadFromFile(configPath);
        StoreSyncAccount(settings, LoadSyncAccount(settings), "not-the-password");
        settings.SaveToFile(configPath);

        const TRun sync = tool({u"sync"_s, folder.path()});
        QCOMPARE(sync.status, 1);
        QVERIFY2(sync.out.contains("did not accept the user name uma with this password"),
                 sync.out.constData());
        QVERIFY2(!sync.out.contains("added"), sync.out.constData());
        QVERIFY(serverNames(kPasswordUser).isEmpty());
        QCOMPARE(names(folder.path()), QStringList{u"Emil Locked"_s});
    }

private:
    QTemporaryDir mA;
    QTemporaryDir mB;
};

QTEST_GUILESS_MAIN(TestSyncEndToEnd)
#include "testSyncEndToEnd.moc"
