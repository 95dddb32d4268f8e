#pragma once
// Only one instance of the program runs at a time. The first start takes the named lock and
// creates the message slot; a later start hands its arguments and "ShowMainForm" to it through
// the slot, one message at a time, wakes it after each and ends. A start with "/autoupdate"
// first waits for the running instance to end, so it can install an update in its place.
// The running instance does not poll the slot: TInstanceMessages is woken by the writer.

#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;
class QTimer;

// "Pelora"; the environment variable PELORA_INSTANCE_NAME replaces it when it is a plain name
// (letters, digits, '_', '-', '.'), so that tests run private instances. The slot is named
// InstanceName() + "_Mapping".
QString InstanceName();

// How long (ms) a start with "/autoupdate" waits for the running instance to end.
constexpr int kAutoUpdateWaitLimit = 30000;

// True when this process is the single instance and start-up goes on; false when the process
// must end at once and quietly. arguments: the command-line arguments without the program.
// Runs before the log exists and reports nothing.
bool InstanceGuard(const QStringList& arguments, int autoUpdateWaitLimit = kAutoUpdateWaitLimit);

// The message in the slot, or empty when the slot is free or there is none; frees the slot.
QString TakeInstanceMessage();

// Ends the single instance: removes the slot and drops the lock. Runs by itself at process end;
// called earlier, it must come after the TInstanceMessages object is gone.
void CloseInstance();

// The single instance's receiving end (one per process, on the user-interface thread). Each
// wake-up takes the slot's message and reports it. Where the system gives no wake-ups it falls
// back to looking at the slot every 50 ms.
class TInstanceMessages : public QObject {
    Q_OBJECT

public:
    explicit TInstanceMessages(QObject* parent = nullptr);

    // False when this process has no slot to receive from.
    bool isReceiving() const { return mNotifier || mPoll; }
    // Takes and reports the slot's message now (every wake-up does this).
    void check();

signals:
    // A message other than "ShowMainForm": an argument of a later start.
    void argumentReceived(const QString& argument);
    // "ShowMainForm": a later start asks for the main window; arguments are the ones received
    // since the previous request.
    void showMainFormRequested(const QStringList& arguments);

private:
    void onWake();

    QSocketNotifier* mNotifier = nullptr;
    QTimer* mPoll = nullptr;
    QStringList mArguments;
};
