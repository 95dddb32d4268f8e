#pragma once
// Ends a start-up benchmark at the first paint of a window: prints the milliseconds since main()
// began and leaves at once, without the program's shutdown.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

class TFirstPaint : public QObject {
public:
    TFirstPaint(QWidget* window, const QElapsedTimer& sinceMain) : mWindow(window), mSinceMain(sinceMain)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == mWindow) {
            std::printf("first paint after %lld ms in main()\n", static_cast<long long>(mSinceMain.elapsed()));
            std::fflush(stdout);
            _exit(0);
        }
        return false;
    }

private:
    QWidget* mWindow;
    const QElapsedTimer& mSinceMain;
};
