/*
 * Merges iCalendar events into the reminder list. ImportCalendarFile reads the bytes, and
 * MergeCalendarEvents walks the events inside one BeginUpdate/EndUpdate pair. For each event,
 * TEventMerger decides whether it is skipped, left unchanged, updated or added. The merger indexes
 * the reminders once, by record key and by the UID option, and puts each new reminder into both
 * indexes, so a later event with the same UID in the same file finds it instead of adding a second
 * one. The counts, with skips grouped by reason, feed CalendarImportSummary.
 */
#include "app/unitCalendarImport.h"

#include "app/unitMessages.h"
#include "app/unitScheduler.h"
#include "formats/unitCalendarEvents.h"
#include "model/unitIdentity.h"

#include <QHash>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Rounds the time of day to whole seconds. The modulo turns a time that rounds up to the next
// midnight into 0.
qint64 secondOfDay(TDateTime value)
{
    return std::llround(DateTime::TimeOf(value) * 86400.0) % 86400;
}

bool sameMoment(TDateTime a, TDateTime b)
{
    // Two moments count as the same when their difference rounds to zero whole seconds, which
    // absorbs floating-point noise in the stored values.
    return std::llround((a - b) * 86400.0) == 0;
}

QByteArray weekdays(const QByteArray& days)
{
    // Keeps each digit '1' to '7' once, in ascending order. So "531" and "1355" both give "135",
    // and the weekly comparison ignores order, repeats and other bytes.
    QByteArray chosen;
    for (char day = '1'; day <= '7'; ++day)
        if (days.contains(day)) chosen.append(day);
    return chosen;
}

// The first firing from now on: the event's first one, or the scheduler's next after now.
TDateTime nextDue(const TReminder& reminder, TDateTime now)
{
    // A one-time reminder keeps its start even when it is past. A repeating one that began before
    // now asks the scheduler for its next firing after now.
    if (reminder.Kind == rkOnce || reminder.Start >= now) return reminder.Start;
    return NextDueTime(&reminder, -1, now);
}

} // namespace

bool ReminderFiresAsEvent(const TReminder& reminder, const TEventReminder& event)
{
    // A change of kind always counts as a different schedule.
    if (reminder.Kind != event.Kind) return false;
    if (event.Kind == rkOnce)
        return sameMoment(reminder.Start, event.Start) ||
               (reminder.NextDue != 0 && sameMoment(reminder.NextDue, event.Start));
    // Repeating kinds must agree on the second of the day first. After that each kind adds its own
    // day rule, and the remaining kinds need nothing more.
    if (secondOfDay(reminder.Start) != secondOfDay(event.Start)) return false;
    const QDate ours = DateTime::ToQDate(reminder.Start);
    const QDate theirs = DateTime::ToQDate(event.Start);
    switch (event.Kind) {
    case rkDaysOfWeek:
        return weekdays(reminder.Days) == weekdays(event.Days);
    case rkMonthly:
        return ours.day() == theirs.day();
    case rkYearly:
        return ours.month() == theirs.month() && ours.day() == theirs.day();
    default:
        return true;
    }
}

void TakeEventSchedule(TReminder& reminder, const TEventReminder& event, TDateTime now)
{
    reminder.Text = event.Text;
    reminder.Kind = event.Kind;
    reminder.Start = event.Start;
    // Days are kept only for weekly reminders, so a change to another kind clears them.
    reminder.Days = event.Kind == rkDaysOfWeek ? event.Days : QByteArray();
    // This has to come after Kind and Start are set, because nextDue reads both from the reminder.
    reminder.NextDue = nextDue(reminder, now);
}

void MakeReminderFromEvent(TReminder& reminder, const TEventReminder& event, TDateTime now, const QString& defaultSound)
{
    // Enabled and sound are set only for new reminders. An update through TakeEventSchedule alone
    // keeps the reminder's own enabled state, sound and options.
    reminder.Enabled = 1;
    reminder.setSoundText(defaultSound);
    TakeEventSchedule(reminder, event, now);
    reminder.setOptionText(QString::fromLatin1(kReminderCalendarUidOption), event.Uid);
}

namespace {

class TEventMerger {
public:
    TEventMerger(TReminderList& reminders, TDateTime now, const QString& defaultSound)
        : mReminders(reminders), mNow(now), mDefaultSound(defaultSound)
    {
        // When several reminders carry one UID, the first in list order wins. Reminders without
        // options skip the option lookup.
        const QString key = QString::fromLatin1(kReminderCalendarUidOption);
        for (int i = 0; i < reminders.Count(); ++i) {
            TReminder* reminder = reminders.Item(i);
            if (!reminder) continue;
            mByName.insert(reminder->Name, reminder);
            if (reminder->Options.isEmpty()) continue;
            const QString uid = reminder->optionText(key);
            if (!uid.isEmpty() && !mByUid.contains(uid)) mByUid.insert(uid, reminder);
        }
    }

    void merge(const TEventReminder& event, TCalendarImportCounts& counts)
    {
        // Events the reader already rejected are counted under their reason and go no further.
        if (event.Skip != TEventSkip::None) return skip(event.Skip, counts);
        TReminder* reminder = find(event.Uid);
        // A reminder with the same text that fires the same way is left untouched, even for a
        // one-time event that is already past.
        if (reminder && reminder->Text == event.Text && ReminderFiresAsEvent(*reminder, event)) {
            ++counts.Unchanged;
            return;
        }
        // A one-time event already over would fire at once: not what an import is for.
        if (event.Kind == rkOnce && event.Start < mNow) return skip(TEventSkip::InThePast, counts);
        // An update keeps the record's key and its place in the list. Notify reports the change
        // inside the open bulk update.
        if (reminder) {
            TakeEventSchedule(*reminder, event, mNow);
            mReminders.Notify(reminder, leChanged);
            ++counts.Updated;
            return;
        }
        auto created = std::make_unique<TReminder>();
        // Keys are drawn again until no existing reminder uses one, so a new record never shadows
        // another in mByName.
        QByteArray key = MakeRecordKey();
        while (mByName.contains(key))
            key = MakeRecordKey();
        created->Name = key;
        MakeReminderFromEvent(*created, event, mNow, mDefaultSound);
        TReminder* added = created.get();
        // When Add fails, the unique_ptr still owns the reminder and frees it, and the event is
        // counted as unreadable.
        if (!mReminders.Add(added)) return skip(TEventSkip::Unreadable, counts);
        // Ownership passes to the list only after Add succeeded. Only then are both indexes
        // updated.
        created.release();
        mByName.insert(key, added);
        mByUid.insert(event.Uid, added);
        ++counts.Added;
    }

private:
    // The reminder imported from the event before, or the one Pelora exported it from.
    TReminder* find(const QString& uid) const
    {
        // The UID option is tried first. Otherwise a UID of the form "reminder-<key>@" plus
        // kCalendarUidDomain names a record key, which is looked up directly.
        if (TReminder* reminder = mByUid.value(uid)) return reminder;
        const QString prefix = u"reminder-"_s;
        const QString suffix = u"@"_s + QString::fromLatin1(kCalendarUidDomain);
        if (!uid.startsWith(prefix) || !uid.endsWith(suffix)) return nullptr;
        // The key is the text between prefix and suffix: the UID's length minus both of theirs.
        return mByName.value(uid.mid(prefix.size(), uid.size() - prefix.size() - suffix.size()).toLatin1());
    }

    static void skip(TEventSkip reason, TCalendarImportCounts& counts)
    {
        // A linear search keeps the reasons in first-seen order, and a new reason starts at 1.
        for (auto& [known, count] : counts.Skipped) {
            if (known == reason) {
                ++count;
                return;
            }
        }
        counts.Skipped.append({reason, 1});
    }

    TReminderList& mReminders;
    const TDateTime mNow;
    const QString mDefaultSound;
    QHash<QByteArray, TReminder*> mByName;
    QHash<QString, TReminder*> mByUid;
};

} // namespace

int TCalendarImportCounts::skippedTotal() const
{
    int total = 0;
    for (const auto& [reason, count] : Skipped)
        total += count;
    return total;
}

TCalendarImportCounts MergeCalendarEvents(TReminderList& reminders, const QList<TEventReminder>& events,
                                          TDateTime now, const QString& defaultSound)
{
    TCalendarImportCounts counts;
    // With no events, no merger is built and no update bracket opens, so subscribers hear nothing.
    if (events.isEmpty()) return counts;
    TEventMerger merger(reminders, now, defaultSound);
    reminders.BeginUpdate();
    // EndUpdate runs on both paths, so an exception inside a merge still closes the list's bulk
    // update before it propagates.
    try {
        for (const TEventReminder& event : events)
            merger.merge(event, counts);
    } catch (...) {
        reminders.EndUpdate();
        throw;
    }
    reminders.EndUpdate();
    return counts;
}

bool ImportCalendarFile(TReminderList& reminders, const QByteArray& fileBytes, const QByteArray& zoneId,
                        TDateTime now, const QString& defaultSound, TCalendarImportCounts& counts)
{
    const TCalendarReading reading = ReadCalendarEvents(fileBytes, zoneId);
    // Bytes that are no calendar return here, before counts or the list is touched.
    if (!reading.IsCalendar) return false;
    counts = MergeCalendarEvents(reminders, reading.Events, now, defaultSound);
    return true;
}

QString EventSkipText(TEventSkip reason)
{
    // The initial key covers any value outside the cases. None shares the text of OtherRule.
    const char* key = "msgEventSkipOtherRule";
    switch (reason) {
    case TEventSkip::None:
    case TEventSkip::OtherRule:
        key = "msgEventSkipOtherRule";
        break;
    case TEventSkip::Unreadable:
        key = "msgEventSkipUnreadable";
        break;
    case TEventSkip::NoStart:
        key = "msgEventSkipNoStart";
        break;
    case TEventSkip::Cancelled:
        key = "msgEventSkipCancelled";
        break;
    case TEventSkip::UnknownZone:
        key = "msgEventSkipUnknownZone";
        break;
    case TEventSkip::AllDayWithoutAlarm:
        key = "msgEventSkipAllDay";
        break;
    case TEventSkip::Interval:
        key = "msgEventSkipInterval";
        break;
    case TEventSkip::CountOrUntil:
        key = "msgEventSkipCountOrUntil";
        break;
    case TEventSkip::SeveralDays:
        key = "msgEventSkipSeveralDays";
        break;
    case TEventSkip::Exceptions:
        key = "msgEventSkipExceptions";
        break;
    case TEventSkip::DayNotInEveryMonth:
        key = "msgEventSkipDayNotInEveryMonth";
        break;
    case TEventSkip::PeloraDates:
        key = "msgEventSkipPeloraDates";
        break;
    case TEventSkip::InThePast:
        key = "msgEventSkipInThePast";
        break;
    }
    return LoadMessage(QByteArray(key));
}

QString CalendarImportSummary(const QString& fileName, const TCalendarImportCounts& counts)
{
    QString text = FormatMessage(LoadMessage("msgCalendarImported"_ba),
                                 {fileName, QString::number(counts.Added), QString::number(counts.Updated),
                                  QString::number(counts.Unchanged), QString::number(counts.skippedTotal())});
    // One extra line is added per reason, in the order counts.Skipped keeps.
    for (const auto& [reason, count] : counts.Skipped)
        text += u'\n' + FormatMessage(LoadMessage("msgEventsSkippedBecause"_ba),
                                      {QString::number(count), EventSkipText(reason)});
    return text;
}
