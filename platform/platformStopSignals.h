#pragma once
// The signals by which a desktop, a session manager or a user asks a program to end (SIGTERM,
// SIGINT, SIGHUP), turned into a Qt signal on the user-interface thread, so the program ends as
// its own "Exit" does. The handler only writes the signal's number into a pipe; a
// QSocketNotifier reads it in the event loop.

#include <QObject>

class QSocketNotifier;

class TStopSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers, once per process. Install them before the fault hook: the hook
    // reports Ctrl-C and then hands SIGINT on to the handler it found, this one. Signals that
    // come before a TStopSignals object exists wait in the pipe.
    static bool install();

    // Listens from now on; one object per process.
    explicit TStopSignals(QObject* parent = nullptr);

signals:
    void stopRequested(int signal);

private:
    void onReadable();

    QSocketNotifier* mNotifier = nullptr;
};
