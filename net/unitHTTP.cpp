/*
 * Sends one HTTP request per SendRequest over a socket kept open between requests when the host,
 * port and TLS match. A request runs in order: reset, URL and credentials, optional gzip of
 * Document, head through BuildRequestHead, connect or reuse, optional 100-continue, then send. The
 * response is read as status, headers and a body framed by close, length or chunks. The body goes
 * into Document or, with OnSaveData, to the callback in buffered pieces, and is then gunzipped
 * when marked so. Every failure goes through failWith, which records mOwnError and its text and
 * closes the connection. Every socket wait is bounded by armTimeout from Timeout and Deadline.
 */
#include "net/unitHTTP.h"

#include "infra/unitCrypt.h"
#include "net/unitGzipStreams.h"

#include <climits>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

constexpr int kReceivePiece = 65536;
// TMemoryStream holds at most this much; a body beyond it counts as cut.
constexpr qint64 kMemoryLimit = 0x7FFFFFFF;

QString exceptionText(const std::exception& error)
{
    // Errors of the program's own type give their message text; other exceptions give what().
    if (const auto* own = dynamic_cast<const EPeloraError*>(&error)) return own->message();
    return QString::fromUtf8(error.what());
}

} // namespace

THTTPClient::THTTPClient(qint32 initialCapacity, qint32 maxSize, qint32 growBy)
    : Document(initialCapacity, growBy, qMax(0, maxSize))
{
    mSaveBuffer.reserve(kSaveBufferSize);
    ResetState(true);
}

THTTPClient::~THTTPClient() = default;

void THTTPClient::ResetState(bool withCookies)
{
    MaxSizeExceeded = false;
    DownloadSize = 0;
    UploadSize = 0;
    RangeStart = 0;
    RangeEnd = 0;
    RealSize = -1;
    mDecompressor.reset();
    mCompressor.reset();
    Document.Clear();
    Headers.Clear();
    // readResponse passes false, so cookies survive from one request to the next.
    if (withCookies) Cookies.Clear();
    // Callers that post a body set MimeType after this reset.
    MimeType = "text/html";
}

void THTTPClient::Cancel()
{
    // Atomic, so another thread may cancel. Aborting the socket ends a wait in progress.
    mCancelled.store(true);
    mSock.Abort();
}

bool THTTPClient::cancelled() const
{
    // A flag shared by an owner can cancel this client too.
    return mCancelled.load() || (mOwnerCancel && mOwnerCancel->load());
}

void THTTPClient::SetCompression(THTTPCompression value)
{
    mCompressor.reset();
    // Changing the compression drops any body already written, so it must be set before the body
    // is written.
    Document.Clear();
    mCompression = value;
    // With DirectCompression the body is compressed as it is written through PostData, not at send
    // time.
    if (value == THTTPCompression::httpcGzip && DirectCompression) mCompressor = std::make_unique<TGzipWriter>(Document);
}

TStream& THTTPClient::PostData()
{
    if (!mCompressor && mCompression == THTTPCompression::httpcGzip && DirectCompression)
        mCompressor = std::make_unique<TGzipWriter>(Document);
    if (mCompressor) return *mCompressor;
    return Document;
}

TStream& THTTPClient::Response()
{
    if (mDecompressor) return *mDecompressor;
    return Document;
}

QByteArray THTTPClient::Realm() const
{
    return RealmOf(Headers.Lines());
}

int THTTPClient::LastError() const
{
    return mOwnError;
}

bool THTTPClient::LastErrorIsAnswerFault() const
{
    // These four errors come from the server's answer; the others come from the network, the time
    // limit or a cancel.
    switch (mOwnError) {
    case ErrTooManyHeaderLines: // also the socket's ErrLineTooLong
    case ErrBadChunk:
    case ErrBodyTooLarge:
    case ErrIncomplete:
        return true;
    default:
        return false;
    }
}

bool THTTPClient::armTimeout()
{
    // A Timeout of 0 or less waits without a per-wait limit, apart from the deadline.
    qint64 wait = Timeout > 0 ? Timeout : qint64(INT_MAX);
    mWaitEndsAtDeadline = false;
    if (!Deadline.isForever()) {
        const qint64 left = Deadline.remainingTime();
        if (left <= 0) {
            mTimeLimitHit = true;
            return false;
        }
        // With Timeout 60000 and 20000 ms left before the deadline, the socket waits 20000 ms and
        // the flag is set. A socket timeout then counts as the time limit in failWith.
        mWaitEndsAtDeadline = left <= wait;
        wait = qMin(wait, left);
    }
    mSock.SetTimeout(int(qMin<qint64>(wait, INT_MAX)));
    return true;
}

bool THTTPClient::receiveLine(QByteArray& line)
{
    return armTimeout() && mSock.ReceiveLine(line, kMaxHeaderLineLength);
}

QByteArray THTTPClient::receiveSome(qint64 maxBytes)
{
    if (!armTimeout()) return {};
    return mSock.ReceiveSome(int(qMin<qint64>(maxBytes, kReceivePiece)));
}

bool THTTPClient::bodyTooLarge(qint64 total)
{
    // MaxBodySize 0 or less means no cap. With 16384 and a Content-Length of 20000, the answer is
    // refused.
    if (MaxBodySize <= 0 || total <= MaxBodySize) return false;
    mOwnErrorText =
        u"The server's answer is larger than allowed: %1 bytes, at most %2"_s.arg(total).arg(MaxBodySize);
    failWith(ErrBodyTooLarge);
    return true;
}

QString THTTPClient::LastErrorText() const
{
    return mOwnErrorText;
}

bool THTTPClient::failWith(int error)
{
    // A cancel outranks every other cause; it gives ResultCode -3 and the socket's abort error. A
    // time limit comes next, then the error given, and last the socket's own error.
    if (cancelled()) {
        ResultCode = -3;
        ResultString = "Cancelled";
        mOwnError = TBlockSocket::ErrAborted;
        mOwnErrorText = u"Cancelled"_s;
    } else if (error == ErrTimeLimit || mTimeLimitHit ||
               (error == 0 && mSock.LastError() == TBlockSocket::ErrTimeout &&
                (mWaitEndsAtDeadline || Deadline.hasExpired()))) {
        mOwnError = ErrTimeLimit;
        mOwnErrorText = u"The time limit was reached"_s;
    } else if (error != 0) {
        mOwnError = error;
        if (error == ErrTooManyHeaderLines) mOwnErrorText = u"Too many header lines"_s;
        else if (error == ErrBadChunk) mOwnErrorText = u"Malformed chunk size"_s;
        else if (error == ErrIncomplete)
            mOwnErrorText = u"The connection closed before the whole answer arrived"_s;
        // ErrBodyTooLarge brings its own text.
    } else {
        mOwnError = mSock.LastError();
        mOwnErrorText = mSock.LastErrorText();
    }
    // Every failure closes the socket, so the next request never reuses a half-read connection.
    // Callers return this false as their own result.
    closeConnection();
    return false;
}

void THTTPClient::closeConnection()
{
    mSock.Close();
    // Clearing the identity keeps connectAndSend from taking a closed socket as reusable.
    mConnectedHost.clear();
    mConnectedPort.clear();
}

bool THTTPClient::SendRequest(const QByteArray& method, const QByteArray& url)
{
    // Cancel state from an earlier request is cleared here, at the start of each request.
    mCancelled.store(false);
    mTimeLimitHit = false;
    mWaitEndsAtDeadline = false;
    mOwnError = 0;
    mOwnErrorText.clear();
    // 1: the response state of the last request goes; a compressor still open ends its data.
    ResultCode = -1;
    ResultString.clear();
    mDeliveredOffset = 0;
    RealSize = -1;
    UploadSize = 0;
    DownloadSize = 0;
    MaxSizeExceeded = false;
    mSaveBuffer.clear();
    try {
        // Dropping an open compressor ends its gzip data; its errors are ignored here.
        mCompressor.reset();
    } catch (...) {
    }
    mDecompressor.reset();

    // 2: the URL and the credentials.
    const TUrlParts parts = ParseURL(url);
    LastHost = parts.Host;
    QByteArray user = parts.User;
    QByteArray password = parts.Password;
    // Credentials in the URL win; UserName and Password apply only when the URL has no user.
    if (user.isEmpty()) {
        user = UserName;
        password = Password;
    }
    if (HashPassword && !password.isEmpty()) password = Md5Hex(password);

    // 3: TLS and the tunnel.
    const bool tls = AutoSSL ? parts.Protocol.toUpper() == "HTTPS" : FullSSL;
    // TLS through a proxy goes through a tunnel; plain HTTP is sent to the proxy directly.
    const bool tunnelled = tls && !ProxyHost.isEmpty();

    // 4: the body, compressed in place when asked.
    const bool sendBody = Document.Size() > 0;
    // Without DirectCompression the whole body is gzipped here at once. A failure gives ResultCode
    // 100 and the exception's text.
    if (sendBody && mCompression == THTTPCompression::httpcGzip && !DirectCompression) {
        try {
            const QByteArray plain = Document.AsString();
            Document.Clear();
            TGzipWriter zip(Document);
            zip.WriteBuffer(plain.constData(), plain.size());
            zip.Finish();
        } catch (const std::exception& error) {
            ResultCode = 100;
            ResultString = exceptionText(error).toUtf8();
            return false;
        }
    }
    // 5: expect-continue.
    const bool expectContinue = Status100 && sendBody && Protocol == "1.1";

    TRequestHead head;
    head.Method = method;
    head.Url = parts;
    head.Protocol = Protocol;
    head.BodySize = Document.Size();
    head.SendBody = sendBody;
    head.Compression = mCompression;
    head.MimeType = MimeType;
    head.AcceptGzip = AcceptCompression == THTTPCompression::httpcGzip;
    head.UserAgent = UserAgent;
    head.RangeStart = RangeStart;
    head.RangeEnd = RangeEnd;
    for (const QByteArray& cookie : Cookies.Lines()) head.Cookies.append(cookie);
    head.KeepAlive = KeepAlive;
    head.User = user;
    head.Password = password;
    head.ProxyHost = ProxyHost;
    head.ProxyUser = ProxyUser;
    head.ProxyPass = ProxyPass;
    head.Tunnelled = tunnelled;
    head.ExpectContinue = expectContinue;
    // Header lines the caller put in Headers go into the request head; Headers then holds the full
    // head as sent.
    head.ExtraLines = Headers.Lines();
    const QList<QByteArray> lines = BuildRequestHead(head);
    Headers.Clear();
    for (const QByteArray& line : lines) Headers.Add(line);
    const bool viaProxy = !ProxyHost.isEmpty() && !tunnelled;
    TargetHost = viaProxy ? ProxyHost : parts.Host;
    // Without a tunnel the socket talks to the proxy, on port 8080 when none is set.
    TargetPort = viaProxy ? (ProxyPort.isEmpty() ? "8080"_ba : ProxyPort) : parts.Port;

    if (cancelled()) return failWith(TBlockSocket::ErrAborted);
    // A deadline that has already passed fails before any connection is made.
    if (!armTimeout()) return failWith(ErrTimeLimit);
    if (!connectAndSend(lines, tls, tunnelled, parts)) return failWith(0);

    QByteArray earlyStatus;
    if (expectContinue) {
        QByteArray status;
        // readStatusLine has already called failWith on failure.
        if (!readStatusLine(status)) return false;
        // An interim 1xx answer and its header lines are skipped. Any other status is the final
        // answer: the body is not sent and that status is handed to readResponse.
        if (DecodeStatusLine(status).Code >= 100 && DecodeStatusLine(status).Code <= 199) {
            QByteArray line;
            int count = 0;
            do {
                if (!receiveLine(line)) return failWith(0);
                if (++count > kMaxHeaderLines) return failWith(ErrTooManyHeaderLines);
            } while (!line.isEmpty());
        } else {
            earlyStatus = status;
        }
    }
    if (sendBody && earlyStatus.isEmpty()) {
        // The body is sent as one block from Document's memory.
        if (!armTimeout() || !mSock.Send(QByteArray(Document.Memory(), Document.Size()))) return failWith(0);
    }
    return readResponse(method, earlyStatus);
}

bool THTTPClient::connectAndSend(const QList<QByteArray>& head, bool tls, bool tunnelled, const TUrlParts& url)
{
    QByteArray block;
    if (Protocol == "0.9") {
        // HTTP/0.9 sends only the request line.
        block = head.first() + "\r\n";
    } else {
        for (const QByteArray& line : head) block += line + "\r\n";
    }
    const bool reusable = mSock.IsConnected() && mConnectedHost == TargetHost && mConnectedPort == TargetPort &&
                          mConnectedTls == tls;
    if (reusable) {
        bool alive = true;
        if (mSock.CanRead(0)) {
            // Something waits on a quiet connection: either the peer's close or a stray byte.
            alive = !mSock.ReceiveSome(1, 0).isEmpty();
            if (alive) mSock.DiscardPending();
        }
        // If sending on the reused connection fails, a new connection is opened and the head is
        // sent again.
        if (alive && armTimeout() && mSock.Send(block)) return true;
    }
    if (!openConnection(tls, tunnelled, url)) return false;
    return armTimeout() && mSock.Send(block);
}

bool THTTPClient::openConnection(bool tls, bool tunnelled, const TUrlParts& url)
{
    closeConnection();
    if (!armTimeout()) return false;
    mSock.SetLocalAddress(IPInterface);
    // A tunnel connects to the proxy and asks it for the URL's host and port; otherwise the socket
    // connects to TargetHost.
    const bool connected = tunnelled ? mSock.ConnectTunnel(ProxyHost, ProxyPort.isEmpty() ? "8080"_ba : ProxyPort,
                                                           ProxyUser, ProxyPass, url.Host, url.Port)
                                     : mSock.Connect(TargetHost, TargetPort);
    // Connecting clears an abort that came before it; the flags still tell.
    if (!connected || cancelled()) return false;
    // TLS names the URL's host even through a tunnel, not the proxy's.
    if (tls && (!armTimeout() || !mSock.StartTls(url.Host))) return false;
    // The identity is recorded only after a full success, so a failed connect is never reused.
    mConnectedHost = TargetHost;
    mConnectedPort = TargetPort;
    mConnectedTls = tls;
    return true;
}

bool THTTPClient::readStatusLine(QByteArray& line)
{
    int count = 0;
    // Empty lines before the status line are skipped, at most kMaxHeaderLines of them.
    do {
        if (!receiveLine(line)) return failWith(0);
        if (++count > kMaxHeaderLines) return failWith(ErrTooManyHeaderLines);
    } while (line.isEmpty());
    return true;
}

bool THTTPClient::readResponse(const QByteArray& method, const QByteArray& earlyStatus)
{
    // The request body has already been sent, so Document and Headers are cleared for the answer;
    // cookies stay.
    ResetState(false);
    mSavedBytes = 0;
    QByteArray status = earlyStatus;
    if (status.isEmpty() && !readStatusLine(status)) return false;

    // Only HTTP/1.1 keeps the connection by default.
    bool closeAfter = Protocol != "1.1";
    TResponseFacts facts;
    if (status.toUpper().startsWith("HTTP/")) {
        // The status line becomes the first line of Headers.
        Headers.Add(status);
        const TStatusLine decoded = DecodeStatusLine(status);
        ResultCode = decoded.Code;
        ResultString = decoded.Text;
        if (!readHeaderLines(facts, closeAfter)) return false;
        // An HTTP/1.0 server closes after its answer unless it says otherwise; reusing the
        // connection would send the next request into a closed one.
        if (status.toUpper().startsWith("HTTP/1.0") && !facts.KeepAlive) closeAfter = true;
    } else {
        // An HTTP/0.9 answer: no status, no headers, the line is the body's start.
        const QByteArray start = status + "\r\n";
        storeBody(start.constData(), start.size());
        ResultCode = 0;
    }
    if (!readBody(method, facts, closeAfter)) return false;
    if (closeAfter) closeConnection();
    return finishBody(facts);
}

bool THTTPClient::readHeaderLines(TResponseFacts& facts, bool& closeAfter)
{
    QByteArray line;
    // At most kMaxHeaderLines lines, the closing blank line included, which is stored too.
    for (int count = 0;; ++count) {
        if (count >= kMaxHeaderLines) return failWith(ErrTooManyHeaderLines);
        if (!receiveLine(line)) return failWith(0);
        Headers.Add(line);
        if (line.isEmpty()) break;
        ApplyResponseHeader(line, ResultCode, facts);
    }
    if (facts.HasMimeType) MimeType = facts.MimeType;
    mDeliveredOffset = facts.DeliveredOffset;
    RealSize = facts.RealSize;
    if (facts.CloseConnection) closeAfter = true;
    return true;
}

bool THTTPClient::readBody(const QByteArray& method, const TResponseFacts& facts, bool& closeAfter)
{
    // HEAD answers and statuses 204 and 304 have no body, whatever the headers say.
    if (method == "HEAD" || ResultCode == 204 || ResultCode == 304) return true;
    switch (facts.Framing) {
    case TBodyFraming::UntilClose:
        closeAfter = true;
        return readUntilClose(closeAfter);
    case TBodyFraming::Counted: {
        DownloadSize = facts.Length;
        // Refused before a byte of it is read or room is made for it.
        if (bodyTooLarge(facts.Length)) return false;
        bool cut = false;
        if (!readCounted(facts.Length, cut)) return false;
        if (cut) closeAfter = true;
        return true;
    }
    case TBodyFraming::Chunked:
        return readChunked(closeAfter);
    }
    return true;
}

qint64 THTTPClient::heldBytes() const
{
    // With OnSaveData the body never goes into Document, so the count of handed-on bytes is the
    // measure.
    return OnSaveData ? mSavedBytes : Document.Size();
}

bool THTTPClient::readUntilClose(bool& closeAfter)
{
    closeAfter = true;
    for (;;) {
        qint64 room = kReceivePiece;
        if (hasSizeLimit()) {
            // When the document has a size limit, each receive asks only for the room left. A full
            // document ends the body as cut; the connection is then closed.
            room = Document.MaxCapacity() - heldBytes();
            if (room <= 0) {
                MaxSizeExceeded = true;
                return true;
            }
        }
        const QByteArray piece = receiveSome(room);
        if (piece.isEmpty()) {
            // The peer's close ends the body; a time limit or a cancel does not.
            if (!mTimeLimitHit && mSock.LastError() == TBlockSocket::ErrClosed) return true;
            return failWith(0);
        }
        if (bodyTooLarge(heldBytes() + piece.size())) return false;
        if (!storeBody(piece.constData(), piece.size())) {
            MaxSizeExceeded = true;
            return true;
        }
    }
}

bool THTTPClient::readCounted(qint64 count, bool& cut)
{
    cut = false;
    // A body larger than the room left is read only up to the room. The rest stays unread, so the
    // caller closes the connection.
    if (hasSizeLimit() && heldBytes() + count > Document.MaxCapacity()) {
        count = qMax<qint64>(0, Document.MaxCapacity() - heldBytes());
        cut = true;
        MaxSizeExceeded = true;
    }
    qint64 left = count;
    while (left > 0) {
        const QByteArray piece = receiveSome(left);
        if (piece.isEmpty()) {
            // A close before count bytes arrive is an incomplete answer, not a normal end.
            if (!mTimeLimitHit && mSock.LastError() == TBlockSocket::ErrClosed)
                return failWith(ErrIncomplete);
            return failWith(0);
        }
        left -= piece.size();
        if (!storeBody(piece.constData(), piece.size())) {
            // More than memory can hold: the body is cut, never grown past it.
            cut = true;
            MaxSizeExceeded = true;
            return true;
        }
    }
    return true;
}

bool THTTPClient::readChunked(bool& closeAfter)
{
    QByteArray line;
    int emptyLines = 0;
    for (;;) {
        if (!receiveLine(line)) {
            if (!mTimeLimitHit && mSock.LastError() == TBlockSocket::ErrClosed)
                return failWith(ErrIncomplete);
            return failWith(0);
        }
        // Empty lines are the line ends after each chunk's data. More than kMaxHeaderLines of them
        // in a row is an error.
        if (line.isEmpty()) {
            if (++emptyLines > kMaxHeaderLines) return failWith(ErrTooManyHeaderLines);
            continue;
        }
        emptyLines = 0;
        const std::optional<qint64> size = ParseChunkSize(line);
        if (!size) return failWith(ErrBadChunk);
        // A zero-size chunk ends the body.
        if (*size == 0) return true;
        if (bodyTooLarge(heldBytes() + *size)) return false;
        bool cut = false;
        if (!readCounted(*size, cut)) return false;
        // A cut chunk leaves unread bytes on the connection, so the connection must close.
        if (cut) {
            closeAfter = true;
            return true;
        }
    }
}

bool THTTPClient::storeBody(const char* data, qint64 size)
{
    if (!OnSaveData) {
        // Growth past kMemoryLimit is refused; the caller then treats the body as cut.
        if (Document.Size() + size > kMemoryLimit) return false;
        return Document.Write(data, size) == size;
    }
    mSavedBytes += size;
    while (size > 0) {
        // Bytes gather in mSaveBuffer and go to OnSaveData whenever it reaches kSaveBufferSize.
        const qint64 room = kSaveBufferSize - mSaveBuffer.size();
        const qint64 piece = qMin(room, size);
        mSaveBuffer.append(data, piece);
        data += piece;
        size -= piece;
        if (mSaveBuffer.size() >= kSaveBufferSize) deliverSaveBuffer();
    }
    return true;
}

void THTTPClient::deliverSaveBuffer()
{
    if (OnSaveData && !mSaveBuffer.isEmpty()) {
        try {
            // The offset starts at the value from the response headers and grows by each piece, so
            // the callback can place every piece.
            OnSaveData(this, ResultCode, mDeliveredOffset, mSaveBuffer.constData(), mSaveBuffer.size());
        } catch (...) {
            // The bytes count as delivered.
        }
    }
    mDeliveredOffset += mSaveBuffer.size();
    mSaveBuffer.clear();
}

bool THTTPClient::finishBody(const TResponseFacts& facts)
{
    collectCookies();
    // The body is rewound so callers read it from the start.
    Document.Seek(0, TStream::FromBeginning);
    if (OnSaveData) {
        // The last, partly filled buffer goes out here; saved bodies are never unpacked.
        deliverSaveBuffer();
        return true;
    }
    if (facts.ContentEncoding != "gzip" || Document.Size() == 0) return true;
    try {
        if (DirectDecompression) {
            // With DirectDecompression, Response reads through this reader and Document keeps the
            // packed bytes.
            mDecompressor = std::make_unique<TGzipReader>(Document);
            return true;
        }
        // The buffer starts at twice the packed size, at most 16 MiB.
        const qint32 start = qMin<qint64>(qint64(Document.Size()) * 2, 1 << 24);
        TMemoryStream plain(start, start, Document.MaxCapacity());
        // The server may send gzip unasked; a small body must not unpack to gigabytes.
        const qint64 limit = qMin(GzipUnpackLimit(Document.Size()), kMemoryLimit);
        // For 10000 packed bytes the limit is 1048576. With MaxBodySize 16384 that cap applies:
        // unpacking past it fails with ErrBodyTooLarge. Without a cap, the first limit bytes are
        // kept and MaxSizeExceeded is set.
        const bool capped = MaxBodySize > 0 && MaxBodySize < limit;
        if (!GunzipInto(Document, plain, capped ? MaxBodySize : limit)) {
            if (capped) {
                Document.Clear();
                mOwnErrorText =
                    u"The server's answer unpacks to more than the %1 bytes allowed"_s.arg(MaxBodySize);
                return failWith(ErrBodyTooLarge);
            }
            MaxSizeExceeded = true;
        }
        Document.Clear();
        Document.WriteBuffer(plain.Memory(), plain.Size());
        Document.Seek(0, TStream::FromBeginning);
    } catch (const std::exception& error) {
        // Damaged gzip data gives ResultCode 100 with the exception's text.
        ResultCode = 100;
        ResultString = exceptionText(error).toUtf8();
        return false;
    }
    return true;
}

void THTTPClient::collectCookies()
{
    for (const QByteArray& line : Headers.Lines()) {
        const auto cookie = CookieOf(line);
        if (!cookie || cookie->first.isEmpty()) continue;
        const int at = Cookies.IndexOfName(cookie->first);
        // A cookie with an empty value removes the stored one of that name. A known name gets its
        // value replaced, and a new name is added.
        if (cookie->second.isEmpty()) {
            if (at >= 0) Cookies.Delete(at);
        } else if (at >= 0) {
            Cookies.SetStrings(at, cookie->first + '=' + cookie->second);
        } else {
            Cookies.Add(cookie->first + '=' + cookie->second);
        }
    }
}
