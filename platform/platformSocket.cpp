/*
 * Provides a blocking TCP client socket with optional TLS, built on a non-blocking descriptor and
 * poll so that every wait has a deadline and can be interrupted. Abort, called from another
 * thread, sets a flag, signals an eventfd and shuts the socket down; waitFor polls that eventfd
 * beside the socket. Received bytes collect in mBuffer with a read position, mBufferStart, which
 * ReceiveLine, ReceiveSome and ReceiveExact all consume from. A carriage return at the buffer's
 * end leaves mSkipLineFeed set so the following line feed is dropped. Public calls end through
 * succeed or fail, which set mLastError and its text.
 */
#include "platform/platformSocket.h"

#include "platform/platformOpenSsl.h"

#include <QList>
#include <QMutexLocker>

#include <arpa/inet.h>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Shared by every socket; the lock covers a SetExtraCaFile that runs while another thread's
// StartTls reads the path.
QMutex caFileLock;
QString extraCaFile;

qint64 nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The monotonic clock keeps deadlines fixed when the wall clock is changed. Example: 5 s and
    // 250000000 ns give 5250 ms.
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// "[::1]" and "::1" name the same host.
QByteArray bareHost(const QByteArray& host)
{
    if (host.size() >= 2 && host.startsWith('[') && host.endsWith(']'))
        return host.mid(1, host.size() - 2);
    return host;
}

bool isIpLiteral(const QByteArray& host)
{
    in6_addr address{};
    // in6_addr is large enough to take the result of either family.
    return inet_pton(AF_INET, host.constData(), &address) == 1
        || inet_pton(AF_INET6, host.constData(), &address) == 1;
}

QString openSslErrorText(const TOpenSsl& ssl)
{
    // Only the earliest queued error is reported. The rest is cleared so it does not appear in the
    // next operation's text. Code 0 means OpenSSL queued nothing, which here means the peer went
    // away.
    const unsigned long code = ssl.ERR_get_error();
    ssl.ERR_clear_error();
    if (code == 0)
        return u"the connection was closed"_s;
    char text[256];
    ssl.ERR_error_string_n(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

TBlockSocket::TBlockSocket()
{
    // TLS writes go through write(), which raises SIGPIPE on a connection the peer closed; the
    // failure is reported as an error instead.
    static std::once_flag ignorePipe;
    // Process-wide, and done only once for all sockets.
    std::call_once(ignorePipe, [] { std::signal(SIGPIPE, SIG_IGN); });
    // Counts Abort wake-ups; non-blocking so that Connect can drain it without waiting.
    mWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

TBlockSocket::~TBlockSocket()
{
    Close();
    if (mWakeFd >= 0)
        ::close(mWakeFd);
}

QString TBlockSocket::AbortedText()
{
    return u"The connection was cancelled"_s;
}

void TBlockSocket::SetExtraCaFile(const QString& path)
{
    QMutexLocker locker(&caFileLock);
    extraCaFile = path;
}

bool TBlockSocket::succeed()
{
    mLastError = 0;
    mLastErrorText.clear();
    return true;
}

bool TBlockSocket::fail(int code, const QString& text)
{
    // Whatever broke after an Abort broke because of it.
    if (mAborted.load()) {
        mLastError = ErrAborted;
        mLastErrorText = AbortedText();
        return false;
    }
    mLastError = code;
    mLastErrorText = text;
    return false;
}

bool TBlockSocket::failErrno(int code)
{
    if (code == ErrTimeout)
        return fail(code, u"Connection timed out"_s);
    if (code == ErrClosed || code == EPIPE)
        return fail(ErrClosed, u"The connection was closed by the remote host"_s);
    const char* description = strerrordesc_np(code);
    return fail(code, description ? QString::fromUtf8(description) : u"Error %1"_s.arg(code));
}

qint64 TBlockSocket::deadlineFor(int timeout) const
{
    // A negative timeout means the socket's own mTimeout. Example: with mTimeout 30000, timeout -1
    // gives now+30000, and timeout 0 gives now, which is one poll with no wait.
    return nowMs() + (timeout < 0 ? mTimeout : timeout);
}

bool TBlockSocket::waitFor(TWait what, qint64 deadline)
{
    for (;;) {
        if (mAborted.load())
            return fail(ErrAborted, {});
        const qint64 left = deadline - nowMs();
        pollfd fds[2] = {{mFd.load(), short(what == TWait::Read ? POLLIN : POLLOUT), 0},
                         {mWakeFd, POLLIN, 0}};
        // The time left is clamped to 0..INT_MAX, so a passed deadline still polls once without
        // waiting.
        const int ready = ::poll(fds, 2, int(qBound(qint64(0), left, qint64(INT_MAX))));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return failErrno(errno);
        // Abort is checked before the timeout, so a wake-up that lands at the deadline reports
        // cancellation rather than a timeout.
        if (mAborted.load() || (fds[1].revents & POLLIN))
            return fail(ErrAborted, {});
        if (ready == 0)
            return failErrno(ErrTimeout);
        // POLLERR and POLLHUP also come back as true; the following read, write or SO_ERROR check
        // reports them.
        return true; // readable, writable or an error the next call reports
    }
}

bool TBlockSocket::Connect(const QByteArray& host, const QByteArray& port)
{
    Close();
    quint64 drained = 0;
    // Empties wake-ups left by an earlier Abort so they do not cancel this connection.
    while (::read(mWakeFd, &drained, sizeof drained) > 0) {
    }
    mAborted = false;
    const qint64 deadline = deadlineFor(-1);

    const QByteArray name = bareHost(host);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int lookup = getaddrinfo(name.constData(), port.constData(), &hints, &found);
    if (lookup != 0 || !found)
        return fail(ErrHostNotFound, u"Host %1 port %2 not found: %3"_s.arg(QString::fromUtf8(name),
                        QString::fromUtf8(port), QString::fromUtf8(gai_strerror(lookup))));
    bool connected = false;
    // Each resolved address is tried in turn under one shared deadline. The loop stops early after
    // an Abort or a timeout, and the last attempt's failure stays in mLastError.
    for (addrinfo* address = found; address && !connected; address = address->ai_next) {
        connected = connectTo(address->ai_addr, address->ai_addrlen, address->ai_family, deadline);
        if (!connected && (mAborted.load() || nowMs() >= deadline))
            break;
    }
    freeaddrinfo(found);
    return connected ? succeed() : false;
}

bool TBlockSocket::connectTo(const void* address, unsigned length, int family, qint64 deadline)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failErrno(errno);
    {
        QMutexLocker locker(&mFdLock);
        // Stored under mFdLock because Abort reads mFd from another thread.
        mFd = fd;
    }
    const int on = 1;
    // Small writes go out at once instead of being held back for more data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (!mLocalAddress.isEmpty()) {
        addrinfo hints{};
        hints.ai_family = family;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE;
        addrinfo* local = nullptr;
        const QByteArray localName = bareHost(mLocalAddress);
        // Port "0" with AI_PASSIVE binds the chosen local address and leaves the port to the
        // system.
        if (getaddrinfo(localName.constData(), "0", &hints, &local) != 0 || !local) {
            Close();
            return fail(ErrHostNotFound, u"Local address %1 not found"_s.arg(QString::fromUtf8(localName)));
        }
        const int bound = ::bind(fd, local->ai_addr, local->ai_addrlen);
        // errno is saved before freeaddrinfo can change it.
        const int bindError = errno;
        freeaddrinfo(local);
        if (bound != 0) {
            Close();
            return failErrno(bindError);
        }
    }
    // A non-blocking connect returns EINPROGRESS. Completion shows as writability, and its outcome
    // is read from SO_ERROR.
    if (::connect(fd, static_cast<const sockaddr*>(address), length) != 0) {
        if (errno != EINPROGRESS) {
            const int error = errno;
            Close();
            return failErrno(error);
        }
        if (!waitFor(TWait::Write, deadline)) {
            Close();
            return false;
        }
        int error = 0;
        socklen_t size = sizeof error;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0) {
            Close();
            return failErrno(error);
        }
    }
    return true;
}

bool TBlockSocket::StartTls(const QByteArray& host)
{
    if (mFd < 0)
        return fail(ErrNotConnected, u"Not connected"_s);
    QString unavailable;
    mTls = OpenSsl(&unavailable);
    if (!mTls) {
        Close();
        return fail(ErrTls, unavailable);
    }
    const QByteArray name = bareHost(host);
    mPeerFingerprint.clear();
    SSL_CTX* context = mTls->SSL_CTX_new(mTls->TLS_client_method());
    if (!context)
        return fail(ErrTls, openSslErrorText(*mTls));
    mTls->SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // The chain is verified during the handshake and its verdict checked right after it, before
    // a byte goes out: a refused certificate can then still be named by its fingerprint, and a
    // certificate the user trusts passes.
    mTls->SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    // A peer that closes without close_notify ends reads as a plain end of stream, which
    // fillBuffer reports as ErrClosed.
    mTls->SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // With partial writes, SSL_write may accept less than a chunk, and Send loops on the
    // remainder. Moving-buffer mode allows a retry to pass a different address for the same bytes.
    mTls->SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    mTls->SSL_CTX_set_default_verify_paths(context);
    QString caFile;
    {
        QMutexLocker locker(&caFileLock);
        caFile = extraCaFile;
    }
    // The extra file is added to the system's default authorities. If it cannot be read, StartTls
    // fails instead of going on with the defaults alone.
    if (!caFile.isEmpty() && mTls->SSL_CTX_load_verify_locations(context, caFile.toLocal8Bit().constData(), nullptr) != 1) {
        mTls->SSL_CTX_free(context);
        mTls->ERR_clear_error();
        Close();
        return fail(ErrCertificate, u"The CA certificate file %1 cannot be read"_s.arg(caFile));
    }
    mSsl = mTls->SSL_new(context);
    mTls->SSL_CTX_free(context); // the connection holds its own reference
    if (!mSsl) {
        Close();
        return fail(ErrTls, openSslErrorText(*mTls));
    }
    // An IP literal is checked against the certificate's addresses and gets no SNI. A host name is
    // sent as SNI and checked against the certificate's names.
    if (isIpLiteral(name)) {
        mTls->X509_VERIFY_PARAM_set1_ip_asc(mTls->SSL_get0_param(mSsl), name.constData());
    } else {
        mTls->SSL_set_tlsext_host_name(mSsl, name.constData());
        mTls->SSL_set1_host(mSsl, name.constData());
    }
    mTls->SSL_set_fd(mSsl, mFd);
    // Bytes that came in the clear before the handshake must not pass for protected ones.
    dropBuffered();

    const qint64 deadline = deadlineFor(-1);
    for (;;) {
        mTls->ERR_clear_error();
        const int result = mTls->SSL_connect(mSsl);
        // A finished handshake still has to pass checkPeerCertificate before success is reported.
        if (result == 1) return checkPeerCertificate(name);
        const int error = mTls->SSL_get_error(mSsl, result);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            if (!waitFor(error == SSL_ERROR_WANT_READ ? TWait::Read : TWait::Write, deadline)) {
                Close();
                return false;
            }
            continue;
        }
        // The verdict and the error text are both read before Close frees mSsl.
        const long verified = mTls->SSL_get_verify_result(mSsl);
        const QString reason = openSslErrorText(*mTls);
        Close();
        if (verified != X509_V_OK)
            return fail(ErrCertificate, u"The certificate of %1 was not accepted: %2"_s.arg(
                            QString::fromUtf8(name), QString::fromUtf8(mTls->X509_verify_cert_error_string(verified))));
        return fail(ErrTls, u"The TLS handshake with %1 failed: %2"_s.arg(QString::fromUtf8(name), reason));
    }
}

bool TBlockSocket::checkPeerCertificate(const QByteArray& name)
{
    X509* certificate = mTls->SSL_get1_peer_certificate(mSsl);
    if (!certificate) {
        Close();
        return fail(ErrCertificate, u"The server %1 showed no certificate"_s.arg(QString::fromUtf8(name)));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool digested = mTls->X509_digest(certificate, mTls->EVP_sha256(), digest, &length) == 1;
    mTls->X509_free(certificate);
    if (digested)
        mPeerFingerprint =
            NormalizedFingerprint(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
    const long verified = mTls->SSL_get_verify_result(mSsl);
    if (verified == X509_V_OK) return succeed();
    // A trusted fingerprint accepts exactly one certificate whatever the chain verdict. An invalid
    // setting normalizes to empty and so accepts nothing.
    if (!mTrustedFingerprint.isEmpty() && mPeerFingerprint == mTrustedFingerprint) return succeed();
    Close();
    return fail(ErrCertificate, u"The certificate of %1 was not accepted: %2"_s.arg(
                                    QString::fromUtf8(name),
                                    QString::fromUtf8(mTls->X509_verify_cert_error_string(verified))));
}

void TBlockSocket::SetTrustedFingerprint(const QByteArray& sha256)
{
    mTrustedFingerprint = NormalizedFingerprint(sha256);
}

QByteArray TBlockSocket::NormalizedFingerprint(const QByteArray& sha256)
{
    // Example: " ab:cd…" (32 pairs) is uppercased and loses its colons, leaving 64 hex digits,
    // then becomes "AB:CD:…".
    QByteArray hex = sha256.trimmed().toUpper();
    hex.replace(':', QByteArray());
    // fromHex skips characters that are not hex, so the round trip differs for any such character
    // and the input is rejected.
    if (hex.size() != 64 || QByteArray::fromHex(hex).toHex().toUpper() != hex) return {};
    QByteArray result;
    for (int i = 0; i < hex.size(); i += 2) {
        if (i > 0) result += ':';
        result += hex.mid(i, 2);
    }
    return result;
}

void TBlockSocket::Close()
{
    if (mSsl) {
        // Quiet shutdown sends no close_notify, so Close never writes to or waits on a connection
        // that may already be dead.
        mTls->SSL_set_quiet_shutdown(mSsl, 1);
        mTls->SSL_free(mSsl);
        mSsl = nullptr;
    }
    QMutexLocker locker(&mFdLock);
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    dropBuffered();
}

void TBlockSocket::Abort()
{
    // The flag is set first, so any failure that follows is reported as cancelled. The eventfd
    // wakes a pending poll, and shutdown breaks the connection itself.
    mAborted = true;
    const quint64 one = 1;
    [[maybe_unused]] const auto written = ::write(mWakeFd, &one, sizeof one);
    QMutexLocker locker(&mFdLock);
    if (mFd >= 0)
        ::shutdown(mFd, SHUT_RDWR);
}

bool TBlockSocket::Send(const QByteArray& data)
{
    if (mFd < 0)
        return fail(ErrNotConnected, u"Not connected"_s);
    const qint64 deadline = deadlineFor(-1);
    qsizetype sent = 0;
    while (sent < data.size()) {
        if (mAborted.load())
            return fail(ErrAborted, {});
        // Chunks of at most 1 MiB keep the int argument of SSL_write in range.
        const int chunk = int(qMin<qsizetype>(data.size() - sent, 1 << 20));
        if (mSsl) {
            mTls->ERR_clear_error();
            const int written = mTls->SSL_write(mSsl, data.constData() + sent, chunk);
            if (written > 0) {
                sent += written;
                continue;
            }
            const int error = mTls->SSL_get_error(mSsl, written);
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                if (!waitFor(error == SSL_ERROR_WANT_READ ? TWait::Read : TWait::Write, deadline))
                    return false;
                continue;
            }
            // SSL_ERROR_SYSCALL with errno 0 falls through to openSslErrorText, which says the
            // connection was closed when nothing is queued.
            if (error == SSL_ERROR_SYSCALL && errno != 0)
                return failErrno(errno);
            return fail(ErrTls, openSslErrorText(*mTls));
        }
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a signal. EINTR below simply
        // loops and sends again.
        const ssize_t written = ::send(mFd, data.constData() + sent, size_t(chunk), MSG_NOSIGNAL);
        if (written > 0) {
            sent += written;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(TWait::Write, deadline))
                return false;
        } else if (written < 0 && errno != EINTR) {
            return failErrno(errno);
        }
    }
    return succeed();
}

void TBlockSocket::dropBuffered()
{
    mBuffer.clear();
    mBufferStart = 0;
    mSkipLineFeed = false;
}

bool TBlockSocket::fillBuffer(qint64 deadline)
{
    if (mFd < 0)
        return fail(ErrNotConnected, u"Not connected"_s);
    // The consumed prefix is removed once it is at least half the buffer. Example: size 1000 with
    // start 600 compacts to 400 bytes at start 0, while start 400 is left alone.
    if (mBufferStart > 0 && mBufferStart * 2 >= mBuffer.size()) {
        mBuffer.remove(0, mBufferStart);
        mBufferStart = 0;
    }
    char chunk[16384];
    for (;;) {
        if (mAborted.load())
            return fail(ErrAborted, {});
        if (mSsl) {
            mTls->ERR_clear_error();
            const int received = mTls->SSL_read(mSsl, chunk, sizeof chunk);
            if (received > 0) {
                mBuffer.append(chunk, received);
                return true;
            }
            const int error = mTls->SSL_get_error(mSsl, received);
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                if (!waitFor(error == SSL_ERROR_WANT_READ ? TWait::Read : TWait::Write, deadline))
                    return false;
                continue;
            }
            // ZERO_RETURN, or SYSCALL with errno 0, is the peer ending the stream.
            if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && errno == 0))
                return failErrno(ErrClosed);
            if (error == SSL_ERROR_SYSCALL)
                return failErrno(errno);
            return fail(ErrTls, openSslErrorText(*mTls));
        }
        const ssize_t received = ::recv(mFd, chunk, sizeof chunk, 0);
        if (received > 0) {
            mBuffer.append(chunk, received);
            return true;
        }
        // recv returning 0 is an orderly close by the peer.
        if (received == 0)
            return failErrno(ErrClosed);
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(TWait::Read, deadline))
                return false;
        } else if (errno != EINTR) {
            return failErrno(errno);
        }
    }
}

QByteArray TBlockSocket::ReceiveSome(int maxBytes, int timeout)
{
    const qint64 deadline = deadlineFor(timeout);
    for (;;) {
        // Finishes a CR LF whose CR ended the previous ReceiveLine at the buffer's end.
        if (mSkipLineFeed && mBufferStart < mBuffer.size()) {
            if (mBuffer.at(mBufferStart) == '\n')
                ++mBufferStart;
            mSkipLineFeed = false;
        }
        if (mBufferStart < mBuffer.size())
            break;
        if (!fillBuffer(deadline))
            return {};
    }
    // A maxBytes of zero or less is treated as 1.
    const qsizetype count = qMin<qsizetype>(mBuffer.size() - mBufferStart, qMax(1, maxBytes));
    const QByteArray data = mBuffer.mid(mBufferStart, count);
    mBufferStart += count;
    succeed();
    return data;
}

bool TBlockSocket::ReceiveExact(qint64 count, QByteArray& data, int timeout)
{
    data.clear();
    const qint64 deadline = deadlineFor(timeout);
    while (data.size() < count) {
        const qint64 left = deadline - nowMs();
        // Each piece gets the time still left, clamped at 0 because a negative timeout would mean
        // the default.
        const QByteArray piece = ReceiveSome(int(qMin<qint64>(count - data.size(), 1 << 20)), int(qMax<qint64>(0, left)));
        // On failure, data keeps the bytes already received, and they are gone from the socket's
        // buffer.
        if (piece.isEmpty())
            return false;
        data.append(piece);
    }
    return succeed();
}

bool TBlockSocket::ConnectTunnel(const QByteArray& proxyHost, const QByteArray& proxyPort, const QByteArray& user,
                                 const QByteArray& password, const QByteArray& host, const QByteArray& port)
{
    if (!Connect(proxyHost, proxyPort))
        return false;
    // IPv6 literals are bracketed: host "::1" with port "443" gives "[::1]:443".
    const QByteArray authority = (host.contains(':') && !host.startsWith('[') ? '[' + host + ']' : host) + ':' + port;
    QByteArray request = "CONNECT " + authority + " HTTP/1.0\r\nHost: " + authority + "\r\n";
    if (!user.isEmpty())
        request += "Proxy-Authorization: Basic " + (user + ':' + password).toBase64() + "\r\n";
    request += "\r\n";
    if (!Send(request))
        return false;
    QByteArray status;
    if (!ReceiveLine(status, 8192))
        return false;
    // The proxy's own header lines end with an empty one; a bounded number of them.
    QByteArray line;
    int lines = 0;
    do {
        if (!ReceiveLine(line, 8192))
            return false;
    } while (!line.isEmpty() && ++lines < 100);
    const QList<QByteArray> parts = status.simplified().split(' ');
    // Example: "HTTP/1.1 200 Connection established" splits into "HTTP/1.1" and "200", which
    // passes.
    if (!line.isEmpty() || parts.size() < 2 || !parts.at(0).startsWith("HTTP/") || parts.at(1) != "200") {
        Close();
        return fail(ErrProxy, u"The proxy refused the tunnel: "_s + QString::fromLatin1(status.left(200)));
    }
    return succeed();
}

bool TBlockSocket::ReceiveLine(QByteArray& line, int maxLength, int timeout)
{
    line.clear();
    const qint64 deadline = deadlineFor(timeout);
    qsizetype scanned = 0; // bytes after mBufferStart already known to hold no line end
    for (;;) {
        if (mSkipLineFeed && mBufferStart < mBuffer.size()) {
            if (mBuffer.at(mBufferStart) == '\n')
                ++mBufferStart;
            mSkipLineFeed = false;
        }
        const char* begin = mBuffer.constData() + mBufferStart;
        const qsizetype available = mBuffer.size() - mBufferStart;
        // scanned counts from mBufferStart, so after a fill the search resumes past bytes already
        // checked.
        for (qsizetype i = scanned; i < available; ++i) {
            if (begin[i] != '\r' && begin[i] != '\n')
                continue;
            // A line end beyond maxLength stops the scan. available is then larger than maxLength,
            // so the check below fails the call with ErrLineTooLong.
            if (i > maxLength)
                break;
            line = QByteArray(begin, i);
            const bool carriageReturn = begin[i] == '\r';
            mBufferStart += i + 1;
            // CR LF, a lone CR and a lone LF each end one line. A CR that is the last buffered
            // byte sets mSkipLineFeed, so an LF arriving in the next read is not taken as an empty
            // line.
            if (carriageReturn) {
                if (mBufferStart < mBuffer.size()) {
                    if (mBuffer.at(mBufferStart) == '\n')
                        ++mBufferStart;
                } else {
                    mSkipLineFeed = true;
                }
            }
            return succeed();
        }
        if (available > maxLength)
            return fail(ErrLineTooLong, u"The remote host sent a line longer than %1 bytes"_s.arg(maxLength));
        scanned = available;
        if (!fillBuffer(deadline)) // keeps the unread bytes' order, so scanned stays true
            return false;
    }
}

bool TBlockSocket::CanRead(int timeout)
{
    // Bytes buffered here, or already decrypted inside OpenSSL, are invisible to poll on the
    // descriptor, so they count as readable first.
    if (mBufferStart < mBuffer.size() || (mSsl && mTls->SSL_pending(mSsl) > 0))
        return succeed();
    if (mFd < 0)
        return fail(ErrNotConnected, u"Not connected"_s);
    if (!waitFor(TWait::Read, deadlineFor(timeout))) {
        // A timeout clears the error: false with mLastError 0 means only that nothing arrived.
        if (mLastError == ErrTimeout)
            succeed(); // nothing there is no failure
        return false;
    }
    return succeed();
}

void TBlockSocket::DiscardPending()
{
    dropBuffered();
    // Reads and throws away 64 KiB pieces with no wait until nothing more is ready.
    while (mFd >= 0 && CanRead(0) && !ReceiveSome(65536, 0).isEmpty())
        dropBuffered();
    succeed();
}

bool TBlockSocket::PeerIsLoopback() const
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (mFd < 0 || getpeername(mFd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    if (peer.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr.s_addr) >> 24) == 127;
    if (peer.ss_family == AF_INET6) {
        const in6_addr& address = reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&address))
            return address.s6_addr[12] == 127;
        return IN6_IS_ADDR_LOOPBACK(&address);
    }
    return false;
}
