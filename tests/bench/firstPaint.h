#pragma once
// Ends a start-up benchmark at the first paint of a window: prints the milliseconds since main()
// began and leaves at once, without the program's shutdown.
// Given a test for "settled" (the work the start queued behind the first paint is done), it goes
// on until that holds and prints that time too.
// With "--memory" it stays until the start has settled and three seconds more have passed and
// prints the process's proportional and resident set sizes instead.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>

class TFirstPaint : public QObject {
public:
    TFirstPaint(QWidget* window, const QElapsedTimer& sinceMain, int argc, char** argv,
                std::function<bool()> settled = {})
        : mWindow(window), mSinceMain(sinceMain), mSettled(std::move(settled))
    {
        for (int i = 1; i < argc; ++i)
            mMeasureMemory = mMeasureMemory || std::strcmp(argv[i], "--memory") == 0;
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == mWindow) {
            qApp->removeEventFilter(this);
            if (!mMeasureMemory) {
                std::printf("first paint after %lld ms in main()\n", static_cast<long long>(mSinceMain.elapsed()));
                std::fflush(stdout);
                if (!mSettled) _exit(0);
            }
            waitUntilSettled();
        }
        return false;
    }

private:
    // Looked at between the events: the queued work runs first, each check is a few instructions.
    void waitUntilSettled()
    {
        if (mSettled && !mSettled()) {
            QTimer::singleShot(1, this, [this] { waitUntilSettled(); });
            return;
        }
        // What the settled work queued behind itself (a save, freeing memory) runs too.
        QTimer::singleShot(0, this, [this] {
            if (mMeasureMemory) {
                QTimer::singleShot(3000, [] { printMemory(); });
                return;
            }
            std::printf("settled after %lld ms in main()\n", static_cast<long long>(mSinceMain.elapsed()));
            std::fflush(stdout);
            _exit(0);
        });
    }

    static void printMemory()
    {
        QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
        if (!rollup.open(QIODevice::ReadOnly))
            _exit(1);
        for (const QByteArray& line : rollup.readAll().split('\n')) {
            if (line.startsWith("Pss:") || line.startsWith("Rss:"))
                std::printf("%s\n", line.simplified().constData());
        }
        std::fflush(stdout);
        _exit(0);
    }

    QWidget* mWindow;
    const QElapsedTimer& mSinceMain;
    std::function<bool()> mSettled;
    bool mMeasureMemory = false;
};
