/*
 * Watches every object's events through an application-wide filter and reports modal windows shown
 * and hidden; on each show it first drops pending posted input.
 */
#include "ui/unitModalWatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

bool isModalWindow(QObject* watched)
{
    if (!watched->isWidgetType()) return false;
    const auto* widget = static_cast<QWidget*>(watched);
    return widget->isWindow() && widget->isModal();
}

} // namespace

TModalWatcher::TModalWatcher(QObject* parent) : QObject(parent)
{
    // An application filter sees the events of every object, so one watcher covers all dialogs.
    QCoreApplication::instance()->installEventFilter(this);
}

TModalWatcher::~TModalWatcher()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

void TModalWatcher::DiscardPendingInput()
{
    static constexpr QEvent::Type kInputEvents[] = {
        QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
        QEvent::MouseMove,        QEvent::Wheel,              QEvent::KeyPress,
        QEvent::KeyRelease,       QEvent::ShortcutOverride,
    };
    // A null receiver removes the posted events of that type for every object.
    for (const QEvent::Type type : kInputEvents) QCoreApplication::removePostedEvents(nullptr, type);
}

bool TModalWatcher::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (isModalWindow(watched)) {
            DiscardPendingInput();
            emit modalOpened();
        }
        break;
    case QEvent::Hide:
        if (isModalWindow(watched)) emit modalClosed();
        break;
    default:
        break;
    }
    // Never consumes an event; the window still shows and hides as usual.
    return false;
}
