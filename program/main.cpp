// Pelora's start: the stop signals and the fault hook, the single-instance guard and the data
// folder's lock, the settings and paths, the application and its main window (which creates the
// project and loads the data), the message loop; after it the settings unit ends. SIGTERM,
// SIGINT and SIGHUP end the program as "Exit" does, with everything saved.
//
// For automated start tests two environment variables end the program by itself, as "Exit" does
// (the window stores its layout and config.dat on the way out):
//   PELORA_QUIT_AFTER_START_MS=N   N milliseconds after the window was shown at start;
//   PELORA_QUIT_AFTER_SHOW_REQUEST=1   once a later start's "ShowMainForm" has been handled.

#include "app/unitMessages.h"
#include "app/unitOneInstance.h"
#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "app/unitSecretStore.h"
#include "app/unitSync.h"
#include "app/unitSyncWorker.h"
#include "infra/unitExceptions.h"
#include "infra/unitLog.h"
#include "mail/unitSMTPThread.h"
#include "net/unitDavCollection.h"
#include "net/unitProgramUpdater.h"
#include "platform/platformStopSignals.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitDisplayPlatform.h"
#include "ui/unitDlgPreferences.h"
#include "ui/unitMain.h"

#include <QApplication>
#include <QDir>
#include <QSessionManager>
#include <QStringList>
#include <QTimer>

#include <cstdio>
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

// A start that may not run on the data folder says why: on standard error, and in a message box
// where there is a screen to show one on.
// A stop signal ends it at once, box or not: the box's own loop ends with every other.
int refuseStart(int argc, char** argv, const QString& text)
{
    std::fprintf(stderr, "Pelora: %s\n", text.toLocal8Bit().constData());
    QApplication application(argc, argv);
    TStopSignals stopSignals;
    bool stopped = false;
    QObject::connect(&stopSignals, &TStopSignals::stopRequested, &application, [&stopped](int) {
        stopped = true;
        QCoreApplication::exit(1);
    });
    // Signals that came while the guard ran are read before the box opens.
    QCoreApplication::processEvents();
    const QString platform = QGuiApplication::platformName();
    if (!stopped && platform != u"offscreen"_s && platform != u"minimal"_s) ShowError(text, "OK"_ba);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    TStopSignals::install();
    InstallExceptionHook();
    const QStringList arguments = commandLineArguments(argc, argv);
    const QString dataFolder = DefaultUserFolder();
    QString lockError;
    switch (GuardStart(arguments, dataFolder, &lockError)) {
    case TStartGuard::Run:
        break;
    case TStartGuard::HandedOver:
        return 0;
    case TStartGuard::DataFolderInUse:
        return refuseStart(argc, argv, LoadMessage("msgDataFolderInUse"_ba).arg(QDir::toNativeSeparators(dataFolder)));
    case TStartGuard::DataFolderLockFailed:
        return refuseStart(argc, argv,
                           LoadMessage("msgDataFolderLockFailed"_ba).arg(QDir::toNativeSeparators(dataFolder), lockError));
    }

    InitializeOptions();
    CreateProgramUpdater();
    // The sync reaches its server with the running settings and the password the secret store
    // gives; it opens the account on the user-interface thread, where both live.
    SetSyncAccountOpener([](const QString&) {
        return Settings ? OpenDavAccountOf(*Settings) : TOpenSyncAccount();
    });
    SelectDisplayPlatform();
    // A restart into an update installs it before any window exists.
    if (arguments.value(0) == u"/autoupdate"_s) InstallDownloadedUpdate();
    int status = 0;
    {
        TApplication application(argc, argv);
        QApplication::setApplicationName(u"Pelora"_s);
        // The window ends the program itself; hiding it in the tray must not.
        QApplication::setQuitOnLastWindowClosed(false);

        TProjectOptions projectOptions;
        projectOptions.MailSenders = &TSMTPThread::Make;
        TfrmMain window(projectOptions);
        TInstanceMessages messages;
        TStopSignals stopSignals;
        QObject::connect(&stopSignals, &TStopSignals::stopRequested, &window, [&window](int signal) {
            LogMessage(u"Signal %1: the program ends"_s.arg(signal));
            window.Exit();
        });
        QObject::connect(&messages, &TInstanceMessages::showMainFormRequested, &window,
                         &TfrmMain::RequestShowMainForm);
        QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                         [&window](QSessionManager&) { window.EndSession(); });
        QObject::connect(&application, &QCoreApplication::aboutToQuit, &window,
                         [&window] { window.ExitRequested = true; });
        wireTestQuits(window, messages);
        // The secret store answers while the window is already shown; the proxy password of
        // the internet workers may come from it.
        SecretStore::Start(UserFolder, Settings, &SaveSettings, [&window] {
            if (TProject* project = window.project()) project->ApplyProxySettings();
            SetPasswordStorage(SecretStore::PasswordsInSecretStore() ? TPasswordStorage::Keyring
                                                                     : TPasswordStorage::ConfigFile);
            // The sync's password may be in the store too: its schedule starts once it answered.
            if (TSyncWorker* sync = window.syncWorker()) sync->start();
        });

        window.ShowAtStart();
        status = QApplication::exec();
    }
    DestroyProgramUpdater();
    FinalizeOptions();
    return status;
}
