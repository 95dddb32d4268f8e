// Dates as contact files write them: the forms read, the year-less ones, and what is refused
// with which reason.

#include "model/unitDateText.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Registers the kind enum with Qt's meta-type system, so that addColumn and QFETCH can carry it in
// each row's variant.
Q_DECLARE_METATYPE(TDateTextKind)

namespace {

// The locale only decides numeric forms that read two ways. The same "03/04/1990" is 4 March under
// the US locale, 3 April under the British one, and Ambiguous under the German one.
const QLocale kUS(QLocale::English, QLocale::UnitedStates);
const QLocale kBritish(QLocale::English, QLocale::UnitedKingdom);
const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kRussian(QLocale::Russian, QLocale::Russia);
const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);

// Passed to every parse so two-digit years settle the same on any run: "26" becomes 2026, "27"
// becomes 1927, and so a two-digit year never lands after this year.
constexpr int kThisYear = 2026;

} // namespace

// Table-driven: each row pairs a text and a locale with the kind ParseDateText must report and,
// for dated kinds, the day it must yield.
class TestDateText : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<TDateTextKind>("kind");
        QTest::addColumn<QDate>("date"); // year 2000 stands for "no year"
        using K = TDateTextKind;
        // An invalid QDate for rows whose kind carries no day; parse never compares it.
        const QDate none;

        QTest::newRow("ISO") << u"1990-05-17"_s << kGerman << K::Date << QDate(1990, 5, 17);
        QTest::newRow("ISO with time and zone") << u"1990-05-17T23:30:00Z"_s << kGerman << K::Date << QDate(1990, 5, 17);
        QTest::newRow("ISO with a blank and time") << u"1990-05-17 08:30:00"_s << kUS << K::Date << QDate(1990, 5, 17);
        QTest::newRow("ISO basic") << u"19900517"_s << kRussian << K::Date << QDate(1990, 5, 17);
        QTest::newRow("blanks around") << u"  1990-05-17 "_s << kUS << K::Date << QDate(1990, 5, 17);
        QTest::newRow("year first with slashes") << u"1990/5/7"_s << kGerman << K::Date << QDate(1990, 5, 7);
        // Year 2000 is a leap year, so a year-less 29 February can still be expressed as a valid
        // QDate for comparison.
        QTest::newRow("no year") << u"--05-17"_s << kGerman << K::NoYear << QDate(2000, 5, 17);
        QTest::newRow("no year, basic") << u"--0517"_s << kUS << K::NoYear << QDate(2000, 5, 17);
        QTest::newRow("no year, 29 February") << u"--02-29"_s << kUS << K::NoYear << QDate(2000, 2, 29);
        // A year of 1604 is read as "no year" rather than as a real date.
        QTest::newRow("no year written as 1604") << u"1604-05-17"_s << kUS << K::NoYear << QDate(2000, 5, 17);

        QTest::newRow("dots, four-digit year") << u"17.05.1990"_s << kUS << K::Date << QDate(1990, 5, 17);
        QTest::newRow("locale's dots, two-digit year") << u"01.02.90"_s << kGerman << K::Date << QDate(1990, 2, 1);
        QTest::newRow("two-digit year of this century") << u"01.02.15"_s << kGerman << K::Date << QDate(2015, 2, 1);
        QTest::newRow("two-digit year of this year") << u"01.02.26"_s << kRussian << K::Date << QDate(2026, 2, 1);
        // One past kThisYear, so the two-digit year falls back a century.
        QTest::newRow("two-digit year just ahead is last century") << u"01.02.27"_s << kRussian << K::Date << QDate(1927, 2, 1);
        QTest::newRow("single digits") << u"1.2.1990"_s << kRussian << K::Date << QDate(1990, 2, 1);
        QTest::newRow("Swedish locale") << u"1990-05-17"_s << kSwedish << K::Date << QDate(1990, 5, 17);

        QTest::newRow("US date under the US locale") << u"3/4/1990"_s << kUS << K::Date << QDate(1990, 3, 4);
        QTest::newRow("US short date, two-digit year") << u"5/17/90"_s << kUS << K::Date << QDate(1990, 5, 17);
        QTest::newRow("British date under the British locale") << u"03/04/1990"_s << kBritish << K::Date << QDate(1990, 4, 3);
        // 24 cannot be a month, so only the month-first reading fits and the locale's order does
        // not matter.
        QTest::newRow("US date under a German locale") << u"12/24/1990"_s << kGerman << K::Date << QDate(1990, 12, 24);
        QTest::newRow("US date under a British locale") << u"12/24/1990"_s << kBritish << K::Date << QDate(1990, 12, 24);
        QTest::newRow("British date under the US locale") << u"24/12/1990"_s << kUS << K::Date << QDate(1990, 12, 24);
        // Both readings are valid days and this locale prefers neither slash order, so no date is
        // chosen.
        QTest::newRow("slashes either way") << u"03/04/1990"_s << kGerman << K::Ambiguous << none;
        QTest::newRow("dashes either way") << u"03-04-1990"_s << kRussian << K::Ambiguous << none;
        // Both orders give the same day, so there is nothing to be ambiguous about.
        QTest::newRow("both ways the same day") << u"05/05/1990"_s << kGerman << K::Date << QDate(1990, 5, 5);

        QTest::newRow("English month name") << u"May 17, 1990"_s << kGerman << K::Date << QDate(1990, 5, 17);
        QTest::newRow("day before the month name") << u"17 May 1990"_s << kRussian << K::Date << QDate(1990, 5, 17);

        QTest::newRow("31 February") << u"31.02.1990"_s << kGerman << K::NoSuchDay << none;
        QTest::newRow("month 13") << u"1990-13-01"_s << kUS << K::NoSuchDay << none;
        // A recognised numeric form where neither order gives a month 1 to 12 is refused as
        // NoSuchDay, not Unknown.
        QTest::newRow("neither way a day") << u"13/13/1990"_s << kGerman << K::NoSuchDay << none;
        QTest::newRow("no year, 30 February") << u"--02-30"_s << kUS << K::NoSuchDay << none;
        // 1990 is not a leap year, so the day does not exist, unlike the year-less "--02-29" that
        // is accepted above.
        QTest::newRow("29 February of a common year") << u"29.02.1990"_s << kRussian << K::NoSuchDay << none;

        QTest::newRow("words") << u"sometime in May"_s << kUS << K::Unknown << none;
        QTest::newRow("empty") << QString() << kUS << K::Unknown << none;
        // Without the leading "--" a day and month with no year is not a recognised form.
        QTest::newRow("day and month only") << u"17/05"_s << kBritish << K::Unknown << none;
        QTest::newRow("three-digit year") << u"17.05.990"_s << kGerman << K::Unknown << none;
        QTest::newRow("mixed separators") << u"17.05/1990"_s << kGerman << K::Unknown << none;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QLocale, locale);
        QFETCH(TDateTextKind, kind);
        QFETCH(QDate, date);
        const TDateText parsed = ParseDateText(text, locale, kThisYear);
        QCOMPARE(parsed.Kind, kind);
        // Only Date and NoYear carry a day; every other kind is checked by its kind alone.
        if (kind == TDateTextKind::Date) {
            QCOMPARE(QDate(parsed.Year, parsed.Month, parsed.Day), date);
        } else if (kind == TDateTextKind::NoYear) {
            // A year-less result reports Year 0; its month and day are placed in 2000 to match the
            // row's expected date.
            QCOMPARE(parsed.Year, 0);
            QCOMPARE(QDate(2000, parsed.Month, parsed.Day), date);
        }
    }
};

// Runs the slots without a GUI application, since parsing needs only locales.
QTEST_GUILESS_MAIN(TestDateText)
#include "testDateText.moc"
