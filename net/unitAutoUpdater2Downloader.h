#pragma once
// One file of an update, downloaded with resume and verified by size and CRC-32; and the start
// of a program, used for the restart into an update.

#include "app/unitProjectServices.h"
#include "net/unitHTTP.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>

// The downloader's own result codes (kind 100).
namespace DownloadErrors {
inline constexpr qint32 EmptyExpected = -52;
inline constexpr qint32 CannotCreateFolder = -103;
inline constexpr qint32 CannotCreateFile = -104;
inline constexpr qint32 CannotOpenFile = -105;
inline constexpr qint32 FileTooLarge = -108;
inline constexpr qint32 AttemptsUsedUp = -203;
inline constexpr qint32 CrcMismatch = -551;
inline constexpr qint32 WriteFailed = -604;
inline constexpr qint32 CrcFailed = -605;
} // namespace DownloadErrors

class TDownloader : public IProxyConsumer {
public:
    TDownloader();

    // Runs in the calling thread; the outcome is left in ErrorKind / ErrorCode.
    void Download(const QByteArray& url, const QString& fileName, quint32 crc, qint64 size);
    // Any thread.
    void Cancel();
    void SetProxy(const TProxySettings& proxy) override;

    qint32 TimeLimit = 300000;
    qint32 Attempts = 2;
    qint32 RetryDelay = 10000;
    QByteArray ProxyHost;
    QByteArray ProxyPort;
    QByteArray ProxyUser;
    QByteArray ProxyPass;
    qint32 ErrorKind = 0;
    qint32 ErrorCode = 0;
    // What the HTTP client or the server said about the last failure.
    QString ErrorDetail;
    qint64 TotalReceived = 0;
    // How many body bytes the last request asked for from where (for the resume's figures).
    qint64 LastRangeStart = 0;

private:
    void onSaveData(qint32 httpCode, qint64 rangeStart, const char* data, qint64 size);
    bool fileIsComplete();
    bool openFile();
    qint64 elapsed() const { return mStart.elapsed(); }
    // Waits RetryDelay in slices, ending early on Cancel or at the time limit.
    void pause();

    THTTPClient mClient;
    QFile mFile;
    QByteArray mUrl;
    quint32 mCrc = 0;
    qint64 mSize = 0;
    QElapsedTimer mStart;
    qint64 mPosition = 0;
    qint64 mInitialSize = 0;
    qint64 mCheckInterval = 0;
    qint64 mSinceCheck = 0;
    bool mAborted = false;
    bool mVerified = false;
    std::atomic<bool> mCancelled{false};
};

// Starts fileName with parameters (split as a command line) in folder (fileName's folder when
// empty); true when the process started.
bool RunProgram(const QString& fileName, const QString& parameters, const QString& folder);
