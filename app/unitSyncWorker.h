#pragma once
// The program's sync with the account of its data folder, on a thread of its own so the program
// never waits for the network: at start (a little after the window shows), a few seconds after the
// persons change (a burst of changes gives one sync), every SyncInterval minutes, and when the user
// asks. One sync at a time; a request during a sync runs once it ends. A server that cannot be
// reached changes nothing and is tried again sooner, a minute later and then twice as long each
// time up to the interval. The project is only touched on its own thread (TSnapshotSyncKind).

#include "app/unitSync.h"
#include "app/unitSyncSnapshot.h"
#include "platform/platformDateTime.h"

#include <QAtomicInt>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

class TProject;

class TSyncWorker : public QObject {
    Q_OBJECT

public:
    enum class TState {
        NoAccount, // nothing runs
        Waiting,   // the first sync has not run yet
        Syncing,
        Synced,            // the last sync ended well (lastSync)
        Failed,            // lastError
        NeedsConfirmation, // the mass-removal guard stopped it (pendingRemovals)
    };

    static constexpr int kStartDelay = 10000;   // after start; beyond the secret store's answer
    static constexpr int kChangeDelay = 5000;   // after the last of a burst of changes
    static constexpr int kFirstRetry = 60000;   // after a server that could not be reached

    explicit TSyncWorker(TProject& project, QObject* parent = nullptr);
    // Stops a running sync (its request ends, nothing more is written to the project) and the thread.
    ~TSyncWorker() override;
    TSyncWorker(const TSyncWorker&) = delete;
    TSyncWorker& operator=(const TSyncWorker&) = delete;

    // The schedule begins: the first sync after the start delay.
    void start();
    // An account is set up and the program can reach servers.
    bool hasAccount() const;
    bool isSyncing() const { return mJob != nullptr; }
    TState state() const;
    // The state as the tray's tooltip says it, in the user's language; empty without an account.
    QString stateText() const;
    TDateTime lastSync() const { return mLastSync; }
    QString lastError() const { return mLastError; }
    // What the guard stopped: the names of the records the sync would remove.
    QStringList pendingRemovals() const { return mPendingRemovals; }
    // The reports of the last sync, as the log has them.
    QString lastReportText() const { return mLastReportText; }
    int finishedSyncs() const { return mFinished; }
    // The interval from the settings, in minutes.
    int intervalMinutes() const;
    // Tests: other delays in milliseconds (interval < 0 keeps the settings' minutes).
    void setDelays(int startDelay, int changeDelay, int firstRetry, int interval = -1);
    // Milliseconds until the next sync the schedule runs by itself; -1 when none is due.
    int nextSyncIn() const;
    // The wait before the next try after a server that could not be reached; 0 when none failed.
    int retryDelay() const { return mRetry; }

    // Runs a sync now (or right after the one running).
    void syncNow();
    // The same, letting the sync remove as many records as it finds removed on the other side.
    void syncAllowingRemovals();
    // The account or the interval changed: the schedule starts over with a sync soon.
    void accountChanged();

signals:
    void stateChanged();
    // A sync ended (well or not).
    void finished();

private:
    struct TJob;

    void requestSync(bool confirmRemovals);
    void startJob(bool confirmRemovals);
    void jobDone(const std::shared_ptr<TJob>& job);
    void setState(TState state);
    void listEvent(int event);
    int intervalMs() const;
    // Worker thread: work on this object's thread, waited for.
    bool callOnMain(const std::function<void()>& work);
    static void runJob(TJob& job, const TMainThreadCall& onMain);

    TProject& mProject;
    QThread mThread;
    QObject* mThreadContext = nullptr; // lives on mThread
    QTimer mScheduleTimer;             // start, interval, retry
    QTimer mChangeTimer;               // the batch of local changes
    std::shared_ptr<TJob> mJob;
    QAtomicInt mStopping;
    bool mStarted = false;
    bool mApplying = false; // the sync's own changes reach the project
    bool mPending = false;
    bool mPendingConfirm = false;
    TState mState = TState::Waiting;
    TDateTime mLastSync = 0;
    QString mLastError;
    QStringList mPendingRemovals;
    QString mLastReportText;
    int mRetry = 0;
    int mFinished = 0;
    int mStartDelay = kStartDelay;
    int mChangeDelay = kChangeDelay;
    int mFirstRetry = kFirstRetry;
    int mIntervalOverride = -1;
};
