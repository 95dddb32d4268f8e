// The local offset from UTC and the conversions between local date-times and Unix seconds.

#include "infra/unitTimeUtils.h"

#include "platform/platformError.h"

#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// POSIX zone rules, so the tests need no time-zone database.
const QByteArray kUtc = "UTC0"_ba;
// POSIX rule one hour east of UTC in winter and two in summer; M3.5.0 and M10.5.0/3 put the
// changes on the last Sundays of March and October, the spring one at the default 02:00 and the
// autumn one at 03:00, which in 2024 are 31 March and 27 October.
const QByteArray kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3"_ba;
// Five hours west in winter and four in summer, so the offsets in the rows below are negative.
const QByteArray kUsEast = "EST5EDT,M3.2.0,M11.1.0"_ba;
// A fixed offset with no summer time, for the half-hour case: 5 h 30 = 19800 s.
const QByteArray kIndia = "IST-5:30"_ba;
// A fixed offset for the quarter-hour case: 5 h 45 = 20700 s.
const QByteArray kNepal = "NPT-5:45"_ba;

// Builds a TDateTime as a day number plus a day fraction, so at(2024, 1, 15, 12) is the 15 January
// day plus 0.5.
TDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    return DateTime::EncodeDate(year, month, day) + DateTime::EncodeTime(hour, minute, second, msec);
}

} // namespace

class TestTimeUtils : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void utcOffset_data();
    void utcOffset();
    void utcOffsetInSkippedHour();
    void utcOffsetUnavailableRaises();
    void dateTimeToUnixSeconds_data();
    void dateTimeToUnixSeconds();
    void everySecondOfADayConvertsExactly();
    void unixSecondsToDateTime_data();
    void unixSecondsToDateTime();
    void roundTripInUtc();

private:
    // Sets TZ and then calls tzset so the C library rereads the zone; without tzset, conversions
    // could keep using the zone read earlier.
    static void setZone(const QByteArray& zone);

    // Whether TZ existed before the test, so cleanup can unset it rather than leave it set to an
    // empty value.
    bool mHadZone = false;
    QByteArray mOldZone;
};

void TestTimeUtils::setZone(const QByteArray& zone)
{
    qputenv("TZ", zone);
    tzset();
}

void TestTimeUtils::init()
{
    // Runs before each test function and records TZ as it was, since setZone changes the process
    // environment for every later test.
    mHadZone = qEnvironmentVariableIsSet("TZ");
    mOldZone = qgetenv("TZ");
}

void TestTimeUtils::cleanup()
{
    // Restores or removes TZ and puts the clock back on system time after each test, so one test's
    // zone or fixed now cannot leak into the next.
    if (mHadZone)
        qputenv("TZ", mOldZone);
    else
        qunsetenv("TZ");
    tzset();
    Clock::useSystemClock();
}

void TestTimeUtils::utcOffset_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<double>("now");
    QTest::addColumn<int>("seconds");
    QTest::newRow("UTC") << kUtc << at(2024, 1, 15, 12) << 0;
    QTest::newRow("Central Europe, winter") << kCentralEurope << at(2024, 1, 15, 12) << 3600;
    QTest::newRow("Central Europe, summer") << kCentralEurope << at(2024, 7, 15, 12) << 7200;
    // The rows straddle the changes: 01:59:59 on 31 March is still winter time, 03:00 that day is
    // summer time, and 03:00 on 27 October is winter time again.
    QTest::newRow("before the spring change") << kCentralEurope << at(2024, 3, 31, 1, 59, 59) << 3600;
    QTest::newRow("after the spring change") << kCentralEurope << at(2024, 3, 31, 3) << 7200;
    QTest::newRow("after the autumn change") << kCentralEurope << at(2024, 10, 27, 3) << 3600;
    QTest::newRow("US East, winter") << kUsEast << at(2024, 1, 15, 12) << -18000;
    QTest::newRow("US East, summer") << kUsEast << at(2024, 7, 15, 12) << -14400;
    QTest::newRow("half hour") << kIndia << at(2024, 7, 15, 12) << 19800;
    QTest::newRow("three quarters") << kNepal << at(2024, 1, 15, 12) << 20700;
}

void TestTimeUtils::utcOffset()
{
    QFETCH(QByteArray, zone);
    QFETCH(double, now);
    QFETCH(int, seconds);
    setZone(zone);
    // The offset is taken at the clock's current time, so each row fixes now to select winter or
    // summer.
    Clock::setNow(now);
    // UtcOffset gives the offset as a fraction of a day: 3600 s is 3600 / 86400 ≈ 0.0417, and
    // rounding it back to whole seconds gives the row's value.
    QCOMPARE(qRound(UtcOffset() * 86400.0), seconds);
    // The day fraction itself must match as well, not only its rounded count of seconds.
    QCOMPARE(UtcOffset(), seconds / 86400.0);
}

void TestTimeUtils::utcOffsetInSkippedHour()
{
    // 02:30 does not exist on that day; the clock may still be set there.
    setZone(kCentralEurope);
    Clock::setNow(at(2024, 3, 31, 2, 30));
    const int seconds = qRound(UtcOffset() * 86400.0);
    // Either offset is accepted, but the call must return one; the message shows the value it
    // found.
    QVERIFY2(seconds == 3600 || seconds == 7200, QByteArray::number(seconds).constData());
}

void TestTimeUtils::utcOffsetUnavailableRaises()
{
    setZone(kCentralEurope);
    Clock::setNow(1e12); // far beyond any date the zone rules describe
    try {
        UtcOffset();
        QFAIL("no error raised");
    } catch (const EPeloraError& error) {
        QCOMPARE(error.message(), u"Failed attempting to retrieve time zone information."_s);
    }
    // DateTimeToUnixSeconds goes through the same zone lookup and must raise the same text instead
    // of returning a number.
    try {
        DateTimeToUnixSeconds(1e12);
        QFAIL("no error raised");
    } catch (const EPeloraError& error) {
        QCOMPARE(error.message(), u"Failed attempting to retrieve time zone information."_s);
    }
}

void TestTimeUtils::dateTimeToUnixSeconds_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<double>("now");
    QTest::addColumn<double>("time");
    QTest::addColumn<qint64>("seconds");
    const TDateTime winter = at(2024, 1, 15, 9);
    const TDateTime summer = at(2024, 7, 15, 9);
    QTest::newRow("epoch") << kUtc << winter << at(1970, 1, 1) << qint64(0);
    QTest::newRow("UTC noon") << kUtc << winter << at(2024, 3, 1, 12) << qint64(1709294400);
    QTest::newRow("leap day, last second") << kUtc << winter << at(2000, 2, 29, 23, 59, 59)
                                           << qint64(951868799);
    // The 999 ms are dropped, not rounded, so the value stays on the whole second.
    QTest::newRow("milliseconds truncated") << kUtc << winter << at(2024, 3, 1, 12, 0, 0, 999)
                                            << qint64(1709294400);
    QTest::newRow("next whole second") << kUtc << winter << at(2024, 3, 1, 12, 0, 1) << qint64(1709294401);
    // Each row pairs a local date-time with UTC seconds: 13:00 in Central European winter is 12:00
    // UTC, 1705320000, and 14:00 in summer is also 12:00 UTC, 1721044800.
    QTest::newRow("Central Europe, winter") << kCentralEurope << winter << at(2024, 1, 15, 13)
                                            << qint64(1705320000);
    QTest::newRow("Central Europe, summer") << kCentralEurope << summer << at(2024, 7, 15, 14)
                                            << qint64(1721044800);
    // The offset comes from the date-time being converted, not from the clock's now: a July time
    // read on a January clock still subtracts two hours.
    QTest::newRow("summer time read in winter") << kCentralEurope << winter << at(2024, 7, 15, 14)
                                                << qint64(1721044800);
    QTest::newRow("winter time read in summer") << kCentralEurope << summer << at(2024, 1, 15, 13)
                                                << qint64(1705320000);
    // West of UTC the offset is added: 07:00 + 5 h in winter and 08:00 + 4 h in summer both give
    // 12:00 UTC.
    QTest::newRow("US East, winter") << kUsEast << winter << at(2024, 1, 15, 7) << qint64(1705320000);
    QTest::newRow("US East, summer") << kUsEast << summer << at(2024, 7, 15, 8) << qint64(1721044800);
    // 17:30 − 5 h 30 gives 12:00 UTC on 15 January.
    QTest::newRow("half hour") << kIndia << winter << at(2024, 1, 15, 17, 30) << qint64(1705320000);
}

void TestTimeUtils::dateTimeToUnixSeconds()
{
    QFETCH(QByteArray, zone);
    QFETCH(double, now);
    QFETCH(double, time);
    QFETCH(qint64, seconds);
    setZone(zone);
    Clock::setNow(now);
    QCOMPARE(DateTimeToUnixSeconds(time), seconds);
}

void TestTimeUtils::everySecondOfADayConvertsExactly()
{
    // Values like 12:00:00 are not exact doubles; none may fall to the second before.
    setZone(kUtc);
    const TDateTime day = at(2024, 3, 1);
    // Midnight of 1 March 2024 in UTC: the noon value 1709294400 minus 43200.
    const qint64 dayStart = 1709251200;
    for (int second = 0; second < 86400; ++second) {
        const TDateTime time = day + DateTime::EncodeTime(second / 3600, second / 60 % 60, second % 60);
        // Every second of the day, built from its hours, minutes and seconds, must convert to the
        // day start plus that second; the failure names the first one that does not.
        if (DateTimeToUnixSeconds(time) != dayStart + second)
            QFAIL(qPrintable(u"second %1 converts to %2"_s.arg(second).arg(DateTimeToUnixSeconds(time))));
    }
}

void TestTimeUtils::unixSecondsToDateTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<double>("time");
    QTest::newRow("epoch") << kUtc << qint64(0) << at(1970, 1, 1);
    QTest::newRow("one day") << kUtc << qint64(86400) << at(1970, 1, 2);
    QTest::newRow("noon") << kUtc << qint64(1709294400) << at(2024, 3, 1, 12);
    // UnixSecondsToDateTime yields UTC whatever TZ says, while DateTimeToUnixSeconds reads its
    // input as local time, so the two are inverses only in UTC.
    QTest::newRow("no zone conversion") << kCentralEurope << qint64(1709294400) << at(2024, 3, 1, 12);
    QTest::newRow("west, no zone conversion") << kUsEast << qint64(1721044800) << at(2024, 7, 15, 12);
    // Negative seconds reach back before the epoch: −43200 is noon on 31 December 1969.
    QTest::newRow("before 1970") << kUtc << qint64(-43200) << at(1969, 12, 31, 12);
}

void TestTimeUtils::unixSecondsToDateTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, seconds);
    QFETCH(double, time);
    setZone(zone);
    QCOMPARE(UnixSecondsToDateTime(seconds), time);
}

void TestTimeUtils::roundTripInUtc()
{
    // UTC is required because the two conversions treat zones differently; in any other zone the
    // round trip would shift by the offset.
    setZone(kUtc);
    const QList<qint64> values = {0, 1, 951868799, 1709294401, 4102444799};
    for (const qint64 seconds : values)
        QCOMPARE(DateTimeToUnixSeconds(UnixSecondsToDateTime(seconds)), seconds);
}

QTEST_GUILESS_MAIN(TestTimeUtils)
#include "testTimeUtils.moc"
