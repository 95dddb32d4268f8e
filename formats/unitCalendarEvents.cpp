/*
 * Turns reminders, birthdays, private dates and public holidays into one iCalendar text with
 * libical. TCalendarWriter owns a VCALENDAR holding only the calendar's properties and, for a zone
 * Qt knows, a VTIMEZONE. Each event is built, turned into text at once and freed, and text()
 * splices those texts in before the closing line. Times are written in UTC for the UTC aliases,
 * with a TZID for a known zone, and floating otherwise. ExportCalendar drives the writer:
 * reminders first, then each person, then each holiday for each exported year.
 */
#include "formats/unitCalendarEvents.h"

#include "data/unitCRC32.h"
#include "data/unitOptionsList.h"
#include "infra/unitStrUtils.h"

#include <QTimeZone>

#include <libical/ical.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Indexed by ISO weekday minus one, as QDate::dayOfWeek counts with Monday as 1.
const char* const kWeekdays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// The weekdays of a reminder's Days, 1 Monday … 7 Sunday, each once, ascending.
QList<int> chosenWeekdays(const QByteArray& days)
{
    // Only the digits '1' to '7' count; other characters are ignored, and each day is tested once.
    // Example: "5311" gives 1, 3, 5.
    QList<int> chosen;
    for (int day = 1; day <= 7; ++day)
        if (days.contains(char('0' + day))) chosen.append(day);
    return chosen;
}

// "28,29,30" up to day: the month's last day when it is shorter.
QString lastDaysUpTo(int day)
{
    // Example: day 30 gives "28,29,30". With BYSETPOS=-1 the last of these that exists is taken,
    // so 28 in a common February.
    QStringList days;
    for (int d = 28; d <= day; ++d) days.append(QString::number(d));
    return days.join(u',');
}

QByteArray uid(const QByteArray& local)
{
    // The local part, '@', then the calendar's UID domain.
    return local + '@' + kCalendarUidDomain;
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

icaltimetype dateValue(TDateTime value)
{
    int year = 0, month = 0, day = 0;
    DateTime::DecodeDate(value, year, month, day);
    // A null date carries no time, so the value is written as a date only.
    icaltimetype date = icaltime_null_date();
    date.year = year;
    date.month = month;
    date.day = day;
    return date;
}

QDate toDate(TDateTime value)
{
    // DateOf drops the time of day before the conversion.
    return DateTime::ToQDate(DateTime::DateOf(value));
}

// A VTIMEZONE observance from localStart on (wall-clock time before the change).
icalcomponent* observance(bool daylight, const QString& name, int offsetFrom, int offsetTo, const QDateTime& localStart,
                          const QString& rule)
{
    // A DAYLIGHT or STANDARD sub-component.
    icalcomponent* part = icalcomponent_new(daylight ? ICAL_XDAYLIGHT_COMPONENT : ICAL_XSTANDARD_COMPONENT);
    icalcomponent_add_property(part, icalproperty_new_tzname(name.toUtf8().constData()));
    icalcomponent_add_property(part, icalproperty_new_tzoffsetfrom(offsetFrom));
    icalcomponent_add_property(part, icalproperty_new_tzoffsetto(offsetTo));
    // No zone is set on the start, so it stays a wall-clock time.
    icaltimetype start = icaltime_null_time();
    start.year = localStart.date().year();
    start.month = localStart.date().month();
    start.day = localStart.date().day();
    start.hour = localStart.time().hour();
    start.minute = localStart.time().minute();
    start.second = localStart.time().second();
    icalcomponent_add_property(part, icalproperty_new_dtstart(start));
    // An empty rule means the observance holds from its start without repeating.
    if (!rule.isEmpty())
        icalcomponent_add_property(part, icalproperty_new_rrule(icalrecurrencetype_from_string(rule.toLatin1().constData())));
    return part;
}

// The zone's rules of year as a VTIMEZONE that repeats them every year: each change of the year
// as a yearly rule on its weekday of the month. libical's own zone components carry the whole
// history with UNTIL rules that common readers refuse, and events before the current rules
// are of no use to a calendar of reminders. Null for a zone Qt does not know.
icalcomponent* zoneComponent(const QByteArray& zoneId, int year)
{
    const QTimeZone zone(zoneId);
    if (!zone.isValid()) return nullptr;
    icalcomponent* component = icalcomponent_new(ICAL_VTIMEZONE_COMPONENT);
    icalcomponent_add_property(component, icalproperty_new_tzid(zoneId.constData()));
    // The window is the calendar year measured in UTC.
    const QDateTime from(QDate(year, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QTimeZone::OffsetDataList changes = zone.transitions(from, from.addYears(1));
    if (changes.isEmpty()) {
        // A zone with no change in the year gets one standard observance with equal offsets,
        // starting in 1970.
        const int offset = zone.offsetFromUtc(from);
        icalcomponent_add_component(component, observance(false, zone.abbreviation(from), offset, offset,
                                                          QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc()), {}));
        return component;
    }
    for (const QTimeZone::OffsetData& change : changes) {
        // The offset one second before the change is the one it leaves. Adding it to the UTC
        // instant gives the wall clock before the change. Example: a change at 01:00 UTC from
        // offset 3600 has a local start of 02:00.
        const int before = zone.offsetFromUtc(change.atUtc.addSecs(-1));
        const QDateTime local = change.atUtc.toUTC().addSecs(before);
        const QDate day = local.date();
        // A change in the month's last seven days becomes BYDAY=-1, otherwise the week number.
        // Example in a 31-day month: day 26 gives 26 + 7 > 31, so -1SU; day 8 gives (8 - 1) / 7 +
        // 1 = 2, so 2SU.
        const bool last = day.day() + 7 > day.daysInMonth();
        const int nth = last ? 0 : (day.day() - 1) / 7 + 1;
        const QString rule = u"FREQ=YEARLY;BYMONTH=%1;BYDAY=%2%3"_s.arg(day.month())
                                 .arg(last ? u"-1"_s : QString::number(nth))
                                 .arg(QString::fromLatin1(kWeekdays[day.dayOfWeek() - 1]));
        // The observance starts on the rule's day in 1970 at the local change time, with nth 0
        // passed for a last-week change.
        const QDate first = toDate(NthWeekdayOfMonth(nth, day.dayOfWeek(), day.month(), 1970));
        // A positive daylight offset makes the change a DAYLIGHT observance, otherwise STANDARD.
        icalcomponent_add_component(component, observance(change.daylightTimeOffset > 0, change.abbreviation, before,
                                                          change.offsetFromUtc, QDateTime(first, local.time(), QTimeZone::utc()),
                                                          rule));
    }
    return component;
}

} // namespace

// Builds the RRULE from Kind and the date of Start. It is empty for kinds without a rule, rkOnce
// among them, and for a weekday reminder with no day chosen.
QString ReminderRecurrence(const TReminder& reminder)
{
    int year = 0, month = 0, day = 0;
    DateTime::DecodeDate(reminder.Start, year, month, day);
    switch (reminder.Kind) {
    case rkDaily:
        return u"FREQ=DAILY"_s;
    case rkDaysOfWeek: {
        QStringList days;
        for (const int weekday : chosenWeekdays(reminder.Days)) days.append(QString::fromLatin1(kWeekdays[weekday - 1]));
        return days.isEmpty() ? QString() : u"FREQ=WEEKLY;BYDAY="_s + days.join(u',');
    }
    case rkMonthly:
        // Days up to 28 exist in every month.
        if (day <= 28) return u"FREQ=MONTHLY;BYMONTHDAY=%1"_s.arg(day);
        // Example: a start on the 31st gives BYMONTHDAY=28,29,30,31;BYSETPOS=-1, so 30 April and
        // the last day of February.
        return u"FREQ=MONTHLY;BYMONTHDAY=%1;BYSETPOS=-1"_s.arg(lastDaysUpTo(day));
    case rkYearly:
        // 29 February falls back to 28 February in common years.
        if (month == 2 && day == 29) return u"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1"_s;
        return u"FREQ=YEARLY;BYMONTH=%1;BYMONTHDAY=%2"_s.arg(month).arg(day);
    default:
        return {};
    }
}

// Returns 0 when there is no first occurrence: an unknown kind, or a weekday reminder with no day
// chosen.
TDateTime ReminderFirstOccurrence(const TReminder& reminder)
{
    switch (reminder.Kind) {
    case rkOnce:
        return reminder.NextDue;
    case rkDaily:
    case rkMonthly:
    case rkYearly:
        return reminder.Start;
    case rkDaysOfWeek: {
        const QList<int> days = chosenWeekdays(reminder.Days);
        if (days.isEmpty()) return 0;
        TDateTime candidate = reminder.Start;
        while (!days.contains(DateTime::ToQDate(candidate).dayOfWeek())) candidate += 1;
        return candidate;
    }
    default:
        return 0;
    }
}

// At most one of Zone and Utc is set; with neither, times are floating. Calendar is owned here and
// freed with the state.
struct TCalendarWriter::TState {
    icalcomponent* Calendar = nullptr;
    bool Zone = false; // false: UTC or floating
    bool Utc = false;
    QByteArray ZoneId;
    icaltimetype Stamp;
    // The events written so far: each is turned into text at once and freed, so an export of
    // tens of thousands of events never holds them all as a tree.
    QByteArray Events;

    ~TState()
    {
        if (Calendar) icalcomponent_free(Calendar);
    }

    // Takes the wall-clock fields of value. They are marked UTC only in the Utc case; for a zone,
    // timeProperty adds the TZID.
    icaltimetype localTime(TDateTime value) const
    {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
        DateTime::DecodeDate(value, year, month, day);
        DateTime::DecodeTime(value, hour, minute, second, msec);
        icaltimetype time = icaltime_null_time();
        time.year = year;
        time.month = month;
        time.day = day;
        time.hour = hour;
        time.minute = minute;
        time.second = second;
        if (Utc) time = icaltime_set_timezone(&time, icaltimezone_get_utc_timezone());
        return time;
    }

    // A date-time property in the calendar's zone.
    icalproperty* timeProperty(icalproperty* property) const
    {
        if (Zone) icalproperty_add_parameter(property, icalparameter_new_tzid(ZoneId.constData()));
        return property;
    }

    // eventUid: the local part of an exported UID; fullUid, when given, the whole UID instead.
    icalcomponent* newEvent(const QByteArray& eventUid, const QString& summary, const QByteArray& fullUid = {})
    {
        icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        // A whole UID from the caller replaces the generated one.
        icalcomponent_add_property(event, icalproperty_new_uid((fullUid.isEmpty() ? uid(eventUid) : fullUid).constData()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(Stamp));
        icalcomponent_add_property(event, icalproperty_new_summary(utf8(summary).constData()));
        return event;
    }

    void finish(icalcomponent* event)
    {
        // The event must not be used after this call, which frees it.
        char* text = icalcomponent_as_ical_string_r(event);
        Events.append(text);
        free(text);
        icalcomponent_free(event);
    }

    // A day-long event on date, yearly when recurrence is given; free time in the calendar.
    icalcomponent* newAllDayEvent(const QByteArray& eventUid, const QString& summary, TDateTime date,
                                  const QString& recurrence)
    {
        icalcomponent* event = newEvent(eventUid, summary);
        icalcomponent_add_property(event, icalproperty_new_dtstart(dateValue(date)));
        // DTEND is the following day, so the event covers exactly one date.
        icalcomponent_add_property(event, icalproperty_new_dtend(dateValue(DateTime::DateOf(date) + 1)));
        if (!recurrence.isEmpty())
            icalcomponent_add_property(
                event, icalproperty_new_rrule(icalrecurrencetype_from_string(recurrence.toLatin1().constData())));
        // Transparent, so the day does not show as busy.
        icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
        return event;
    }
};

TCalendarWriter::TCalendarWriter(const QByteArray& zoneId, TDateTime now) : mState(std::make_unique<TState>())
{
    TState& state = *mState;
    state.Calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(state.Calendar, icalproperty_new_prodid("-//quorel//Pelora//EN"));
    icalcomponent_add_property(state.Calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(state.Calendar, icalproperty_new_calscale("GREGORIAN"));

    // These names count as UTC and get no VTIMEZONE. Any other zone gets one built for the current
    // year, or floating times when Qt does not know it.
    if (zoneId == "UTC" || zoneId == "Etc/UTC" || zoneId == "GMT" || zoneId == "Etc/GMT" || zoneId == "Universal"
        || zoneId == "Etc/Universal" || zoneId == "Zulu") {
        state.Utc = true;
    } else if (icalcomponent* component = zoneComponent(zoneId, DateTime::YearOf(now))) {
        icalcomponent_add_component(state.Calendar, component);
        state.Zone = true;
        state.ZoneId = zoneId;
    }
    const QDateTime stamp = DateTime::ToQDateTime(now).toUTC();
    // The same creation time in UTC becomes every event's DTSTAMP.
    state.Stamp = icaltime_from_timet_with_zone(stamp.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
}

TCalendarWriter::~TCalendarWriter() = default;

QByteArray TCalendarWriter::zoneId() const
{
    return mState->ZoneId;
}

bool TCalendarWriter::addReminder(const TReminder& reminder, const TReminderEventExtras& extras)
{
    const TDateTime first = ReminderFirstOccurrence(reminder);
    const QString recurrence = ReminderRecurrence(reminder);
    // Writes nothing and returns false when there is no first occurrence, or when a repeating
    // reminder has no rule. ExportCalendar counts these as never due.
    if (first <= 0 || (reminder.Kind != rkOnce && recurrence.isEmpty())) return false;
    TState& state = *mState;
    icalcomponent* event = state.newEvent("reminder-" + QByteArray(reminder.Name), reminder.Text, extras.Uid);
    if (extras.LastModified > 0) {
        const QDateTime changed = DateTime::ToQDateTime(extras.LastModified).toUTC();
        icalcomponent_add_property(event, icalproperty_new_lastmodified(icaltime_from_timet_with_zone(
                                              changed.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone())));
    }
    // Extra properties keep their names as given, with UTF-8 values.
    for (const auto& [name, value] : extras.Properties) {
        icalproperty* property = icalproperty_new_x(utf8(value).constData());
        icalproperty_set_x_name(property, name.constData());
        icalcomponent_add_property(event, property);
    }
    icalcomponent_add_property(event, state.timeProperty(icalproperty_new_dtstart(state.localTime(first))));
    if (!recurrence.isEmpty()) {
        icalcomponent_add_property(event, icalproperty_new_rrule(icalrecurrencetype_from_string(recurrence.toLatin1().constData())));
        // Pelora fires first at the start even on a weekday the rule leaves out.
        if (reminder.NextDue == reminder.Start && DateTime::DateOf(first) != DateTime::DateOf(reminder.Start)) {
            icaldatetimeperiodtype extra;
            extra.time = state.localTime(reminder.Start);
            extra.period = icalperiodtype_null_period();
            icalcomponent_add_property(event, state.timeProperty(icalproperty_new_rdate(extra)));
        }
    }
    if (extras.Alarm) {
        icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        // A null trigger time and a zero duration set the alarm off at the event's start.
        icaltriggertype trigger;
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_null_duration();
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_property(alarm, icalproperty_new_description(utf8(reminder.Text).constData()));
        icalcomponent_add_component(event, alarm);
    }
    state.finish(event);
    return true;
}

bool TCalendarWriter::addBirthday(const TIdentity& person, const TCalendarTexts& texts)
{
    // No event for a missing or invalid birthday.
    if (person.Birthday <= 0) return false;
    const QDate birthday = toDate(person.Birthday);
    if (!birthday.isValid()) return false;
    TReminder yearly;
    yearly.Kind = rkYearly;
    // A birthday without a year starts in kYearUnknownYear as stored: a leap year, so 29 February
    // starts on its day and the rule moves the later ones as for everybody; the same start at
    // every export; and no birth year is told.
    yearly.Start = DateTime::DateOf(person.Birthday);
    icalcomponent* event = mState->newAllDayEvent("birthday-" + QByteArray(person.Name),
                                                  texts.Birthday.arg(QString(person.DisplayName)),
                                                  yearly.Start, ReminderRecurrence(yearly));
    // The birth year is described only when it is known.
    if (!person.yearUnknown())
        icalcomponent_add_property(event, icalproperty_new_description(utf8(texts.BornIn.arg(birthday.year())).constData()));
    mState->finish(event);
    return true;
}

int TCalendarWriter::addPrivateHolidays(const TIdentity& person, const THolidayList& holidays,
                                        const TCalendarTexts& texts)
{
    // PrivateDates is read as name=value lines. Only unescaped values starting with '+' whose
    // field 1 at '|' is a positive day number, and whose name is a holiday in the list, become
    // events.
    if (person.PrivateDates.isEmpty()) return 0;
    TStringList dates;
    dates.SetText(person.PrivateDates);
    int added = 0;
    for (int i = 0; i < dates.Count(); ++i) {
        const QByteArray key = dates.NameOf(i);
        const QByteArray value = UnescapeOptionValue(dates.ValueFromIndex(i));
        if (key.isEmpty() || !value.startsWith('+')) continue;
        bool ok = false;
        const int day = GetField(value, 1, '|').toInt(&ok);
        const THoliday* holiday = holidays.ByName(key);
        if (!ok || day <= 0 || !holiday) continue;
        TReminder yearly;
        yearly.Kind = rkYearly;
        // The number itself is the event's date, repeated yearly from its month and day.
        yearly.Start = day;
        mState->finish(mState->newAllDayEvent("private-" + QByteArray(person.Name) + '-' + key,
                                              texts.PrivateHoliday.arg(QString(person.DisplayName), holiday->Title),
                                              day, ReminderRecurrence(yearly)));
        ++added;
    }
    return added;
}

void TCalendarWriter::addHoliday(const THoliday& holiday, int year, TDateTime date, const QString& country)
{
    QString place = country;
    place.remove(u' ');
    // The rule's CRC in hex, the country without spaces and the year make the UID distinct for
    // each rule, country and year of one holiday name.
    const QByteArray rule = QByteArray::number(Crc32Text(holiday.Rule), 16);
    icalcomponent* event = mState->newAllDayEvent("holiday-" + QByteArray(holiday.Name) + '-' + rule + '-' + place.toUtf8() + '-'
                                                      + QByteArray::number(year),
                                                  holiday.Title, date, QString());
    const QString note = holiday.Note.trimmed();
    // The country, then the trimmed note on a line of its own when there is one.
    icalcomponent_add_property(event, icalproperty_new_description(utf8(note.isEmpty() ? country : country + u"\n"_s + note).constData()));
    mState->finish(event);
}

QByteArray TCalendarWriter::text() const
{
    // Serialises only the calendar's properties and zone. The event texts go in before the final
    // END:VCALENDAR line, and only when the text ends with it.
    char* text = icalcomponent_as_ical_string_r(mState->Calendar);
    QByteArray bytes(text);
    free(text);
    static const QByteArray end = QByteArrayLiteral("END:VCALENDAR\r\n");
    if (bytes.endsWith(end)) bytes.insert(bytes.size() - end.size(), mState->Events);
    return bytes;
}

QByteArray ExportCalendar(const TIdentityList& persons, const TReminderList& reminders, const THolidayList& holidays,
                          const QStringList& countries, int years, TDateTime now, const QByteArray& zoneId,
                          const TCalendarTexts& texts, TCalendarCounts* counts)
{
    TCalendarCounts made;
    TCalendarWriter writer(zoneId, now);
    for (int i = 0; i < reminders.Count(); ++i) {
        const TReminder* reminder = reminders.Item(i);
        // Null and disabled reminders are skipped without being counted.
        if (!reminder || reminder->Enabled == 0) continue;
        if (writer.addReminder(*reminder))
            ++made.Reminders;
        else
            ++made.RemindersNeverDue;
    }
    for (int i = 0; i < persons.Count(); ++i) {
        const TIdentity* person = persons.Item(i);
        if (!person) continue;
        if (writer.addBirthday(*person, texts)) ++made.Birthdays;
        made.PrivateHolidays += writer.addPrivateHolidays(*person, holidays, texts);
    }
    const int firstYear = DateTime::YearOf(now);
    for (int i = 0; i < holidays.Count(); ++i) {
        const THoliday* holiday = holidays.Item(i);
        if (!holiday || holiday->Hidden != 0 || IsPrivateHoliday(*holiday)) continue;
        const QString celebrated = QString::fromLatin1(holiday->Countries);
        // The first of countries found case-insensitively inside the holiday's Countries text
        // names the place. A holiday matching none is skipped.
        const auto country = std::find_if(countries.cbegin(), countries.cend(),
                                          [&](const QString& name) { return celebrated.contains(name, Qt::CaseInsensitive); });
        if (country == countries.cend()) continue;
        // One event for each year from the current one, for years years; a rule with no date in a
        // year is skipped, and years of 0 or less give no holiday events.
        for (int year = firstYear; year < firstYear + years; ++year) {
            const TDateTime date = HolidayDate(holiday->Rule, year);
            if (date <= 0) continue;
            writer.addHoliday(*holiday, year, date, *country);
            ++made.Holidays;
        }
    }
    // counts is optional.
    if (counts) *counts = made;
    return writer.text();
}

QByteArray SystemZoneId()
{
    // The system zone as Qt reports it, for the writer's zone id.
    return QTimeZone::systemTimeZoneId();
}
