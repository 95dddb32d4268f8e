#pragma once
// Files as streams. A reader may deny other writers: it holds a shared lock on the file, and a
// writer first takes the exclusive lock, so a save to a file being read fails at once. Writers
// never write in place: they fill a temporary file beside the target and Commit renames it over.

#include "platform/platformStream.h"

#include <QByteArray>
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

// The whole file, read with other writers denied. Raises EFileError.
QByteArray ReadWholeFile(const QString& path);
// Replace path with exactly these bytes, atomically. Raises EFileError.
void WriteWholeFile(const QString& path, const QByteArray& bytes);
void WriteWholeFile(const QString& path, const char* bytes, qint64 count);
// Whether this process holds path open for reading with writers denied.
bool IsBeingReadHere(const QString& path);
// The user-facing texts of a file that cannot be opened or created.
QString OpenErrorText(const QString& path, int error);
QString CreateErrorText(const QString& path, int error);

} // namespace FileIO
