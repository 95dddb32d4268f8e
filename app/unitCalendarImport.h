#pragma once
// Reminders from an iCalendar file: the events Pelora's kinds hold are merged into the reminder
// list, matched by the event's UID, so importing the same file again changes nothing. An event
// Pelora itself exported finds its own reminder by the UID the export gave it.

#include "formats/unitCalendarReading.h"
#include "model/unitReminder.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// The reminder option that keeps the UID of the event it was imported from.
inline constexpr char kReminderCalendarUidOption[] = "CalendarUID";

struct TCalendarImportCounts {
    int Added = 0;
    int Updated = 0;
    int Unchanged = 0;
    // Skipped events by reason, in the order the reasons first occurred; the total is their sum.
    QList<std::pair<TEventSkip, int>> Skipped;

    int skippedTotal() const;
};

// Whether the reminder already fires as the event asks: the scheduler looks at the time of day
// alone for daily and weekly reminders, and at the day (of the year) for monthly and yearly ones.
bool ReminderFiresAsEvent(const TReminder& reminder, const TEventReminder& event);
// Sets the reminder's text and schedule from the event; NextDue becomes its first firing from now on.
void TakeEventSchedule(TReminder& reminder, const TEventReminder& event, TDateTime now);
// A reminder new from the event: enabled, ringing with defaultSound, the event's UID kept.
void MakeReminderFromEvent(TReminder& reminder, const TEventReminder& event, TDateTime now, const QString& defaultSound);

// Merges the events into reminders in one bulk update. A one-time event whose reminder would
// fire before now is skipped as in the past, unless it leaves its reminder as it is; a new
// reminder is enabled and rings with defaultSound (the "DefaultSound" setting in full, DefaultSoundText).
TCalendarImportCounts MergeCalendarEvents(TReminderList& reminders, const QList<TEventReminder>& events,
                                          TDateTime now, const QString& defaultSound);

// The file's events through MergeCalendarEvents; false (and nothing changed) when the bytes are
// no iCalendar text.
bool ImportCalendarFile(TReminderList& reminders, const QByteArray& fileBytes, const QByteArray& zoneId,
                        TDateTime now, const QString& defaultSound, TCalendarImportCounts& counts);

// What the user is told: the counts, then the skipped events by reason, in the user's language.
QString CalendarImportSummary(const QString& fileName, const TCalendarImportCounts& counts);
// The reason an event was skipped, in the user's language.
QString EventSkipText(TEventSkip reason);
