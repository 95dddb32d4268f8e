/*
 * Runs the update check, download and install on a worker thread owned by TAutoUpdater. StartCheck
 * and StartInstall set mMode under mLock and wake run, which sleeps on mWake while the mode is
 * Idle. run executes runCheck or runInstall outside the lock, returns the mode to Idle and signals
 * mIdle for WaitUntilIdle. runCheck fetches the index, prunes files that are already current, asks
 * OnConfirm, downloads the rest, keeps the index in index.dat and switches the mode to Install;
 * runInstall reloads that file and copies each component into place. Outcomes pass through
 * setResult into ErrorKind, ErrorCode, ErrorArgument and ErrorDetail, and the owner is told
 * through callbacks.
 */
#include "net/unitAutoUpdater2.h"

#include "data/unitStreams.h"
#include "infra/unitFileUtils.h"
#include "infra/unitLog.h"
#include "net/unitUpdateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Length in milliseconds of one sleep in pause, so a cancel or the end is noticed within about one
// slice.
constexpr int kPauseSlice = 50;

QString localName(const QByteArray& name)
{
    // An empty QString stands for a name SafeRelativeName refuses, and every caller treats empty
    // as unsafe.
    return SafeRelativeName(name).value_or(QString());
}

QByteArray fileValue(const TStringList& section, int index)
{
    // Option values in the index are stored escaped, so every file line is read through this
    // before it is parsed.
    return UnescapeOptionValue(section.ValueFromIndex(index));
}

} // namespace

TAutoUpdater::TAutoUpdater() : mIndexClient(0, -1, 4096)
{
    // The running program's own build: an index of an older one must not replace newer files.
    CurrentBuild = QByteArray(PELORA_VERSION).split('.').value(3).toInt();
    // The index client watches the same atomic flag that Cancel sets, so a cancel reaches a
    // request already in progress.
    mIndexClient.SetCancelFlag(&mCancelRequested);
}

// Order matters here. mTerminating is set first so run and the callbacks stop. Cancel breaks off a
// transfer in progress. mCaller is abandoned, a wake is sent under the lock, and only then does
// the destructor wait for the thread to end.
TAutoUpdater::~TAutoUpdater()
{
    mTerminating.store(true);
    Cancel();
    mCaller.Abandon();
    {
        QMutexLocker lock(&mLock);
        // Because the wake is sent while mLock is held, run is either before its terminating check
        // or already waiting, so the wake cannot be lost.
        mWake.wakeAll();
    }
    wait();
}

void TAutoUpdater::StartCheck(bool callbackFlag)
{
    QMutexLocker lock(&mLock);
    // A start while a run is busy is ignored, not queued.
    if (mBusy || terminating()) return;
    mBusy = true;
    // A check always sends its callbacks through mCaller; only StartInstall can ask for direct
    // ones.
    mDirectCallbacks = false;
    mCallbackFlag = callbackFlag;
    mMode = TMode::CheckAndDownload;
    mCancelRequested.store(false);
    // Unlike StartInstall, a check clears the previous result here.
    ErrorKind = ErrorCode = 0;
    ErrorArgument.clear();
    // A thread that left for good set mLeftForGood during its last hold of mLock and then
    // returned, so startThread can wait for it while mLock is held here.
    startThread();
    // Wakes a run already sleeping on mWake; a freshly started thread finds mMode set on its first
    // check instead.
    mWake.wakeAll();
}

void TAutoUpdater::StartInstall(bool directCallbacks, bool callbackFlag)
{
    QMutexLocker lock(&mLock);
    if (mBusy || terminating()) return;
    mBusy = true;
    mDirectCallbacks = directCallbacks;
    mCallbackFlag = callbackFlag;
    mMode = TMode::Install;
    mCancelRequested.store(false);
    startThread();
    mWake.wakeAll();
}

void TAutoUpdater::Cancel()
{
    // Sets the shared flag first, then breaks off the downloader and the index client. The worker
    // sees the flag at its next check and reports Cancelled.
    mCancelRequested.store(true);
    Downloader.Cancel();
    mIndexClient.Cancel();
}

void TAutoUpdater::startThread()
{
    // After a restart was prepared the thread has left its loop; a new run needs a new start.
    if (mLeftForGood) {
        // Joins the thread that returned after kStageRestartNeeded before starting a new one.
        wait();
        mLeftForGood = false;
    }
    // A thread already sleeping in run is reused; start is needed only when no thread runs.
    if (!isRunning()) start();
}

bool TAutoUpdater::IsIdle()
{
    QMutexLocker lock(&mLock);
    return !mBusy;
}

bool TAutoUpdater::WaitUntilIdle(int timeoutMs)
{
    QMutexLocker lock(&mLock);
    // One deadline covers the whole wait, so spurious wakes do not extend it.
    QDeadlineTimer deadline(timeoutMs);
    while (mBusy) {
        // On timeout the answer is the state at that moment, so a run that became idle just as the
        // wait expired still gives true.
        if (!mIdle.wait(&mLock, deadline)) return !mBusy;
    }
    return true;
}

void TAutoUpdater::SetProxy(const TProxySettings& proxy)
{
    Downloader.SetProxy(proxy);
}

void TAutoUpdater::SetRequestParameters(const TStringList* parameters)
{
    QMutexLocker lock(&mLock);
    // A null pointer just clears the parameters. The copy is made under mLock because fetchIndex
    // reads them on the worker thread.
    mRequestParameters.Clear();
    if (parameters) mRequestParameters.Assign(*parameters);
}

QString TAutoUpdater::ErrorText() const
{
    return UpdateErrorText(ErrorKind, ErrorCode, ErrorArgument);
}

QString TAutoUpdater::OutcomeText() const
{
    return UpdateOutcomeText(ErrorKind, ErrorCode, ErrorArgument, ErrorDetail);
}

void TAutoUpdater::run()
{
    for (;;) {
        TMode mode;
        {
            QMutexLocker lock(&mLock);
            // Asleep until a start operation (or the end) wakes it; no polling.
            while (mMode == TMode::Idle && !terminating()) {
                // mBusy is cleared only here, on the end below and on the restart exit. Between a
                // start and the mode's return to Idle the updater therefore counts as busy.
                mBusy = false;
                mIdle.wakeAll();
                mWake.wait(&mLock);
            }
            // The end wins over a pending mode: a start requested at the same moment is dropped.
            if (terminating()) {
                mBusy = false;
                mIdle.wakeAll();
                return;
            }
            // The mode is copied so the work runs without mLock. The start functions cannot change
            // it meanwhile, because mBusy stays true.
            mode = mMode;
        }
        bool leave = false;
        try {
            if (mode == TMode::CheckAndDownload) runCheck();
            else {
                runInstall();
                // Only an install that ended at kStageRestartNeeded makes the thread leave.
                leave = Stage.load() == kStageRestartNeeded;
            }
        } catch (...) {
            // An escaped failure ends this run; the thread goes on.
        }
        QMutexLocker lock(&mLock);
        if (leave) {
            // The program restarts into the update; this thread's work is done for good.
            mLeftForGood = true;
            mBusy = false;
            mIdle.wakeAll();
            return;
        }
        // runCheck sets mMode to Install on success, so the modes no longer match and the loop
        // goes straight on to runInstall without sleeping. Any other ending returns to Idle and
        // resets Stage.
        if (mMode == mode) {
            mMode = TMode::Idle;
            Stage.store(kStageIdle);
        }
    }
}

void TAutoUpdater::setResult(qint32 kind, qint32 code, const QString& argument, const QString& detail)
{
    // Every call replaces all four outcome fields, so a detail from an earlier step never survives
    // a later result.
    ErrorKind = kind;
    ErrorCode = code;
    ErrorArgument = argument;
    ErrorDetail = detail;
}

void TAutoUpdater::callback(const std::function<void()>& work, bool forceUiThread)
{
    // Once the object is ending, nothing is called back, whether directly or through mCaller.
    if (terminating()) return;
    // Direct calls run on the worker thread and swallow exceptions. forceUiThread, which the
    // confirmation uses, always goes through mCaller.
    if (mDirectCallbacks && !forceUiThread) {
        try {
            work();
        } catch (...) {
        }
        return;
    }
    mCaller.Call(work);
}

void TAutoUpdater::stageCallback()
{
    progress(u"Stage %1"_s.arg(Stage.load()));
    // Looked at where they run: the owner may clear them on its own thread at any time.
    callback([this] {
        if (OnStage) OnStage(this);
    });
}

void TAutoUpdater::errorCallback()
{
    progress(u"Ended: %1 (%2, %3)"_s.arg(OutcomeText()).arg(ErrorKind).arg(ErrorCode));
    // The flag is copied now, on the worker, so the queued call sees this run's value even if a
    // later start changes mCallbackFlag.
    const bool flag = mCallbackFlag;
    callback([this, flag] {
        if (OnError) OnError(this, flag);
    });
}

void TAutoUpdater::finishCallback()
{
    progress(u"Finished stage %1"_s.arg(Stage.load()));
    callback([this] {
        if (OnFinish) OnFinish(this);
    });
}

void TAutoUpdater::progress(const QString& line)
{
    // OnProgress runs on the worker thread, and any exception it throws is dropped.
    if (OnProgress) {
        try {
            OnProgress(line);
        } catch (...) {
        }
    }
}

void TAutoUpdater::pause(qint64 ms, const TDeadline* deadline)
{
    // Sleeps in kPauseSlice steps. For ms 120 it sleeps three 50 ms slices (waited 0, 50, 100) and
    // returns early on cancel, the end or a passed deadline.
    for (qint64 waited = 0; waited < ms; waited += kPauseSlice) {
        if (cancelled() || terminating() || (deadline && deadline->passed())) return;
        QThread::msleep(kPauseSlice);
    }
}

QString TAutoUpdater::indexPath() const
{
    // The name is appended directly, so LocalFolder must already end with a separator.
    return LocalFolder + u"index.dat"_s;
}

bool TAutoUpdater::saveIndex()
{
    TMemoryStream text;
    Index.SaveToStream(text);
    // A false from WriteTextFile becomes CannotSaveIndex in runCheck.
    return WriteTextFile(text.AsString(), indexPath());
}

bool TAutoUpdater::loadIndex()
{
    // A missing file answers false without any read; only a std::exception from the read or the
    // parse is caught.
    if (!QFileInfo(indexPath()).isFile()) return false;
    try {
        TMemoryStream text;
        text.LoadFromFile(indexPath());
        // Rewinds after loading the file so the parser starts at the first byte.
        text.Seek(0, TStream::FromBeginning);
        Index.LoadFromStream(text);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

std::optional<TComponentFolders> TAutoUpdater::foldersOf(const TOptionsList& section)
{
    // Resolves the section's Path against the three roots, LocalFolder and ServerBase. On failure
    // it records UnsafeFileName with the raw Path, so a caller that simply returns false already
    // has its result set.
    const std::optional<TComponentFolders> folders =
        ComponentFolders(GetOption(section, "Path"), {AppFolder, CommonRoot, UserRoot}, LocalFolder, ServerBase);
    if (!folders) setResult(100, UpdateErrors::UnsafeFileName, QString::fromLocal8Bit(GetOption(section, "Path")));
    return folders;
}

bool TAutoUpdater::programFolderWritable() const
{
    // Uses access(2) with W_OK; false when the running user cannot write to AppFolder.
    return ::access(QFile::encodeName(AppFolder).constData(), W_OK) == 0;
}

bool TAutoUpdater::targetsProgramFolder()
{
    for (int i = 0; i < Index.Count(); ++i) {
        TOptionsList* section = Index.Section(i);
        if (!section || !IsComponentSection(*section)) continue;
        const std::optional<TComponentFolders> folders = foldersOf(*section);
        // One component whose install folder lies under AppFolder is enough.
        if (folders && folders->Install.startsWith(AppFolder)) return true;
    }
    return false;
}

void TAutoUpdater::runCheck()
{
    // 1
    setResult(-1, -1);
    // Reset only here; runInstall adds to it without resetting, so after a check the count covers
    // the install that follows it.
    InstalledSections.store(0);
    Stage.store(kStageChecking);
    stageCallback();
    if (terminating()) return;
    // 2, 3
    if (!QDir().mkpath(LocalFolder)) {
        setResult(100, UpdateErrors::CannotCreateFolder, LocalFolder);
        return errorCallback();
    }
    // A stale index.dat is removed first, so a check that fails leaves no index for a later
    // install to load.
    if (QFileInfo::exists(indexPath()) && !QFile::remove(indexPath())) {
        setResult(100, UpdateErrors::CannotDeleteIndex);
        return errorCallback();
    }
    // 4, 5, 6
    progress(u"Fetching the index"_s);
    // fetchIndex has already set the result. On the end no error callback is sent.
    if (!fetchIndex()) return terminating() ? void() : errorCallback();
    if (terminating()) return;
    // First pruning pass, against the installed files: lines whose installed file already matches
    // in size and CRC leave the index, and sections left without file lines are dropped.
    if (!dropCurrentFiles(true)) return terminating() ? void() : errorCallback();
    if (!saveIndex()) {
        setResult(100, UpdateErrors::CannotSaveIndex);
        return errorCallback();
    }
    // 7
    if (!HasUpdates(Index, CurrentBuild, false)) {
        setResult(100, UpdateErrors::NoUpdates);
        return errorCallback();
    }
    // A system installation is updated by its package manager: tell, install nothing.
    if (!programFolderWritable() && targetsProgramFolder()) {
        setResult(100, UpdateErrors::ManagedInstallation);
        return errorCallback();
    }
    if (terminating()) return;
    // 8, 9
    {
        bool confirmed = true;
        // Runs on the UI thread even when callbacks are direct. confirmed is captured by reference
        // and read right after the call, and it stays true when no OnConfirm is set.
        callback([this, &confirmed] {
            if (OnConfirm) confirmed = OnConfirm(this, Index);
        }, true);
        if (terminating()) return;
        if (!confirmed) {
            LogMessage(u"AutoUpdater Confirmation: Aborted by the user"_s);
            // A refusal is routed through the cancel flag, so it ends with the same Cancelled
            // result as Cancel does.
            mCancelRequested.store(true);
        }
    }
    if (cancelled()) {
        setResult(100, UpdateErrors::Cancelled);
        return errorCallback();
    }
    // 10
    if (!HasUpdates(Index, CurrentBuild, true)) {
        setResult(100, UpdateErrors::NoUpdates);
        return errorCallback();
    }
    // 11, 12
    if (!dropCurrentFiles(false)) return terminating() ? void() : errorCallback();
    Stage.store(kStageDownloading);
    progress(u"Downloading"_s);
    if (!downloadAll()) return terminating() ? void() : errorCallback();
    if (terminating()) return;
    // 13
    setResult(0, 0);
    finishCallback();
    QMutexLocker lock(&mLock);
    // Setting Install under mLock makes run continue straight into runInstall with this run's
    // settings, which include mDirectCallbacks false.
    mMode = TMode::Install;
}

bool TAutoUpdater::fetchIndex()
{
    // One deadline, Limits.IndexFetch, bounds all attempts and pauses together.
    TDeadline deadline{{}, Limits.IndexFetch};
    deadline.Timer.start();
    TStringList parameters;
    {
        QMutexLocker lock(&mLock);
        // Copied under mLock, because SetRequestParameters may replace the parameters from another
        // thread.
        parameters.Assign(mRequestParameters);
    }
    const QByteArray url = IndexUrl(ServerBase, parameters);
    // What the last attempt met, told with the time limit when that ends the fetch.
    QString lastFailure;
    for (;;) {
        if (cancelled()) {
            setResult(100, UpdateErrors::Cancelled);
            return false;
        }
        if (deadline.passed()) {
            setResult(100, UpdateErrors::TimeLimit, QString(), lastFailure);
            return false;
        }
        // Each attempt resets the client and copies the downloader's proxy settings, so a SetProxy
        // made between attempts takes effect.
        mIndexClient.ResetState(true);
        mIndexClient.ProxyHost = Downloader.ProxyHost;
        mIndexClient.ProxyPort = Downloader.ProxyPort;
        mIndexClient.ProxyUser = Downloader.ProxyUser;
        mIndexClient.ProxyPass = Downloader.ProxyPass;
        mIndexClient.Timeout = Limits.IndexTimeout;
        // The whole fetch, a slow answer included, ends at its limit.
        mIndexClient.Deadline = deadline.end();
        mIndexClient.MaxBodySize = kMaxIndexSize;
        if (mIndexClient.SendRequest("GET", url)) {
            const qint32 status = mIndexClient.ResultCode;
            // ErrorCode holds the HTTP status even for a successful answer, until a later
            // setResult replaces it.
            ErrorCode = status;
            if (status == 200) {
                try {
                    Index.LoadFromStream(mIndexClient.Document);
                } catch (const std::exception&) {
                    setResult(100, UpdateErrors::CannotLoadIndex);
                    return false;
                }
                mIndexClient.ResetState(true); // the body's memory is not kept for the next check
                return true;
            }
            const QString reason = QString::fromLatin1(mIndexClient.ResultString);
            // Only 500 and 503 are retried. Any other status ends the fetch with kind 2, the
            // status as code and the reason text as detail.
            if (status != 500 && status != 503) {
                setResult(2, status, QString(), reason);
                return false;
            }
            // Kept so that, if the time limit ends the fetch later, the detail tells what the last
            // attempt met.
            lastFailure = UpdateOutcomeText(2, status, QString(), reason);
        } else {
            if (cancelled()) {
                setResult(100, UpdateErrors::Cancelled);
                return false;
            }
            const int error = mIndexClient.LastError();
            if (error == THTTPClient::ErrTimeLimit) {
                setResult(100, UpdateErrors::TimeLimit, QString(), lastFailure);
                return false;
            }
            // A client error number gives kind 3 with that number; a failure without a number
            // gives kind 100 and code -1.
            setResult(error != 0 ? 3 : 100, error != 0 ? error : -1, QString(), mIndexClient.LastErrorText());
            // An answer that broke the protocol or its limits comes the same way again: no retry.
            if (mIndexClient.LastErrorIsAnswerFault()) return false;
            // If no later attempt follows, the result set above stands. lastFailure keeps it for a
            // later time-limit result.
            lastFailure = OutcomeText();
        }
        // The pause is cut short by a cancel, the end or the deadline, and the next pass of the
        // loop then reports that.
        pause(Limits.IndexRetryPause, &deadline);
    }
}

bool TAutoUpdater::dropCurrentFiles(bool installed)
{
    // When installed is true, files are compared in each component's install folder; otherwise in
    // its download folder, where packed sections are parsed as packed entries. Sections and lines
    // are walked from the end, so deleting the current one does not shift those still to come.
    TDeadline deadline{{}, installed ? Limits.Pruning : Limits.Pruning};
    deadline.Timer.start();
    for (int s = Index.Count() - 1; s >= 0; --s) {
        TOptionsList* section = Index.Section(s);
        if (!section || !IsComponentSection(*section)) continue;
        const std::optional<TComponentFolders> folders = foldersOf(*section);
        if (!folders) return false;
        const QString folder = installed ? folders->Install : folders->Download;
        const bool packed = !installed && IsPacked(*section);
        // count tracks the file lines left in the section. When every line was deleted, or the
        // section had none, the whole section leaves the index.
        int count = 0;
        for (int line = section->Count() - 1; line >= 0; --line) {
            if (cancelled()) {
                setResult(100, UpdateErrors::Cancelled);
                return false;
            }
            if (deadline.passed()) {
                setResult(100, UpdateErrors::TimeLimit);
                return false;
            }
            if (!IsFileLine(*section, line)) continue;
            ++count;
            const QByteArray value = fileValue(*section, line);
            const QString name = localName(FileEntryName(value));
            if (name.isEmpty()) {
                setResult(100, UpdateErrors::UnsafeFileName, QString::fromLocal8Bit(FileEntryName(value)));
                return false;
            }
            const QString path = folder + name;
            if (!QFileInfo::exists(path)) continue;
            // When KeepsExisting holds, a line whose installed file exists is dropped whatever
            // that file contains, so the file is never replaced.
            if (installed && KeepsExisting(*section)) {
                section->Delete(line);
                --count;
                continue;
            }
            QFile file(path);
            bool tried = false;
            // Opening is retried until a cancel or the deadline. The first failure records
            // CannotOpenFile with the path, and that result is kept when the loop later gives up.
            while (!file.open(QIODevice::ReadOnly)) {
                if (cancelled() || deadline.passed()) {
                    if (!tried) setResult(100, cancelled() ? UpdateErrors::Cancelled : UpdateErrors::TimeLimit);
                    return false;
                }
                pause(Limits.OpenRetryPause, &deadline);
                setResult(100, UpdateErrors::CannotOpenFile, path);
                tried = true;
            }
            // Entries are parsed only for files that exist. A line that does not parse ends the
            // pass with its parse error.
            const TEntryParse entry = ParseFileEntry(value, packed);
            if (!entry.Entry) {
                setResult(100, entry.Error);
                return false;
            }
            // A different size or CRC keeps the line, so the file is fetched or installed again.
            if (file.size() != entry.Entry->Size) continue;
            const std::optional<quint32> crc = FileCrc32(file);
            if (!crc || *crc != entry.Entry->Crc) continue;
            section->Delete(line);
            --count;
            pause(Limits.PrunePause, &deadline);
        }
        if (count <= 0) Index.Delete(s);
    }
    return true;
}

bool TAutoUpdater::downloadAll()
{
    // Walks backward so that deleting an unchosen section keeps the indices still to be visited.
    // Each deletion is saved at once, so index.dat no longer lists that section.
    for (int s = Index.Count() - 1; s >= 0; --s) {
        TOptionsList* section = Index.Section(s);
        if (!section || !IsComponentSection(*section)) continue;
        if (!IsChosen(*section)) {
            Index.Delete(s);
            saveIndex();
            continue;
        }
        const std::optional<TComponentFolders> folders = foldersOf(*section);
        if (!folders) return false;
        const bool packed = IsPacked(*section);
        for (int line = section->Count() - 1; line >= 0; --line) {
            if (cancelled()) {
                setResult(100, UpdateErrors::Cancelled);
                return false;
            }
            if (!IsFileLine(*section, line)) continue;
            const TEntryParse entry = ParseFileEntry(fileValue(*section, line), packed);
            if (!entry.Entry) {
                setResult(100, entry.Error);
                return false;
            }
            const QString name = localName(entry.Entry->Name);
            if (name.isEmpty()) {
                setResult(100, UpdateErrors::UnsafeFileName, QString::fromLocal8Bit(entry.Entry->Name));
                return false;
            }
            const QByteArray url = folders->Server + EncodeServerName(entry.Entry->Name);
            // The size comes from the index and is checked before any byte is fetched.
            if (entry.Entry->Size > kMaxUpdateFileSize) {
                setResult(100, UpdateErrors::FileTooLarge, QString::fromLocal8Bit(entry.Entry->Name));
                return false;
            }
            progress(u"Downloading %1"_s.arg(QString::fromLatin1(url)));
            Downloader.Download(url, folders->Download + name, entry.Entry->Crc, entry.Entry->Size);
            // Any non-zero ErrorKind from the Downloader is copied into this result, with the
            // local target path as the argument.
            if (Downloader.ErrorKind != 0) {
                setResult(Downloader.ErrorKind, Downloader.ErrorCode, folders->Download + name,
                          Downloader.ErrorDetail);
                return false;
            }
        }
    }
    return true;
}

void TAutoUpdater::runInstall()
{
    // 1, 2, 3
    setResult(0, 0);
    Stage.store(kStageStartInstall);
    stageCallback();
    if (terminating()) return;
    // The index comes only from index.dat, as saved after pruning by runCheck and after unchosen
    // sections were dropped by downloadAll.
    if (!loadIndex()) {
        setResult(100, UpdateErrors::CannotLoadIndex, indexPath());
        return errorCallback();
    }
    Stage.store(kStageInstalling);

    // 4: components that need a restart, moved aside first.
    if (!mDirectCallbacks) {
        bool restart = false;
        for (int s = Index.Count() - 1; s >= 0; --s) {
            TOptionsList* section = Index.Section(s);
            if (!section || !IsComponentSection(*section) || !NeedsRestart(*section)) continue;
            // Current files move to .bak before the new ones are written; if the install fails,
            // the backups are put back.
            if (!moveAsideForRestart(*section)) {
                if (!terminating()) errorCallback();
                return;
            }
            if (!installSection(*section)) {
                restoreFromBackups(*section);
                if (!terminating()) errorCallback();
                return;
            }
            restart = true;
        }
        // Once any restart component is installed, the run stops here at kStageRestartNeeded. The
        // other components and index.dat are left for a later install, and run then leaves its
        // loop.
        if (restart) {
            Stage.store(kStageRestartNeeded);
            finishCallback();
            return;
        }
    }
    // 5, 6
    bool failed = false;
    qint32 failKind = 0;
    qint32 failCode = 0;
    QString failArgument;
    // A failed section does not stop the others. The kept result is that of the last failing
    // section visited, which is the one nearest the start of the index.
    for (int s = Index.Count() - 1; s >= 0; --s) {
        if (terminating()) return;
        TOptionsList* section = Index.Section(s);
        if (!section || !IsComponentSection(*section) || NeedsRestart(*section)) continue;
        if (!installSection(*section)) {
            failed = true;
            failKind = ErrorKind;
            failCode = ErrorCode;
            failArgument = ErrorArgument;
        }
    }
    // When sections failed, a cancel is reported as Cancelled in place of their result.
    if (cancelled()) setResult(100, UpdateErrors::Cancelled);
    if (failed) {
        if (!cancelled()) setResult(failKind, failCode, failArgument);
        return errorCallback();
    }
    // 7
    setResult(0, 0);
    // A failed deletion of index.dat is recorded, but the install still ends at kStageFinished.
    if (QFileInfo::exists(indexPath()) && !QFile::remove(indexPath()))
        setResult(100, UpdateErrors::CannotDeleteIndex);
    Stage.store(kStageFinished);
    finishCallback();
}

bool TAutoUpdater::moveAsideForRestart(TOptionsList& section)
{
    // Refuses any name that is unsafe or whose path runs through a link. Each existing target is
    // renamed to name.bak after an older .bak is removed; files not yet installed are skipped.
    const std::optional<TComponentFolders> folders = foldersOf(section);
    if (!folders) return false;
    for (int line = section.Count() - 1; line >= 0; --line) {
        if (!IsFileLine(section, line)) continue;
        const QByteArray rawName = FileEntryName(fileValue(section, line));
        const QString name = localName(rawName);
        if (name.isEmpty() || !NoLinkOnTheWay(folders->InstallRoot, folders->Install.mid(folders->InstallRoot.size()) + name)) {
            setResult(100, UpdateErrors::UnsafeFileName, QString::fromLocal8Bit(rawName));
            return false;
        }
        const QString target = folders->Install + name;
        const QString backup = target + u".bak"_s;
        if (!QFileInfo::exists(target)) continue;
        if (QFileInfo::exists(backup) && !QFile::remove(backup)) {
            setResult(100, UpdateErrors::CannotDeleteFile, backup);
            return false;
        }
        if (!QFile::rename(target, backup)) {
            setResult(100, UpdateErrors::CannotRenameFile, target);
            return false;
        }
    }
    return true;
}

void TAutoUpdater::restoreFromBackups(TOptionsList& section)
{
    // Puts a .bak back only where the target is missing, so a file the failed install already
    // replaced stays as it is.
    const std::optional<TComponentFolders> folders = foldersOf(section);
    if (!folders) return;
    for (int line = 0; line < section.Count(); ++line) {
        if (!IsFileLine(section, line)) continue;
        const QString name = localName(FileEntryName(fileValue(section, line)));
        if (name.isEmpty()) continue;
        const QString target = folders->Install + name;
        const QString backup = target + u".bak"_s;
        if (!QFileInfo::exists(target) && QFileInfo::exists(backup)) QFile::rename(backup, target);
    }
}

bool TAutoUpdater::installSection(TOptionsList& section)
{
    // Each section gets its own deadline of Limits.SectionInstall.
    TDeadline deadline{{}, Limits.SectionInstall};
    deadline.Timer.start();
    const std::optional<TComponentFolders> folders = foldersOf(section);
    if (!folders) return false;
    const bool packed = IsPacked(section);
    for (int line = 0; line < section.Count(); ++line) {
        if (cancelled()) {
            setResult(100, UpdateErrors::Cancelled);
            return false;
        }
        if (deadline.passed()) {
            setResult(100, UpdateErrors::TimeLimit);
            return false;
        }
        if (!IsFileLine(section, line)) continue;
        const QByteArray value = fileValue(section, line);
        const QByteArray rawName = FileEntryName(value);
        const QString name = localName(rawName);
        // a: the folder, and nothing on the way that leads elsewhere.
        if (name.isEmpty() ||
            !NoLinkOnTheWay(folders->InstallRoot, folders->Install.mid(folders->InstallRoot.size()) + name)) {
            setResult(100, UpdateErrors::UnsafeFileName, QString::fromLocal8Bit(rawName));
            return false;
        }
        const QString targetPath = folders->Install + name;
        const QString targetFolder = QFileInfo(targetPath).path();
        if (!QDir().mkpath(targetFolder)) {
            setResult(100, UpdateErrors::CannotCreateFolder, targetFolder);
            return false;
        }
        // b: the downloaded file.
        const QString sourcePath = folders->Download + name;
        QFile source(sourcePath);
        bool tried = false;
        while (!source.open(QIODevice::ReadOnly)) {
            // An optional component whose file cannot be opened returns true at once. The rest of
            // its lines are skipped, and InstalledSections is not raised.
            if (IsOptional(section)) return true; // an optional component that was not downloaded
            if (cancelled() || deadline.passed()) {
                if (!tried) setResult(100, cancelled() ? UpdateErrors::Cancelled : UpdateErrors::TimeLimit);
                return false;
            }
            pause(Limits.InstallRetryPause, &deadline);
            setResult(100, UpdateErrors::CannotOpenFile, sourcePath);
            tried = true;
        }
        // c: its CRC before anything is written.
        const std::optional<quint32> crc = FileCrc32(source);
        if (!crc) {
            setResult(100, UpdateErrors::ReadError, sourcePath);
            return false;
        }
        const TEntryParse stored = ParseFileEntry(value, packed);
        const TEntryParse plain = ParseFileEntry(value, false);
        if (!stored.Entry || !plain.Entry) {
            // Whichever parse failed supplies the error, the stored one taking precedence.
            setResult(100, stored.Entry ? plain.Error : stored.Error);
            return false;
        }
        if (*crc != stored.Entry->Crc) {
            setResult(100, UpdateErrors::CrcMismatch);
            return false;
        }
        // d, e: the target, written beside its place and renamed over it when complete (which
        // keeps the mode of a file it replaces).
        const bool isNew = !QFileInfo::exists(targetPath);
        QSaveFile target(targetPath);
        tried = false;
        // Uses the same retry rule as opening the source: the first failure's CannotCreateFile
        // stays as the result when the loop later gives up.
        while (!target.open(QIODevice::WriteOnly)) {
            if (cancelled() || deadline.passed()) {
                if (!tried) setResult(100, cancelled() ? UpdateErrors::Cancelled : UpdateErrors::TimeLimit);
                return false;
            }
            pause(Limits.InstallRetryPause, &deadline);
            setResult(100, UpdateErrors::CannotCreateFile, targetPath);
            tried = true;
        }
        switch (CopyUpdateFile(source, target, packed, plain.Entry->Size)) {
        case TCopyFailure::None: break;
        case TCopyFailure::Read: setResult(100, UpdateErrors::ReadError, sourcePath); return false;
        case TCopyFailure::Write: setResult(100, UpdateErrors::WriteError, targetPath); return false;
        case TCopyFailure::Decompress: setResult(100, UpdateErrors::DecompressionError, sourcePath); return false;
        }
        // Until the commit the target keeps its old content; returning before it leaves the target
        // untouched.
        if (!target.commit()) {
            setResult(100, UpdateErrors::WriteError, targetPath);
            return false;
        }
        // An executable stays executable: one moved aside for a restart gives its mode; a new
        // program or helper becomes executable.
        if (QFileInfo(targetPath + u".bak"_s).exists()) {
            QFile::setPermissions(targetPath, QFile::permissions(targetPath + u".bak"_s));
        } else if (isNew && IsExecutableEntry(value, folders->InstallRoot == AppFolder)) {
            QFile::setPermissions(targetPath, QFile::permissions(targetPath) | QFileDevice::ExeOwner |
                                                  QFileDevice::ExeUser | QFileDevice::ExeGroup |
                                                  QFileDevice::ExeOther);
        }
        // f
        source.close();
        // The download is removed only after a successful commit, so a failed install can be
        // retried from the same files.
        QFile::remove(sourcePath);
        progress(u"Installed %1"_s.arg(targetPath));
    }
    // Raised once for each section that gets through all its lines.
    InstalledSections.fetch_add(1);
    return true;
}
