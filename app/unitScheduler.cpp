/*
 * Computes when reminders come due and what one timer tick takes up, without changing any
 * reminder. nextOccurrence dispatches by kind to helpers that take the time of day from Start and
 * return the first matching moment at or after now. NextDueTime and NextOccurrenceAfter both reach
 * it, the latter starting just past the last fired occurrence. DelayedTime turns remind-later
 * codes into times. The Earliest functions give thresholds that let PlanTick skip walking the
 * lists, PlanAway gathers everything due at once, and ClockJumpMSecs tells a clock change from
 * elapsed time.
 */
#include "app/unitScheduler.h"

#include "infra/unitStrUtils.h"
#include "platform/platformRandom.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kMSecsPerDay = 86400000;

// Whole milliseconds of a value's time of day. Rounding keeps "today at the time of Start"
// exactly equal to a Now that stands for the same wall-clock time.
qint64 timeOfDayMSecs(TDateTime value)
{
    // The modulo turns a time just short of midnight that rounds up to a full day into 0 instead
    // of a day's length.
    return std::llround(DateTime::TimeOf(value) * DateTime::kMSecsPerDay) % kMSecsPerDay;
}

TDateTime atTimeOfDay(TDateTime day, qint64 msecs)
{
    return DateTime::Combine(day, static_cast<double>(msecs) / DateTime::kMSecsPerDay);
}

TDateTime plusMinutes(TDateTime value, int minutes)
{
    // Times are in days, so 90 minutes adds 0.0625.
    return value + minutes / 1440.0;
}

// 60 .. 239 minutes and the like: base plus a whole number of minutes from 0 to 179.
int randomMinutes(int base)
{
    return base + Random::Below(180);
}

int isoWeekday(TDateTime value)
{
    return DateTime::ToQDate(value).dayOfWeek(); // 1 Monday … 7 Sunday
}

TDateTime dayInMonth(int year, int month, int day)
{
    // Day 31 in a 30-day month gives the 30th.
    return DateTime::EncodeDate(year, month, std::min(day, DateTime::DaysInMonth(year, month)));
}

TDateTime nextDaily(qint64 time, TDateTime now)
{
    const TDateTime candidate = atTimeOfDay(DateTime::DateOf(now), time);
    // With the time at 08:00 and now 09:00, today's 08:00 has passed, so tomorrow's 08:00 is
    // returned.
    return now > candidate ? candidate + 1 : candidate;
}

TDateTime nextOnWeekdays(const QByteArray& days, qint64 time, TDateTime now)
{
    const QByteArray chosen = TrimBlanks(days);
    if (chosen.isEmpty()) return 0;
    // Without a day from 1 to 7 no candidate would ever match.
    if (std::none_of(chosen.begin(), chosen.end(), [](char c) { return c >= '1' && c <= '7'; })) return 0;
    TDateTime candidate = atTimeOfDay(DateTime::DateOf(now), time);
    // Days holds ISO weekday digits, so "135" means Monday, Wednesday and Friday; with a usable
    // digit the loop ends within eight steps.
    while (candidate < now || !chosen.contains(static_cast<char>('0' + isoWeekday(candidate))))
        candidate += 1;
    return candidate;
}

TDateTime nextMonthly(TDateTime start, qint64 time, TDateTime now)
{
    int year = 0, month = 0, day = 0, startYear = 0, startMonth = 0, startDay = 0;
    DateTime::DecodeDate(now, year, month, day);
    DateTime::DecodeDate(start, startYear, startMonth, startDay);
    // Start's day of the month, placed in now's month; if that has passed, the same day in the
    // next month, rolling December into January.
    const TDateTime candidate = atTimeOfDay(dayInMonth(year, month, startDay), time);
    if (!(now > candidate)) return candidate;
    if (++month > 12) {
        month = 1;
        ++year;
    }
    return atTimeOfDay(dayInMonth(year, month, startDay), time);
}

TDateTime nextYearly(TDateTime start, qint64 time, TDateTime now)
{
    const int year = DateTime::YearOf(now);
    const TDateTime candidate = atTimeOfDay(AnniversaryInYear(start, year), time);
    // This year's anniversary at Start's time if it has not passed, otherwise next year's.
    return now > candidate ? atTimeOfDay(AnniversaryInYear(start, year + 1), time) : candidate;
}

TDateTime nextOccurrence(const TReminder& reminder, TDateTime now)
{
    const qint64 time = timeOfDayMSecs(reminder.Start);
    switch (reminder.Kind) {
    case rkOnce:
        // A one-time reminder keeps its stored NextDue, including 0.
        return reminder.NextDue;
    case rkDaily:
        return nextDaily(time, now);
    case rkDaysOfWeek:
        return nextOnWeekdays(reminder.Days, time, now);
    case rkMonthly:
        return nextMonthly(reminder.Start, time, now);
    case rkYearly:
        return nextYearly(reminder.Start, time, now);
    default:
        // A kind this program does not know has no schedule: it does not fire again.
        return 0;
    }
}

} // namespace

QByteArray TrimBlanks(const QByteArray& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // The unsigned comparison strips spaces and control bytes but keeps bytes of 128 and above.
    while (first < last && static_cast<uchar>(text.at(first)) <= ' ')
        ++first;
    while (last > first && static_cast<uchar>(text.at(last - 1)) <= ' ')
        --last;
    return text.mid(first, last - first);
}

TDateTime AnniversaryInYear(TDateTime date, int year)
{
    int dateYear = 0, month = 0, day = 0;
    DateTime::DecodeDate(date, dateYear, month, day);
    return dayInMonth(year, month, day);
}

TDateTime DelayedTime(qint32 code, TDateTime now)
{
    const TDateTime today = DateTime::DateOf(now);
    switch (code) {
    case dcLater:
        // Between 60 and 239 minutes from now.
        return plusMinutes(now, randomMinutes(60));
    case dc10Minutes:
        return plusMinutes(now, 10);
    case dc30Minutes:
        return plusMinutes(now, 30);
    case dcHour:
        return plusMinutes(now, 60);
    case dcAfternoon:
        // 780 minutes is 13:00, so this falls between 13:00 and 15:59 today; the evening's 960
        // gives 16:00 to 18:59.
        return plusMinutes(today, randomMinutes(780));
    case dcEvening:
        return plusMinutes(today, randomMinutes(960));
    case dcTomorrow:
    case dcTomorrowSameTime:
        // Both codes give the same time of day, exactly one day on.
        return now + 1;
    case dcTomorrowMorning:
        // 540 minutes is 09:00, so this falls between 09:00 and 11:59 tomorrow.
        return plusMinutes(today + 1, randomMinutes(540));
    case dcTomorrowAfternoon:
        return plusMinutes(today + 1, randomMinutes(660));
    case dcTomorrowEvening:
        return plusMinutes(today + 1, randomMinutes(960));
    case dcAfterTomorrow:
    case dcAfterTomorrowSameTime:
        return now + 2;
    case dcAfterTomorrowMorning:
        return plusMinutes(today + 2, randomMinutes(540));
    case dcAfterTomorrowAfternoon:
        return plusMinutes(today + 2, randomMinutes(780));
    case dcAfterTomorrowEvening:
        return plusMinutes(today + 2, randomMinutes(960));
    case dcWeek:
        return now + 7;
    case dcMonth: {
        int year = 0, month = 0, day = 0;
        DateTime::DecodeDate(now, year, month, day);
        if (++month > 12) {
            month = 1;
            ++year;
        }
        // The same day next month at now's time of day, cut to the month's end, so the 31st
        // becomes the 30th in a 30-day month.
        return atTimeOfDay(dayInMonth(year, month, day), timeOfDayMSecs(now));
    }
    default:
        // An unknown code gives 0.
        return 0;
    }
}

TDateTime NextOccurrenceAfter(const TReminder& reminder, TDateTime fired, TDateTime now)
{
    // One millisecond past the fired occurrence is past it for every kind's comparison.
    const TDateTime justAfter = fired + 1.0 / DateTime::kMSecsPerDay;
    // For a daily reminder fired at 08:00 with the clock set back to 07:00, the search starts at
    // 08:00:00.001 and finds tomorrow's 08:00, not today's again.
    return nextOccurrence(reminder, fired != 0 && justAfter > now ? justAfter : now);
}

TDateTime NextDueTime(const TReminder* reminder, qint32 code, TDateTime now)
{
    if (!reminder) return 0;
    // Every negative code, not only kNextOccurrence, asks for the schedule's next occurrence.
    return code < 0 ? nextOccurrence(*reminder, now) : DelayedTime(code, now);
}

bool IsReminderDue(const TReminder& reminder, TDateTime now)
{
    return reminder.Enabled != 0 && reminder.NextDue != 0 && now >= reminder.NextDue;
}

bool IsHoliminderDue(const THoliminder& participant, TDateTime now)
{
    // Names that trim to empty are never due, matching EarliestHoliminderDue.
    return participant.NotifyAt != 0 && now >= participant.NotifyAt &&
           !TrimControlW(participant.Names).isEmpty();
}

TDateTime EarliestReminderDue(const TReminderList& reminders, bool silentOnly)
{
    // kNeverDue is above any real time, so a tick never reaches it.
    TDateTime earliest = kNeverDue;
    for (int i = 0; i < reminders.Count(); ++i) {
        const TReminder* reminder = reminders.Item(i);
        // The options are read last: only for a reminder that would be the earliest so far.
        if (reminder && reminder->Enabled != 0 && reminder->NextDue != 0 && reminder->NextDue < earliest &&
            (!silentOnly || reminder->isSilent()))
            earliest = reminder->NextDue;
    }
    return earliest;
}

TDateTime EarliestHoliminderDue(const THoliminderList& holiminders)
{
    TDateTime earliest = kNeverDue;
    for (int i = 0; i < holiminders.Count(); ++i) {
        const THoliminder* participant = holiminders.Item(i);
        if (participant && participant->NotifyAt != 0 && !TrimControlW(participant->Names).isEmpty())
            earliest = std::min(earliest, participant->NotifyAt);
    }
    return earliest;
}

TTickPlan PlanTick(const TReminderList& reminders, const THoliminderList& holiminders, TDateTime now,
                   bool canShow, TDateTime earliestReminderDue, TDateTime earliestHoliminderDue,
                   TDateTime earliestSilentDue)
{
    TTickPlan plan;
    // While the pop-up is busy with a due reminder, only a due silent one is worth the walk.
    const bool remindersDue = now >= earliestReminderDue && (canShow || now >= earliestSilentDue);
    const int reminderCount = remindersDue ? reminders.Count() : 0;
    for (int i = 0; i < reminderCount; ++i) {
        TReminder* reminder = reminders.Item(i);
        if (!reminder || !IsReminderDue(*reminder, now)) continue;
        if (reminder->isSilent()) {
            plan.SilentReminders.append(reminder);
        } else if (canShow) {
            plan.Reminder = reminder;
            // The first due shown reminder in list order wins; silent reminders after it in the
            // list wait until the next tick.
            return plan;
        }
        // Otherwise it stays due and is tried again at the next tick.
    }
    // Participants are looked at only when the pop-up is free and no reminder took it this tick.
    if (!canShow || now < earliestHoliminderDue) return plan;
    for (int i = 0; i < holiminders.Count(); ++i) {
        THoliminder* participant = holiminders.Item(i);
        if (participant && IsHoliminderDue(*participant, now)) {
            plan.Holiminder = participant;
            break;
        }
    }
    return plan;
}

TAwayPlan PlanAway(const TReminderList& reminders, const THoliminderList& holiminders, TDateTime now)
{
    TAwayPlan plan;
    for (int i = 0; i < reminders.Count(); ++i) {
        TReminder* reminder = reminders.Item(i);
        if (!reminder || !IsReminderDue(*reminder, now)) continue;
        (reminder->isSilent() ? plan.SilentReminders : plan.Reminders).append(reminder);
    }
    for (int i = 0; i < holiminders.Count(); ++i) {
        THoliminder* participant = holiminders.Item(i);
        if (participant && IsHoliminderDue(*participant, now)) plan.Holiminders.append(participant);
    }
    // A stable sort keeps list order among reminders with equal NextDue.
    std::stable_sort(plan.Reminders.begin(), plan.Reminders.end(),
                     [](const TReminder* a, const TReminder* b) { return a->NextDue < b->NextDue; });
    std::stable_sort(plan.Holiminders.begin(), plan.Holiminders.end(),
                     [](const THoliminder* a, const THoliminder* b) { return a->Date < b->Date; });
    return plan;
}

qint64 ClockJumpMSecs(const TClockCheck& before, const TClockCheck& after, qint64 tolerance)
{
    // UTC moved minus monotonic time passed: UTC up 3,600,000 ms while the tick moved 1,000 ms
    // gives a jump of 3,599,000.
    qint64 jump = (after.Reading.UtcMSecs - before.Reading.UtcMSecs) - (after.Tick - before.Tick);
    // An offset change with an unchanged daylight-saving flag is a change of zone and counts; one
    // together with a flag change is left out.
    if (after.Reading.DaylightSaving == before.Reading.DaylightSaving)
        jump += qint64(after.Reading.OffsetSeconds - before.Reading.OffsetSeconds) * 1000;
    // A jump exactly equal to the tolerance still gives 0.
    return jump > tolerance || jump < -tolerance ? jump : 0;
}
