// Pelora's own start, as the program makes it (settings, main window with the project and the
// loaded data, the window shown), from the start of the process to the window's first paint, and
// on to "settled": the calendar and the work deferred behind the first paint done.
// The data folder comes from XDG_DATA_HOME; "--prepare FOLDER [COUNT]" first writes COUNT persons
// and COUNT reminders (10,000 when not given) as FOLDER/quorel/Pelora.
//
//   build/tests/bench/benchStartMain --prepare /tmp/profile50k 50000
//   XDG_DATA_HOME=/tmp/profile50k XDG_CONFIG_HOME=/tmp/profile50k build/tests/bench/benchStartMain
//   ... build/tests/bench/benchStartMain --memory   (sizes once the start has settled)

#include "app/unitOptions.h"
#include "benchProfile.h"
#include "firstPaint.h"
#include "ui/unitMain.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    if ((argc == 3 || argc == 4) && qstrcmp(argv[1], "--prepare") == 0) {
        const int count = argc == 4 ? QByteArray(argv[3]).toInt() : kBenchPersons;
        if (count <= 0) {
            std::fprintf(stderr, "COUNT must be a positive number\n");
            return 2;
        }
        WriteBenchProfile(QString::fromLocal8Bit(argv[2]) + QStringLiteral("/quorel/Pelora"), count, count);
        return 0;
    }
    InitializeOptions();
    // The measure is the start with the window shown, whatever an earlier run stored.
    if (Settings) SetBool(*Settings, SettingKeys::MinimizeOnStartup, false);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    TfrmMain window;
    TFirstPaint firstPaint(&window, sinceMain, argc, argv, [&window] { return window.HolidaysLoaded(); });
    window.ShowAtStart();
    return QApplication::exec();
}
