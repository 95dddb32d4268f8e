#include "platform/platformDateTime.h"

#include <QElapsedTimer>

#include <atomic>
#include <cmath>
#include <ctime>
#include <limits>

namespace {

constexpr qint64 kJulianDayOfZero = 2415019; // 1899-12-30

std::atomic<bool> clockFixed{false};
std::atomic<bool> fixedInUtc{false};
std::atomic<double> fixedNow{0.0};
std::atomic<double> fixedSetAt{0.0};
std::atomic<qint64> fixedUtc{0};
std::atomic<qint64> fixedUtcSetAt{0};

// The local wall-clock value of a UTC moment at offsetMSecs east of UTC.
TDateTime localValue(qint64 utc, qint64 offsetMSecs)
{
    const qint64 local = utc + offsetMSecs;
    const qint64 day = local >= 0 ? local / 86400000 : (local - 86399999) / 86400000;
    const qint64 msOfDay = local - day * 86400000;
    return DateTime::Combine(DateTime::kUnixEpochDay + double(day), double(msOfDay) / DateTime::kMSecsPerDay);
}

// The zone's offset and daylight-saving flag at a UTC second, from the C library's rules.
void zoneAt(qint64 second, qint32& offsetSeconds, bool& daylightSaving)
{
    const time_t moment = time_t(second);
    tm local{};
    if (localtime_r(&moment, &local)) {
        offsetSeconds = qint32(local.tm_gmtoff);
        daylightSaving = local.tm_isdst > 0;
    } else {
        offsetSeconds = 0;
        daylightSaving = false;
    }
}

qint64 floorSecond(qint64 msecs)
{
    return msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
}

// Whole milliseconds of the time part, rounded as the stored doubles expect.
qint64 timeMSecs(TDateTime value)
{
    const double fraction = std::fabs(value - std::trunc(value));
    return std::llround(fraction * DateTime::kMSecsPerDay);
}

} // namespace

namespace DateTime {

bool IsLeapYear(int year)
{
    return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    result = static_cast<double>(QDate(year, month, day).toJulianDay() - kJulianDayOfZero);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999)
        return false;
    result = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result = 0;
    TryEncodeDate(year, month, day, result);
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime result = 0;
    TryEncodeTime(hour, minute, second, msec, result);
    return result;
}

TDateTime Combine(TDateTime date, TDateTime time)
{
    return date < 0 ? date - time : date + time;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const QDate date = ToQDate(value);
    year = date.year();
    month = date.month();
    day = date.day();
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    qint64 ms = timeMSecs(value) % 86400000;
    msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    second = static_cast<int>(ms % 60);
    ms /= 60;
    minute = static_cast<int>(ms % 60);
    hour = static_cast<int>(ms / 60);
}

int YearOf(TDateTime value)
{
    return ToQDate(value).year();
}

int DayOfWeek(TDateTime value)
{
    return ToQDate(value).dayOfWeek() % 7 + 1;
}

TDateTime DateOf(TDateTime value)
{
    return std::trunc(value);
}

TDateTime TimeOf(TDateTime value)
{
    return std::fabs(value - std::trunc(value));
}

QDate ToQDate(TDateTime value)
{
    // A time part that rounds up to a whole day belongs to the next day.
    qint64 day = static_cast<qint64>(std::trunc(value));
    if (timeMSecs(value) >= 86400000)
        day += value < 0 ? -1 : 1;
    return QDate::fromJulianDay(day + kJulianDayOfZero);
}

TDateTime FromQDate(QDate date)
{
    return static_cast<double>(date.toJulianDay() - kJulianDayOfZero);
}

QDateTime ToQDateTime(TDateTime value)
{
    int hour, minute, second, msec;
    DecodeTime(value, hour, minute, second, msec);
    return QDateTime(ToQDate(value), QTime(hour, minute, second, msec));
}

TDateTime FromQDateTime(const QDateTime& value)
{
    const QTime time = value.time();
    return Combine(FromQDate(value.date()), time.msecsSinceStartOfDay() / kMSecsPerDay);
}

// Wall-clock numbers, read and written without a time zone: a local QDateTime is invalid inside
// the hour a spring-forward change skips, yet a reminder may well be set there.
bool TryParse(const QString& text, TDateTime& result)
{
    const QString trimmed = text.trimmed();
    const QDate date = QDate::fromString(trimmed.left(10), u"yyyy-MM-dd");
    if (!date.isValid())
        return false;
    const QString rest = trimmed.mid(10);
    if (rest.isEmpty()) {
        result = FromQDate(date);
        return true;
    }
    if (!rest.startsWith(u' '))
        return false;
    QTime time = QTime::fromString(rest.mid(1), u"HH:mm:ss");
    if (!time.isValid())
        time = QTime::fromString(rest.mid(1), u"HH:mm");
    if (!time.isValid())
        return false;
    result = Combine(FromQDate(date), time.msecsSinceStartOfDay() / kMSecsPerDay);
    return true;
}

QString Format(TDateTime value)
{
    int hour, minute, second, msec;
    DecodeTime(value, hour, minute, second, msec);
    return ToQDate(value).toString(u"yyyy-MM-dd") + QTime(hour, minute, second).toString(u" HH:mm:ss");
}

} // namespace DateTime

TClockReading Clock::Read()
{
    TClockReading reading;
    if (clockFixed.load()) {
        if (!fixedInUtc.load()) {
            reading.Local = fixedNow.load();
            reading.UtcMSecs = std::llround((reading.Local - DateTime::kUnixEpochDay) * DateTime::kMSecsPerDay);
            return reading;
        }
        reading.UtcMSecs = fixedUtc.load();
        zoneAt(floorSecond(reading.UtcMSecs), reading.OffsetSeconds, reading.DaylightSaving);
        reading.Local = localValue(reading.UtcMSecs, qint64(reading.OffsetSeconds) * 1000);
        return reading;
    }
    // The local offset is looked up once per second (offsets change only on whole seconds): a load
    // of 10,000 reminders asks for the time once per reminder. The C library's zone rules hold
    // every daylight-saving change; the zone file itself is read again (a file status call, as
    // Qt's local time makes on every lookup) only once an hour, so an idle tick does not.
    thread_local qint64 offsetSecond = std::numeric_limits<qint64>::min();
    thread_local qint32 offsetSeconds = 0;
    thread_local bool daylightSaving = false;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = floorSecond(utc);
    if (second != offsetSecond) {
        if (second / 3600 != offsetSecond / 3600) tzset(); // the first lookup too
        zoneAt(second, offsetSeconds, daylightSaving);
        offsetSecond = second;
    }
    reading.UtcMSecs = utc;
    reading.OffsetSeconds = offsetSeconds;
    reading.DaylightSaving = daylightSaving;
    reading.Local = localValue(utc, qint64(offsetSeconds) * 1000);
    return reading;
}

qint64 Clock::TickCount()
{
    if (clockFixed.load()) {
        if (fixedInUtc.load()) return fixedUtc.load() - fixedUtcSetAt.load();
        return std::llround((fixedNow.load() - fixedSetAt.load()) * DateTime::kMSecsPerDay);
    }
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

void Clock::setNow(TDateTime value)
{
    const bool wasFixed = clockFixed.exchange(true);
    const bool wasUtc = fixedInUtc.exchange(false);
    if (!wasFixed || wasUtc)
        fixedSetAt.store(value);
    fixedNow.store(value);
}

void Clock::setUtc(qint64 msecsSinceEpoch)
{
    const bool wasFixed = clockFixed.exchange(true);
    const bool wasUtc = fixedInUtc.exchange(true);
    if (!wasFixed || !wasUtc)
        fixedUtcSetAt.store(msecsSinceEpoch);
    fixedUtc.store(msecsSinceEpoch);
}

void Clock::advance(double days)
{
    if (clockFixed.load() && fixedInUtc.load())
        setUtc(fixedUtc.load() + std::llround(days * DateTime::kMSecsPerDay));
    else
        setNow(Now() + days);
}

void Clock::jump(double days)
{
    if (clockFixed.load() && fixedInUtc.load()) {
        const qint64 msecs = std::llround(days * DateTime::kMSecsPerDay);
        fixedUtcSetAt.store(fixedUtcSetAt.load() + msecs);
        fixedUtc.store(fixedUtc.load() + msecs);
        return;
    }
    const TDateTime now = Now();
    setNow(now); // fixes the clock first when it was the system's
    fixedSetAt.store(fixedSetAt.load() + days);
    fixedNow.store(now + days);
}

void Clock::useSystemClock()
{
    clockFixed.store(false);
    fixedInUtc.store(false);
}

bool Clock::isFixed()
{
    return clockFixed.load();
}
