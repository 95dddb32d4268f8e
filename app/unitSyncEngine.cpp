/*
 * Carries out one two-way sync of a kind of record with a server collection. run first tries to
 * show, from the local stamp and the server's token, that nothing changed. Otherwise it compares
 * each local fingerprint with the collection state, reads the server's listing and fetches the
 * changed bodies. It then sorts every record into a plan of steps and, unless this is a dry run or
 * the mass-removal guard stops it, carries the steps out one at a time. Each step is recorded in
 * the state and the body cache as soon as it is done. A conflict goes to the later change, with
 * the other version appended to the kind's conflicts file; the token and stamp are kept only when
 * every step ran.
 */
#include "app/unitSyncEngine.h"

#include "infra/unitLog.h"
#include "platform/platformError.h"
#include "platform/platformFileStream.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Server items the kind cannot hold are remembered under this prefix and their address, so they
// are neither fetched again nor taken for records removed in Pelora.
const QByteArray kForeignPrefix = QByteArrayLiteral("~");

// The prefix keeps these keys apart from the kind's own, so they are never counted as records
// removed locally.
bool isForeign(const QByteArray& key)
{
    return key.startsWith(kForeignPrefix);
}

enum class TStep {
    PullNew,     // a new server record becomes a local one
    Pull,        // a server change is applied locally
    Push,        // a local change goes to the server
    PushNew,     // a new local record goes to the server
    RemoveHere,  // removed on the server: removed locally
    RemoveThere, // removed locally: removed on the server
    Resolve,     // changed on both sides
    Touch,       // the server's body changed outside what the sync carries
    Forget,      // gone on both sides
};

// Key is empty for a server item no record stands for yet. An empty Item.Body means the server's
// item was not fetched in this run; the cached body and stored tag serve instead.
struct TAction {
    TStep Step = TStep::Forget;
    QByteArray Key;
    QString Href;
    TSyncItem Item; // the server's current item, when it was fetched
    TSyncRemoteRecord Remote;
    bool Recreate = false; // removed on one side while changed on the other
};

// Stop ends the run's loop of steps; Written, Resolved and Skipped let it go on.
enum class TPushResult { Written, Resolved, Skipped, Stop };

} // namespace

TSyncEngine::TSyncEngine(ISyncKind& kind, TSyncCollection& collection, TSyncCollectionState& state,
                         TSyncBodyCache& cache, const QString& cachePath, const QString& folder)
    : mKind(kind), mCollection(collection), mState(state), mCache(cache), mCachePath(cachePath), mFolder(folder)
{
}

// Every UTF-16 unit that is not an ASCII letter or digit, '-', '_' or '.' becomes '_': uid "a b/ç"
// with ".vcf" gives "a_b__.vcf", since 'ç' is a letter but not below 128.
QString SyncFileName(QString uid, const QString& extension)
{
    for (QChar& c : uid)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_' && c != u'.') c = u'_';
    return uid + extension;
}

bool IsMassRemoval(int removals, int total)
{
    // At least ten removals and more than a quarter of the total: 10 of 39 (40 > 39) stops, 10 of
    // 40 (40 = 40) does not, nor does 9 of 10.
    return removals >= 10 && removals * 4 > total;
}

void TSyncEngine::loadCache()
{
    // Loaded at most once per engine; a cache already modified in memory is not loaded from the
    // file.
    if (mCacheLoaded) return;
    if (!mCache.Modified()) mCache.Load(mCachePath);
    mCacheLoaded = true;
}

// Always false, so a step can end the loop with going = fail(...).
bool TSyncEngine::fail(TSyncReport& report, const TSyncOutcome& outcome)
{
    report.Status = outcome.Status;
    report.Error = outcome.Error;
    return false;
}

void KeepSyncConflict(const QString& folder, const QString& fileName, const QByteArray& body)
{
    const QString path = QDir(folder).filePath(fileName);
    // A missing or empty file gets the body alone; existing text that does not end in a newline
    // gets CRLF first, so two versions never run together on one line.
    QByteArray bytes = QFileInfo::exists(path) ? FileIO::ReadWholeFile(path) : QByteArray();
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) bytes.append("\r\n");
    bytes.append(body);
    FileIO::WriteWholeFile(path, bytes);
}

bool TSyncEngine::keepConflict(const QByteArray& body, TSyncReport& report)
{
    try {
        // On failure the conflict is listed as skipped and false tells resolve to leave the record
        // unrecorded, so neither version is dropped.
        KeepSyncConflict(mFolder, mKind.conflictsFileName(), body);
        return true;
    } catch (const EPeloraError& error) {
        report.Skipped.append(error.message());
        LogMessage(u"Sync: the other version of a conflict cannot be kept: %1"_s.arg(error.message()));
        return false;
    }
}

TSyncReport TSyncEngine::run(const TSyncOptions& options)
{
    TSyncReport report;
    mStateChanged = false;
    mLocalSaved = true;

    // Nothing changed on either side: one request, and no record is looked at.
    QByteArray token;
    const QByteArray stamp = mKind.localStamp();
    // The shortcut needs a non-empty stamp equal to the one kept after the last complete sync, and
    // a known token. The token asked for here stays in token, so the server is not asked a second
    // time below.
    if (!stamp.isEmpty() && stamp == mState.LocalStamp && !mState.Token.isEmpty()) {
        if (const TSyncOutcome outcome = mCollection.currentToken(token); !outcome.ok()) {
            fail(report, outcome);
            return report;
        }
        if (token == mState.Token) {
            report.NothingChanged = true;
            return report;
        }
    }
    try {
        // The records are parsed and the cache read before any step, so a failure here changes
        // nothing.
        mState.parseRecords();
        // Read before anything changes: a write without the server's last card as its base
        // would drop what Pelora does not hold.
        loadCache();
    } catch (const EPeloraError& error) {
        report.Status = TSyncStatus::Refused;
        report.Error = error.message();
        return report;
    }
    // Known again only once this sync has carried everything.
    if (!mState.LocalStamp.isEmpty() && !options.DryRun) {
        mState.LocalStamp.clear();
        mStateChanged = true;
    }

    // Pelora's side against the last sync.
    const QList<QByteArray> keys = mKind.localKeys();
    // A key the state lacks is new here; a known key whose fingerprint differs from the recorded
    // LocalHash is changed here.
    QHash<QByteArray, QByteArray> localHash;
    localHash.reserve(keys.size());
    QList<QByteArray> addedHere;
    QSet<QByteArray> changedHere;
    for (const QByteArray& key : keys) {
        const QByteArray fingerprint = mKind.localFingerprint(key);
        localHash.insert(key, fingerprint);
        const auto known = mState.Records.constFind(key);
        if (known == mState.Records.cend())
            addedHere.append(key);
        else if (known->LocalHash != fingerprint)
            changedHere.insert(key);
    }
    // The moment of each local change as first seen; a bound taken now could postdate it.
    QHash<QByteArray, TDateTime> changeTimes;
    // The bound is kept with the hash it was first seen for: a record changed before a file time
    // of 10:05 keeps 10:05 as long as its content stays the same, even after the file is written
    // again later. A new hash takes a new bound. A dry run uses the bound without storing it.
    for (const QByteArray& key : std::as_const(changedHere)) {
        const TDateTime bound = mKind.localChangeTime(key);
        TSyncRecordState& known = mState.Records[key];
        if (known.ChangedHash != localHash.value(key)) {
            if (options.DryRun) {
                changeTimes.insert(key, bound);
                continue;
            }
            known.ChangedHash = localHash.value(key);
            known.ChangedBound = bound;
            mStateChanged = true;
        }
        changeTimes.insert(key, known.ChangedBound);
    }
    QSet<QByteArray> removedHere;
    QHash<QString, QByteArray> keyByHref;
    keyByHref.reserve(mState.Records.size());
    int foreign = 0;
    // Every known record, foreign ones included, is indexed by its address. A non-foreign key
    // without a local record was removed here.
    for (auto it = mState.Records.cbegin(); it != mState.Records.cend(); ++it) {
        keyByHref.insert(it->Href, it.key());
        if (isForeign(it.key()))
            ++foreign;
        else if (!localHash.contains(it.key()))
            removedHere.insert(it.key());
    }
    const bool localChanges = !addedHere.isEmpty() || !changedHere.isEmpty() || !removedHere.isEmpty();

    // The server's side: one request when nothing changed there either.
    if (token.isEmpty()) {
        // Asked here only when the first shortcut did not run, or gave no token.
        if (const TSyncOutcome outcome = mCollection.currentToken(token); !outcome.ok()) {
            fail(report, outcome);
            return report;
        }
    }
    // Unchanged token and no local change: only the stamp is kept, so the next run can stop at the
    // first shortcut.
    if (!mState.Token.isEmpty() && token == mState.Token && !localChanges) {
        report.NothingChanged = true;
        report.Unsupported = foreign;
        if (!options.DryRun && mState.LocalStamp != stamp) {
            mState.LocalStamp = stamp;
            mStateChanged = true;
        }
        return report;
    }
    TSyncListing listing;
    // An empty stored token asks for a full listing.
    if (const TSyncOutcome outcome = mCollection.changesSince(mState.Token, listing); !outcome.ok()) {
        fail(report, outcome);
        return report;
    }
    QStringList toFetch;
    QSet<QByteArray> removedThere;
    QSet<QString> listed;
    for (const TSyncItem& item : std::as_const(listing.Changed)) {
        listed.insert(item.Href);
        const QByteArray key = keyByHref.value(item.Href);
        // A known item with the same non-empty tag needs no fetch; an empty tag is always fetched.
        if (!key.isEmpty() && !item.ETag.isEmpty() && mState.Records.value(key).ETag == item.ETag) continue;
        toFetch.append(item.Href);
    }
    // In a full listing every known address left out is gone on the server, foreign ones included.
    if (listing.Full) {
        for (auto it = mState.Records.cbegin(); it != mState.Records.cend(); ++it)
            if (!listed.contains(it->Href)) removedThere.insert(it.key());
    }
    // Removed addresses that no record stands for are ignored.
    for (const QString& href : std::as_const(listing.Removed))
        if (const QByteArray key = keyByHref.value(href); !key.isEmpty()) removedThere.insert(key);
    QList<TSyncItem> items;
    if (!toFetch.isEmpty()) {
        if (const TSyncOutcome outcome = mCollection.fetch(toFetch, items); !outcome.ok()) {
            fail(report, outcome);
            return report;
        }
    }
    QSet<QString> fetched;
    for (const TSyncItem& item : std::as_const(items)) fetched.insert(item.Href);
    // An item the listing named but the fetch did not return went meanwhile; it counts as removed
    // only when a record stands for it.
    for (const QString& href : std::as_const(toFetch))
        if (const QByteArray key = keyByHref.value(href); !key.isEmpty() && !fetched.contains(href)) removedThere.insert(key);

    QHash<QByteArray, TAction> changedThere, touchedThere;
    QList<TAction> addedThere;
    QList<TSyncItem> foreignItems;
    int newForeign = 0;
    for (const TSyncItem& item : std::as_const(items)) {
        TAction action;
        action.Href = item.Href;
        action.Item = item;
        action.Key = keyByHref.value(item.Href);
        // An unreadable body is remembered as foreign when no record, or a foreign one, stands for
        // it; a record already held locally is left as it is and listed as skipped.
        if (!mKind.readBody(item.Body, action.Remote)) {
            if (action.Key.isEmpty() || isForeign(action.Key)) {
                foreignItems.append(item);
                if (action.Key.isEmpty()) ++newForeign;
            } else {
                report.Skipped.append(u"%1: %2"_s.arg(item.Href, u"the server's item can no longer be read; left as it is"_s));
            }
            continue;
        }
        // A readable item with no record, or one that was foreign, is new there. Equal to the
        // recorded RemoteHash, only its tag or body text changed outside what the fingerprint
        // covers, which makes it touched.
        if (action.Key.isEmpty() || isForeign(action.Key))
            addedThere.append(action);
        else if (action.Remote.Fingerprint == mState.Records.value(action.Key).RemoteHash)
            touchedThere.insert(action.Key, action);
        else
            changedThere.insert(action.Key, action);
    }

    // What to do with each record.
    QList<TAction> plan;
    auto add = [&plan](TStep step, const TAction& from) {
        TAction action = from;
        action.Step = step;
        plan.append(action);
    };
    // A formerly foreign item first forgets its "~" entry. A new local record the kind matches is
    // resolved against the item and taken off addedHere, so it is not pushed as new as well;
    // otherwise the item becomes a new local record under an empty key.
    for (const TAction& remote : std::as_const(addedThere)) {
        if (isForeign(remote.Key)) add(TStep::Forget, remote); // now a record this kind holds
        const QByteArray match = mKind.matchLocal(remote.Remote, addedHere);
        TAction action = remote;
        if (!match.isEmpty()) {
            addedHere.removeAll(match);
            action.Key = match;
            add(TStep::Resolve, action);
        } else {
            action.Key.clear();
            add(TStep::PullNew, action);
        }
    }
    // Walked in the kind's own key order. Changed on both sides resolves with the server's fetched
    // item; removed there is pushed again at its old address. Otherwise it is pushed, with the
    // touched item as its base when the server's text changed.
    for (const QByteArray& key : std::as_const(keys)) {
        if (!changedHere.contains(key)) continue;
        TAction action;
        action.Key = key;
        action.Href = mState.Records.value(key).Href;
        if (changedThere.contains(key)) {
            add(TStep::Resolve, changedThere.value(key));
        } else if (removedThere.contains(key)) {
            action.Recreate = true;
            add(TStep::PushNew, action);
        } else {
            add(TStep::Push, touchedThere.value(key, action));
        }
    }
    // Changed there but removed here: the server's version comes back as a new local record.
    for (auto it = changedThere.cbegin(); it != changedThere.cend(); ++it) {
        if (changedHere.contains(it.key())) continue;
        if (removedHere.contains(it.key())) {
            TAction action = it.value();
            action.Recreate = true;
            add(TStep::PullNew, action);
        } else {
            add(TStep::Pull, it.value());
        }
    }
    // A touched record changed or removed here is handled by those steps instead.
    for (auto it = touchedThere.cbegin(); it != touchedThere.cend(); ++it)
        if (!changedHere.contains(it.key()) && !removedHere.contains(it.key())) add(TStep::Touch, it.value());
    for (const QByteArray& key : std::as_const(removedHere)) {
        if (changedThere.contains(key)) continue;
        // A touched item supplies its current tag and body; otherwise the default action's empty
        // body makes the removal use the stored tag and cached body.
        TAction action = touchedThere.value(key);
        action.Key = key;
        action.Href = mState.Records.value(key).Href;
        add(removedThere.contains(key) ? TStep::Forget : TStep::RemoveThere, action);
    }
    // Removed there and untouched here: removed locally, or just forgotten when foreign.
    for (const QByteArray& key : std::as_const(removedThere)) {
        if (changedHere.contains(key) || removedHere.contains(key)) continue;
        TAction action;
        action.Key = key;
        action.Href = mState.Records.value(key).Href;
        add(isForeign(key) ? TStep::Forget : TStep::RemoveHere, action);
    }
    // What is left of addedHere matched no server item.
    for (const QByteArray& key : std::as_const(addedHere)) {
        TAction action;
        action.Key = key;
        add(TStep::PushNew, action);
    }

    // The names the report gives to records about to be removed on the server.
    auto remoteName = [this](const TAction& action) {
        loadCache();
        TSyncRemoteRecord remote;
        const QByteArray body = action.Item.Body.isEmpty() ? mCache.Body(action.Href) : action.Item.Body;
        return mKind.readBody(body, remote) && !remote.Name.isEmpty() ? remote.Name : action.Href;
    };

    int removeHere = 0, removeThere = 0;
    for (const TAction& action : std::as_const(plan)) {
        if (action.Step == TStep::RemoveHere) ++removeHere;
        if (action.Step == TStep::RemoveThere) ++removeThere;
    }
    // Removals here are measured against the local records, removals there against the known
    // non-foreign records. With 40 local records, 12 removals here stop the sync (12 ≥ 10 and 48 >
    // 40) unless ConfirmRemovals is set.
    const int remoteTotal = int(mState.Records.size()) - foreign;
    const bool guardStops = !options.ConfirmRemovals
                            && (IsMassRemoval(removeHere, int(keys.size())) || IsMassRemoval(removeThere, remoteTotal));
    report.Unsupported = foreign + newForeign;
    // A dry run or a stopped sync only reports the plan; a Resolve counts as a conflict only when
    // the two versions really differ.
    if (options.DryRun || guardStops) {
        report.Stopped = guardStops;
        for (const TAction& action : std::as_const(plan)) {
            switch (action.Step) {
            case TStep::PullNew: report.AddedHere.append(action.Remote.Name); break;
            case TStep::Pull: report.ChangedHere.append(action.Remote.Name); break;
            case TStep::Push: report.ChangedThere.append(mKind.localName(action.Key)); break;
            case TStep::PushNew: report.AddedThere.append(mKind.localName(action.Key)); break;
            case TStep::RemoveHere: report.RemovedHere.append(mKind.localName(action.Key)); break;
            case TStep::RemoveThere: report.RemovedThere.append(remoteName(action)); break;
            case TStep::Resolve:
                if (mKind.localFingerprint(action.Key) != action.Remote.Fingerprint)
                    report.Conflicts.append(mKind.localName(action.Key));
                break;
            case TStep::Touch:
            case TStep::Forget: break;
            }
        }
        return report;
    }

    // A changed record uses the bound first seen for it; any other record asks the kind now.
    auto changeTimeOf = [&](const QByteArray& key) {
        return changeTimes.contains(key) ? changeTimes.value(key) : mKind.localChangeTime(key);
    };

    // Carried out one record at a time; each is recorded as soon as it is done.
    auto record = [this](const QByteArray& key, const QString& href, const QByteArray& etag,
                         const QByteArray& remoteHash, const QByteArray& body) {
        // A record that moved to a new address drops the old address's cached body. LocalHash is
        // read after the change, so it matches what the kind now holds, and the change bound is
        // cleared as the change has been carried.
        loadCache();
        TSyncRecordState& state = mState.Records[key];
        if (!state.Href.isEmpty() && state.Href != href) mCache.Remove(state.Href);
        state.Href = href;
        state.ETag = etag;
        state.LocalHash = mKind.localFingerprint(key);
        state.RemoteHash = remoteHash;
        state.ChangedHash.clear();
        state.ChangedBound = 0;
        mCache.Set(href, body);
        mStateChanged = true;
    };
    // Drops the cached body before the record, since the address comes from the record.
    auto forget = [this](const QByteArray& key) {
        loadCache();
        mCache.Remove(mState.Records.value(key).Href);
        mState.Records.remove(key);
        mStateChanged = true;
    };
    auto remoteHashOf = [this](const QByteArray& body) {
        TSyncRemoteRecord remote;
        mKind.readBody(body, remote);
        return remote.Fingerprint;
    };
    // Writes the record over base; on a tag that changed meanwhile, the server's new version is
    // fetched and the conflict rule decides.
    std::function<TPushResult(const QByteArray&, const QString&, const QByteArray&, const QByteArray&, bool)> push;
    std::function<bool(const TAction&, bool)> resolve;
    // The kind writes its record over base. Gone while writing with a tag: written again as a new
    // item. Refused by the tag with mayResolve: the server's version is fetched and resolved with
    // mayResolve false, and an item gone meanwhile is created without further resolving. Every
    // retry drops either the tag or mayResolve, so the recursion ends. Any other refusal stops the
    // run.
    push = [&](const QByteArray& key, const QString& href, const QByteArray& base, const QByteArray& ifMatch,
               bool mayResolve) {
        const QByteArray body = mKind.bodyFor(key, base, changeTimeOf(key));
        QByteArray newTag;
        const TSyncOutcome outcome = mCollection.put(href, body, ifMatch, newTag);
        if (outcome.ok()) {
            record(key, href, newTag, remoteHashOf(body), body);
            return TPushResult::Written;
        }
        if (outcome.Status == TSyncStatus::NotFound && !ifMatch.isEmpty())
            return push(key, href, base, QByteArray(), mayResolve);
        if (outcome.Status == TSyncStatus::Conflict && mayResolve) {
            QList<TSyncItem> again;
            if (const TSyncOutcome fetchOutcome = mCollection.fetch({href}, again); !fetchOutcome.ok()) {
                fail(report, fetchOutcome);
                return TPushResult::Stop;
            }
            if (again.isEmpty()) return push(key, href, base, QByteArray(), false);
            TAction action;
            action.Key = key;
            action.Href = href;
            action.Item = again.first();
            if (!mKind.readBody(action.Item.Body, action.Remote)) {
                report.Skipped.append(u"%1: %2"_s.arg(mKind.localName(key), u"the server's item cannot be read"_s));
                return TPushResult::Skipped;
            }
            return resolve(action, false) ? TPushResult::Resolved : TPushResult::Stop;
        }
        if (outcome.Status == TSyncStatus::Conflict) {
            report.Skipped.append(u"%1: %2"_s.arg(mKind.localName(key), u"changed on the server meanwhile; the next sync takes it up"_s));
            return TPushResult::Skipped;
        }
        fail(report, outcome);
        return TPushResult::Stop;
    };
    // Equal fingerprints record the server's version without writing. The server wins only when
    // its change time is known and later than the local one: 12:00 against 11:00 keeps the
    // server's version and files the local one; a tie keeps the local one and files the server's.
    // False only when the push stopped.
    resolve = [&](const TAction& action, bool mayResolve) {
        const QByteArray& key = action.Key;
        const QString name = mKind.localName(key);
        if (mKind.localFingerprint(key) == action.Remote.Fingerprint) {
            record(key, action.Href, action.Item.ETag, action.Remote.Fingerprint, action.Item.Body);
            return true;
        }
        const QString conflicts = mKind.conflictsFileName();
        const bool serverLater = action.Remote.ChangeTime > 0 && action.Remote.ChangeTime > changeTimeOf(key);
        if (serverLater) {
            if (!keepConflict(mKind.bodyFor(key, action.Item.Body, changeTimeOf(key)), report)) return true;
            if (mKind.applyBody(key, action.Item.Body).isEmpty()) {
                report.Skipped.append(u"%1: %2"_s.arg(name, u"the server's version cannot be taken"_s));
                return true;
            }
            record(key, action.Href, action.Item.ETag, action.Remote.Fingerprint, action.Item.Body);
            report.ChangedHere.append(action.Remote.Name);
            report.Conflicts.append(u"%1: the server's version was changed later and is kept; Pelora's is in %2"_s
                                        .arg(name, conflicts));
        } else {
            if (!keepConflict(action.Item.Body, report)) return true;
            const TPushResult pushed = push(key, action.Href, action.Item.Body, action.Item.ETag, mayResolve);
            if (pushed == TPushResult::Stop) return false;
            if (pushed != TPushResult::Written) return true;
            report.ChangedThere.append(name);
            report.Conflicts.append(u"%1: Pelora's version was changed later and is kept; the server's is in %2"_s
                                        .arg(name, conflicts));
        }
        LogMessage(u"Sync conflict: "_s + report.Conflicts.last());
        return true;
    };

    // Every local change of the plan lies between beginChanges and endChanges.
    mKind.beginChanges();
    bool going = true;
    for (const TAction& action : std::as_const(plan)) {
        if (!going) break;
        switch (action.Step) {
        case TStep::PullNew: {
            // A recreated record gets an empty key so the kind makes a new one. The old key is
            // forgotten before the new is recorded: both share the address, and forgetting
            // afterwards would drop the body just cached.
            const QByteArray key = mKind.applyBody(action.Recreate ? QByteArray() : action.Key, action.Item.Body);
            if (key.isEmpty()) {
                report.Skipped.append(u"%1: %2"_s.arg(action.Remote.Name, u"cannot be added"_s));
                break;
            }
            if (action.Recreate) forget(action.Key);
            record(key, action.Href, action.Item.ETag, action.Remote.Fingerprint, action.Item.Body);
            report.AddedHere.append(action.Remote.Name);
            if (action.Recreate)
                report.Conflicts.append(u"%1: removed in Pelora but changed on the server; the server's version is kept"_s
                                            .arg(action.Remote.Name));
            break;
        }
        case TStep::Pull:
            if (mKind.applyBody(action.Key, action.Item.Body).isEmpty()) {
                report.Skipped.append(u"%1: %2"_s.arg(action.Remote.Name, u"the server's version cannot be taken"_s));
                break;
            }
            record(action.Key, action.Href, action.Item.ETag, action.Remote.Fingerprint, action.Item.Body);
            report.ChangedHere.append(action.Remote.Name);
            break;
        case TStep::RemoveHere:
            // The name is read before the record is removed, while the kind still holds it.
            report.RemovedHere.append(mKind.localName(action.Key));
            mKind.removeLocal(action.Key);
            forget(action.Key);
            break;
        case TStep::Touch:
            record(action.Key, action.Href, action.Item.ETag, action.Remote.Fingerprint, action.Item.Body);
            break;
        case TStep::Forget:
            forget(action.Key);
            break;
        case TStep::Push: {
            // The tag always belongs to the base: the fetched item's with its body, else the
            // stored tag with the cached body.
            loadCache();
            QByteArray base = action.Item.Body.isEmpty() ? mCache.Body(action.Href) : action.Item.Body;
            const QByteArray etag = action.Item.Body.isEmpty() ? mState.Records.value(action.Key).ETag : action.Item.ETag;
            if (base.isEmpty()) {
                // The kept card is missing: the server's is fetched to write over; should it have
                // changed meanwhile, the tag refuses the write and the conflict rule decides.
                QList<TSyncItem> current;
                if (const TSyncOutcome outcome = mCollection.fetch({action.Href}, current); !outcome.ok()) {
                    going = fail(report, outcome);
                    break;
                }
                // Should the server hold nothing, base stays empty and the put with the old tag is
                // refused or made new by push.
                if (!current.isEmpty()) base = current.first().Body;
            }
            const TPushResult pushed = push(action.Key, action.Href, base, etag, true);
            if (pushed == TPushResult::Written) report.ChangedThere.append(mKind.localName(action.Key));
            going = pushed != TPushResult::Stop;
            break;
        }
        case TStep::PushNew: {
            // A recreated record goes back to its old address; a new one gets an address from its
            // file name. The put has no tag, so it only creates.
            const QString href = action.Recreate ? action.Href : mCollection.hrefFor(mKind.fileNameFor(action.Key));
            QByteArray newTag;
            const QByteArray body = mKind.bodyFor(action.Key, QByteArray(), changeTimeOf(action.Key));
            const TSyncOutcome outcome = mCollection.put(href, body, QByteArray(), newTag);
            if (outcome.ok()) {
                record(action.Key, href, newTag, remoteHashOf(body), body);
                report.AddedThere.append(mKind.localName(action.Key));
                if (action.Recreate)
                    report.Conflicts.append(u"%1: removed on the server but changed in Pelora; Pelora's version is kept"_s
                                                .arg(mKind.localName(action.Key)));
            } else if (outcome.Status == TSyncStatus::Conflict) {
                report.Skipped.append(u"%1: %2"_s.arg(mKind.localName(action.Key), u"an item of that name is already on the server; the next sync takes it up"_s));
            } else {
                going = fail(report, outcome);
            }
            break;
        }
        case TStep::RemoveThere: {
            // The name is read before forget drops the cached body it may need. An item already
            // gone counts as removed.
            const QByteArray etag = action.Item.Body.isEmpty() ? mState.Records.value(action.Key).ETag : action.Item.ETag;
            const QString name = remoteName(action);
            const TSyncOutcome outcome = mCollection.remove(action.Href, etag);
            if (outcome.ok() || outcome.Status == TSyncStatus::NotFound) {
                forget(action.Key);
                report.RemovedThere.append(name);
            } else if (outcome.Status == TSyncStatus::Conflict) {
                report.Skipped.append(u"%1: %2"_s.arg(name, u"changed on the server meanwhile; not removed"_s));
            } else {
                going = fail(report, outcome);
            }
            break;
        }
        case TStep::Resolve:
            // Only a push that stopped ends the loop.
            going = resolve(action, true);
            break;
        }
    }
    // Kept under the prefix with their tag even when the loop stopped, so an unchanged tag skips
    // the fetch next time.
    for (const TSyncItem& item : std::as_const(foreignItems)) {
        TSyncRecordState& state = mState.Records[kForeignPrefix + item.Href.toUtf8()];
        state.Href = item.Href;
        state.ETag = item.ETag;
        mStateChanged = true;
    }
    // Local changes that cannot be saved end the run as Refused before the token is kept, so the
    // next sync meets them again.
    mLocalSaved = mKind.endChanges();
    if (!mLocalSaved) {
        report.Status = TSyncStatus::Refused;
        report.Error = u"the data files cannot be written; the sync is recorded as not done"_s;
        return report;
    }
    // The token only once everything listed was taken up: a sync that stopped lists it again.
    if (going) {
        mState.Token = listing.Token;
        mState.LocalStamp = mKind.localStamp();
        mStateChanged = true;
    }
    return report;
}

QString TSyncReport::text(const QString& collectionName) const
{
    QString out;
    // Lists with no names give no line; two names added locally give "contacts: added in Pelora
    // (2): A, B" when the collection name is "contacts".
    auto line = [&](const QString& what, const QStringList& names) {
        if (names.isEmpty()) return;
        out += u"%1: %2 (%3): %4\n"_s.arg(collectionName, what).arg(names.size()).arg(names.join(u", "_s));
    };
    if (NothingChanged) out += u"%1: nothing changed\n"_s.arg(collectionName);
    if (Stopped)
        out += u"%1: stopped before changing anything: it would remove more than a quarter of the records; "
               "run again with --confirm-removals to let it go on\n"_s.arg(collectionName);
    line(u"added in Pelora"_s, AddedHere);
    line(u"changed in Pelora"_s, ChangedHere);
    line(u"removed from Pelora"_s, RemovedHere);
    line(u"added on the server"_s, AddedThere);
    line(u"changed on the server"_s, ChangedThere);
    line(u"removed from the server"_s, RemovedThere);
    for (const QString& conflict : Conflicts) out += u"%1: conflict: %2\n"_s.arg(collectionName, conflict);
    for (const QString& skipped : Skipped) out += u"%1: skipped: %2\n"_s.arg(collectionName, skipped);
    if (Unsupported > 0)
        out += u"%1: left on the server as they are (not records Pelora can hold): %2\n"_s.arg(collectionName).arg(Unsupported);
    if (!Error.isEmpty()) out += u"%1: %2\n"_s.arg(collectionName, Error);
    return out;
}
