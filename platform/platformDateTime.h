#pragma once
// Date-time values as the data files hold them: days since 1899-12-30, the fraction being the
// local wall-clock time of day. "Now" comes from one replaceable clock so tests set the time.

#include <QDate>
#include <QDateTime>

using TDateTime = double;

namespace DateTime {

constexpr TDateTime kUnixEpochDay = 25569.0; // 1970-01-01
constexpr double kMSecsPerDay = 86400000.0;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// False (and result untouched) for a date or time outside the calendar.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
// 0 for an impossible date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
// Date part plus time of day, with the sign rule of values before 1899-12-30.
TDateTime Combine(TDateTime date, TDateTime time);

void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
int YearOf(TDateTime value);
// 1 = Sunday … 7 = Saturday.
int DayOfWeek(TDateTime value);

// The day of a value: truncated towards zero.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

QDate ToQDate(TDateTime value);
TDateTime FromQDate(QDate date);
QDateTime ToQDateTime(TDateTime value); // local time
TDateTime FromQDateTime(const QDateTime& value);

// "YYYY-MM-DD hh:mm:ss" (or a date alone) to a value; false when it does not parse.
bool TryParse(const QString& text, TDateTime& result);
QString Format(TDateTime value); // "YYYY-MM-DD hh:mm:ss"

} // namespace DateTime

// One look at the clock: the local wall-clock time with the UTC moment and the zone's offset
// that gave it.
struct TClockReading {
    TDateTime Local = 0;
    qint64 UtcMSecs = 0;
    qint32 OffsetSeconds = 0; // east of UTC
    bool DaylightSaving = false;
};

// The one source of the current time. Tests fix it; the program reads the system clock.
class Clock {
public:
    static TDateTime Now() { return Read().Local; }
    static TClockReading Read();
    static TDateTime Today() { return DateTime::DateOf(Now()); }
    // Milliseconds from an arbitrary start, for intervals; follows the fixed clock when set.
    static qint64 TickCount();

    // A fixed local wall-clock time; UTC then reads the same numbers, with no offset.
    static void setNow(TDateTime value);
    // A fixed UTC moment; local time follows the C library's zone rules (the TZ the process has),
    // so a test walks through a daylight-saving change as the program would.
    static void setUtc(qint64 msecsSinceEpoch);
    // Time passes: the wall clock and TickCount move together.
    static void advance(double days);
    // The wall clock is set (or the machine slept): it moves, TickCount does not.
    static void jump(double days);
    static void useSystemClock();
    static bool isFixed();
};
