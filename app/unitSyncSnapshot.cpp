/*
 * Lets the sync engine work on a snapshot of one side's records instead of the live data. The
 * snapshot and the stamps are taken through the main-thread call, and every read and change in
 * between goes to the snapshot. endChanges then replays the recorded changes onto the live side in
 * one batch, with one exception: a record the user changed while the sync ran keeps the user's
 * version, and the server's body goes to the conflicts file.
 */
#include "app/unitSyncSnapshot.h"

#include "infra/unitLog.h"
#include "platform/platformError.h"

#include <QSet>

using namespace Qt::StringLiterals;

TSnapshotSyncKind::TSnapshotSyncKind(const TSyncSide& side, const QString& folder, TMainThreadCall onMain)
    : mSide(side), mFolder(folder), mOnMain(std::move(onMain))
{
}

TSnapshotSyncKind::~TSnapshotSyncKind() = default;

ISyncKind& TSnapshotSyncKind::copy() const
{
    // The snapshot is made on first need and reused; a main-thread call that did not run, or an
    // empty snapshot, ends the sync with ESyncInterrupted.
    if (!mCopy) {
        const bool ran = mOnMain([this] {
            mCopy = mSide.Snapshot();
            mStampAtCopy = mSide.Stamp();
        });
        if (!ran || !mCopy) throw ESyncInterrupted();
    }
    return *mCopy;
}

QByteArray TSnapshotSyncKind::localStamp() const
{
    // After endChanges this stays empty unless nothing changed live and the save worked, so the
    // next sync reads the stamp as unknown and compares every record.
    if (mEnded) return mStampAtEnd;
    // The stamp taken together with the snapshot, so it describes exactly what the reads see.
    if (mCopy) return mStampAtCopy;
    QByteArray stamp;
    if (!mOnMain([this, &stamp] { stamp = mSide.Stamp(); })) throw ESyncInterrupted();
    return stamp;
}

QList<QByteArray> TSnapshotSyncKind::localKeys() const
{
    return copy().localKeys();
}

QString TSnapshotSyncKind::localName(const QByteArray& key) const
{
    return copy().localName(key);
}

QByteArray TSnapshotSyncKind::localFingerprint(const QByteArray& key) const
{
    return copy().localFingerprint(key);
}

TDateTime TSnapshotSyncKind::localChangeTime(const QByteArray& key) const
{
    return copy().localChangeTime(key);
}

bool TSnapshotSyncKind::readBody(const QByteArray& body, TSyncRemoteRecord& remote) const
{
    return copy().readBody(body, remote);
}

QByteArray TSnapshotSyncKind::matchLocal(const TSyncRemoteRecord& remote,
                                         const QList<QByteArray>& candidates) const
{
    return copy().matchLocal(remote, candidates);
}

QByteArray TSnapshotSyncKind::bodyFor(const QByteArray& key, const QByteArray& base, TDateTime changed) const
{
    return copy().bodyFor(key, base, changed);
}

QString TSnapshotSyncKind::fileNameFor(const QByteArray& key) const
{
    return copy().fileNameFor(key);
}

QString TSnapshotSyncKind::conflictsFileName() const
{
    return copy().conflictsFileName();
}

void TSnapshotSyncKind::beginChanges()
{
    copy().beginChanges();
    // A new batch starts from an empty change list and an empty record of earlier fingerprints.
    mChanges.clear();
    mBefore.clear();
    mEnded = false;
}

void TSnapshotSyncKind::noteBefore(const QByteArray& key)
{
    // Only the first fingerprint is kept, so a record changed twice is still compared with its
    // state from before the sync.
    if (!key.isEmpty() && !mBefore.contains(key)) mBefore.insert(key, copy().localFingerprint(key));
}

QByteArray TSnapshotSyncKind::applyBody(const QByteArray& key, const QByteArray& body)
{
    noteBefore(key);
    const QByteArray made = copy().applyBody(key, body);
    // A body the snapshot cannot take is not recorded, so it is never replayed.
    if (made.isEmpty()) return made;
    // A new record is made under the key the copy gave it, so the state names it alike.
    if (made != key && !mBefore.contains(made)) mBefore.insert(made, QByteArray());
    mChanges.append({made, body});
    return made;
}

void TSnapshotSyncKind::removeLocal(const QByteArray& key)
{
    noteBefore(key);
    copy().removeLocal(key);
    // An empty body marks a removal in the change list.
    mChanges.append({key, QByteArray()});
}

bool TSnapshotSyncKind::endChanges()
{
    copy().endChanges(); // the copy writes nothing
    mEnded = true;
    mStampAtEnd.clear();
    mKeptLocal.clear();
    bool saved = false;
    QList<QByteArray> serverVersions;
    const QString conflicts = conflictsFileName();
    const bool ran = mOnMain([&] {
        // Every change is written at once, so an unchanged stamp means the user changed nothing.
        const QByteArray stampNow = mSide.Stamp();
        // An empty stamp at copy time counts as touched, so every noted record is then checked
        // against the live side.
        const bool untouched = !mStampAtCopy.isEmpty() && stampNow == mStampAtCopy;
        if (mChanges.isEmpty()) {
            saved = true;
            if (untouched) mStampAtEnd = stampNow;
            return;
        }
        const std::unique_ptr<ISyncKind> live = mSide.Live();
        QSet<QByteArray> kept;
        if (!untouched) {
            for (auto it = mBefore.cbegin(); it != mBefore.cend(); ++it)
                if (live->localFingerprint(it.key()) != it.value()) kept.insert(it.key());
        }
        live->beginChanges();
        for (const TChange& change : std::as_const(mChanges)) {
            // The live record differs from what the snapshot started with, so the server's change
            // is skipped; a server body goes to the conflicts file, while a removal is simply
            // dropped.
            if (kept.contains(change.Key)) {
                if (!change.Body.isEmpty()) serverVersions.append(change.Body);
                continue;
            }
            if (change.Body.isEmpty())
                live->removeLocal(change.Key);
            else if (live->applyBody(change.Key, change.Body).isEmpty())
                LogMessage(u"Sync: a record from the server cannot be taken: %1"_s.arg(
                    mCopy->localName(change.Key)));
        }
        for (const QByteArray& key : std::as_const(kept)) {
            // A record whose live fingerprint is empty is named from the snapshot instead.
            const QString name =
                live->localFingerprint(key).isEmpty() ? mCopy->localName(key) : live->localName(key);
            mKeptLocal.append(
                u"%1: changed in Pelora during the sync; Pelora's version is kept, the server's is in %2"_s
                    .arg(name, conflicts));
        }
        saved = live->endChanges();
        // Stamped after the save, so the next sync starts from the data as saved.
        if (saved && untouched) mStampAtEnd = mSide.Stamp();
    });
    // The main-thread call did not run: nothing was saved, and no conflict is written.
    if (!ran) return false;
    // Conflicts are written after leaving the main thread; a failed write is only logged and does
    // not change the result.
    for (const QByteArray& body : std::as_const(serverVersions)) {
        try {
            KeepSyncConflict(mFolder, conflicts, body);
        } catch (const EPeloraError& error) {
            LogMessage(u"Sync: the server's version of a record cannot be kept: %1"_s.arg(error.message()));
        }
    }
    for (const QString& line : std::as_const(mKeptLocal))
        LogMessage(u"Sync conflict: "_s + line);
    return saved;
}
