/*
 * Simulates a sync server collection in memory. Each write or erase bumps a revision and logs the
 * changed href, and the token names the revision as "rev-N". Every request first passes through
 * fails, which counts calls and can answer one chosen call as unreachable. Listings replay the log
 * since a known token, or list every item otherwise. Puts check their If-Match tag before storing,
 * and a hook can change the collection just before the check.
 */
#include "support/testSyncCollection.h"

#include <QSet>

using namespace Qt::StringLiterals;

bool TMemorySyncCollection::fails(TSyncOutcome& outcome)
{
    ++Calls;
    // Failed requests are counted too; with FailAt 0 nothing fails, since Calls is at least 1
    // here.
    if (FailAt != Calls) return false;
    outcome.Status = TSyncStatus::Unreachable;
    outcome.Error = u"The server cannot be reached"_s;
    return true;
}

QByteArray TMemorySyncCollection::token() const
{
    return "rev-" + QByteArray::number(mRevision);
}

void TMemorySyncCollection::changed(const QString& href)
{
    ++mRevision;
    mLog.append(href);
}

void TMemorySyncCollection::write(const QString& href, const QByteArray& body)
{
    // Each write takes a fresh quoted tag from a counter, so rewriting the same body still changes
    // the tag.
    Items[href] = {href, "\"t" + QByteArray::number(++mTagCounter) + '"', body};
    changed(href);
}

void TMemorySyncCollection::erase(const QString& href)
{
    Items.remove(href);
    changed(href);
}

TSyncOutcome TMemorySyncCollection::currentToken(QByteArray& value)
{
    TSyncOutcome outcome;
    if (fails(outcome)) return outcome;
    value = token();
    return outcome;
}

TSyncOutcome TMemorySyncCollection::changesSince(const QByteArray& since, TSyncListing& listing)
{
    TSyncOutcome outcome;
    if (fails(outcome)) return outcome;
    listing = {};
    listing.Token = token();
    bool ok = false;
    // Log index 0 holds revision 1, so for "rev-3" the walk starts at index 3, which is revision
    // 4: only changes after the token. An empty or foreign token leaves ok false and gives a full
    // listing.
    const int from = since.startsWith("rev-") ? since.mid(4).toInt(&ok) : 0;
    if (Incremental && ok && from <= mRevision) {
        listing.Full = false;
        QSet<QString> seen;
        for (int i = from; i < mLog.size(); ++i) {
            const QString& href = mLog.at(i);
            // An href changed several times is reported once, by its current state: present counts
            // as changed, absent as removed.
            if (seen.contains(href)) continue;
            seen.insert(href);
            if (Items.contains(href))
                listing.Changed.append({href, Items.value(href).ETag, {}});
            else
                listing.Removed.append(href);
        }
        return outcome;
    }
    // A full listing gives every current item with its tag and reports no removals.
    for (const TSyncItem& item : std::as_const(Items)) listing.Changed.append({item.Href, item.ETag, {}});
    return outcome;
}

TSyncOutcome TMemorySyncCollection::fetch(const QStringList& hrefs, QList<TSyncItem>& items)
{
    TSyncOutcome outcome;
    if (fails(outcome)) return outcome;
    items.clear();
    for (const QString& href : hrefs)
        if (Items.contains(href)) items.append(Items.value(href));
    return outcome;
}

TSyncOutcome TMemorySyncCollection::put(const QString& href, const QByteArray& body, const QByteArray& ifMatch,
                                        QByteArray& newETag)
{
    TSyncOutcome outcome;
    if (fails(outcome)) return outcome;
    if (BeforePut) BeforePut(href);
    const bool exists = Items.contains(href);
    // An empty ifMatch means create only and fails if the href exists. A tag means update only and
    // fails if the href is missing or its tag differs. Missing with a tag answers NotFound, and
    // every other failure answers Conflict.
    if (ifMatch.isEmpty() ? exists : !exists || Items.value(href).ETag != ifMatch) {
        outcome.Status = !ifMatch.isEmpty() && !exists ? TSyncStatus::NotFound : TSyncStatus::Conflict;
        outcome.Error = u"precondition failed"_s;
        return outcome;
    }
    write(href, body);
    // With GiveETags off the caller gets no tag back, though the stored item still has one.
    newETag = GiveETags ? Items.value(href).ETag : QByteArray();
    return outcome;
}

TSyncOutcome TMemorySyncCollection::remove(const QString& href, const QByteArray& ifMatch)
{
    TSyncOutcome outcome;
    if (fails(outcome)) return outcome;
    if (!Items.contains(href)) {
        outcome.Status = TSyncStatus::NotFound;
        return outcome;
    }
    if (!ifMatch.isEmpty() && Items.value(href).ETag != ifMatch) {
        outcome.Status = TSyncStatus::Conflict;
        return outcome;
    }
    erase(href);
    return outcome;
}

QString TMemorySyncCollection::hrefFor(const QString& fileName) const
{
    return u"/dav/book/"_s + fileName;
}
