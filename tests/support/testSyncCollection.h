#pragma once
// A server collection held in memory, for the sync's rules: tags change with every write, the
// token with every change, and a failure can be set for the n-th request.

#include "app/unitSyncCollection.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class TMemorySyncCollection : public TSyncCollection {
public:
    QMap<QString, TSyncItem> Items; // by href, with bodies and tags
    int Calls = 0;                  // requests answered or failed so far
    int FailAt = 0;                 // the request (from 1) that finds the server unreachable; 0: none
    bool Incremental = true;        // answer a known token with the changes since it
    bool GiveETags = true;          // a write answers the new tag
    // Called before each write is answered: another client's change can come in between.
    std::function<void(const QString& href)> BeforePut;

    TSyncOutcome currentToken(QByteArray& token) override;
    TSyncOutcome changesSince(const QByteArray& token, TSyncListing& listing) override;
    TSyncOutcome fetch(const QStringList& hrefs, QList<TSyncItem>& items) override;
    TSyncOutcome put(const QString& href, const QByteArray& body, const QByteArray& ifMatch,
                     QByteArray& newETag) override;
    TSyncOutcome remove(const QString& href, const QByteArray& ifMatch) override;
    QString hrefFor(const QString& fileName) const override;

    // Another client's write or removal, straight into the collection.
    void write(const QString& href, const QByteArray& body);
    void erase(const QString& href);

private:
    bool fails(TSyncOutcome& outcome);
    void changed(const QString& href);
    QByteArray token() const;

    int mRevision = 0;
    int mTagCounter = 0;
    QList<QString> mLog; // href changed by each revision, from revision 1
};
