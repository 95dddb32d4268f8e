/*
 * A WebDAV client for sync, built on one THTTPClient. send follows up to kMaxRedirects redirects
 * by calling sendOnce, which refuses any scheme other than http and https, and refuses plain http
 * unless the account allows it or the host is loopback. outcomeOf turns a status code into a
 * TSyncOutcome with a localized message. propfind and report go through multistatusOf, which
 * requires a 207 answer and a multistatus body that parses. Redirects, settings and the trusted
 * certificate fingerprint apply to every request.
 */
#include "net/unitDavClient.h"

#include "app/unitMessages.h"
#include "infra/unitLog.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// send follows at most this many redirects, so one call makes at most six requests.
constexpr int kMaxRedirects = 5;
// A multiget of thousands of cards is some megabytes; beyond this an answer is no sync's.
constexpr qint64 kMaxAnswer = 512LL * 1024 * 1024;

// The message is loaded by its key and filled in with values in order.
TSyncOutcome failure(TSyncStatus status, const char* key, const QStringList& values)
{
    return {status, FormatMessage(LoadMessage(key), values)};
}

QString hostOf(const QString& url)
{
    const QUrl parsed(url);
    return parsed.port() > 0 ? parsed.host() + u':' + QString::number(parsed.port()) : parsed.host();
}

bool isRedirect(int code)
{
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

} // namespace

// Timeout is not copied from the account, so it keeps the TDavSettings default.
TDavSettings DavSettingsFor(const TSyncAccount& account, const QByteArray& password)
{
    TDavSettings settings;
    settings.User = account.User;
    settings.Password = password;
    settings.TrustedFingerprint = account.TrustedFingerprint;
    settings.AllowPlain = account.AllowPlain;
    return settings;
}

bool IsLoopbackHost(const QString& host)
{
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0) return true;
    QString bare = host;
    if (bare.startsWith(u'[') && bare.endsWith(u']')) bare = bare.mid(1, bare.size() - 2);
    if (bare == u"::1"_s || bare.compare(u"0:0:0:0:0:0:0:1"_s, Qt::CaseInsensitive) == 0) return true;
    const QStringList parts = bare.split(u'.');
    if (parts.size() != 4 || parts.first() != u"127"_s) return false;
    for (const QString& part : parts) {
        bool number = false;
        const int value = part.toInt(&number);
        if (!number || value < 0 || value > 255) return false;
    }
    return true;
}

// Names match without regard to case; the first matching line wins, its value is trimmed, and an
// empty array means the header is absent.
QByteArray TDavAnswer::header(const QByteArray& name) const
{
    const QByteArray prefix = name.toLower() + ':';
    for (const QByteArray& line : HeaderLines) {
        if (line.toLower().startsWith(prefix)) return line.mid(prefix.size()).trimmed();
    }
    return {};
}

TDavClient::TDavClient(const TDavSettings& settings) : mSettings(settings), mHttp(65536, 0, 1024 * 1024)
{
    mHttp.Protocol = "1.1";
    mHttp.UserAgent = "Pelora";
    mHttp.UserName = settings.User.toUtf8();
    mHttp.Password = settings.Password;
    mHttp.Timeout = settings.Timeout;
    mHttp.MaxBodySize = kMaxAnswer;
    // A certificate with this fingerprint is accepted by the socket even if it would otherwise be
    // refused.
    mHttp.Sock().SetTrustedFingerprint(settings.TrustedFingerprint);
}

QString TDavClient::resolve(const QString& base, const QString& href)
{
    // href is taken as already encoded, and relative hrefs are resolved against base using URL
    // rules.
    return QUrl(base).resolved(QUrl::fromEncoded(href.toUtf8())).toString(QUrl::FullyEncoded);
}

// The method, body and headers are sent unchanged to each redirect target; the loop ends on a
// failure, on a non-redirect, on a redirect without Location, or after kMaxRedirects hops, when
// that redirect answer is returned as it is.
TDavAnswer TDavClient::send(const QByteArray& method, const QString& url, const QByteArray& body,
                            const QByteArray& contentType, const QList<QByteArray>& headers)
{
    QString target = url;
    for (int hop = 0;; ++hop) {
        TDavAnswer answer = sendOnce(method, target, body, contentType, headers);
        if (!answer.Outcome.ok() || !isRedirect(answer.Code) || hop == kMaxRedirects) return answer;
        const QByteArray location = answer.header("Location");
        if (location.isEmpty()) return answer;
        target = resolve(target, QString::fromUtf8(location));
    }
}

TDavAnswer TDavClient::sendOnce(const QByteArray& method, const QString& url, const QByteArray& body,
                                const QByteArray& contentType, const QList<QByteArray>& headers)
{
    TDavAnswer answer;
    answer.Url = url;
    // Both are cleared first, so they describe only this request.
    mCertificateRefused = false;
    mLastCode = 0;
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (scheme != u"https"_s && scheme != u"http"_s) {
        answer.Outcome = failure(TSyncStatus::Refused, "msgSyncBadAddress", {url});
        return answer;
    }
    // Loopback hosts are exempt, since their traffic never leaves the machine.
    if (scheme == u"http"_s && !mSettings.AllowPlain && !IsLoopbackHost(parsed.host())) {
        answer.Outcome = failure(TSyncStatus::Refused, "msgSyncPlainRefused", {hostOf(url)});
        return answer;
    }
    mHttp.ResetState(false);
    if (!body.isEmpty()) {
        mHttp.Document.Write(body.constData(), body.size());
        mHttp.MimeType = contentType;
        // The client counts the body itself only for POST.
        mHttp.Headers.Add("Content-Length: " + QByteArray::number(body.size()));
    }
    for (const QByteArray& line : headers)
        mHttp.Headers.Add(line);
    if (!mHttp.SendRequest(method, url.toUtf8())) {
        const QString reason = mHttp.LastErrorText();
        // A refused certificate puts the peer's fingerprint into the message and sets
        // mCertificateRefused.
        if (mHttp.LastError() == TBlockSocket::ErrCertificate) {
            mCertificateRefused = true;
            const QByteArray fingerprint = peerFingerprint();
            answer.Outcome = failure(TSyncStatus::Refused, "msgSyncCertificateRefused",
                                     {hostOf(url), reason, QString::fromLatin1(fingerprint)});
        } else {
            answer.Outcome = failure(TSyncStatus::Unreachable, "msgSyncUnreachable", {hostOf(url), reason});
        }
        LogMessage(u"Sync: %1 %2 failed: %3"_s.arg(QString::fromLatin1(method), url, reason));
        return answer;
    }
    answer.Code = mLastCode = mHttp.ResultCode;
    answer.Body = mHttp.Document.AsString();
    answer.HeaderLines = mHttp.Headers.Lines();
    return answer;
}

// Mapping: 2xx is success, 412 a conflict, 404 and 410 not found, 401 a wrong password, 502 to 504
// a busy server; any other code is refused with its code and reason text.
TSyncOutcome TDavClient::outcomeOf(const TDavAnswer& answer) const
{
    if (!answer.Outcome.ok()) return answer.Outcome;
    const QString host = hostOf(answer.Url);
    const int code = answer.Code;
    if (code >= 200 && code < 300) return {};
    if (code == 412) return {TSyncStatus::Conflict, {}};
    if (code == 404 || code == 410) return {TSyncStatus::NotFound, {}};
    if (code == 401) return failure(TSyncStatus::Refused, "msgSyncWrongPassword", {host, mSettings.User});
    if (code >= 502 && code <= 504)
        return failure(TSyncStatus::Unreachable, "msgSyncServerBusy", {host, QString::number(code)});
    return failure(TSyncStatus::Refused, "msgSyncServerRefused",
                   {host, QString::number(code) + u' ' + QString::fromUtf8(mHttp.ResultString)});
}

TSyncOutcome TDavClient::multistatusOf(const TDavAnswer& answer, Dav::TMultistatus& result) const
{
    if (!answer.Outcome.ok()) return answer.Outcome;
    // A 2xx answer that is not 207 carries no multistatus, so it counts as a bad answer; non-2xx
    // codes get outcomeOf's verdict.
    if (answer.Code != 207)
        return answer.Code >= 200 && answer.Code < 300
                   ? failure(TSyncStatus::Refused, "msgSyncBadAnswer",
                             {hostOf(answer.Url), QString::number(answer.Code)})
                   : outcomeOf(answer);
    result = Dav::ParseMultistatus(answer.Body);
    if (!result.Error.isEmpty())
        return failure(TSyncStatus::Refused, "msgSyncBadAnswer", {hostOf(answer.Url), result.Error});
    return {};
}

TSyncOutcome TDavClient::propfind(const QString& url, int depth, const QStringList& properties,
                                  Dav::TMultistatus& result, QString* answeredUrl)
{
    const TDavAnswer answer = send("PROPFIND", url, Dav::PropfindBody(properties),
                                   "application/xml; charset=utf-8", {"Depth: " + QByteArray::number(depth)});
    // answeredUrl receives the URL that gave the final answer, after any redirects.
    if (answeredUrl) *answeredUrl = answer.Url;
    return multistatusOf(answer, result);
}

TSyncOutcome TDavClient::report(const QString& url, int depth, const QByteArray& body,
                                Dav::TMultistatus& result, TDavAnswer* answerOut)
{
    const TDavAnswer answer =
        send("REPORT", url, body, "application/xml; charset=utf-8", {"Depth: " + QByteArray::number(depth)});
    // The caller gets the full answer, headers and body included, whatever the outcome.
    if (answerOut) *answerOut = answer;
    return multistatusOf(answer, result);
}
