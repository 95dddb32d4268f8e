/*
 * Downloads one file over HTTP into a local path, resuming from whatever part is already on disk,
 * and accepts it only when its size and CRC-32 match the expected ones. Download opens the file,
 * retrying until TimeLimit, then sends up to Attempts ranged GET requests. The client hands each
 * body chunk to onSaveData, which writes it at its offset and, every mCheckInterval bytes, checks
 * whether the file is already complete so the transfer can be cut short. The result is left in
 * ErrorKind, ErrorCode and ErrorDetail. RunProgram starts a detached process.
 */
#include "net/unitAutoUpdater2Downloader.h"

#include "net/unitUpdateFiles.h"
#include "net/unitUpdateIndex.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cmath>

namespace {
// Lower bound for the interval between CRC checks while receiving, so small files are not hashed
// after every chunk.
constexpr qint64 kMinimumCheckInterval = 32768;
constexpr int kPauseSlice = 50;
// Extra body bytes allowed beyond the file size, so an error page sent instead of the file can
// still be read.
constexpr qint64 kErrorPageRoom = 65536;
} // namespace

TDownloader::TDownloader() : mClient(32768, -1, 4096)
{
    // The client shares mCancelled, so Cancel also reaches a request that is still running.
    mClient.SetCancelFlag(&mCancelled);
    mClient.OnSaveData = [this](THTTPClient*, qint32 code, qint64 rangeStart, const char* data, qint64 size) {
        onSaveData(code, rangeStart, data, size);
    };
}

void TDownloader::SetProxy(const TProxySettings& proxy)
{
    ProxyHost = proxy.Host;
    ProxyPort = proxy.Port;
    ProxyUser = proxy.User;
    ProxyPass = proxy.Pass;
}

void TDownloader::Cancel()
{
    mCancelled.store(true);
    mClient.Cancel();
}

// waited adds up the slice lengths, not the real sleep time, so the pause can run slightly longer
// than RetryDelay.
void TDownloader::pause()
{
    for (qint64 waited = 0; waited < RetryDelay; waited += kPauseSlice) {
        if (mCancelled.load() || elapsed() > TimeLimit) return;
        QThread::msleep(kPauseSlice);
    }
}

// The size is compared first, so no CRC is computed for a file of the wrong length; a failed CRC
// read also leaves ErrorCode at CrcFailed.
bool TDownloader::fileIsComplete()
{
    if (mFile.size() != mSize) return false;
    const std::optional<quint32> crc = FileCrc32(mFile);
    if (!crc) {
        ErrorKind = 100;
        ErrorCode = DownloadErrors::CrcFailed;
        return false;
    }
    return *crc == mCrc;
}

// ErrorCode is set before each open, so a failed open leaves the matching code; ReadWrite does not
// truncate, so an existing part stays in place for the resume.
bool TDownloader::openFile()
{
    if (QFileInfo::exists(mFile.fileName())) {
        ErrorCode = DownloadErrors::CannotOpenFile;
        return mFile.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
    if (!QDir().mkpath(QFileInfo(mFile.fileName()).path())) {
        ErrorCode = DownloadErrors::CannotCreateFolder;
        return false;
    }
    ErrorCode = DownloadErrors::CannotCreateFile;
    return mFile.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void TDownloader::Download(const QByteArray& url, const QString& fileName, quint32 crc, qint64 size)
{
    mUrl = url;
    mFile.close();
    mFile.setFileName(fileName);
    mCrc = crc;
    mSize = size;
    mAborted = mVerified = false;
    mCancelled.store(false);
    ErrorKind = 100;
    ErrorCode = -1;
    ErrorDetail.clear();
    mStart.start();
    // Example: for a 1,000,000-byte file the check runs every 100,000 bytes; for 100,000 bytes,
    // size/10 gives 10,000, which is raised to 32768.
    mCheckInterval = qMax(size / 10, kMinimumCheckInterval);
    mSinceCheck = 0;
    if (size == 0) {
        ErrorCode = DownloadErrors::EmptyExpected;
        return;
    }

    // Opening, tried again after a pause until the time limit.
    for (;;) {
        if (mCancelled.load()) {
            ErrorCode = -3;
            return;
        }
        if (elapsed() > TimeLimit) {
            ErrorCode = -4;
            return;
        }
        if (openFile()) break;
        // A folder that cannot be created is final; open failures are tried again after a pause.
        if (ErrorCode == DownloadErrors::CannotCreateFolder) return;
        pause();
    }
    ErrorCode = -1;
    mInitialSize = mPosition = mFile.size();

    // A part longer than expected cannot be a prefix of the file, so it is truncated and the
    // download starts from zero.
    if (mFile.size() > size) {
        mFile.resize(0);
        mInitialSize = mPosition = 0;
    } else if (mFile.size() == size) {
        if (fileIsComplete()) {
            ErrorKind = ErrorCode = 0;
            mFile.close();
            return;
        }
        // Same size but wrong CRC: the writes start again at offset 0 and overwrite the old bytes.
        mInitialSize = mPosition = 0;
    }

    bool done = false;
    // The time limit holds for the whole file, however slowly the server sends it.
    const QDeadlineTimer end(qMax<qint64>(0, TimeLimit - elapsed()));
    for (int attempt = 0; attempt < Attempts && !done; ++attempt) {
        if (mCancelled.load()) {
            ErrorKind = 100;
            ErrorCode = -3;
            break;
        }
        if (elapsed() > TimeLimit) {
            ErrorKind = 100;
            ErrorCode = -4;
            break;
        }
        if (mFile.size() > size) {
            ErrorKind = 100;
            ErrorCode = DownloadErrors::FileTooLarge;
            break;
        }
        mClient.ResetState(true);
        mClient.ProxyHost = ProxyHost;
        mClient.ProxyPort = ProxyPort;
        mClient.ProxyUser = ProxyUser;
        mClient.ProxyPass = ProxyPass;
        qint64 left = qMax<qint64>(1, TimeLimit - elapsed());
        // The timeout is scaled to the share still missing: with 200 s left, size 1000 and 750
        // bytes on disk, it becomes 200 × 250 / 1000 = 50 s.
        if (mInitialSize > 0) left = qMax<qint64>(1, std::llround(double(left) * double(size - mInitialSize) / double(size)));
        mClient.Timeout = qint32(qMin<qint64>(left, 0x7FFFFFFF));
        mClient.Deadline = end;
        // Never much more than the whole file, whatever the server announces (room for an error
        // page); what reaches the disk is held to the size itself below.
        mClient.MaxBodySize = size + kErrorPageRoom;
        // A request from offset 0 sends no range; any later one asks only for the missing tail.
        mClient.RangeStart = mPosition > 0 ? mPosition : 0;
        LastRangeStart = mClient.RangeStart;
        mFile.seek(mPosition);
        const bool answered = mClient.SendRequest("GET", url);
        if (answered) {
            // mAborted means onSaveData stopped the transfer and has already set the error.
            if (mAborted) break;
            // mVerified comes from the check during receipt; otherwise the whole file is checked
            // once the answer has ended.
            if (mVerified || fileIsComplete()) {
                ErrorKind = ErrorCode = 0;
                done = true;
                break;
            }
            const qint32 status = mClient.ResultCode;
            ErrorCode = status;
            if ((status == 200 || status == 206) && mInitialSize != 0) {
                // The resumed file turned out wrong: start again from scratch, without a pause.
                // That retry is owed even after the last attempt (it can come only once: the
                // file starts empty then), and it ends in the CRC's verdict, not a status.
                mFile.resize(0);
                mInitialSize = mPosition = 0;
                ErrorKind = 100;
                ErrorCode = DownloadErrors::CrcMismatch;
                if (attempt + 1 >= Attempts) --attempt;
                continue;
            }
            if (status == 200 || status == 206) {
                ErrorKind = 100;
                ErrorCode = DownloadErrors::CrcMismatch;
                break;
            }
            // 500 and 503 mean "later"; any other status is reported as the server's answer.
            ErrorKind = 2;
            ErrorDetail = QString::fromLatin1(mClient.ResultString);
        } else {
            if (mAborted) break;
            // A request that the client reports as failed still counts as success when onSaveData
            // cut it short after the file was verified.
            if (mVerified) {
                ErrorKind = ErrorCode = 0;
                done = true;
                break;
            }
            if (mCancelled.load()) {
                ErrorKind = 100;
                ErrorCode = -3;
                break;
            }
            const int socketError = mClient.LastError();
            if (socketError == THTTPClient::ErrTimeLimit) {
                ErrorKind = 100;
                ErrorCode = -4;
                break;
            }
            // A failure with no socket error has no finer cause and is reported as the generic -1.
            ErrorKind = socketError != 0 ? 3 : 100;
            ErrorCode = socketError != 0 ? socketError : -1;
            ErrorDetail = mClient.LastErrorText();
        }
        // After the last failed attempt, the detailed cause moves to ErrorDetail (taken from the
        // outcome text when the client gave none), and the result becomes AttemptsUsedUp.
        if (attempt + 1 < Attempts) pause();
        else {
            // Every attempt failed; the last one's cause stays in ErrorDetail.
            if (ErrorDetail.isEmpty())
                ErrorDetail = UpdateOutcomeText(ErrorKind, ErrorCode, QString(), QString());
            ErrorKind = 100;
            ErrorCode = DownloadErrors::AttemptsUsedUp;
        }
    }
    mFile.close();
}

void TDownloader::onSaveData(qint32 httpCode, qint64 rangeStart, const char* data, qint64 size)
{
    // A non-2xx body is never written to the file; once the file is verified, a late status no
    // longer aborts.
    if (httpCode != 200 && httpCode != 206) {
        ErrorKind = 2;
        ErrorCode = httpCode;
        if (!mVerified) {
            mAborted = true;
            mClient.Cancel();
        }
        return;
    }
    // Bytes beyond the stated size would only fill the disk.
    if (rangeStart + size > mSize) {
        ErrorKind = 100;
        ErrorCode = DownloadErrors::FileTooLarge;
        mAborted = true;
        mClient.Cancel();
        return;
    }
    if (mFile.pos() != rangeStart) mFile.seek(rangeStart);
    if (mFile.write(data, size) != size) {
        ErrorKind = 100;
        ErrorCode = DownloadErrors::WriteFailed;
        mAborted = true;
        mClient.Cancel();
        return;
    }
    // mPosition follows the written data, so the next attempt resumes from the last byte that
    // reached the disk.
    mPosition = mFile.pos();
    TotalReceived += size;
    mSinceCheck += size;
    if (mSinceCheck >= mCheckInterval) {
        mSinceCheck = 0;
        // The flush lets the size and CRC check see every byte written so far; once the file
        // matches, the rest of the answer is not needed and the request is cancelled.
        mFile.flush();
        if (fileIsComplete()) {
            mVerified = true;
            mClient.Cancel();
        }
    }
}

bool RunProgram(const QString& fileName, const QString& parameters, const QString& folder)
{
    // splitCommand splits parameters using command-line quoting; the working folder defaults to
    // the program's own folder.
    const QString workingFolder = folder.isEmpty() ? QFileInfo(fileName).path() : folder;
    return QProcess::startDetached(fileName, QProcess::splitCommand(parameters), workingFolder);
}
