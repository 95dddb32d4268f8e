// The date rule language, the Easter tables and fixing the calendar's dates at load.

#include "data/unitStreams.h"
#include "model/unitHoliday.h"
#include "platform/platformDateTime.h"
#include "support/testSupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::gaussWesternEaster;

namespace {

// Returns the serial date number for the day, the same value HolidayDate and the table columns
// use, so rows can compare with exact equality.
TDateTime date(int year, int month, int day)
{
    return DateTime::EncodeDate(year, month, day);
}

// Julian Easter after Gauss (M = 15, N = 6), carried into the Gregorian calendar through the
// Julian day number of the Julian calendar date.
QDate gaussOrthodoxEaster(int year)
{
    const int a = year % 19;
    const int b = year % 4;
    const int c = year % 7;
    const int d = (19 * a + 15) % 30;
    const int e = (2 * b + 4 * c + 6 * d + 6) % 7;
    int month = 3;
    // The Julian Easter date is counted from 22 March. For 2008, a=13, b=0, c=6, d=22 and e=1, so
    // day 45 rolls over to 14 April in the Julian calendar.
    int day = 22 + d + e;
    if (day > 31) {
        month = 4;
        day -= 31;
    }
    // Month is only ever 3 or 4 here, so shift is always 0, and m is 0 for March or 1 for April.
    const int shift = (14 - month) / 12;
    const qint64 y = year + 4800 - shift;
    const qint64 m = month + 12 * shift - 3;
    // This is the Julian day number of a Julian calendar date. QDate reads it in the Gregorian
    // calendar, which turns the 2008 example into 27 April, matching the table rows.
    const qint64 julianDay = day + (153 * m + 2) / 5 + 365 * y + y / 4 - 32083;
    return QDate::fromJulianDay(julianDay);
}

// Makes a record whose name is the ID as text and whose Date is the given stale value, so a test
// can see whether loading replaced it.
THoliday* holiday(qint32 id, const QByteArray& rule, TDateTime staleDate)
{
    auto* record = new THoliday;
    record->ID = id;
    record->Name = QByteArray::number(id);
    record->Title = u"Holiday %1"_s.arg(id);
    record->Rule = rule;
    record->Date = staleDate;
    return record;
}

void saveCalendar(const QString& path, const QList<QByteArray>& rules, bool keepBackup = false)
{
    THolidayList list;
    // IDs start at 3 and count up once per rule, and every record is stored with the same stale
    // date 12345.0.
    qint32 id = 3;
    for (const QByteArray& rule : rules)
        list.Add(holiday(id++, rule, 12345.0));
    // With KeepBackup true the save also writes the backup copies; the default false writes the
    // main file only.
    list.KeepBackup = keepBackup;
    list.SaveToFile(path);
}

} // namespace

class TestHolidayDate : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void holidayDate_data();
    void holidayDate();
    void negativeYearMeansThisYear();
    void nthWeekdayOfMonth_data();
    void nthWeekdayOfMonth();
    void westernEasterCheckRows_data();
    void westernEasterCheckRows();
    void orthodoxEasterCheckRows_data();
    void orthodoxEasterCheckRows();
    void easterAgreesWithGauss();
    void easterOutsideItsYears_data();
    void easterOutsideItsYears();

    void datesAtLoad_data();
    void datesAtLoad();
    void missingFileLeavesCalendarEmpty();
    void busyListIsLeftAlone();
    void damagedFileKeepsEarlierHolidaysWithFreshDates();
    void loadIgnoresBackupCopy();
};

// Runs after each test function and puts the real clock back, since several tests fix the time
// with Clock::setNow.
void TestHolidayDate::cleanup()
{
    Clock::useSystemClock();
}

void TestHolidayDate::holidayDate_data()
{
    // An expected value of -1 means the rule gives no date. The weekday rules give 0 instead when
    // their count or weekday cannot be met.
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<int>("year");
    QTest::addColumn<double>("expected");

    // Day of the year.
    QTest::newRow("day 1") << "1"_ba << 2010 << date(2010, 1, 1);
    // A plain number is the day of the year, so day 60 is 29 February in a leap year and 1 March
    // otherwise.
    QTest::newRow("day 60 leap") << "60"_ba << 2012 << date(2012, 2, 29);
    QTest::newRow("day 60 common") << "60"_ba << 2011 << date(2011, 3, 1);
    QTest::newRow("day 256 2009") << "256"_ba << 2009 << date(2009, 9, 13);
    QTest::newRow("day 256 2012") << "256"_ba << 2012 << date(2012, 9, 12);
    // Days beyond the year's end run on into the following years. Day 800 from 2010 passes the 365
    // days of 2010 and the 365 of 2011, leaving day 70 of 2012, which is 10 March.
    QTest::newRow("day 366 common runs over") << "366"_ba << 2011 << date(2012, 1, 1);
    QTest::newRow("day 800 runs over") << "800"_ba << 2010 << date(2012, 3, 10);
    QTest::newRow("day signed") << "+32"_ba << 2010 << date(2010, 2, 1);
    // Zero, negative, non-numeric, empty and out-of-range numbers give -1, as does any day number
    // in year 0.
    QTest::newRow("zero") << "0"_ba << 2010 << -1.0;
    QTest::newRow("negative") << "-5"_ba << 2010 << -1.0;
    QTest::newRow("letters") << "abc"_ba << 2010 << -1.0;
    QTest::newRow("empty") << QByteArray() << 2010 << -1.0;
    QTest::newRow("beyond 32 bits") << "4294967297"_ba << 2010 << -1.0;
    QTest::newRow("day in year 0") << "5"_ba << 0 << -1.0;

    // Lists of explicit dates.
    QTest::newRow("list second item") << "07.01.2009,27.01.2010,"_ba << 2010 << date(2010, 1, 27);
    // A rule containing a comma is a list of dd.mm.yyyy items, with blanks around each item
    // trimmed. The item whose year matches gives the date.
    QTest::newRow("list first item") << "07.01.2009,27.01.2010,"_ba << 2009 << date(2009, 1, 7);
    QTest::newRow("list no item of the year") << "07.01.2009,27.01.2010,"_ba << 2011 << -1.0;
    QTest::newRow("list blanks around items") << " 07.01.2009 ,  27.01.2010 "_ba << 2010 << date(2010, 1, 27);
    QTest::newRow("single date with comma") << "25.12.2024,"_ba << 2024 << date(2024, 12, 25);
    // Without a comma the same text is not read as a list and yields -1.
    QTest::newRow("single date without comma") << "07.01.2009"_ba << 2009 << -1.0;
    // Items not in the exact dd.mm.yyyy form are skipped and the search goes on. This covers a
    // one-digit day, wrong separators and a non-numeric year.
    QTest::newRow("short item skipped") << "7.01.2010,27.01.2010"_ba << 2010 << date(2010, 1, 27);
    QTest::newRow("wrong separators skipped") << "27-01-2010,28.01.2010"_ba << 2010 << date(2010, 1, 28);
    QTest::newRow("year not a number skipped") << "01.01.201x,02.01.2010"_ba << 2010 << date(2010, 1, 2);
    // The first item of the year decides even when its date does not exist. Here 31 April gives
    // -1, and the valid 30 April after it is never tried.
    QTest::newRow("first item of the year decides") << "31.04.2010,30.04.2010"_ba << 2010 << -1.0;
    QTest::newRow("day not a number") << "aa.01.2010,"_ba << 2010 << -1.0;
    // Likewise, a non-numeric day in an item of the year ends the search with -1.
    QTest::newRow("day not a number, later item") << "aa.01.2010,02.01.2010"_ba << 2010 << -1.0;
    QTest::newRow("two items of the year") << "07.01.2010,08.01.2010"_ba << 2010 << date(2010, 1, 7);
    QTest::newRow("list 29 February leap") << "29.02.2011,29.02.2012"_ba << 2012 << date(2012, 2, 29);
    QTest::newRow("list 29 February common") << "29.02.2011,29.02.2012"_ba << 2011 << -1.0;
    // The comma check comes before the Easter and day number forms, so "1,5" is read as a list
    // with no usable item.
    QTest::newRow("comma wins over easter") << "easter, 01.01.2010"_ba << 2010 << date(2010, 1, 1);
    QTest::newRow("comma wins over day number") << "1,5"_ba << 2010 << -1.0;

    // Fixed days.
    QTest::newRow("8.3") << "8.3"_ba << 2009 << date(2009, 3, 8);
    // Two numbers joined by a dot are a day and a month, and a day missing from that year's month
    // gives -1.
    QTest::newRow("29.2 common") << "29.2"_ba << 2009 << -1.0;
    QTest::newRow("29.2 leap") << "29.2"_ba << 2012 << date(2012, 2, 29);
    QTest::newRow("31.4") << "31.4"_ba << 2010 << -1.0;
    // Blanks around each part are allowed.
    QTest::newRow("blanks around parts") << " 8 . 3 "_ba << 2009 << date(2009, 3, 8);
    QTest::newRow("month 13") << "8.13"_ba << 2009 << -1.0;
    QTest::newRow("month not a number") << "8.x"_ba << 2009 << -1.0;
    QTest::newRow("no day") << ".3"_ba << 2009 << -1.0;
    // The dot form is tried before Easter, so "easter.1" is a failed day and month, not an Easter
    // rule.
    QTest::newRow("dot wins over easter") << "easter.1"_ba << 2010 << -1.0;

    // The n-th weekday of a month.
    QTest::newRow("first Sunday of May") << "1.7.5"_ba << 2010 << date(2010, 5, 2);
    // Three parts are count, weekday and month. Weekday 1 is Monday through 7 for Sunday, and
    // count 0 means the last such day of the month; 31 May 2010 is both the last and the fifth
    // Monday.
    QTest::newRow("last Monday of May") << "0.1.5"_ba << 2010 << date(2010, 5, 31);
    QTest::newRow("fifth Monday of May") << "5.1.5"_ba << 2010 << date(2010, 5, 31);
    // A count or weekday that cannot be met gives 0. A bad month, an extra part or a non-numeric
    // count gives -1.
    QTest::newRow("fifth Monday of February") << "5.1.2"_ba << 2010 << 0.0;
    QTest::newRow("fourth Thursday of November") << "4.4.11"_ba << 2011 << date(2011, 11, 24);
    QTest::newRow("last Sunday of February") << "0.7.2"_ba << 2010 << date(2010, 2, 28);
    QTest::newRow("blanks in parts") << " 1 . 7 . 5 "_ba << 2010 << date(2010, 5, 2);
    QTest::newRow("negative count") << "-1.1.5"_ba << 2010 << 0.0;
    QTest::newRow("weekday 8") << "1.8.5"_ba << 2010 << 0.0;
    QTest::newRow("last weekday 8") << "0.8.5"_ba << 2010 << 0.0;
    QTest::newRow("weekday month 13") << "1.1.13"_ba << 2010 << -1.0;
    QTest::newRow("weekday month 0") << "1.1.0"_ba << 2010 << -1.0;
    QTest::newRow("month part with a dot") << "1.7.5.2"_ba << 2010 << -1.0;
    QTest::newRow("count not a number") << "x.7.5"_ba << 2010 << -1.0;
    QTest::newRow("weekday in year 0") << "1.7.5"_ba << 0 << -1.0;

    // Easter.
    QTest::newRow("easter is Orthodox") << "easter"_ba << 2008 << date(2008, 4, 27);
    // "easter" in any case means Orthodox Easter. A 'w' anywhere in the rule switches to Western
    // Easter, as in "western easter".
    QTest::newRow("Easter capitalised") << "Easter"_ba << 2008 << date(2008, 4, 27);
    QTest::newRow("EASTER") << "EASTER"_ba << 2008 << date(2008, 4, 27);
    QTest::newRow("easter w") << "easter w"_ba << 2008 << date(2008, 3, 23);
    QTest::newRow("EASTER W") << "EASTER W"_ba << 2008 << date(2008, 3, 23);
    QTest::newRow("w anywhere") << "western easter"_ba << 2016 << date(2016, 3, 27);
    QTest::newRow("both 2011 Orthodox") << "easter"_ba << 2011 << date(2011, 4, 24);
    QTest::newRow("both 2011 Western") << "easter w"_ba << 2011 << date(2011, 4, 24);
    // A number after '+' or '-' shifts the date by that many days. Western Easter 2009 fell on 12
    // April, and +50 gives 1 June.
    QTest::newRow("Western Pentecost Monday") << "easter w + 50"_ba << 2009 << date(2009, 6, 1);
    QTest::newRow("Orthodox Palm Sunday") << "easter - 7"_ba << 2009 << date(2009, 4, 12);
    QTest::newRow("offset without blanks") << "easter w+49"_ba << 2024 << date(2024, 5, 19);
    QTest::newRow("Western Good Friday") << "easter w - 2"_ba << 2024 << date(2024, 3, 29);
    // When a '-' is present it supplies the offset. Orthodox Easter 2009 was 19 April, so "+ 10 -
    // 3" gives 16 April.
    QTest::newRow("minus wins over plus") << "easter + 10 - 3"_ba << 2009 << date(2009, 4, 16);
    // An offset that is not a number, or is missing, counts as 0.
    QTest::newRow("offset not a number") << "easter + x"_ba << 2009 << date(2009, 4, 19);
    QTest::newRow("offset missing") << "easter w +"_ba << 2009 << date(2009, 4, 12);
    // Outside the Easter tables the base is -1 and the offset is still added to it, so -1 + 10
    // gives 9 and -1 - 2 gives -3.
    QTest::newRow("easter 2051") << "easter"_ba << 2051 << -1.0;
    QTest::newRow("easter + 10 in 2051") << "easter + 10"_ba << 2051 << 9.0;
    QTest::newRow("easter w - 2 in 2007") << "easter w - 2"_ba << 2007 << -3.0;
    // Without the whole word "easter" the rule gives -1.
    QTest::newRow("no easter word") << "east w + 1"_ba << 2010 << -1.0;
}

void TestHolidayDate::holidayDate()
{
    QFETCH(QByteArray, rule);
    QFETCH(int, year);
    QFETCH(double, expected);
    const TDateTime result = HolidayDate(rule, year);
    // The check uses exact equality on the double values. The failure message shows each value
    // both as a number and as a formatted date.
    QVERIFY2(result == expected, qPrintable(u"%1 (%2) instead of %3 (%4)"_s.arg(result)
                                                .arg(DateTime::Format(result))
                                                .arg(expected)
                                                .arg(DateTime::Format(expected))));
}

// A negative year stands for the current year from the clock, so -1 and -2013 both give 2013 here.
// Year 0 still gives -1.
void TestHolidayDate::negativeYearMeansThisYear()
{
    Clock::setNow(date(2013, 6, 1) + 0.5);
    QCOMPARE(HolidayDate("8.3", -1), date(2013, 3, 8));
    QCOMPARE(HolidayDate("easter w", -2013), date(2013, 3, 31));
    QCOMPARE(HolidayDate("8.3", 0), -1.0);
}

// Calls the same weekday search directly. Here every failure returns 0, a bad month included.
void TestHolidayDate::nthWeekdayOfMonth_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("weekday");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<double>("expected");

    QTest::newRow("first Monday on the 1st") << 1 << 1 << 1 << 2024 << date(2024, 1, 1);
    QTest::newRow("first Sunday") << 1 << 7 << 1 << 2024 << date(2024, 1, 7);
    QTest::newRow("fifth Thursday, leap February") << 5 << 4 << 2 << 2024 << date(2024, 2, 29);
    QTest::newRow("fifth Thursday, common February") << 5 << 4 << 2 << 2023 << 0.0;
    QTest::newRow("last Sunday, leap February") << 0 << 7 << 2 << 2024 << date(2024, 2, 25);
    QTest::newRow("last Saturday on the 31st") << 0 << 6 << 8 << 2024 << date(2024, 8, 31);
    QTest::newRow("third Wednesday") << 3 << 3 << 11 << 2024 << date(2024, 11, 20);
    QTest::newRow("weekday 0") << 1 << 0 << 5 << 2024 << 0.0;
    QTest::newRow("last weekday 0") << 0 << 0 << 5 << 2024 << 0.0;
    QTest::newRow("negative n") << -1 << 1 << 5 << 2024 << 0.0;
    QTest::newRow("month 13") << 1 << 1 << 13 << 2024 << 0.0;
}

void TestHolidayDate::nthWeekdayOfMonth()
{
    QFETCH(int, n);
    QFETCH(int, weekday);
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(double, expected);
    QCOMPARE(NthWeekdayOfMonth(n, weekday, month, year), expected);
}

void TestHolidayDate::westernEasterCheckRows_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<double>("expected");
    QTest::newRow("2008") << 2008 << date(2008, 3, 23);
    QTest::newRow("2011") << 2011 << date(2011, 4, 24);
    QTest::newRow("2016") << 2016 << date(2016, 3, 27);
    QTest::newRow("2019") << 2019 << date(2019, 4, 21);
    QTest::newRow("2038") << 2038 << date(2038, 4, 25);
    QTest::newRow("2050") << 2050 << date(2050, 4, 10);
}

void TestHolidayDate::westernEasterCheckRows()
{
    QFETCH(int, year);
    QFETCH(double, expected);
    QCOMPARE(WesternEaster(year), expected);
    QCOMPARE(HolidayDate("easter w", year), expected);
}

void TestHolidayDate::orthodoxEasterCheckRows_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<double>("expected");
    QTest::newRow("2008") << 2008 << date(2008, 4, 27);
    QTest::newRow("2010") << 2010 << date(2010, 4, 4);
    QTest::newRow("2013") << 2013 << date(2013, 5, 5);
    QTest::newRow("2016") << 2016 << date(2016, 5, 1);
    QTest::newRow("2040") << 2040 << date(2040, 5, 6);
    QTest::newRow("2050") << 2050 << date(2050, 4, 17);
}

void TestHolidayDate::orthodoxEasterCheckRows()
{
    QFETCH(int, year);
    QFETCH(double, expected);
    QCOMPARE(OrthodoxEaster(year), expected);
    QCOMPARE(HolidayDate("easter", year), expected);
}

// Every year in the table range is checked against independent Gauss computations. Each Easter
// must also fall on a Sunday (ISO day 7) at midnight.
void TestHolidayDate::easterAgreesWithGauss()
{
    for (int year = kFirstEasterYear; year <= kLastEasterYear; ++year) {
        QCOMPARE(DateTime::ToQDate(WesternEaster(year)), gaussWesternEaster(year));
        QCOMPARE(DateTime::ToQDate(OrthodoxEaster(year)), gaussOrthodoxEaster(year));
        QCOMPARE(DateTime::ToQDate(WesternEaster(year)).dayOfWeek(), 7);
        QCOMPARE(DateTime::ToQDate(OrthodoxEaster(year)).dayOfWeek(), 7);
        QCOMPARE(DateTime::TimeOf(WesternEaster(year)), 0.0);
    }
}

// 2007 and 2051 lie just beyond the years the check rows cover, and 1900, 0 and -1 are further
// out. Unlike HolidayDate, these functions do not take a negative year as the current one.
void TestHolidayDate::easterOutsideItsYears_data()
{
    QTest::addColumn<int>("year");
    QTest::newRow("2007") << 2007;
    QTest::newRow("2051") << 2051;
    QTest::newRow("1900") << 1900;
    QTest::newRow("0") << 0;
    QTest::newRow("-1") << -1;
}

void TestHolidayDate::easterOutsideItsYears()
{
    QFETCH(int, year);
    QCOMPARE(WesternEaster(year), -1.0);
    QCOMPARE(OrthodoxEaster(year), -1.0);
}

// Loading recomputes each date from its rule as the next occurrence from now. Today still counts,
// even late in the day, and a date that has already passed moves to next year's.
void TestHolidayDate::datesAtLoad_data()
{
    QTest::addColumn<double>("now");
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<double>("expected");

    const TDateTime tenthOfDecember = date(2010, 12, 10) + 0.5;
    QTest::newRow("passed: next year") << tenthOfDecember << "1.12"_ba << date(2011, 12, 1);
    QTest::newRow("on the day: this year") << date(2010, 12, 1) + 0.99 << "1.12"_ba << date(2010, 12, 1);
    QTest::newRow("ahead: this year") << tenthOfDecember << "24.12"_ba << date(2010, 12, 24);
    // At the very end of 31 December, a rule for 1 January already points into the next year.
    QTest::newRow("new year's eve") << date(2010, 12, 31) + 0.999 << "1.1"_ba << date(2011, 1, 1);
    // Western Easter 2010 has passed by 10 December, so next year's, 24 April 2011, is taken.
    QTest::newRow("easter passed") << tenthOfDecember << "easter w"_ba << date(2011, 4, 24);
    // When neither this year nor next yields a date, the stored value is the rule's failure value:
    // -1, or 0 for the weekday form.
    QTest::newRow("easter beyond its years") << date(2050, 12, 10) << "easter w"_ba << -1.0;
    QTest::newRow("no date twice") << tenthOfDecember << "abc"_ba << -1.0;
    QTest::newRow("no weekday twice") << tenthOfDecember << "5.1.2"_ba << 0.0;
    // The 2010 item has passed, so the item for 2011 is used.
    QTest::newRow("list with next year")
        << tenthOfDecember << "01.02.2010,01.02.2011,"_ba << date(2011, 2, 1);
    // A record with no rule gets -1.
    QTest::newRow("private without rule") << tenthOfDecember << QByteArray() << -1.0;
}

void TestHolidayDate::datesAtLoad()
{
    QFETCH(double, now);
    QFETCH(QByteArray, rule);
    QFETCH(double, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"holidays.dat"_s);
    // The first rule, 8 March, has already passed at every time these rows use, so it must move to
    // next year, as the last check expects.
    saveCalendar(path, {"8.3", rule});

    Clock::setNow(now);
    THolidayList list;
    // A complete file loads with true, and the stale date 12345.0 written by saveCalendar is
    // replaced in both records.
    QVERIFY(LoadHolidayCalendar(list, path));
    QCOMPARE(list.Count(), 2);
    QCOMPARE(list.Item(1)->Rule, rule);
    QCOMPARE(list.Item(1)->Date, expected);
    QCOMPARE(list.Item(0)->Date, date(DateTime::YearOf(now) + 1, 3, 8));
}

// A missing file makes the load fail and clears any holidays already in the list.
void TestHolidayDate::missingFileLeavesCalendarEmpty()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    THolidayList list;
    list.Add(holiday(3, "1.1", 0));
    QVERIFY(!LoadHolidayCalendar(list, dir.filePath(u"holidays.dat"_s)));
    QCOMPARE(list.Count(), 0);
}

void TestHolidayDate::busyListIsLeftAlone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"holidays.dat"_s);
    saveCalendar(path, {"1.1", "2.1"});
    THolidayList list;
    list.Add(holiday(9, "1.1", 777.0));
    // Each flag is set alone, and the load must refuse without touching the list. The flag is
    // cleared before the checks so the next pass tests the other flag.
    for (bool* flag : {&list.Loading, &list.Saving}) {
        *flag = true;
        QVERIFY(!LoadHolidayCalendar(list, path));
        *flag = false;
        QCOMPARE(list.Count(), 1);
        QCOMPARE(list.Item(0)->ID, 9);
        QCOMPARE(list.Item(0)->Date, 777.0);
    }
}

// The holidays before a damaged record stay, and never keep the dates stored in the file.
void TestHolidayDate::damagedFileKeepsEarlierHolidaysWithFreshDates()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"holidays.dat"_s);
    saveCalendar(path, {"8.3", "9.5", "12.6"});
    const QByteArray bytes = TestSupport::readFile(path);
    // The last three bytes are cut off, and the two holidays before the cut must still load.
    TestSupport::writeFile(path, bytes.left(bytes.size() - 3));

    // On 1 April 2012, 8 March has passed and moves to 2013, while 9 May is still ahead in 2012.
    Clock::setNow(date(2012, 4, 1));
    THolidayList list;
    // The load reports failure yet keeps what it read, and the Loading flag is cleared again
    // afterwards.
    QVERIFY(!LoadHolidayCalendar(list, path));
    QCOMPARE(list.Count(), 2);
    QCOMPARE(list.Item(0)->Date, date(2013, 3, 8));
    QCOMPARE(list.Item(1)->Date, date(2012, 5, 9));
    QVERIFY(!list.Loading);
}

// The calendar is read from the file itself even when the list keeps backups elsewhere.
void TestHolidayDate::loadIgnoresBackupCopy()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"holidays.dat"_s);
    saveCalendar(path, {"1.1"}, true);  // main file, matching ".crc" and ".bkp"
    // The second save has KeepBackup false, so the backup copy from the first save is left beside
    // the newer main file.
    saveCalendar(path, {"2.1", "3.1"}); // a new main file only
    QVERIFY(QFile::exists(path + u".bkp"_s));

    Clock::setNow(date(2015, 1, 1));
    THolidayList list;
    list.KeepBackup = true;
    // The two records of the newer main file must come back. On 1 January 2015, rule "2.1" gives 2
    // January 2015.
    QVERIFY(LoadHolidayCalendar(list, path));
    QCOMPARE(list.Count(), 2);
    QCOMPARE(list.Item(0)->Date, date(2015, 1, 2));
    // Loading leaves the list's KeepBackup setting as it was.
    QVERIFY(list.KeepBackup);
}

QTEST_GUILESS_MAIN(TestHolidayDate)
#include "testHolidayDate.moc"
