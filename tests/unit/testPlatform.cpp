// The code page conversions, the date-time values with the replaceable clock, and giving freed
// memory back.

#include "platform/platformCodePage.h"
#include "platform/platformDateTime.h"
#include "platform/platformMemory.h"

#include <QFile>
#include <QTest>

#include <memory>
#include <vector>

#include <unistd.h>

using namespace Qt::StringLiterals;

// Tests the code page conversions between QString and single-byte text, the date-time values
// counted in days from day zero (30 December 1899), the clock that can be fixed or follow the
// system, and ReleaseFreeMemory. QTest runs cleanup after every test function, which sets code
// page 1252 and the system clock back, so a page or a fixed clock set by one test never reaches
// the next. Tests whose name ends in _data fill a table, and QTest runs the test of the same name
// without _data once per row. Each row's values are fetched by column name.
class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // unmappableBecomesQuestionMark and unsupportedPageIsRefused both assume 1252 is the
        // current page, so this reset lets them run in any order.
        CodePage::setAnsiCodePage(1252);
        Clock::useSystemClock();
    }

    void conversions_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Each row is checked in both directions, text to bytes and bytes back to text, under the
        // row's code page.
        QTest::newRow("1252 letters and euro") << 1252 << u"K\u00F6ln \u20AC"_s << "K\xF6ln \x80"_ba;
        QTest::newRow("1251 Cyrillic") << 1251 << u"\u041F\u0440\u0438\u0432\u0435\u0442"_s
                                       << "\xCF\xF0\xE8\xE2\xE5\xF2"_ba;
        QTest::newRow("1250 Polish") << 1250 << u"\u0141\u00F3d\u017A"_s << "\xA3\xF3\x64\x9F"_ba;
        QTest::newRow("1253 Greek") << 1253 << u"\u03A9"_s << "\xD9"_ba;
    }

    void conversions()
    {
        QFETCH(int, codePage);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // The page must be accepted before the comparisons mean anything, because a refused page
        // would leave 1252 in force.
        QVERIFY(CodePage::setAnsiCodePage(codePage));
        QCOMPARE(CodePage::ansiCodePage(), codePage);
        QCOMPARE(CodePage::ansiFromWide(text), bytes);
        QCOMPARE(CodePage::wideFromAnsi(bytes), text);
    }

    void unmappableBecomesQuestionMark()
    {
        // Under 1252 the Cyrillic letter has no byte, so only it becomes '?' and its neighbours
        // pass through unchanged.
        QCOMPARE(CodePage::ansiFromWide(u"a\u041Fb"_s), "a?b"_ba);
        // The character outside the Basic Multilingual Plane is two UTF-16 units in the QString,
        // yet it must give a single byte.
        QCOMPARE(CodePage::ansiFromWide(u"\U0001F600"_s), "?"_ba); // one character, one "?"
        // A lone high surrogate is not a whole character, and it too becomes '?'.
        QCOMPARE(CodePage::ansiFromWide(QString(QChar(0xD800))), "?"_ba);
    }

    void everyByteSurvivesTheRoundTrip()
    {
        // For each of these nine pages, all 256 byte values must decode to text and encode back to
        // the same bytes.
        for (int page : {1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
            QVERIFY(CodePage::setAnsiCodePage(page));
            // Leaving the bytes uninitialized is fine, because the loop below writes every one of
            // them.
            QByteArray all(256, Qt::Uninitialized);
            for (int i = 0; i < 256; ++i)
                all[i] = static_cast<char>(i);
            QCOMPARE(CodePage::ansiFromWide(CodePage::wideFromAnsi(all)), all);
        }
    }

    void unsupportedPageIsRefused()
    {
        // The refusal leaves the current page unchanged, so 1252, set by cleanup, is still
        // reported.
        QVERIFY(!CodePage::setAnsiCodePage(437));
        QCOMPARE(CodePage::ansiCodePage(), 1252);
    }

    void pageForLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("page");
        QTest::newRow("Russian") << u"ru"_s << 1251;
        QTest::newRow("Ukrainian") << u"uk"_s << 1251;
        QTest::newRow("Polish") << u"pl"_s << 1250;
        QTest::newRow("Greek") << u"el"_s << 1253;
        QTest::newRow("Turkish") << u"tr"_s << 1254;
        QTest::newRow("Hebrew") << u"he"_s << 1255;
        QTest::newRow("Persian") << u"fa"_s << 1256;
        QTest::newRow("Latvian") << u"lv"_s << 1257;
        QTest::newRow("Vietnamese") << u"vi"_s << 1258;
        QTest::newRow("German") << u"de"_s << 1252;
        // A language code with no entry falls back to 1252, the same page German gets.
        QTest::newRow("unknown") << u"xx"_s << 1252;
    }

    void pageForLanguage()
    {
        QFETCH(QString, language);
        QFETCH(int, page);
        QCOMPARE(CodePage::codePageForLanguage(language), page);
    }

    void encodeAndDecode_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<double>("value");
        // Example: 1 January 1970 is 25569 days after 30 December 1899, so it encodes to 25569.0.
        QTest::newRow("day zero") << 1899 << 12 << 30 << 0.0;
        QTest::newRow("unix epoch") << 1970 << 1 << 1 << 25569.0;
        QTest::newRow("March 2009") << 2009 << 3 << 15 << 39887.0;
        QTest::newRow("leap day") << 2024 << 2 << 29 << 45351.0;
        // Dates before day zero give negative values, and they must decode back to the same date.
        QTest::newRow("before day zero") << 1899 << 12 << 29 << -1.0;
    }

    void encodeAndDecode()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(double, value);
        QCOMPARE(DateTime::EncodeDate(year, month, day), value);
        int y, m, d;
        DateTime::DecodeDate(value, y, m, d);
        QCOMPARE(QList<int>({y, m, d}), QList<int>({year, month, day}));
    }

    void invalidDatesAndTimes()
    {
        // The 42 is a sentinel: the failed Try calls below must leave result untouched.
        TDateTime result = 42;
        QVERIFY(!DateTime::TryEncodeDate(2023, 2, 29, result));
        QVERIFY(!DateTime::TryEncodeDate(2023, 13, 1, result));
        QVERIFY(!DateTime::TryEncodeTime(24, 0, 0, 0, result));
        QCOMPARE(result, 42.0);
        // EncodeDate does not fail on 31 April; it returns 0.0, the value of day zero itself.
        QCOMPARE(DateTime::EncodeDate(2023, 4, 31), 0.0);
    }

    void timeOfDay()
    {
        // The time is a fraction of a day added to the whole-day date; 18:30:15.500 is 66615.5
        // seconds, about 0.77101 of 86400.
        const TDateTime value = DateTime::EncodeDate(2009, 3, 15) + DateTime::EncodeTime(18, 30, 15, 500);
        int h, m, s, ms;
        DateTime::DecodeTime(value, h, m, s, ms);
        QCOMPARE(QList<int>({h, m, s, ms}), QList<int>({18, 30, 15, 500}));
        QCOMPARE(DateTime::DateOf(value), 39887.0);
        // Format shows whole seconds only, so the 500 ms do not appear.
        QCOMPARE(DateTime::Format(value), u"2009-03-15 18:30:15"_s);
        // Before day zero the time runs the other way: -1.25 is 29 December 1899, 06:00.
        QCOMPARE(DateTime::Combine(-1, 0.25), -1.25);
        QCOMPARE(DateTime::Format(-1.25), u"1899-12-29 06:00:00"_s);
        // DateOf keeps the integer part toward zero, giving -1 for -1.25 and not -2.
        QCOMPARE(DateTime::DateOf(-1.25), -1.0);
        // A time that rounds up to midnight belongs to the next day.
        QCOMPARE(DateTime::Format(39887.9999999999), u"2009-03-16 00:00:00"_s);
    }

    void weekdays()
    {
        // Days are numbered from 1 for Sunday to 7 for Saturday.
        QCOMPARE(DateTime::DayOfWeek(DateTime::EncodeDate(2009, 3, 15)), 1); // Sunday
        QCOMPARE(DateTime::DayOfWeek(DateTime::EncodeDate(2009, 3, 16)), 2); // Monday
        QCOMPARE(DateTime::DayOfWeek(DateTime::EncodeDate(2009, 3, 21)), 7); // Saturday
    }

    void parse()
    {
        TDateTime value = 0;
        QVERIFY(DateTime::TryParse(u"2009-03-15 18:30:15"_s, value));
        QCOMPARE(DateTime::Format(value), u"2009-03-15 18:30:15"_s);
        // A date with no time parses to a whole number, which is midnight.
        QVERIFY(DateTime::TryParse(u"2009-03-15"_s, value));
        QCOMPARE(value, 39887.0);
        // A day-first layout with dots is refused.
        QVERIFY(!DateTime::TryParse(u"15.03.2009"_s, value));
    }

    void fixedClock()
    {
        // Adding 0.5 of a day gives noon.
        const TDateTime noon = DateTime::EncodeDate(2026, 12, 24) + 0.5;
        Clock::setNow(noon);
        QVERIFY(Clock::isFixed());
        QCOMPARE(Clock::Now(), noon);
        // Today is Now with the time fraction dropped, here the 0.5.
        QCOMPARE(Clock::Today(), noon - 0.5);
        const qint64 tick = Clock::TickCount();
        Clock::advance(1.0 / 24);
        // An hour is 1/24 of a day, and the tick count must move by exactly 3,600,000 ms, so it
        // follows the fixed clock as well.
        QCOMPARE(Clock::TickCount() - tick, qint64(3600000));
        Clock::useSystemClock();
        // 1.0 / 86400 is one second in day units, the tolerance for the system clock.
        QVERIFY(qAbs(Clock::Now() - DateTime::FromQDateTime(QDateTime::currentDateTime())) < 1.0 / 86400);
    }

    // The system clock's local time follows the time zone, whatever its offset.
    void systemClockInTimeZones_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << "UTC"_ba;
        QTest::newRow("west") << "America/New_York"_ba;
        QTest::newRow("east, half hour") << "Asia/Kolkata"_ba;
    }

    void systemClockInTimeZones()
    {
        QFETCH(QByteArray, zone);
        // The old TZ is saved and put back before QVERIFY2, because a failing QVERIFY2 returns at
        // once and would otherwise leave the test's zone in place.
        const QByteArray old = qgetenv("TZ");
        qputenv("TZ", zone);
        Clock::useSystemClock();
        QTest::qWait(1100); // a new second: the offset is looked up again
        const TDateTime expected = DateTime::FromQDateTime(QDateTime::currentDateTime());
        const TDateTime now = Clock::Now();
        // A TZ that was set but empty is removed here, not restored as empty.
        if (old.isEmpty()) qunsetenv("TZ");
        else qputenv("TZ", old);
        // On failure the message shows the difference converted to seconds.
        QVERIFY2(qAbs(now - expected) < 1.0 / 86400, qPrintable(QString::number((now - expected) * 86400)));
    }

    void releaseFreeMemoryReturnsFreedPages()
    {
#if !defined(__GLIBC__)
        // QSKIP returns from the test, so the code below runs only with the GNU C library.
        QSKIP("only the GNU C library keeps freed pages");
#endif
        // Freed small blocks in the middle of the heap stay resident until given back; the last
        // block pins the heap's top so that free() alone cannot shrink it.
        constexpr int kBlocks = 64 * 1024;
        // 65536 blocks of 240 bytes hold about 15 MiB, well above the 8 MiB drop the check
        // demands.
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int i = 0; i < kBlocks; ++i) {
            blocks.emplace_back(new char[240]);
            blocks.back()[0] = char(i); // touched, so resident
        }
        // The i + 1 bound frees every block except the last one, which stays allocated.
        for (int i = 0; i + 1 < kBlocks; ++i)
            blocks[i].reset();
        const qint64 before = residentBytes();
        ReleaseFreeMemory();
        const qint64 after = residentBytes();
        // Resident size must fall by more than 8 MiB; the message reports both sizes in KiB.
        QVERIFY2(before - after > 8 * 1024 * 1024,
                 qPrintable(u"resident %1 KiB before, %2 KiB after"_s.arg(before / 1024).arg(after / 1024)));
    }

private:
    static qint64 residentBytes()
    {
        // The second field of /proc/self/statm is the count of resident pages, multiplied here by
        // the page size; -1 comes back when the file cannot be read or has fewer than two fields.
        QFile statm(u"/proc/self/statm"_s);
        if (!statm.open(QIODevice::ReadOnly)) return -1;
        const QList<QByteArray> fields = statm.readAll().split(' ');
        return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "testPlatform.moc"
