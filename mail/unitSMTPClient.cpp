/*
 * Drives an SMTP session over a blocking socket. Login connects, optionally starts TLS at once,
 * reads the greeting, sends EHLO (HELO as fallback), upgrades with STARTTLS when offered and then
 * authenticates; MailFrom, MailTo and MailData follow, and Logout sends QUIT. Each command goes
 * through command, which sends one line and reads one possibly multi-line reply into mResultCode,
 * mResultString and mReplyLines. A transport or protocol failure sets mError and closes the
 * socket, while mError 0 with false means an unexpected reply class. Abort and MailData coordinate
 * the message's end through mAbortLock.
 */
#include "mail/unitSMTPClient.h"

#include <QCryptographicHash>
#include <QMutexLocker>
#include <QMessageAuthenticationCode>
#include <QSysInfo>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The longest reply line ReceiveLine may return.
constexpr int kMaxReplyLine = 8192;

// The name we greet with: this machine's name when it is a plain host name.
QByteArray greetingName()
{
    const QByteArray name = QSysInfo::machineHostName().toLatin1();
    for (const char c : name) {
        // Any byte other than a letter, digit, '-' or '.' makes the greeting fall back to
        // "localhost".
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            return "localhost";
    }
    return name.isEmpty() ? "localhost"_ba : name;
}

QByteArray withoutLineBreaks(QByteArray text)
{
    text.replace('\r', QByteArray()).replace('\n', QByteArray());
    return text;
}

} // namespace

bool TSMTPClient::socketFailed()
{
    // Copies the socket's error and returns false, so callers can end with return socketFailed().
    mError = mSocket.LastError();
    mErrorText = mSocket.LastErrorText();
    mSocket.Close();
    return false;
}

bool TSMTPClient::ownFailure(int code, const QString& text)
{
    // The same for errors this class detects itself, such as a malformed reply.
    mError = code;
    mErrorText = text;
    mSocket.Close();
    return false;
}

bool TSMTPClient::readReply()
{
    mResultCode = 0;
    mResultString.clear();
    QByteArrayList texts;
    QByteArray line;
    for (;;) {
        if (!mSocket.ReceiveLine(line, kMaxReplyLine, Timeout))
            return socketFailed();
        bool isNumber = false;
        const int code = line.left(3).toInt(&isNumber);
        // The code must be three digits followed by nothing, '-' (more lines follow) or ' ' (last
        // line).
        if (line.size() < 3 || !isNumber || (line.size() > 3 && line.at(3) != '-' && line.at(3) != ' '))
            return ownFailure(ErrBadReply, u"The server's answer is not SMTP: %1"_s.arg(QString::fromLatin1(line.left(80))));
        // The text after the separator: "250-SIZE 1000" adds "SIZE 1000".
        texts.append(line.mid(4));
        // Replies "250-a" then "250 b" give code 250, mResultString "a b" and mReplyLines ["a",
        // "b"].
        if (line.size() == 3 || line.at(3) == ' ') {
            mResultCode = code;
            mResultString = texts.join(' ').trimmed();
            mReplyLines = texts;
            return true;
        }
    }
}

bool TSMTPClient::command(const QByteArray& line, int expectedClass)
{
    // Cleared so that after a false return, mError 0 tells an unexpected reply from a failed
    // transport.
    mError = 0;
    mErrorText.clear();
    if (!mSocket.Send(line + "\r\n"))
        return socketFailed();
    if (!readReply())
        return false;
    // Only the first digit is checked: 354 / 100 is 3, matching class 3.
    return mResultCode / 100 == expectedClass;
}

QByteArray TSMTPClient::extension(const QByteArray& keyword) const
{
    for (const QByteArray& offered : mExtensions) {
        const QByteArray upper = offered.trimmed().toUpper();
        // A bare keyword gives an empty but non-null result; callers test isNull to see whether
        // the extension is offered. "SIZE 1000" gives "1000".
        if (upper == keyword)
            return ""_ba;
        if (upper.startsWith(keyword + ' ') || upper.startsWith(keyword + '='))
            return offered.trimmed().mid(keyword.size() + 1).trimmed();
    }
    return {};
}

bool TSMTPClient::greet()
{
    mExtensions.clear();
    if (command("EHLO " + greetingName(), 2)) {
        // Extensions are recorded only after EHLO.
        mExtensions = mReplyLines.mid(1); // the first line is the server's name
        return true;
    }
    // A transport failure stops here; a refusal falls back to HELO with no extensions, so
    // STARTTLS, AUTH and SIZE count as not offered.
    if (mError != 0)
        return false;
    mExtensions.clear();
    return command("HELO " + greetingName(), 2);
}

bool TSMTPClient::Login()
{
    mError = 0;
    mErrorText.clear();
    mResultCode = 0;
    mResultString.clear();
    mSocket.SetTimeout(Timeout);
    if (!mSocket.Connect(TargetHost, TargetPort))
        return socketFailed();
    // FullSSL starts TLS before the server's greeting is read.
    if (FullSSL && !mSocket.StartTls(TargetHost))
        return socketFailed();
    if (!readReply() || mResultCode / 100 != 2)
        return false;
    if (!greet())
        return false;
    // After the upgrade, greet runs again so the extension list from the plain connection is
    // replaced.
    if (!mSocket.IsTls() && !extension("STARTTLS").isNull()) {
        if (!command("STARTTLS", 2))
            return false;
        if (!mSocket.StartTls(TargetHost))
            return socketFailed();
        if (!greet())
            return false;
    }
    // With no credentials, authentication is skipped.
    if (UserName.isEmpty() && Password.isEmpty())
        return true;
    return authenticate();
}

bool TSMTPClient::authenticate()
{
    const QByteArray offered = extension("AUTH");
    if (offered.isNull())
        return true; // the server takes mail without a login; it refuses at MAIL or RCPT if not
    // The password goes only over TLS or to a loopback peer.
    if (!mSocket.IsTls() && !mSocket.PeerIsLoopback())
        return ownFailure(ErrClearAuth,
                          u"The server %1 offers no encryption; the password is not sent over a clear connection"_s
                              .arg(QString::fromLatin1(TargetHost)));
    const QByteArrayList mechanisms = offered.toUpper().split(' ');
    // Mechanisms are tried in the order CRAM-MD5, PLAIN, LOGIN.
    if (mechanisms.contains("CRAM-MD5")) {
        if (!command("AUTH CRAM-MD5", 3))
            return false;
        // The 334 reply's text is the base64 challenge; the answer is the base64 of the user name,
        // a space and the hex HMAC-MD5 of the challenge keyed by the password.
        const QByteArray challenge = QByteArray::fromBase64(mResultString);
        const QByteArray digest =
            QMessageAuthenticationCode::hash(challenge, Password, QCryptographicHash::Md5).toHex();
        return command((UserName + ' ' + digest).toBase64(), 2);
    }
    if (mechanisms.contains("PLAIN"))
        return command("AUTH PLAIN " + (QByteArray(1, '\0') + UserName + '\0' + Password).toBase64(), 2);
    if (mechanisms.contains("LOGIN")) {
        // Each step expects a 3xx prompt until the password, which must get a 2xx reply.
        return command("AUTH LOGIN", 3) && command(UserName.toBase64(), 3) && command(Password.toBase64(), 2);
    }
    return ownFailure(ErrBadReply, u"The server offers no login method this program knows: %1"_s.arg(
                                       QString::fromLatin1(offered)));
}

bool TSMTPClient::Reset()
{
    return command("RSET", 2);
}

bool TSMTPClient::MailFrom(const QByteArray& address, qint64 size)
{
    QByteArray line = "MAIL FROM:<" + withoutLineBreaks(address) + '>';
    // SIZE is added only when the server announced it.
    if (!extension("SIZE").isNull())
        line += " SIZE=" + QByteArray::number(size);
    return command(line, 2);
}

bool TSMTPClient::MailTo(const QByteArray& address)
{
    return command("RCPT TO:<" + withoutLineBreaks(address) + '>', 2);
}

QByteArray TSMTPClient::DataBytes(const QByteArrayList& lines)
{
    QByteArray data;
    for (const QByteArray& item : lines) {
        QByteArray text = item;
        // Line endings are normalised, and a line starting with '.' gets a second dot, so a line
        // "." goes out as "..", and only the final ".\r\n" ends the data.
        text.replace("\r\n", "\n").replace('\r', '\n');
        for (const QByteArray& line : text.split('\n')) {
            if (line.startsWith('.'))
                data += '.';
            data += line + "\r\n";
        }
    }
    return data + ".\r\n";
}

bool TSMTPClient::MailData(const QByteArrayList& lines)
{
    if (!command("DATA", 3))
        return false;
    static const QByteArray end = ".\r\n"_ba;
    const QByteArray data = DataBytes(lines);
    // Cut before its end, the message is not taken: an abort may stop it at any point.
    if (!mSocket.Send(data.chopped(end.size())))
        return socketFailed();
    {
        QMutexLocker locker(&mAbortLock);
        // Set only after the body went out: an Abort during the body closes the socket at once,
        // while from here it is only marked.
        mAwaitingEnd = true;
    }
    // An abort that came before is still in force here and fails the send: the end never went.
    const bool answered = mSocket.Send(end) ? readReply() : socketFailed();
    {
        QMutexLocker locker(&mAbortLock);
        mAwaitingEnd = false;
        // A deferred abort runs once the end's reply is read, so a message the server accepted is
        // not cut; exchange clears the mark for the next message.
        if (std::exchange(mAbortDeferred, false))
            mSocket.Abort();
    }
    return answered && mResultCode / 100 == 2;
}

void TSMTPClient::Abort()
{
    QMutexLocker locker(&mAbortLock);
    // While the end's reply is awaited, closing is left to MailData.
    if (mAwaitingEnd)
        mAbortDeferred = true;
    else
        mSocket.Abort();
}

bool TSMTPClient::Logout()
{
    // QUIT is sent only when connected; the socket is closed whatever the reply.
    const bool said = mSocket.IsConnected() && command("QUIT", 2);
    mSocket.Close();
    return said;
}

QString TSMTPClient::ErrorMessage() const
{
    // A socket or own error comes before the server's reply; a reply 550 "No such user" gives "550
    // - No such user".
    if (mError != 0)
        return u"%1 - %2"_s.arg(mError).arg(mErrorText);
    return u"%1 - %2"_s.arg(mResultCode).arg(QString::fromLatin1(mResultString));
}

QString TSMTPClient::CancelledMessage()
{
    return u"%1 - %2"_s.arg(TBlockSocket::ErrAborted).arg(TBlockSocket::AbortedText());
}
