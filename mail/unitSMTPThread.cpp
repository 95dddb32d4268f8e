/*
 * Runs the letter loop of one worker thread: run calls pass until interruption. Each pass first
 * calls exchange, which queues a call on the context's thread, hands back mLetter and takes the
 * next letter and settings while this thread waits. A letter with an empty name means no work, so
 * the connection closes and the thread idles until Wake or kIdleWait. Otherwise sendLetter reuses
 * the login, or logs in again when a setting changed, and then sends the letter. mLock guards
 * mCall and mWakePending; mAbortPending is atomic, so Abort and Stop can run from the owner's
 * thread.
 */
#include "mail/unitSMTPThread.h"

#include "app/unitMessages.h"
#include "app/unitReminderActions.h"
#include "app/unitScheduler.h"
#include "infra/unitLog.h"
#include "mail/unitMailMessage.h"
#include "platform/platformCodePage.h"
#include "platform/platformDateTime.h"

#include <QMutexLocker>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// LetterCheckFailure returns these keys by index, and exchange translates each one into mTexts, so
// the two must list the same keys.
const QByteArray kCheckKeys[] = {"msgNoSMTPHostSpecified", "msgNoSMTPPortSpecified", "msgNoRecipientSpecified",
                                 "msgNoSenderSpecified",   "msgInvalidRecipient",    "msgInvalidSender"};

} // namespace

// The first failing check wins. For example, an empty host with an empty recipient gives
// "msgNoSMTPHostSpecified". Blank tests come before validity tests, so an empty address never
// reports as invalid.
QByteArray LetterCheckFailure(const TSmtpSettings& settings, const TGreeting& letter)
{
    if (settings.Host.isEmpty()) return kCheckKeys[0];
    if (settings.Port.isEmpty()) return kCheckKeys[1];
    if (TrimBlanks(letter.Recipient).isEmpty()) return kCheckKeys[2];
    if (TrimBlanks(letter.Sender).isEmpty()) return kCheckKeys[3];
    if (!IsValidEmail(letter.Recipient)) return kCheckKeys[4];
    if (!IsValidEmail(letter.Sender)) return kCheckKeys[5];
    return {};
}

// One synchronised call: the owner's thread runs it while this thread waits. Stop abandons it,
// so neither thread ever waits for the other at shutdown.
struct TSMTPThread::TExchangeCall {
    QMutex Lock;
    QWaitCondition Done;
    // Set by the owner's thread once the exchange has run; read and written only under Lock.
    bool Finished = false;
    // Set by Stop. Whichever flag comes first ends the worker's wait.
    bool Abandoned = false;
};

std::unique_ptr<IMailSender> TSMTPThread::Make(TMailExchange exchange, QObject* context)
{
    return std::make_unique<TSMTPThread>(std::move(exchange), context);
}

TSMTPThread::TSMTPThread(TMailExchange exchange, QObject* context)
    : mExchange(std::move(exchange)), mContext(context)
{
    // The thread runs at once; its first pass asks the owner for work.
    start();
}

TSMTPThread::~TSMTPThread()
{
    Stop();
}

void TSMTPThread::Abort()
{
    // Set first, so that halted() in sendLetter sees the cancel as soon as the blocked call
    // returns.
    mAbortPending = true;
    // The server has the whole letter: its answer decides, but a cancel waits for it only so long.
    if (const quint64 end = mClient.Abort())
        QTimer::singleShot(kEndAnswerGrace, this, [this, end] { mClient.AbortEnd(end); });
}

void TSMTPThread::Stop()
{
    // The order matters. Unblock the socket, mark interruption so that exchange no longer posts
    // calls, release any waiting call, end the idle wait, then join.
    Abort();
    mClient.AbortNow();
    requestInterruption();
    std::shared_ptr<TExchangeCall> call;
    {
        QMutexLocker locker(&mLock);
        // Copied under mLock because exchange sets and resets mCall. Since interruption is already
        // requested, exchange either sees it and posts nothing, or has stored its call here before
        // this read.
        call = mCall;
    }
    if (call) {
        QMutexLocker locker(&call->Lock);
        call->Abandoned = true;
        call->Done.wakeAll();
    }
    Wake();
    wait();
}

void TSMTPThread::Wake()
{
    QMutexLocker locker(&mLock);
    // Remembered even when the thread is not waiting, so the next idleWait does not sleep.
    mWakePending = true;
    mWakeUp.wakeAll();
}

void TSMTPThread::run()
{
    mLetter.Name.clear();
    while (!terminating()) {
        try {
            // An exception ends only this pass; the loop goes on until interruption.
            pass();
        } catch (...) {
            // The letter keeps its state; the next pass begins.
        }
    }
}

bool TSMTPThread::exchange()
{
    // No exchange function, or the context is destroyed: counts as a finished call that changed
    // nothing.
    if (!mExchange || !mContext)
        return true;
    auto call = std::make_shared<TExchangeCall>();
    {
        QMutexLocker locker(&mLock);
        if (terminating())
            return false; // the owner may be waiting for this thread: never call it now
        mCall = call;
    }
    // Queued, so the lambda runs on the context's thread. The shared_ptr copy keeps call alive for
    // whichever side finishes last.
    QMetaObject::invokeMethod(
        mContext.data(),
        [this, call] {
            QMutexLocker locker(&call->Lock);
            // Checked under call->Lock, so Stop's Abandoned and this lambda cannot interleave.
            if (call->Abandoned)
                return; // the thread is gone or going
            try {
                mExchange(mLetter, mSettings);
            } catch (...) {
            }
            // An Abort before this exchange was meant for earlier work; it left the connection
            // broken, though.
            if (mAbortPending.exchange(false))
                mConnected = false;
            for (const QByteArray& key : kCheckKeys)
                mTexts.insert(key, LoadMessage(key));
            call->Finished = true;
            call->Done.wakeAll();
        },
        Qt::QueuedConnection);
    bool finished;
    {
        QMutexLocker locker(&call->Lock);
        // The loop guards against spurious wakeups.
        while (!call->Finished && !call->Abandoned)
            call->Done.wait(&call->Lock);
        // False when abandoned, so pass sends nothing.
        finished = call->Finished;
    }
    QMutexLocker locker(&mLock);
    mCall.reset();
    return finished;
}

void TSMTPThread::idleWait()
{
    QMutexLocker locker(&mLock);
    // Sleeps at most kIdleWait (ten minutes) and skips the sleep for a pending wake or at
    // shutdown. Either way the pending wake is consumed.
    if (!mWakePending && !terminating())
        mWakeUp.wait(&mLock, kIdleWait);
    mWakePending = false;
}

void TSMTPThread::pass()
{
    if (!exchange())
        return;
    // No letter: the connection is closed before idling, so none is held open while there is
    // nothing to send.
    if (mLetter.Name.isEmpty()) {
        if (mConnected) {
            mConnected = false;
            mClient.Logout();
        }
        idleWait();
        return;
    }
    sendLetter();
}

void TSMTPThread::failLetter(const QString& message)
{
    const QString text = message.isEmpty() ? mClient.ErrorMessage() : message;
    mLetter.ErrorText = CodePage::ansiFromWide(u"[%1] %2"_s.arg(CodePage::wideFromAnsi(mLetter.Recipient), text));
    mLetter.Status = gsFailed;
    // After any failure the connection counts as broken; the next letter logs in again.
    mConnected = false;
    LogMessage(u"SMTPThread: "_s + text);
}

void TSMTPThread::sendLetter()
{
    // Composed once, so the size given to MailFrom matches what MailData sends.
    const QByteArrayList lines = ComposeMessage(mLetter, DateTime::ToQDateTime(Clock::Now()));

    bool loginNeeded = !mConnected;
    // Copies a changed setting into the client and forces a new login. Equal settings keep the
    // existing session.
    const auto take = [&loginNeeded](auto& field, const auto& value) {
        if (field != value) {
            field = value;
            loginNeeded = true;
        }
    };
    take(mClient.TargetHost, mSettings.Host);
    take(mClient.TargetPort, mSettings.Port);
    take(mClient.UserName, mSettings.User);
    take(mClient.Password, mSettings.Password);
    take(mClient.FullSSL, mSettings.UseTls);
    mClient.Timeout = mSocketTimeout;

    if (const QByteArray key = LetterCheckFailure(mSettings, mLetter); !key.isEmpty())
        return failLetter(mTexts.value(key, QString::fromLatin1(key)));

    // Ends the letter when the thread is to end (no result) or was aborted (the letter fails).
    const auto halted = [this] {
        if (terminating())
            return true;
        if (mAbortPending.load()) {
            failLetter(TSMTPClient::CancelledMessage());
            return true;
        }
        return false;
    };

    if (loginNeeded) {
        if (mConnected)
            mClient.Logout();
        mConnected = false;
        // halted() is asked first, so a cancelled or ending run is not reported as the client's
        // own error.
        if (!mClient.Login())
            return halted() ? void() : failLetter({});
        mConnected = true;
    }
    if (halted()) return;
    // Runs before every letter, on a reused connection too.
    if (!mClient.Reset()) return halted() ? void() : failLetter({});
    if (halted()) return;
    if (!mClient.MailFrom(TrimBlanks(mLetter.Sender), TSMTPClient::DataBytes(lines).size()))
        return halted() ? void() : failLetter({});
    if (halted()) return;
    if (!mClient.MailTo(TrimBlanks(mLetter.Recipient))) return halted() ? void() : failLetter({});
    if (halted()) return;
    if (!mClient.MailData(lines)) return halted() ? void() : failLetter({});
    // Reached only when every step succeeded.
    mLetter.Status = gsSent;
}
