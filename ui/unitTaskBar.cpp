/*
 * Finds which edge of a screen the desktop panel takes and where a pop-up should sit beside it.
 * Every question starts from workAreaOf, which clips the available geometry to the screen. EdgeOf
 * compares that work area with the screen, PanelRect cuts out the strip between them, and
 * PopupPosition puts a window in the work area's corner away from the free edges. When the window
 * manager reports no inset, WorkAreaWithIcon builds one from the tray icon's rectangle. Refresh
 * picks a screen from QGuiApplication, runs these helpers in turn and stores the results in the
 * single TaskBar() instance.
 */
#include "ui/unitTaskBar.h"

#include <QGuiApplication>
#include <QList>
#include <QScreen>

#include <algorithm>

namespace {

// One past the right edge, unlike QRect::right() which is x + width - 1, so a strip ending here
// touches one that starts here.
int rightOf(const QRect& rect)
{
    return rect.x() + rect.width();
}

int bottomOf(const QRect& rect)
{
    return rect.y() + rect.height();
}

// True when the available geometry, clipped to this screen, leaves out some part of it.
bool isInset(const QScreen* screen)
{
    return TTaskBar::EdgeOf(screen->geometry(), screen->availableGeometry()) != tbeNone;
}

// Smallest reach in pixels that still counts an icon as sitting at an edge, so a 16 pixel icon
// (twice its size is 32) still reaches 48.
constexpr int kIconReachFloor = 48;

} // namespace

QRect TTaskBar::workAreaOf(const QRect& screen, const QRect& available)
{
    const QRect work = available.intersected(screen);
    // An empty intersection, such as an available geometry wholly off this screen, falls back to
    // the full screen, which EdgeOf reads as tbeNone.
    return work.isEmpty() ? screen : work;
}

TTaskBarEdge TTaskBar::EdgeOf(const QRect& screen, const QRect& available)
{
    const QRect work = workAreaOf(screen, available);
    // The checks run bottom, top, left, right and the first inset found wins: a 1920x1080 screen
    // with a work area 0,0 1920x1040 gives 1040 < 1080, so tbeBottom.
    if (bottomOf(work) < bottomOf(screen))
        return tbeBottom;
    if (work.y() > screen.y())
        return tbeTop;
    if (work.x() > screen.x())
        return tbeLeft;
    if (rightOf(work) < rightOf(screen))
        return tbeRight;
    return tbeNone;
}

QRect TTaskBar::PanelRect(const QRect& screen, const QRect& available, TTaskBarEdge edge)
{
    const QRect work = workAreaOf(screen, available);
    switch (edge) {
    case tbeLeft:
        return QRect(screen.x(), screen.y(), work.x() - screen.x(), screen.height());
    case tbeTop:
        return QRect(screen.x(), screen.y(), screen.width(), work.y() - screen.y());
    case tbeRight:
        return QRect(rightOf(work), screen.y(), rightOf(screen) - rightOf(work), screen.height());
    case tbeBottom:
        // With that same work area the strip is 0,1040 1920x40.
        return QRect(screen.x(), bottomOf(work), screen.width(), bottomOf(screen) - bottomOf(work));
    case tbeNone:
        break;
    }
    return {};
}

QPoint TTaskBar::PopupPosition(const QRect& screen, const QRect& available, const QSize& size)
{
    // The work area, not the whole screen, gives the far corner, so a second panel along the
    // other side does not cover the window either.
    const QRect work = workAreaOf(screen, available);
    const TTaskBarEdge edge = EdgeOf(screen, available);
    // Left panel: the window starts at the work area's left; otherwise it is aligned to its right.
    // Work area 0,0 1920x1040 and size 300x200 give 1620,840.
    const int x = edge == tbeLeft ? work.x() : rightOf(work) - size.width();
    const int y = edge == tbeTop ? work.y() : bottomOf(work) - size.height();
    return {x, y};
}

QPoint TTaskBar::PopupPosition(const QSize& size) const
{
    return PopupPosition(Monitor, WorkArea, size);
}

TTaskBarEdge TTaskBar::EdgeOfIcon(const QRect& screen, const QRect& icon)
{
    // An empty icon, or one whose centre lies off this screen, belongs to no edge.
    if (icon.isEmpty() || !screen.contains(icon.center()))
        return tbeNone;
    struct TGap {
        TTaskBarEdge Edge;
        int Pixels;
        int Limit;
    };
    // Reach towards top or bottom grows with the icon's height, towards left or right with its
    // width: a 32x32 icon reaches 64 pixels, a 24x24 one 48.
    const int across = std::max(kIconReachFloor, 2 * icon.height());
    const int along = std::max(kIconReachFloor, 2 * icon.width());
    const TGap gaps[] = {
        {tbeBottom, bottomOf(screen) - bottomOf(icon), across},
        {tbeTop, icon.y() - screen.y(), across},
        {tbeLeft, icon.x() - screen.x(), along},
        {tbeRight, rightOf(screen) - rightOf(icon), along},
    };
    const TGap* nearest = nullptr;
    // The strict < keeps the earlier entry on a tie, which gives the bottom, top, left, right
    // order.
    for (const TGap& gap : gaps)
        if (gap.Pixels <= gap.Limit && (!nearest || gap.Pixels < nearest->Pixels))
            nearest = &gap;
    return nearest ? nearest->Edge : tbeNone;
}

QRect TTaskBar::WorkAreaWithIcon(const QRect& screen, const QRect& available, const QRect& icon)
{
    const QRect work = workAreaOf(screen, available);
    // An inset the window manager already reports is kept and the icon is not consulted.
    if (EdgeOf(screen, work) != tbeNone)
        return work;
    // Only the part of the icon on the screen sets the panel's reach: on a 1080 pixel high screen
    // an icon at y 1050, 24 high, is 6 pixels from the bottom, so the work area ends at 1050.
    const QRect seen = icon.intersected(screen);
    switch (EdgeOfIcon(screen, icon)) {
    case tbeBottom:
        return QRect(screen.x(), screen.y(), screen.width(), seen.y() - screen.y());
    case tbeTop:
        return QRect(screen.x(), bottomOf(seen), screen.width(), bottomOf(screen) - bottomOf(seen));
    case tbeLeft:
        return QRect(rightOf(seen), screen.y(), rightOf(screen) - rightOf(seen), screen.height());
    case tbeRight:
        return QRect(screen.x(), screen.y(), seen.x() - screen.x(), screen.height());
    case tbeNone:
        break;
    }
    return work;
}

void TTaskBar::Refresh(const QRect& screen, const QRect& available, int monitorNumber, const QRect& trayIcon)
{
    // The icon-derived work area stands in for the available geometry below, so Edge and
    // WindowRect follow whichever inset won.
    const QRect work = WorkAreaWithIcon(screen, available, trayIcon);
    Monitor = screen;
    WorkArea = workAreaOf(screen, work);
    MonitorNumber = monitorNumber;
    Edge = EdgeOf(screen, work);
    WindowRect = PanelRect(screen, work, Edge);
}

void TTaskBar::Refresh()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Without a callback the icon is empty, and the screen choice rests on insets and the primary
    // screen alone.
    const QRect trayIcon = TrayIconGeometry ? TrayIconGeometry() : QRect();
    QScreen* chosen = QGuiApplication::primaryScreen();
    // A primary screen that is already inset is kept without looking at the others.
    if (chosen && !isInset(chosen)) {
        QScreen* inset = nullptr;
        QScreen* holdingIcon = nullptr;
        for (QScreen* screen : screens) {
            if (!inset && isInset(screen))
                inset = screen;
            if (!holdingIcon && !trayIcon.isEmpty() && screen->geometry().contains(trayIcon.center()))
                holdingIcon = screen;
        }
        // An inset screen wins over the screen holding the icon, which wins over the primary
        // screen.
        chosen = inset ? inset : holdingIcon ? holdingIcon : chosen;
    }
    if (!chosen) {
        // With no screen at all, every field is reset: empty geometry, monitor 0, tbeNone.
        Refresh(QRect(), QRect(), 0);
        return;
    }
    // indexOf gives -1 for a screen not in the list; std::max turns that into 0.
    Refresh(chosen->geometry(), chosen->availableGeometry(), std::max<int>(0, screens.indexOf(chosen)), trayIcon);
}

TTaskBar& TaskBar()
{
    // Built on first use and shared by every caller.
    static TTaskBar taskBar;
    return taskBar;
}
