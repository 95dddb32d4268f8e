#pragma once
// Ends a start-up benchmark at the first paint of a window: prints the milliseconds since main()
// began and leaves at once, without the program's shutdown.
// With "--memory" it stays until the work queued behind the first paint is done (three seconds
// later) and prints the process's proportional and resident set sizes instead.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <unistd.h>

class TFirstPaint : public QObject {
public:
    TFirstPaint(QWidget* window, const QElapsedTimer& sinceMain, int argc, char** argv)
        : mWindow(window), mSinceMain(sinceMain)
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
            if (!mMeasureMemory) {
                std::printf("first paint after %lld ms in main()\n", static_cast<long long>(mSinceMain.elapsed()));
                std::fflush(stdout);
                _exit(0);
            }
            qApp->removeEventFilter(this);
            QTimer::singleShot(3000, [] { printMemory(); });
        }
        return false;
    }

private:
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
    bool mMeasureMemory = false;
};
