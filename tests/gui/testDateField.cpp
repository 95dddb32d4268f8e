// The date field of the editors: its format per locale, dates typed key by key (the whole date
// typed is the date taken; a day the calendar lacks is kept as text and refused), the empty
// field, and the calendar that drops down from it.

#include "ui/unitDateField.h"

#include "app/unitMessages.h"
#include "platform/platformDateTime.h"

#include <QCalendarWidget>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDateField : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        Clock::setNow(DateTime::EncodeDate(2024, 3, 10) + DateTime::EncodeTime(12, 0, 0));
    }

    void cleanupTestCase()
    {
        Clock::useSystemClock();
    }

    void formatPerLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("format");
        QTest::newRow("German") << u"de_DE"_s << u"dd.MM.yyyy"_s;
        QTest::newRow("Russian") << u"ru_RU"_s << u"dd.MM.yyyy"_s;
        QTest::newRow("US") << u"en_US"_s << u"M/d/yyyy"_s;
        QTest::newRow("British") << u"en_GB"_s << u"dd/MM/yyyy"_s;
    }

    void formatPerLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, format);
        // Two-digit years of the short formats are widened: a birthday's century matters.
        QCOMPARE(DateFieldFormat(QLocale(locale)), format);
    }

    // Day and month alone, for a birthday whose year is unknown: the year and the separator
    // beside it leave the format, wherever the year stands.
    void dayMonthFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("dayMonth");
        QTest::newRow("day first") << u"dd.MM.yyyy"_s << u"dd.MM"_s;
        QTest::newRow("month first") << u"M/d/yyyy"_s << u"M/d"_s;
        QTest::newRow("year first") << u"yyyy-MM-dd"_s << u"MM-dd"_s;
        QTest::newRow("blanks after dots") << u"d. M. yyyy"_s << u"d. M"_s;
        QTest::newRow("year first, closing dot") << u"yyyy. MM. dd."_s << u"MM. dd."_s;
        QTest::newRow("no year") << u"dd.MM"_s << u"dd.MM"_s;
    }

    void dayMonthFormat()
    {
        QFETCH(QString, format);
        QFETCH(QString, dayMonth);
        QCOMPARE(DayMonthFormat(format), dayMonth);
    }

    // With a fixed year the field reads day and month into it: 29 February stands in a leap year
    // and is no day in a common one.
    void fixedYearReadsDayAndMonth_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::newRow("plain") << 1904 << u"17.05"_s << QDate(1904, 5, 17);
        QTest::newRow("closing dot") << 1904 << u"17.5."_s << QDate(1904, 5, 17);
        QTest::newRow("leap day") << 1904 << u"29.02"_s << QDate(1904, 2, 29);
        QTest::newRow("leap day, common year") << 1903 << u"29.02"_s << QDate();
        QTest::newRow("whole date") << 1904 << u"17.05.1990"_s << QDate();
        QTest::newRow("half") << 1904 << u"17"_s << QDate();
    }

    void fixedYearReadsDayAndMonth()
    {
        QFETCH(int, year);
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        QCOMPARE(ParseDayMonthField(typed, u"dd.MM"_s, year), date);
        TDateField field;
        field.setLocale(QLocale(u"de_DE"_s));
        field.setFixedYear(year);
        QCOMPARE(field.displayFormat(), u"dd.MM"_s);
        field.setText(typed);
        QCOMPARE(field.date(), date);
        QCOMPARE(field.isValid(), date.isValid());
    }

    void typedDates_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date"); // null: no date taken
        QTest::addColumn<bool>("valid");
        QTest::newRow("leap day") << u"de_DE"_s << u"29.02.2000"_s << QDate(2000, 2, 29) << true;
        QTest::newRow("one-digit month") << u"de_DE"_s << u"29.2.2000"_s << QDate(2000, 2, 29) << true;
        QTest::newRow("Russian birthday") << u"ru_RU"_s << u"17.05.1990"_s << QDate(1990, 5, 17) << true;
        QTest::newRow("US order") << u"en_US"_s << u"12/24/1990"_s << QDate(1990, 12, 24) << true;
        QTest::newRow("US leap day") << u"en_US"_s << u"2/29/2000"_s << QDate(2000, 2, 29) << true;
        QTest::newRow("no leap year") << u"de_DE"_s << u"29.02.2001"_s << QDate() << false;
        QTest::newRow("April has 30 days") << u"de_DE"_s << u"31.04.2000"_s << QDate() << false;
        QTest::newRow("month 13") << u"de_DE"_s << u"01.13.2000"_s << QDate() << false;
        QTest::newRow("two-digit year") << u"de_DE"_s << u"29.02.00"_s << QDate() << false;
        QTest::newRow("half typed") << u"de_DE"_s << u"29.02."_s << QDate() << false;
        QTest::newRow("empty") << u"de_DE"_s << QString() << QDate() << true;
    }

    void typedDates()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        QFETCH(bool, valid);
        TDateField field;
        field.setLocale(QLocale(locale));
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        field.setFocus();
        QTest::keyClicks(&field, typed);
        // What was typed stays as typed: nothing is turned into another day.
        QCOMPARE(field.text(), typed);
        QCOMPARE(field.date(), date);
        QCOMPARE(field.isValid(), valid);
        if (!valid)
            QCOMPARE(field.invalidMessage(),
                     FormatMessage(LoadMessage("msgInvalidDate"_ba), {typed, QLocale(locale).toString(QDate(1990, 12, 31), field.displayFormat())}));
    }

    void lettersAreNotTaken()
    {
        TDateField field;
        field.setLocale(QLocale(u"de_DE"_s));
        field.show();
        field.setFocus();
        QTest::keyClicks(&field, u"1x.5y"_s);
        QCOMPARE(field.text(), u"1.5"_s);
    }

    void emptyFieldSaysSo()
    {
        TDateField field;
        field.setLocale(QLocale(u"de_DE"_s));
        field.show();
        QVERIFY(field.isEmpty());
        QVERIFY(!field.date().isValid());
        QCOMPARE(field.placeholderText(), FormatMessage(LoadMessage("msgDateNotSet"_ba), {u"31.12.1990"_s}));
        // A null date empties the field; a date shows in the field's format.
        field.setDate(QDate(1985, 7, 4));
        QCOMPARE(field.text(), u"04.07.1985"_s);
        field.setDate(QDate());
        QVERIFY(field.text().isEmpty());
        // Another locale shows the same day its way.
        field.setDate(QDate(1985, 7, 4));
        field.setLocale(QLocale(u"en_US"_s));
        QCOMPARE(field.text(), u"7/4/1985"_s);
        QCOMPARE(field.date(), QDate(1985, 7, 4));
    }

    void calendarOpensNearTheDate_data()
    {
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("opensOn");
        QTest::newRow("empty: today") << QDate() << QDate() << QDate(2024, 3, 10);
        QTest::newRow("empty: the start given") << QDate() << QDate(1994, 3, 10) << QDate(1994, 3, 10);
        QTest::newRow("the date in the field") << QDate(1971, 11, 2) << QDate(1994, 3, 10) << QDate(1971, 11, 2);
    }

    void calendarOpensNearTheDate()
    {
        QFETCH(QDate, shown);
        QFETCH(QDate, start);
        QFETCH(QDate, opensOn);
        TDateField field;
        field.setCalendarStart(start);
        field.setDate(shown);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        field.setFocus();
        QTest::keyClick(&field, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(field.calendarShown());
        QCOMPARE(field.calendar()->selectedDate(), opensOn);
        QCOMPARE(field.calendar()->yearShown(), opensOn.year());
        QCOMPARE(field.calendar()->monthShown(), opensOn.month());
        // The field keeps what it held until a day is chosen.
        QCOMPARE(field.date(), shown);
    }

    void pickingADayFillsTheField()
    {
        TDateField field;
        field.setLocale(QLocale(u"de_DE"_s));
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        field.showCalendar();
        QSignalSpy picked(&field, &TDateField::datePicked);
        emit field.calendar()->clicked(QDate(2000, 2, 29));
        QCOMPARE(field.date(), QDate(2000, 2, 29));
        QCOMPARE(field.text(), u"29.02.2000"_s);
        QVERIFY(!field.calendarShown());
        QCOMPARE(picked.size(), 1);
    }
};

QTEST_MAIN(TestDateField)
#include "testDateField.moc"
