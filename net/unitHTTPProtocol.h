#pragma once
// The HTTP client's decisions as pure functions over bytes: splitting a URL, composing the request
// header block, reading status lines, response header lines and chunk sizes. The client around
// them only moves bytes.

#include <QByteArray>
#include <QList>

#include <optional>

// The parts of a URL; Port is the scheme's default when the URL names none.
struct TUrlParts {
    QByteArray Protocol; // "http" when the URL has no scheme
    QByteArray User;
    QByteArray Password;
    QByteArray Host; // without brackets for an IPv6 literal
    QByteArray Port;
    QByteArray Path; // begins with "/"
    QByteArray Parameters; // the query, without "?"

    // Path with query: what the request line asks for.
    QByteArray Target() const;
};
TUrlParts ParseURL(const QByteArray& url);
bool IsIPv6Literal(const QByteArray& host);
// The host as it stands in a Host header or an absolute URL: an IPv6 literal in brackets, then
// ":" port unless the port is "80".
QByteArray HostWithPort(const QByteArray& host, const QByteArray& port);

enum class THTTPCompression { httpcNone, httpcGzip };

// Everything the request header block depends on.
struct TRequestHead {
    QByteArray Method; // as the caller passed it
    TUrlParts Url;
    QByteArray Protocol = "1.0";
    qint64 BodySize = 0;
    bool SendBody = false;
    THTTPCompression Compression = THTTPCompression::httpcNone;
    QByteArray MimeType;
    bool AcceptGzip = false;
    QByteArray UserAgent;
    qint64 RangeStart = 0;
    qint64 RangeEnd = 0;
    QList<QByteArray> Cookies; // "name=value"
    bool KeepAlive = true;
    QByteArray User; // from the URL, else the client's
    QByteArray Password;
    QByteArray ProxyHost;
    QByteArray ProxyUser;
    QByteArray ProxyPass;
    bool Tunnelled = false; // https through the proxy's CONNECT tunnel
    bool ExpectContinue = false;
    QList<QByteArray> ExtraLines; // the caller's own header lines
};
// The lines of the header block in the order they are sent, the final empty line included.
QList<QByteArray> BuildRequestHead(const TRequestHead& head);
// "bytes=…" or empty when no Range header is due.
QByteArray RangeValue(qint64 rangeStart, qint64 rangeEnd);

struct TStatusLine {
    qint32 Code = 0;
    QByteArray Text;
};
// "HTTP/1.1 404 Not Found" gives 404 and "Not Found"; a code that is no number gives 0.
TStatusLine DecodeStatusLine(const QByteArray& line);

enum class TBodyFraming { UntilClose, Counted, Chunked };

// What the response header lines say about the body.
struct TResponseFacts {
    TBodyFraming Framing = TBodyFraming::UntilClose;
    qint64 Length = -1;         // Content-Length; -1 without a usable one
    qint64 DeliveredOffset = 0; // first byte of a partial body within the resource
    qint64 RealSize = -1;       // the resource's full size
    QByteArray MimeType;        // Content-Type when given
    bool HasMimeType = false;
    QByteArray ContentEncoding; // lower case
    bool CloseConnection = false;
    bool KeepAlive = false; // "Connection: keep-alive", which an HTTP/1.0 answer needs to keep it
};
// Takes one header line into facts. A negative Content-Length counts as none.
void ApplyResponseHeader(const QByteArray& line, qint32 resultCode, TResponseFacts& facts);

// The chunk size of a chunk size line (hex before any ";" or space); nothing when the line holds
// no hex number or the number does not fit 62 bits.
std::optional<qint64> ParseChunkSize(const QByteArray& line);

// The realm of a "WWW-Authenticate: Basic realm=…" line among headers; empty when none.
QByteArray RealmOf(const QList<QByteArray>& headers);
// name and value of a Set-Cookie line; nothing for other lines.
std::optional<std::pair<QByteArray, QByteArray>> CookieOf(const QByteArray& headerLine);
