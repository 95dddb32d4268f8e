// Window placement, column layout and sort kept in the settings: the stored formats, round
// trips, and values that do not parse.

#include "ui/unitLayout.h"

#include "data/unitOptionsList.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Exercises the functions that save window placement, header column order, widths and the sort
// indicator into a TOptionsList, and restore them. Each restore test seeds one option, calls the
// Restore function on a fresh widget or the four-column TListFixture, then checks the returned
// flag and what the widget shows. The round trips feed a Save result straight into a Restore on a
// second fixture. The data rows pin the stored formats: a window as flag|left|top|right|bottom;
// columns per visual position as the logical index plus one, negated when hidden; sort as a
// 1-based column, negated for ascending.
const QByteArray kLayout = "Layout"_ba;
const QByteArray kOrder = "Identities Order"_ba;
const QByteArray kWidth = "Identities Width"_ba;
const QByteArray kSort = "Identities Sort"_ba;

// A top-level list with four resizable columns of known widths.
struct TListFixture {
    // Four columns and no rows: only the header is used.
    QStandardItemModel model{0, 4};
    QTreeView view;

    TListFixture()
    {
        view.setModel(&model);
        // Otherwise the last section would stretch to fill the view, and its width would not stay
        // at the 80 set below.
        view.header()->setStretchLastSection(false);
        // Logical columns 0 to 3 start 50, 60, 70 and 80 wide; the expected sizes below start from
        // these.
        for (int column = 0; column < 4; ++column) view.header()->resizeSection(column, 50 + 10 * column);
    }

    // Logical index at each visual position, so {1,0,2,3} means columns 0 and 1 have swapped
    // places.
    QList<int> order() const
    {
        QList<int> logical;
        for (int position = 0; position < 4; ++position) logical.append(view.header()->logicalIndex(position));
        return logical;
    }
};

TOptionsList settingsWith(const QByteArray& key, const QByteArray& value)
{
    TOptionsList settings;
    SetOption(settings, key, value);
    return settings;
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT

private slots:
    void windowLayoutRestoresMaximisedPlacement()
    {
        QWidget window;
        window.setGeometry(10, 20, 300, 200);
        // Right and bottom are stored exclusive, so 100,100 to 800,600 becomes a 700 by 500 normal
        // geometry behind the maximised state.
        QVERIFY(RestoreWindowLayout(settingsWith(kLayout, "M|100|100|800|600"), kLayout, window));
        QVERIFY(window.windowState().testFlag(Qt::WindowMaximized));
        window.show();
        QCOMPARE(window.normalGeometry(), QRect(100, 100, 700, 500));

        TOptionsList saved;
        // A maximised window saves its normal geometry, so the stored text matches what was
        // restored.
        SaveWindowLayout(saved, kLayout, window);
        QCOMPARE(GetOption(saved, kLayout), "M|100|100|800|600"_ba);
    }

    void windowLayoutRoundTrip()
    {
        QWidget window;
        window.setGeometry(40, 60, 320, 240);
        TOptionsList settings;
        SaveWindowLayout(settings, kLayout, window);
        // 40+320 = 360 and 60+240 = 300. A normal window stores an empty flag before the four
        // sides.
        QCOMPARE(GetOption(settings, kLayout), "|40|60|360|300"_ba);

        QWidget other;
        other.setGeometry(0, 0, 100, 100);
        QVERIFY(RestoreWindowLayout(settings, kLayout, other));
        QVERIFY(!other.isMaximized());
        QCOMPARE(other.geometry(), QRect(40, 60, 320, 240));
    }

    void windowLayoutKeepsSidesThatDoNotParse_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QRect>("expected");
        // Sides that do not parse keep the window's current value. Left stays 10 and bottom stays
        // 20+180 = 200, so 10,30 to 400,200 gives 390 by 170.
        QTest::newRow("bad left and bottom") << "|x|30|400|"_ba << true << QRect(10, 30, 390, 170);
        // A flag alone reports success but leaves the geometry as it was.
        QTest::newRow("only the flag") << "M"_ba << true << QRect(10, 20, 300, 180);
        QTest::newRow("empty") << ""_ba << false << QRect(10, 20, 300, 180);
        QTest::newRow("blanks") << "   "_ba << false << QRect(10, 20, 300, 180);
        // Left 500 beyond right 100 makes an inverted rectangle, which is refused whole, as are
        // empty and blank values.
        QTest::newRow("inverted") << "|500|500|100|100"_ba << false << QRect(10, 20, 300, 180);
    }

    void windowLayoutKeepsSidesThatDoNotParse()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, restored);
        QFETCH(QRect, expected);
        QWidget window;
        window.setGeometry(10, 20, 300, 180);
        QCOMPARE(RestoreWindowLayout(settingsWith(kLayout, value), kLayout, window), restored);
        QCOMPARE(window.geometry(), expected);
    }

    void columnsRestoreOrderVisibilityAndWidths()
    {
        TListFixture list;
        TOptionsList settings;
        // By visual position: logical 1, then logical 0 hidden, then 2 and 3.
        SetOption(settings, kOrder, "2,-1,3,4");
        // Widths follow the same visual positions, so 120 goes to logical column 1 and 100 to
        // column 3.
        SetOption(settings, kWidth, "120,80,90,100");
        QVERIFY(RestoreColumns(settings, kOrder, kWidth, *list.view.header()));
        QCOMPARE(list.order(), (QList<int>{1, 0, 2, 3}));
        QVERIFY(list.view.header()->isSectionHidden(0));
        QVERIFY(!list.view.header()->isSectionHidden(1));
        QCOMPARE(list.view.header()->sectionSize(1), 120);
        QCOMPARE(list.view.header()->sectionSize(3), 100);

        // The hidden column keeps its width for when it is shown again.
        TOptionsList saved;
        SaveColumns(saved, kOrder, kWidth, *list.view.header());
        QCOMPARE(GetOption(saved, kOrder), "2,-1,3,4"_ba);
        QCOMPARE(GetOption(saved, kWidth), "120,80,90,100"_ba);
    }

    void columnsRoundTrip()
    {
        TListFixture list;
        // Visual order becomes 3, 0, 1, 2, with column 2 hidden and column 1 now 77 wide.
        list.view.header()->moveSection(3, 0);
        list.view.header()->hideSection(2);
        list.view.header()->resizeSection(1, 77);
        TOptionsList settings;
        SaveColumns(settings, kOrder, kWidth, *list.view.header());
        // Logical index plus one per visual position; the hidden column 2 is written as -3.
        QCOMPARE(GetOption(settings, kOrder), "4,1,2,-3"_ba);
        // Widths in visual order: 80 for column 3, then 50, 77 and 70.
        QCOMPARE(GetOption(settings, kWidth), "80,50,77,70"_ba);

        TListFixture other;
        QVERIFY(RestoreColumns(settings, kOrder, kWidth, *other.view.header()));
        QCOMPARE(other.order(), list.order());
        QVERIFY(other.view.header()->isSectionHidden(2));
        QCOMPARE(other.view.header()->sectionSize(1), 77);
    }

    void columnsSkipWhatDoesNotParse_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QByteArray>("widths");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QList<int>>("expectedOrder");
        QTest::addColumn<int>("width0");
        // An empty order returns false and applies no width either, so 99 never reaches column 0.
        QTest::newRow("empty order") << ""_ba << "99"_ba << false << QList<int>{0, 1, 2, 3} << 50;
        // x does not parse, and 0, 9 and -9 fall outside 1 to 4. They are skipped, yet the call
        // still reports success, and a,b sets no width.
        QTest::newRow("garbage") << "x,0,9,-9"_ba << "a,b"_ba << true << QList<int>{0, 1, 2, 3} << 50;
        // The single entry 2 puts logical column 1 first; the missing entries leave the rest in
        // order, giving {1,0,2,3}.
        QTest::newRow("short lists") << "2"_ba << ""_ba << true << QList<int>{1, 0, 2, 3} << 50;
        // zz does not parse, so position 0 keeps its 50.
        QTest::newRow("bad width") << "1,2,3,4"_ba << "zz,61"_ba << true << QList<int>{0, 1, 2, 3} << 50;
    }

    void columnsSkipWhatDoesNotParse()
    {
        QFETCH(QByteArray, order);
        QFETCH(QByteArray, widths);
        QFETCH(bool, restored);
        QFETCH(QList<int>, expectedOrder);
        QFETCH(int, width0);
        TListFixture list;
        TOptionsList settings;
        SetOption(settings, kOrder, order);
        SetOption(settings, kWidth, widths);
        QCOMPARE(RestoreColumns(settings, kOrder, kWidth, *list.view.header()), restored);
        QCOMPARE(list.order(), expectedOrder);
        QCOMPARE(list.view.header()->sectionSize(0), width0);
        // No row hides a column; -9 is out of range and hides nothing.
        for (int column = 0; column < 4; ++column) QVERIFY(!list.view.header()->isSectionHidden(column));
    }

    void widthsOnlyForResizableColumns()
    {
        TListFixture list;
        // A fixed column keeps its 50 despite the stored 150, while resizable column 1 takes 160.
        list.view.header()->setSectionResizeMode(0, QHeaderView::Fixed);
        TOptionsList settings;
        SetOption(settings, kOrder, "1,2");
        SetOption(settings, kWidth, "150,160");
        QVERIFY(RestoreColumns(settings, kOrder, kWidth, *list.view.header()));
        QCOMPARE(list.view.header()->sectionSize(0), 50);
        QCOMPARE(list.view.header()->sectionSize(1), 160);
    }

    void sortValues_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<int>("column");
        QTest::addColumn<Qt::SortOrder>("order");
        // Negative means ascending: -3 is column 2 ascending and 3 is column 2 descending.
        QTest::newRow("forward") << "-3"_ba << true << 2 << Qt::AscendingOrder;
        QTest::newRow("reverse") << "3"_ba << true << 2 << Qt::DescendingOrder;
        QTest::newRow("first reverse") << "1"_ba << true << 0 << Qt::DescendingOrder;
        // Zero, a column past the fourth, garbage and empty all return false and leave the
        // indicator set below.
        QTest::newRow("zero") << "0"_ba << false << 1 << Qt::DescendingOrder;
        QTest::newRow("beyond") << "9"_ba << false << 1 << Qt::DescendingOrder;
        QTest::newRow("garbage") << "x"_ba << false << 1 << Qt::DescendingOrder;
        QTest::newRow("empty") << ""_ba << false << 1 << Qt::DescendingOrder;
    }

    void sortValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, restored);
        QFETCH(int, column);
        QFETCH(Qt::SortOrder, order);
        TListFixture list;
        // A known starting indicator shows whether a refused value left it alone.
        list.view.header()->setSortIndicator(1, Qt::DescendingOrder);
        QCOMPARE(RestoreSort(settingsWith(kSort, value), kSort, *list.view.header()), restored);
        QCOMPARE(list.view.header()->sortIndicatorSection(), column);
        QCOMPARE(list.view.header()->sortIndicatorOrder(), order);
    }

    void sortRoundTrip_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QByteArray>("stored");
        // Column 3 ascending stores -(3+1) = -4; column 0 descending stores 1.
        QTest::newRow("forward") << 3 << Qt::AscendingOrder << "-4"_ba;
        QTest::newRow("reverse") << 0 << Qt::DescendingOrder << "1"_ba;
    }

    void sortRoundTrip()
    {
        QFETCH(int, column);
        QFETCH(Qt::SortOrder, order);
        QFETCH(QByteArray, stored);
        TListFixture list;
        list.view.header()->setSortIndicator(column, order);
        TOptionsList settings;
        SaveSort(settings, kSort, *list.view.header());
        QCOMPARE(GetOption(settings, kSort), stored);
        TListFixture other;
        QVERIFY(RestoreSort(settings, kSort, *other.view.header()));
        QCOMPARE(other.view.header()->sortIndicatorSection(), column);
        QCOMPARE(other.view.header()->sortIndicatorOrder(), order);
    }
};

QTEST_MAIN(TestLayout)
#include "testLayout.moc"
