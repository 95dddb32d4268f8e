// Pelora's own start, as the program makes it (settings, main window with the project and the
// loaded data, the window shown), from the start of the process to the window's first paint.
// The data folder comes from XDG_DATA_HOME; "--prepare FOLDER" first writes the benchmarks'
// 10,000 persons and 10,000 reminders as FOLDER/quorel/Pelora.
//
//   build/tests/bench/benchStartMain --prepare /tmp/profile
//   XDG_DATA_HOME=/tmp/profile XDG_CONFIG_HOME=/tmp/profile time build/tests/bench/benchStartMain
//   ... build/tests/bench/benchStartMain --memory   (sizes once the start's deferred work is done)

#include "app/unitOptions.h"
#include "benchProfile.h"
#include "firstPaint.h"
#include "ui/unitMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (argc == 3 && qstrcmp(argv[1], "--prepare") == 0) {
        WriteBenchProfile(QString::fromLocal8Bit(argv[2]) + QStringLiteral("/quorel/Pelora"));
        return 0;
    }
    InitializeOptions();
    // The measure is the start with the window shown, whatever an earlier run stored.
    if (Settings) SetBool(*Settings, SettingKeys::MinimizeOnStartup, false);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    TfrmMain window;
    TFirstPaint firstPaint(&window, sinceMain, argc, argv);
    window.ShowAtStart();
    return QApplication::exec();
}
