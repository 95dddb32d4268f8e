/*
 * Runs syncs on a thread of their own, one at a time. The timers and the user's requests lead to
 * requestSync, which starts a job or, while one runs, marks another as pending. startJob opens the
 * account and queues runJob to mThreadContext on mThread, and runJob queues jobDone back to this
 * object's thread, where the state, retry delay and next sync are set. During a sync the project
 * is reached only through callOnMain, which queues work here and waits, with mApplying keeping the
 * list events that work raises from starting a sync.
 */
#include "app/unitSyncWorker.h"

#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "app/unitSyncAccount.h"
#include "infra/unitLog.h"

#include <QFileInfo>
#include <QLocale>
#include <QSemaphore>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// How often a worker waiting for the project's thread looks whether the program is ending.
constexpr int kStopProbe = 20;

// Shared by the waiting worker and the queued lambda, so either may end first. Abandoned, set by a
// worker that stopped waiting, makes the lambda skip Work, whose reference to the caller's work no
// longer holds once callOnMain has returned. Done is released either way.
struct TMainCall {
    std::function<void()> Work;
    QSemaphore Done;
    QAtomicInt Abandoned;
};

} // namespace

// Shared by mJob and the queued lambdas; Reports is filled on the sync thread and read by jobDone
// only after runJob returned.
struct TSyncWorker::TJob {
    TOpenSyncAccount Account;
    QList<TSyncSide> Sides;
    QString Folder;
    TSyncOptions Options;
    QList<std::pair<QString, TSyncReport>> Reports; // by collection
};

TSyncWorker::TSyncWorker(TProject& project, QObject* parent) : QObject(parent), mProject(project)
{
    mThread.setObjectName(u"Sync"_s);
    // A plain object on mThread: lambdas queued to it run on that thread.
    mThreadContext = new QObject;
    mThreadContext->moveToThread(&mThread);
    mScheduleTimer.setSingleShot(true);
    mChangeTimer.setSingleShot(true);
    connect(&mScheduleTimer, &QTimer::timeout, this, [this] { requestSync(false); });
    connect(&mChangeTimer, &QTimer::timeout, this, [this] { requestSync(false); });
    for (TNamedObjectList* list : SyncedLists(mProject)) {
        list->Subscribe(this, [this, list](TNamedObject*, int event) -> quint8 {
            // The sync's own changes (mApplying) and the events of loading or saving a list start
            // no sync.
            if (!mApplying && !list->Loading && !list->Saving) listEvent(event);
            return eaContinue;
        });
    }
}

TSyncWorker::~TSyncWorker()
{
    for (TNamedObjectList* list : SyncedLists(mProject))
        list->Unsubscribe(this);
    // Set before waiting for the thread: callOnMain then returns false or abandons its wait, which
    // lets runJob end.
    mStopping.storeRelease(1);
    if (mJob) {
        if (mJob->Account.AddressBook) mJob->Account.AddressBook->cancel();
        if (mJob->Account.Calendar) mJob->Account.Calendar->cancel();
    }
    mThread.quit();
    // Blocks until the runJob in progress returns; mThreadContext is deleted only after that.
    mThread.wait();
    delete mThreadContext;
}

void TSyncWorker::start()
{
    mStarted = true;
    if (!hasAccount()) {
        setState(TState::NoAccount);
        return;
    }
    if (!mJob) mScheduleTimer.start(mStartDelay);
    emit stateChanged();
}

bool TSyncWorker::hasAccount() const
{
    if (!SyncAccountOpener()) return false;
    const TSyncAccount account = LoadSyncAccount(mProject.SettingsList());
    return account.isSet() && !account.AddressBookUrl.isEmpty();
}

TSyncWorker::TState TSyncWorker::state() const
{
    if (mJob) return TState::Syncing;
    if (!hasAccount()) return TState::NoAccount;
    // A NoAccount set before an account was set up shows as Waiting.
    return mState == TState::NoAccount ? TState::Waiting : mState;
}

QString TSyncWorker::stateText() const
{
    switch (state()) {
    case TState::NoAccount:
        return {};
    case TState::Waiting:
        return LoadMessage("msgSyncWaiting"_ba);
    case TState::Syncing:
        return LoadMessage("msgSyncRunning"_ba);
    case TState::Synced: {
        const QDateTime when = DateTime::ToQDateTime(mLastSync);
        const bool today = DateTime::DateOf(mLastSync) == Clock::Today();
        const QString text = today ? QLocale().toString(when.time(), QLocale::ShortFormat)
                                   : QLocale().toString(when, QLocale::ShortFormat);
        return FormatMessage(LoadMessage("msgSyncLast"_ba), {text});
    }
    case TState::Failed:
        return FormatMessage(LoadMessage("msgSyncFailed"_ba), {mLastError});
    case TState::NeedsConfirmation:
        return FormatMessage(LoadMessage("msgSyncNeedsConfirmation"_ba),
                             {QString::number(mPendingRemovals.size())});
    }
    return {};
}

int TSyncWorker::intervalMinutes() const
{
    return SyncInterval(mProject.SettingsList());
}

int TSyncWorker::intervalMs() const
{
    return mIntervalOverride >= 0 ? mIntervalOverride : intervalMinutes() * 60000;
}

void TSyncWorker::setDelays(int startDelay, int changeDelay, int firstRetry, int interval)
{
    mStartDelay = startDelay;
    mChangeDelay = changeDelay;
    mFirstRetry = firstRetry;
    mIntervalOverride = interval;
}

int TSyncWorker::nextSyncIn() const
{
    int next = -1;
    for (const QTimer* timer : {&mScheduleTimer, &mChangeTimer})
        if (timer->isActive())
            next = next < 0 ? timer->remainingTime() : std::min(next, timer->remainingTime());
    return next;
}

void TSyncWorker::syncNow()
{
    requestSync(false);
}

void TSyncWorker::syncAllowingRemovals()
{
    requestSync(true);
}

void TSyncWorker::accountChanged()
{
    mRetry = 0;
    mLastError.clear();
    mPendingRemovals.clear();
    mState = TState::Waiting;
    mScheduleTimer.stop();
    if (mJob) {
        // The sync running still uses the old account; the new one is taken up right after.
        mPending = true;
    } else if (hasAccount()) {
        mScheduleTimer.start(mChangeDelay);
    }
    emit stateChanged();
}

void TSyncWorker::listEvent(int event)
{
    switch (event) {
    case leAdded:
    case leRemoved:
    case leChanged:
    case leClear:
    case leEndUpdate:
        // Every change of a burst starts the wait again: the sync runs once they stop.
        if (mStarted) mChangeTimer.start(mChangeDelay);
        break;
    default:
        break;
    }
}

void TSyncWorker::setState(TState state)
{
    mState = state;
    emit stateChanged();
}

void TSyncWorker::requestSync(bool confirmRemovals)
{
    if (mJob) {
        mPending = true;
        // The flags combine, so a confirmed request is not lost to a later unconfirmed one.
        mPendingConfirm = mPendingConfirm || confirmRemovals;
        return;
    }
    mChangeTimer.stop();
    // Both timers stop so the schedule starts no second sync right after this one; jobDone starts
    // them again.
    mScheduleTimer.stop();
    if (!hasAccount()) {
        setState(TState::NoAccount);
        return;
    }
    startJob(confirmRemovals);
}

void TSyncWorker::startJob(bool confirmRemovals)
{
    const QString folder = QFileInfo(mProject.Paths().People).absolutePath();
    TOpenSyncAccount account = SyncAccountOpener()(folder);
    // An account that cannot be opened counts as a finished, failed sync, tried again a full
    // interval later without the shorter retries.
    if (!account.Error.isEmpty() || !account.AddressBook) {
        mLastError = account.Error.isEmpty() ? LoadMessage("msgSyncNoAccount"_ba) : account.Error;
        LogMessage(u"Sync: "_s + mLastError);
        ++mFinished;
        mScheduleTimer.start(intervalMs());
        setState(TState::Failed);
        emit finished();
        return;
    }
    auto job = std::make_shared<TJob>();
    job->Account = std::move(account);
    job->Sides = SyncSides(mProject, job->Account);
    job->Folder = folder;
    job->Options.ConfirmRemovals = confirmRemovals;
    mJob = job;
    if (!mThread.isRunning()) mThread.start();
    const TMainThreadCall onMain = [this](const std::function<void()>& work) { return callOnMain(work); };
    // Both lambdas hold job, so the TJob lives until jobDone has run.
    QMetaObject::invokeMethod(
        mThreadContext,
        [this, job, onMain] {
            runJob(*job, onMain);
            QMetaObject::invokeMethod(
                this, [this, job] { jobDone(job); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    emit stateChanged();
}

void TSyncWorker::runJob(TJob& job, const TMainThreadCall& onMain)
{
    for (const TSyncSide& side : std::as_const(job.Sides)) {
        // A new TSnapshotSyncKind per side, each with its own copy and its own list of kept
        // records.
        TSnapshotSyncKind kind(side, job.Folder, onMain);
        TSyncReport report;
        try {
            report = SyncKind(kind, *side.Server, job.Folder, job.Account.Name, side.Collection, job.Options);
        } catch (const std::exception& error) {
            report.Status = TSyncStatus::Unreachable;
            report.Error = QString::fromUtf8(error.what());
        }
        // The records that kept the user's version join the report's conflicts, also when the sync
        // failed.
        report.Conflicts.append(kind.keptLocal());
        job.Reports.append({side.Collection, report});
        // A server that does not answer now will not answer for the next collection either.
        if (report.Status != TSyncStatus::Ok) break;
    }
}

bool TSyncWorker::callOnMain(const std::function<void()>& work)
{
    if (mStopping.loadAcquire()) return false;
    auto call = std::make_shared<TMainCall>();
    // mApplying is set only on this object's thread, around the work, so the list events the work
    // raises there are ignored.
    call->Work = [this, &work] {
        mApplying = true;
        work();
        mApplying = false;
    };
    QMetaObject::invokeMethod(
        this,
        [call] {
            if (!call->Abandoned.loadAcquire()) call->Work();
            call->Done.release();
        },
        Qt::QueuedConnection);
    // Never a blocking call: the project's thread may be waiting for this one to end.
    while (!call->Done.tryAcquire(1, kStopProbe)) {
        if (mStopping.loadAcquire()) {
            call->Abandoned.storeRelease(1);
            // Abandoned is set before a last look, so true means the work was done by then.
            return call->Done.tryAcquire();
        }
    }
    return true;
}

void TSyncWorker::jobDone(const std::shared_ptr<TJob>& job)
{
    // A job that is no longer mJob is ignored.
    if (mJob != job) return;
    mJob.reset();
    ++mFinished;
    QStringList lines;
    const TSyncReport* failed = nullptr;
    const TSyncReport* stopped = nullptr;
    // Keeps the first stopped and the first failed report; a report the guard stopped does not
    // count as failed.
    for (const auto& [collection, report] : std::as_const(job->Reports)) {
        // A sync that changed nothing says nothing.
        if (const QString text = report.text(collection).trimmed(); !report.NothingChanged && !text.isEmpty())
            lines.append(text);
        if (report.Stopped && !stopped) stopped = &report;
        if (!report.ok() && !report.Stopped && !failed) failed = &report;
    }
    mLastReportText = lines.join(u'\n');
    if (!mLastReportText.isEmpty()) LogMessage(u"Sync:\n"_s + mLastReportText);
    int next = intervalMs();
    if (failed) {
        mLastError = failed->Error;
        if (failed->Status == TSyncStatus::Unreachable) {
            // Waits double from mFirstRetry up to the interval: with 60000 and 15 minutes they are
            // 60000, 120000, 240000, 480000, then 900000 ms. Other failures wait a full interval
            // and leave mRetry as it is.
            mRetry = mRetry > 0 ? std::min(mRetry * 2, next) : std::min(mFirstRetry, next);
            next = mRetry;
        }
        mState = TState::Failed;
    } else if (stopped) {
        // The names of the records the guard held back, removals on both sides.
        mPendingRemovals = stopped->RemovedHere + stopped->RemovedThere;
        mRetry = 0;
        mState = TState::NeedsConfirmation;
    } else {
        mLastError.clear();
        mPendingRemovals.clear();
        mRetry = 0;
        mLastSync = Clock::Now();
        mState = TState::Synced;
    }
    if (mPending) {
        mPending = false;
        const bool confirm = std::exchange(mPendingConfirm, false);
        // A confirmed request runs from the event loop right after this; a plain one waits the
        // change delay, as a burst of changes would.
        if (confirm) {
            QMetaObject::invokeMethod(
                this, [this] { requestSync(true); }, Qt::QueuedConnection);
        } else {
            mChangeTimer.start(mChangeDelay);
        }
    }
    // Restarts in every case. When the change timer also runs, the first to fire starts the sync,
    // and requestSync stops both.
    mScheduleTimer.start(next);
    emit stateChanged();
    emit finished();
}
