#pragma once
// Files as streams. A reader may deny other writers: it holds a shared lock on the file, and a
// writer first takes the exclusive lock, so a save to a file being read fails at once. A reader
// that meets another process's save waits a few seconds for it instead of failing. Writers
// never write in place: they fill a temporary file (mode 0600) beside the target and Commit
// syncs it, renames it over the target and syncs the folder. A target that is a symbolic link
// is written through: the link stays and its target gets the new bytes.

#include "platform/platformStream.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class TFileStream : public TStream {
public:
    enum Mode {
        OpenRead,          // others may read and write
        OpenReadDenyWrite, // others may read but not write
        Create             // a new file that replaces path on Commit
    };

    // Raises EFileError with the user-facing text when the file cannot be opened or locked.
    TFileStream(const QString& path, Mode mode);
    // A created file that was never committed is discarded; the old file stays as it was.
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // Flush, fsync and rename the new file over the target. Raises EFileError on failure.
    void Commit();

    qint64 Read(void* buffer, qint64 count) override;
    qint64 Write(const void* buffer, qint64 count) override;
    qint64 Seek(qint64 offset, int origin) override;
    qint64 GetSize() override;
    void SetSize(qint64 size) override;

    const QString& path() const { return mPath; }

private:
    bool flushWrites();
    bool writeAt(const char* data, qint64 count, qint64 offset);
    void closeAll();

    QString mPath;
    QString mTargetPath; // mPath with its symbolic links followed
    QString mTempPath;
    QString mReaderKey; // set while this stream counts as a reader denying writers
    Mode mMode;
    int mFd = -1;
    int mLockFd = -1; // the old target, locked exclusively while a Create stream is open
    qint64 mPosition = 0;
    qint64 mKnownSize = -1;
    QByteArray mBuffer;
    qint64 mBufferStart = 0; // file offset of mBuffer's first byte
    bool mBufferDirty = false;
    bool mFailed = false;
};

namespace FileIO {

// How long a reader waits for another process's save to end before it gives up.
constexpr int kReadLockWaitMs = 3000;

// The whole file, read with other writers denied. Raises EFileError.
QByteArray ReadWholeFile(const QString& path);
// Replace path with exactly these bytes, atomically. Raises EFileError.
void WriteWholeFile(const QString& path, const QByteArray& bytes);
void WriteWholeFile(const QString& path, const char* bytes, qint64 count);
// The same, but a file that already holds exactly these bytes is left as it is (no new inode, no
// new time stamp, no wait for the disk). Answers whether it wrote.
bool WriteWholeFileIfChanged(const QString& path, const QByteArray& bytes);
bool WriteWholeFileIfChanged(const QString& path, const char* bytes, qint64 count);
// Whether path is a regular file holding exactly these bytes.
bool HoldsBytes(const QString& path, const char* bytes, qint64 count);
// Whether this process holds path open for reading with writers denied.
bool IsBeingReadHere(const QString& path);
// The user-facing texts of a file that cannot be opened or created.
QString OpenErrorText(const QString& path, int error);
QString CreateErrorText(const QString& path, int error);

// path with every symbolic link along its last component followed (at most 40 of them); a
// dangling link gives the path it points to, which a save then creates.
QString FollowLinks(const QString& path);
// Whether name is the temporary name a save gives its new file ("." + file + ".tmp-pid-n").
bool IsTemporaryName(const QString& name);
// Removes the temporary files of saves that never finished (the process was killed) from
// folder: only names IsTemporaryName accepts, only files last written before before.
// Answers how many were removed.
int RemoveStaleTemporaries(const QString& folder, const QDateTime& before);
// Copies path to path + ".damaged-YYYYMMDD-hhmmss" (at when, local time; "-2", "-3" ... added
// when that name is taken) and answers the copy's path; an earlier copy with the same bytes is
// answered instead of a new one. Raises EFileError.
QString KeepDamagedCopy(const QString& path, const QDateTime& when);
// The same with another word than "damaged" in the copy's name (path + ".LABEL-YYYYMMDD-hhmmss").
QString KeepCopyAside(const QString& path, const QString& label, const QDateTime& when);

// The steps of a save, in order, for tests that interrupt one.
enum class TSaveStep { TempCreated, DataWritten, DataSynced, Renamed, FolderSynced };
using TSaveStepHook = void (*)(TSaveStep step, const QString& path);
// Test seam: called at every step of every save of this process (nullptr: none).
void SetSaveStepHook(TSaveStepHook hook);
// Test seam: saves of this process may write this many bytes more in all, then every write
// fails as on a full disk (a negative limit: no limit).
void SetWriteLimit(qint64 bytes);

} // namespace FileIO
