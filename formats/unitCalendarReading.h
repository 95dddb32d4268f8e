#pragma once
// iCalendar events (RFC 5545, read through libical) as reminders: an event whose repetition one of
// Pelora's kinds holds becomes one reminder at the time its first alarm fires, in the user's local
// time; any other event is named with the reason it cannot be held. The counterpart of
// unitCalendarEvents, used by the file import and by sync alike.

#include "model/unitReminder.h"
#include "platform/platformDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Why an event gives no reminder.
enum class TEventSkip {
    None,
    Unreadable,         // a property libical could not read
    NoStart,            // no DTSTART
    Cancelled,          // STATUS:CANCELLED
    UnknownZone,        // a TZID neither the file nor the zone data knows
    AllDayWithoutAlarm, // nothing tells the time of day a reminder would fire at
    Interval,           // every second day, week, …
    CountOrUntil,       // a repetition that ends
    SeveralDays,        // several days of the month, months of the year, or weekdays by position
    Exceptions,         // EXDATE, RDATE, EXRULE, or instances changed on their own (RECURRENCE-ID)
    DayNotInEveryMonth, // a day some months or years lack, which Pelora would move
    OtherRule,          // hourly, by week number, by day of the year, several rules, …
    PeloraDates,        // a birthday, private holiday or holiday Pelora wrote from its own lists
    InThePast,          // a one-time event already over (decided by the merge, not the reader)
};

// One event as a reminder: what a reminder of the event holds, times in the user's local time.
struct TEventReminder {
    QString Uid;
    QString Text;
    qint32 Kind = rkOnce;
    TDateTime Start = 0; // the first firing: the event's start moved by its alarm
    QByteArray Days;     // rkDaysOfWeek: "1" Monday … "7" Sunday, ascending
    TEventSkip Skip = TEventSkip::None;
};

struct TCalendarReading {
    bool IsCalendar = false;      // false: the bytes are no iCalendar text
    QList<TEventReminder> Events; // every VEVENT (changed instances only mark their series), in file order
};

// Whether the bytes start like an iCalendar file ("BEGIN:VCALENDAR", blanks and a BOM before it).
bool LooksLikeCalendar(const QByteArray& bytes);

// The events of an iCalendar text, their times converted into zoneId (an IANA name; the zone of
// floating times). An event without a UID gets one made of its summary, start and rule, so a
// second import of the same file finds it again.
TCalendarReading ReadCalendarEvents(const QByteArray& bytes, const QByteArray& zoneId);
