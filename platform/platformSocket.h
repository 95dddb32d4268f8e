#pragma once
// A blocking TCP connection for the program's own SMTP and HTTP clients: IPv4 and IPv6, time
// limits on every wait, line reading, and TLS through OpenSSL with the certificate and the host
// name always verified. Another thread may Abort it at any time; the blocked call then returns
// at once with ErrAborted.
//
// Every operation returns whether it succeeded and leaves LastError / LastErrorText: 0 and empty
// after success, else an errno value (the connection's own failures) or one of the codes below,
// with a text in plain words.

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <atomic>
#include <cerrno>

typedef struct ssl_st SSL;
struct TOpenSsl;

class TBlockSocket {
public:
    // Failures that have no errno of their own.
    static constexpr int ErrHostNotFound = 11001;
    static constexpr int ErrTls = 11002;             // handshake or record layer failed
    static constexpr int ErrCertificate = 11003;     // the server's certificate was not accepted
    static constexpr int ErrTimeout = ETIMEDOUT;
    static constexpr int ErrAborted = ECONNABORTED;
    static constexpr int ErrClosed = ECONNRESET;     // the peer closed the connection
    static constexpr int ErrLineTooLong = EMSGSIZE;
    static constexpr int ErrNotConnected = ENOTCONN;
    static constexpr int ErrProxy = 11004;           // the proxy refused the tunnel

    TBlockSocket();
    ~TBlockSocket();
    TBlockSocket(const TBlockSocket&) = delete;
    TBlockSocket& operator=(const TBlockSocket&) = delete;

    // The time limit of each single operation, in milliseconds (default 60000).
    void SetTimeout(int milliseconds) { mTimeout = milliseconds; }
    int Timeout() const { return mTimeout; }
    // Local address to bind before connecting; empty binds nothing.
    void SetLocalAddress(const QByteArray& address) { mLocalAddress = address; }

    // Resolves host (a name, an IPv4 or IPv6 literal, with or without brackets) and connects to
    // the first address that answers within the time limit. Closes an open connection first and
    // clears an earlier Abort.
    bool Connect(const QByteArray& host, const QByteArray& port);
    // Connects to an HTTP proxy and asks it with CONNECT for a tunnel to host and port (Basic
    // proxy credentials when user is not empty). Afterwards the connection talks to host; StartTls
    // follows for https. A refusal by the proxy fails with ErrProxy and the proxy's status line.
    bool ConnectTunnel(const QByteArray& proxyHost, const QByteArray& proxyPort, const QByteArray& user,
                       const QByteArray& password, const QByteArray& host, const QByteArray& port);
    // Runs the TLS handshake (1.2 or later) on the open connection, sending host as the server
    // name and verifying the certificate chain and that the certificate names host. Used right
    // after Connect (implicit TLS) or after a STARTTLS-style command.
    bool StartTls(const QByteArray& host);
    // A server certificate the user trusts although it fails verification (a private server's
    // own): its SHA-256 fingerprint as hex, colons and case as they come; empty trusts none.
    // Kept for every later handshake of this socket.
    void SetTrustedFingerprint(const QByteArray& sha256);
    // The SHA-256 fingerprint ("AB:CD:…") of the certificate the server showed in the last
    // handshake, also of one that was refused; empty when none was shown.
    QByteArray PeerFingerprint() const { return mPeerFingerprint; }
    // "AB:CD:…" from hex with or without colons, in either case; empty when it is no SHA-256.
    static QByteArray NormalizedFingerprint(const QByteArray& sha256);
    void Close();
    bool IsConnected() const { return mFd >= 0; }
    bool IsTls() const { return mSsl != nullptr; }
    // Whether the connection's other end is a loopback address (127.0.0.0/8, ::1).
    bool PeerIsLoopback() const;

    bool Send(const QByteArray& data);
    // Waits up to timeout (-1: the socket's limit) for at least one byte and returns what is
    // there, at most maxBytes. Empty on failure (ErrClosed when the peer closed).
    QByteArray ReceiveSome(int maxBytes = 65536, int timeout = -1);
    // Exactly count bytes, or a failure.
    bool ReceiveExact(qint64 count, QByteArray& data, int timeout = -1);
    // One line without its end (CR LF, LF or a lone CR). A line longer than maxLength fails with
    // ErrLineTooLong.
    bool ReceiveLine(QByteArray& line, int maxLength = 65536, int timeout = -1);
    // Whether a byte can be read within timeout (0: only what is already there).
    bool CanRead(int timeout);
    // Drops whatever has arrived and not been read.
    void DiscardPending();

    // Thread-safe: makes the blocked or next operation fail with ErrAborted until the next Connect.
    void Abort();

    // The text of ErrAborted.
    static QString AbortedText();

    int LastError() const { return mLastError; }
    QString LastErrorText() const { return mLastErrorText; }

    // A further file of trusted CA certificates (PEM) next to the system's, for every later
    // handshake in the process; empty removes it. For private servers and tests.
    static void SetExtraCaFile(const QString& path);

private:
    enum class TWait { Read, Write };
    bool waitFor(TWait what, qint64 deadline);
    bool fillBuffer(qint64 deadline);
    bool connectTo(const void* address, unsigned length, int family, qint64 deadline);
    bool fail(int code, const QString& text);
    bool failErrno(int code);
    bool succeed();
    bool checkPeerCertificate(const QByteArray& name);
    void dropBuffered();
    qint64 deadlineFor(int timeout) const;

    int mTimeout = 60000;
    QByteArray mLocalAddress;
    std::atomic<int> mFd{-1};
    int mWakeFd = -1;                 // eventfd that Abort signals
    std::atomic<bool> mAborted{false};
    QMutex mFdLock;                   // Abort never shuts down a descriptor being closed
    SSL* mSsl = nullptr;
    const TOpenSsl* mTls = nullptr;   // loaded by the first StartTls
    QByteArray mTrustedFingerprint;   // normalized
    QByteArray mPeerFingerprint;
    QByteArray mBuffer;               // received and not yet read, from mBufferStart on
    qsizetype mBufferStart = 0;
    bool mSkipLineFeed = false;       // the last line ended with CR; an LF right after belongs to it
    int mLastError = 0;
    QString mLastErrorText;
};
