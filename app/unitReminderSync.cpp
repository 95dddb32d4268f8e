/*
 * Adapts the reminder list to the sync engine's ISyncKind interface: each reminder is keyed by its
 * Name and exchanged as one calendar event. Outgoing, bodyFor writes a reminder's event, keeping
 * the server copy's schedule and text where they still agree. Incoming, readBody describes a
 * server event, matchLocal pairs it with a local key, and applyBody updates or creates the
 * reminder. A lazily built Name-to-reminder index serves every lookup; applyBody and removeLocal
 * mark it stale when they change the list. beginChanges and endChanges bracket the engine's edits
 * and save only when something changed.
 */
#include "app/unitReminderSync.h"

#include "app/unitCalendarImport.h"
#include "formats/unitCalendarEvents.h"
#include "formats/unitCalendarReading.h"
#include "formats/unitReminderEvent.h"
#include "model/unitIdentity.h"

#include <QCryptographicHash>
#include <QSet>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The one event of a body as the import reads it; null for a body of none or several, or one
// Pelora's kinds cannot hold.
const TEventReminder* heldEvent(const TCalendarReading& reading)
{
    // One file stands for exactly one reminder, so bodies with no event or several give null.
    if (reading.Events.size() != 1) return nullptr;
    const TEventReminder& event = reading.Events.first();
    return event.Skip == TEventSkip::None ? &event : nullptr;
}

// The reminder's schedule alone: a one-time reminder put off by "remind later" still fires at Start.
TReminder scheduleOf(const TReminder& reminder)
{
    // Kind, Start and Days are copied; NextDue and the other fields are not, so comparing this
    // against an event ignores a remind-later postponement.
    TReminder schedule;
    schedule.Kind = reminder.Kind;
    schedule.Start = reminder.Start;
    schedule.Days = reminder.Days;
    return schedule;
}

} // namespace

QByteArray ReminderSyncFingerprint(const TReminder& reminder)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    auto field = [&hash](const QByteArray& bytes) {
        hash.addData(bytes);
        // A zero byte closes each field, so neighbours cannot run together: "ab" then "c" hashes
        // apart from "a" then "bc".
        hash.addData(QByteArrayView("\0", 1));
    };
    field(QString(reminder.Text).trimmed().toUtf8());
    field(QByteArray::number(reminder.Kind));
    // Days count only for a weekday reminder, so leftover Days on another kind leave the
    // fingerprint unchanged.
    field(reminder.Kind == rkDaysOfWeek ? QByteArray(reminder.Days) : QByteArray());
    // Start, NextDue and every Pelora field, as the event's properties give them.
    for (const auto& [name, value] : ReminderEventProperties(reminder)) {
        // The key is left out so that the same reminder made under different keys on two sides
        // still fingerprints alike, as matchLocal's last pass needs.
        if (name == "X-PELORA-KEY") continue;
        field(name);
        field(value.toUtf8());
    }
    // The first 12 bytes of the 20-byte SHA-1 digest, as 16 base64 characters.
    return hash.result().left(12).toBase64();
}

QString ReminderEventUid(const TReminder& reminder)
{
    // A UID stored at import wins, so the server's event keeps its identity; otherwise Name "abc"
    // gives "reminder-abc@" followed by the domain constant.
    const QString kept = reminder.optionText(QString::fromLatin1(kReminderCalendarUidOption));
    if (!kept.isEmpty()) return kept;
    return u"reminder-"_s + QString::fromLatin1(reminder.Name) + u'@' +
           QString::fromLatin1(kCalendarUidDomain);
}

TReminderSyncKind::TReminderSyncKind(TReminderList& reminders, const QByteArray& zoneId,
                                     const QString& defaultSound, std::function<bool()> save,
                                     std::function<TDateTime()> changeTime, std::function<QByteArray()> stamp)
    : mReminders(reminders), mZoneId(zoneId), mDefaultSound(defaultSound), mSave(std::move(save)),
      mChangeTime(std::move(changeTime)), mStamp(std::move(stamp))
{
}

TReminder* TReminderSyncKind::reminder(const QByteArray& key) const
{
    // The index is rebuilt on first use after being marked stale; an unknown key then gives null.
    if (!mIndexValid) {
        mIndex.clear();
        mIndex.reserve(mReminders.Count());
        for (int i = 0; i < mReminders.Count(); ++i) {
            TReminder* found = mReminders.Item(i);
            // With duplicate Names the first in list order is indexed, the same one localKeys
            // reports.
            if (found && !mIndex.contains(found->Name)) mIndex.insert(found->Name, found);
        }
        mIndexValid = true;
    }
    return mIndex.value(key);
}

QList<QByteArray> TReminderSyncKind::localKeys() const
{
    QList<QByteArray> keys;
    keys.reserve(mReminders.Count());
    QSet<QByteArray> seen;
    for (int i = 0; i < mReminders.Count(); ++i) {
        const TReminder* found = mReminders.Item(i);
        const QByteArray key = found ? QByteArray(found->Name) : QByteArray();
        // Two reminders sharing a key cannot both be told apart on the server: the first one syncs.
        if (!key.isEmpty() && !seen.contains(key)) {
            seen.insert(key);
            keys.append(key);
        }
    }
    return keys;
}

QString TReminderSyncKind::localName(const QByteArray& key) const
{
    const TReminder* found = reminder(key);
    // A reminder whose text trims to empty is named by its key.
    return found && !QString(found->Text).trimmed().isEmpty() ? QString(found->Text).trimmed()
                                                              : QString::fromLatin1(key);
}

QByteArray TReminderSyncKind::localFingerprint(const QByteArray& key) const
{
    const TReminder* found = reminder(key);
    return found ? ReminderSyncFingerprint(*found) : QByteArray();
}

TDateTime TReminderSyncKind::localChangeTime(const QByteArray&) const
{
    // Every key reports the one change time of the whole reminders file; 0 without the callback.
    return mChangeTime ? mChangeTime() : 0;
}

bool TReminderSyncKind::takeBody(const QByteArray& body, TReminder& target, bool fresh, QByteArray* keyHint,
                                 QString* uid) const
{
    const TCalendarReading reading = ReadCalendarEvents(body, mZoneId);
    const TEventReminder* event = heldEvent(reading);
    // Returns before touching target, so a body no kind can hold leaves the reminder unchanged.
    if (!event) return false;
    const TReminderEventFields fields = ReadReminderEventFields(body);
    const TDateTime now = Clock::Now();
    // True while the schedule came from the event; only then may the past one-time rule below
    // clear NextDue.
    bool scheduleTaken = true;
    if (fresh)
        MakeReminderFromEvent(target, *event, now, mDefaultSound);
    else if (!ReminderFiresAsEvent(scheduleOf(target), *event))
        TakeEventSchedule(target, *event, now);
    else
        scheduleTaken = false;
    target.Text = event->Text;
    // Start as stored and the remind-later state, while the event still fires as they say: a
    // client that moved the event made them stale.
    if (fields.HasStart) {
        TReminder stored = scheduleOf(target);
        // The stored Start is tried against the event itself; it is taken only if the event still
        // fires that way.
        stored.Start = fields.Start;
        if (ReminderFiresAsEvent(stored, *event)) {
            target.Start = fields.Start;
            if (fields.HasNextDue) {
                target.NextDue = fields.NextDue;
                // A NextDue carried in the body is a deliberate state, so the past one-time rule
                // must not clear it.
                scheduleTaken = false;
            }
        }
    }
    // A one-time event already over counts as done: a calendar's past would otherwise all pop up.
    if (scheduleTaken && target.Kind == rkOnce && target.Start < now) target.NextDue = 0;
    if (fields.Written) ApplyReminderEventFields(target, fields);
    // Stored so that ReminderEventUid returns this UID and the exported event keeps it.
    target.setOptionText(QString::fromLatin1(kReminderCalendarUidOption), event->Uid);
    if (keyHint) *keyHint = fields.Key;
    if (uid) *uid = event->Uid;
    return true;
}

bool TReminderSyncKind::readBody(const QByteArray& body, TSyncRemoteRecord& remote) const
{
    TReminder scratch;
    QByteArray hint;
    QString uid;
    // Read as a new reminder into a scratch copy, so the fingerprint is computed exactly as for a
    // local one.
    if (!takeBody(body, scratch, true, &hint, &uid)) return false;
    // An event with blank text is named by its UID.
    remote.Name = QString(scratch.Text).trimmed().isEmpty() ? uid : QString(scratch.Text).trimmed();
    remote.Fingerprint = ReminderSyncFingerprint(scratch);
    remote.KeyHint = hint;
    remote.Uid = uid;
    remote.ChangeTime = ReminderEventChangeTime(body);
    return true;
}

QByteArray TReminderSyncKind::matchLocal(const TSyncRemoteRecord& remote,
                                         const QList<QByteArray>& candidates) const
{
    // Tried in order of trust: the key the event carried, then the UID, then an equal fingerprint;
    // empty means no match.
    if (!remote.KeyHint.isEmpty() && candidates.contains(remote.KeyHint)) return remote.KeyHint;
    for (const QByteArray& key : candidates) {
        const TReminder* found = reminder(key);
        // An empty remote UID never matches.
        if (found && !remote.Uid.isEmpty() && ReminderEventUid(*found) == remote.Uid) return key;
    }
    // The same reminder made on both sides before their first sync.
    for (const QByteArray& key : candidates) {
        const TReminder* found = reminder(key);
        if (found && ReminderSyncFingerprint(*found) == remote.Fingerprint) return key;
    }
    return {};
}

QByteArray TReminderSyncKind::bodyFor(const QByteArray& key, const QByteArray& base, TDateTime changed) const
{
    const TReminder* found = reminder(key);
    if (!found) return {};
    TReminderEventBase kept;
    kept.Body = base;
    // With no base the event is written fresh and both Keep flags keep their defaults.
    if (!base.isEmpty()) {
        const TCalendarReading reading = ReadCalendarEvents(base, mZoneId);
        if (const TEventReminder* event = heldEvent(reading)) {
            // Where the server's event still fires as the reminder does, its own way of saying so
            // (an alarm before a start, a time zone) stays.
            kept.KeepSchedule = ReminderFiresAsEvent(scheduleOf(*found), *event);
            // The server's wording is kept only when it equals the trimmed local text.
            kept.KeepText = event->Text == QString(found->Text).trimmed();
        }
    }
    // The UID from ReminderEventUid writes an imported reminder back under the UID it came with.
    return WriteReminderEvent(*found, ReminderEventUid(*found).toUtf8(), kept, mZoneId, changed,
                              Clock::Now());
}

QString TReminderSyncKind::fileNameFor(const QByteArray& key) const
{
    const TReminder* found = reminder(key);
    // A key with no reminder still gets a name, from the key itself.
    QString name = found ? ReminderEventUid(*found) : QString::fromLatin1(key);
    return SyncFileName(name, u".ics"_s);
}

void TReminderSyncKind::beginChanges()
{
    // Cleared here so endChanges saves only for changes made since this call; BeginUpdate pairs
    // with the EndUpdate there.
    mChanged = false;
    mReminders.BeginUpdate();
}

bool TReminderSyncKind::endChanges()
{
    mReminders.EndUpdate();
    if (!mChanged) return true;
    // Without a save callback the changes count as saved.
    return !mSave || mSave();
}

QByteArray TReminderSyncKind::applyBody(const QByteArray& key, const QByteArray& body)
{
    // An empty or unknown key falls through to creating a reminder.
    if (TReminder* found = key.isEmpty() ? nullptr : reminder(key)) {
        // A failed read leaves the existing reminder untouched and yields an empty key.
        if (!takeBody(body, *found, false)) return {};
        mReminders.Notify(found, leChanged);
        mChanged = true;
        return key;
    }
    auto created = std::make_unique<TReminder>();
    QByteArray hint;
    if (!takeBody(body, *created, true, &hint)) return {};
    // The key the event came with, so both data folders name the reminder alike, unless it is taken.
    QByteArray newKey = key.isEmpty() ? hint : key;
    // If the hint "k1" already names another reminder, fresh keys are drawn until one is free.
    if (newKey.isEmpty() || reminder(newKey)) {
        do
            newKey = MakeRecordKey();
        while (reminder(newKey));
    }
    created->Name = newKey;
    // Marked stale before Add, since the list changes even when the new key was looked up through
    // the old index.
    mIndexValid = false;
    // On refusal the unique_ptr still owns and frees the new reminder.
    if (!mReminders.Add(created.get())) return {};
    created.release();
    mChanged = true;
    return newKey;
}

void TReminderSyncKind::removeLocal(const QByteArray& key)
{
    if (TReminder* found = reminder(key)) {
        // Marked stale before Remove, so the removed pointer cannot stay in the index.
        mIndexValid = false;
        mReminders.Remove(found);
        mChanged = true;
    }
}
