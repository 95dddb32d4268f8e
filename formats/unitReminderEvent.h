#pragma once
// A reminder as the one VEVENT a calendar server keeps of it. The event is the export's (its RRULE
// and VALARM), written over the server's last body line by line: what Pelora does not hold
// (attendees, descriptions, other clients' X- properties, further alarms) stays exactly as it
// was. What only Pelora knows of a reminder travels in X-PELORA- properties.

#include "model/unitReminder.h"
#include "platform/platformDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// The X-PELORA- fields of an event, as a second Pelora reads them back.
struct TReminderEventFields {
    bool Written = false; // the event has them (X-PELORA-KEY): a Pelora wrote it
    QByteArray Key;       // X-PELORA-KEY: the reminder's record key
    bool Enabled = true;  // X-PELORA-ENABLED
    bool HasStart = false;
    TDateTime Start = 0; // X-PELORA-START: Start as stored (the event gives the first firing only)
    bool HasNextDue = false;
    TDateTime NextDue = 0; // X-PELORA-NEXT-DUE: the next firing, moved by "remind later"; 0 never
    QString Sound;         // X-PELORA-SOUND: the sound settings in full ("1|3|10|file")
    bool Launch = false;   // X-PELORA-LAUNCH and X-PELORA-LAUNCH-FILE
    QString LaunchFile;
    bool Email = false; // X-PELORA-EMAIL and X-PELORA-EMAIL-TO
    QString Recipient;
    bool Silent = false;     // X-PELORA-SILENT
    QByteArray OtherOptions; // X-PELORA-OPTIONS: the option lines the properties above do not hold
};

// The X-PELORA- properties of the reminder, in the order they are written (name, text value);
// those with an empty value are left out.
QList<std::pair<QByteArray, QString>> ReminderEventProperties(const TReminder& reminder);
// The fields of the body's event (the first that is no changed instance); Written false when none.
TReminderEventFields ReadReminderEventFields(const QByteArray& body);
// Sets what the fields hold beyond the schedule: enabled, sound, the actions and the other options.
void ApplyReminderEventFields(TReminder& reminder, const TReminderEventFields& fields);

// The event's LAST-MODIFIED as the program's date-time (local time); 0 when it has none that reads.
TDateTime ReminderEventChangeTime(const QByteArray& body);

// How much of the base's event still holds for the reminder.
struct TReminderEventBase {
    QByteArray Body;           // the server's last body; empty for a new event
    bool KeepSchedule = false; // its start, rule and first alarm already fire as the reminder does
    bool KeepText = false;     // its summary is the reminder's text
};

// The body of the reminder's event: a whole calendar with the one event, UID uid. Written over
// base: the event's UID, DTSTAMP, LAST-MODIFIED and X-PELORA- properties are replaced, its
// SUMMARY unless kept, and its DTSTART, DTEND, DURATION, RRULE, RDATE, EXDATE, EXRULE and first
// VALARM unless the schedule is kept; every other line stays as it was. A reminder switched off
// has no alarm (its schedule is then always rewritten); an event kept without one gets Pelora's.
// changed: LAST-MODIFIED (0: none); times in zoneId as the export writes them.
QByteArray WriteReminderEvent(const TReminder& reminder, const QByteArray& uid,
                              const TReminderEventBase& base, const QByteArray& zoneId, TDateTime changed,
                              TDateTime now);
