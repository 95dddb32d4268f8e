#pragma once
// The program's blocking HTTP/1.0 and 1.1 client: one object per worker thread. It composes the
// request header block, goes through an HTTP proxy (absolute form, or a CONNECT tunnel for https),
// reuses a kept-alive connection, reads counted, chunked and until-close bodies, resumes with
// byte ranges, hands large bodies to a callback in 32 KB pieces, and speaks gzip both ways.
// Another thread may Cancel a request at any time.

#include "data/unitOptionsList.h"
#include "data/unitStreams.h"
#include "net/unitHTTPProtocol.h"
#include "platform/platformSocket.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <atomic>
#include <functional>
#include <memory>

class THTTPClient;
class TGzipWriter;
class TGzipReader;

// The body in pieces: the bytes at rangeStart within the whole resource.
using THTTPSaveDataEvent =
    std::function<void(THTTPClient* sender, qint32 httpCode, qint64 rangeStart, const char* data, qint64 size)>;

class THTTPClient {
public:
    static constexpr qint64 kSaveBufferSize = 32768;
    // Limits on what a server may send before the body.
    static constexpr int kMaxHeaderLineLength = 16384;
    static constexpr int kMaxHeaderLines = 200;
    // The client's own failures, reported like socket errors.
    static constexpr int ErrTooManyHeaderLines = EMSGSIZE;
    static constexpr int ErrBadChunk = EPROTO;
    static constexpr int ErrTimeLimit = ETIME;    // Deadline passed
    static constexpr int ErrBodyTooLarge = EFBIG; // the body exceeds MaxBodySize
    static constexpr int ErrIncomplete = ENODATA; // the connection ended inside a counted body or a chunk

    // Passed to Document: its initial capacity, its size limit (0 or less: none) and its growth step.
    THTTPClient(qint32 initialCapacity, qint32 maxSize, qint32 growBy);
    ~THTTPClient();
    THTTPClient(const THTTPClient&) = delete;
    THTTPClient& operator=(const THTTPClient&) = delete;

    // True when a response was read completely (or cut at the size limit).
    bool SendRequest(const QByteArray& method, const QByteArray& url);
    // The response state back to its start; the cookies too when asked. Callers reset before
    // preparing each request: Headers holds the last response until then, and its lines would go
    // out as the next request's own.
    void ResetState(bool withCookies);
    // Any thread: the running request fails with ResultCode -3.
    void Cancel();
    // A flag of the owner's that cancels too: a request does not start, or stops once connected,
    // while it is set. Closes the gap between the owner's own check and the connection.
    void SetCancelFlag(const std::atomic<bool>* flag) { mOwnerCancel = flag; }

    void SetCompression(THTTPCompression value);
    THTTPCompression Compression() const { return mCompression; }
    // Where the caller writes the request body (a compressor with DirectCompression and gzip).
    TStream& PostData();
    // Where the caller reads the response body (a decompressor after a gzip response with
    // DirectDecompression).
    TStream& Response();
    QByteArray Realm() const;

    // The cause of the last failure: the socket's error or the client's own; 0 after success.
    int LastError() const;
    QString LastErrorText() const;
    // The last failure lies in what the server sent (a line or header block beyond the limits, a
    // malformed chunk, a body too large or cut short): asking again gets the same.
    bool LastErrorIsAnswerFault() const;
    TBlockSocket& Sock() { return mSock; }

    QByteArray TargetHost;
    QByteArray TargetPort;
    QByteArray IPInterface;
    qint32 Timeout = 90000;
    // The end of the whole request, connecting included: Timeout bounds each wait, this the sum of
    // them, so a server that trickles its answer cannot hold the request longer. Never by default.
    QDeadlineTimer Deadline{QDeadlineTimer::Forever};
    // The largest response body taken, checked against Content-Length before reading and against
    // what arrived while reading; beyond it the request fails with ErrBodyTooLarge. 0: no cap
    // beyond Document's own limit (which cuts the body instead).
    qint64 MaxBodySize = 0;
    QByteArray UserName;
    QByteArray Password;
    QByteArray ProxyHost;
    QByteArray ProxyPort;
    QByteArray ProxyUser;
    QByteArray ProxyPass;
    bool KeepAlive = true;
    QByteArray Protocol = "1.0";
    QByteArray MimeType = "text/html";
    QByteArray UserAgent = "Mozilla/4.0 (compatible)";
    bool AutoSSL = true;
    bool FullSSL = false;
    THTTPCompression AcceptCompression = THTTPCompression::httpcNone;
    bool DirectCompression = false;
    bool DirectDecompression = false;
    bool HashPassword = false;
    TStringList Cookies; // name=value
    TStringList Headers;
    TMemoryStream Document;
    bool Status100 = false;
    qint64 RealSize = -1;
    qint64 UploadSize = 0;
    qint64 DownloadSize = 0;
    bool MaxSizeExceeded = false;
    qint64 RangeStart = 0;
    qint64 RangeEnd = 0;
    qint32 ResultCode = -1;
    QByteArray ResultString;
    QByteArray LastHost;
    THTTPSaveDataEvent OnSaveData;

private:
    // The socket's wait for the next operation: Timeout, or less when Deadline comes first;
    // false (and the time limit noted) when Deadline has passed.
    bool armTimeout();
    bool receiveLine(QByteArray& line);
    QByteArray receiveSome(qint64 maxBytes);
    bool bodyTooLarge(qint64 total);
    bool cancelled() const;
    bool failWith(int error);
    bool connectAndSend(const QList<QByteArray>& head, bool tls, bool tunnelled, const TUrlParts& url);
    bool openConnection(bool tls, bool tunnelled, const TUrlParts& url);
    bool readStatusLine(QByteArray& line);
    bool readResponse(const QByteArray& method, const QByteArray& earlyStatus);
    bool readHeaderLines(TResponseFacts& facts, bool& closeAfter);
    bool readBody(const QByteArray& method, const TResponseFacts& facts, bool& closeAfter);
    bool readUntilClose(bool& closeAfter);
    // Receives count bytes into Document or the save buffer; false on a receive failure.
    bool readCounted(qint64 count, bool& cut);
    bool readChunked(bool& closeAfter);
    bool storeBody(const char* data, qint64 size);
    void deliverSaveBuffer();
    qint64 heldBytes() const;
    bool hasSizeLimit() const { return Document.MaxCapacity() > 0; }
    bool finishBody(const TResponseFacts& facts);
    void collectCookies();
    void closeConnection();

    TBlockSocket mSock;
    THTTPCompression mCompression = THTTPCompression::httpcNone;
    std::unique_ptr<TGzipWriter> mCompressor;
    std::unique_ptr<TGzipReader> mDecompressor;
    QByteArray mConnectedHost;
    QByteArray mConnectedPort;
    bool mConnectedTls = false;
    qint64 mDeliveredOffset = 0;
    QByteArray mSaveBuffer;
    qint64 mSavedBytes = 0; // body bytes of this response in save mode
    std::atomic<bool> mCancelled{false};
    const std::atomic<bool>* mOwnerCancel = nullptr;
    bool mTimeLimitHit = false;
    // The socket's current wait ends with the deadline: its timeout is the deadline's, even where
    // the two clocks' rounding leaves the deadline a hair short of expired.
    bool mWaitEndsAtDeadline = false;
    int mOwnError = 0;
    QString mOwnErrorText;
};
