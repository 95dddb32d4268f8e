#include "platform/platformDateTime.h"

#include <QElapsedTimer>

#include <atomic>
#include <cmath>
#include <ctime>
#include <limits>

namespace {

constexpr qint64 kJulianDayOfZero = 2415019; // 1899-12-30

std::atomic<bool> clockFixed{false};
std::atomic<double> fixedNow{0.0};
std::atomic<double> fixedSetAt{0.0};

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

bool TryParse(const QString& text, TDateTime& result)
{
    const QString trimmed = text.trimmed();
    QDateTime parsed = QDateTime::fromString(trimmed, u"yyyy-MM-dd HH:mm:ss");
    if (!parsed.isValid())
        parsed = QDateTime::fromString(trimmed, u"yyyy-MM-dd HH:mm");
    if (!parsed.isValid()) {
        const QDate date = QDate::fromString(trimmed, u"yyyy-MM-dd");
        if (!date.isValid())
            return false;
        result = FromQDate(date);
        return true;
    }
    result = FromQDateTime(parsed);
    return true;
}

QString Format(TDateTime value)
{
    return ToQDateTime(value).toString(u"yyyy-MM-dd HH:mm:ss");
}

} // namespace DateTime

TDateTime Clock::Now()
{
    if (clockFixed.load())
        return fixedNow.load();
    // The local offset is looked up once per second (offsets change only on whole seconds): a load
    // of 10,000 reminders asks for the time once per reminder. The C library's zone rules hold
    // every daylight-saving change; the zone file itself is read again (a file status call, as
    // Qt's local time makes on every lookup) only once an hour, so an idle tick does not.
    thread_local qint64 offsetSecond = std::numeric_limits<qint64>::min();
    thread_local qint64 offsetMSecs = 0;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = utc >= 0 ? utc / 1000 : (utc - 999) / 1000;
    if (second != offsetSecond) {
        if (second / 3600 != offsetSecond / 3600) tzset(); // the first lookup too
        const time_t moment = time_t(second);
        tm local{};
        offsetMSecs = localtime_r(&moment, &local) ? qint64(local.tm_gmtoff) * 1000 : 0;
        offsetSecond = second;
    }
    const qint64 local = utc + offsetMSecs;
    const qint64 day = local >= 0 ? local / qint64(DateTime::kMSecsPerDay) : (local - 86399999) / 86400000;
    const qint64 msOfDay = local - day * 86400000;
    return DateTime::Combine(DateTime::kUnixEpochDay + double(day), double(msOfDay) / DateTime::kMSecsPerDay);
}

qint64 Clock::TickCount()
{
    if (clockFixed.load())
        return std::llround((fixedNow.load() - fixedSetAt.load()) * DateTime::kMSecsPerDay);
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

void Clock::setNow(TDateTime value)
{
    if (!clockFixed.exchange(true))
        fixedSetAt.store(value);
    fixedNow.store(value);
}

void Clock::advance(double days)
{
    setNow(Now() + days);
}

void Clock::useSystemClock()
{
    clockFixed.store(false);
}

bool Clock::isFixed()
{
    return clockFixed.load();
}
