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
// (letters, digits, '_', '-', '.'), so that tests run private instances.
QString InstanceName();

// The message slot of the single instance of this runtime folder working on dataFolder:
// InstanceName() + "_Mapping." + 16 hex digits of a hash of both folders. Each session and data
// folder so has a slot of its own, and an instance that ends removes only its own. The running
// instance writes the name into its lock file, where later starts of its session read it.
QString InstanceSlotName(const QString& dataFolder);

// How long (ms) a start with "/autoupdate" waits for the running instance to end.
constexpr int kAutoUpdateWaitLimit = 30000;

// True when this process is the single instance and start-up goes on; false when the process
// must end at once and quietly. arguments: the command-line arguments without the program.
// Runs before the log exists and reports nothing. dataFolder names the slot (InstanceSlotName).
bool InstanceGuard(const QStringList& arguments, int autoUpdateWaitLimit = kAutoUpdateWaitLimit,
                   const QString& dataFolder = {});

// One Pelora per data folder: a lock file "pelora.lock" in the data folder, held for the life of
// the process. The single-instance lock above lives in the runtime folder and so only sees
// programs of the same session; this one sees every program that works on the same data, and
// pelora-tool commands that write into a data folder take it too.
enum class TDataFolderLock { Taken, HeldElsewhere, Failed };
inline constexpr char kDataFolderLockName[] = "pelora";

// Takes the data folder's lock for the rest of the process (the folder is created when
// missing); Taken at once when this process holds it already. While another process holds it,
// tries again every 100 ms until waitLimit ms have passed. error, when given, receives the
// system's reason of a Failed take.
TDataFolderLock TakeDataFolderLock(const QString& folder, int waitLimit = 0, QString* error = nullptr);
// True when another process (a running Pelora, or a tool writing into it) holds the lock of
// folder. A folder without the lock file is not in use.
bool IsPeloraRunningOn(const QString& folder);
// Whether folder holds the lock file: Pelora has run on it, so it is a data folder.
bool IsDataFolder(const QString& folder);
// Drops this process's data-folder lock (CloseInstance does too).
void ReleaseDataFolderLock();

// How a start goes on after GuardStart.
enum class TStartGuard {
    Run,                 // this process is the single instance and holds the data folder
    HandedOver,          // a running instance of this session took the command line: end quietly
    DataFolderInUse,     // another Pelora (another session, another runtime folder) uses the data
    DataFolderLockFailed // the data folder's lock cannot be taken at all
};
// InstanceGuard, and then the data folder's lock, taken before this process creates its
// message slot. A refused start holds nothing afterwards. error receives the reason of
// DataFolderLockFailed.
TStartGuard GuardStart(const QStringList& arguments, const QString& dataFolder, QString* error = nullptr,
                       int autoUpdateWaitLimit = kAutoUpdateWaitLimit);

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
