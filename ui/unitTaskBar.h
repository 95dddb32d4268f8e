#pragma once
// Where the desktop's panel sits, so the notification pop-up can grow out of the corner next to
// it. A panel shows as the part of a screen that its available geometry leaves out. Window
// managers that publish no work area (tiling ones, a panel-only session) report the whole screen
// as available; there the tray icon's own geometry tells the panel's edge and how far it reaches.
// With neither, the pop-up goes to the bottom right corner.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

enum TTaskBarEdge : qint32 { tbeNone = -1, tbeLeft = 0, tbeTop = 1, tbeRight = 2, tbeBottom = 3 };

class TTaskBar {
public:
    // Reads the screens: the panel is on the primary screen when that one is inset, else on the
    // first inset screen; without any inset, on the screen that holds the tray icon where
    // TrayIconGeometry gives one, else the primary screen is taken, with no panel.
    void Refresh();
    // The same from a screen's full and available geometry and the tray icon's geometry in
    // screen coordinates (empty when unknown).
    void Refresh(const QRect& screen, const QRect& available, int monitorNumber = 0,
                 const QRect& trayIcon = QRect());

    // Where a window of size goes so that it touches the panel in the corner at the work area's
    // far end; grown or shrunk, it stays in that corner.
    QPoint PopupPosition(const QSize& size) const;

    // The side the panel is on. Several insets: bottom before top before left before right.
    static TTaskBarEdge EdgeOf(const QRect& screen, const QRect& available);
    // The strip of screen the panel takes; empty for tbeNone.
    static QRect PanelRect(const QRect& screen, const QRect& available, TTaskBarEdge edge);
    static QPoint PopupPosition(const QRect& screen, const QRect& available, const QSize& size);

    // The edge of the screen a tray icon sits at: the nearest one, when the icon is no farther
    // from it than twice its own size (at least 48 pixels); bottom before top before left before
    // right when two are as near. tbeNone for an icon off the screen or in its middle.
    static TTaskBarEdge EdgeOfIcon(const QRect& screen, const QRect& icon);
    // The available geometry with the panel a tray icon tells of taken out: the panel reaches
    // from the icon's edge of the screen to the icon's far side. An inset available geometry
    // wins: it is the window manager's own word.
    static QRect WorkAreaWithIcon(const QRect& screen, const QRect& available, const QRect& icon);

    // The tray icon's geometry in screen coordinates, asked at every Refresh; set by the tray
    // icon while it exists. Empty where the platform tells none.
    std::function<QRect()> TrayIconGeometry;

    TTaskBarEdge Edge = tbeNone;
    int MonitorNumber = 0;
    QRect Monitor;    // the full geometry of the screen that holds the panel
    QRect WorkArea;   // its available geometry, within Monitor
    QRect WindowRect; // the panel's strip; empty without a panel

private:
    // An available geometry outside the screen (some window managers report one for the whole
    // desktop) is cut to the screen; nothing left means no inset at all.
    static QRect workAreaOf(const QRect& screen, const QRect& available);
};

// The process's one task bar, refreshed by whoever places a window by it.
TTaskBar& TaskBar();
