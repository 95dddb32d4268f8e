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
