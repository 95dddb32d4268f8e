/*
 * Implements one sync collection over WebDAV. readToken makes one depth-0 PROPFIND for the token
 * and for whether the server offers sync-collection, and it records the latter in mSyncReport.
 * changesSince reads that flag, calling readToken first while it is unknown, and then lists
 * changes either by sync-collection REPORTs or by a depth-1 PROPFIND of every item's tag. fetch
 * gets bodies by multiget in batches, and put and remove send conditional requests so that they
 * only act on the version the sync last saw.
 */
#include "net/unitDavCollection.h"

#include <QCryptographicHash>
#include <QHash>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace Dav;

namespace {

// Pages of a sync-collection answer the server cut short (507), followed at most.
constexpr int kMaxSyncPages = 1000;

QString etagName()
{
    return name(kDav, "getetag");
}

// vCard and iCalendar lines end with CR LF; an XML reader hands text over with LF alone (XML
// normalizes line ends), so the body gets its own line ends back.
QByteArray bodyOf(const QString& text)
{
    QByteArray body = text.toUtf8();
    body.replace("\r\n", "\n");
    body.replace('\r', "\n");
    body.replace("\n", "\r\n");
    return body;
}

// Empty when the resource has no getetag among its found properties; callers treat an empty tag as
// nothing to use.
QByteArray etagOf(const TResource& resource)
{
    const TProperty* etag = resource.property(etagName());
    return etag ? etag->Text.trimmed().toUtf8() : QByteArray();
}

} // namespace

// The trailing slash is added because hrefFor appends file names straight to the path, so
// ".../book" becomes ".../book/".
TDavCollection::TDavCollection(const TDavSettings& settings, const QString& url, TDavKind kind)
    : mClient(settings), mUrl(url.endsWith(u'/') ? url : url + u'/'), mKind(kind)
{
}

// The collection's own response, any href ending in "/" and anything whose resourcetype names DAV
// collection are not items.
bool TDavCollection::isItem(const TResource& resource) const
{
    if (samePath(resource.Href, mUrl) || resource.Href.endsWith(u'/')) return false;
    return !resource.isCollectionOf(name(kDav, "collection"));
}

TSyncOutcome TDavCollection::readToken(QByteArray& token)
{
    TMultistatus answer;
    // Asking for all three properties at once gives the token and the sync-collection flag in a
    // single round trip.
    const TSyncOutcome outcome = mClient.propfind(
        mUrl, 0,
        {name(kDav, "sync-token"), name(kCalendarServer, "getctag"), name(kDav, "supported-report-set")},
        answer);
    if (!outcome.ok()) return outcome;
    token.clear();
    bool offersSync = false;
    for (const TResource& resource : std::as_const(answer.Resources)) {
        // Only the collection's own response counts; answers for other paths are ignored.
        if (!samePath(resource.Href, mUrl)) continue;
        if (const TProperty* reports = resource.property(name(kDav, "supported-report-set")))
            offersSync = reports->Descendants.contains(name(kDav, "sync-collection"));
        // A sync token wins over a ctag, and having one counts as offering sync-collection even
        // when the report set doesn't list it.
        if (const TProperty* syncToken = resource.property(name(kDav, "sync-token")))
            token = syncToken->Text.trimmed().toUtf8();
        if (token.isEmpty()) {
            if (const TProperty* ctag = resource.property(name(kCalendarServer, "getctag")))
                token = ctag->Text.trimmed().toUtf8();
        } else {
            offersSync = true;
        }
    }
    // Set on every call, so a server that stops offering sync-collection is followed the next time
    // the token is read.
    mSyncReport = offersSync ? 1 : 0;
    if (!token.isEmpty()) return {};
    // Neither a sync token nor a ctag: the items' tags, summed up, stand for one.
    TSyncListing listing;
    // Passing a non-null summedToken keeps etagListing from calling readToken back, so the two
    // never recurse into each other.
    return etagListing(listing, &token);
}

TSyncOutcome TDavCollection::currentToken(QByteArray& token)
{
    return readToken(token);
}

TSyncOutcome TDavCollection::changesSince(const QByteArray& token, TSyncListing& listing)
{
    listing = {};
    // Only the first time does this cost an extra PROPFIND; after that readToken has set the flag.
    if (mSyncReport < 0) {
        QByteArray current;
        if (const TSyncOutcome outcome = readToken(current); !outcome.ok()) return outcome;
    }
    if (mSyncReport == 1) return syncReport(token, listing);
    return etagListing(listing, nullptr);
}

TSyncOutcome TDavCollection::syncReport(const QByteArray& token, TSyncListing& listing)
{
    // Maps each href to its index in listing.Changed, so a later page that lists an item again
    // updates its tag instead of adding it twice.
    QHash<QString, qsizetype> changedAt;
    QByteArray from = token;
    // An empty token asks for everything; such a full listing records no removals.
    listing.Full = token.isEmpty();
    for (int page = 0; page < kMaxSyncPages; ++page) {
        TMultistatus answer;
        TDavAnswer raw;
        const TSyncOutcome outcome = mClient.report(mUrl, 0, SyncCollectionBody(from), answer, &raw);
        if (!outcome.ok()) {
            // A token the server no longer knows: everything, listed anew.
            const bool tokenRefused = raw.Outcome.ok() &&
                                      (raw.Code == 403 || raw.Code == 409 || raw.Code == 400) &&
                                      !from.isEmpty();
            // Only a refusal on the first page starts over with an empty token. That retry can't
            // repeat, because tokenRefused needs a non-empty token.
            if (tokenRefused && page == 0) return syncReport({}, listing);
            return outcome;
        }
        bool truncated = false;
        for (const TResource& resource : std::as_const(answer.Resources)) {
            // The collection's own response carries 507 when the server cut the answer short.
            if (samePath(resource.Href, mUrl) || resource.Href.endsWith(u'/')) {
                truncated = truncated || resource.Status == 507;
                continue;
            }
            const QString href = hrefPath(resource.Href);
            const QByteArray etag = etagOf(resource);
            const auto known = changedAt.constFind(href);
            // Gone means a 404 of its own, or no status and no tag with properties reported
            // missing.
            if (resource.Status == 404 ||
                (resource.Status == 0 && etag.isEmpty() && !resource.Missing.isEmpty())) {
                // removeAt shifts every later item down by one, so the index is rebuilt. Example:
                // for [a, b, c] with b removed, c moves from 2 to 1.
                if (known != changedAt.constEnd()) {
                    listing.Changed.removeAt(*known);
                    changedAt.clear();
                    for (qsizetype i = 0; i < listing.Changed.size(); ++i)
                        changedAt.insert(listing.Changed.at(i).Href, i);
                }
                if (!listing.Full && !listing.Removed.contains(href)) listing.Removed.append(href);
                continue;
            }
            // An entry with no tag that isn't a removal gives nothing to fetch.
            if (etag.isEmpty()) continue;
            // An item removed on an earlier page and listed again on a later one counts as
            // changed, not removed.
            listing.Removed.removeAll(href);
            if (known != changedAt.constEnd()) {
                listing.Changed[*known].ETag = etag;
            } else {
                changedAt.insert(href, listing.Changed.size());
                listing.Changed.append({href, etag, {}});
            }
        }
        listing.Token = answer.SyncToken;
        // Another page only when the answer was truncated and brought a new token; the same token
        // again would loop forever.
        if (!truncated || answer.SyncToken.isEmpty() || answer.SyncToken == from) return {};
        from = answer.SyncToken;
    }
    // After kMaxSyncPages pages the listing so far is returned with the last token.
    return {};
}

TSyncOutcome TDavCollection::etagListing(TSyncListing& listing, QByteArray* summedToken)
{
    listing = {};
    QByteArray ctag;
    if (!summedToken) {
        // The token first: a change made while the listing runs then shows next time.
        if (const TSyncOutcome outcome = readToken(ctag); !outcome.ok()) return outcome;
        // With no ctag the token becomes the sum of the tags listed here.
        if (ctag.isEmpty()) summedToken = &ctag;
    }
    TMultistatus answer;
    const TSyncOutcome outcome =
        mClient.propfind(mUrl, 1, {name(kDav, "getetag"), name(kDav, "resourcetype")}, answer);
    if (!outcome.ok()) return outcome;
    for (const TResource& resource : std::as_const(answer.Resources)) {
        const QByteArray etag = etagOf(resource);
        if (isItem(resource) && !etag.isEmpty()) listing.Changed.append({hrefPath(resource.Href), etag, {}});
    }
    listing.Full = true;
    if (summedToken) {
        // Sorting by href makes the sum independent of the order the server lists items in. Each
        // item adds "href\netag\n" to a SHA-256 whose hex form, with a prefix, is the token.
        QList<TSyncItem> sorted = listing.Changed;
        std::sort(sorted.begin(), sorted.end(),
                  [](const TSyncItem& a, const TSyncItem& b) { return a.Href < b.Href; });
        QCryptographicHash sum(QCryptographicHash::Sha256);
        for (const TSyncItem& item : std::as_const(sorted))
            sum.addData(item.Href.toUtf8() + '\n' + item.ETag + '\n');
        *summedToken = "pelora-etags:" + sum.result().toHex();
    }
    listing.Token = summedToken ? *summedToken : ctag;
    return {};
}

TSyncOutcome TDavCollection::fetch(const QStringList& hrefs, QList<TSyncItem>& items)
{
    items.clear();
    const bool addressBook = mKind == TDavKind::AddressBook;
    const QString dataName = addressBook ? name(kCardDav, "address-data") : name(kCalDav, "calendar-data");
    // Batches of kMultigetBatch hrefs: 450 hrefs go out as 200, 200 and 50.
    for (qsizetype start = 0; start < hrefs.size(); start += kMultigetBatch) {
        const QStringList batch = hrefs.mid(start, kMultigetBatch);
        TMultistatus answer;
        const TSyncOutcome outcome = mClient.report(mUrl, 1, MultigetBody(addressBook, batch), answer);
        if (!outcome.ok()) return outcome;
        for (const TResource& resource : std::as_const(answer.Resources)) {
            const TProperty* data = resource.property(dataName);
            const QByteArray etag = etagOf(resource);
            // Skips responses without data or tag, or with a status of their own other than 200;
            // status 0 means the response gave none.
            if (!data || etag.isEmpty() || (resource.Status != 0 && resource.Status != 200)) continue;
            // Named as asked, whatever spelling the server answers with.
            QString href = hrefPath(resource.Href);
            for (const QString& asked : batch) {
                if (samePath(asked, resource.Href)) {
                    href = asked;
                    break;
                }
            }
            items.append({href, etag, bodyOf(data->Text)});
        }
    }
    return {};
}

// An empty ifMatch means creating the item: If-None-Match: * makes the server refuse when
// something is already at that href.
TSyncOutcome TDavCollection::put(const QString& href, const QByteArray& body, const QByteArray& ifMatch,
                                 QByteArray& newETag)
{
    newETag.clear();
    const QByteArray type =
        mKind == TDavKind::AddressBook ? "text/vcard; charset=utf-8" : "text/calendar; charset=utf-8";
    const QByteArray condition = ifMatch.isEmpty() ? "If-None-Match: *"_ba : "If-Match: " + ifMatch;
    const TDavAnswer answer = mClient.send("PUT", TDavClient::resolve(mUrl, href), body, type, {condition});
    const TSyncOutcome outcome = mClient.outcomeOf(answer);
    if (outcome.ok()) {
        newETag = answer.header("ETag");
        // A weak tag names no exact version; without one the next listing gives the tag.
        if (newETag.startsWith("W/")) newETag.clear();
    }
    return outcome;
}

TSyncOutcome TDavCollection::remove(const QString& href, const QByteArray& ifMatch)
{
    QList<QByteArray> headers;
    // Without a tag the DELETE is unconditional.
    if (!ifMatch.isEmpty()) headers.append("If-Match: " + ifMatch);
    return mClient.outcomeOf(mClient.send("DELETE", TDavClient::resolve(mUrl, href), {}, {}, headers));
}

QString TDavCollection::hrefFor(const QString& fileName) const
{
    // The file name is percent-encoded, so "a b.vcf" becomes "a%20b.vcf" under the collection's
    // path.
    return hrefPath(mUrl) + QString::fromLatin1(QUrl::toPercentEncoding(fileName));
}

// An unset account gives an empty result. Each collection is made only when its address is set,
// each with its own client built from the same settings.
TOpenSyncAccount OpenDavAccount(const TSyncAccount& account, const QByteArray& password)
{
    TOpenSyncAccount opened;
    if (!account.isSet()) return opened;
    opened.Name = SyncAccountName(account);
    const TDavSettings settings = DavSettingsFor(account, password);
    if (!account.AddressBookUrl.isEmpty())
        opened.AddressBook = std::make_unique<TDavCollection>(settings, account.AddressBookUrl, TDavKind::AddressBook);
    if (!account.CalendarUrl.isEmpty())
        opened.Calendar = std::make_unique<TDavCollection>(settings, account.CalendarUrl, TDavKind::Calendar);
    return opened;
}

TOpenSyncAccount OpenDavAccountOf(const TStringList& settings)
{
    return OpenDavAccount(LoadSyncAccount(settings), SyncPassword(settings));
}
