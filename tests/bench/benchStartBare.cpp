// The yardstick of the start-up: a bare Qt main window of Pelora's size with a tray icon, from the
// start of the process to its first paint.
//
//   time build/tests/bench/benchStartBare

#include "firstPaint.h"

#include <QApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(719, 585);
    QPixmap picture(16, 16);
    picture.fill(Qt::darkBlue);
    QSystemTrayIcon tray{QIcon(picture)};
    tray.show();
    TFirstPaint firstPaint(&window, sinceMain, argc, argv);
    window.show();
    return QApplication::exec();
}
