#pragma once
// The automatic updater: a worker thread that fetches the update index from the maker's server,
// drops every file that is already current, asks for confirmation, downloads the rest with resume
// and CRC checks, and installs it. Components that cannot be replaced while the program runs are
// moved aside to ".bak" and finished by a restart with "/autoupdate"; the restarted program
// installs the rest before its window appears. The thread sleeps while idle and is woken only by
// StartCheck and StartInstall.

#include "app/unitProjectServices.h"
#include "data/unitMultiOptions.h"
#include "net/unitAutoUpdater2Downloader.h"
#include "net/unitHTTP.h"
#include "net/unitSyncCall.h"
#include "net/unitUpdateIndex.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>

class TAutoUpdater : public QThread, public IProxyConsumer {

public:
    enum class TMode { Idle, CheckAndDownload, Install };
    static constexpr qint32 kStageIdle = 0;
    static constexpr qint32 kStageChecking = 1;
    static constexpr qint32 kStageDownloading = 2;
    static constexpr qint32 kStageStartInstall = 3;
    static constexpr qint32 kStageInstalling = 4;
    static constexpr qint32 kStageRestartNeeded = 5;
    static constexpr qint32 kStageFinished = 6;

    // Time limits of the steps, in milliseconds; tests shorten them.
    struct TLimits {
        qint32 IndexFetch = 180000;
        qint32 IndexRetryPause = 10000;
        qint32 IndexTimeout = 20000;
        qint32 Pruning = 240000;
        qint32 OpenRetryPause = 10000;
        qint32 PrunePause = 200;
        qint32 SectionInstall = 60000;
        qint32 InstallRetryPause = 5000;
    };

    TAutoUpdater();
    // Ends the thread: terminate, cancel, wake, wait.
    ~TAutoUpdater() override;

    // Both do nothing while a run is going on.
    void StartCheck(bool callbackFlag);
    void StartInstall(bool directCallbacks, bool callbackFlag);
    // Any thread: the run ends as cancelled (100, -3).
    void Cancel();
    // Whether no run is going on.
    bool IsIdle();
    // Waits until no run is going on; false when timeoutMs passed first.
    bool WaitUntilIdle(int timeoutMs);

    void SetProxy(const TProxySettings& proxy) override;
    // name=value lines sent with the index request; null clears them.
    void SetRequestParameters(const TStringList* parameters);
    QString ErrorText() const;
    // The outcome in words for every result, with what the server or the network said.
    QString OutcomeText() const;

    // Set before the first start.
    QString AppFolder;
    QString CommonRoot;
    QString UserRoot;
    QString LocalFolder;
    QByteArray ServerBase;
    qint32 CurrentBuild = 0; // the program's own build, set by the constructor
    TLimits Limits;

    std::atomic<qint32> Stage{kStageIdle};
    std::atomic<qint32> InstalledSections{0};
    qint32 ErrorKind = 0;
    qint32 ErrorCode = 0;
    QString ErrorArgument;
    // What the HTTP client or the server said about the failure (not part of the result pair).
    QString ErrorDetail;
    TMultiOptions Index;
    TDownloader Downloader;

    // Callbacks, each optional; they run on the thread that created the updater.
    std::function<void(TAutoUpdater*)> OnStage;
    std::function<bool(TAutoUpdater*, TMultiOptions& index)> OnConfirm;
    std::function<void(TAutoUpdater*, bool callbackFlag)> OnError;
    std::function<void(TAutoUpdater*)> OnFinish;
    // Text for the log, from the updater thread (stage changes and outcomes).
    std::function<void(const QString& line)> OnProgress;

protected:
    void run() override;

private:
    struct TDeadline {
        QElapsedTimer Timer;
        qint64 Limit;
        bool passed() const { return Timer.elapsed() > Limit; }
        QDeadlineTimer end() const { return QDeadlineTimer(qMax<qint64>(0, Limit - Timer.elapsed())); }
    };

    void startThread(); // with mLock held
    bool terminating() const { return mTerminating.load(); }
    bool cancelled() const { return mCancelRequested.load(); }
    void setResult(qint32 kind, qint32 code, const QString& argument = QString(),
                   const QString& detail = QString());
    void callback(const std::function<void()>& work, bool forceUiThread = false);
    void stageCallback();
    void errorCallback();
    void finishCallback();
    void progress(const QString& line);
    // Waits ms in slices of 50 ms, ending early on cancel, termination or the deadline.
    void pause(qint64 ms, const TDeadline* deadline = nullptr);

    void runCheck();
    void runInstall();
    bool fetchIndex();
    bool dropCurrentFiles(bool installed);
    bool downloadAll();
    bool installSection(TOptionsList& section);
    bool moveAsideForRestart(TOptionsList& section);
    void restoreFromBackups(TOptionsList& section);
    bool saveIndex();
    bool loadIndex();
    QString indexPath() const;
    std::optional<TComponentFolders> foldersOf(const TOptionsList& section);
    bool programFolderWritable() const;
    bool targetsProgramFolder();

    THTTPClient mIndexClient;
    TSyncCaller mCaller;
    TStringList mRequestParameters;
    QMutex mLock;
    QWaitCondition mWake;
    QWaitCondition mIdle;
    TMode mMode = TMode::Idle;
    bool mBusy = false;
    bool mLeftForGood = false;
    std::atomic<bool> mTerminating{false};
    std::atomic<bool> mCancelRequested{false};
    bool mDirectCallbacks = false;
    bool mCallbackFlag = false;
};
