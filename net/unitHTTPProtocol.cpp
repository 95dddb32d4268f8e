/*
 * Turns URLs, request settings and response lines into parts and decisions without touching a
 * socket. ParseURL splits a URL into TUrlParts, which BuildRequestHead combines with the rest of
 * TRequestHead into the ordered header lines. On the way back, DecodeStatusLine, ParseChunkSize,
 * RealmOf and CookieOf each read one kind of line, while ApplyResponseHeader is called once per
 * header line and builds up a single TResponseFacts. Nothing is kept between calls, so order
 * matters only across ApplyResponseHeader calls, where a later line can overwrite what an earlier
 * one set.
 */
#include "net/unitHTTPProtocol.h"

#include "infra/unitCrypt.h"

using namespace Qt::StringLiterals;

namespace {

// The text after the header name's colon, trimmed.
QByteArray headerValue(const QByteArray& line)
{
    // A line without a colon gives an empty value.
    const qsizetype colon = line.indexOf(':');
    return colon < 0 ? QByteArray() : line.mid(colon + 1).trimmed();
}

// The whole trimmed text must be a number: "12abc" or an empty text gives the fallback.
qint64 numberOr(const QByteArray& text, qint64 fallback)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : fallback;
}

QByteArray basicCredentials(const QByteArray& user, const QByteArray& password)
{
    return "Basic "_ba + Base64Encode(user + ':' + password);
}

} // namespace

QByteArray TUrlParts::Target() const
{
    // Path "/a" with Parameters "x=1" gives "/a?x=1".
    return Parameters.isEmpty() ? Path : Path + '?' + Parameters;
}

TUrlParts ParseURL(const QByteArray& url)
{
    TUrlParts parts;
    QByteArray rest = url.trimmed();
    // Only a non-empty scheme counts; otherwise the protocol is "http" and the text is left as it
    // is.
    const qsizetype scheme = rest.indexOf("://");
    if (scheme > 0) {
        parts.Protocol = rest.left(scheme).toLower();
        rest = rest.mid(scheme + 3);
    } else {
        parts.Protocol = "http";
    }
    // The authority ends at the first "/", "?" or "#".
    qsizetype end = rest.size();
    // The earliest of the three stops wins: for "host:81?q#f" the authority is "host:81".
    for (const char stop : {'/', '?', '#'}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < end) end = at;
    }
    QByteArray authority = rest.left(end);
    QByteArray tail = rest.mid(end);
    const qsizetype fragment = tail.indexOf('#');
    if (fragment >= 0) tail.truncate(fragment);

    // The last "@" splits, so an "@" inside the password stays there: "u:p@ss@host" gives User "u"
    // and Password "p@ss".
    const qsizetype at = authority.lastIndexOf('@');
    if (at >= 0) {
        const QByteArray credentials = authority.left(at);
        authority = authority.mid(at + 1);
        const qsizetype colon = credentials.indexOf(':');
        parts.User = colon < 0 ? credentials : credentials.left(colon);
        parts.Password = colon < 0 ? QByteArray() : credentials.mid(colon + 1);
    }
    // "[::1]:8080" gives Host "::1" and Port "8080"; without a closing bracket the host is
    // everything after "[".
    if (authority.startsWith('[')) {
        const qsizetype close = authority.indexOf(']');
        parts.Host = authority.mid(1, close < 0 ? -1 : close - 1);
        if (close >= 0 && authority.mid(close + 1).startsWith(':')) parts.Port = authority.mid(close + 2);
    } else {
        const qsizetype colon = authority.lastIndexOf(':');
        parts.Host = colon < 0 ? authority : authority.left(colon);
        if (colon >= 0) parts.Port = authority.mid(colon + 1);
    }
    // Every scheme except "https" defaults to port 80.
    if (parts.Port.isEmpty()) parts.Port = parts.Protocol == "https" ? "443" : "80";

    const qsizetype query = tail.indexOf('?');
    parts.Path = query < 0 ? tail : tail.left(query);
    if (query >= 0) parts.Parameters = tail.mid(query + 1);
    if (parts.Path.isEmpty()) parts.Path = "/";
    return parts;
}

bool IsIPv6Literal(const QByteArray& host)
{
    // ParseURL leaves a colon in Host only for a bracketed literal, so any colon marks one.
    return host.contains(':');
}

QByteArray HostWithPort(const QByteArray& host, const QByteArray& port)
{
    QByteArray text = IsIPv6Literal(host) ? '[' + host + ']' : host;
    // Only port 80 is left out, whatever the scheme, so an https host keeps ":443".
    if (port != "80") text += ':' + port;
    return text;
}

QByteArray RangeValue(qint64 rangeStart, qint64 rangeEnd)
{
    // Start 0 and end 499 give "bytes=0-499"; both 0 give no header; start 100 gives "bytes=100-"
    // with end 0, or "bytes=100-199" with end 199.
    if (rangeStart < 1) return rangeEnd > 0 ? "bytes=0-"_ba + QByteArray::number(rangeEnd) : QByteArray();
    QByteArray value = "bytes="_ba + QByteArray::number(rangeStart) + '-';
    if (rangeEnd >= rangeStart) value += QByteArray::number(rangeEnd);
    return value;
}

QList<QByteArray> BuildRequestHead(const TRequestHead& head)
{
    const QByteArray method = head.Method.toUpper();
    // Absolute form only for a plain proxy; inside a CONNECT tunnel the request line keeps origin
    // form.
    const bool viaProxy = !head.ProxyHost.isEmpty() && !head.Tunnelled;
    QList<QByteArray> lines;

    QByteArray target = head.Url.Target();
    if (viaProxy) target = head.Url.Protocol + "://" + HostWithPort(head.Url.Host, head.Url.Port) + target;
    if (target == "/*") target = "*";
    QByteArray requestLine = method + ' ' + target;
    // Protocol "0.9" sends only the method and the target.
    if (head.Protocol != "0.9") requestLine += " HTTP/" + head.Protocol;
    lines.append(requestLine);

    lines.append("Host: "_ba + HostWithPort(head.Url.Host, head.Url.Port));
    if (viaProxy && !head.ProxyUser.isEmpty())
        lines.append("Proxy-Authorization: "_ba + basicCredentials(head.ProxyUser, head.ProxyPass));
    if (!head.User.isEmpty()) lines.append("Authorization: "_ba + basicCredentials(head.User, head.Password));
    if (!head.KeepAlive) lines.append("Connection: Close"_ba);
    if (!head.Cookies.isEmpty()) lines.append("Cookie: "_ba + head.Cookies.join("; "));
    const QByteArray range = RangeValue(head.RangeStart, head.RangeEnd);
    if (!range.isEmpty()) lines.append("Range: "_ba + range);
    if (!head.UserAgent.isEmpty()) lines.append("User-Agent: "_ba + head.UserAgent);
    if (head.AcceptGzip) lines.append("Accept-Encoding: gzip"_ba);
    if (head.SendBody) {
        if (!head.MimeType.isEmpty()) lines.append("Content-Type: "_ba + head.MimeType);
        if (head.Compression == THTTPCompression::httpcGzip) lines.append("Content-Encoding: gzip"_ba);
    }
    // Keyed on the upper-cased method alone: a POST always carries a length, even 0, and other
    // methods never get one here.
    if (method == "POST") lines.append("Content-Length: "_ba + QByteArray::number(head.BodySize));
    if (head.ExpectContinue) lines.append("Expect: 100-continue"_ba);
    lines.append(head.ExtraLines);
    // The block ends with one empty line; a final empty line among ExtraLines serves as that end.
    if (!lines.last().isEmpty()) lines.append(QByteArray());
    return lines;
}

TStatusLine DecodeStatusLine(const QByteArray& line)
{
    TStatusLine status;
    // "HTTP/1.1 200" gives 200 and no text; a line without a space gives code 0.
    const qsizetype space = line.indexOf(' ');
    if (space < 0) return status;
    const QByteArray rest = line.mid(space + 1).trimmed();
    const qsizetype split = rest.indexOf(' ');
    bool ok = false;
    status.Code = (split < 0 ? rest : rest.left(split)).toInt(&ok);
    if (!ok) status.Code = 0;
    if (split >= 0) status.Text = rest.mid(split + 1).trimmed();
    return status;
}

void ApplyResponseHeader(const QByteArray& line, qint32 resultCode, TResponseFacts& facts)
{
    const QByteArray upper = line.toUpper();
    // The prefix is 20 characters. "Content-Range: bytes 500-999/2000" gives offset 500 and size
    // 2000; a size of "*" or no slash gives 0.
    if (upper.startsWith("CONTENT-RANGE: BYTES")) {
        const QByteArray range = line.mid(20).trimmed();
        const qsizetype dash = range.indexOf('-');
        const qsizetype slash = range.indexOf('/');
        facts.DeliveredOffset = qMax<qint64>(0, numberOr(dash < 0 ? range : range.left(dash), 0));
        facts.RealSize = slash < 0 ? 0 : numberOr(range.mid(slash + 1), 0);
    } else if (upper.startsWith("CONTENT-LENGTH:")) {
        qint64 length = numberOr(headerValue(line), -1);
        // A negative length is no length: the body is read until the peer closes.
        if (length < 0) length = -1;
        facts.Length = length;
        if (length != -1) {
            // Chunked framing wins over Content-Length, whichever line comes first.
            facts.Framing = facts.Framing == TBodyFraming::Chunked ? TBodyFraming::Chunked : TBodyFraming::Counted;
            // A 206 length covers only the part, so the full size comes from Content-Range.
            if (resultCode != 206) facts.RealSize = length;
        }
    } else if (upper.startsWith("CONTENT-TYPE:")) {
        facts.MimeType = headerValue(line);
        facts.HasMimeType = true;
    } else if (upper.startsWith("CONTENT-ENCODING:")) {
        facts.ContentEncoding = headerValue(line).toLower();
    } else if (upper.startsWith("TRANSFER-ENCODING:")) {
        if (upper.contains("CHUNKED")) facts.Framing = TBodyFraming::Chunked;
    } else if (upper.startsWith("CONNECTION: CLOSE")) {
        facts.CloseConnection = true;
    } else if (upper.startsWith("CONNECTION: KEEP-ALIVE")) {
        facts.KeepAlive = true;
    }
}

std::optional<qint64> ParseChunkSize(const QByteArray& line)
{
    // "1a;ext=x" gives 26; an empty line or one that starts with ";" gives nothing.
    QByteArray text = line.trimmed();
    const qsizetype space = text.indexOf(' ');
    if (space >= 0) text.truncate(space);
    const qsizetype semicolon = text.indexOf(';');
    if (semicolon >= 0) text.truncate(semicolon);
    if (text.isEmpty()) return std::nullopt;
    qint64 size = 0;
    for (const char digit : text) {
        int value = 0;
        if (digit >= '0' && digit <= '9') value = digit - '0';
        else if (digit >= 'a' && digit <= 'f') value = digit - 'a' + 10;
        else if (digit >= 'A' && digit <= 'F') value = digit - 'A' + 10;
        else return std::nullopt;
        // Checked before shifting, so size * 16 + 15 stays well inside qint64.
        if (size > (Q_INT64_C(1) << 58)) return std::nullopt;
        size = size * 16 + value;
    }
    return size;
}

QByteArray RealmOf(const QList<QByteArray>& headers)
{
    // The leading "-" lets both "WWW-Authenticate" and "Proxy-Authenticate" match.
    static const QByteArray marker = "-AUTHENTICATE: BASIC REALM=\""_ba;
    for (const QByteArray& line : headers) {
        const qsizetype at = line.toUpper().indexOf(marker);
        if (at < 0) continue;
        const qsizetype start = at + marker.size();
        // Takes everything after the opening quote except the line's last character: realm="Files"
        // gives Files.
        return line.mid(start, qMax<qsizetype>(0, line.size() - 1 - start));
    }
    return {};
}

std::optional<std::pair<QByteArray, QByteArray>> CookieOf(const QByteArray& headerLine)
{
    if (!headerLine.toUpper().startsWith("SET-COOKIE:")) return std::nullopt;
    // Only the first pair before ";" is kept, so attributes such as Path are dropped; a pair
    // without "=" gives a name with an empty value.
    QByteArray pair = headerLine.mid(headerLine.indexOf(':') + 1);
    const qsizetype semicolon = pair.indexOf(';');
    if (semicolon >= 0) pair.truncate(semicolon);
    pair = pair.trimmed();
    const qsizetype equals = pair.indexOf('=');
    if (equals < 0) return std::make_pair(pair, QByteArray());
    return std::make_pair(pair.left(equals).trimmed(), pair.mid(equals + 1).trimmed());
}
