#pragma once
// Pelora's records as iCalendar events (RFC 5545, written through libical): a reminder as a
// VEVENT whose RRULE gives the days the scheduler gives, with a VALARM at the event; birthdays and
// private holidays as yearly all-day events; the holidays of a year as all-day events. Every
// event has a stable UID, so a client that imports a second export updates its events.

#include "model/unitHoliday.h"
#include "model/unitIdentity.h"
#include "model/unitReminder.h"
#include "platform/platformDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

// The domain every exported UID ends in.
inline constexpr char kCalendarUidDomain[] = "pelora.quorel";

// The RRULE of a reminder's kind, without "RRULE:"; empty for a one-time reminder and for one
// that never fires (see ReminderFirstOccurrence). Days some months or years lack are moved to the
// month's last day, as the scheduler moves them: the 31st monthly is
// "FREQ=MONTHLY;BYMONTHDAY=28,29,30,31;BYSETPOS=-1", 29 February yearly falls on 28 February.
QString ReminderRecurrence(const TReminder& reminder);

// The first occurrence the rule gives on or after the reminder's Start (a one-time reminder: its
// NextDue); 0 when the reminder never fires (a one-time reminder done, no usable weekday).
TDateTime ReminderFirstOccurrence(const TReminder& reminder);

// The texts of the events, in the user's language (the message table's, see LoadCalendarTexts);
// "%1" the person's name, "%2" the holiday's title, the year for BornIn.
struct TCalendarTexts {
    QString Birthday;
    QString BornIn;
    QString PrivateHoliday;
};

struct TCalendarCounts {
    int Reminders = 0;
    int Birthdays = 0;
    int PrivateHolidays = 0;
    int Holidays = 0;
    int RemindersNeverDue = 0; // enabled, but they never fire again
};

// What a reminder's event carries beyond the export's mapping (a sync's body).
struct TReminderEventExtras {
    QByteArray Uid;             // empty: the export's own, made from the reminder's key
    TDateTime LastModified = 0; // written as LAST-MODIFIED in UTC; 0: none
    bool Alarm = true;          // false: no VALARM (a reminder switched off rings nowhere)
    // Further properties with text values, in order (a sync's X-PELORA- fields).
    QList<std::pair<QByteArray, QString>> Properties;
};

// One calendar being written. Times are local wall-clock times of zoneId (an IANA name such as
// "Europe/Berlin"), written with its TZID and VTIMEZONE; with a zone libical does not know, or
// UTC, they are written in UTC when the zone is UTC and as floating local times otherwise.
class TCalendarWriter {
public:
    TCalendarWriter(const QByteArray& zoneId, TDateTime now);
    ~TCalendarWriter();
    TCalendarWriter(const TCalendarWriter&) = delete;
    TCalendarWriter& operator=(const TCalendarWriter&) = delete;

    // False (and nothing written) for a reminder that never fires.
    bool addReminder(const TReminder& reminder, const TReminderEventExtras& extras = {});
    // False for a person without a birthday.
    bool addBirthday(const TIdentity& person, const TCalendarTexts& texts);
    // Every chosen private holiday of the person with a date; answers how many.
    int addPrivateHolidays(const TIdentity& person, const THolidayList& holidays, const TCalendarTexts& texts);
    // The holiday on date in year, as celebrated in country.
    void addHoliday(const THoliday& holiday, int year, TDateTime date, const QString& country);

    // The whole calendar: UTF-8, CR LF line ends, lines folded at 75 octets.
    QByteArray text() const;

    // The zone the times are written in, as its TZID; empty when they are UTC or floating.
    QByteArray zoneId() const;

private:
    struct TState;
    std::unique_ptr<TState> mState;
};

// Everything Pelora would show in a calendar: every enabled reminder, every birthday and chosen
// private holiday, and the holidays of countries (names as the calendar spells them, a holiday
// taken when one of them occurs in its Countries) for years years from the year of now.
QByteArray ExportCalendar(const TIdentityList& persons, const TReminderList& reminders,
                          const THolidayList& holidays, const QStringList& countries, int years,
                          TDateTime now, const QByteArray& zoneId, const TCalendarTexts& texts,
                          TCalendarCounts* counts = nullptr);

// The IANA name of the system's local time zone.
QByteArray SystemZoneId();
