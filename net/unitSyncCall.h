#pragma once
// Runs a worker's callback on the thread that created the caller (the user-interface thread)
// while the worker waits. Shutdown abandons a pending call so that the owner, which may be
// waiting for the worker, never waits for its own thread.

#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <functional>
#include <memory>

class TSyncCaller {
public:
    // Calls go to the thread that creates this object.
    TSyncCaller();
    ~TSyncCaller();
    TSyncCaller(const TSyncCaller&) = delete;
    TSyncCaller& operator=(const TSyncCaller&) = delete;

    // Runs work there and waits for it; at once when already there. Exceptions from work are
    // swallowed. False when the call was abandoned (work may not have run).
    bool Call(const std::function<void()>& work);
    // Any thread: the pending call and every later one return at once without running.
    void Abandon();

private:
    struct TPending;
    QObject mContext;
    QMutex mLock;
    std::shared_ptr<TPending> mPending;
    bool mAbandoned = false;
};
