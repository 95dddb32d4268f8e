#include "ui/unitTaskBar.h"

#include <QGuiApplication>
#include <QList>
#include <QScreen>

#include <algorithm>

namespace {

int rightOf(const QRect& rect)
{
    return rect.x() + rect.width();
}

int bottomOf(const QRect& rect)
{
    return rect.y() + rect.height();
}

bool isInset(const QScreen* screen)
{
    return TTaskBar::EdgeOf(screen->geometry(), screen->availableGeometry()) != tbeNone;
}

} // namespace

QRect TTaskBar::workAreaOf(const QRect& screen, const QRect& available)
{
    const QRect work = available.intersected(screen);
    return work.isEmpty() ? screen : work;
}

TTaskBarEdge TTaskBar::EdgeOf(const QRect& screen, const QRect& available)
{
    const QRect work = workAreaOf(screen, available);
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
    const int x = edge == tbeLeft ? work.x() : rightOf(work) - size.width();
    const int y = edge == tbeTop ? work.y() : bottomOf(work) - size.height();
    return {x, y};
}

QPoint TTaskBar::PopupPosition(const QSize& size) const
{
    return PopupPosition(Monitor, WorkArea, size);
}

void TTaskBar::Refresh(const QRect& screen, const QRect& available, int monitorNumber)
{
    Monitor = screen;
    WorkArea = workAreaOf(screen, available);
    MonitorNumber = monitorNumber;
    Edge = EdgeOf(screen, available);
    WindowRect = PanelRect(screen, available, Edge);
}

void TTaskBar::Refresh()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* chosen = QGuiApplication::primaryScreen();
    if (chosen && !isInset(chosen)) {
        for (QScreen* screen : screens) {
            if (isInset(screen)) {
                chosen = screen;
                break;
            }
        }
    }
    if (!chosen) {
        Refresh(QRect(), QRect(), 0);
        return;
    }
    Refresh(chosen->geometry(), chosen->availableGeometry(), std::max<int>(0, screens.indexOf(chosen)));
}

TTaskBar& TaskBar()
{
    static TTaskBar taskBar;
    return taskBar;
}
