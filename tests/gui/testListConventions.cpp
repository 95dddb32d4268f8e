// What the main window's lists share: the wheel scrolls the active list under the pointer without
// the focus and is used up everywhere in the window, typing searches the visible rows (with the
// one-second gap, anywhere in the text, in the code page's letters), cut-off texts and icons show
// a hint that TimerHint takes away, and the pop-up's text view follows the skin.

#include "ui/unitListConventions.h"

#include "app/unitOptions.h"
#include "platform/platformCodePage.h"
#include "platform/platformDateTime.h"
#include "support/testSupport.h"
#include "ui/unitDlgNotifications.h"
#include "ui/unitMain.h"
#include "ui/unitSkins.h"
#include "ui/unitRecordTable.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QWheelEvent>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Checks TListConventions, one object attached to several TRecordTable views in a window. It takes
// wheel events in that window and scrolls the view its active-view callback returns. Typed
// characters become a search text that selects the first matching visible row. A hint window
// appears over cut-off cells and icon columns, and TimerHint polls the pointer. TFixture injects
// the active view and the pointer position through callbacks, and Clock is set and advanced by
// hand so that the one-second gaps are exact. The last test builds the real main window and checks
// its wiring.
const QStringList kNames = {
    u"Anna Smith"_s, u"Boris Ivanov"_s, u"Olga Petrova"_s, u"O'Brien"_s,
    u"john_doe"_s,   u"Пётр Иванов"_s,  u"Zed 42.5-x"_s,  u"Ivan Grozny"_s,
};

void fill(QStandardItemModel& model, const QStringList& rows, int columns = 1)
{
    // Clears the model first. Each text then becomes one row, with the text in column 0 and empty
    // items in the rest; the model takes the items.
    model.clear();
    model.setColumnCount(columns);
    for (const QString& text : rows) {
        QList<QStandardItem*> items{new QStandardItem(text)};
        for (int column = 1; column < columns; ++column) items.append(new QStandardItem(QString()));
        model.appendRow(items);
    }
}

// A window with two lists (the first active) and a field that holds the focus.
struct TFixture {
    QWidget Window;
    // Both lists and the field are children of Window and are deleted with it.
    TRecordTable* First = new TRecordTable(&Window);
    TRecordTable* Second = new TRecordTable(&Window);
    QLineEdit* Field = new QLineEdit(&Window);
    QStandardItemModel FirstModel;
    QStandardItemModel SecondModel;
    // Declared after the views and models, so it is built once they exist and destroyed before
    // them.
    TListConventions Conventions{&Window};
    // Pointer position given to Conventions through SetCursorPosition. The tests move it to put
    // the pointer inside or outside a list.
    QPoint Cursor;

    TFixture()
    {
        Window.resize(700, 400);
        First->setGeometry(10, 10, 300, 200);
        Second->setGeometry(350, 10, 300, 200);
        Field->setGeometry(10, 250, 200, 24);
        First->setModel(&FirstModel);
        // Column widths are the tests' own.
        First->header()->setStretchLastSection(false);
        Second->setModel(&SecondModel);
        Conventions.AddView(First);
        Conventions.AddView(Second);
        // First is always the active list, so a wheel over Second counts as outside it.
        Conventions.SetActiveView([this] { return First; });
        Conventions.SetCursorPosition([this] { return Cursor; });
    }

    void show()
    {
        Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Window));
        // Focus sits on the field, so the wheel tests show scrolling without the list having
        // focus.
        Field->setFocus();
        QApplication::processEvents();
    }

    static bool sendWheel(QWidget* target, const QPoint& local, int delta)
    {
        // No pixel delta; only the angle delta is set, in eighths of a degree, 120 per notch.
        const QPointF global = target->mapToGlobal(QPointF(local));
        QWheelEvent event(QPointF(local), global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Returns the handler's result, which the tests read as whether the wheel was used up.
        return QApplication::sendEvent(target, &event);
    }

    static bool sendKey(TRecordTable* view, const QString& text, Qt::Key key = Qt::Key_unknown)
    {
        // Only the text varies; the key code stays Key_unknown unless given.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        return QApplication::sendEvent(view, &event);
    }

    static void moveTo(TRecordTable* view, const QPoint& pos)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(pos), view->viewport()->mapToGlobal(QPointF(pos)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // Sent to the viewport, where the view gets its mouse moves, so hover hints react without
        // a real pointer.
        QApplication::sendEvent(view->viewport(), &event);
    }
};

void advanceMs(qint64 ms)
{
    // Clock::advance takes days, so the milliseconds are divided by kMSecsPerDay.
    Clock::advance(double(ms) / DateTime::kMSecsPerDay);
}

} // namespace

class TestListConventions : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A fixed clock makes the search gaps and hint delays exact.
        Clock::setNow(DateTime::EncodeDate(2024, 3, 10) + DateTime::EncodeTime(12, 0, 0));
    }

    void cleanup()
    {
        // Puts back code page 1252 and the system clock, which several tests change.
        CodePage::setAnsiCodePage(1252);
        Clock::useSystemClock();
    }

    void wheelScrollsActiveList_data()
    {
        QTest::addColumn<bool>("perPixel");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("rowsMoved");
        QTest::addColumn<int>("rowsMovedTwice");
        // 120 is one notch and moves three rows. -60, half a notch, moves nothing until a second
        // half adds up to three rows.
        QTest::newRow("one notch down") << false << -120 << 3 << 6;
        QTest::newRow("two notches down") << false << -240 << 6 << 12;
        QTest::newRow("one notch up") << false << 120 << -3 << -6;
        QTest::newRow("half notches add up") << false << -60 << 0 << 3;
        // In per-pixel mode the same notches move three row heights in pixels.
        QTest::newRow("pixels, one notch down") << true << -120 << 3 << 6;
        QTest::newRow("pixels, one notch up") << true << 120 << -3 << -6;
    }

    void wheelScrollsActiveList()
    {
        QFETCH(bool, perPixel);
        QFETCH(int, delta);
        QFETCH(int, rowsMoved);
        QFETCH(int, rowsMovedTwice);
        TFixture fixture;
        QStringList rows;
        for (int i = 0; i < 200; ++i) rows.append(u"Row %1"_s.arg(i));
        fill(fixture.FirstModel, rows);
        fill(fixture.SecondModel, rows);
        if (perPixel) fixture.First->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        fixture.show();
        QVERIFY(!fixture.First->hasFocus());
        QScrollBar* bar = fixture.First->verticalScrollBar();
        QVERIFY(bar->maximum() > 20);
        const int rowHeight = fixture.First->visualRect(fixture.FirstModel.index(0, 0)).height();
        QVERIFY(rowHeight > 0);
        // The scroll bar counts rows per item and pixels per pixel, so one unit is one row or one
        // row height.
        const int unit = perPixel ? rowHeight : 1;
        // Starting at row 10 leaves room to scroll both up and down.
        bar->setValue(10 * unit);

        QVERIFY(TFixture::sendWheel(fixture.First->viewport(), QPoint(40, 40), delta));
        QCOMPARE(bar->value(), (10 + rowsMoved) * unit);
        // The header belongs to the list's area.
        QVERIFY(TFixture::sendWheel(fixture.First->header(), QPoint(20, 2), delta));
        // The second wheel adds to the first: two half notches make 3 and whole notches double.
        QCOMPARE(bar->value(), (10 + rowsMovedTwice) * unit);
    }

    void wheelOutsideActiveListScrollsNothing()
    {
        TFixture fixture;
        QStringList rows;
        for (int i = 0; i < 200; ++i) rows.append(u"Row %1"_s.arg(i));
        fill(fixture.FirstModel, rows);
        fill(fixture.SecondModel, rows);
        fixture.show();
        QScrollBar* first = fixture.First->verticalScrollBar();
        QScrollBar* second = fixture.Second->verticalScrollBar();
        first->setValue(10);
        second->setValue(10);

        // Over the field and over the list of another page: used up, nothing moves.
        QVERIFY(TFixture::sendWheel(fixture.Field, QPoint(5, 5), -120));
        QVERIFY(TFixture::sendWheel(fixture.Second->viewport(), QPoint(40, 40), -120));
        QCOMPARE(first->value(), 10);
        QCOMPARE(second->value(), 10);

        // A wheel in another window is not the main window's business.
        QWidget other;
        TRecordTable otherView(&other);
        QStandardItemModel otherModel;
        fill(otherModel, rows);
        otherView.setModel(&otherModel);
        other.resize(300, 200);
        otherView.resize(300, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QVERIFY(otherView.verticalScrollBar()->maximum() > 0);
        // A list in another window handles the wheel itself. One notch moves it three rows, and
        // the main window's list stays at 10.
        TFixture::sendWheel(otherView.viewport(), QPoint(40, 40), -120);
        QCOMPARE(otherView.verticalScrollBar()->value(), 3);
        QCOMPARE(first->value(), 10);
    }

    void incrementalSearch_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<int>>("gaps"); // ms before each key
        QTest::addColumn<QString>("searchText");
        QTest::addColumn<QString>("selected"); // empty: nothing selected

        // Gaps of 200 and 1000 ms keep one search text, and iva inside Ivanov selects Boris
        // Ivanov.
        QTest::newRow("contains anywhere") << 1252 << QStringList{u"i"_s, u"v"_s, u"a"_s} << QList<int>{0, 200, 1000}
                                           << u"iva"_s << u"Boris Ivanov"_s;
        // 1001 ms is past the one-second gap, so the text restarts at p, first found in Olga
        // Petrova.
        QTest::newRow("gap above a second starts anew")
            << 1252 << QStringList{u"i"_s, u"v"_s, u"p"_s} << QList<int>{0, 200, 1001} << u"p"_s << u"Olga Petrova"_s;
        QTest::newRow("upper case lowered") << 1252 << QStringList{u"P"_s, u"E"_s} << QList<int>{0, 10} << u"pe"_s
                                            << u"Olga Petrova"_s;
        QTest::newRow("digits, dot, minus") << 1252 << QStringList{u"4"_s, u"2"_s, u"."_s, u"5"_s, u"-"_s}
                                            << QList<int>{0, 1, 1, 1, 1} << u"42.5-"_s << u"Zed 42.5-x"_s;
        QTest::newRow("underscore") << 1252 << QStringList{u"_"_s} << QList<int>{0} << u"_"_s << u"john_doe"_s;
        // A space is part of the text: a p matches across Olga Petrova.
        QTest::newRow("space") << 1252 << QStringList{u"a"_s, u" "_s, u"p"_s} << QList<int>{0, 1, 1} << u"a p"_s
                               << u"Olga Petrova"_s;
        // The apostrophe starts no search but still joins the text, so o'b finds O'Brien.
        QTest::newRow("other character appended, starts no search")
            << 1252 << QStringList{u"o"_s, u"'"_s, u"b"_s} << QList<int>{0, 1, 1} << u"o'b"_s << u"O'Brien"_s;
        // xq matches nothing, so the row x found stays selected.
        QTest::newRow("nothing found keeps the row")
            << 1252 << QStringList{u"x"_s, u"q"_s} << QList<int>{0, 1} << u"xq"_s << u"Zed 42.5-x"_s;
        // In 1251 the capital is lowered, and ив matches Пётр Иванов.
        QTest::newRow("cyrillic in 1251") << 1251 << QStringList{u"И"_s, u"в"_s} << QList<int>{0, 1} << u"ив"_s
                                          << u"Пётр Иванов"_s;
        // In 1252 Cyrillic is not a search key, so nothing is selected, although the text is still
        // collected.
        QTest::newRow("cyrillic outside 1252 searches nothing")
            << 1252 << QStringList{u"и"_s, u"в"_s} << QList<int>{0, 1} << u"ив"_s << QString();
        // A key with empty text, even 5000 ms later, neither clears nor extends the text.
        QTest::newRow("keys without a character are ignored")
            << 1252 << QStringList{u"b"_s, QString()} << QList<int>{0, 5000} << u"b"_s << u"Boris Ivanov"_s;
    }

    void incrementalSearch()
    {
        QFETCH(int, codePage);
        QFETCH(QStringList, keys);
        QFETCH(QList<int>, gaps);
        QFETCH(QString, searchText);
        QFETCH(QString, selected);
        // A failed code-page switch stops the case rather than running it under the wrong page.
        QVERIFY(CodePage::setAnsiCodePage(codePage));
        TFixture fixture;
        fill(fixture.FirstModel, kNames);
        for (int i = 0; i < keys.size(); ++i) {
            advanceMs(gaps.at(i));
            TFixture::sendKey(fixture.First, keys.at(i));
        }
        QCOMPARE(fixture.Conventions.SearchText(), searchText);
        const QModelIndexList rows = fixture.First->selectionModel()->selectedRows();
        if (selected.isEmpty()) {
            QVERIFY(rows.isEmpty());
        } else {
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().data().toString(), selected);
            // The current index follows the selected row.
            QCOMPARE(fixture.First->currentIndex().row(), rows.first().row());
        }
    }

    void searchKeys_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("search");
        QTest::newRow("letter") << 1252 << u"q"_s << true;
        QTest::newRow("comma") << 1252 << u","_s << false;
        QTest::newRow("A grave in 1252") << 1252 << u"\u00C0"_s << true;
        QTest::newRow("y diaeresis in 1252") << 1252 << u"\u00FF"_s << true;
        // Letters at 192 and above in the code page are search keys: À and ÿ in 1252, я in 1251. £
        // and ё sit below 192 and are not.
        QTest::newRow("pound sign is below 192") << 1252 << u"\u00A3"_s << false;
        QTest::newRow("cyrillic in 1251") << 1251 << u"\u044F"_s << true;
        QTest::newRow("yo is below 192 in 1251") << 1251 << u"\u0451"_s << false;
        QTest::newRow("cyrillic in 1252") << 1252 << u"\u044F"_s << false;
        QTest::newRow("backspace") << 1252 << u"\b"_s << false;
    }

    void searchKeys()
    {
        QFETCH(int, codePage);
        QFETCH(QString, key);
        QFETCH(bool, search);
        QVERIFY(CodePage::setAnsiCodePage(codePage));
        QCOMPARE(TListConventions::IsSearchKey(key.at(0)), search);
    }

    void controlKeysGoOnToTheView()
    {
        TFixture fixture;
        fill(fixture.FirstModel, kNames);
        // b selects Boris Ivanov at row 1.
        QVERIFY(TFixture::sendKey(fixture.First, u"b"_s));
        QCOMPARE(fixture.First->currentIndex().row(), 1);
        // Not used up: the view still gets its keys (Enter, Backspace…).
        QVERIFY(!fixture.Conventions.KeyTyped(fixture.First, u"\r"_s));
        // The carriage return joins the search text, but KeyTyped returns false and the row stays.
        QCOMPARE(fixture.Conventions.SearchText(), u"b\r"_s);
        QCOMPARE(fixture.First->currentIndex().row(), 1);
    }

    void searchSkipsHiddenRowsAndSearchesChosenColumns()
    {
        TFixture fixture;
        fill(fixture.FirstModel, kNames, 2);
        // Row 0's second column holds ivory, so with every column searched row 0 matches first.
        fixture.FirstModel.setData(fixture.FirstModel.index(0, 1), u"ivory"_s);
        fixture.First->setRowHidden(1, true);
        // Row 0 matches in its second column.
        QCOMPARE(fixture.Conventions.FindRow(fixture.First, u"iv"_s).row(), 0);
        // From here only column 0 counts, so ivory no longer matches.
        fixture.Conventions.SetSearchColumns(fixture.First, {0});
        // Boris is hidden, so Ivan Grozny is the first visible match.
        QCOMPARE(fixture.Conventions.FindRow(fixture.First, u"iv"_s).row(), 7);
        // No match gives an invalid index.
        QVERIFY(!fixture.Conventions.FindRow(fixture.First, u"nobody"_s).isValid());
    }

    // A hint at the screen's right edge moves left so that it is read whole.
    void hoverHintStaysOnTheScreen()
    {
        TFixture fixture;
        fill(fixture.FirstModel, {u"A rather long text that cannot fit the column"_s});
        fixture.First->header()->resizeSection(0, 80);
        fixture.show();
        const QRect room = fixture.Window.screen()->availableGeometry();
        // The list's first column ends a few pixels before the screen's edge.
        const int edge = room.right() - 10;
        // Shifts the window so the column's right end lands on edge; the second move places it 200
        // pixels below the top.
        fixture.Window.move(fixture.Window.pos() +
                            QPoint(edge - fixture.First->viewport()->mapToGlobal(QPoint(80, 0)).x(), 0));
        fixture.Window.move(fixture.Window.x(), room.top() + 200);
        // Window moves may take effect later, so the test waits for the position.
        QTRY_COMPARE(fixture.First->viewport()->mapToGlobal(QPoint(80, 0)).x(), edge);
        const QPoint at = fixture.First->visualRect(fixture.FirstModel.index(0, 0)).topLeft() + QPoint(70, 2);
        TFixture::moveTo(fixture.First, at);
        QVERIFY(fixture.Conventions.HintShown());
        // The hint is placed 10 pixels above the pointer.
        QCOMPARE(fixture.Conventions.HintPosition(),
                 fixture.First->viewport()->mapToGlobal(at) - QPoint(0, 10));
        const QRect hint = fixture.Conventions.HintWindow()->frameGeometry();
        QVERIFY2(room.contains(hint),
                 qPrintable(
                     u"hint %1,%2 %3x%4"_s.arg(hint.x()).arg(hint.y()).arg(hint.width()).arg(hint.height())));
        QVERIFY(hint.left() < fixture.Conventions.HintPosition().x()); // moved left, not cut
    }

    void hoverHintForCutOffText()
    {
        TFixture fixture;
        fill(fixture.FirstModel, {u"Short"_s, u"A rather long text that cannot fit the column"_s,
                                  u"Line one\nline two, long enough to be cut off"_s});
        fixture.First->header()->resizeSection(0, 80);
        fixture.show();
        TListConventions& lists = fixture.Conventions;
        // 20 pixels right and 2 down from the cell's corner puts the pointer on its text.
        const auto centre = [&](int row) {
            return fixture.First->visualRect(fixture.FirstModel.index(row, 0)).topLeft() + QPoint(20, 2);
        };

        TFixture::moveTo(fixture.First, centre(0));
        // Short fits in 80 pixels, so neither a hint nor the timer starts.
        QVERIFY(!lists.HintShown());
        QVERIFY(!lists.TimerHint.isActive());

        TFixture::moveTo(fixture.First, centre(1));
        QVERIFY(lists.HintShown());
        QCOMPARE(lists.HintText(), u"A rather long text that cannot fit the column"_s);
        QCOMPARE(lists.HintPosition(), fixture.First->viewport()->mapToGlobal(centre(1)) - QPoint(0, 10));
        QVERIFY(lists.TimerHint.isActive());
        // TimerHint checks every 100 ms while a hint is up.
        QCOMPARE(lists.TimerHint.interval(), 100);

        TFixture::moveTo(fixture.First, centre(2));
        // The line break becomes a space in the hint.
        QCOMPARE(lists.HintText(), u"Line one line two, long enough to be cut off"_s);

        // Not again on the same row and column.
        lists.HideHint();
        // Three pixels further along in the same cell show nothing; another cell brings the hint
        // back.
        TFixture::moveTo(fixture.First, centre(2) + QPoint(3, 0));
        QVERIFY(!lists.HintShown());
        TFixture::moveTo(fixture.First, centre(1));
        QVERIFY(lists.HintShown());

        // The pointer inside the list keeps it; outside it goes, and so does the timer.
        fixture.Cursor = fixture.First->mapToGlobal(QPoint(5, 5));
        // Runs one timer check by hand with the injected pointer.
        lists.TimerHintStep();
        QVERIFY(lists.HintShown());
        fixture.Cursor = fixture.First->mapToGlobal(QPoint(-5, 5));
        lists.TimerHintStep();
        QVERIFY(!lists.HintShown());
        QVERIFY(!lists.TimerHint.isActive());

        // A wider column fits the text.
        fixture.First->header()->resizeSection(0, 400);
        TFixture::moveTo(fixture.First, centre(1));
        QVERIFY(!lists.HintShown());
    }

    void hoverForgotten_data()
    {
        QTest::addColumn<int>("event");
        // Each of these events hides the hint, stops the timer and forgets the hovered cell.
        QTest::newRow("resize") << int(QEvent::Resize);
        QTest::newRow("menu") << int(QEvent::ContextMenu);
        QTest::newRow("double-click") << int(QEvent::MouseButtonDblClick);
        QTest::newRow("leaving the window") << int(QEvent::Leave);
    }

    void hoverForgotten()
    {
        QFETCH(int, event);
        TFixture fixture;
        fill(fixture.FirstModel, {u"A rather long text that cannot fit the column"_s});
        fixture.First->header()->resizeSection(0, 80);
        fixture.show();
        const QPoint pos = fixture.First->visualRect(fixture.FirstModel.index(0, 0)).topLeft() + QPoint(20, 2);
        TFixture::moveTo(fixture.First, pos);
        QVERIFY(fixture.Conventions.HintShown());

        const QPoint global = fixture.First->viewport()->mapToGlobal(pos);
        switch (event) {
        case QEvent::Resize:
            fixture.First->resize(290, 200);
            break;
        case QEvent::ContextMenu: {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, global);
            QApplication::sendEvent(fixture.First->viewport(), &menu);
            break;
        }
        case QEvent::MouseButtonDblClick: {
            QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(pos), QPointF(global), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(fixture.First->viewport(), &click);
            break;
        }
        default: {
            QEvent leave(QEvent::Leave);
            // Leave is sent to the window, not to the list.
            QApplication::sendEvent(&fixture.Window, &leave);
            break;
        }
        }
        QVERIFY(!fixture.Conventions.HintShown());
        QVERIFY(!fixture.Conventions.TimerHint.isActive());
        // Forgotten: the same cell shows its hint again.
        TFixture::moveTo(fixture.First, pos);
        QVERIFY(fixture.Conventions.HintShown());
    }

    void hintsSuppressed()
    {
        TFixture fixture;
        fill(fixture.FirstModel, {u"A rather long text that cannot fit the column"_s, u"Another text that is far too long"_s});
        fixture.First->header()->resizeSection(0, 80);
        bool allowed = false;
        // The flag is read through this callback and starts false.
        fixture.Conventions.SetHintsAllowed([&allowed] { return allowed; });
        fixture.show();
        TListConventions& lists = fixture.Conventions;
        const auto at = [&](int row) {
            return fixture.First->visualRect(fixture.FirstModel.index(row, 0)).topLeft() + QPoint(20, 2);
        };

        TFixture::moveTo(fixture.First, at(0));
        QVERIFY(!lists.HintShown());
        allowed = true;

        // After a modal closes, hints stay off for one second: none at 999 ms, one at 1000 ms.
        lists.NoteModalClosed();
        advanceMs(999);
        TFixture::moveTo(fixture.First, at(1));
        QVERIFY(!lists.HintShown());
        advanceMs(1);
        TFixture::moveTo(fixture.First, at(1));
        QVERIFY(lists.HintShown());

        lists.HideHint();
        // A skin change holds hints back for the same second.
        lists.NoteSkinChanged();
        advanceMs(999);
        TFixture::moveTo(fixture.First, at(0));
        QVERIFY(!lists.HintShown());
        advanceMs(1);
        TFixture::moveTo(fixture.First, at(0));
        QVERIFY(lists.HintShown());

        // A modal dialog that closes counts too.
        lists.HideHint();
        QWidget dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        // Showing and hiding an application-modal widget counts as a modal closing. The clock does
        // not move, so the hint stays off.
        dialog.hide();
        TFixture::moveTo(fixture.First, at(1));
        QVERIFY(!lists.HintShown());
    }

    void iconHints()
    {
        TFixture fixture;
        fill(fixture.FirstModel, {u"x"_s}, 2);
        fixture.First->header()->resizeSection(0, 60);
        fixture.First->header()->resizeSection(1, 100);
        // Column 1 holds icons, and the callback gives each icon's text. Icon 2 returns an empty
        // string, which gives no hint.
        fixture.Conventions.SetIconColumns(fixture.First, {1}, [](const QModelIndex& index, int icon) {
            return icon == 2 ? QString() : u"row %1 icon %2"_s.arg(index.row()).arg(icon);
        });
        fixture.show();
        const QRect cell = fixture.First->visualRect(fixture.FirstModel.index(0, 1));
        const int left = fixture.First->header()->sectionViewportPosition(1);
        // 30 pixels into the column gives icon 1, and 5 pixels gives icon 0.
        TFixture::moveTo(fixture.First, QPoint(left + 30, cell.center().y()));
        QCOMPARE(fixture.Conventions.HintText(), u"row 0 icon 1"_s);
        TFixture::moveTo(fixture.First, QPoint(left + 5, cell.center().y()));
        QCOMPARE(fixture.Conventions.HintText(), u"row 0 icon 0"_s);
        TFixture::moveTo(fixture.First, QPoint(left + 50, cell.center().y()));
        QVERIFY(!fixture.Conventions.HintShown());
    }

    // On a real X server the hint opens under the resting pointer; it must stay there, not be
    // taken away because the window saw the pointer leave onto the hint.
    void hintStaysUnderTheRealPointer()
    {
        if (QGuiApplication::platformName() != u"xcb"_s) QSKIP("needs a real X server (the _x11 run)");
        TFixture fixture;
        fill(fixture.FirstModel, {u"x"_s}, 2);
        fixture.First->header()->resizeSection(0, 60);
        fixture.First->header()->resizeSection(1, 100);
        // The real pointer replaces the injected one here.
        fixture.Conventions.SetCursorPosition([] { return QCursor::pos(); });
        fixture.Conventions.SetIconColumns(fixture.First, {1}, [](const QModelIndex&, int icon) {
            return u"icon %1"_s.arg(icon);
        });
        fixture.show();
        fixture.Window.activateWindow();
        const QRect cell = fixture.First->visualRect(fixture.FirstModel.index(0, 1));
        const int left = fixture.First->header()->sectionViewportPosition(1);
        const QPoint at = fixture.First->viewport()->mapToGlobal(QPoint(left + 30, cell.center().y()));
        // 20 pixels left of icon 1 rests on icon 0.
        QCursor::setPos(at + QPoint(-20, 0));
        QTRY_COMPARE(fixture.Conventions.HintText(), u"icon 0"_s);
        // The hint stands above the pointer, so the next icon is still the list's to hover.
        QVERIFY(!fixture.Conventions.HintWindow()->geometry().contains(QCursor::pos()));
        QCursor::setPos(at);
        QTRY_COMPARE(fixture.Conventions.HintText(), u"icon 1"_s);
        // The pointer rests: the hint stays (its own timer checks every 100 ms).
        QTest::qWait(600);
        QCOMPARE(fixture.Conventions.HintText(), u"icon 1"_s);
        QVERIFY(fixture.Conventions.HintWindow()->isVisible());
        // Leaving the list takes it away.
        QCursor::setPos(fixture.Window.mapToGlobal(QPoint(690, 390)));
        QTRY_VERIFY(!fixture.Conventions.HintShown());
    }

    void windowWiresListsAndPopupColours()
    {
        QTemporaryDir profile;
        QVERIFY(profile.isValid());
        // A temporary profile keeps the options this window reads and writes away from the user's
        // home.
        qputenv("HOME", profile.path().toUtf8());
        qputenv("XDG_DATA_HOME", profile.filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", profile.filePath(u"config"_s).toUtf8());
        InitializeOptions();
        // FinalizeOptions runs on every exit, the QSKIP below included.
        const auto finish = qScopeGuard([] { FinalizeOptions(); });
        TProjectOptions options;
        options.StartTimer = false;
        TfrmMain window(options);
        TListConventions* lists = window.listConventions();
        QVERIFY(lists);

        // The pop-up's body comes with its first notification, in the skin's colours.
        TNotification note;
        note.SourceId = 1;
        note.Caption = u"Reminder"_s;
        QCOMPARE(window.popup()->ShowNotification(note), kNotificationShown);
        auto* body = window.popup()->findChild<QTextBrowser*>(u"htmlDescr"_s);
        QVERIFY(body);
        // The body's Base and Text follow the skin's window colour and text colour.
        QCOMPARE(body->palette().color(QPalette::Base), window.skinManager()->WindowColor());
        QCOMPARE(body->palette().color(QPalette::Text), window.skinManager()->Colours().WindowText);
        // Kept so the skin switch below can be shown to change it.
        const QColor before = body->palette().color(QPalette::Base);

        // With hints enabled, a skin change suppresses them for one second and then they return.
        // Turning the setting off suppresses them outright.
        SetBool(*Settings, SettingKeys::ShowHints, true);
        QVERIFY(!lists->HintsSuppressed());
        emit window.skinManager()->skinChanged();
        QVERIFY(lists->HintsSuppressed());
        advanceMs(1000);
        QVERIFY(!lists->HintsSuppressed());
        SetBool(*Settings, SettingKeys::ShowHints, false);
        QVERIFY(lists->HintsSuppressed());

        // The wheel follows the active page.
        QStandardItemModel model;
        QStringList rows;
        for (int i = 0; i < 200; ++i) rows.append(u"Row %1"_s.arg(i));
        fill(model, rows);
        // Page 1 becomes current, and vtReminders on it takes the wheel, as the scroll below
        // shows.
        window.pcMain->setCurrentIndex(1);
        window.vtReminders->setModel(&model);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.vtReminders->verticalScrollBar()->maximum() > 3);
        QVERIFY(TFixture::sendWheel(window.vtReminders->viewport(), QPoint(30, 30), -120));
        const int rowHeight = window.vtReminders->visualRect(model.index(0, 0)).height();
        // The list may scroll per pixel, so three rows are either three row heights or 3.
        const int expected = window.vtReminders->verticalScrollMode() == QAbstractItemView::ScrollPerPixel
                                 ? 3 * rowHeight
                                 : 3;
        QCOMPARE(window.vtReminders->verticalScrollBar()->value(), expected);
        // Detached before the local model, declared after the window, is destroyed.
        window.vtReminders->setModel(nullptr);

        if (!AvailableSkins(SkinsFolder).contains(u"Midnight"_s))
            QSKIP("The shipped skins are staged by the full build");
        // Switching skins recolours the body with the new window and text colours.
        window.skinManager()->SetSkin(u"Midnight"_s);
        QVERIFY(body->palette().color(QPalette::Base) != before);
        QCOMPARE(body->palette().color(QPalette::Base), window.skinManager()->WindowColor());
        QCOMPARE(body->palette().color(QPalette::Text), window.skinManager()->Colours().WindowText);
    }
};

QTEST_MAIN(TestListConventions)
#include "testListConventions.moc"
