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
    TBlockSocket& Sock() { return mSock; }

    QByteArray TargetHost;
    QByteArray TargetPort;
    QByteArray IPInterface;
    qint32 Timeout = 90000;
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
    int mOwnError = 0;
    QString mOwnErrorText;
};
