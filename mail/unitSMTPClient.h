#pragma once
// The program's SMTP client over the blocking socket: greeting with EHLO (HELO when the server
// knows no extensions), TLS from the first byte or through STARTTLS whenever the server offers
// it, AUTH CRAM-MD5, PLAIN or LOGIN, the SIZE parameter when offered, and the message with its
// dots stuffed. A password never travels over a clear connection unless the server is on this
// machine.

#include "platform/platformSocket.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QMutex>
#include <QString>

class TSMTPClient {
public:
    // Failures of the client's own, reported like the socket's.
    static constexpr int ErrClearAuth = 11010;   // would send the password in the clear
    static constexpr int ErrBadReply = 11011;    // the server's answer is not SMTP

    // The settings; a change takes effect at the next Login.
    QByteArray TargetHost;
    QByteArray TargetPort;
    QByteArray UserName;
    QByteArray Password;
    bool FullSSL = false; // TLS from the first byte
    int Timeout = 60000;  // of each network operation, milliseconds

    // Connects, reads the greeting, says EHLO (or HELO), secures the connection (implicit TLS or
    // STARTTLS when offered) and authenticates when a user name or password is set.
    bool Login();
    bool Reset();
    // size: the message's size in bytes, announced when the server offers SIZE.
    bool MailFrom(const QByteArray& address, qint64 size);
    bool MailTo(const QByteArray& address);
    // DATA, the lines (each may hold line breaks of its own; every one becomes CR LF) with the
    // dots stuffed, and the final ".".
    bool MailData(const QByteArrayList& lines);
    // QUIT, then closes. Always closes.
    bool Logout();
    // From any thread: the blocked operation returns at once with the socket's abort error. Once
    // the end of a message has gone out, though, the server's answer to it is still read (within
    // Timeout) and the abort takes effect after it: a letter the server accepted was sent, and
    // must count as sent.
    void Abort();
    // The abort that waits for nothing (the program ends).
    void AbortNow() { mSocket.Abort(); }

    // After a failure: the connection's error (0 when the connection was fine) and its text ...
    int SocketError() const { return mError; }
    QString SocketErrorText() const { return mErrorText; }
    // ... or else the server's last reply: its code and its text without the codes.
    int ResultCode() const { return mResultCode; }
    QByteArray ResultString() const { return mResultString; }

    // "%d - %s": the connection's error when there is one, else the server's reply.
    QString ErrorMessage() const;
    // The text of a cancelled operation, as the socket reports it.
    static QString CancelledMessage();

    // What the server offered in its EHLO answer ("SIZE 1000000", "AUTH PLAIN LOGIN", ...).
    const QByteArrayList& Extensions() const { return mExtensions; }
    bool IsTls() const { return mSocket.IsTls(); }
    // The exact bytes of a message as DATA sends them, the final "." included.
    static QByteArray DataBytes(const QByteArrayList& lines);

private:
    bool command(const QByteArray& line, int expectedClass);
    bool readReply();
    bool socketFailed();
    bool ownFailure(int code, const QString& text);
    bool greet();
    bool authenticate();
    QByteArray extension(const QByteArray& keyword) const; // its parameters, or null when not offered

    TBlockSocket mSocket;
    QMutex mAbortLock; // guards the two fields below
    bool mAwaitingEnd = false; // the end of a message went out; its answer is awaited
    bool mAbortDeferred = false;
    QByteArrayList mExtensions;
    QByteArrayList mReplyLines; // of the last reply, codes removed
    int mError = 0;
    QString mErrorText;
    int mResultCode = 0;
    QByteArray mResultString;
};
