// Pelora's start: the fault hook, the single-instance guard, the settings and paths, the
// application and its main window (which creates the project and loads the data), the message
// loop; after it the settings unit ends.
//
// For automated start tests two environment variables end the program by itself, as "Exit" does
// (the window stores its layout and config.dat on the way out):
//   PELORA_QUIT_AFTER_START_MS=N   N milliseconds after the window was shown at start;
//   PELORA_QUIT_AFTER_SHOW_REQUEST=1   once a later start's "ShowMainForm" has been handled.

#include "app/unitOneInstance.h"
#include "app/unitOptions.h"
#include "infra/unitExceptions.h"
#include "infra/unitLog.h"
#include "ui/unitMain.h"

#include <QApplication>
#include <QSessionManager>
#include <QStringList>
#include <QTimer>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

QStringList commandLineArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// An exception that reaches the message loop is dropped without a message to the user, only a
// log line; every part of the program catches its own, this is the last guard.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            LogMessage(u"Unhandled exception: "_s + QString::fromUtf8(error.what()));
        } catch (...) {
            LogMessage(u"Unhandled exception"_s);
        }
        return false;
    }
};

void wireTestQuits(TfrmMain& window, TInstanceMessages& messages)
{
    bool quitAfterStart = false;
    const int delay = qEnvironmentVariableIntValue("PELORA_QUIT_AFTER_START_MS", &quitAfterStart);
    if (quitAfterStart) QTimer::singleShot(std::max(0, delay), &window, &TfrmMain::Exit);
    if (qEnvironmentVariableIntValue("PELORA_QUIT_AFTER_SHOW_REQUEST") == 1) {
        // Queued behind the window's own handling of the request.
        QObject::connect(&messages, &TInstanceMessages::showMainFormRequested, &window,
                         [&window] { QTimer::singleShot(TfrmMain::kDialogTimerInterval * 4, &window, &TfrmMain::Exit); });
    }
}

} // namespace

int main(int argc, char** argv)
{
    InstallExceptionHook();
    const QStringList arguments = commandLineArguments(argc, argv);
    if (!InstanceGuard(arguments)) return 0;

    InitializeOptions();
    // A restart into an update installs it before any window exists.
    if (arguments.value(0) == u"/autoupdate"_s) InstallDownloadedUpdate();
    int status = 0;
    {
        TApplication application(argc, argv);
        QApplication::setApplicationName(u"Pelora"_s);
        // The window ends the program itself; hiding it in the tray must not.
        QApplication::setQuitOnLastWindowClosed(false);

        TfrmMain window;
        TInstanceMessages messages;
        QObject::connect(&messages, &TInstanceMessages::showMainFormRequested, &window,
                         &TfrmMain::RequestShowMainForm);
        QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                         [&window](QSessionManager&) { window.EndSession(); });
        QObject::connect(&application, &QCoreApplication::aboutToQuit, &window,
                         [&window] { window.ExitRequested = true; });
        wireTestQuits(window, messages);

        window.ShowAtStart();
        status = QApplication::exec();
    }
    FinalizeOptions();
    return status;
}
