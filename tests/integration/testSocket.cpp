// The blocking socket against real loopback peers: plain servers in a thread of the test, and a
// Python TLS server with a certificate made for the test.

#include "peerSupport.h"
#include "platform/platformSocket.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Accepts one connection on a loopback port and runs the script on it.
class TScriptedServer {
public:
    // Binds a listener to the loopback address of the chosen family with port zero, since the
    // zeroed sockaddr_storage leaves the port at 0 and the kernel picks a free one. It then starts
    // a thread that accepts a single connection, runs the script on it and closes it. The script
    // is copied into the thread, and the thread uses this, so the object must outlive it; the
    // destructor's join ensures that.
    TScriptedServer(bool ipv6, std::function<void(int)> script)
    {
        // SOCK_CLOEXEC keeps the listener out of child processes the tests start, such as openssl
        // and the Python peer.
        mListener = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_storage address{};
        // Set in each branch to the size of the family's address, then reused as the in/out length
        // for getsockname.
        socklen_t length;
        if (ipv6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr = in6addr_loopback;
            length = sizeof *v6;
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *v4;
        }
        ::bind(mListener, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(mListener, 1);
        // Reads back the address so the port the kernel chose for the port-zero bind becomes known
        // to the client.
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
        // The port is in network byte order in both address forms; ntohs turns it into the number
        // the client dials.
        mPort = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                           : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        mThread = std::thread([this, script] {
            const int connection = ::accept(mListener, nullptr, nullptr);
            // A failed accept, such as one woken by the destructor's shutdown before any client
            // came, returns without running the script.
            if (connection < 0)
                return;
            script(connection);
            ::close(connection);
        });
    }
    // The order matters: shutdown wakes an accept that is still waiting, join waits for the script
    // to finish, and only then is the descriptor closed, so the thread never uses a closed
    // listener.
    ~TScriptedServer()
    {
        ::shutdown(mListener, SHUT_RDWR);
        mThread.join();
        ::close(mListener);
    }
    // As text, because TBlockSocket::Connect takes the port as a byte string.
    QByteArray port() const { return QByteArray::number(mPort); }

private:
    int mListener = -1;
    quint16 mPort = 0;
    std::thread mThread;
};

// MSG_NOSIGNAL makes a send to a peer that already closed return an error instead of raising
// SIGPIPE in the test process.
void sendAll(int fd, const QByteArray& data)
{
    ::send(fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL);
}

// Waits until the client has closed its end (or 10 s passed), so the server holds its side open.
// The SHA-256 fingerprint of folder's server.pem as openssl prints it ("AB:CD:…").
QByteArray serverFingerprint(const QString& folder)
{
    // Runs openssl x509 in the folder and keeps the text after the first '=' of its trimmed
    // output. Without an '=' indexOf gives -1 and mid(0) returns the whole line; a timeout returns
    // an empty result, which the caller rejects.
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.start(u"openssl"_s,
                  {u"x509"_s, u"-in"_s, u"server.pem"_s, u"-noout"_s, u"-fingerprint"_s, u"-sha256"_s});
    if (!openssl.waitForFinished(30000)) return {};
    const QByteArray line = openssl.readAllStandardOutput().trimmed();
    return line.mid(line.indexOf('=') + 1);
}

// SO_RCVTIMEO makes each recv give up after 10 s of silence. The loop ends when recv returns 0
// because the client closed, or returns -1 on timeout or error; any bytes the client sends are
// read and dropped.
void waitForClose(int fd)
{
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char byte;
    while (::recv(fd, &byte, 1, 0) > 0) {
    }
}

} // namespace

class TestSocket : public QObject {
    Q_OBJECT

private slots:
    // The bracketed row checks that Connect takes an IPv6 literal in brackets as the same address
    // as the bare one.
    void loopbackBothFamilies_data()
    {
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<QByteArray>("host");
        QTest::newRow("IPv4") << false << "127.0.0.1"_ba;
        QTest::newRow("IPv6") << true << "::1"_ba;
        QTest::newRow("IPv6 in brackets") << true << "[::1]"_ba;
    }

    void loopbackBothFamilies()
    {
        QFETCH(bool, ipv6);
        QFETCH(QByteArray, host);
        // MSG_WAITALL makes recv wait for all five bytes even when they arrive in pieces; the echo
        // comes back in upper case, and waitForClose keeps the connection open until the client
        // has read it.
        TScriptedServer server(ipv6, [](int fd) {
            char request[5];
            ::recv(fd, request, sizeof request, MSG_WAITALL);
            sendAll(fd, QByteArray(request, 5).toUpper());
            waitForClose(fd);
        });
        TBlockSocket socket;
        QVERIFY2(socket.Connect(host, server.port()), qPrintable(socket.LastErrorText()));
        QVERIFY(socket.Send("hello"));
        QByteArray answer;
        QVERIFY(socket.ReceiveExact(5, answer, 5000));
        QCOMPARE(answer, "HELLO"_ba);
        // A run of successful calls leaves no error code behind.
        QCOMPARE(socket.LastError(), 0);
    }

    void refusedConnectionNamesTheError()
    {
        TBlockSocket socket;
        QByteArray port;
        { // a port that was free a moment ago
            TScriptedServer server(false, [](int) {});
            port = server.port();
            // A client connecting lets the accept thread run its empty script before the
            // destructor shuts the listener down.
            TBlockSocket unblock;
            unblock.Connect("127.0.0.1", port);
        }
        QVERIFY(!socket.Connect("127.0.0.1", port));
        QCOMPARE(socket.LastError(), ECONNREFUSED);
        QVERIFY(!socket.LastErrorText().isEmpty());
        // The .invalid top-level name is reserved and never resolves, which gives the
        // host-not-found code instead of a socket error.
        QVERIFY(!socket.Connect("no-such-host.invalid", "25"));
        QCOMPARE(socket.LastError(), TBlockSocket::ErrHostNotFound);
    }

    // CR, LF and CR LF each end one line, and a CR LF split across two packets counts as one
    // ending. Trace of "empty lines": CR LF gives "", LF gives "", CR gives "", CR LF gives "",
    // and "x" LF gives "x".
    void lineEnds_data()
    {
        QTest::addColumn<QList<QByteArray>>("packets");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("CR LF") << QList<QByteArray>{"one\r\ntwo\r\n"} << QList<QByteArray>{"one", "two"};
        QTest::newRow("LF") << QList<QByteArray>{"one\ntwo\n"} << QList<QByteArray>{"one", "two"};
        QTest::newRow("lone CR") << QList<QByteArray>{"one\rtwo\r"} << QList<QByteArray>{"one", "two"};
        QTest::newRow("CR and LF in two packets")
            << QList<QByteArray>{"one\r", "\ntwo\r\n"} << QList<QByteArray>{"one", "two"};
        QTest::newRow("empty lines") << QList<QByteArray>{"\r\n\n\r\r\nx\n"} << QList<QByteArray>{"", "", "", "", "x"};
        QTest::newRow("line in pieces") << QList<QByteArray>{"ab", "cd", "ef\r\n"} << QList<QByteArray>{"abcdef"};
    }

    void lineEnds()
    {
        QFETCH(QList<QByteArray>, packets);
        QFETCH(QList<QByteArray>, lines);
        // The 30 ms pause between packets makes each one arrive on its own, so ReceiveLine has to
        // join lines and line endings across reads.
        TScriptedServer server(false, [packets](int fd) {
            for (const QByteArray& packet : packets) {
                sendAll(fd, packet);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            waitForClose(fd);
        });
        TBlockSocket socket;
        QVERIFY(socket.Connect("127.0.0.1", server.port()));
        for (const QByteArray& expected : lines) {
            QByteArray line;
            // 100 is the longest line accepted and 5000 the time limit in milliseconds, as the
            // bound test below shows.
            QVERIFY2(socket.ReceiveLine(line, 100, 5000), qPrintable(socket.LastErrorText()));
            QCOMPARE(line, expected);
        }
    }

    // With a bound of 40, a 40-byte line is accepted, so the bound is inclusive; the next line of
    // 41 bytes fails with ErrLineTooLong.
    void lineLongerThanTheBoundFails()
    {
        TScriptedServer server(false, [](int fd) {
            sendAll(fd, QByteArray(40, 'a') + "\r\n" + QByteArray(41, 'b') + "\r\n");
            waitForClose(fd);
        });
        TBlockSocket socket;
        QVERIFY(socket.Connect("127.0.0.1", server.port()));
        QByteArray line;
        QVERIFY(socket.ReceiveLine(line, 40, 5000));
        QCOMPARE(line.size(), 40);
        QVERIFY(!socket.ReceiveLine(line, 40, 5000));
        QCOMPARE(socket.LastError(), TBlockSocket::ErrLineTooLong);
    }

    void peerClosingIsAnError()
    {
        // The server sends text with no line end, and the connection is closed when the script
        // returns. ReceiveLine then fails with ErrClosed rather than returning the partial text as
        // a line.
        TScriptedServer server(false, [](int fd) { sendAll(fd, "partial"); });
        TBlockSocket socket;
        QVERIFY(socket.Connect("127.0.0.1", server.port()));
        QByteArray line;
        QVERIFY(!socket.ReceiveLine(line, 100, 5000));
        QCOMPARE(socket.LastError(), TBlockSocket::ErrClosed);
    }

    // The server never sends anything. ReceiveLine without arguments uses the 300 ms limit from
    // SetTimeout, and the check for at least 250 ms leaves room for timer slack. CanRead(0) then
    // polls without waiting and clears the error, because finding nothing to read is not a
    // failure.
    void silentPeerRunsIntoTheTimeLimit()
    {
        TScriptedServer server(false, waitForClose);
        TBlockSocket socket;
        socket.SetTimeout(300);
        QVERIFY(socket.Connect("127.0.0.1", server.port()));
        QElapsedTimer clock;
        clock.start();
        QByteArray line;
        QVERIFY(!socket.ReceiveLine(line));
        QCOMPARE(socket.LastError(), TBlockSocket::ErrTimeout);
        QVERIFY(clock.elapsed() >= 250);
        QVERIFY(!socket.CanRead(0));
        QCOMPARE(socket.LastError(), 0); // nothing to read is no failure
    }

    // The other thread aborts after 100 ms, while ReceiveLine has a 30 s limit. Ending well under
    // 10 s shows that the abort, not the time limit, ended the wait.
    void abortFromAnotherThreadEndsTheWait()
    {
        TScriptedServer server(false, waitForClose);
        TBlockSocket socket;
        QVERIFY(socket.Connect("127.0.0.1", server.port()));
        std::thread aborter([&socket] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            socket.Abort();
        });
        QElapsedTimer clock;
        clock.start();
        QByteArray line;
        const bool received = socket.ReceiveLine(line, 100, 30000);
        aborter.join();
        QVERIFY(!received);
        QCOMPARE(socket.LastError(), TBlockSocket::ErrAborted);
        QVERIFY2(clock.elapsed() < 10000, "the abort did not end the wait");
        QVERIFY(!socket.Send("x")); // stays aborted until the next connect
        QCOMPARE(socket.LastError(), TBlockSocket::ErrAborted);
    }

    // In the pinned column, "server" stands for the server certificate's own fingerprint and is
    // replaced in the test. The rows show that a matching pinned fingerprint accepts a certificate
    // despite an unknown CA or a wrong name, while a fingerprint of 32 bytes that does not match
    // still refuses it.
    void tlsVerification_data()
    {
        QTest::addColumn<QByteArray>("connectTo");
        QTest::addColumn<QByteArray>("serverName");
        QTest::addColumn<bool>("trustTestCa");
        QTest::addColumn<QByteArray>("pinned"); // "server": the server certificate's fingerprint
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("textPart");
        QTest::newRow("trusted, by name") << "localhost"_ba
                                          << "localhost"_ba << true << QByteArray() << 0 << QString();
        QTest::newRow("trusted, by address") << "127.0.0.1"_ba
                                             << "127.0.0.1"_ba << true << QByteArray() << 0 << QString();
        QTest::newRow("wrong host name") << "127.0.0.1"_ba
                                         << "mail.example.org"_ba << true << QByteArray()
                                         << TBlockSocket::ErrCertificate << u"mail.example.org"_s;
        QTest::newRow("unknown CA") << "localhost"_ba
                                    << "localhost"_ba << false << QByteArray() << TBlockSocket::ErrCertificate
                                    << u"certificate"_s;
        QTest::newRow("unknown CA, certificate trusted")
            << "localhost"_ba
            << "localhost"_ba << false << "server"_ba << 0 << QString();
        QTest::newRow("wrong host name, certificate trusted")
            << "127.0.0.1"_ba
            << "mail.example.org"_ba << false << "server"_ba << 0 << QString();
        QTest::newRow("unknown CA, another certificate trusted")
            << "localhost"_ba
            << "localhost"_ba << false << QByteArray(32, '\x5A').toHex(':') << TBlockSocket::ErrCertificate
            << u"certificate"_s;
    }

    // Each row makes its own certificates and starts the Python TLS echo peer on 127.0.0.1.
    // SetExtraCaFile is static, so its setting affects every socket and must be in place before
    // StartTls.
    void tlsVerification()
    {
        QFETCH(QByteArray, connectTo);
        QFETCH(QByteArray, serverName);
        QFETCH(bool, trustTestCa);
        QFETCH(QByteArray, pinned);
        QFETCH(int, error);
        QFETCH(QString, textPart);
        QTemporaryDir folder;
        QVERIFY(PeerSupport::makeCertificates(folder.path()));
        PeerSupport::TPythonPeer peer;
        QVERIFY(peer.start(u"tlsEchoPeer.py"_s, {folder.filePath(u"server.pem"_s), folder.filePath(u"server.key"_s),
                                                 u"127.0.0.1"_s}));
        TBlockSocket::SetExtraCaFile(trustTestCa ? folder.filePath(u"ca.pem"_s) : QString());
        const QByteArray fingerprint = serverFingerprint(folder.path());
        QVERIFY(!fingerprint.isEmpty());
        TBlockSocket socket;
        socket.SetTimeout(10000);
        // Written in lower case without colons, as a user may paste it.
        socket.SetTrustedFingerprint(pinned == "server" ? fingerprint.toLower().replace(':', "") : pinned);
        QVERIFY(socket.Connect(connectTo, peer.port()));
        const bool secured = socket.StartTls(serverName);
        // The extra CA is cleared right after the handshake so that trust does not carry over to
        // later rows or tests.
        TBlockSocket::SetExtraCaFile({});
        QCOMPARE(socket.LastError(), error);
        // Named also when refused, so the user can choose to trust it.
        QCOMPARE(socket.PeerFingerprint(), fingerprint);
        if (error != 0) {
            QVERIFY(!secured);
            QVERIFY2(socket.LastErrorText().contains(textPart), qPrintable(socket.LastErrorText()));
            QVERIFY(!socket.IsConnected()); // never goes on in the clear
            return;
        }
        // The peer greets with "hello" and echoes each line; the non-ASCII UTF-8 bytes check that
        // bytes pass through TLS unchanged in both directions.
        QVERIFY(secured && socket.IsTls());
        QByteArray line;
        QVERIFY(socket.ReceiveLine(line));
        QCOMPARE(line, "hello"_ba);
        QVERIFY(socket.Send("ping \xC3\xA4\r\n"));
        QVERIFY(socket.ReceiveLine(line));
        QCOMPARE(line, "ping \xC3\xA4"_ba);
    }
};

QTEST_GUILESS_MAIN(TestSocket)
#include "testSocket.moc"
