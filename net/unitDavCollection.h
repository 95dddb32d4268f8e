#pragma once
// One address book or calendar on a CardDAV or CalDAV server, as the sync sees it: the
// collection's token by one PROPFIND, the changes by sync-collection where the server offers it
// (else every item's tag), the bodies by multiget, and writes and removals that only happen while
// the item is as the sync last saw it.

#include "app/unitSync.h"
#include "app/unitSyncAccount.h"
#include "app/unitSyncCollection.h"
#include "net/unitDavClient.h"

enum class TDavKind { AddressBook, Calendar };

class TDavCollection : public TSyncCollection {
public:
    // url: the collection's address (ends with "/").
    TDavCollection(const TDavSettings& settings, const QString& url, TDavKind kind);

    TSyncOutcome currentToken(QByteArray& token) override;
    TSyncOutcome changesSince(const QByteArray& token, TSyncListing& listing) override;
    TSyncOutcome fetch(const QStringList& hrefs, QList<TSyncItem>& items) override;
    TSyncOutcome put(const QString& href, const QByteArray& body, const QByteArray& ifMatch,
                     QByteArray& newETag) override;
    TSyncOutcome remove(const QString& href, const QByteArray& ifMatch) override;
    QString hrefFor(const QString& fileName) const override;

    // Any thread: the running request ends as Unreachable.
    void cancel() override { mClient.cancel(); }
    // Items fetched by one multiget at most.
    static constexpr int kMultigetBatch = 200;

private:
    // The collection's token and whether it offers sync-collection, in one PROPFIND.
    TSyncOutcome readToken(QByteArray& token);
    TSyncOutcome syncReport(const QByteArray& token, TSyncListing& listing);
    // Every item with its tag; the token is the ctag read first, or, from a server that has
    // neither a sync token nor a ctag, a sum of the tags (then written to summedToken too).
    TSyncOutcome etagListing(TSyncListing& listing, QByteArray* summedToken);
    bool isItem(const Dav::TResource& resource) const;

    TDavClient mClient;
    QString mUrl;
    TDavKind mKind;
    int mSyncReport = -1; // whether the server offers sync-collection; -1 not known yet
};

// The account's address book and calendar (those it names), ready to sync; nothing is sent yet.
TOpenSyncAccount OpenDavAccount(const TSyncAccount& account, const QByteArray& password);
// The same for the account the settings keep, its password from the secret store (or the settings
// where no store answers). On the thread of the settings and the store: the program's own.
TOpenSyncAccount OpenDavAccountOf(const TStringList& settings);
