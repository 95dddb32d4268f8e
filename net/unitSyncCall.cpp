/*
 * A worker's Call posts its work to mContext and sleeps on its own TPending until the work has run
 * or Abandon has marked it. mLock guards mAbandoned and mPending, and each TPending's lock guards
 * its two flags. Both the posted lambda and the waiter hold the TPending by shared_ptr, so it
 * lives until the later of the two ends.
 */
#include "net/unitSyncCall.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

struct TSyncCaller::TPending {
    QMutex Lock;
    QWaitCondition Done;
    bool Finished = false;
    bool Abandoned = false;
};

namespace {

void runSafely(const std::function<void()>& work)
{
    try {
        work();
    } catch (...) {
        // A failing callback never stops the worker.
    }
}

} // namespace

TSyncCaller::TSyncCaller() = default;

TSyncCaller::~TSyncCaller()
{
    Abandon();
}

bool TSyncCaller::Call(const std::function<void()>& work)
{
    // On the context's own thread, a queued call could never run while that thread waits, so the
    // work runs directly.
    if (QThread::currentThread() == mContext.thread()) {
        runSafely(work);
        return true;
    }
    auto pending = std::make_shared<TPending>();
    {
        QMutexLocker lock(&mLock);
        if (mAbandoned) return false;
        mPending = pending;
    }
    QMetaObject::invokeMethod(&mContext, [pending, work] {
        QMutexLocker lock(&pending->Lock);
        // The waiter has already returned false, so abandoned work is skipped.
        if (pending->Abandoned) return;
        // Run without the lock, so Abandon from the callback itself cannot dead-lock.
        lock.unlock();
        runSafely(work);
        lock.relock();
        pending->Finished = true;
        pending->Done.wakeAll();
    }, Qt::QueuedConnection);
    QMutexLocker lock(&pending->Lock);
    while (!pending->Finished && !pending->Abandoned) pending->Done.wait(&pending->Lock);
    const bool finished = pending->Finished;
    lock.unlock();
    QMutexLocker own(&mLock);
    // Only this call's entry is cleared, because another Call may have replaced mPending in the
    // meantime.
    if (mPending == pending) mPending.reset();
    return finished;
}

void TSyncCaller::Abandon()
{
    std::shared_ptr<TPending> pending;
    {
        QMutexLocker lock(&mLock);
        mAbandoned = true;
        pending = mPending;
    }
    if (!pending) return;
    QMutexLocker lock(&pending->Lock);
    pending->Abandoned = true;
    pending->Done.wakeAll();
}
