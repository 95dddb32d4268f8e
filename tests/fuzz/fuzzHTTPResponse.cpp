// Arbitrary bytes as an HTTP response head, line by line, through the client's decisions: the
// status line, every header line into the body's facts, the chunk size lines, the cookies and the
// realm; and each line as a URL (redirections and the update index name servers by URL), with
// the request head built from it.

#include "fuzzInput.h"
#include "net/unitHTTPProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input = FuzzPayload(data, size);
    QList<QByteArray> lines = input.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    const TStatusLine status = DecodeStatusLine(lines.value(0));
    TResponseFacts facts;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        ApplyResponseHeader(lines[i], status.Code, facts);
        ParseChunkSize(lines[i]);
        CookieOf(lines[i]);
    }
    RealmOf(lines);
    for (const QByteArray& line : std::as_const(lines)) {
        TRequestHead head;
        head.Method = "GET";
        head.Url = ParseURL(line);
        head.Url.Target();
        IsIPv6Literal(head.Url.Host);
        head.User = head.Url.User;
        head.Password = head.Url.Password;
        head.RangeStart = data[0];
        head.AcceptGzip = data[0] & 1;
        BuildRequestHead(head);
    }
    return 0;
}
