// Where the panel is found from a screen's full and available geometry, and where the pop-up
// goes next to it.

#include "ui/unitTaskBar.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

class TestTaskBar : public QObject {
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void growsFromTheCorner_data();
    void growsFromTheCorner();
    void placementByTrayIcon_data();
    void placementByTrayIcon();
    void refreshFromRectangles();
    void refreshFromScreens();
};

namespace {

const QRect kScreen(0, 0, 1920, 1080);
const QSize kPopup(300, 160);

} // namespace

void TestTaskBar::placement_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<int>("edge");
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<QPoint>("position");

    QTest::newRow("bottom") << kScreen << QRect(0, 0, 1920, 1040) << int(tbeBottom)
                            << QRect(0, 1040, 1920, 40) << QPoint(1620, 880);
    QTest::newRow("top") << kScreen << QRect(0, 32, 1920, 1048) << int(tbeTop) << QRect(0, 0, 1920, 32)
                         << QPoint(1620, 32);
    QTest::newRow("left") << kScreen << QRect(64, 0, 1856, 1080) << int(tbeLeft) << QRect(0, 0, 64, 1080)
                          << QPoint(64, 920);
    QTest::newRow("right") << kScreen << QRect(0, 0, 1870, 1080) << int(tbeRight)
                           << QRect(1870, 0, 50, 1080) << QPoint(1570, 920);
    QTest::newRow("no inset") << kScreen << kScreen << int(tbeNone) << QRect() << QPoint(1620, 920);
    // A second monitor right of the first: everything in its own coordinates.
    QTest::newRow("right on second monitor")
        << QRect(1920, 0, 1280, 1024) << QRect(1920, 0, 1232, 1024) << int(tbeRight)
        << QRect(3152, 0, 48, 1024) << QPoint(2852, 864);
    QTest::newRow("top on monitor above") << QRect(0, -900, 1600, 900) << QRect(0, -870, 1600, 870)
                                          << int(tbeTop) << QRect(0, -900, 1600, 30) << QPoint(1300, -870);
    // Two panels: one decides the edge, the other still keeps the window clear of it.
    QTest::newRow("bottom and right") << kScreen << QRect(0, 0, 1860, 1040) << int(tbeBottom)
                                      << QRect(0, 1040, 1920, 40) << QPoint(1560, 880);
    QTest::newRow("top and left") << kScreen << QRect(70, 27, 1850, 1053) << int(tbeTop)
                                  << QRect(0, 0, 1920, 27) << QPoint(1620, 27);
    QTest::newRow("left and right") << kScreen << QRect(70, 0, 1800, 1080) << int(tbeLeft)
                                    << QRect(0, 0, 70, 1080) << QPoint(70, 920);
    // A work area reported for the whole desktop is cut to the screen first.
    QTest::newRow("work area wider than screen")
        << kScreen << QRect(0, 0, 3840, 1040) << int(tbeBottom) << QRect(0, 1040, 1920, 40) << QPoint(1620, 880);
    QTest::newRow("work area off the screen") << kScreen << QRect(2000, 0, 100, 100) << int(tbeNone)
                                              << QRect() << QPoint(1620, 920);
}

void TestTaskBar::placement()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, available);
    QFETCH(int, edge);
    QFETCH(QRect, panel);
    QFETCH(QPoint, position);

    QCOMPARE(int(TTaskBar::EdgeOf(screen, available)), edge);
    QCOMPARE(TTaskBar::PanelRect(screen, available, TTaskBar::EdgeOf(screen, available)), panel);
    const QPoint at = TTaskBar::PopupPosition(screen, available, kPopup);
    QCOMPARE(at, position);
    // The window lies on the screen and never over the panel.
    const QRect window(at, kPopup);
    QVERIFY(screen.contains(window));
    QVERIFY(!window.intersects(panel));
}

void TestTaskBar::growsFromTheCorner_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("fixedTop");
    QTest::addColumn<bool>("fixedLeft");

    QTest::newRow("bottom") << QRect(0, 0, 1920, 1040) << false << false;
    QTest::newRow("top") << QRect(0, 32, 1920, 1048) << true << false;
    QTest::newRow("left") << QRect(64, 0, 1856, 1080) << false << true;
    QTest::newRow("right") << QRect(0, 0, 1870, 1080) << false << false;
    QTest::newRow("no inset") << kScreen << false << false;
}

void TestTaskBar::growsFromTheCorner()
{
    QFETCH(QRect, available);
    QFETCH(bool, fixedTop);
    QFETCH(bool, fixedLeft);

    // From 10 per cent height to full height the window keeps the corner at the panel: its top
    // under a top panel, its bottom everywhere else; its left beside a left panel, its right
    // everywhere else.
    const QRect small(TTaskBar::PopupPosition(kScreen, available, QSize(300, 16)), QSize(300, 16));
    const QRect full(TTaskBar::PopupPosition(kScreen, available, kPopup), kPopup);
    if (fixedTop) {
        QCOMPARE(small.top(), full.top());
        QCOMPARE(small.top(), available.top());
    } else {
        QCOMPARE(small.bottom(), full.bottom());
        QCOMPARE(small.bottom(), available.bottom());
    }
    if (fixedLeft) {
        QCOMPARE(small.left(), available.left());
    } else {
        QCOMPARE(small.right(), available.right());
    }
    QCOMPARE(small.left(), full.left());
}

void TestTaskBar::placementByTrayIcon_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("icon");
    QTest::addColumn<int>("edge");
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<QPoint>("position");

    // No work area published: the whole screen is "available", the icon tells the panel.
    QTest::newRow("bottom panel") << kScreen << kScreen << QRect(1896, 1057, 22, 22) << int(tbeBottom)
                                  << QRect(0, 1057, 1920, 23) << QPoint(1620, 897);
    QTest::newRow("top panel") << kScreen << kScreen << QRect(1880, 2, 24, 24) << int(tbeTop)
                               << QRect(0, 0, 1920, 26) << QPoint(1620, 26);
    QTest::newRow("left panel") << kScreen << kScreen << QRect(4, 1040, 32, 32) << int(tbeLeft)
                                << QRect(0, 0, 36, 1080) << QPoint(36, 920);
    QTest::newRow("right panel, icon low") << kScreen << kScreen << QRect(1892, 900, 24, 24) << int(tbeRight)
                                           << QRect(1892, 0, 28, 1080) << QPoint(1592, 920);
    // A tall panel with small icons in its middle still counts.
    QTest::newRow("tall bottom panel") << kScreen << kScreen << QRect(1700, 1044, 16, 16) << int(tbeBottom)
                                       << QRect(0, 1044, 1920, 36) << QPoint(1620, 884);
    QTest::newRow("icon in a corner: bottom first") << kScreen << kScreen << QRect(1896, 1056, 24, 24)
                                                    << int(tbeBottom) << QRect(0, 1056, 1920, 24)
                                                    << QPoint(1620, 896);
    QTest::newRow("second monitor") << QRect(1920, 0, 1280, 1024) << QRect(1920, 0, 1280, 1024)
                                    << QRect(3170, 1000, 22, 22) << int(tbeBottom)
                                    << QRect(1920, 1000, 1280, 24) << QPoint(2900, 840);
    // No panel told: the bottom right corner of the screen.
    QTest::newRow("icon far from every edge") << kScreen << kScreen << QRect(900, 500, 22, 22) << int(tbeNone)
                                              << QRect() << QPoint(1620, 920);
    QTest::newRow("icon on another screen") << kScreen << kScreen << QRect(2000, 1057, 22, 22) << int(tbeNone)
                                            << QRect() << QPoint(1620, 920);
    QTest::newRow("no icon geometry") << kScreen << kScreen << QRect() << int(tbeNone) << QRect()
                                      << QPoint(1620, 920);
    // A published work area is the window manager's word, whatever the icon says.
    QTest::newRow("work area wins") << kScreen << QRect(0, 30, 1920, 1050) << QRect(1896, 1057, 22, 22)
                                    << int(tbeTop) << QRect(0, 0, 1920, 30) << QPoint(1620, 30);
}

void TestTaskBar::placementByTrayIcon()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, available);
    QFETCH(QRect, icon);
    QFETCH(int, edge);
    QFETCH(QRect, panel);
    QFETCH(QPoint, position);

    TTaskBar taskBar;
    taskBar.Refresh(screen, available, 0, icon);
    QCOMPARE(int(taskBar.Edge), edge);
    QCOMPARE(taskBar.WindowRect, panel);
    QCOMPARE(taskBar.PopupPosition(kPopup), position);
    // Grown or still small, the window stays on the screen, off the panel and off the icon.
    for (const QSize size : {kPopup, QSize(300, 16)}) {
        const QRect window(taskBar.PopupPosition(size), size);
        QVERIFY(screen.contains(window));
        QVERIFY(!window.intersects(panel));
        QVERIFY(edge == tbeNone || !window.intersects(icon));
    }
}

void TestTaskBar::refreshFromRectangles()
{
    TTaskBar taskBar;
    taskBar.Refresh(QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1232, 1024), 1);
    QCOMPARE(int(taskBar.Edge), int(tbeRight));
    QCOMPARE(taskBar.MonitorNumber, 1);
    QCOMPARE(taskBar.Monitor, QRect(1920, 0, 1280, 1024));
    QCOMPARE(taskBar.WorkArea, QRect(1920, 0, 1232, 1024));
    QCOMPARE(taskBar.WindowRect, QRect(3152, 0, 48, 1024));
    QCOMPARE(taskBar.PopupPosition(kPopup), QPoint(2852, 864));

    // A later refresh replaces everything, down to no panel at all.
    taskBar.Refresh(kScreen, kScreen);
    QCOMPARE(int(taskBar.Edge), int(tbeNone));
    QCOMPARE(taskBar.MonitorNumber, 0);
    QVERIFY(taskBar.WindowRect.isEmpty());
    QCOMPARE(taskBar.PopupPosition(kPopup), QPoint(1620, 920));
}

void TestTaskBar::refreshFromScreens()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    QVERIFY(primary);
    TTaskBar& taskBar = TaskBar();
    taskBar.Refresh(QRect(5, 5, 10, 10), QRect(5, 5, 10, 5), 3);
    taskBar.Refresh();
    // The test screens have no panel: the primary screen's bottom right corner.
    QCOMPARE(primary->availableGeometry(), primary->geometry());
    QCOMPARE(int(taskBar.Edge), int(tbeNone));
    QCOMPARE(taskBar.Monitor, primary->geometry());
    QCOMPARE(taskBar.MonitorNumber, int(QGuiApplication::screens().indexOf(primary)));
    const QRect screen = primary->geometry();
    QCOMPARE(taskBar.PopupPosition(kPopup),
             QPoint(screen.x() + screen.width() - kPopup.width(), screen.y() + screen.height() - kPopup.height()));
}

QTEST_MAIN(TestTaskBar)
#include "testTaskBar.moc"
