#pragma once
// One collection on a sync server (an address book or a calendar) as the sync sees it: items
// named by their address on the server, each with an entity tag that changes with every change
// of the item. The network side implements it; the sync's rules work on any implementation.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TSyncItem {
    QString Href;    // the item's path on the server, as the server names it
    QByteArray ETag; // as the server gives it, quotes included
    QByteArray Body; // the vCard or iCalendar text; empty where the item was only listed
};

struct TSyncListing {
    QList<TSyncItem> Changed; // new or changed since the token, without bodies
    QStringList Removed;      // gone since the token; always empty on a full listing
    QByteArray Token;         // what to ask from next time: the sync token, else the ctag
    bool Full = true;         // every item is listed, so an item not listed is gone
};

enum class TSyncStatus {
    Ok,
    Conflict,    // the item's tag is no longer the one given (or it exists where it must not)
    NotFound,    // the item is gone
    Unreachable, // no answer, a broken connection, a time limit: try again later, change nothing
    Refused,     // the server refused (credentials, certificate, any other error answer)
};

struct TSyncOutcome {
    TSyncStatus Status = TSyncStatus::Ok;
    QString Error; // the reason in the user's language; empty when Ok
    bool ok() const { return Status == TSyncStatus::Ok; }
};

class TSyncCollection {
public:
    virtual ~TSyncCollection() = default;

    // The collection's token alone, in one request: equal to the one kept from the last sync,
    // nothing changed on the server.
    virtual TSyncOutcome currentToken(QByteArray& token) = 0;
    // What changed since token; an empty token (or one the server no longer knows) lists all.
    virtual TSyncOutcome changesSince(const QByteArray& token, TSyncListing& listing) = 0;
    // The bodies and tags of the items; items gone meanwhile are left out.
    virtual TSyncOutcome fetch(const QStringList& hrefs, QList<TSyncItem>& items) = 0;
    // Writes body at href: with ifMatch only while the item still has that tag, without it only
    // when no item is there. newETag: the tag the server gave back, empty when it gave none.
    virtual TSyncOutcome put(const QString& href, const QByteArray& body, const QByteArray& ifMatch,
                             QByteArray& newETag) = 0;
    // Removes the item while it still has the tag ifMatch.
    virtual TSyncOutcome remove(const QString& href, const QByteArray& ifMatch) = 0;
    // The address of a new item of that file name inside the collection.
    virtual QString hrefFor(const QString& fileName) const = 0;
    // Any thread: the request running now ends as Unreachable (the program is ending). A
    // collection that cannot be interrupted lets its request run out.
    virtual void cancel() {}
};
