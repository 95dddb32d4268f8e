// The mail sender thread and its SMTP client against a real SMTP server (aiosmtpd): what arrives
// is read back with Python's email package and compared.

#include "peerSupport.h"

#include "infra/unitLog.h"
#include "mail/unitSMTPClient.h"
#include "mail/unitSMTPTest.h"
#include "mail/unitSMTPThread.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Milliseconds allowed for a result to come back; it is also sendAll's default.
constexpr int kDeliveryWait = 20000;
const QByteArray kSender = "ann@pelora.test";
// Rows that use another password expect the server's 535 refusal.
const QByteArray kPassword = "s3cret";

// collectLog is installed as the log writer in initTestCase; it and every reader take logLock
// before touching logLines.
QMutex logLock;
QStringList logLines;

void collectLog(const QString& text)
{
    QMutexLocker locker(&logLock);
    logLines.append(text);
}

// Returns a copy taken under the lock, so the caller can compare it without holding the lock.
QStringList loggedLines()
{
    QMutexLocker locker(&logLock);
    return logLines;
}

// Name marks the letter as real work: TOwner keeps a result only for letters whose Name is not
// empty.
std::shared_ptr<TGreeting> makeLetter(const QByteArray& name, const QByteArray& recipient,
                                      const QString& subject = u"Hello"_s, const QString& body = u"Hi!"_s)
{
    auto letter = std::make_shared<TGreeting>();
    letter->Name = name;
    letter->Recipient = recipient;
    letter->Sender = kSender;
    letter->Subject = subject;
    letter->Body = body;
    return letter;
}

// The owner's side of the exchange: hands out queued letters with their settings and keeps the
// results that come back.
class TOwner : public QObject {
public:
    struct TItem {
        std::shared_ptr<TGreeting> Letter;
        TSmtpSettings Settings;
    };
    QList<TItem> Queue;
    QList<std::shared_ptr<TGreeting>> Results;
    // Settings handed back to the thread whenever the queue is empty.
    TSmtpSettings Idle; // given when nothing is queued
    int Exchanges = 0;

    // The callback is where the sender thread and the owner meet. Each call first keeps a copy of
    // the letter it was given, if that letter has a Name, and then fills letter and settings with
    // the next queued item, or with Idle and an empty Name when nothing is queued. Exchanges
    // counts every call, idle ones included. The lambda captures this, so the owner must outlive
    // any thread using it.
    TMailExchange exchange()
    {
        return [this](TGreeting& letter, TSmtpSettings& settings) {
            ++Exchanges;
            if (!letter.Name.isEmpty()) {
                auto result = std::make_shared<TGreeting>();
                // The result is a separate object filled by Assign, because the lines below
                // overwrite the thread's letter.
                result->Assign(&letter);
                Results.append(result);
            }
            if (Queue.isEmpty()) {
                settings = Idle;
                // An empty Name tells the thread there is nothing to send and keeps the next call
                // from recording a result.
                letter.Name.clear();
                return;
            }
            // Items go out in queue order, so Results[i] belongs to the i-th queued letter, which
            // the tests rely on when they index Results.
            const TItem item = Queue.takeFirst();
            settings = item.Settings;
            letter.Assign(item.Letter.get());
        };
    }
};

// An aiosmtpd server of smtpPeer.py and what it received.
class TMailServer {
public:
    // smtpPeer.py gets the mode and the output directory, plus a certificate and key for the TLS
    // modes; returns whether the peer started.
    bool start(const QString& mode, const QString& certificate = {}, const QString& key = {})
    {
        QStringList arguments{mode, mOut.path()};
        if (!certificate.isEmpty())
            arguments << certificate << key;
        return mPeer.start(u"smtpPeer.py"_s, arguments);
    }
    QByteArray port() const { return mPeer.port(); }
    // tls changes only the host name and UseTls; the port always comes from the running peer.
    TSmtpSettings settings(const QByteArray& user = {}, const QByteArray& password = {}, bool tls = false) const
    {
        TSmtpSettings settings;
        settings.Host = tls ? "localhost" : "127.0.0.1";
        settings.Port = mPeer.port();
        settings.User = user;
        settings.Password = password;
        settings.UseTls = tls;
        settings.Sender = kSender;
        return settings;
    }
    // Counts messages by probing 1.json, 2.json, … and stops at the first missing one, so
    // numbering must start at 1 without gaps; with 1.json and 2.json present it returns 2.
    int received() const
    {
        int count = 0;
        while (QFile::exists(mOut.filePath(u"%1.json"_s.arg(count + 1))))
            ++count;
        return count;
    }
    // A missing or unreadable envelope comes back as an empty object, so its fields compare as
    // empty.
    QJsonObject envelope(int number) const { return readJson(mOut.filePath(u"%1.json"_s.arg(number))); }
    // The message as Python's email package reads it.
    QJsonObject parsed(int number) const
    {
        // Output that is not a JSON object, such as nothing at all after a failed start or the
        // 20-second limit, gives an empty object.
        QProcess checker;
        checker.start(u"/usr/bin/python3"_s, {QStringLiteral(PELORA_SOURCE_DIR "/tests/integration/mailCheck.py"),
                                             mOut.filePath(u"%1.eml"_s.arg(number))});
        checker.waitForFinished(20000);
        return QJsonDocument::fromJson(checker.readAllStandardOutput()).object();
    }

private:
    static QJsonObject readJson(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // Holds one .json envelope and one .eml per received message. mPeer is declared after it, so
    // mPeer is destroyed before the directory is removed.
    QTemporaryDir mOut;
    PeerSupport::TPythonPeer mPeer;
};

} // namespace

class TestSMTP : public QObject {
    Q_OBJECT

private:
    // The CA and server certificates are made once in initTestCase and used by every TLS test.
    QTemporaryDir mCertificates;

    QString certificate(const char* name) const { return mCertificates.filePath(QString::fromLatin1(name)); }

    // Sends the queued letters through a new sender thread and waits for every result.
    static void sendAll(TOwner& owner, int timeout = kDeliveryWait)
    {
        // The count is taken before the thread exists, because the callback empties Queue as it
        // hands letters out; each sendAll uses a new thread that ends with this scope.
        const qsizetype expected = owner.Queue.size();
        TSMTPThread thread(owner.exchange(), &owner);
        QTRY_COMPARE_WITH_TIMEOUT(owner.Results.size(), expected, timeout);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(PeerSupport::makeCertificates(mCertificates.path()));
        // The test CA is added to the accepted authorities, and log output is routed to collectLog
        // for the tests that compare it.
        TBlockSocket::SetExtraCaFile(certificate("ca.pem"));
        SetLogWriter(collectLog);
    }

    // init runs before each test function and each data row, so loggedLines holds only the current
    // test's lines.
    void init()
    {
        QMutexLocker locker(&logLock);
        logLines.clear();
    }

    // Each row gives the subject and body sent, the subject as Python decodes it, and the
    // Content-Transfer-Encoding the sender must choose.
    void deliversLettersInUtf8_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("subjectRead");
        QTest::addColumn<QString>("encoding");
        // A line holding only a dot would end the SMTP DATA phase, so this row checks that such
        // lines and lines starting with dots arrive intact.
        QTest::newRow("plain ASCII, a line that is a dot")
            << u"Happy birthday"_s << u"Line one\n.\n..two\n. three\r\nend"_s << u"Happy birthday"_s << u"7bit"_s;
        QTest::newRow("umlauts") << u"Alles Gute, J\u00FCrgen"_s << u"Herzliche Gr\u00FC\u00DFe aus K\u00F6ln, wir denken an dich!\n.\nDein \u00C4nne"_s
                                 << u"Alles Gute, J\u00FCrgen"_s << u"quoted-printable"_s;
        QTest::newRow("Cyrillic") << u"\u0421 \u0434\u043D\u0451\u043C \u0440\u043E\u0436\u0434\u0435\u043D\u0438\u044F!"_s
                                  << u"\u041F\u043E\u0437\u0434\u0440\u0430\u0432\u043B\u044F\u044E!\n.\n\u0412\u0430\u0448\u0430 \u0410\u043D\u043D\u0430"_s
                                  << u"\u0421 \u0434\u043D\u0451\u043C \u0440\u043E\u0436\u0434\u0435\u043D\u0438\u044F!"_s
                                  << u"base64"_s;
        QTest::newRow("emoji and a long mixed subject")
            << u"\U0001F382 Alles Gute zum Geburtstag, liebe Gr\u00E4fin \u0410\u043D\u043D\u0430 \U0001F389 und viele Gr\u00FC\u00DFe!"_s
            << u"Party \U0001F389 at eight, see you there with the cake"_s
            << u"\U0001F382 Alles Gute zum Geburtstag, liebe Gr\u00E4fin \u0410\u043D\u043D\u0430 \U0001F389 und viele Gr\u00FC\u00DFe!"_s
            << u"quoted-printable"_s;
        // Twelve copies make one line far longer than quoted-printable's 76-character limit, so
        // soft line breaks are needed, and each literal "=" has to be encoded.
        QTest::newRow("long line with soft breaks")
            << u"Gr\u00FC\u00DFe"_s << u"Viele Gr\u00FC\u00DFe an alle Freunde und Nachbarn = "_s.repeated(12) + u"\n."_s
            << u"Gr\u00FC\u00DFe"_s << u"quoted-printable"_s;
        // CR and LF are removed from the subject, so the text after them joins the subject instead
        // of starting a header of its own.
        QTest::newRow("line breaks in the subject are removed")
            << u"Hi\r\nBcc: eve@evil.org"_s << u"x"_s << u"HiBcc: eve@evil.org"_s << u"7bit"_s;
    }

    void deliversLettersInUtf8()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, subjectRead);
        QFETCH(QString, encoding);
        TMailServer server;
        QVERIFY(server.start(u"plain"_s));
        TOwner owner;
        owner.Queue.append({makeLetter("1", "bob@pelora.test", subject, body), server.settings()});
        sendAll(owner);
        QCOMPARE(owner.Results.first()->ErrorText, QByteArray());
        QCOMPARE(owner.Results.first()->Status, qint32(gsSent));
        QCOMPARE(server.received(), 1);

        const QJsonObject envelope = server.envelope(1);
        QCOMPARE(envelope[u"from"_s].toString(), u"ann@pelora.test"_s);
        QCOMPARE(envelope[u"to"_s].toArray(), QJsonArray{u"bob@pelora.test"_s});
        const QJsonObject message = server.parsed(1);
        QStringList headers;
        for (const QJsonValue& name : message[u"headers"_s].toArray())
            headers.append(name.toString());
        // The header names must appear in exactly this order, with none added.
        QCOMPARE(headers, (QStringList{u"Content-Type"_s, u"Content-Transfer-Encoding"_s, u"From"_s, u"To"_s,
                                       u"Reply-To"_s, u"Subject"_s, u"Date"_s, u"Message-ID"_s, u"MIME-Version"_s}));
        const QJsonObject values = message[u"values"_s].toObject();
        QCOMPARE(values[u"Content-Transfer-Encoding"_s].toString(), encoding);
        QCOMPARE(values[u"Reply-To"_s].toString(), u"ann@pelora.test"_s);
        QCOMPARE(values[u"MIME-Version"_s].toString(), u"1.0"_s);
        QVERIFY(values[u"Message-ID"_s].toString().endsWith(u"@pelora.test>"_s));
        QCOMPARE(message[u"charset"_s].toString(), u"utf-8"_s);
        QCOMPARE(message[u"subject"_s].toString(), subjectRead);
        // The body comes back with CRLF as LF and one trailing newline, e.g. "…\r\nend" is
        // expected as "…\nend\n".
        QString expectedBody = body;
        expectedBody.replace(u"\r\n"_s, u"\n"_s);
        QCOMPARE(message[u"body"_s].toString(), expectedBody + u'\n');
    }

    void oldServerIsGreetedWithHelo()
    {
        TMailServer server;
        QVERIFY(server.start(u"helo-only"_s));
        TOwner owner;
        owner.Queue.append({makeLetter("1", "bob@pelora.test"), server.settings()});
        sendAll(owner);
        QCOMPARE(owner.Results.first()->ErrorText, QByteArray());
        QCOMPARE(server.received(), 1);
        QCOMPARE(server.envelope(1)[u"options"_s].toArray(), QJsonArray()); // no SIZE where it is not offered
    }

    // The recipient embeds CRLF and whole SMTP commands for a second message to another address;
    // whatever becomes of that letter, no envelope may list that address, no message may carry the
    // forged subject, and the second letter must still be sent.
    void addressesCannotAddCommands()
    {
        TMailServer server;
        QVERIFY(server.start(u"plain"_s));
        TOwner owner;
        owner.Queue.append({makeLetter("1", "bob@pelora.test>\r\nRCPT TO:<eve@evil.org>\r\nDATA\r\nSubject: forged\r\n"
                                            "\r\nforged\r\n.\r\nRSET\r\nMAIL FROM:<ann@pelora.test>\r\nRCPT TO:<bob@pelora.test"),
                             server.settings()});
        owner.Queue.append({makeLetter("2", "carl@pelora.test"), server.settings()});
        sendAll(owner);
        // Whatever the server made of the mangled address, it never took a message of its own.
        QVERIFY(server.received() >= 1);
        for (int i = 1; i <= server.received(); ++i) {
            QVERIFY(!server.envelope(i)[u"to"_s].toArray().contains(u"eve@evil.org"_s));
            QVERIFY(server.parsed(i)[u"subject"_s].toString() != u"forged"_s);
        }
        QCOMPARE(owner.Results[1]->Status, qint32(gsSent));
    }

    // The mechanisms reach the peer through PEER_AUTH_MECHANISMS; the CRAM-MD5 row offers three at
    // once, and the error text always starts with the recipient in brackets.
    void authentication_data()
    {
        QTest::addColumn<QString>("mechanisms");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("errorText");
        QTest::newRow("PLAIN") << u"PLAIN"_s << kPassword << QByteArray();
        QTest::newRow("LOGIN") << u"LOGIN"_s << kPassword << QByteArray();
        QTest::newRow("CRAM-MD5") << u"CRAM-MD5 PLAIN LOGIN"_s << kPassword << QByteArray();
        QTest::newRow("wrong password") << u"PLAIN LOGIN"_s << "wrong-one"_ba
                                        << "[bob@pelora.test] 535 - 5.7.8 Authentication credentials invalid"_ba;
    }

    void authentication()
    {
        QFETCH(QString, mechanisms);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, errorText);
        // The variable is set only around start(), so the child process inherits it and later
        // tests do not.
        qputenv("PEER_AUTH_MECHANISMS", mechanisms.toLatin1());
        TMailServer server;
        const bool started = server.start(u"auth"_s);
        qunsetenv("PEER_AUTH_MECHANISMS");
        QVERIFY(started);
        TOwner owner;
        owner.Queue.append({makeLetter("1", "bob@pelora.test"), server.settings("ann", password)});
        sendAll(owner);
        QCOMPARE(owner.Results.first()->ErrorText, errorText);
        // On success the server must have seen the login name; on failure nothing may arrive and
        // exactly one log line is written.
        if (errorText.isEmpty()) {
            QCOMPARE(server.envelope(1)[u"login"_s].toString(), u"ann"_s);
            return;
        }
        QCOMPARE(owner.Results.first()->Status, qint32(gsFailed));
        QCOMPARE(server.received(), 0);
        QCOMPARE(loggedLines(), QStringList{u"SMTPThread: 535 - 5.7.8 Authentication credentials invalid"_s});
    }

    // fullSsl becomes UseTls: true for implicit TLS from the first byte, false for STARTTLS, where
    // the connection starts plain.
    void encryptedConnections_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("fullSsl");
        QTest::newRow("implicit TLS") << u"tls"_s << true;
        QTest::newRow("STARTTLS") << u"starttls"_s << false;
    }

    void encryptedConnections()
    {
        QFETCH(QString, mode);
        QFETCH(bool, fullSsl);
        TMailServer server;
        QVERIFY(server.start(mode, certificate("server.pem"), certificate("server.key")));
        TOwner owner;
        owner.Queue.append({makeLetter("1", "bob@pelora.test", u"Gr\u00FC\u00DFe"_s), server.settings("ann", kPassword, fullSsl)});
        sendAll(owner);
        QCOMPARE(owner.Results.first()->ErrorText, QByteArray());
        const QJsonObject envelope = server.envelope(1);
        // The peer must report TLS in both modes.
        QVERIFY(envelope[u"tls"_s].toBool());
        QCOMPARE(envelope[u"login"_s].toString(), u"ann"_s);
        QCOMPARE(server.parsed(1)[u"subject"_s].toString(), u"Gr\u00FC\u00DFe"_s);
    }

    void certificateForAnotherHostIsRefused()
    {
        TMailServer server; // presents the CA's own certificate, which names no host
        QVERIFY(server.start(u"starttls"_s, certificate("ca.pem"), certificate("ca.key")));
        TOwner owner;
        owner.Queue.append({makeLetter("1", "bob@pelora.test"), server.settings("ann", kPassword)});
        sendAll(owner);
        const QByteArray error = owner.Results.first()->ErrorText;
        // Only the start of the error is checked: code 11003, the host the client connected to,
        // and the refusal.
        QVERIFY2(error.startsWith("[bob@pelora.test] 11003 - The certificate of 127.0.0.1 was not accepted"), error.constData());
        QCOMPARE(server.received(), 0);
    }

    // The first letter fails with the server's own reply, and the second letter in the same queue
    // still goes out.
    void rejectedRecipientFailsOnlyThatLetter()
    {
        TMailServer server;
        QVERIFY(server.start(u"plain"_s));
        TOwner owner;
        owner.Queue.append({makeLetter("1", "reject@pelora.test"), server.settings()});
        owner.Queue.append({makeLetter("2", "bob@pelora.test"), server.settings()});
        sendAll(owner);
        QCOMPARE(owner.Results[0]->Status, qint32(gsFailed));
        QCOMPARE(owner.Results[0]->ErrorText, "[reject@pelora.test] 550 - 5.1.1 No such user here"_ba);
        QCOMPARE(owner.Results[1]->Status, qint32(gsSent));
        QCOMPARE(server.received(), 1);
        QCOMPARE(server.envelope(1)[u"to"_s].toArray(), QJsonArray{u"bob@pelora.test"_s});
    }

    // Three letters with identical settings must arrive over one connection, seen as the same
    // "peer" value in all three envelopes; the fourth letter points at another server.
    void oneLoginWhileTheSettingsStay()
    {
        TMailServer first;
        TMailServer second;
        QVERIFY(first.start(u"auth"_s));
        QVERIFY(second.start(u"auth"_s));
        TOwner owner;
        for (const QByteArray name : {"1", "2", "3"})
            owner.Queue.append({makeLetter(name, "bob@pelora.test"), first.settings("ann", kPassword)});
        owner.Queue.append({makeLetter("4", "bob@pelora.test"), second.settings("ann", kPassword)});
        sendAll(owner);
        for (const auto& result : owner.Results)
            QCOMPARE(result->Status, qint32(gsSent));
        QCOMPARE(first.received(), 3);
        const int connection = first.envelope(1)[u"peer"_s].toInt();
        QCOMPARE(first.envelope(2)[u"peer"_s].toInt(), connection);
        QCOMPARE(first.envelope(3)[u"peer"_s].toInt(), connection);
        QCOMPARE(second.received(), 1); // the changed port made it log in again
    }

    // The timeout in the silent row depends on the short socket timeout that brokenConnections
    // sets.
    void brokenConnections_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("errorText");
        QTest::newRow("dropped during DATA")
            << u"drop-data"_s << "[bob@pelora.test] 104 - The connection was closed by the remote host"_ba;
        QTest::newRow("never answers") << u"silent"_s << "[bob@pelora.test] 110 - Connection timed out"_ba;
    }

    void brokenConnections()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, errorText);
        TMailServer server;
        QVERIFY(server.start(mode));
        TOwner owner;
        owner.Queue.append({makeLetter("1", "bob@pelora.test"), server.settings()});
        TSMTPThread thread(owner.exchange(), &owner);
        // 700 ms keeps the silent row well within kDeliveryWait.
        thread.SetSocketTimeout(700);
        QTRY_COMPARE_WITH_TIMEOUT(owner.Results.size(), 1, kDeliveryWait);
        QCOMPARE(owner.Results.first()->Status, qint32(gsFailed));
        QCOMPARE(owner.Results.first()->ErrorText, errorText);
        QCOMPARE(server.received(), 0);
    }

    // Once the end of the message has gone out, the server's answer decides: a letter it accepts
    // counts as sent even when cancelled meanwhile; one it never answers fails as cancelled once
    // the time limit has passed. The program's end (Stop) waits for no answer.
    void abortWhileServerAnswersTheEnd_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("accepted after the abort") << u"late-accept"_s << int(gsSent) << QByteArray();
        QTest::newRow("never answered") << u"slow-data"_s << int(gsFailed)
                                        << "[bob@pelora.test] 103 - The connection was cancelled"_ba;
    }

    void abortWhileServerAnswersTheEnd()
    {
        QFETCH(QString, mode);
        QFETCH(int, status);
        QFETCH(QByteArray, error);
        TMailServer server;
        QVERIFY(server.start(mode));
        TOwner owner;
        owner.Queue.append({makeLetter("1", "bob@pelora.test"), server.settings()});
        TSMTPThread thread(owner.exchange(), &owner);
        thread.SetSocketTimeout(4000);
        // One exchange means the letter has been handed to the thread.
        QTRY_COMPARE(owner.Exchanges, 1);
        // late-accept waits until the server has stored the message; slow-data just gives the
        // client time to send it.
        if (mode == u"late-accept")
            QTRY_COMPARE_WITH_TIMEOUT(server.received(), 1, kDeliveryWait); // taken, not yet answered
        else
            QTest::qWait(1000); // the server now sits on the end of the message
        // Abort cancels only the current letter; the thread keeps running, as the second letter
        // shows.
        thread.Abort();
        QTRY_COMPARE_WITH_TIMEOUT(owner.Results.size(), 1, kDeliveryWait);
        QCOMPARE(owner.Results.first()->Status, qint32(status));
        QCOMPARE(owner.Results.first()->ErrorText, error);
        // The next letter logs in again and goes out.
        TMailServer plain;
        QVERIFY(plain.start(u"plain"_s));
        owner.Queue.append({makeLetter("2", "bob@pelora.test"), plain.settings()});
        // Wake makes the idle thread ask for work at once.
        thread.Wake();
        QTRY_COMPARE_WITH_TIMEOUT(owner.Results.size(), 2, kDeliveryWait);
        QCOMPARE(owner.Results.last()->Status, qint32(gsSent));
    }

    // Stop must return within 10 seconds even though the server never answers the end of the
    // message, and the thread must have finished by then.
    void stopWaitsForNoAnswer()
    {
        TMailServer server;
        QVERIFY(server.start(u"slow-data"_s));
        TOwner owner;
        owner.Queue.append({makeLetter("1", "bob@pelora.test"), server.settings()});
        auto thread = std::make_unique<TSMTPThread>(owner.exchange(), &owner);
        QTRY_COMPARE(owner.Exchanges, 1);
        QTest::qWait(1000); // the server now sits on the end of the message
        QElapsedTimer clock;
        clock.start();
        thread->Stop();
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(thread->isFinished());
    }

    // Each row fills the fields that earlier rows left empty, so exactly the next check fails:
    // host, port, recipient, sender, then recipient syntax and sender syntax; blank values count
    // as missing, and a recipient domain needs a dot that is neither first nor last.
    void checksInTheirOrder_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("port");
        QTest::addColumn<QByteArray>("recipient");
        QTest::addColumn<QByteArray>("sender");
        QTest::addColumn<QString>("message");
        QTest::newRow("no host") << ""_ba << ""_ba << ""_ba << ""_ba << u"SMTP host is not specified"_s;
        QTest::newRow("no port") << "127.0.0.1"_ba << ""_ba << ""_ba << ""_ba << u"SMTP port is not specified"_s;
        QTest::newRow("blank recipient") << "127.0.0.1"_ba << "25"_ba << "  "_ba << ""_ba << u"Recipient e-mail is not specified"_s;
        QTest::newRow("no sender") << "127.0.0.1"_ba << "25"_ba << "bob@x"_ba << " "_ba << u"Sender e-mail is not specified"_s;
        QTest::newRow("domain without dot") << "127.0.0.1"_ba << "25"_ba << "bob@example"_ba << "x"_ba << u"Invalid recipient e-mail"_s;
        QTest::newRow("domain starts with dot") << "127.0.0.1"_ba << "25"_ba << "bob@.org"_ba << "x"_ba << u"Invalid recipient e-mail"_s;
        QTest::newRow("domain ends with dot") << "127.0.0.1"_ba << "25"_ba << "bob@org."_ba << "x"_ba << u"Invalid recipient e-mail"_s;
        QTest::newRow("bad sender") << "127.0.0.1"_ba << "25"_ba << ".bob@example.org"_ba << "ann"_ba << u"Invalid sender e-mail"_s;
    }

    void checksInTheirOrder()
    {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, port);
        QFETCH(QByteArray, recipient);
        QFETCH(QByteArray, sender);
        QFETCH(QString, message);
        auto letter = makeLetter("1", recipient);
        letter->Sender = sender;
        TSmtpSettings settings;
        settings.Host = host;
        settings.Port = port;
        TOwner owner;
        owner.Queue.append({letter, settings});
        sendAll(owner);
        QCOMPARE(owner.Results.first()->Status, qint32(gsFailed));
        // The error is the recipient in brackets followed by the message, e.g. "[] SMTP host is
        // not specified" when the recipient is empty.
        QCOMPARE(QString::fromLatin1(owner.Results.first()->ErrorText), u"[%1] %2"_s.arg(QString::fromLatin1(recipient), message));
        QCOMPARE(loggedLines(), QStringList{u"SMTPThread: "_s + message});
    }

    void idleThreadWakesForNewWorkAndEndsAtOnce()
    {
        TMailServer server;
        QVERIFY(server.start(u"plain"_s));
        TOwner owner;
        auto thread = std::make_unique<TSMTPThread>(owner.exchange(), &owner);
        // The first exchange finds the queue empty, so the thread goes idle.
        QTRY_COMPARE(owner.Exchanges, 1);
        QTest::qWait(100); // now waiting
        owner.Queue.append({makeLetter("1", "bob@pelora.test"), server.settings()});
        QElapsedTimer clock;
        clock.start();
        thread->Wake();
        QTRY_COMPARE_WITH_TIMEOUT(owner.Results.size(), 1, kDeliveryWait);
        QVERIFY2(clock.elapsed() < 5000, "the letter waited for the idle time");
        // Three exchanges mean the idle call, the handover of the letter and the call that
        // returned its result, after which the thread is idle again.
        QTRY_VERIFY(owner.Exchanges >= 3); // idle again
        QTest::qWait(100);
        clock.restart();
        // reset runs the thread object's destructor, and that is what is timed here.
        thread.reset();
        QVERIFY2(clock.elapsed() < 2000, "an idle thread did not end at once");
    }

    // SendTestMessage sends one message without the thread: to the sender's own address on
    // success, with the server's final reply as Text, and with the bare reply or check message
    // when it fails.
    void testMessage()
    {
        qputenv("PEER_AUTH_MECHANISMS", "PLAIN");
        TMailServer server;
        const bool started = server.start(u"auth"_s);
        qunsetenv("PEER_AUTH_MECHANISMS");
        QVERIFY(started);
        const TSmtpTestResult sent = SendTestMessage(server.settings("ann", kPassword));
        QVERIFY2(sent.Ok, qPrintable(sent.Text));
        QCOMPARE(sent.Text, u"250 2.0.0 Message accepted"_s);
        QCOMPARE(server.envelope(1)[u"to"_s].toArray(), QJsonArray{u"ann@pelora.test"_s});
        QCOMPARE(server.parsed(1)[u"subject"_s].toString(), u"Pelora test message"_s);

        const TSmtpTestResult refused = SendTestMessage(server.settings("ann", "wrong"));
        QVERIFY(!refused.Ok);
        QCOMPARE(refused.Text, u"535 - 5.7.8 Authentication credentials invalid"_s);
        TSmtpSettings noSender = server.settings();
        noSender.Sender.clear();
        QCOMPARE(SendTestMessage(noSender).Text, u"Sender e-mail is not specified"_s);
        // Only the first call delivered anything.
        QCOMPARE(server.received(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSMTP)
#include "testSMTP.moc"
