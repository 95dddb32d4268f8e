// The nearest holidays list: its model under the item model tester, the flag and category letters
// and hints, the period and country filters, the first activation's sort by "Days", the rule of
// "People...", and the selected participant handed to the congratulation.

#include "ui/unitHolidaysList.h"

#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "ui/unitListConventions.h"
#include "ui/unitMain.h"
#include "ui/unitRecordTable.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Each window test builds a main window over a temporary profile, clears the loaded participants
// and adds its own records, dated in days from kToday. It then reads what the list view's proxy
// shows after filtering and sorting. init holds the clock at noon of kToday and cleanup gives it
// back to the system, so day counts never depend on the real date. The icon and "People..." rules
// are checked on stack records without a window. The drawing tests grab the viewport to force a
// paint, which fills each record's Icons, then probe hints at pixel positions through
// listConventions.
const TDateTime kToday = DateTime::EncodeDate(2024, 3, 10);

TProjectOptions quietProject()
{
    // StartTimer is off, so no timer work of the window runs behind the test.
    TProjectOptions options;
    options.StartTimer = false;
    return options;
}

// A stack record with only the fields that HolidayIconLetters and HolidayHasPeopleChoice read.
THoliminder participant(const QByteArray& key, const QByteArray& countries, const QByteArray& category)
{
    THoliminder item;
    item.Name = key;
    item.Countries = countries;
    item.Category = category;
    return item;
}

} // namespace

class TestHolidaysList : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> mProfile;
    std::unique_ptr<TfrmMain> mWindow;

    // Page 2 shows the holidays list; rowsAddedWhileHiddenOpenAtTheTop opens on page 0 instead.
    TfrmMain& openWindow(int page = 2)
    {
        mProfile = std::make_unique<QTemporaryDir>();
        qputenv("HOME", mProfile->path().toUtf8());
        qputenv("XDG_DATA_HOME", mProfile->filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", mProfile->filePath(u"config"_s).toUtf8());
        InitializeOptions();
        mWindow = std::make_unique<TfrmMain>(quietProject());
        // The calendar's own participants are not this test's business.
        mWindow->LoadHolidaysNow();
        // The calendar is loaded at once and then cleared, so the list holds only the records a
        // test adds.
        mWindow->project()->Holiminders.Clear();
        mWindow->pcMain->setCurrentIndex(page);
        mWindow->show();
        // Lets the show and any queued work settle before a test starts adding.
        QCoreApplication::processEvents();
        return *mWindow;
    }

    THolidaysList& list() { return *mWindow->holidaysList(); }
    TProject& project() { return *mWindow->project(); }

    // The default key "12" is the one the "People..." rule treats as a public holiday.
    THoliminder* add(const QString& title, int daysAhead, const QByteArray& countries = {},
                     const QByteArray& category = {}, const QByteArray& key = "12")
    {
        auto* item = new THoliminder;
        item->Name = key;
        item->Title = title;
        // daysAhead may be negative for a day already past.
        item->Date = kToday + daysAhead;
        item->Countries = countries;
        item->Category = category;
        project().Holiminders.Add(item);
        return item;
    }

    // Titles in proxy order, so they reflect both the filters and the sort.
    QStringList shownTitles()
    {
        QStringList titles;
        const TRecordListView& view = list().ListView();
        for (int row = 0; row < view.Proxy()->rowCount(); ++row)
            titles.append(static_cast<THoliminder*>(view.RecordAt(view.Proxy()->index(row, 0)))->Title);
        return titles;
    }

    QModelIndex shownIndex(const TNamedObject* record, int column = 0)
    {
        TRecordListView& view = list().ListView();
        // The source row is mapped through the proxy, so the index follows the current sort.
        return view.Proxy()->mapFromSource(view.Model()->index(view.Model()->RowOf(record), column));
    }

private slots:
    void init() { Clock::setNow(kToday + DateTime::EncodeTime(12, 0, 0)); }

    void cleanup()
    {
        mWindow.reset();
        FinalizeOptions();
        mProfile.reset();
        Clock::useSystemClock();
    }

    // The calendar waits for the window's first paint, then comes by itself.
    void calendarLoadsAfterTheFirstPaint()
    {
        // Unlike openWindow, nothing is loaded by hand here: loading must start from the window
        // itself.
        mProfile = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", mProfile->filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", mProfile->filePath(u"config"_s).toUtf8());
        InitializeOptions();
        mWindow = std::make_unique<TfrmMain>(quietProject());
        QVERIFY(!mWindow->HolidaysLoaded());
        QCOMPARE(project().Holidays.Count(), 0);
        mWindow->show();
        // QTRY_VERIFY keeps processing events and retries until the load finishes or its timeout
        // passes.
        QTRY_VERIFY(mWindow->HolidaysLoaded());
        QVERIFY(project().Holidays.Count() > 0);
    }

    void iconLetters_data()
    {
        QTest::addColumn<QByteArray>("countries");
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<int>("country"); // the country filter's item
        QTest::addColumn<QByteArray>("letters");
        // "United Kingdom" gives the letter B, and the State category adds a lower-case s after
        // the flags.
        QTest::newRow("United Kingdom shows the British flag") << "United Kingdom"_ba << "State"_ba << 0 << "Bs"_ba;
        // Flags follow a fixed order, F G I R U B A, whatever order the countries are listed in:
        // "USA, Ukraine, France" gives FUA.
        QTest::newRow("flags in their order") << "USA, Ukraine, France"_ba << QByteArray() << 0 << "FUA"_ba;
        QTest::newRow("private exactly") << QByteArray() << "Private"_ba << 0 << "P"_ba;
        // Only "Private" with its exact case gives P; "private" gives no letter.
        QTest::newRow("private is case-sensitive") << QByteArray() << "private"_ba << 0 << ""_ba;
        QTest::newRow("professional") << "Russia"_ba << "Profession"_ba << 0 << "Rp"_ba;
        QTest::newRow("all seven and a category")
            << "France Germany Italy Russia Ukraine United Kingdom USA"_ba << "State"_ba << 0 << "FGIRUBAs"_ba;
        QTest::newRow("the filter's flag leads")
            << "France, Germany, Italy, United Kingdom, USA"_ba << "State"_ba << 7 << "AFGIBs"_ba;
        // Item 2, the Germany of the filter rows, is not among this holiday's countries, so the
        // order stays as it is.
        QTest::newRow("a filter the holiday lacks changes nothing") << "France, Italy"_ba << QByteArray() << 2
                                                                    << "FI"_ba;
    }

    void iconLetters()
    {
        QFETCH(QByteArray, countries);
        QFETCH(QByteArray, category);
        QFETCH(int, country);
        QFETCH(QByteArray, letters);
        QCOMPARE(HolidayIconLetters(participant("12", countries, category), country), letters);
    }

    void filters_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("country");
        QTest::addColumn<QStringList>("shown");
        // "today" (Germany, Austria), "six" (Italy), "seven" (United Kingdom), "past" (USA)
        QTest::newRow("today, Germany") << int(hpToday) << 2 << QStringList{u"today"_s};
        // Item 3 is Italy; its holiday is six days away, so "today" shows nothing.
        QTest::newRow("today, Italy") << int(hpToday) << 3 << QStringList();
        // The week covers -2, 0 and 6 days but not 7, so "seven" and "far" (40) are left out.
        QTest::newRow("week, all countries") << int(hpWeek) << 0 << QStringList{u"past"_s, u"six"_s, u"today"_s};
        // The month takes in 7 days as well, but still not 40.
        QTest::newRow("month, all countries")
            << int(hpMonth) << 0 << QStringList{u"past"_s, u"seven"_s, u"six"_s, u"today"_s};
        QTest::newRow("month, United Kingdom") << int(hpMonth) << 6 << QStringList{u"seven"_s};
        // The past day (-2) counts inside the week for the USA filter too.
        QTest::newRow("week, USA: past days listed") << int(hpWeek) << 7 << QStringList{u"past"_s};
    }

    void filters()
    {
        QFETCH(int, period);
        QFETCH(int, country);
        QFETCH(QStringList, shown);
        openWindow();
        add(u"today"_s, 0, "Germany, Austria");
        add(u"six"_s, 6, "Italy");
        add(u"seven"_s, 7, "United Kingdom");
        add(u"past"_s, -2, "USA");
        add(u"far"_s, 40, "Germany");
        mWindow->cbHolidaysFilter->setCurrentIndex(period);
        mWindow->cbHolidaysLanguage->setCurrentIndex(country);
        QStringList titles = shownTitles();
        // Sorted here because this test checks only which rows pass, not their order.
        titles.sort();
        QCOMPARE(titles, shown);
    }

    void firstActivationSortsByDays()
    {
        openWindow();
        // The tester checks the proxy's model rules on every change caused by the additions below.
        QAbstractItemModelTester tester(list().ListView().Proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        add(u"b"_s, 5);
        add(u"a"_s, -1);
        add(QString(), 2);
        // Section 3 is the "Days" column, and it is chosen on the list's first activation.
        QCOMPARE(mWindow->vtHolidays->header()->sortIndicatorSection(), 3);
        // By days, -1, 2 and 5 give "a", the untitled row, then "b".
        QCOMPARE(shownTitles(), (QStringList{u"a"_s, QString(), u"b"_s}));
        // Item 1 is "a", the second record added, and its Days cell shows -1.
        QCOMPARE(shownIndex(project().Holiminders.Item(1), THolidaysModel::ColumnDays).data().toString(), u"-1"_s);
        mWindow->vtHolidays->header()->setSortIndicator(0, Qt::AscendingOrder);
        // Sorted by title, the empty title comes after "a" and "b".
        QCOMPARE(shownTitles(), (QStringList{u"a"_s, u"b"_s, QString()}));
        // The additions are written to holidays.tmp once the events settle, and only once: the
        // save's own events ask for no further save.
        QFile::remove(project().Paths().Holiminders);
        // One pass of the event loop writes the additions.
        QCoreApplication::processEvents();
        QVERIFY(QFile::exists(project().Paths().Holiminders));
        QFile::remove(project().Paths().Holiminders);
        // Three further passes must write nothing, so the save does not trigger itself again.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QVERIFY(!QFile::exists(project().Paths().Holiminders));
    }

    void rowsAddedWhileHiddenOpenAtTheTop()
    {
        // A first start fills the list while another page is shown: the list must not open
        // scrolled past its nearest days, and every date must fit its column.
        openWindow(0);
        // Forty rows, 10 to 49 days ahead, then "Soon" at 11 days, added while page 0 is shown.
        for (int days = 10; days < 50; ++days) add(u"Day %1"_s.arg(days), days);
        THoliminder* last = add(u"Soon"_s, 11);
        QCoreApplication::processEvents();
        mWindow->pcMain->setCurrentIndex(2);
        QCoreApplication::processEvents();
        TRecordTable* view = mWindow->vtHolidays;
        const QString date = shownIndex(last, THolidaysModel::ColumnDate).data().toString();
        QVERIFY(!date.isEmpty());
        // What the item delegate leaves for the text between its margins.
        const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        // The date column must be wide enough for the widest text the delegate leaves between its
        // margins.
        QVERIFY2(view->header()->sectionSize(THolidaysModel::ColumnDate) - margins
                     >= view->fontMetrics().horizontalAdvance(date), qPrintable(date));
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        // At 11 days, "Soon" sorts second, so it must be in view with the scroll bar at the top.
        QVERIFY(view->viewport()->rect().contains(view->visualRect(shownIndex(last))));
    }

    void peopleChoice_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<bool>("choice");
        // Only key "12" with a category other than "Private" offers the choice.
        QTest::newRow("public holiday") << "12"_ba << "State"_ba << true;
        QTest::newRow("private holiday") << "12"_ba << "Private"_ba << false;
        QTest::newRow("birthdays") << "1"_ba << QByteArray() << false;
        QTest::newRow("key 2") << "2"_ba << QByteArray() << false;
        // A key that is not a number never offers it.
        QTest::newRow("key not a number") << "x3"_ba << QByteArray() << false;
    }

    void peopleChoice()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, category);
        QFETCH(bool, choice);
        QCOMPARE(HolidayHasPeopleChoice(participant(key, {}, category)), choice);
    }

    void flagsOfTheFilteredCountryAreDrawn()
    {
        openWindow();
        THoliminder* item = add(u"Christmas Day"_s, 3, "France, Germany, Italy, United Kingdom, USA", "State");
        TRecordTable* view = mWindow->vtHolidays;
        // Hints are turned on so the hover checks below get text back.
        SetBool(*Settings, SettingKeys::ShowHints, true);
        // Every country where the cell has room, and whole icons only.
        view->viewport()->grab();
        QCOMPARE(item->Icons, "FGIBA"_ba);
        // 3 * 24 + 10 = 82 pixels holds three whole 24-pixel icons, so places four and five become
        // spaces.
        view->horizontalHeader()->resizeSection(THolidaysModel::ColumnIcons, 3 * 24 + 10);
        view->viewport()->grab();
        QCOMPARE(item->Icons, "FGI  "_ba);
        // Narrowed to the USA, the US flag leads, and its hint is the first icon's.
        mWindow->cbHolidaysLanguage->setCurrentIndex(7);
        view->viewport()->grab();
        QCOMPARE(item->Icons, "AFG  "_ba);
        const QRect cell = view->visualRect(shownIndex(item, THolidaysModel::ColumnIcons));
        // x = 3 lies inside the first icon, the US flag.
        mWindow->listConventions()->HoverAt(view, cell.topLeft() + QPoint(3, 5));
        QCOMPARE(mWindow->listConventions()->HintText(), LoadMessage("msgHolidayInUSA"_ba));
        // The fourth place is not drawn, so it has no hint.
        mWindow->listConventions()->HoverAt(view, cell.topLeft() + QPoint(3 * 24 + 3, 5));
        QVERIFY(mWindow->listConventions()->HintText().isEmpty());
    }

    void selectionAndHints()
    {
        openWindow();
        THoliminder* item = add(u"Unity Day"_s, 1, "Germany", "State");
        // A record added to the list becomes the selected participant.
        QCOMPARE(list().SelectedParticipant(), item);
        // A public holiday: both of its dialogs are at hand; the congratulation opens for this
        // occurrence through the dialog timer.
        QVERIFY(mWindow->actCongratulate->isEnabled());
        QVERIFY(mWindow->actCheckIdentities->isEnabled());
        QList<qint32> congratulated;
        mWindow->SetCongratulationRunner([&congratulated](THoliminder& participant) {
            congratulated.append(participant.ID);
            return 0;
        });
        mWindow->actCongratulate->trigger();
        // The trigger only queues the congratulation; TimerDialogsStep is what runs it.
        QVERIFY(congratulated.isEmpty());
        mWindow->TimerDialogsStep();
        QCOMPARE(congratulated, QList<qint32>{item->ID});
        mWindow->vtHolidays->viewport()->grab();
        // Icons keeps five places: the German flag, the State category letter, then three spaces.
        QCOMPARE(item->Icons, "Gs   "_ba);
        SetBool(*Settings, SettingKeys::ShowHints, true);
        TRecordTable* view = mWindow->vtHolidays;
        const QRect cell = view->visualRect(shownIndex(item, THolidaysModel::ColumnIcons));
        // x = 27 is inside the second icon, the category letter, whose hint is the category text.
        mWindow->listConventions()->HoverAt(view, cell.topLeft() + QPoint(24 + 3, 5));
        QCOMPARE(mWindow->listConventions()->HintText(), u"State holiday"_s);
        // FindRow matches the lower-case "unity" against the title "Unity Day".
        QCOMPARE(list().ListView().RecordAt(mWindow->listConventions()->FindRow(view, u"unity"_s)), item);
        // Hidden by the period: the selection goes.
        mWindow->cbHolidaysFilter->setCurrentIndex(hpToday);
        QCOMPARE(list().SelectedParticipant(), nullptr);
    }
};

QTEST_MAIN(TestHolidaysList)
#include "testHolidaysList.moc"
