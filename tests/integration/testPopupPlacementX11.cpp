// The pop-up on a real X server (run by xSession.sh): with a tray host and no window manager no
// work area is published, and the tray icon tells where the panel is; with a window manager the
// work area does. Either way the pop-up ends up in the corner above the panel, never over it.

#include "app/unitNotifications.h"
#include "ui/unitDlgNotifications.h"
#include "ui/unitTaskBar.h"
#include "ui/unitTrayIcon.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWait = 15000;

// Where the X server itself has the window, asked from outside the program.
QRect serverGeometry(const QWidget& window)
{
    QProcess xdotool;
    xdotool.start(u"xdotool"_s, {u"getwindowgeometry"_s, QString::number(window.winId())});
    if (!xdotool.waitForFinished(kWait) || xdotool.exitCode() != 0) return {};
    const QString out = QString::fromLocal8Bit(xdotool.readAllStandardOutput());
    const QRegularExpressionMatch position = QRegularExpression(u"Position: (-?\\d+),(-?\\d+)"_s).match(out);
    const QRegularExpressionMatch size = QRegularExpression(u"Geometry: (\\d+)x(\\d+)"_s).match(out);
    if (!position.hasMatch() || !size.hasMatch()) return {};
    return {position.captured(1).toInt(), position.captured(2).toInt(), size.captured(1).toInt(),
            size.captured(2).toInt()};
}

// Qt's own balloon window, shown where the icon is a window of the tray host.
QWidget* shownBalloon()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        if (window->isVisible() && QLatin1StringView(window->metaObject()->className()) == "QBalloonTip"_L1)
            return window;
    return nullptr;
}

} // namespace

class TestPopupPlacementX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb"_s) QSKIP("needs an X server: run through xSession.sh");
        mMode = qEnvironmentVariable("PELORA_X_PANEL");
        QVERIFY2(mMode == u"trayer"_s || mMode == u"icewm"_s, "PELORA_X_PANEL is trayer or icewm");
    }

    void popupSitsAbovePanel()
    {
        TTrayIcon tray(nullptr, nullptr);
        QSystemTrayIcon* icon = tray.SystemTrayIcon();
        QTRY_VERIFY_WITH_TIMEOUT(TTrayIcon::IsAvailable(), kWait);
        icon->show();
        QTRY_VERIFY_WITH_TIMEOUT(!icon->geometry().isEmpty() && icon->geometry().y() > 0, kWait);
        const QRect iconRect = icon->geometry();
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect full = screen->geometry();

        if (mMode == u"trayer"_s) {
            // The situation this is about: nothing tells a work area.
            QCOMPARE(screen->availableGeometry(), full);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(screen->availableGeometry().bottom() < full.bottom(), kWait);
        }
        // The panel is at the bottom, where the icon is.
        QVERIFY2(iconRect.bottom() > full.height() - 64,
                 qPrintable(u"icon at %1,%2"_s.arg(iconRect.x()).arg(iconRect.y())));

        TaskBar().Refresh();
        QCOMPARE(int(TaskBar().Edge), int(tbeBottom));
        QVERIFY(TaskBar().WindowRect.contains(iconRect.center()));

        TdlgNotifications popup;
        TNotification note;
        note.SourceId = 7;
        note.Caption = u"Placement"_s;
        note.Html = u"<p>Above the panel</p>"_s;
        QCOMPARE(popup.ShowNotification(note), kNotificationShown);
        QTRY_VERIFY_WITH_TIMEOUT(popup.isFullyShown(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(serverGeometry(popup).height() == TdlgNotifications::kDesignHeight, kWait);

        const QRect placed = serverGeometry(popup);
        QCOMPARE(placed, popup.geometry());
        QVERIFY(full.contains(placed));
        QVERIFY2(!placed.intersects(TaskBar().WindowRect),
                 qPrintable(u"pop-up %1,%2 %3x%4 over the panel from y %5"_s.arg(placed.x())
                                .arg(placed.y())
                                .arg(placed.width())
                                .arg(placed.height())
                                .arg(TaskBar().WindowRect.y())));
        QVERIFY(!placed.intersects(iconRect));
        // In the corner: at the screen's right edge, right on top of the panel.
        QCOMPARE(placed.right(), full.right());
        QCOMPARE(placed.bottom() + 1, TaskBar().WindowRect.top());
        popup.Close();
        QTRY_VERIFY_WITH_TIMEOUT(popup.IsFree(), kWait);

        // The balloon stands above the panel too; only its arrow reaches down to the icon's middle.
        tray.ShowBalloon(
            MakeBalloon(u"Placement"_s, u"Above the panel"_s, TBalloonIcon::Information, 10, btNone));
        QCOMPARE(tray.LastRoute(), TBalloonRoute::Tray);
        QWidget* balloon = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((balloon = shownBalloon()) != nullptr, kWait);
        const QRect balloonRect = balloon->frameGeometry();
        QVERIFY(full.contains(balloonRect));
        const QString where = u"balloon %1,%2 %3x%4, icon middle %5, panel from %6"_s.arg(balloonRect.x())
                                  .arg(balloonRect.y())
                                  .arg(balloonRect.width())
                                  .arg(balloonRect.height())
                                  .arg(iconRect.center().y())
                                  .arg(TaskBar().WindowRect.top());
        QVERIFY2(balloonRect.bottom() <= iconRect.center().y() + 1, qPrintable(where));
        QVERIFY2(balloonRect.center().y() < TaskBar().WindowRect.top(), qPrintable(where));
    }

private:
    QString mMode;
};

QTEST_MAIN(TestPopupPlacementX11)
#include "testPopupPlacementX11.moc"
