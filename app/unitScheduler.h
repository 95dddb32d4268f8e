#pragma once
// When reminders come due: the next occurrence of each schedule kind, the remind-later
// postponements, and which due records one timer tick takes up. Pure decisions; the project
// carries them out.

#include "model/unitHoliminder.h"
#include "model/unitReminder.h"
#include "platform/platformDateTime.h"

#include <QList>

// The remind-later codes: the tags of the remind-later menu's items.
enum TDelayCode : qint32 {
    dcLater = 100,
    dc10Minutes = 110,
    dc30Minutes = 130,
    dcHour = 160,
    dcAfternoon = 170,
    dcEvening = 180,
    dcTomorrow = 200,
    dcTomorrowSameTime = 220,
    dcTomorrowMorning = 240,
    dcTomorrowAfternoon = 260,
    dcTomorrowEvening = 280,
    dcAfterTomorrow = 300,
    dcAfterTomorrowSameTime = 320,
    dcAfterTomorrowMorning = 340,
    dcAfterTomorrowAfternoon = 360,
    dcAfterTomorrowEvening = 380,
    dcWeek = 500,
    dcMonth = 800,
};

// The code that asks NextDueTime for the next occurrence.
inline constexpr qint32 kNextOccurrence = -1;

// With a negative code: the reminder's next occurrence as seen at now (a one-time reminder keeps
// its NextDue; a weekday reminder without a usable day and an unknown kind give 0). With a code
// of 0 or more: the postponement that remind-later code stands for, 0 for any other code. A null
// reminder gives 0. The random minutes of some codes come from the program's generator.
TDateTime NextDueTime(const TReminder* reminder, qint32 code, TDateTime now);

// The next occurrence strictly after fired, the occurrence that last fired (0: none known), and
// not before now: a clock set back never brings an occurrence that fired once round again.
// A one-time reminder keeps its NextDue, as with NextDueTime.
TDateTime NextOccurrenceAfter(const TReminder& reminder, TDateTime fired, TDateTime now);

// The postponement of a remind-later code alone, as NextDueTime computes it.
TDateTime DelayedTime(qint32 code, TDateTime now);

// Same month and day in year, the day cut to the month's last day (29 February in a common
// year gives 28 February).
TDateTime AnniversaryInYear(TDateTime date, int year);

// Without the characters of code 32 or below at both ends.
QByteArray TrimBlanks(const QByteArray& text);

// Enabled, NextDue set and reached.
bool IsReminderDue(const TReminder& reminder, TDateTime now);
// NotifyAt set and reached, and somebody to congratulate.
bool IsHoliminderDue(const THoliminder& participant, TDateTime now);

// What one timer tick does, in its order: the silent reminders it runs and advances, then at
// most one notification, a reminder's before a participant's.
struct TTickPlan {
    QList<TReminder*> SilentReminders;
    TReminder* Reminder = nullptr;
    THoliminder* Holiminder = nullptr;

    bool ShowsNothing() const { return !Reminder && !Holiminder; }
};

// Everything due at now, for the one showing after the clock jumped forward: the silent reminders
// to run, and every other due reminder (earliest first) and due participant (earliest day first).
struct TAwayPlan {
    QList<TReminder*> SilentReminders;
    QList<TReminder*> Reminders;
    QList<THoliminder*> Holiminders;

    bool ShowsNothing() const { return Reminders.isEmpty() && Holiminders.isEmpty(); }
};
TAwayPlan PlanAway(const TReminderList& reminders, const THoliminderList& holiminders, TDateTime now);

// One look at the clock at a tick: the reading and the monotonic TickCount beside it.
struct TClockCheck {
    TClockReading Reading;
    qint64 Tick = 0;
};

// How far the wall clock moved between two ticks beyond the time that passed, in milliseconds
// (positive: forward), or 0 when that is within tolerance. The machine's sleep and a clock set
// by hand move UTC without the monotonic count; a change of time zone moves the offset. The
// zone's own daylight-saving change (the offset moving together with the daylight-saving flag)
// is no jump: reminders keep local wall-clock times, so it needs nothing gathered.
qint64 ClockJumpMSecs(const TClockCheck& before, const TClockCheck& after, qint64 tolerance);

// canShow: the pop-up is free and the project is not paused.
// Before earliestReminderDue (earliestHoliminderDue) no reminder (participant) is looked at; when
// nothing can be shown, no reminder before earliestSilentDue either.
TTickPlan PlanTick(const TReminderList& reminders, const THoliminderList& holiminders, TDateTime now,
                   bool canShow, TDateTime earliestReminderDue = 0, TDateTime earliestHoliminderDue = 0,
                   TDateTime earliestSilentDue = 0);

// The earliest moment any reminder of the list (with silentOnly, any silent one) can be due: the
// smallest NextDue of the enabled ones; kNeverDue when none can. Before it a tick need not look
// at the reminders.
inline constexpr TDateTime kNeverDue = 1e300;
TDateTime EarliestReminderDue(const TReminderList& reminders, bool silentOnly = false);
// The same for the holiday participants: the smallest NotifyAt of those with somebody to congratulate.
TDateTime EarliestHoliminderDue(const THoliminderList& holiminders);
