#pragma once
// What a single running instance needs from the system: a named lock whose holder marks the
// running instance (the kernel drops it when the holder ends, however it ends), a small named
// shared-memory slot that later starts write into, and a wake-up by which a writer tells the
// holder that the slot changed, so the holder never has to poll it.
//
// Everything is private to the user: lock and wake files live in $XDG_RUNTIME_DIR (or, without
// it, a private folder under the temporary folder), the shared-memory name carries the user id
// and an object that another user owns is refused.
//
// The wake-up is an inotify watch on a file beside the lock: a writer opens the file for writing
// and closes it, the holder's descriptor becomes readable. It needs no thread (a descriptor fits
// a QSocketNotifier on the user-interface thread), leaves nothing behind after a crash (a named
// semaphore would keep a stale count and could be pre-created by another user) and adds no
// network module.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace SingleInstance {

// The per-user folder of lock and wake files, ending with "/": $XDG_RUNTIME_DIR when it is an
// absolute path, else "<temp>/pelora-<uid>/" (temp is $TMPDIR or /tmp), created with mode 0700.
// Empty when no private folder can be had (the fallback exists but is not ours or not a folder).
QString runtimeFolder();

// "/<name>.<uid>": the system name of a shared-memory slot, so users do not meet.
QByteArray sharedMemoryName(const QString& name);

// A lock "<runtimeFolder><name>.lock" taken with flock. Its existence for others is the holding:
// a lock whose holder ended is free again. Descriptors are close-on-exec, so programs the holder
// starts do not keep it.
class TNamedLock {
public:
    enum class TResult { Taken, HeldElsewhere, Failed };

    explicit TNamedLock(const QString& name);
    // The lock file "<folder>/<name>.lock" instead of one in the runtime folder.
    TNamedLock(const QString& name, const QString& folder);
    ~TNamedLock();
    TNamedLock(const TNamedLock&) = delete;
    TNamedLock& operator=(const TNamedLock&) = delete;

    // Never waits. Taken also when this object already holds it.
    TResult tryTake();
    bool isTaken() const { return mFd >= 0; }
    void release();
    QString path() const { return mPath; }
    // A short text in the lock file for those who find the lock held: what the holder offers
    // them. Only the holder writes it; false when not held or when the write fails.
    bool setContent(const QByteArray& content);
    // The lock file's text (at most 4096 bytes), held or not; empty when there is none.
    QByteArray content() const;
    // The system's error number of the last Failed take.
    int error() const { return mError; }

private:
    QString mPath;
    int mFd = -1;
    int mError = 0;
};

// The 256-byte slot: byte 0 holds the length n of the message (0 = free), bytes 1 to n the
// message. The length byte is written after the text and read before it, with release/acquire
// ordering, so a reader never sees a length before its text.
class TSharedSlot {
public:
    static constexpr int kSize = 256;
    static constexpr int kMaxMessage = 255;

    explicit TSharedSlot(const QString& name);
    ~TSharedSlot(); // unmaps; the owner also removes the name
    TSharedSlot(const TSharedSlot&) = delete;
    TSharedSlot& operator=(const TSharedSlot&) = delete;

    // The owner: create the slot (or take over one a crashed owner left) and mark it free.
    bool create();
    // A writer: open the owner's slot; false when there is none or it is not this user's.
    bool open();
    bool isOpen() const { return mData != nullptr; }
    // Unmaps; an owner also removes the name, so later writers find no slot, but only while the
    // name still stands for the object it created.
    void close();

    bool isFree() const;
    // Cuts the message to kMaxMessage bytes; overwrites whatever the slot holds.
    void write(const QByteArray& message);
    // The message, or empty when the slot is free or not open; marks the slot free.
    QByteArray take();

    // Removes the name without a slot object (tests clean up after a killed owner).
    static void removeName(const QString& name);

private:
    bool map(int fd);

    QByteArray mSystemName;
    unsigned char* mData = nullptr;
    bool mOwner = false;
    dev_t mDevice = 0; // of the object an owner created
    ino_t mInode = 0;
};

// The wake-up beside a slot: the file "<runtimeFolder><name>.wake".
class TWakeChannel {
public:
    explicit TWakeChannel(const QString& name);
    ~TWakeChannel();
    TWakeChannel(const TWakeChannel&) = delete;
    TWakeChannel& operator=(const TWakeChannel&) = delete;

    // The receiver: create the file and watch it. False when that fails (no wake-ups then).
    bool listen();
    // Readable (non-blocking) whenever a writer posted since the last drain; -1 when not listening.
    int descriptor() const { return mFd; }
    // Consume the pending wake-ups. Drain before looking at the slot, so a post that follows a
    // write is never lost.
    void drain();

    // A writer: wake the receiver. Does nothing when nobody listens.
    void post() const;
    QString path() const { return mPath; }

private:
    QString mPath;
    int mFd = -1;
};

} // namespace SingleInstance
