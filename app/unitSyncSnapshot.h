#pragma once
// A kind of record as a sync on a worker thread sees it, while the records themselves belong to
// the project's thread. The sync reads a copy taken in one call to the project's thread; what it
// changes is done to the copy and carried to the project in one more call at its end. A record
// the user changed or removed in between keeps the user's version: the server's goes to the
// conflicts file and the next sync carries the user's to the server.

#include "app/unitSync.h"
#include "app/unitSyncEngine.h"

#include <QHash>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

// Runs work on the project's thread and waits for it; false when it did not run because the
// program is ending.
using TMainThreadCall = std::function<bool(const std::function<void()>& work)>;

// The project's thread no longer answers (the program is ending): the sync stops where it is.
class ESyncInterrupted : public std::exception {
public:
    const char* what() const noexcept override { return "the program is ending"; }
};

class TSnapshotSyncKind : public ISyncKind {
public:
    // folder: where the conflicts file is.
    TSnapshotSyncKind(const TSyncSide& side, const QString& folder, TMainThreadCall onMain);
    ~TSnapshotSyncKind() override;

    QByteArray localStamp() const override;
    QList<QByteArray> localKeys() const override;
    QString localName(const QByteArray& key) const override;
    QByteArray localFingerprint(const QByteArray& key) const override;
    TDateTime localChangeTime(const QByteArray& key) const override;
    bool readBody(const QByteArray& body, TSyncRemoteRecord& remote) const override;
    QByteArray matchLocal(const TSyncRemoteRecord& remote,
                          const QList<QByteArray>& candidates) const override;
    QByteArray bodyFor(const QByteArray& key, const QByteArray& base, TDateTime changed) const override;
    QString fileNameFor(const QByteArray& key) const override;
    void beginChanges() override;
    bool endChanges() override;
    QByteArray applyBody(const QByteArray& key, const QByteArray& body) override;
    void removeLocal(const QByteArray& key) override;
    QString conflictsFileName() const override;

    // After endChanges: the records whose change from the server gave way to the user's, as the
    // report's conflict lines word them.
    const QStringList& keptLocal() const { return mKeptLocal; }

private:
    ISyncKind& copy() const;
    // Before the sync's first change of key: what it was in the copy (empty: not there).
    void noteBefore(const QByteArray& key);

    struct TChange {
        QByteArray Key;
        QByteArray Body; // empty: removed
    };

    TSyncSide mSide;
    QString mFolder;
    TMainThreadCall mOnMain;
    mutable std::unique_ptr<ISyncKind> mCopy;
    mutable QByteArray mStampAtCopy;
    QList<TChange> mChanges;
    QHash<QByteArray, QByteArray> mBefore;
    bool mEnded = false;
    QByteArray mStampAtEnd;
    QStringList mKeptLocal;
};
