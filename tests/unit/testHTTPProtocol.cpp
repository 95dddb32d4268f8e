// The HTTP client's pure decisions: URLs, the request header block, status and header lines,
// chunk sizes, cookies and realms.

#include "net/unitHTTPProtocol.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Each private slot is a Qt Test case. The *_data slots build row tables, and their partner slots
// read them with QFETCH and check results with QTEST against the column of the same name.
class TestHTTPProtocol : public QObject {
    Q_OBJECT

private slots:
    void parseUrl_data();
    void parseUrl();
    void requestHead_data();
    void requestHead();
    void headerOrderOfAFullPost();
    void statusLine_data();
    void statusLine();
    void responseHeaders_data();
    void responseHeaders();
    void chunkSize_data();
    void chunkSize();
    void cookiesAndRealm();
};

void TestHTTPProtocol::parseUrl_data()
{
    // Every part is compared as bytes, including the port, which comes back as text such as "80".
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("protocol");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QByteArray>("target");
    // A missing port takes the scheme's default, 80 for http and 443 for https. An empty path
    // becomes "/".
    QTest::newRow("plain") << "http://srv/a/b.txt"_ba << "http"_ba << ""_ba << ""_ba << "srv"_ba << "80"_ba << "/a/b.txt"_ba;
    QTest::newRow("https default port") << "https://srv"_ba << "https"_ba << ""_ba << ""_ba << "srv"_ba << "443"_ba << "/"_ba;
    QTest::newRow("port and query") << "http://srv:8080/index.php?build=1&x=2"_ba << "http"_ba << ""_ba << ""_ba
                                    << "srv"_ba << "8080"_ba << "/index.php?build=1&x=2"_ba;
    // User and password are split at the first colon, so "ann:se:cret" yields user "ann" and
    // password "se:cret".
    QTest::newRow("credentials") << "http://ann:se:cret@srv/x"_ba << "http"_ba << "ann"_ba << "se:cret"_ba << "srv"_ba
                                 << "80"_ba << "/x"_ba;
    // The brackets around an IPv6 address are not part of Host.
    QTest::newRow("ipv6") << "http://[::1]:81/p"_ba << "http"_ba << ""_ba << ""_ba << "::1"_ba << "81"_ba << "/p"_ba;
    // A URL without a scheme is read as http, and the fragment after '#' is dropped from the
    // target.
    QTest::newRow("no scheme, fragment") << "srv/p#frag"_ba << "http"_ba << ""_ba << ""_ba << "srv"_ba << "80"_ba
                                         << "/p"_ba;
    // A query with no path gets "/" in front of it in the target.
    QTest::newRow("query without path") << "http://srv?q=1"_ba << "http"_ba << ""_ba << ""_ba << "srv"_ba << "80"_ba
                                        << "/?q=1"_ba;
}

void TestHTTPProtocol::parseUrl()
{
    QFETCH(QByteArray, url);
    const TUrlParts parts = ParseURL(url);
    QTEST(parts.Protocol, "protocol");
    QTEST(parts.User, "user");
    QTEST(parts.Password, "password");
    QTEST(parts.Host, "host");
    QTEST(parts.Port, "port");
    // Target() gives the path together with its query, in the form sent on the request line.
    QTEST(parts.Target(), "target");
}

void TestHTTPProtocol::requestHead_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<qint64>("rangeStart");
    QTest::addColumn<qint64>("rangeEnd");
    QTest::addColumn<QByteArray>("proxy");
    QTest::addColumn<bool>("tunnelled");
    QTest::addColumn<QByteArray>("expectedLines"); // the lines that must be there, joined by "|"
    QTest::addColumn<QByteArray>("absentPrefixes"); // header names that must not be there

    // The method is written in upper case whatever its spelling. A GET with no range carries no
    // Content-Length, Content-Type or Range line, even though every row sets a MIME type.
    QTest::newRow("GET has no Content-Length") << "get"_ba << "http://srv/x"_ba << qint64(0) << qint64(0) << ""_ba
                                               << false << "GET /x HTTP/1.0|Host: srv"_ba
                                               << "Content-Length|Content-Type|Range"_ba;
    // A POST with no body still states Content-Length: 0 but leaves out the Content-Type.
    QTest::newRow("empty POST says 0, no type") << "post"_ba << "http://srv/x"_ba << qint64(0) << qint64(0) << ""_ba
                                                << false << "POST /x HTTP/1.0|Content-Length: 0"_ba
                                                << "Content-Type"_ba;
    // A RangeEnd of 0 leaves the range open. A Range line appears once either bound is above 0, so
    // start 0 with end 50 gives "bytes=0-50", while 0 and 0 give no Range line.
    QTest::newRow("open range") << "GET"_ba << "http://srv/x"_ba << qint64(100) << qint64(0) << ""_ba << false
                                << "Range: bytes=100-"_ba << ""_ba;
    QTest::newRow("range from 0") << "GET"_ba << "http://srv/x"_ba << qint64(0) << qint64(50) << ""_ba << false
                                  << "Range: bytes=0-50"_ba << ""_ba;
    QTest::newRow("closed range") << "GET"_ba << "http://srv/x"_ba << qint64(10) << qint64(20) << ""_ba << false
                                  << "Range: bytes=10-20"_ba << ""_ba;
    // A non-default port stays in the Host line.
    QTest::newRow("port in Host") << "GET"_ba << "http://srv:8080/"_ba << qint64(0) << qint64(0) << ""_ba << false
                                  << "Host: srv:8080"_ba << ""_ba;
    // The IPv6 host gets its brackets back in Host so the port can follow it.
    QTest::newRow("ipv6 host") << "GET"_ba << "http://[::1]:8080/"_ba << qint64(0) << qint64(0) << ""_ba << false
                               << "Host: [::1]:8080"_ba << ""_ba;
    // Through a proxy without a tunnel, the request line carries the absolute URL, and the proxy
    // is sent Basic credentials made from ProxyUser and ProxyPass.
    QTest::newRow("proxy: absolute form") << "GET"_ba << "http://srv:8080/a?b=1"_ba << qint64(0) << qint64(0)
                                          << "proxy"_ba << false
                                          << "GET http://srv:8080/a?b=1 HTTP/1.0|Proxy-Authorization: Basic cHU6cHA="_ba
                                          << ""_ba;
    // Inside a tunnel, the request line uses the plain path and no Proxy-Authorization is sent.
    // Host still names the port, even though 443 is the https default.
    QTest::newRow("tunnel: plain target") << "GET"_ba << "https://srv/a"_ba << qint64(0) << qint64(0) << "proxy"_ba
                                          << true << "GET /a HTTP/1.0|Host: srv:443"_ba << "Proxy-Authorization"_ba;
    QTest::newRow("asterisk") << "OPTIONS"_ba << "http://srv/*"_ba << qint64(0) << qint64(0) << ""_ba << false
                              << "OPTIONS * HTTP/1.0"_ba << ""_ba;
}

void TestHTTPProtocol::requestHead()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, proxy);
    QFETCH(QByteArray, expectedLines);
    QFETCH(QByteArray, absentPrefixes);
    TRequestHead head;
    head.Method = method;
    head.Url = ParseURL(url);
    QFETCH(qint64, rangeStart);
    QFETCH(qint64, rangeEnd);
    QFETCH(bool, tunnelled);
    head.RangeStart = rangeStart;
    head.RangeEnd = rangeEnd;
    // These fields are the same in every row; only the table columns vary.
    head.MimeType = "text/html";
    head.ProxyHost = proxy;
    head.ProxyUser = "pu";
    head.ProxyPass = "pp";
    head.Tunnelled = tunnelled;
    const QList<QByteArray> lines = BuildRequestHead(head);
    // The block ends with exactly one empty line, the blank that closes the header, and no other
    // line in it may be empty.
    QVERIFY(lines.last().isEmpty());
    QCOMPARE(lines.count(QByteArray()), 1);
    for (const QByteArray& expected : expectedLines.split('|'))
        QVERIFY2(lines.contains(expected), expected.constData());
    // An empty column would split into a single empty prefix that every line starts with, so it is
    // skipped.
    if (!absentPrefixes.isEmpty()) {
        for (const QByteArray& prefix : absentPrefixes.split('|')) {
            for (const QByteArray& line : lines) QVERIFY2(!line.startsWith(prefix), line.constData());
        }
    }
}

// Fixes the complete order of the header lines when every option is set; the final empty entry is
// the line that ends the block.
void TestHTTPProtocol::headerOrderOfAFullPost()
{
    TRequestHead head;
    head.Method = "post";
    head.Url = ParseURL("http://srv/c.php");
    head.User = "ann";
    head.Password = "pw";
    head.Protocol = "1.1";
    head.BodySize = 12;
    head.SendBody = true;
    // Compression gzip adds Content-Encoding: gzip to describe the body, while AcceptGzip adds the
    // separate Accept-Encoding line.
    head.Compression = THTTPCompression::httpcGzip;
    head.MimeType = "application/x-www-form-urlencoded";
    head.AcceptGzip = true;
    head.UserAgent = "Pelora";
    head.RangeStart = 5;
    head.Cookies = {"a=1", "b=2"};
    // With KeepAlive false the header says "Connection: Close", and the cookies are joined into
    // one Cookie line with "; ".
    head.KeepAlive = false;
    head.ExpectContinue = true;
    // Extra lines come last, just before the closing blank.
    head.ExtraLines = {"X-Mine: yes"};
    const QList<QByteArray> expected = {
        "POST /c.php HTTP/1.1", "Host: srv", "Authorization: Basic YW5uOnB3", "Connection: Close",
        "Cookie: a=1; b=2", "Range: bytes=5-", "User-Agent: Pelora", "Accept-Encoding: gzip",
        "Content-Type: application/x-www-form-urlencoded", "Content-Encoding: gzip", "Content-Length: 12",
        "Expect: 100-continue", "X-Mine: yes", ""};
    QCOMPARE(BuildRequestHead(head), expected);
    // For protocol 0.9 the request line carries no version at all.
    head.Protocol = "0.9";
    QCOMPARE(BuildRequestHead(head).first(), "POST /c.php"_ba);
}

// The code is the number after the protocol, or 0 when it is missing or not a number. The text is
// the rest of the line with outer blanks trimmed and inner blanks kept.
void TestHTTPProtocol::statusLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("404") << "HTTP/1.0 404 Not Found"_ba << 404 << "Not Found"_ba;
    QTest::newRow("no reason") << "HTTP/1.1 200"_ba << 200 << ""_ba;
    QTest::newRow("spaces") << "HTTP/1.1   206   Partial  Content "_ba << 206 << "Partial  Content"_ba;
    // When the code is not a number, the word in its place is not kept in the text, so "abc def"
    // yields code 0 and text "def".
    QTest::newRow("not a number") << "HTTP/1.1 abc def"_ba << 0 << "def"_ba;
    QTest::newRow("nothing after") << "HTTP/1.1"_ba << 0 << ""_ba;
}

void TestHTTPProtocol::statusLine()
{
    QFETCH(QByteArray, line);
    const TStatusLine status = DecodeStatusLine(line);
    QTEST(int(status.Code), "code");
    QTEST(status.Text, "text");
}

// Header lines are joined by '|' and fed one at a time into the same facts. A Length or RealSize
// of -1 means unknown, and with no usable length the body runs until the connection closes.
void TestHTTPProtocol::responseHeaders_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("resultCode");
    QTest::addColumn<int>("framing");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("realSize");
    QTest::addColumn<bool>("close");
    const int untilClose = int(TBodyFraming::UntilClose);
    const int counted = int(TBodyFraming::Counted);
    const int chunked = int(TBodyFraming::Chunked);
    QTest::newRow("length") << "Content-Length: 5000"_ba << 200 << counted << qint64(5000) << qint64(0)
                            << qint64(5000) << false;
    // For a 206 answer, Content-Range "bytes 1000-1999/5000" sets the delivered offset to 1000 and
    // the real size to 5000. Content-Length gives the 1000 bytes of this part.
    QTest::newRow("partial") << "Content-Range: bytes 1000-1999/5000|Content-Length: 1000"_ba << 206 << counted
                             << qint64(1000) << qint64(1000) << qint64(5000) << false;
    // A negative, non-numeric or overflowing length is treated as absent, not as zero.
    QTest::newRow("negative length is none") << "Content-Length: -5"_ba << 200 << untilClose << qint64(-1)
                                             << qint64(0) << qint64(-1) << false;
    QTest::newRow("garbage length is none") << "content-length: 12x"_ba << 200 << untilClose << qint64(-1)
                                            << qint64(0) << qint64(-1) << false;
    QTest::newRow("overflowing length is none") << "Content-Length: 99999999999999999999999"_ba << 200 << untilClose
                                                << qint64(-1) << qint64(0) << qint64(-1) << false;
    // Chunked framing wins even though the length is still recorded as 10.
    QTest::newRow("chunked wins over length") << "Transfer-Encoding: chunked|Content-Length: 10"_ba << 200
                                              << chunked << qint64(10) << qint64(0) << qint64(10) << false;
    QTest::newRow("close") << "Connection: close"_ba << 200 << untilClose << qint64(-1) << qint64(0) << qint64(-1)
                           << true;
}

void TestHTTPProtocol::responseHeaders()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, resultCode);
    TResponseFacts facts;
    for (const QByteArray& line : lines.split('|')) ApplyResponseHeader(line, resultCode, facts);
    QTEST(int(facts.Framing), "framing");
    QTEST(facts.Length, "length");
    QTEST(facts.DeliveredOffset, "offset");
    QTEST(facts.RealSize, "realSize");
    QTEST(facts.CloseConnection, "close");

    // A second, fresh set of facts checks two things: Content-Type is kept whole with its
    // parameters, and Content-Encoding is lower-cased.
    TResponseFacts typed;
    ApplyResponseHeader("Content-Type: text/plain; charset=x", 200, typed);
    ApplyResponseHeader("Content-Encoding: GZIP", 200, typed);
    QCOMPARE(typed.MimeType, "text/plain; charset=x"_ba);
    QCOMPARE(typed.ContentEncoding, "gzip"_ba);
}

// The size is read as hex up to a ';' extension, with trailing blanks allowed, so "1a" is 26. A
// value too big for 64 bits is refused rather than wrapped.
void TestHTTPProtocol::chunkSize_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint64>("size"); // -1: refused
    QTest::newRow("extension") << "1a;name=x"_ba << qint64(26);
    QTest::newRow("blank after") << "FF  "_ba << qint64(255);
    QTest::newRow("zero") << "0"_ba << qint64(0);
    QTest::newRow("not hex") << "xyz"_ba << qint64(-1);
    // With nothing before the ';' there is no size, so the line is refused.
    QTest::newRow("empty") << ";x"_ba << qint64(-1);
    QTest::newRow("overflow") << "FFFFFFFFFFFFFFFFFFFF"_ba << qint64(-1);
    QTest::newRow("large but fits") << "7fffffff"_ba << qint64(0x7fffffff);
}

void TestHTTPProtocol::chunkSize()
{
    QFETCH(QByteArray, line);
    QFETCH(qint64, size);
    const std::optional<qint64> parsed = ParseChunkSize(line);
    // value_or(-1) turns a refused line into the -1 the table uses.
    QCOMPARE(parsed.value_or(-1), size);
}

void TestHTTPProtocol::cookiesAndRealm()
{
    // Only a Set-Cookie line yields a cookie. Blanks around the name and value are trimmed, and
    // attributes after the first ';' are dropped.
    const auto cookie = CookieOf("Set-Cookie:  sid = abc ; Path=/; HttpOnly");
    QVERIFY(cookie);
    QCOMPARE(cookie->first, "sid"_ba);
    QCOMPARE(cookie->second, "abc"_ba);
    QVERIFY(!CookieOf("Cookie: a=b"));
    // RealmOf searches the given response lines for the realm in a WWW-Authenticate header and
    // returns it without quotes. It returns an empty array when there is no realm.
    QCOMPARE(RealmOf({"HTTP/1.0 401 No", "WWW-Authenticate: Basic realm=\"Staff only\""}), "Staff only"_ba);
    QCOMPARE(RealmOf({"HTTP/1.0 200 OK"}), QByteArray());
}

QTEST_GUILESS_MAIN(TestHTTPProtocol)
#include "testHTTPProtocol.moc"
