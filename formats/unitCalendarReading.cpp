/*
 * Turns iCalendar text into reminder candidates. ReadCalendarEvents parses the bytes with libical,
 * gathers every VEVENT from one or several VCALENDARs, and sets aside instances with a
 * RECURRENCE-ID so that their series can be marked. readEvent takes each event's text and UID,
 * resolves its start's zone through zonedValue, and works out the first alarm's offset or moment.
 * It hands any RRULE to readRule, which maps the rule onto one of Pelora's kinds or names why it
 * cannot. The firing moment then becomes a local wall-clock time, and the shift between the rule's
 * first date and that firing date is applied to the weekdays or checked against the month day or
 * yearly date.
 */
#include "formats/unitCalendarReading.h"

#include "data/unitCRC32.h"
#include "formats/unitCalendarEvents.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include <libical/ical.h>

#include <cstdlib>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A wall-clock date and time, in no zone.
struct TWallTime {
    QDate Date;
    QTime Time;
};

// Copies a libical BY* array up to its end marker or the array's size, whichever comes first. An
// unused array gives an empty list, which readRule treats as that part not being given.
QList<short> byValues(const short* values, int size)
{
    QList<short> list;
    for (int i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        list.append(values[i]);
    return list;
}

// Only the date fields are read, and time and zone are ignored. An impossible combination gives an
// invalid QDate, which readEvent checks.
QDate dateOf(const icaltimetype& time)
{
    return QDate(time.year, time.month, time.day);
}

// Keeps the time of day, zone and is_date of time and replaces only the calendar date. readEvent
// uses this to put the start's time on the rule's first occurrence date.
icaltimetype withDate(icaltimetype time, QDate date)
{
    time.year = date.year();
    time.month = date.month();
    time.day = date.day();
    return time;
}

// Seconds from the epoch of a time in its zone; a floating time (and a date) as if it were UTC,
// which keeps differences between floating times right.
qint64 secondsOf(const icaltimetype& time)
{
    // Only a time that has a zone and is not a date goes through libical's conversion. Everything
    // else is read below as if it were UTC, with a date taken at midnight.
    if (time.zone && !time.is_date) return static_cast<qint64>(icaltime_as_timet_with_zone(time, time.zone));
    const QDateTime naive(dateOf(time),
                          time.is_date ? QTime(0, 0) : QTime(time.hour, time.minute, time.second),
                          QTimeZone::utc());
    return naive.toSecsSinceEpoch();
}

// The wall-clock time, in local, of seconds from a time's origin: a floating time stays as written.
TWallTime wallTime(qint64 seconds, bool floating, const QTimeZone& local)
{
    // A floating firing was computed as if in UTC, so it is read back in UTC to give the same wall
    // clock. For example, floating 09:00 stays 09:00 whatever local is. A zoned firing is an
    // absolute moment shown in the user's zone.
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds, floating ? QTimeZone::utc() : local);
    return {moment.date(), moment.time()};
}

// A date-time property's value with its zone: the zone data's zone of that name, else the file's
// VTIMEZONE. Null when the property names a zone nobody knows.
std::optional<icaltimetype> zonedValue(icalproperty* property, icalcomponent* event)
{
    // A null time means the property has no readable date-time value; callers treat that as
    // unreadable or as an unknown zone.
    icaltimetype value = icalproperty_get_datetime_with_component(property, event);
    if (icaltime_is_null_time(value)) return std::nullopt;
    icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    // Dates carry no zone, so a TZID on an all-day value is ignored and the date stays floating.
    if (tzid && !value.is_date) {
        // The zone data's zone where it knows the name: the reader turns times back into local
        // time with that same data, and it is worked out once, where the file's copy would be
        // expanded again for every event read.
        const char* name = icalparameter_get_tzid(tzid);
        icaltimezone* zone = name ? icaltimezone_get_builtin_timezone(name) : nullptr;
        // When the zone data lacks the name but libical already attached the file's VTIMEZONE
        // (value.zone is set), that zone is kept. The value is rejected only when neither exists.
        if (zone)
            value = icaltime_set_timezone(&value, zone);
        else if (!value.zone)
            return std::nullopt;
    }
    return value;
}

// A missing property gives an empty string. The text is trimmed, so a summary of blanks counts as
// empty and readEvent falls back to the description.
QString textProperty(icalcomponent* component, icalproperty_kind kind)
{
    icalproperty* property = icalcomponent_get_first_property(component, kind);
    // The text itself: the value's written form keeps the escapes ("\\," for a comma).
    icalvalue* value = property ? icalproperty_get_value(property) : nullptr;
    const char* text = nullptr;
    // A TEXT value gives the unescaped text; a value of any other type is taken in its written
    // form.
    if (value && icalvalue_isa(value) == ICAL_TEXT_VALUE)
        text = icalvalue_get_text(value);
    else if (property)
        text = icalproperty_get_value_as_string(property);
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

int propertyCount(icalcomponent* component, icalproperty_kind kind)
{
    return icalcomponent_count_properties(component, kind);
}

// Matches the UIDs given to birthdays, private holidays and holidays: one of those three prefixes
// and an ending of "@" plus kCalendarUidDomain. These events, written from Pelora's own lists, are
// skipped rather than turned into reminders.
bool isPeloraDatesUid(const QString& uid)
{
    const QString domain = u"@"_s + QString::fromLatin1(kCalendarUidDomain);
    return uid.endsWith(domain) &&
           (uid.startsWith(u"birthday-"_s) || uid.startsWith(u"private-"_s) || uid.startsWith(u"holiday-"_s));
}

// A weekday of a rule's BYDAY, 1 Monday … 7 Sunday; 0 for one with a position ("2MO").
int weekdayOf(short byDay)
{
    // A positioned day such as 2MO or -1FR cannot be a plain Pelora weekday, so it gives 0, and
    // readRule skips the rule as SeveralDays. Otherwise libical's Sunday-first number becomes ISO:
    // MO (2) gives 1, SU (1) gives 7.
    if (icalrecurrencetype_day_position(byDay) != 0) return 0;
    const int day = icalrecurrencetype_day_day_of_week(byDay); // 1 Sunday … 7 Saturday
    return day == ICAL_SUNDAY_WEEKDAY ? 7 : day - 1;
}

// Sorts the ISO weekdays and writes each one once as a digit, so weekdays 3, 1, 3 give "13". The
// list is taken by value because it is sorted in place.
QByteArray daysText(QList<int> days)
{
    std::sort(days.begin(), days.end());
    QByteArray text;
    for (const int day : days)
        if (!text.contains(char('0' + day))) text.append(char('0' + day));
    return text;
}

// The last-day form the export writes for a day some months lack: BYMONTHDAY=28,…,day;BYSETPOS=-1.
int lastDayForm(const QList<short>& monthDays, const QList<short>& positions)
{
    // Example: BYMONTHDAY=28,29,30 with BYSETPOS=-1 gives 30. The days must run from 28 without
    // gaps. A lone 28 gives 0, because the plain monthly form already covers that day.
    if (positions != QList<short>{-1} || monthDays.isEmpty() || monthDays.first() != 28) return 0;
    for (qsizetype i = 1; i < monthDays.size(); ++i)
        if (monthDays.at(i) != 28 + i) return 0;
    return monthDays.last() > 28 ? monthDays.last() : 0;
}

// What the rule gives the reminder: its kind, the Pelora day (of the month; month * 100 + day
// for yearly), the weekdays, and the first occurrence's date on or after start.
struct TRuleReading {
    qint32 Kind = rkOnce;
    int Day = 0;
    QList<int> Weekdays;
    QDate First;
    // readEvent stops at any value but None and passes this reason on as the event's skip.
    TEventSkip Skip = TEventSkip::None;
};

TRuleReading readRule(const icalrecurrencetype& rule, QDate start)
{
    TRuleReading reading;
    // First starts at the start date, which is the first occurrence of daily and weekly rules.
    // Monthly and yearly rules move it below.
    reading.First = start;
    // Sets the reason and returns the reading as it stands, so each check can end readRule in one
    // statement.
    const auto skip = [&reading](TEventSkip why) {
        reading.Skip = why;
        return reading;
    };
    if (rule.freq == ICAL_NO_RECURRENCE) return skip(TEventSkip::Unreadable);
    // Pelora's kinds repeat every day, week, month or year, so any interval above 1 cannot be
    // held.
    if (rule.interval > 1) return skip(TEventSkip::Interval);
    // Pelora's repeating reminders have no end, so a rule with COUNT or UNTIL is refused.
    if (rule.count > 0 || !icaltime_is_null_time(rule.until)) return skip(TEventSkip::CountOrUntil);
    // Rules by second, minute, hour, day of the year or week number fit no kind.
    if (!byValues(rule.by_second, ICAL_BY_SECOND_SIZE).isEmpty() ||
        !byValues(rule.by_minute, ICAL_BY_MINUTE_SIZE).isEmpty() ||
        !byValues(rule.by_hour, ICAL_BY_HOUR_SIZE).isEmpty() ||
        !byValues(rule.by_year_day, ICAL_BY_YEARDAY_SIZE).isEmpty() ||
        !byValues(rule.by_week_no, ICAL_BY_WEEKNO_SIZE).isEmpty())
        return skip(TEventSkip::OtherRule);
    const QList<short> byDay = byValues(rule.by_day, ICAL_BY_DAY_SIZE);
    const QList<short> monthDays = byValues(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const QList<short> months = byValues(rule.by_month, ICAL_BY_MONTH_SIZE);
    const QList<short> positions = byValues(rule.by_set_pos, ICAL_BY_SETPOS_SIZE);
    // Every BYDAY entry must be a plain weekday. The weekdays are collected as ISO numbers for the
    // daily and weekly kinds.
    for (const short day : byDay) {
        const int weekday = weekdayOf(day);
        if (weekday == 0) return skip(TEventSkip::SeveralDays);
        reading.Weekdays.append(weekday);
    }

    switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
        if (!monthDays.isEmpty() || !months.isEmpty() || !positions.isEmpty())
            return skip(TEventSkip::OtherRule);
        // Every day, but only on some weekdays: the weekly kind.
        reading.Kind = byDay.isEmpty() ? rkDaily : rkDaysOfWeek;
        break;
    case ICAL_WEEKLY_RECURRENCE:
        if (!monthDays.isEmpty() || !months.isEmpty() || !positions.isEmpty())
            return skip(TEventSkip::OtherRule);
        reading.Kind = rkDaysOfWeek;
        // A weekly rule without BYDAY repeats on the start's weekday.
        if (reading.Weekdays.isEmpty()) reading.Weekdays.append(start.dayOfWeek());
        break;
    case ICAL_MONTHLY_RECURRENCE: {
        // A weekday in a monthly rule would need a position, or it would give several days a
        // month.
        if (!byDay.isEmpty()) return skip(TEventSkip::SeveralDays);
        if (!months.isEmpty()) return skip(TEventSkip::OtherRule);
        // The last-day form must name the start's own day. For example,
        // BYMONTHDAY=28,29,30,31;BYSETPOS=-1 with a start on the 31st gives day 31, which is taken
        // as it stands.
        int day = lastDayForm(monthDays, positions);
        if (day == 0) {
            if (!positions.isEmpty() || monthDays.size() > 1) return skip(TEventSkip::SeveralDays);
            // Without BYMONTHDAY the rule repeats on the start's day of the month.
            day = monthDays.isEmpty() ? start.day() : monthDays.first();
            // RFC 5545 leaves out the months that lack the day, where Pelora fires on their last day.
            if (day < 1 || day > 28) return skip(TEventSkip::DayNotInEveryMonth);
        } else if (day != start.day()) {
            return skip(TEventSkip::OtherRule);
        }
        reading.Kind = rkMonthly;
        reading.Day = day;
        // Walks forward to the first date with that day. Example: a start on 5 March with
        // BYMONTHDAY=20 gives 20 March. In the last-day form the start already has the day, so the
        // loop does not run.
        while (reading.First.day() != day)
            reading.First = reading.First.addDays(1);
        break;
    }
    case ICAL_YEARLY_RECURRENCE: {
        if (!byDay.isEmpty()) return skip(TEventSkip::SeveralDays);
        int month = start.month();
        int day = start.day();
        // BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1, the last day of February, is the only form read
        // as 29 February.
        const bool leapDayForm = months == QList<short>{2} && lastDayForm(monthDays, positions) == 29;
        if (leapDayForm) {
            day = 29;
            month = 2;
        } else {
            if (!positions.isEmpty() || months.size() > 1 || monthDays.size() > 1)
                return skip(TEventSkip::SeveralDays);
            if (!months.isEmpty()) month = months.first();
            if (!monthDays.isEmpty()) day = monthDays.first();
            // Checked against 2028, a leap year, so 29 February passes this range check and is
            // refused on the next line as a day some years lack.
            if (month < 1 || month > 12 || day < 1 || day > QDate(2028, month, 1).daysInMonth())
                return skip(TEventSkip::OtherRule);
            if (month == 2 && day == 29) return skip(TEventSkip::DayNotInEveryMonth);
        }
        reading.Kind = rkYearly;
        // Encodes month and day as one number; for example, 14 July gives 714.
        reading.Day = month * 100 + day;
        int year = start.year();
        // The day is clamped to the month's length, so the leap-day form falls on 28 February in
        // common years. A date before start moves to the next year.
        QDate first(year, month, std::min(day, QDate(year, month, 1).daysInMonth()));
        if (first < start)
            first = QDate(year + 1, month, std::min(day, QDate(year + 1, month, 1).daysInMonth()));
        if (!leapDayForm && first.day() != day) return skip(TEventSkip::OtherRule);
        reading.First = first;
        break;
    }
    default:
        return skip(TEventSkip::OtherRule);
    }
    return reading;
}

// Whether moving a yearly date by shift days lands on the same month and day in every year.
bool yearlyShiftHolds(int month, int day, qint64 shift)
{
    // Compares the shifted date in a common year and a leap year, which differ when the shift
    // crosses the end of February. Example: 1 March shifted by -1 gives 28 February in 2027 but 29
    // February in 2028, so the check fails. 10 May shifted by -1 gives 9 May in both years, so it
    // holds.
    if (month == 2 && day == 29) return false;
    const QDate common = QDate(2027, month, day).addDays(shift);
    const QDate leap = QDate(2028, month, day).addDays(shift);
    return common.month() == leap.month() && common.day() == leap.day() &&
           !(common.month() == 2 && common.day() == 29);
}

// Builds a UID from the summary and the written DTSTART and RRULE lines, hashed by Crc32Text and
// written in hex. The same event read again gets the same UID; events alike in all three parts
// share one.
QString fallbackUid(const QString& summary, icalcomponent* event)
{
    QByteArray identity = summary.toUtf8();
    for (const icalproperty_kind kind : {ICAL_DTSTART_PROPERTY, ICAL_RRULE_PROPERTY}) {
        if (icalproperty* property = icalcomponent_get_first_property(event, kind)) {
            char* text = icalproperty_as_ical_string_r(property);
            identity += '|';
            identity += text;
            // The _r form hands the string to the caller, which must free it.
            free(text);
        }
    }
    return u"pelora-import-"_s + QString::number(Crc32Text(identity), 16);
}

TEventReminder readEvent(icalcomponent* event, const QTimeZone& local)
{
    TEventReminder result;
    const auto skip = [&result](TEventSkip why) {
        result.Skip = why;
        return result;
    };
    result.Text = textProperty(event, ICAL_SUMMARY_PROPERTY);
    // An event without a summary takes its description as its text. If both are empty, the alarm's
    // description is tried later.
    if (result.Text.isEmpty()) result.Text = textProperty(event, ICAL_DESCRIPTION_PROPERTY);
    const char* uid = icalcomponent_get_uid(event);
    result.Uid = uid ? QString::fromUtf8(uid).trimmed() : QString();
    if (result.Uid.isEmpty()) result.Uid = fallbackUid(result.Text, event);

    // This is checked before anything else about the event, so Pelora's own dates are named as
    // such even when their rule would not fit.
    if (isPeloraDatesUid(result.Uid)) return skip(TEventSkip::PeloraDates);
    // With fatal errors switched off, libical records what it could not parse as X-LIC-ERROR
    // properties inside the event.
    if (propertyCount(event, ICAL_XLICERROR_PROPERTY) > 0) return skip(TEventSkip::Unreadable);
    if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) return skip(TEventSkip::Cancelled);
    icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!startProperty) return skip(TEventSkip::NoStart);
    const std::optional<icaltimetype> zonedStart = zonedValue(startProperty, event);
    if (!zonedStart) {
        // A TZID that no zone data knows gives UnknownZone. A start without a TZID that still gave
        // no value is unreadable.
        return skip(icalproperty_get_first_parameter(startProperty, ICAL_TZID_PARAMETER)
                        ? TEventSkip::UnknownZone
                        : TEventSkip::Unreadable);
    }
    icaltimetype start = *zonedStart;
    // Invalid dates and years before 1900 are both refused as unreadable.
    if (!dateOf(start).isValid() || start.year < 1900) return skip(TEventSkip::Unreadable);
    // Dates, and times without a zone, keep their wall clock wherever the user is.
    const bool floating = start.is_date || !start.zone;

    // The first alarm: an offset from the start (or from the end), or a moment of its own.
    icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
    icalproperty* trigger = alarm ? icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY) : nullptr;
    if (result.Text.isEmpty() && alarm) result.Text = textProperty(alarm, ICAL_DESCRIPTION_PROPERTY);
    std::optional<qint64> offset;
    std::optional<icaltimetype> absolute;
    if (trigger) {
        const icaltriggertype value = icalproperty_get_trigger(trigger);
        // A trigger with a time of its own fires at that moment. Otherwise its duration is an
        // offset in seconds, negative for an alarm before the start.
        if (!icaltime_is_null_time(value.time)) {
            absolute = value.time;
            // A TZID on the trigger is resolved the same way as the start's, but only when libical
            // left the time without a zone.
            if (!value.time.zone && icalproperty_get_first_parameter(trigger, ICAL_TZID_PARAMETER)) {
                if (const auto zoned = zonedValue(trigger, event)) absolute = *zoned;
            }
        } else {
            offset = icaldurationtype_as_int(value.duration);
            icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
            // For an offset relative to the end, the event's length is added: from DTEND, else
            // from DURATION, else one day for an all-day event and nothing for a timed one.
            // Example: start 10:00, DTEND 11:00 and TRIGGER;RELATED=END:-PT15M give -900 + 3600 =
            // 2700 seconds, which fires at 10:45.
            if (related && icalparameter_get_related(related) == ICAL_RELATED_END) {
                qint64 length = start.is_date ? 86400 : 0;
                if (icalproperty* end = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
                    if (const auto zonedEnd = zonedValue(end, event))
                        length = secondsOf(*zonedEnd) - secondsOf(start);
                } else if (icalproperty* duration =
                               icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
                    length = icaldurationtype_as_int(icalproperty_get_duration(duration));
                }
                *offset += length;
            }
        }
    }

    // The repetition.
    const int rules = propertyCount(event, ICAL_RRULE_PROPERTY);
    // Several RRULEs together make a set that no single kind holds.
    if (rules > 1) return skip(TEventSkip::OtherRule);
    if (propertyCount(event, ICAL_EXDATE_PROPERTY) > 0 || propertyCount(event, ICAL_EXRULE_PROPERTY) > 0)
        return skip(TEventSkip::Exceptions);
    const int extraDates = propertyCount(event, ICAL_RDATE_PROPERTY);
    TRuleReading rule;
    // Without an RRULE the event stays one-time, and it fires from its start's date.
    rule.First = dateOf(start);
    if (rules == 1) {
        rule = readRule(icalproperty_get_rrule(icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)),
                        dateOf(start));
        if (rule.Skip != TEventSkip::None) return skip(rule.Skip);
    }
    if (extraDates > 0) {
        // Pelora's own export writes one for a weekly reminder that fires first at its start, on a
        // weekday the rule leaves out: that start, less than a week before DTSTART, at its time.
        icalproperty* extra = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
        // Only a single RDATE can be the export's extra first start; several count as exceptions.
        const std::optional<icaltimetype> first = extraDates == 1 ? zonedValue(extra, event) : std::nullopt;
        const qint64 before = first ? dateOf(*first).daysTo(dateOf(start)) : 0;
        // Example: a weekly rule with DTSTART on a Wednesday and an RDATE on the Monday before, at
        // the same time, gives before = 2. The first firing then moves to that Monday, while the
        // weekdays stay as the rule gives them.
        if (rule.Kind != rkDaysOfWeek || !first || before < 1 || before > 6 || first->hour != start.hour ||
            first->minute != start.minute || first->second != start.second || first->is_date != start.is_date)
            return skip(TEventSkip::Exceptions);
        rule.First = dateOf(*first);
    }

    qint64 firing = 0;
    // An absolute trigger is taken only for a one-time event. On a repeating event it is passed
    // over, and the firing stays at the start's time.
    if (absolute && rules == 0) {
        firing = secondsOf(*absolute);
    } else if (start.is_date && !offset) {
        // All day, and no alarm gives a time of day (an absolute one fires once, not every time).
        return skip(TEventSkip::AllDayWithoutAlarm);
    } else {
        // The start's time of day on the rule's first date, plus the alarm offset. Example:
        // DTSTART 09:00 with TRIGGER:-PT30M fires at 08:30 on that date.
        firing = secondsOf(withDate(start, rule.First)) + offset.value_or(0);
    }
    // An absolute trigger in UTC or in a zone is a fixed moment. Otherwise the start decides
    // whether the firing is floating.
    const bool firingFloating =
        absolute && rules == 0 ? !(absolute->zone || icaltime_is_utc(*absolute)) : floating;
    const TWallTime when = wallTime(firing, firingFloating, local);
    if (!when.Date.isValid() || when.Date.year() < 1900 || when.Date.year() > 9999)
        return skip(TEventSkip::Unreadable);
    // The number of days by which the alarm or the zone conversion moved the firing away from the
    // rule's date. Example: a start at 00:10 with TRIGGER:-PT20M fires at 23:50 the day before, a
    // shift of -1.
    const qint64 shift = rule.First.daysTo(when.Date);

    switch (rule.Kind) {
    case rkDaysOfWeek: {
        QList<int> days;
        for (const int day : std::as_const(rule.Weekdays))
            days.append(int(((day - 1 + shift) % 7 + 7) % 7) + 1);
        result.Days = daysText(days);
        break;
    }
    case rkMonthly:
        // A shifted monthly day must stay within 1 to 28, the days every month has, and a last-day
        // reminder (Day above 28) cannot shift at all. Example: day 1 with shift -1 gives 0, so
        // the event is skipped.
        if (shift != 0 && (rule.Day > 28 || rule.Day + shift < 1 || rule.Day + shift > 28))
            return skip(TEventSkip::DayNotInEveryMonth);
        break;
    case rkYearly:
        // Day holds month * 100 + day, which is split back into month and day here.
        if (shift != 0 && !yearlyShiftHolds(rule.Day / 100, rule.Day % 100, shift))
            return skip(TEventSkip::DayNotInEveryMonth);
        break;
    default:
        break;
    }
    result.Kind = rule.Kind;
    // Start holds the local wall-clock time of the first firing, with date and time combined into
    // one TDateTime.
    result.Start =
        DateTime::Combine(DateTime::FromQDate(when.Date),
                          DateTime::EncodeTime(when.Time.hour(), when.Time.minute(), when.Time.second()));
    return result;
}

} // namespace

// Skips a UTF-8 byte order mark, then every control byte and space. It then compares the next 15
// bytes with BEGIN:VCALENDAR, ignoring case.
bool LooksLikeCalendar(const QByteArray& bytes)
{
    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);
    while (!text.isEmpty() && static_cast<unsigned char>(text.front()) <= ' ')
        text = text.sliced(1);
    return text.size() >= 15 &&
           QByteArrayView(text.first(15)).compare("BEGIN:VCALENDAR", Qt::CaseInsensitive) == 0;
}

TCalendarReading ReadCalendarEvents(const QByteArray& bytes, const QByteArray& zoneId)
{
    TCalendarReading reading;
    // Bytes that do not look like a calendar return with IsCalendar left false.
    if (!LooksLikeCalendar(bytes)) return reading;
    // Keeps libical going past errors, which it then marks as X-LIC-ERROR properties that
    // readEvent checks.
    icalerror_set_errors_are_fatal(0);
    // libical reads one calendar at a time: a file may hold several after one another.
    const std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> root(
        icalparser_parse_string(bytes.constData()), icalcomponent_free);
    // The unique_ptr frees the whole parsed tree on return. Every component pointer below points
    // into that tree and must not outlive it.
    if (!root) return reading;
    reading.IsCalendar = true;
    QList<icalcomponent*> calendars;
    // A single calendar parses to the VCALENDAR itself. Several calendars come back under a
    // wrapping component, and its VCALENDAR children are taken in order.
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        calendars.append(root.get());
    } else {
        for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            calendars.append(c);
    }
    // An empty or unknown zone id falls back to the system's time zone.
    const QTimeZone local = QTimeZone(zoneId).isValid() ? QTimeZone(zoneId) : QTimeZone::systemTimeZone();

    // Instances changed on their own mark their series: Pelora's kinds cannot hold them.
    QSet<QString> changedSeries;
    QList<icalcomponent*> events;
    for (icalcomponent* calendar : std::as_const(calendars)) {
        for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
             event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            // An instance with a RECURRENCE-ID is no event of its own; its UID marks the series,
            // which is skipped below.
            if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
                if (const char* uid = icalcomponent_get_uid(event))
                    changedSeries.insert(QString::fromUtf8(uid).trimmed());
            } else {
                events.append(event);
            }
        }
    }
    // Marking waits until every calendar has been gone through, so an instance later in the file
    // still marks a series that came earlier.
    for (icalcomponent* event : std::as_const(events)) {
        TEventReminder reminder = readEvent(event, local);
        // Only events that would otherwise be taken are marked again; an event already skipped
        // keeps its first reason.
        if (reminder.Skip == TEventSkip::None && changedSeries.contains(reminder.Uid))
            reminder.Skip = TEventSkip::Exceptions;
        reading.Events.append(reminder);
    }
    return reading;
}
