// The shipped calendar source against its own rules and against python3-holidays.
//
// The reference is Debian's python3-holidays 0.10.1 (run through holidayReference.py with
// /usr/bin/python3). Every public holiday it lists for a country must be a "State" row of the
// calendar for that country with the same date, and every such row must be in the reference,
// for every year from 2008 to 2050. The tables below name each legitimate difference.

#include "model/unitHoliday.h"
#include "platform/platformCodePage.h"
#include "platform/platformDateTime.h"
#include "tools/toolCalendarSource.h"
#include "support/testSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;
using TestSupport::gaussWesternEaster;

namespace {

// Cross-checks the holiday calendar loaded from the project's TSV source in three ways. First,
// each row must keep a set of structural rules. Second, rows with explicit date lists are tested
// against independent formulas and hand-checked dates. Third, public "State" rows are compared
// with dates from a Python helper script that uses the python3-holidays library. initTestCase must
// run first: it fills mCalendar and, through loadReference, either mReference or
// mReferenceProblem, which the test slots then read. The anonymous-namespace tables name the
// tolerated differences, and stateHolidaysMatchReference counts each table entry's use so that
// entries explaining nothing are reported.
constexpr int kFirstYear = 2008;
constexpr int kLastYear = 2050;
// Absolute interpreter path, used both to probe for the library and to run the helper; the skip
// message in loadReference names the same path.
const QString kPython = u"/usr/bin/python3"_s;

// Inclusive year range. Default-constructed, it covers the whole checked span; aggregate
// initialisation such as {2022, 2022} narrows it to one year.
struct Years {
    int first = kFirstYear;
    int last = kLastYear;
    // Both ends are inclusive: {2023, kLastYear} contains 2023 and 2050 but not 2022.
    bool contains(int year) const { return year >= first && year <= last; }
};

const Years kAllYears;

// The reference's class name for each country of the calendar.
const std::map<QString, QString>& referenceCountries()
{
    // Keys are the calendar's country names as split out by countriesOf. Values are the class
    // names passed to the helper script, which also key its JSON output and mReference.
    // stateHolidaysMatchReference looks up each calendar country with at(), so a country missing
    // here throws std::out_of_range.
    static const std::map<QString, QString> names = {
        {u"France"_s, u"France"_s},    {u"Germany"_s, u"Germany"_s},
        {u"Italy"_s, u"Italy"_s},      {u"Russia"_s, u"Russia"_s},
        {u"Ukraine"_s, u"Ukraine"_s},  {u"United Kingdom"_s, u"UnitedKingdom"_s},
        {u"USA"_s, u"UnitedStates"_s},
    };
    return names;
}

// Which calendar rows stand for a reference holiday name.
struct NameMapping {
    QString country;
    QString name;
    // Any of these rows may answer the reference name, but matching also needs the same date.
    // Several IDs help when one name falls on different days, as with the Russian New Year entries
    // spread over rows 3 and 150 to 155.
    std::set<int> ids;
};

const std::vector<NameMapping>& nameMappings()
{
    // Looked up by exact country and exact name, and the first matching entry wins. A reference
    // name with no entry here is reported as having no calendar row.
    static const std::vector<NameMapping> mappings = {
        {u"France"_s, u"Jour de l'an"_s, {3}},
        {u"France"_s, u"Fête du Travail"_s, {4}},
        {u"France"_s, u"Noël"_s, {5}},
        {u"France"_s, u"Lundi de Pâques"_s, {8}},
        {u"France"_s, u"Ascension"_s, {9}},
        {u"France"_s, u"Lundi de Pentecôte"_s, {10}},
        {u"France"_s, u"Assomption"_s, {11}},
        {u"France"_s, u"Toussaint"_s, {12}},
        {u"France"_s, u"Armistice 1945"_s, {18}},
        {u"France"_s, u"Fête nationale"_s, {19}},
        {u"France"_s, u"Armistice 1918"_s, {20}},

        {u"Germany"_s, u"Neujahr"_s, {3}},
        {u"Germany"_s, u"Erster Mai"_s, {4}},
        {u"Germany"_s, u"Erster Weihnachtstag"_s, {5}},
        {u"Germany"_s, u"Zweiter Weihnachtstag"_s, {6}},
        {u"Germany"_s, u"Karfreitag"_s, {7}},
        {u"Germany"_s, u"Ostermontag"_s, {8}},
        {u"Germany"_s, u"Christi Himmelfahrt"_s, {9}},
        {u"Germany"_s, u"Pfingstmontag"_s, {10}},
        {u"Germany"_s, u"Tag der Deutschen Einheit"_s, {21}},
        {u"Germany"_s, u"Reformationstag"_s, {28}},

        {u"Italy"_s, u"Capodanno"_s, {3}},
        {u"Italy"_s, u"Festa dei Lavoratori"_s, {4}},
        {u"Italy"_s, u"Natale"_s, {5}},
        {u"Italy"_s, u"Santo Stefano"_s, {6}},
        {u"Italy"_s, u"Lunedì dell'Angelo"_s, {8}},
        {u"Italy"_s, u"Assunzione della Vergine"_s, {11}},
        {u"Italy"_s, u"Tutti i Santi"_s, {12}},
        {u"Italy"_s, u"Pasqua di Resurrezione"_s, {13}},
        {u"Italy"_s, u"Epifania del Signore"_s, {29}},
        {u"Italy"_s, u"Festa della Liberazione"_s, {30}},
        {u"Italy"_s, u"Festa della Repubblica"_s, {31}},
        {u"Italy"_s, u"Immacolata Concezione"_s, {32}},

        {u"Russia"_s, u"Новый год"_s, {3, 150, 151, 152, 153, 154, 155}},
        {u"Russia"_s, u"Праздник Весны и Труда"_s, {4}},
        {u"Russia"_s, u"Православное Рождество"_s, {15}},
        {u"Russia"_s, u"День женщин"_s, {17}},
        {u"Russia"_s, u"День защитника отечества"_s, {34}},
        {u"Russia"_s, u"День Победы"_s, {35}},
        {u"Russia"_s, u"День России"_s, {36}},
        {u"Russia"_s, u"День народного единства"_s, {37}},

        {u"Ukraine"_s, u"Новий рік"_s, {3}},
        {u"Ukraine"_s, u"День праці"_s, {4}},
        {u"Ukraine"_s, u"День міжнародної солідарності трудящих"_s, {4, 43}},
        {u"Ukraine"_s, u"Різдво Христове (католицьке)"_s, {5}},
        {u"Ukraine"_s, u"Пасха (Великдень)"_s, {14}},
        {u"Ukraine"_s, u"Різдво Христове (православне)"_s, {156}},
        {u"Ukraine"_s, u"Трійця"_s, {16}},
        {u"Ukraine"_s, u"Міжнародний жіночий день"_s, {17}},
        {u"Ukraine"_s, u"День Конституції України"_s, {38}},
        {u"Ukraine"_s, u"День незалежності України"_s, {39}},
        {u"Ukraine"_s, u"День захисника України"_s, {40}},
        {u"Ukraine"_s, u"День перемоги"_s, {42}},

        {u"United Kingdom"_s, u"New Year's Day"_s, {3}},
        {u"United Kingdom"_s, u"Christmas Day"_s, {5}},
        {u"United Kingdom"_s, u"Boxing Day"_s, {6}},
        {u"United Kingdom"_s, u"Good Friday"_s, {7}},
        {u"United Kingdom"_s, u"Easter Monday [England, Wales, Northern Ireland]"_s, {8}},
        {u"United Kingdom"_s, u"May Day"_s, {44}},
        {u"United Kingdom"_s, u"Spring Bank Holiday"_s, {45}},
        {u"United Kingdom"_s, u"Late Summer Bank Holiday [England, Wales, Northern Ireland]"_s, {46}},
        {u"United Kingdom"_s, u"Summer Bank Holiday [Scotland]"_s, {47}},
        {u"United Kingdom"_s, u"New Year Holiday [Scotland]"_s, {48}},
        {u"United Kingdom"_s, u"St. Andrew's Day [Scotland]"_s, {49}},
        {u"United Kingdom"_s, u"St. Patrick's Day [Northern Ireland]"_s, {50}},
        {u"United Kingdom"_s, u"Battle of the Boyne [Northern Ireland]"_s, {51}},
        {u"United Kingdom"_s, u"Wedding of William and Catherine"_s, {52}},
        {u"United Kingdom"_s, u"Diamond Jubilee of Elizabeth II"_s, {53}},

        {u"USA"_s, u"New Year's Day"_s, {3}},
        {u"USA"_s, u"Christmas Day"_s, {5}},
        {u"USA"_s, u"Martin Luther King, Jr. Day"_s, {57}},
        {u"USA"_s, u"Washington's Birthday"_s, {58}},
        {u"USA"_s, u"Memorial Day"_s, {59}},
        {u"USA"_s, u"Independence Day"_s, {61}},
        {u"USA"_s, u"Labor Day"_s, {62}},
        {u"USA"_s, u"Columbus Day"_s, {63}},
        {u"USA"_s, u"Veterans Day"_s, {64}},
        {u"USA"_s, u"Thanksgiving"_s, {65}},
    };
    return mappings;
}

// Reference holidays the calendar deliberately does not have on that day.
struct ReferenceOnly {
    QString country; // empty: every country
    // Applied with QRegularExpression::match, so an unanchored pattern matches anywhere in the
    // name; entries anchor with ^ and $ where the whole name is meant.
    QRegularExpression name;
    // Checked against the year of the reference holiday's own date.
    Years years;
    std::function<bool(QDate)> day; // null: any day
    QString reason;
};

const std::vector<ReferenceOnly>& referenceOnly()
{
    // An entry absorbs a reference holiday when the holiday falls in the entry's years and matches
    // its country (or the country is empty), its name pattern and its day predicate. The first
    // such entry is counted as used, and the holiday is then not compared at all.
    static const std::vector<ReferenceOnly> exceptions = {
        {{},
         QRegularExpression(u"\\(Observed\\)$"_s),
         kAllYears,
         nullptr,
         u"substitute days off are not days to congratulate on; the calendar lists the holiday's own day"_s},
        {u"Ukraine"_s,
         QRegularExpression(u"^Різдво Христове \\(православне\\)$"_s),
         {2024, kLastYear},
         nullptr,
         u"7 January is no public holiday since the reform of July 2023 (the old reference predates it)"_s},
        {u"Ukraine"_s,
         QRegularExpression(u"^День перемоги$"_s),
         {2024, kLastYear},
         nullptr,
         u"9 May gave way to 8 May, Day of Remembrance and Victory, by the law of May 2023"_s},
        {u"Ukraine"_s,
         QRegularExpression(u"^День захисника України$"_s),
         {2023, kLastYear},
         nullptr,
         u"Defenders Day moved from 14 October to 1 October in 2023"_s},
        {u"United Kingdom"_s,
         QRegularExpression(u"^Spring Bank Holiday$"_s),
         {2022, 2022},
         nullptr,
         u"the 2022 spring bank holiday moved to 2 June for the Platinum Jubilee"_s},
    };
    return exceptions;
}

// Calendar public holidays the reference does not know in those years.
struct CalendarOnly {
    QString country;
    // Calendar row ID, compared with THoliday::ID of a State row that found no reference holiday.
    int id;
    Years years;
    QString reason;
};

const std::vector<CalendarOnly>& calendarOnly()
{
    // Consulted only for State rows that have a date in the year and matched no reference holiday;
    // each hit counts the entry as used.
    static const std::vector<CalendarOnly> exceptions = {
        {u"Italy"_s, 33, {2026, kLastYear}, u"4 October is a public holiday again since 2026"_s},
        {u"Ukraine"_s, 40, {2023, kLastYear}, u"Defenders Day on 1 October since 2023"_s},
        {u"Ukraine"_s, 41, {2022, kLastYear}, u"Day of Ukrainian Statehood, a public holiday since 2022"_s},
        {u"Ukraine"_s, 42, {2024, kLastYear}, u"8 May replaced 9 May in 2024"_s},
        {u"United Kingdom"_s, 45, {2022, 2022}, u"spring bank holiday on 2 June 2022"_s},
        {u"United Kingdom"_s, 54, {2022, 2022}, u"Platinum Jubilee bank holiday"_s},
        {u"United Kingdom"_s,
         55,
         {2022, 2022},
         u"bank holiday for the State Funeral of Queen Elizabeth II"_s},
        {u"United Kingdom"_s, 56, {2023, 2023}, u"bank holiday for the coronation of King Charles III"_s},
        {u"USA"_s, 60, {2021, kLastYear}, u"Juneteenth, a federal holiday since 2021"_s},
    };
    return exceptions;
}

// Rows marked "State" that are not public holidays of one of their countries in those years.
struct NotStateIn {
    QString country;
    // Row ID whose date in these years is dropped before the comparison, as if the row were not
    // public in this country.
    int id;
    Years years;
    QString reason;
};

const std::vector<NotStateIn>& notStateIn()
{
    // Checked before rows are compared, and only for rows with a valid date in the year. An entry
    // whose row never has a date in its years therefore stays unused and is reported.
    static const std::vector<NotStateIn> exceptions = {
        {u"Ukraine"_s, 5, {kFirstYear, 2016}, u"25 December is a Ukrainian public holiday since 2017"_s},
        {u"France"_s, 13, kAllYears, u"Easter Sunday is a public holiday in Italy only"_s},
        {u"Germany"_s, 13, kAllYears,
         u"Easter Sunday is a public holiday in Italy only (and in Brandenburg)"_s},
        {u"United Kingdom"_s, 13, kAllYears, u"Easter Sunday is a public holiday in Italy only"_s},
        {u"USA"_s, 13, kAllYears, u"Easter Sunday is a public holiday in Italy only"_s},
        {u"Russia"_s, 14, kAllYears,
         u"Orthodox Easter is a public holiday in Ukraine, a church feast in Russia"_s},
        {u"Russia"_s, 16, kAllYears, u"Trinity is a public holiday in Ukraine, a church feast in Russia"_s},
        {u"Germany"_s, 17, kAllYears,
         u"Women's Day is a public holiday of Berlin and Mecklenburg-Vorpommern only"_s},
        {u"Italy"_s, 17, kAllYears, u"Women's Day is observed in Italy, not a public holiday"_s},
        {u"USA"_s, 50, kAllYears, u"St. Patrick's Day is a public holiday in Northern Ireland only"_s},
        {u"Germany"_s, 22, kAllYears, u"regional; the reference without a state lists none"_s},
        {u"Germany"_s, 23, kAllYears, u"regional; the reference without a state lists none"_s},
        {u"Germany"_s, 24, kAllYears, u"regional; the reference without a state lists none"_s},
        {u"Germany"_s, 25, kAllYears, u"regional; the nationwide day of 2017 is its own row"_s},
        {u"Germany"_s, 26, kAllYears, u"regional; the reference without a state lists none"_s},
        {u"Germany"_s, 27, kAllYears, u"regional; the reference without a state lists none"_s},
    };
    return exceptions;
}

// Rows that begin after 2008: no date before the year given, a date in every year from it.
const std::map<int, int>& startYears()
{
    // Each key must be a visible row (checked in invariants) and agree with its listDefinitions
    // lambda. For example, row 40 has no date up to 2014 and a date from 2015, matching the
    // lambda's y >= 2015 branch.
    static const std::map<int, int> years = {{33, 2026}, {40, 2015}, {41, 2022}, {60, 2021}};
    return years;
}

QDate weekdayFrom(QDate first, int isoWeekday)
{
    // Days to move forward to the requested ISO weekday (1 Monday to 7 Sunday), 0 when first
    // already is one. From weekday 5 towards weekday 3 the step is (3 - 5 + 7) % 7 = 5.
    return first.addDays((isoWeekday - first.dayOfWeek() + 7) % 7);
}

QDate lastWeekdayOfMonth(int year, int month, int isoWeekday)
{
    // Built from daysInMonth, so February gets 28 or 29 as the year requires.
    const QDate last(year, month, QDate(year, month, 1).daysInMonth());
    // Steps back from the month's last day: if it is weekday 4 and Monday (1) is wanted, (4 - 1 +
    // 7) % 7 = 3 days back.
    return last.addDays(-((last.dayOfWeek() - isoWeekday + 7) % 7));
}

QDate onlyIn(int year, QDate day)
{
    // For one-off rows: the fixed date in its own year, and a null QDate in every other year.
    // dateIn returns the same null value when a row has no date, so the two compare equal.
    return day.year() == year ? day : QDate();
}

// What each row with an explicit date list stands for, computed without the list.
const std::map<int, std::function<QDate(int)>>& listDefinitions()
{
    // Keys must be exactly the rows whose rule is a comma list; explicitListsAreWellFormed
    // enforces both directions. listRowsFollowTheirDefinition compares each lambda with the row in
    // every year of the range, and a null QDate means the row must have no date that year.
    static const std::map<int, std::function<QDate(int)>> definitions = {
        {27, [](int y) { return weekdayFrom(QDate(y, 11, 16), 3); }},
        {28, [](int y) { return onlyIn(y, QDate(2017, 10, 31)); }},
        {33, [](int y) { return y >= 2026 ? QDate(y, 10, 4) : QDate(); }},
        {40, [](int y) { return y >= 2023   ? QDate(y, 10, 1)
                                : y >= 2015 ? QDate(y, 10, 14)
                                            : QDate(); }},
        {41, [](int y) { return y >= 2024   ? QDate(y, 7, 15)
                                : y >= 2022 ? QDate(y, 7, 28)
                                            : QDate(); }},
        {42, [](int y) { return y >= 2024 ? QDate(y, 5, 8) : QDate(y, 5, 9); }},
        {43, [](int y) { return y <= 2017 ? QDate(y, 5, 2) : QDate(); }},
        {156, [](int y) { return y <= 2023 ? QDate(y, 1, 7) : QDate(); }},
        {44, [](int y) { return y == 2020 ? QDate(2020, 5, 8) : weekdayFrom(QDate(y, 5, 1), 1); }},
        {45,
         [](int y) {
             // Years where the list departs from the usual rule are tested before the formula, so
             // the last-Monday date is never produced for them.
             if (y == 2012) return QDate(2012, 6, 4);
             if (y == 2022) return QDate(2022, 6, 2);
             // Default case: the last Monday (weekday 1) of May, found by stepping back from its
             // 31st.
             return lastWeekdayOfMonth(y, 5, 1);
         }},
        {52, [](int y) { return onlyIn(y, QDate(2011, 4, 29)); }},
        {53, [](int y) { return onlyIn(y, QDate(2012, 6, 5)); }},
        {54, [](int y) { return onlyIn(y, QDate(2022, 6, 3)); }},
        {55, [](int y) { return onlyIn(y, QDate(2022, 9, 19)); }},
        {56, [](int y) { return onlyIn(y, QDate(2023, 5, 8)); }},
        {60, [](int y) { return y >= 2021 ? QDate(y, 6, 19) : QDate(); }},
        {71, [](int y) { return weekdayFrom(QDate(y, 11, 27), 7); }},
        {86,
         [](int y) {
             // Last Sunday of May. When it coincides with the Sunday 49 days after western Easter,
             // the row moves to the first Sunday of June instead.
             const QDate last = lastWeekdayOfMonth(y, 5, 7);
             return last == gaussWesternEaster(y).addDays(49) ? weekdayFrom(QDate(y, 6, 1), 7) : last;
         }},
        {122, [](int y) { return weekdayFrom(QDate(y, 5, 1), 7).addDays(2); }},
    };
    return definitions;
}

QStringList countriesOf(const THoliday& holiday)
{
    // The country field is a comma-and-space separated list after code-page conversion. Empty
    // pieces are dropped, so an empty field gives an empty list, which invariants rejects.
    return CodePage::wideFromAnsi(holiday.Countries).split(u", "_s, Qt::SkipEmptyParts);
}

bool hasCategory(const THoliday& holiday, const char* word)
{
    // Compares whole space-separated words of the category, so a row must carry the word itself,
    // not merely a longer word containing it.
    return holiday.Category.split(' ').contains(QByteArray(word));
}

QDate dateIn(const THoliday& holiday, int year)
{
    // A non-positive TDateTime is treated as no date in that year and becomes a null QDate, the
    // same value the list definitions and onlyIn use for absence.
    const TDateTime value = HolidayDate(holiday.Rule, year);
    return value > 0 ? DateTime::ToQDate(value) : QDate();
}

QString describe(const THoliday& holiday)
{
    // List rules are summarised instead of printed in full, keeping failure messages to one
    // readable line.
    const QString rule =
        holiday.Rule.contains(',') ? u"explicit dates"_s : CodePage::wideFromAnsi(holiday.Rule);
    return u"%1 \"%2\" (%3)"_s.arg(holiday.ID).arg(holiday.Title, rule);
}

// One entry of the helper's JSON output, kept only after its date parsed as valid.
struct ReferenceHoliday {
    QDate date;
    QString name;
};

} // namespace

// QtTest fixture. initTestCase loads both data sources into the members, and the slots then only
// read them. Each data-driven slot has a _data companion that supplies one row per ID or per
// country.
class TestCalendarCrossCheck : public QObject {
    Q_OBJECT

private:
    // Parsed once from holidays.tsv under PELORA_SOURCE_DIR.
    THolidayList mCalendar;
    std::map<QString, std::vector<ReferenceHoliday>> mReference; // by reference class name
    // Non-empty when the Python library is missing; then only the reference comparison is skipped,
    // and the other slots still run.
    QString mReferenceProblem;

    void loadReference();

private slots:
    void initTestCase();
    void invariants();
    void everyYearHasItsDate();
    void explicitListsAreWellFormed();
    void listRowsFollowTheirDefinition_data();
    void listRowsFollowTheirDefinition();
    void knownDates_data();
    void knownDates();
    void stateHolidaysMatchReference_data();
    void stateHolidaysMatchReference();
};

void TestCalendarCrossCheck::initTestCase()
{
    QString error;
    // The source path is fixed at build time through PELORA_SOURCE_DIR; on failure,
    // ReadCalendarSource's error text becomes the failure message.
    QVERIFY2(ReadCalendarSource(QStringLiteral(PELORA_SOURCE_DIR "/resources/holidays/holidays.tsv"),
                                mCalendar, error),
             qPrintable(error));
    // A floor that catches a file read into an almost empty list.
    QVERIFY(mCalendar.Count() > 100);
    // Runs after the calendar is loaded. A failed check inside it returns from the helper and is
    // recorded as a failure of initTestCase.
    loadReference();
}

void TestCalendarCrossCheck::loadReference()
{
    QProcess probe;
    // Probes by importing the module, so a missing library sets mReferenceProblem and lets the
    // comparison skip instead of failing.
    probe.start(kPython, {u"-c"_s, u"import holidays"_s});
    // Waits up to 60 seconds; a timeout, a crash or a non-zero exit all count as not installed.
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        mReferenceProblem = u"python3-holidays is not installed for /usr/bin/python3"_s;
        return;
    }
    // The helper receives the script path, the first and last year, then one class name per
    // country in the map's key order.
    QStringList arguments = {QStringLiteral(PELORA_SOURCE_DIR "/tests/integration/holidayReference.py"),
                             QString::number(kFirstYear), QString::number(kLastYear)};
    for (const auto& [country, referenceName] : referenceCountries())
        arguments << referenceName;
    QProcess process;
    process.start(kPython, arguments);
    // A 120 second limit, so a hung helper fails the setup instead of blocking the run.
    QVERIFY2(process.waitForFinished(120000), "the reference helper did not finish");
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAllStandardError().constData());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(process.readAllStandardOutput(), &parseError);
    QVERIFY2(parseError.error == QJsonParseError::NoError, qPrintable(parseError.errorString()));
    const QJsonObject root = document.object();
    // Pins the reference version, because the exception tables describe differences from exactly
    // this output.
    QCOMPARE(root.value(u"version"_s).toString(), u"0.10.1"_s);
    for (const auto& [country, referenceName] : referenceCountries()) {
        const QJsonArray entries = root.value(referenceName).toArray();
        // Each requested class must produce at least one entry; an empty or missing array fails
        // with the class name as the message.
        QVERIFY2(!entries.isEmpty(), qPrintable(referenceName));
        for (const QJsonValue& entry : entries) {
            // Dates must be ISO strings; anything else yields an invalid QDate and fails the next
            // check.
            const QDate date = QDate::fromString(entry[u"date"_s].toString(), Qt::ISODate);
            QVERIFY(date.isValid());
            // Stored under the reference class name, the key stateHolidaysMatchReference looks up.
            mReference[referenceName].push_back({date, entry[u"name"_s].toString()});
        }
    }
}

void TestCalendarCrossCheck::invariants()
{
    // Duplicates are detected through the flag insert returns; the set is reused below to look for
    // a private row.
    std::set<qint32> ids;
    std::set<QString> titles;
    for (int i = 0; i < mCalendar.Count(); ++i) {
        const THoliday& holiday = *mCalendar.Item(i);
        const QString what = describe(holiday);
        // IDs start at 3, as do all IDs used in the tables above.
        QVERIFY2(holiday.ID >= 3, qPrintable(what));
        QVERIFY2(ids.insert(holiday.ID).second, qPrintable(u"ID used twice: "_s + what));
        // The Name field must be the decimal text of the ID: ID 42 must have Name "42".
        QCOMPARE(holiday.Name, QByteArray::number(holiday.ID));
        // Titles are compared lower-cased, so two rows differing only in letter case count as
        // duplicates.
        QVERIFY2(titles.insert(holiday.Title.toLower()).second, qPrintable(u"title used twice: "_s + what));
        QVERIFY2(!countriesOf(holiday).isEmpty(), qPrintable(u"no country: "_s + what));
        QVERIFY2(holiday.Sex.isEmpty() || holiday.Sex == "Male" || holiday.Sex == "Female", qPrintable(what));
        // contains finds Private anywhere in the category bytes; the next check then demands it be
        // the whole category.
        if (holiday.Category.contains("Private")) {
            QVERIFY2(holiday.Category == "Private",
                     qPrintable(u"Private combined with other words: "_s + what));
            QVERIFY2(IsPrivateHoliday(holiday), qPrintable(what));
            QVERIFY2(holiday.Rule.isEmpty(), qPrintable(u"a private holiday has no common date: "_s + what));
            QCOMPARE(holiday.Hidden, 0);
        } else {
            QVERIFY2(!holiday.Rule.isEmpty(), qPrintable(u"no rule: "_s + what));
        }
        // Only public holidays may be hidden; everyYearHasItsDate relaxes the every-year rule for
        // hidden rows.
        if (holiday.Hidden != 0)
            QVERIFY2(hasCategory(holiday, HolidayCategory::State),
                     qPrintable(u"hidden but not a past public holiday: "_s + what));
    }
    // At least one private row must exist. ById cannot miss here, because every ID in the set came
    // from the calendar itself.
    QVERIFY(std::any_of(ids.begin(), ids.end(),
                        [&](qint32 id) { return IsPrivateHoliday(*mCalendar.ById(id)); }));
    // Rows with a start year must exist and be visible. everyYearHasItsDate skips its per-year
    // check for hidden rows, so a hidden row would never have its start year tested.
    for (const auto& [id, year] : startYears())
        QVERIFY2(mCalendar.ById(id) && mCalendar.ById(id)->Hidden == 0, qPrintable(QString::number(id)));
}

void TestCalendarCrossCheck::everyYearHasItsDate()
{
    QStringList problems;
    for (int i = 0; i < mCalendar.Count(); ++i) {
        const THoliday& holiday = *mCalendar.Item(i);
        // Private rows have no rule and so no date; they are left out.
        if (IsPrivateHoliday(holiday)) continue;
        const auto start = startYears().find(holiday.ID);
        int datedYears = 0;
        for (int year = kFirstYear; year <= kLastYear; ++year) {
            const TDateTime value = HolidayDate(holiday.Rule, year);
            const bool dated = value > 0;
            datedYears += dated ? 1 : 0;
            // A rule evaluated for a year must give a date inside that year, not one spilling into
            // a neighbouring year.
            if (dated && DateTime::YearOf(value) != year)
                problems
                    << u"%1: %2 lies outside %3"_s.arg(describe(holiday), DateTime::Format(value)).arg(year);
            if (holiday.Hidden != 0) continue; // a past holiday: dated in some years only
            // Visible rows need a date in every year from their start year (or from kFirstYear)
            // and none before it. For example, row 60 with start 2021 must be undated in 2020 and
            // dated in 2021.
            const bool expected = start == startYears().end() || year >= start->second;
            if (dated != expected)
                problems << u"%1 in %2: %3"_s.arg(describe(holiday))
                                .arg(year)
                                .arg(dated ? u"a date before it began"_s : u"no date"_s);
        }
        // Hidden rows escape the per-year rule but still need at least one dated year in the
        // range.
        if (datedYears == 0) problems << u"%1 never has a date"_s.arg(describe(holiday));
    }
    // Problems are gathered across all rows, so one run lists every failure at once.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

// Every item of a list is a real date of 2008 to 2050, years rising, so none is silently skipped.
void TestCalendarCrossCheck::explicitListsAreWellFormed()
{
    // Exactly two-digit day and month and a four-digit year; single-digit forms fail the match.
    static const QRegularExpression itemPattern(u"^(\\d\\d)\\.(\\d\\d)\\.(\\d{4})$"_s);
    int lists = 0;
    for (int i = 0; i < mCalendar.Count(); ++i) {
        const THoliday& holiday = *mCalendar.Item(i);
        const QString rule = CodePage::wideFromAnsi(holiday.Rule);
        // A comma anywhere marks the rule as an explicit list; other rules are left to the formula
        // and known-date checks.
        if (!rule.contains(u',')) continue;
        ++lists;
        // Each list row needs a formula in listDefinitions to be compared against.
        QVERIFY2(listDefinitions().count(holiday.ID) == 1,
                 qPrintable(u"a list without a definition: "_s + describe(holiday)));
        int previousYear = 0;
        // A trailing comma yields an empty last item: "dd.mm.yyyy," splits into two items, the
        // second empty. An empty item anywhere else still fails the pattern.
        const QStringList items = rule.split(u',');
        for (int item = 0; item < items.size(); ++item) {
            // Items are trimmed, so spaces after commas are accepted.
            const QString text = items[item].trimmed();
            if (text.isEmpty() && item == items.size() - 1)
                continue; // the comma that makes a single date a list
            const auto match = itemPattern.match(text);
            QVERIFY2(match.hasMatch(), qPrintable(u"%1: item \"%2\""_s.arg(describe(holiday), text)));
            // The QDate constructor yields an invalid date for impossible combinations such as day
            // 31 in month 2, which the pattern alone would accept.
            const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
            QVERIFY2(date.isValid(), qPrintable(u"%1: item \"%2\""_s.arg(describe(holiday), text)));
            // Strictly rising years allow at most one date per year and keep items in order. The
            // range check keeps every item inside the years the other slots examine.
            QVERIFY2(date.year() > previousYear && date.year() <= kLastYear && date.year() >= kFirstYear,
                     qPrintable(u"%1: item \"%2\" out of order or range"_s.arg(describe(holiday), text)));
            previousYear = date.year();
        }
    }
    // The per-row lookup, equal counts and the unique IDs checked in invariants together mean
    // every definition belongs to exactly one list row.
    QCOMPARE(static_cast<size_t>(lists), listDefinitions().size());
}

void TestCalendarCrossCheck::listRowsFollowTheirDefinition_data()
{
    QTest::addColumn<int>("id");
    // One data row per definition, named by its ID.
    for (const auto& [id, definition] : listDefinitions())
        QTest::addRow("%d", id) << id;
}

void TestCalendarCrossCheck::listRowsFollowTheirDefinition()
{
    QFETCH(int, id);
    const THoliday* holiday = mCalendar.ById(id);
    QVERIFY(holiday);
    // Both sides are compared in every year. Two null QDates are equal, so a year the list leaves
    // out must also be a year where the formula gives no date.
    for (int year = kFirstYear; year <= kLastYear; ++year)
        QVERIFY2(dateIn(*holiday, year) == listDefinitions().at(id)(year),
                 qPrintable(u"%1 in %2: %3"_s.arg(describe(*holiday))
                                .arg(year)
                                .arg(dateIn(*holiday, year).toString(Qt::ISODate))));
}

// Dates looked up in published calendars, for rows the reference does not cover.
void TestCalendarCrossCheck::knownDates_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QDate>("date");
    // Each data row is named by ID and ISO date, so a failing case can be identified from its
    // name.
    const auto row = [](int id, QDate date) {
        QTest::addRow("%d %s", id, qPrintable(date.toString(Qt::ISODate))) << id << date;
    };
    row(14, QDate(2024, 5, 5));   // Orthodox Easter
    row(16, QDate(2024, 6, 23));  // Trinity
    row(23, QDate(2024, 5, 30));  // Corpus Christi
    row(27, QDate(2024, 11, 20)); // Repentance and Prayer Day
    row(27, QDate(2025, 11, 19));
    row(66, QDate(2024, 2, 14)); // Ash Wednesday
    row(67, QDate(2024, 3, 24)); // Palm Sunday
    row(68, QDate(2024, 3, 28)); // Maundy Thursday
    row(69, QDate(2024, 5, 19)); // Pentecost
    row(71, QDate(2024, 12, 1)); // Advent
    row(71, QDate(2025, 11, 30));
    row(76, QDate(2024, 3, 17)); // Forgiveness Sunday
    row(77, QDate(2024, 4, 28)); // Orthodox Palm Sunday
    row(78, QDate(2024, 5, 3));  // Orthodox Good Friday
    row(79, QDate(2024, 6, 13)); // Orthodox Ascension
    row(85, QDate(2024, 5, 12)); // Mother's Day
    row(86, QDate(2024, 5, 26)); // Mother's Day (France)
    row(86, QDate(2020, 6, 7));
    row(87, QDate(2024, 3, 10));   // Mothering Sunday
    row(88, QDate(2024, 11, 24));  // Mother's Day (Russia)
    row(89, QDate(2024, 6, 16));   // Father's Day
    row(90, QDate(2024, 5, 9));    // Father's Day (Germany)
    row(92, QDate(2021, 10, 17));  // Father's Day (Russia)
    row(101, QDate(2024, 5, 16));  // Vyshyvanka Day
    row(104, QDate(2024, 2, 12));  // Rose Monday
    row(105, QDate(2024, 2, 13));  // Shrove Tuesday
    row(111, QDate(2024, 11, 10)); // Remembrance Sunday
    row(116, QDate(2024, 9, 12));  // Programmer's Day, leap year
    row(116, QDate(2025, 9, 13));
    row(117, QDate(2024, 7, 26)); // System Administrator Appreciation Day
    row(121, QDate(2024, 10, 6)); // Teacher's Day (Ukraine)
    row(122, QDate(2023, 5, 9));  // National Teacher Day
    row(122, QDate(2024, 5, 7));
    row(124, QDate(2024, 6, 16)); // Medical Worker's Day (Russia)
    row(125, QDate(2024, 7, 21)); // Medical Worker's Day (Ukraine)
    row(126, QDate(2024, 8, 11)); // Builder's Day
    row(127, QDate(2024, 8, 25)); // Miner's Day
    row(128, QDate(2024, 8, 4));  // Railway Workers' Day
    row(140, QDate(2024, 7, 28)); // Navy Day (Russia)
    row(141, QDate(2024, 7, 7));  // Navy Day (Ukraine)
}

void TestCalendarCrossCheck::knownDates()
{
    QFETCH(int, id);
    QFETCH(QDate, date);
    const THoliday* holiday = mCalendar.ById(id);
    QVERIFY(holiday);
    // Only the date's own year is evaluated; a row with no date that year yields a null QDate and
    // fails the comparison.
    QCOMPARE(dateIn(*holiday, date.year()), date);
}

void TestCalendarCrossCheck::stateHolidaysMatchReference_data()
{
    QTest::addColumn<QString>("country");
    // One data row per country the calendar knows; each must have an entry in referenceCountries.
    for (const QString& country : CalendarCountries())
        QTest::newRow(qPrintable(country)) << country;
}

void TestCalendarCrossCheck::stateHolidaysMatchReference()
{
    QFETCH(QString, country);
    // Skipped rather than failed when the Python library was missing at setup.
    if (!mReferenceProblem.isEmpty()) QSKIP(qPrintable(mReferenceProblem));
    const QString referenceName = referenceCountries().at(country);
    // The helper must have returned data for this country's class.
    QVERIFY(mReference.count(referenceName));

    std::map<const void*, int> uses; // exception entry -> how often it explained a difference
    // Keys of uses are addresses of entries in the function-local static tables. Those addresses
    // stay fixed for the program's life, so the counts identify entries across every year of this
    // country's run.
    const auto notState = [&](int id, int year) {
        for (const NotStateIn& entry : notStateIn()) {
            // The first entry matching country, ID and year wins and is counted.
            if (entry.country == country && entry.id == id && entry.years.contains(year)) {
                ++uses[&entry];
                return true;
            }
        }
        return false;
    };
    const auto onlyInReference = [&](const ReferenceHoliday& holiday) {
        for (const ReferenceOnly& entry : referenceOnly()) {
            // An empty country applies the entry to every country, and a null day predicate
            // accepts any date.
            if ((entry.country.isEmpty() || entry.country == country) &&
                entry.years.contains(holiday.date.year()) && entry.name.match(holiday.name).hasMatch() &&
                (!entry.day || entry.day(holiday.date))) {
                ++uses[&entry];
                return true;
            }
        }
        return false;
    };
    const auto onlyInCalendar = [&](int id, int year) {
        for (const CalendarOnly& entry : calendarOnly()) {
            if (entry.country == country && entry.id == id && entry.years.contains(year)) {
                ++uses[&entry];
                return true;
            }
        }
        return false;
    };
    // Returns the IDs of the first mapping with this country and exact name, or an empty set when
    // there is none.
    const auto mappedIds = [&](const QString& name) {
        for (const NameMapping& mapping : nameMappings()) {
            if (mapping.country == country && mapping.name == name) return mapping.ids;
        }
        return std::set<int>();
    };

    QStringList problems;
    // Each year is compared separately, so calendar rows and reference holidays pair up only
    // within the same year.
    for (int year = kFirstYear; year <= kLastYear; ++year) {
        struct StateRow {
            const THoliday* holiday;
            QDate date;
            bool matched;
        };
        std::vector<StateRow> rows;
        for (int i = 0; i < mCalendar.Count(); ++i) {
            const THoliday& holiday = *mCalendar.Item(i);
            // Only rows whose category has the State word and whose country list names this
            // country take part.
            if (!hasCategory(holiday, HolidayCategory::State) || !countriesOf(holiday).contains(country))
                continue;
            const QDate date = dateIn(holiday, year);
            // Because of the short-circuit, notState runs only for rows dated this year, so an
            // exception is counted only when it actually removes a date.
            if (date.isValid() && !notState(holiday.ID, year)) rows.push_back({&holiday, date, false});
        }
        for (const ReferenceHoliday& reference : mReference[referenceName]) {
            // Reference holidays of other years, and those absorbed by a referenceOnly entry, are
            // passed over.
            if (reference.date.year() != year || onlyInReference(reference)) continue;
            const std::set<int> ids = mappedIds(reference.name);
            if (ids.empty()) {
                problems << u"%1: no calendar row stands for \"%2\""_s.arg(
                    reference.date.toString(Qt::ISODate), reference.name);
                continue;
            }
            // Any listed row with one of the mapped IDs on the same date satisfies the reference
            // holiday. An already matched row may satisfy a second reference name, as with the two
            // Ukrainian names that both map to row 4.
            auto row = std::find_if(rows.begin(), rows.end(), [&](const StateRow& candidate) {
                return ids.count(candidate.holiday->ID) && candidate.date == reference.date;
            });
            if (row == rows.end()) {
                problems << u"%1: \"%2\" has no public holiday of the calendar on that day"_s.arg(
                    reference.date.toString(Qt::ISODate), reference.name);
                continue;
            }
            // Marks the row so the final pass does not report it as missing from the reference.
            row->matched = true;
        }
        for (const StateRow& row : rows) {
            // An unmatched row is acceptable only through a calendarOnly entry for its ID and
            // year.
            if (!row.matched && !onlyInCalendar(row.holiday->ID, year))
                problems << u"%1: %2 is not in the reference"_s.arg(row.date.toString(Qt::ISODate),
                                                                    describe(*row.holiday));
        }
    }
    // An exception that explains nothing is out of date.
    for (const NotStateIn& entry : notStateIn()) {
        // Entries for other countries are checked when their own country's data row runs.
        if (entry.country == country && !uses.count(&entry))
            problems << u"unused exception: row %1 not a public holiday (%2)"_s.arg(entry.id).arg(
                entry.reason);
    }
    for (const ReferenceOnly& entry : referenceOnly()) {
        // The check needs an exact country match, so entries with an empty country, such as the
        // Observed pattern, are never reported here even when unused.
        if (entry.country == country && !uses.count(&entry))
            problems << u"unused exception: %1 (%2)"_s.arg(entry.name.pattern(), entry.reason);
    }
    for (const CalendarOnly& entry : calendarOnly()) {
        if (entry.country == country && !uses.count(&entry))
            problems << u"unused exception: row %1 only in the calendar (%2)"_s.arg(entry.id).arg(
                entry.reason);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

// Creates a QCoreApplication rather than a GUI application, since the slots need no widgets.
QTEST_GUILESS_MAIN(TestCalendarCrossCheck)
#include "testCalendarCrossCheck.moc"
