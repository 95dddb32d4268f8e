#pragma once
// Two-way sync of one kind of record (persons, reminders) with one server collection. The rules
// are the same for every kind; a small adapter says how a record of the kind is found, compared
// and turned into a body and back.
//
// A record changed on one side is carried to the other; one changed on both keeps the version
// changed last and the other goes to the conflicts file; removals travel both ways, but a sync
// that would remove more than a quarter of either side (and at least 10 records) stops before
// changing anything unless the removals are confirmed. A server that fails midway leaves every
// record either synced and recorded, or untouched and found again by the next sync.

#include "app/unitSyncCollection.h"
#include "app/unitSyncState.h"
#include "platform/platformDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What a server body tells the sync about itself.
struct TSyncRemoteRecord {
    QString Name;               // for the report
    QByteArray Fingerprint;     // comparable with the adapter's localFingerprint
    QByteArray KeyHint;         // the record key Pelora wrote into it, if any
    QString Uid;                // the body's UID
    TDateTime ChangeTime = 0;   // REV / LAST-MODIFIED; 0 when the body gives none
};

class ISyncKind {
public:
    virtual ~ISyncKind() = default;

    // A short text that changes whenever any record changes (a checksum of the stored list);
    // empty when it cannot tell, and every record is then compared at every sync.
    virtual QByteArray localStamp() const { return {}; }
    // The records' keys and what the report calls them.
    virtual QList<QByteArray> localKeys() const = 0;
    virtual QString localName(const QByteArray& key) const = 0;
    // A hash of what the sync carries of the record.
    virtual QByteArray localFingerprint(const QByteArray& key) const = 0;
    // The latest moment the record can have been changed in Pelora (0: unknown).
    virtual TDateTime localChangeTime(const QByteArray& key) const = 0;
    // False for a body this kind cannot hold: it stays on the server untouched and is counted.
    virtual bool readBody(const QByteArray& body, TSyncRemoteRecord& remote) const = 0;
    // The unsynced local record a new server body stands for (by key hint or UID); empty when none.
    virtual QByteArray matchLocal(const TSyncRemoteRecord& remote, const QList<QByteArray>& candidates) const = 0;
    // The body of the record, written over base (the server's last body; empty for a new one);
    // changed: when the record was changed, as the body's REV or LAST-MODIFIED tells (0: unknown).
    virtual QByteArray bodyFor(const QByteArray& key, const QByteArray& base, TDateTime changed) const = 0;
    // The file name of a new record on the server.
    virtual QString fileNameFor(const QByteArray& key) const = 0;
    // Local changes go between these; endChanges answers whether they were saved.
    virtual void beginChanges() = 0;
    virtual bool endChanges() = 0;
    // Sets the record from body (a new record when key is empty); answers its key, empty on failure.
    virtual QByteArray applyBody(const QByteArray& key, const QByteArray& body) = 0;
    virtual void removeLocal(const QByteArray& key) = 0;
    // The conflicts file's name ("sync-conflicts.vcf"); bodies are appended to it.
    virtual QString conflictsFileName() const = 0;
};

struct TSyncOptions {
    bool DryRun = false;
    bool ConfirmRemovals = false;
};

struct TSyncReport {
    // By name. "Here" is Pelora, "there" the server.
    QStringList AddedHere, ChangedHere, RemovedHere;
    QStringList AddedThere, ChangedThere, RemovedThere;
    QStringList Conflicts; // "NAME: …" what was kept, where the other went
    QStringList Skipped;   // "NAME: why"
    int Unsupported = 0;   // server items this kind cannot hold, left untouched
    bool NothingChanged = false;
    // The mass-removal guard stopped the sync; the Removed lists say what it would remove.
    bool Stopped = false;
    TSyncStatus Status = TSyncStatus::Ok;
    QString Error;

    bool ok() const { return Status == TSyncStatus::Ok && !Stopped; }
    // The report as the command line and the log show it, one line each.
    QString text(const QString& collectionName) const;
};

class TSyncEngine {
public:
    // state: this collection's part of the account's state; cache: the server's bodies (loaded
    // by the engine on first need from cachePath). folder: where the conflicts file goes.
    TSyncEngine(ISyncKind& kind, TSyncCollection& collection, TSyncCollectionState& state,
                TSyncBodyCache& cache, const QString& cachePath, const QString& folder);

    // One sync. The caller saves the state afterwards unless the report says DryRun or the local
    // save failed (stateWorthSaving()).
    TSyncReport run(const TSyncOptions& options);
    bool stateWorthSaving() const { return mStateChanged && mLocalSaved; }

private:
    void loadCache();
    bool fail(TSyncReport& report, const TSyncOutcome& outcome);
    bool keepConflict(const QByteArray& body, TSyncReport& report);

    ISyncKind& mKind;
    TSyncCollection& mCollection;
    TSyncCollectionState& mState;
    TSyncBodyCache& mCache;
    QString mCachePath;
    QString mFolder;
    bool mCacheLoaded = false;
    bool mStateChanged = false;
    bool mLocalSaved = true;
};

// Appends body to the conflicts file fileName in folder, written whole as every data file is;
// raises EPeloraError when it cannot.
void KeepSyncConflict(const QString& folder, const QString& fileName, const QByteArray& body);

// A record's file name on the server: its UID in characters any server and file system take.
QString SyncFileName(QString uid, const QString& extension);

// Whether removing removals of total records is a mass removal the user has to confirm.
bool IsMassRemoval(int removals, int total);
