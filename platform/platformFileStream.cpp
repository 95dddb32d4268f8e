/*
 * Opens files as POSIX descriptors and wraps them in streams. Readers open read-only; in
 * deny-write mode they take a shared non-blocking flock, retry while another process holds the
 * exclusive lock, and reopen when the name has meanwhile come to point at a new inode. Create
 * streams lock the existing target exclusively and fill a hidden temporary file beside it; Commit
 * flushes, fsyncs, renames the temporary over the target and syncs the folder. Writes collect in
 * mBuffer, whose first byte sits at file offset mBufferStart, until flushWrites sends them out
 * with pwrite; read modes reuse that buffer as a read cache. A process-wide reader table, a step
 * hook and a write allowance are state shared by every stream.
 */
#include "platform/platformFileStream.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Size of the read cache, and the write threshold: Write sends blocks of at least this size
// straight to the file, and the buffer is flushed once it grows this large.
constexpr qint64 kBufferSize = 64 * 1024;

// Pause between attempts while another process holds the exclusive lock; against kReadLockWaitMs
// of 3000 that gives at most about 150 pauses.
constexpr int kReadLockPauseMs = 20;
// Cap on hops in FollowLinks, so a cycle of links ends instead of looping forever.
constexpr int kMaxLinks = 40;

// Joined to the pid in temporary names, so two saves of one file in this process get distinct
// names and O_EXCL does not collide between them.
std::atomic<unsigned> tempCounter{0};
std::atomic<FileIO::TSaveStepHook> saveStepHook{nullptr};
std::atomic<qint64> writeAllowance{-1}; // bytes saves may still write; -1: no limit

void reachStep(FileIO::TSaveStep step, const QString& path)
{
    if (const FileIO::TSaveStepHook hook = saveStepHook.load())
        hook(step, path);
}

// Takes count bytes off the test write limit; false when that is used up.
bool allowWrite(qint64 count)
{
    qint64 left = writeAllowance.load();
    // The loop runs only while a limit is set; -1 skips it and the write is allowed.
    while (left >= 0) {
        // Too little is left: the allowance drops to 0, so every later write fails too, even a
        // smaller one. With 100 left, a 150-byte write fails and leaves 0.
        if (left < count) {
            writeAllowance.store(0);
            return false;
        }
        // On failure, including a spurious one, compare_exchange_weak reloads left with the
        // current value, and the loop retries against it.
        if (writeAllowance.compare_exchange_weak(left, left - count))
            return true;
    }
    return true;
}

// A renamed file is durable only once its folder's entry is on disk too.
void syncFolder(const QString& file)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is skipped without error; the rename has already happened,
    // only its durability is unconfirmed.
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The files this process reads with writers denied. A save to one of them is refused without
// touching the file system: a list load may try thousands of them, and each must cost nothing.
std::mutex readersLock;
// Number of open OpenReadDenyWrite streams per cleaned path; an entry is removed at zero, so the
// table holds only paths being read.
QHash<QString, int> readers;

QString readerKey(const QString& path)
{
    // cleanPath is purely textual: "a//b" and "a/./b" share a key, but a link and its target count
    // as different files.
    return QDir::cleanPath(path);
}

bool isReadHere(const QString& key)
{
    std::lock_guard guard(readersLock);
    return readers.value(key) > 0;
}

void countReader(const QString& key, int change)
{
    std::lock_guard guard(readersLock);
    // value() answers 0 for an absent key, so removing the entry at zero loses nothing in
    // isReadHere.
    if ((readers[key] += change) <= 0)
        readers.remove(key);
}

QString reasonText(int error)
{
    // flock with LOCK_NB reports a held lock as EWOULDBLOCK, which gets the sharing message; any
    // other error gets the system's text plus a period.
    if (error == EWOULDBLOCK || error == EAGAIN)
        return u"The process cannot access the file because it is being used by another process."_s;
    return QString::fromLocal8Bit(std::strerror(error)) + u'.';
}

int openWithRetry(const QByteArray& path, int flags, mode_t mode = 0)
{
    int fd;
    // Retries only when a signal interrupted open; O_CLOEXEC keeps the descriptor out of child
    // processes.
    do
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

namespace FileIO {

bool IsBeingReadHere(const QString& path)
{
    return isReadHere(readerKey(path));
}

QString OpenErrorText(const QString& path, int error)
{
    return u"Cannot open file \"%1\". %2"_s.arg(path, reasonText(error));
}

QString CreateErrorText(const QString& path, int error)
{
    return u"Cannot create file \"%1\". %2"_s.arg(path, reasonText(error));
}

QString FollowLinks(const QString& path)
{
    QString current = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        const QByteArray native = QFile::encodeName(current);
        struct stat info {};
        // Stops at the first path that is not a link or cannot be lstat'ed, so a dangling link
        // yields the missing path it names.
        if (::lstat(native.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        char target[PATH_MAX];
        // readlink does not terminate the text; the returned length alone bounds it.
        const ssize_t length = ::readlink(native.constData(), target, sizeof target - 1);
        if (length <= 0)
            return current;
        const QString link = QFile::decodeName(QByteArray(target, length));
        // A relative target is resolved against the folder holding the link: /a/b pointing at ../c
        // gives /a/../c, cleaned to /c.
        current = QDir::isAbsolutePath(link) ? link : QFileInfo(current).absolutePath() + u'/' + link;
        current = QDir::cleanPath(current);
    }
    // After 40 hops the path reached is answered even if it is still a link.
    return current;
}

bool IsTemporaryName(const QString& name)
{
    // ".<file>.tmp-<process>-<counter>". By hand: every start looks through the data folder, and
    // a regular expression would page in the expression engine for this alone.
    const qsizetype marker = name.lastIndexOf(u".tmp-");
    // marker < 2 demands the leading dot and at least one character before ".tmp-": ".x.tmp-12-3"
    // has its marker at 2 and passes.
    if (!name.startsWith(u'.') || marker < 2)
        return false;
    // Skips the five characters of ".tmp-", leaving "12-3" in that example.
    const QStringView numbers = QStringView(name).sliced(marker + 5);
    const qsizetype dash = numbers.indexOf(u'-');
    const auto isNumber = [](QStringView part) {
        return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    // The first dash splits the two parts, so "12-3-4" fails: "3-4" holds a non-digit.
    return dash >= 0 && isNumber(numbers.first(dash)) && isNumber(numbers.sliced(dash + 1));
}

int RemoveStaleTemporaries(const QString& folder, const QDateTime& before)
{
    int removed = 0;
    // Hidden is needed because temporary names start with a dot; sub-folders are not searched.
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        // Links are left alone, and only files older than before are removed, so the newer
        // temporary of a save still running elsewhere survives.
        if (!entry.isSymLink() && IsTemporaryName(entry.fileName()) && entry.lastModified() < before &&
            QFile::remove(entry.filePath()))
            ++removed;
    }
    return removed;
}

QString KeepDamagedCopy(const QString& path, const QDateTime& when)
{
    return KeepCopyAside(path, u"damaged"_s, when);
}

QString KeepCopyAside(const QString& path, const QString& label, const QDateTime& when)
{
    // Read first, under the deny-write lock; an unreadable file throws EFileError before any copy
    // is made.
    const QByteArray bytes = ReadWholeFile(path);
    // A file that stays damaged over several starts is kept once.
    const QFileInfo info(path);
    const QString marker = u'.' + label + u'-';
    const QStringList earlier = QDir(info.absolutePath())
                                    .entryList({info.fileName() + marker + u'*'}, QDir::Files | QDir::Hidden);
    for (const QString& name : earlier) {
        const QString copy = info.absolutePath() + u'/' + name;
        // Comparing sizes first avoids reading earlier copies that cannot match.
        if (QFileInfo(copy).size() != bytes.size())
            continue;
        // An earlier copy that cannot be read is passed over instead of failing the whole call.
        try {
            if (ReadWholeFile(copy) == bytes)
                return copy;
        } catch (const EPeloraError&) {
        }
    }
    // For "/d/a.db" and "damaged" this is "/d/a.db.damaged-" plus the local time stamp; taken
    // names get "-2", "-3" and so on.
    const QString stem = path + marker + when.toString(u"yyyyMMdd-HHmmss"_s);
    QString copy = stem;
    // exists() is false for a dangling link, and writing to its name would go through the link, so
    // links count as taken.
    for (int n = 2; QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++n)
        copy = stem + u'-' + QString::number(n);
    // Written through a temporary and a rename, so a half-written copy never carries the name.
    WriteWholeFile(copy, bytes);
    return copy;
}

void SetSaveStepHook(TSaveStepHook hook)
{
    saveStepHook.store(hook);
}

void SetWriteLimit(qint64 bytes)
{
    // Any negative value becomes -1, the value allowWrite treats as no limit.
    writeAllowance.store(bytes < 0 ? -1 : bytes);
}

QByteArray ReadWholeFile(const QString& path)
{
    TFileStream stream(path, TFileStream::OpenReadDenyWrite);
    const qint64 size = stream.GetSize();
    QByteArray bytes(size, Qt::Uninitialized);
    // The size cannot change while the lock is held, so a short read is reported as an I/O error.
    if (stream.Read(bytes.data(), size) != size)
        throw EFileError(OpenErrorText(path, EIO));
    return bytes;
}

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    WriteWholeFile(path, bytes.constData(), bytes.size());
}

void WriteWholeFile(const QString& path, const char* bytes, qint64 count)
{
    // If anything throws before Commit, the destructor unlinks the temporary and the target stays
    // untouched.
    TFileStream stream(path, TFileStream::Create);
    stream.WriteBuffer(bytes, count);
    stream.Commit();
}

bool HoldsBytes(const QString& path, const char* bytes, qint64 count)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    // Only a regular file of exactly count bytes can match; a missing or unreadable file answers
    // false, so the caller writes it.
    bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == count;
    // Compared a block at a time: a file of the same size usually differs early, if at all.
    char block[16384];
    for (qint64 done = 0; same && done < count;) {
        const ssize_t got = ::read(fd, block, static_cast<size_t>(std::min<qint64>(sizeof block, count - done)));
        // A read that returns 0 or fails before count bytes ends the loop with false.
        same = got > 0 && std::memcmp(block, bytes + done, static_cast<size_t>(got)) == 0;
        done += got;
    }
    ::close(fd);
    return same;
}

bool WriteWholeFileIfChanged(const QString& path, const QByteArray& bytes)
{
    return WriteWholeFileIfChanged(path, bytes.constData(), bytes.size());
}

bool WriteWholeFileIfChanged(const QString& path, const char* bytes, qint64 count)
{
    // An identical file skips the lock, temporary, fsync and rename; it is also left alone without
    // error when this process reads it with writers denied.
    if (HoldsBytes(path, bytes, count)) return false;
    WriteWholeFile(path, bytes, count);
    return true;
}

} // namespace FileIO

void TStream::ReadBuffer(void* buffer, qint64 count)
{
    // A count of 0 or less does nothing; any shorter read throws.
    if (count > 0 && Read(buffer, count) != count)
        throw EReadError(u"Stream read error"_s);
}

void TStream::WriteBuffer(const void* buffer, qint64 count)
{
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError(u"Stream write error"_s);
}

qint64 TStream::CopyFrom(TStream& source, qint64 count)
{
    // A count of 0 copies the whole source from its start, and that size is returned.
    if (count == 0) {
        source.Seek(0, FromBeginning);
        count = source.GetSize();
    }
    // The chunk is capped at 64 KiB: a 10-byte copy allocates 10 bytes, a 1 MiB copy runs 16
    // rounds of 64 KiB.
    QByteArray chunk(qMin<qint64>(count, kBufferSize), Qt::Uninitialized);
    qint64 left = count;
    while (left > 0) {
        const qint64 piece = qMin<qint64>(left, chunk.size());
        // ReadBuffer throws EReadError when the source ends early, and WriteBuffer throws
        // EWriteError on a short write.
        source.ReadBuffer(chunk.data(), piece);
        WriteBuffer(chunk.constData(), piece);
        left -= piece;
    }
    return count;
}

TFileStream::TFileStream(const QString& path, Mode mode) : mPath(path), mMode(mode)
{
    const QByteArray native = QFile::encodeName(path);
    if (mode != Create) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            mFd = openWithRetry(native, O_RDONLY);
            if (mFd < 0)
                throw EFileError(FileIO::OpenErrorText(path, errno));
            // A folder opens like a file and fails only at the first read: say so now.
            struct stat opened {};
            if (::fstat(mFd, &opened) == 0 && S_ISDIR(opened.st_mode)) {
                closeAll();
                throw EFileError(FileIO::OpenErrorText(path, EISDIR));
            }
            // OpenRead takes no lock at all.
            if (mode != OpenReadDenyWrite)
                break;
            // The shared lock coexists with other readers but conflicts with a writer's exclusive
            // lock; LOCK_NB makes a conflict fail at once instead of blocking.
            if (::flock(mFd, LOCK_SH | LOCK_NB) == 0) {
                // A save that ended while we waited put a new file under the name: read that one.
                struct stat held {};
                struct stat named {};
                // Device and inode of the open file are compared with those now behind the name; a
                // difference means a rename replaced it.
                if (::fstat(mFd, &held) == 0 && ::stat(native.constData(), &named) == 0 &&
                    (held.st_ino != named.st_ino || held.st_dev != named.st_dev)) {
                    closeAll();
                    // Reopens at once, without pausing or checking the timer.
                    continue;
                }
                break;
            }
            const int error = errno;
            closeAll();
            // Another process is saving the file: a save takes a moment, so wait for it.
            if ((error != EWOULDBLOCK && error != EINTR) || waited.elapsed() >= FileIO::kReadLockWaitMs)
                throw EFileError(FileIO::OpenErrorText(path, error));
            QThread::msleep(kReadLockPauseMs);
        }
        if (mode == OpenReadDenyWrite) {
            // Nobody writes this file while we hold it, so its size is fixed.
            struct stat st {};
            // If fstat fails, mKnownSize stays -1 and GetSize asks fstat each time.
            if (::fstat(mFd, &st) == 0)
                mKnownSize = st.st_size;
            mReaderKey = readerKey(path);
            // Registered only once the lock is held; closeAll takes the count back.
            countReader(mReaderKey, 1);
        }
        return;
    }

    // Refuse at once when somebody reads the file with writers denied.
    if (isReadHere(readerKey(path)))
        throw EFileError(FileIO::CreateErrorText(path, EWOULDBLOCK));
    // A link stays a link: the new bytes replace the file it points to.
    mTargetPath = FileIO::FollowLinks(path);
    const QByteArray target = QFile::encodeName(mTargetPath);
    struct stat old {};
    // mTargetPath is already resolved, so this describes the file the link points to.
    const bool hadOld = ::stat(target.constData(), &old) == 0;
    if (hadOld) {
        mLockFd = openWithRetry(target, O_RDONLY);
        // Another process's shared lock makes this exclusive attempt fail at once, usually with
        // EWOULDBLOCK and so the sharing message.
        if (mLockFd >= 0 && ::flock(mLockFd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            closeAll();
            throw EFileError(FileIO::CreateErrorText(path, error));
        }
    }
    const QFileInfo info(mTargetPath);
    // ".name.tmp-pid-n" in the target's own folder, so the rename stays within one file system and
    // IsTemporaryName recognises the name.
    mTempPath = info.absolutePath() + u"/."_s + info.fileName() + u".tmp-"_s +
                QString::number(::getpid()) + u'-' + QString::number(tempCounter++);
    // O_EXCL refuses a leftover file of the same name instead of reusing it.
    mFd = openWithRetry(QFile::encodeName(mTempPath), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (mFd < 0) {
        const int error = errno;
        closeAll();
        throw EFileError(FileIO::CreateErrorText(path, error));
    }
    // The user's data is the user's alone, whatever the umask or the old file's mode said.
    ::fchmod(mFd, hadOld ? ((old.st_mode & 0700) | 0600) : 0600);
    reachStep(FileIO::TSaveStep::TempCreated, path);
}

TFileStream::~TFileStream()
{
    closeAll();
}

void TFileStream::closeAll()
{
    // Every step resets its member, so a second call, from Commit and then the destructor, does
    // nothing.
    if (!mReaderKey.isEmpty())
        countReader(mReaderKey, -1);
    mReaderKey.clear();
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    // Commit clears mTempPath after the rename, so the committed file is not unlinked here.
    if (!mTempPath.isEmpty())
        ::unlink(QFile::encodeName(mTempPath).constData());
    mTempPath.clear();
    // Closing this descriptor releases the exclusive lock on the old target.
    if (mLockFd >= 0)
        ::close(mLockFd);
    mLockFd = -1;
}

bool TFileStream::writeAt(const char* data, qint64 count, qint64 offset)
{
    while (count > 0) {
        // The allowance is charged for the whole remaining count on each pass; once it runs out,
        // the write fails as on a full disk with ENOSPC.
        const ssize_t written =
            allowWrite(count) ? ::pwrite(mFd, data, static_cast<size_t>(count), offset) : (errno = ENOSPC, -1);
        if (written < 0 && errno == EINTR)
            continue;
        // A result of 0 or an error sets mFailed, after which Write answers 0 and Commit throws.
        if (written <= 0) {
            mFailed = true;
            return false;
        }
        // Partial writes advance data and offset, and the loop writes the rest.
        data += written;
        count -= written;
        offset += written;
    }
    return true;
}

void TFileStream::Commit()
{
    // Does nothing for readers, after a successful Commit, or after a failure has already cleared
    // the temporary.
    if (mMode != Create || mTempPath.isEmpty())
        return;
    int error = 0;
    if (mFailed || !flushWrites()) {
        // A failure during an earlier write is reported as ENOSPC, whatever errno that write set.
        error = mFailed ? ENOSPC : errno;
    } else {
        reachStep(FileIO::TSaveStep::DataWritten, mPath);
        // The data reaches the disk before the rename, so after a crash the name holds either the
        // old bytes or the complete new ones.
        if (::fsync(mFd) != 0)
            error = errno;
    }
    if (error == 0) {
        reachStep(FileIO::TSaveStep::DataSynced, mPath);
        // rename replaces the resolved target atomically; a link along mPath stays as it was.
        if (::rename(QFile::encodeName(mTempPath).constData(), QFile::encodeName(mTargetPath).constData()) != 0)
            error = errno;
    }
    if (error != 0) {
        // The temporary is unlinked and the lock released; the old file keeps its bytes.
        closeAll();
        throw EFileError(FileIO::CreateErrorText(mPath, error));
    }
    mTempPath.clear(); // renamed: nothing to discard
    reachStep(FileIO::TSaveStep::Renamed, mPath);
    // Errors from the folder sync are ignored; the rename has already succeeded.
    syncFolder(mTargetPath);
    reachStep(FileIO::TSaveStep::FolderSynced, mPath);
    closeAll();
}

bool TFileStream::flushWrites()
{
    if (!mBufferDirty)
        return true;
    if (!writeAt(mBuffer.constData(), mBuffer.size(), mBufferStart))
        return false;
    mBufferDirty = false;
    // The buffer's start moves past the flushed bytes, so the next append continues right after
    // them.
    mBufferStart += mBuffer.size();
    mBuffer.clear();
    return true;
}

qint64 TFileStream::Read(void* buffer, qint64 count)
{
    if (count <= 0 || mFd < 0)
        return 0;
    // Create streams flush pending writes first so pread sees them, and never use the buffer as a
    // cache.
    if (mMode == Create && !flushWrites())
        return 0;
    char* out = static_cast<char*>(buffer);
    qint64 done = 0;
    while (done < count) {
        // Cached bytes lying ahead of the current position.
        const qint64 inBuffer = mBufferStart + mBuffer.size() - mPosition;
        // A cache hit needs a read mode and a position inside the cached range; a Seek elsewhere
        // simply misses.
        if (mMode != Create && mPosition >= mBufferStart && inBuffer > 0) {
            const qint64 piece = qMin(inBuffer, count - done);
            std::memcpy(out + done, mBuffer.constData() + (mPosition - mBufferStart), piece);
            done += piece;
            mPosition += piece;
            continue;
        }
        const qint64 want = count - done;
        // Reads of 64 KiB or more go straight into the caller's memory. A 100-byte read at 0
        // instead fills a 64 KiB cache, which serves the next reads.
        const bool direct = mMode == Create || want >= kBufferSize;
        char* target = direct ? out + done : nullptr;
        if (!direct) {
            mBuffer.resize(kBufferSize);
            target = mBuffer.data();
        }
        // pread reads at mPosition without moving the descriptor's own offset.
        const ssize_t got = ::pread(mFd, target, direct ? want : kBufferSize, mPosition);
        if (got < 0 && errno == EINTR)
            continue;
        // At end of file or on an error the bytes gathered so far are returned, so the count may
        // be short.
        if (got <= 0) {
            if (!direct)
                mBuffer.clear();
            break;
        }
        if (direct) {
            done += got;
            mPosition += got;
        } else {
            // The cache shrinks to the bytes actually read, and the next pass serves from it.
            mBuffer.resize(got);
            mBufferStart = mPosition;
        }
    }
    return done;
}

qint64 TFileStream::Write(const void* buffer, qint64 count)
{
    if (count <= 0 || mFd < 0 || mMode != Create || mFailed)
        return 0;
    // A Seek has moved away from the buffer's end: pending bytes are flushed and a new buffer
    // starts here. Writing 10 bytes, seeking to 0 and writing 3 flushes bytes 0–9, then buffers
    // the 3 at offset 0.
    if (mPosition != mBufferStart + mBuffer.size()) {
        if (!flushWrites())
            return 0;
        mBufferStart = mPosition;
    }
    if (count >= kBufferSize) {
        // Large blocks go straight to the file: copying them into the buffer buys nothing.
        if (!flushWrites() || !writeAt(static_cast<const char*>(buffer), count, mPosition))
            return 0;
        mPosition += count;
        mBufferStart = mPosition;
        return count;
    }
    mBuffer.append(static_cast<const char*>(buffer), count);
    mBufferDirty = true;
    mPosition += count;
    // Flushed once it reaches 64 KiB; a failed flush answers 0 and leaves the stream failed.
    if (mBuffer.size() >= kBufferSize && !flushWrites())
        return 0;
    return count;
}

qint64 TFileStream::Seek(qint64 offset, int origin)
{
    qint64 target;
    switch (origin) {
    case FromBeginning: target = offset; break;
    case FromCurrent: target = mPosition + offset; break;
    // GetSize includes bytes still in the buffer.
    case FromEnd: target = GetSize() + offset; break;
    default: return -1;
    }
    // A negative target is refused and the position stays; positions past the end are allowed.
    if (target < 0)
        return -1;
    mPosition = target;
    return mPosition;
}

qint64 TFileStream::GetSize()
{
    if (mFd < 0)
        return 0;
    // Deny-write readers answer the size read at open, since no writer can change it.
    if (mKnownSize >= 0)
        return mKnownSize;
    struct stat st {};
    if (::fstat(mFd, &st) != 0)
        return 0;
    qint64 size = st.st_size;
    // Unflushed bytes past the file's end count: a fresh temporary with 10 buffered bytes reports
    // 10.
    if (mBufferDirty)
        size = qMax(size, mBufferStart + mBuffer.size());
    return size;
}

void TFileStream::SetSize(qint64 size)
{
    if (mMode != Create || !flushWrites() || ::ftruncate(mFd, size) != 0)
        throw EStreamError(u"Error setting stream size"_s);
    // After the flush the buffer is empty, so it starts again at the position, clamped to the new
    // size.
    mBufferStart = mPosition = qMin(mPosition, size);
}
