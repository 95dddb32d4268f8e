// The HTTP client against real peers: nginx (plain and TLS), tinyproxy (absolute form and CONNECT
// tunnel), a form-recording Python server, and a hostile server that must not hurt it.

#include "net/unitHTTP.h"

#include "httpPeers.h"
#include "peerSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Finds the first header line whose name matches, ignoring case, and returns what follows the
// colon, trimmed: "Content-Encoding: gzip" gives "gzip". Returns an empty array when no line
// matches.
QByteArray headerValue(const THTTPClient& client, const QByteArray& name)
{
    const QByteArray prefix = name.toLower() + ':';
    for (const QByteArray& line : client.Headers.Lines()) {
        if (line.toLower().startsWith(prefix)) return line.mid(prefix.size()).trimmed();
    }
    return {};
}

// Builds deterministic letters A to Z. i*7 alone repeats every 26 bytes; the i/251 term shifts
// that cycle every 251 bytes, so byte 251 is 'Q' rather than 'P'. Because of this, a piece taken
// from the wrong offset shows up as a mismatch.
QByteArray patterned(qint64 size)
{
    QByteArray bytes;
    bytes.reserve(size);
    for (qint64 i = 0; i < size; ++i) bytes.append(char('A' + (i * 7 + i / 251) % 26));
    return bytes;
}

// Creates the parent folders first (cookie/ for c.txt). A failing QVERIFY here only leaves this
// helper; the test is still marked failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Fixture with nginx serving mRoot (plain and TLS, certificates from mCerts), tinyproxy, the
// hostile peer and a form peer that writes its records into mRecords.
class TestHTTPClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void getAndStatuses_data();
    void getAndStatuses();
    void gzipResponse();
    void chunkedResponse();
    void keepAliveReusesTheConnection();
    void rangeInSaveMode();
    void saveModeKeepsOneBlock();
    void sizeLimitCutsTheBody();
    void cookies();
    void throughTheProxy();
    void httpsVerifiesTheCertificate();
    void httpsThroughTheTunnel();
    void postsAFormAndGzipBody();
    void cancelFromAnotherThread();
    void hostileServer_data();
    void hostileServer();
    void silentServerHitsTheTimeLimit();
    void deadlineEndsASlowAnswer_data();
    void deadlineEndsASlowAnswer();
    void bodyCap_data();
    void bodyCap();

private:
    QTemporaryDir mRoot;
    QTemporaryDir mCerts;
    QTemporaryDir mRecords;
    HttpPeers::TNginx mNginx;
    HttpPeers::TTinyproxy mProxy;
    PeerSupport::TPythonPeer mHostile;
    PeerSupport::TPythonPeer mForms;
    QByteArray mText;
    QByteArray mLarge;
};

void TestHTTPClient::initTestCase()
{
    mText = patterned(50000);
    // 300000 bytes is several times 65536, so save mode has to hand the body on in more than one
    // piece.
    mLarge = patterned(300000);
    writeFile(mRoot.filePath(u"text.txt"_s), mText);
    writeFile(mRoot.filePath(u"large.bin"_s), mLarge);
    writeFile(mRoot.filePath(u"cookie/c.txt"_s), "cookie page");
    // The certificates must exist before nginx starts, since its TLS port uses them; ca.pem is
    // trusted later by the HTTPS tests.
    QVERIFY(PeerSupport::makeCertificates(mCerts.path()));
    QVERIFY2(mNginx.start(mRoot.path(), mCerts.path()), qPrintable(mNginx.log()));
    QVERIFY(mProxy.start());
    QVERIFY(mHostile.start(u"hostileHttpPeer.py"_s, {}));
    QVERIFY(mForms.start(u"feedbackPeer.py"_s, {mRecords.filePath(u"records.jsonl"_s)}));
}

// Each row has the path, the expected status and the reason phrase, which is compared byte for
// byte.
void TestHTTPClient::getAndStatuses_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("found") << "text.txt"_ba << 200 << "OK"_ba;
    QTest::newRow("missing") << "nothing.txt"_ba << 404 << "Not Found"_ba;
    QTest::newRow("busy") << "busy/x"_ba << 503 << "Service Temporarily Unavailable"_ba;
}

void TestHTTPClient::getAndStatuses()
{
    QFETCH(QByteArray, path);
    // A second argument of -1 leaves the body unlimited, as sizeLimitCutsTheBody shows by setting
    // 1000 instead.
    THTTPClient client(0, -1, 4096);
    QVERIFY(client.SendRequest("GET", mNginx.url() + path));
    QTEST(int(client.ResultCode), "code");
    QTEST(client.ResultString, "reason");
    // The body, RealSize and MIME type are checked only when the file was found.
    if (client.ResultCode == 200) {
        QCOMPARE(client.Document.AsString(), mText);
        QCOMPARE(client.RealSize, mText.size());
        QCOMPARE(client.MimeType, "text/plain"_ba);
    }
}

void TestHTTPClient::gzipResponse()
{
    THTTPClient client(0, -1, 4096);
    client.AcceptCompression = THTTPCompression::httpcGzip;
    QVERIFY(client.SendRequest("GET", mNginx.url() + "text.txt"));
    QCOMPARE(headerValue(client, "Content-Encoding"), "gzip"_ba);
    QCOMPARE(client.Document.AsString(), mText);

    // ResetState(true) also drops cookies, as cookies() shows; the compression settings are set
    // again after it.
    client.ResetState(true);
    client.AcceptCompression = THTTPCompression::httpcGzip;
    client.DirectDecompression = true;
    QVERIFY(client.SendRequest("GET", mNginx.url() + "text.txt"));
    QVERIFY(client.Document.Size() < mText.size()); // still compressed
    // Ten spare bytes, so output longer than the text shows as a mismatch. The loop keeps reading
    // until Read returns zero or less.
    QByteArray read(mText.size() + 10, '\0');
    qint64 total = 0;
    for (qint64 got; (got = client.Response().Read(read.data() + total, read.size() - total)) > 0;) total += got;
    QCOMPARE(read.left(total), mText);
}

void TestHTTPClient::chunkedResponse()
{
    // nginx sends a gzip body of HTTP/1.1 in chunks: its length is not known in advance.
    THTTPClient client(0, -1, 4096);
    // Chunked transfer needs HTTP/1.1; a 1.0 request would not get it.
    client.Protocol = "1.1";
    client.AcceptCompression = THTTPCompression::httpcGzip;
    QVERIFY(client.SendRequest("GET", mNginx.url() + "text.txt"));
    QCOMPARE(headerValue(client, "Transfer-Encoding"), "chunked"_ba);
    QCOMPARE(client.Document.AsString(), mText);
}

void TestHTTPClient::keepAliveReusesTheConnection()
{
    THTTPClient client(0, -1, 4096);
    client.Protocol = "1.1";
    QVERIFY(client.SendRequest("GET", mNginx.url() + "text.txt"));
    // nginx reports a connection identity in X-Connection; with 1.1 the second request must show
    // the same one.
    const QByteArray first = headerValue(client, "X-Connection");
    client.ResetState(false);
    QVERIFY(client.SendRequest("GET", mNginx.url() + "text.txt"));
    QCOMPARE(headerValue(client, "X-Connection"), first);
    QCOMPARE(client.Document.AsString(), mText);

    // With 1.0 the connection is not kept, so two requests give two different identities.
    client.Protocol = "1.0";
    client.ResetState(false);
    QVERIFY(client.SendRequest("GET", mNginx.url() + "text.txt"));
    const QByteArray third = headerValue(client, "X-Connection");
    client.ResetState(false);
    QVERIFY(client.SendRequest("GET", mNginx.url() + "text.txt"));
    QVERIFY(headerValue(client, "X-Connection") != third);
}

void TestHTTPClient::rangeInSaveMode()
{
    // With 32768 as the first argument and OnSaveData set, the body goes to the callback instead
    // of Document.
    THTTPClient client(32768, -1, 4096);
    QByteArray received;
    qint64 firstOffset = -1;
    client.OnSaveData = [&](THTTPClient*, qint32 code, qint64 rangeStart, const char* data, qint64 size) {
        QCOMPARE(code, 206);
        if (firstOffset < 0) firstOffset = rangeStart;
        // rangeStart is the piece's offset in the whole file, so the pieces must follow each
        // other: 1000, then 1000 plus what has arrived so far.
        QCOMPARE(rangeStart, 1000 + received.size());
        received.append(data, size);
    };
    client.RangeStart = 1000;
    // RangeEnd is inclusive: 1000 to 1999 is 1000 bytes.
    client.RangeEnd = 1999;
    QVERIFY(client.SendRequest("GET", mNginx.url() + "large.bin"));
    QCOMPARE(client.ResultCode, 206);
    QCOMPARE(firstOffset, 1000);
    // RealSize is the full file size, 300000, not the size of the range.
    QCOMPARE(client.RealSize, mLarge.size());
    QCOMPARE(received, mLarge.mid(1000, 1000));
    QCOMPARE(client.RangeStart, 0); // one request's worth
}

void TestHTTPClient::saveModeKeepsOneBlock()
{
    THTTPClient client(32768, -1, 4096);
    QByteArray received;
    qint64 largestPiece = 0;
    client.OnSaveData = [&](THTTPClient*, qint32, qint64 rangeStart, const char* data, qint64 size) {
        QCOMPARE(rangeStart, received.size());
        largestPiece = qMax(largestPiece, size);
        received.append(data, size);
    };
    QVERIFY(client.SendRequest("GET", mNginx.url() + "large.bin"));
    QCOMPARE(received, mLarge);
    // No piece is larger than kSaveBufferSize, and at least one reaches it.
    QCOMPARE(largestPiece, THTTPClient::kSaveBufferSize);
    // Document ends empty and small, so the 300000 bytes were never held at once.
    QCOMPARE(client.Document.Size(), 0);
    QVERIFY(client.Document.Capacity() <= 65536);
}

void TestHTTPClient::sizeLimitCutsTheBody()
{
    // A limit of 1000 bytes: the request still succeeds, keeps the first 1000 bytes and sets
    // MaxSizeExceeded.
    THTTPClient client(0, 1000, 4096);
    QVERIFY(client.SendRequest("GET", mNginx.url() + "text.txt"));
    QVERIFY(client.MaxSizeExceeded);
    QCOMPARE(client.Document.AsString(), mText.left(1000));
    // Cut means the rest of the body is not read: the next request connects anew and works.
    THTTPClient unlimited(0, -1, 4096);
    QVERIFY(unlimited.SendRequest("GET", mNginx.url() + "text.txt"));
    QVERIFY(!unlimited.MaxSizeExceeded);
}

void TestHTTPClient::cookies()
{
    THTTPClient client(0, -1, 4096);
    // The cookie page sets sid=abc; nginx echoes what it receives in X-Got-Cookie.
    QVERIFY(client.SendRequest("GET", mNginx.url() + "cookie/c.txt"));
    QCOMPARE(client.Cookies.Lines(), QList<QByteArray>{"sid=abc"});
    // ResetState(false) keeps the cookie, so it is sent back; ResetState(true) below clears it.
    client.ResetState(false);
    QVERIFY(client.SendRequest("GET", mNginx.url() + "text.txt"));
    QCOMPARE(headerValue(client, "X-Got-Cookie"), "sid=abc"_ba);
    client.ResetState(true);
    QVERIFY(client.SendRequest("GET", mNginx.url() + "text.txt"));
    QCOMPARE(headerValue(client, "X-Got-Cookie"), QByteArray());
}

void TestHTTPClient::throughTheProxy()
{
    THTTPClient client(0, -1, 4096);
    client.ProxyHost = "127.0.0.1";
    client.ProxyPort = mProxy.port();
    QVERIFY(client.SendRequest("GET", mNginx.url() + "text.txt"));
    QCOMPARE(client.ResultCode, 200);
    // TargetPort is the proxy's port, so the client connected to the proxy and not to nginx;
    // tinyproxy's Via header confirms it.
    QCOMPARE(client.TargetPort, mProxy.port());
    QVERIFY(headerValue(client, "Via").contains("tinyproxy"));
    QCOMPARE(client.Document.AsString(), mText);
}

void TestHTTPClient::httpsVerifiesTheCertificate()
{
    const QByteArray url = "https://localhost:" + mNginx.tlsPort() + "/text.txt";
    // The extra CA file is set on TBlockSocket itself, not on a client, so every test that sets it
    // clears it again at its end.
    TBlockSocket::SetExtraCaFile(QString());
    THTTPClient untrusted(0, -1, 4096);
    QVERIFY(!untrusted.SendRequest("GET", url));
    // Without ca.pem the self-made certificate is refused with ErrCertificate.
    QCOMPARE(untrusted.LastError(), TBlockSocket::ErrCertificate);

    TBlockSocket::SetExtraCaFile(mCerts.filePath(u"ca.pem"_s));
    THTTPClient client(0, -1, 4096);
    QVERIFY(client.SendRequest("GET", url));
    QCOMPARE(client.Document.AsString(), mText);
    TBlockSocket::SetExtraCaFile(QString());
}

void TestHTTPClient::httpsThroughTheTunnel()
{
    TBlockSocket::SetExtraCaFile(mCerts.filePath(u"ca.pem"_s));
    THTTPClient client(0, -1, 4096);
    client.ProxyHost = "127.0.0.1";
    client.ProxyPort = mProxy.port();
    QVERIFY2(client.SendRequest("GET", "https://localhost:" + mNginx.tlsPort() + "/text.txt"),
             qPrintable(client.LastErrorText()));
    QCOMPARE(client.ResultCode, 200);
    QCOMPARE(client.TargetHost, "localhost"_ba); // the tunnel's end, not the proxy
    QVERIFY(headerValue(client, "Via").isEmpty()); // the proxy saw only encrypted bytes
    QCOMPARE(client.Document.AsString(), mText);
    TBlockSocket::SetExtraCaFile(QString());
}

// The answer, "OK", lands in Document because no OnSaveData is set. The form peer records the
// decoded message and the User-Agent.
void TestHTTPClient::postsAFormAndGzipBody()
{
    THTTPClient client(65536, -1, 16384);
    client.MimeType = "application/x-www-form-urlencoded";
    client.UserAgent = "Pelora";
    client.Document.SetAsString("&Action=SendComment&MessageText=SGk%3D&SenderEmail=");
    QVERIFY(client.SendRequest("POST", "http://127.0.0.1:" + mForms.port() + "/contact.php"));
    QCOMPARE(client.ResultCode, 200);
    QCOMPARE(client.Document.AsString(), "OK"_ba);
    QFile records(mRecords.filePath(u"records.jsonl"_s));
    QVERIFY(records.open(QIODevice::ReadOnly));
    const QByteArray record = records.readAll();
    QVERIFY(record.contains("\"Action\": \"SendComment\""));
    QVERIFY(record.contains("\"message\": \"Hi\""));
    QVERIFY(record.contains("\"user_agent\": \"Pelora\""));

    // The same form gzip-compressed, in place and on the fly: the peer unpacks what it got.
    for (const bool direct : {false, true}) {
        THTTPClient zipped(0, -1, 4096);
        // false and true run the same form; 5000 'Q' bytes make the compressed body clearly
        // smaller than the form.
        zipped.DirectCompression = direct;
        zipped.SetCompression(THTTPCompression::httpcGzip);
        zipped.MimeType = "application/x-www-form-urlencoded";
        const QByteArray form = "&Action=Zipped&MessageText=" + QByteArray(5000, 'Q');
        zipped.PostData().WriteBuffer(form.constData(), form.size());
        QVERIFY(zipped.SendRequest("POST", "http://127.0.0.1:" + mForms.port() + "/contact.php"));
        QCOMPARE(zipped.ResultCode, 200);
    }
    // The records file is still open; seeking to 0 reads it again with the two new lines included.
    records.seek(0);
    const QByteArray all = records.readAll();
    QCOMPARE(all.count("\"Action\": \"Zipped\""), 2);
    QCOMPARE(all.count("\"content_encoding\": \"gzip\""), 2);
}

void TestHTTPClient::cancelFromAnotherThread()
{
    THTTPClient client(0, -1, 4096);
    // With a 20 s Timeout, only Cancel from the other thread can end the request inside 5000 ms.
    client.Timeout = 20000;
    QElapsedTimer timer;
    timer.start();
    std::thread canceller([&client] {
        QThread::msleep(300);
        client.Cancel();
    });
    const bool ok = client.SendRequest("GET", "http://127.0.0.1:" + mHostile.port() + "/silent");
    canceller.join();
    QVERIFY(!ok);
    // A cancel gives code -3 with the text "Cancelled".
    QCOMPARE(client.ResultCode, -3);
    QCOMPARE(client.ResultString, "Cancelled"_ba);
    QVERIFY(timer.elapsed() < 5000);
}

// Each row has the path, the expected result and the most bytes Document may hold afterwards. A
// negative Content-Length is accepted, with at most 1000 bytes kept.
void TestHTTPClient::hostileServer_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("body");
    QTest::newRow("endless header line") << "endless-line"_ba << false << qint64(0);
    QTest::newRow("endless header lines") << "endless-headers"_ba << false << qint64(0);
    QTest::newRow("overflowing chunk size") << "huge-chunk"_ba << false << qint64(0);
    QTest::newRow("chunk size no number") << "bad-chunk"_ba << false << qint64(5);
    QTest::newRow("2 GiB chunk, 1 MiB sent") << "big-chunk"_ba << false << qint64(1 << 20);
    QTest::newRow("huge Content-Length, 1 MiB sent") << "huge-length"_ba << false << qint64(1 << 20);
    QTest::newRow("negative Content-Length") << "negative-length"_ba << true << qint64(1000);
    QTest::newRow("chunk of 1 MiB, 1000 bytes, close") << "lying-chunk"_ba << false << qint64(1000);
}

void TestHTTPClient::hostileServer()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, ok);
    QFETCH(qint64, body);
    THTTPClient client(0, -1, 4096);
    client.Timeout = 3000;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(client.SendRequest("GET", "http://127.0.0.1:" + mHostile.port() + '/' + path), ok);
    // The 3000 ms Timeout plus margin; no hostile answer may hold the client longer.
    QVERIFY(timer.elapsed() < 4000);
    // Nothing is allocated for what the server only announced.
    QVERIFY(client.Document.Size() <= body);
    // Capacity may exceed what was received by at most 1 MiB of buffering.
    QVERIFY2(client.Document.Capacity() <= body + (1 << 20), qPrintable(QString::number(client.Document.Capacity())));
    if (!ok) QVERIFY(client.LastError() != 0);
    // What the server sent is to blame, so asking again would not help; a cut chunk says so.
    if (!ok) QVERIFY2(client.LastErrorIsAnswerFault(), qPrintable(client.LastErrorText()));
    // A chunk that promises 1 MiB but ends after 1000 bytes and a close is reported as
    // ErrIncomplete.
    if (path == "lying-chunk") QCOMPARE(client.LastError(), THTTPClient::ErrIncomplete);
}

void TestHTTPClient::silentServerHitsTheTimeLimit()
{
    THTTPClient client(0, -1, 4096);
    // 800 ms, and elapsed must be at least 700: the wait runs its full time. The socket reports
    // ErrTimeout, not ErrTimeLimit.
    client.Timeout = 800;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!client.SendRequest("GET", "http://127.0.0.1:" + mHostile.port() + "/silent"));
    QCOMPARE(client.LastError(), TBlockSocket::ErrTimeout);
    QVERIFY(timer.elapsed() >= 700 && timer.elapsed() < 3000);
}

void TestHTTPClient::deadlineEndsASlowAnswer_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("body one byte a second") << "trickle"_ba;
    QTest::newRow("header one byte every 0.2 s") << "trickle-header"_ba;
    QTest::newRow("no answer") << "silent"_ba;
}

void TestHTTPClient::deadlineEndsASlowAnswer()
{
    // Each wait is far within Timeout; only the whole request's deadline can end it.
    QFETCH(QByteArray, path);
    THTTPClient client(0, -1, 4096);
    client.Timeout = 20000;
    // The 1500 ms deadline covers the whole request; elapsed of at least 1400 ms shows it was not
    // cut short.
    client.Deadline = QDeadlineTimer(1500);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!client.SendRequest("GET", "http://127.0.0.1:" + mHostile.port() + '/' + path));
    QCOMPARE(client.LastError(), THTTPClient::ErrTimeLimit);
    QCOMPARE(client.LastErrorText(), u"The time limit was reached"_s);
    // A time limit is not blamed on the answer, so trying again may help.
    QVERIFY(!client.LastErrorIsAnswerFault());
    QVERIFY2(timer.elapsed() >= 1400 && timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));

    // A deadline that has passed already fails before connecting.
    client.ResetState(true);
    // A deadline of zero has already passed.
    client.Deadline = QDeadlineTimer(0);
    QVERIFY(!client.SendRequest("GET", mNginx.url() + "text.txt"));
    QCOMPARE(client.LastError(), THTTPClient::ErrTimeLimit);
}

void TestHTTPClient::bodyCap_data()
{
    // The cap for each row comes in the cap column.
    QTest::addColumn<QByteArray>("url"); // relative to the hostile peer unless absolute
    QTest::addColumn<bool>("saveMode");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<bool>("ok");
    QTest::newRow("Content-Length 99999999999999, flood")
        << "flood-length"_ba << false << qint64(1 << 20) << false;
    QTest::newRow("same in save mode") << "flood-length"_ba << true << qint64(1 << 20) << false;
    QTest::newRow("no length, flood until close") << "flood-close"_ba << false << qint64(1 << 20) << false;
    QTest::newRow("chunks without end") << "flood-chunks"_ba << false << qint64(1 << 20) << false;
    QTest::newRow("chunks without end, save mode") << "flood-chunks"_ba << true << qint64(1 << 20) << false;
    QTest::newRow("2 GiB chunk announced") << "big-chunk"_ba << false << qint64(1 << 20) << false;
    // text.txt is 50000 bytes, so a cap of 50000 fits exactly and 49999 is refused.
    QTest::newRow("exactly the cap") << "nginx:text.txt"_ba << false << qint64(50000) << true;
    QTest::newRow("one byte over") << "nginx:text.txt"_ba << false << qint64(49999) << false;
}

void TestHTTPClient::bodyCap()
{
    QFETCH(QByteArray, url);
    QFETCH(bool, saveMode);
    QFETCH(qint64, cap);
    QFETCH(bool, ok);
    THTTPClient client(0, -1, 4096);
    client.Timeout = 5000;
    client.MaxBodySize = cap;
    qint64 delivered = 0;
    if (saveMode)
        client.OnSaveData = [&delivered](THTTPClient*, qint32, qint64, const char*, qint64 size) {
            delivered += size;
        };
    // mid(6) strips the six characters of "nginx:", e.g. "nginx:text.txt" gives "text.txt".
    const QByteArray address = url.startsWith("nginx:") ? mNginx.url() + url.mid(6)
                                                        : "http://127.0.0.1:" + mHostile.port() + '/' + url;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(client.SendRequest("GET", address), ok);
    QVERIFY(timer.elapsed() < 4000);
    // Never more held or handed on than the cap allows, and nothing kept after a refusal.
    QVERIFY2(client.Document.Capacity() <= cap + 65536,
             qPrintable(QString::number(client.Document.Capacity())));
    // In save mode, no more than the cap is handed to the callback.
    QVERIFY(delivered <= cap);
    if (ok) {
        // Only the exact-cap row succeeds, so Document holds all 50000 bytes.
        QCOMPARE(client.Document.Size(), cap);
        return;
    }
    QCOMPARE(client.LastError(), THTTPClient::ErrBodyTooLarge);
    QVERIFY(client.LastErrorIsAnswerFault());
    QVERIFY2(client.LastErrorText().contains(u"larger than allowed"_s), qPrintable(client.LastErrorText()));
    // The refusal text quotes the announced length.
    if (url == "flood-length") QVERIFY(client.LastErrorText().contains(u"99999999999999"_s));
}

QTEST_GUILESS_MAIN(TestHTTPClient)
#include "testHTTPClient.moc"
