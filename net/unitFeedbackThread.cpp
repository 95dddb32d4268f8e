/*
 * Runs one worker thread that posts queued feedback messages one at a time, in order, as a
 * URL-encoded form. QueueMessage, Cancel, SetProxy and SetLogFile may be called from any thread;
 * they touch the queue and settings only under mLock and wake the worker through mWake. The worker
 * copies the first entry, posts it, and removes it only after a 200 answer. On any failure it sets
 * Paused and reports through OnError. The OnStart, OnDone and OnError callbacks run through
 * mCaller, and only until Stop has begun.
 */
#include "net/unitFeedbackThread.h"

#include "app/unitOptions.h"
#include "infra/unitCrypt.h"
#include "infra/unitLog.h"
#include "infra/unitStrUtils.h"
#include "net/unitServerAddress.h"

#include <QMutexLocker>

using namespace Qt::StringLiterals;

QByteArray FeedbackFormBody(const QByteArray& text, const QByteArray& senderName, const QByteArray& senderEmail)
{
    // For text "Hi" and name "Ann" the block is "Hi\r\n\r\n--\r\nAnn". Base64 output can hold '+',
    // '/' and '=', so each field is form-encoded as well.
    const QByteArray block = text + "\r\n\r\n" + "--" + "\r\n" + senderName;
    return "&Action=SendComment&MessageText=" + FormEncode(Base64Encode(block)) +
           "&SenderEmail=" + FormEncode(Base64Encode(senderEmail));
}

// The client's document has no room limit set here (qMax(0, -1) is 0). The answer size is capped
// per post by MaxBodySize instead.
TFeedbackThread::TFeedbackThread() : mClient(65536, -1, 16384)
{
    // The worker starts before any message is queued; run rests until QueueMessage wakes it.
    start();
}

TFeedbackThread::~TFeedbackThread()
{
    Stop();
}

void TFeedbackThread::QueueMessage(const QByteArray& text, const QByteArray& senderName, bool attachDebug,
                                   const QByteArray& senderEmail)
{
    // The body is built outside the lock so other threads wait only for the append.
    const QByteArray body = FeedbackFormBody(text, senderName, senderEmail);
    QMutexLocker lock(&mLock);
    mQueue.append({body, attachDebug});
    // Clearing Paused lets a sender that is resting after a failure try the first message again.
    Paused.store(false);
    mWake.wakeAll();
}

void TFeedbackThread::Cancel()
{
    {
        QMutexLocker lock(&mLock);
        mQueue.clear();
    }
    // Aborts the socket of a post in progress. run then sees an empty queue and reports the
    // failure as kind 100, code -3.
    mClient.Cancel();
}

int TFeedbackThread::QueueLength()
{
    QMutexLocker lock(&mLock);
    return int(mQueue.size());
}

void TFeedbackThread::Stop()
{
    // Only the first call goes on; the destructor calls Stop again after an explicit Stop.
    if (mStopped.exchange(true)) return;
    mTerminating.store(true);
    Cancel();
    // From here on, call skips every callback, so the worker does not wait on the thread that is
    // now waiting for it.
    mCaller.Abandon();
    {
        // The wake is sent under mLock, and rest checks mTerminating under the same lock, so the
        // worker cannot miss the end and wait forever.
        QMutexLocker lock(&mLock);
        mWake.wakeAll();
    }
    wait();
}

void TFeedbackThread::SetProxy(const TProxySettings& proxy)
{
    QMutexLocker lock(&mLock);
    mProxy = proxy;
}

void TFeedbackThread::SetLogFile(const QString& path)
{
    QMutexLocker lock(&mLock);
    mLogFile = path;
}

void TFeedbackThread::call(const std::function<void()>& work)
{
    if (!mTerminating.load()) mCaller.Call(work);
}

void TFeedbackThread::rest()
{
    // Woken early by a new message or the end; no busy polling.
    QMutexLocker lock(&mLock);
    if (mTerminating.load()) return;
    // With nothing queued only a new message or the end can give work: no timed wake-ups while
    // the program idles. A paused sender with messages rests for IdleWait before trying again.
    if (mQueue.isEmpty() && !Paused.load())
        mWake.wait(&mLock);
    else
        mWake.wait(&mLock, IdleWait);
}

void TFeedbackThread::run()
{
    // Each turn either rests, or posts the first queued message once; the message leaves the queue
    // only after it succeeds.
    while (!mTerminating.load()) {
        try {
            if (Paused.load() || QueueLength() == 0) {
                rest();
                continue;
            }
            // OnStart runs before each message's post, not only the first.
            call([this] {
                if (OnStart) OnStart(this);
            });
            if (mTerminating.load()) break;
            TEntry entry;
            bool found = false;
            {
                QMutexLocker lock(&mLock);
                if (!mQueue.isEmpty()) {
                    // The entry is copied, not taken, so a failed message stays first for the next
                    // try.
                    entry = mQueue.first();
                    found = true;
                }
            }
            // Cancel emptied the queue between the length check and here.
            if (!found) {
                call([this] {
                    if (OnDone) OnDone(this);
                });
                continue;
            }
            post(entry);
            if (mTerminating.load()) break;
            if (ErrorKind == 0) {
                int left = 0;
                {
                    QMutexLocker lock(&mLock);
                    if (!mQueue.isEmpty()) mQueue.removeFirst();
                    left = int(mQueue.size());
                }
                if (left == 0) call([this] {
                    if (OnDone) OnDone(this);
                });
            } else {
                // The failed message stays first; the sender rests until another is queued.
                if (QueueLength() == 0) {
                    ErrorKind = 100;
                    ErrorCode = -3;
                }
                Paused.store(true);
                // The results are copied into the lambda so the callback gets this post's values.
                const qint32 kind = ErrorKind;
                const qint32 code = ErrorCode;
                const QByteArray response = ResponseText;
                call([this, kind, code, response] {
                    if (OnError) OnError(this, kind, response, code);
                });
            }
        } catch (...) {
            // An exception ends the turn with a rest instead of a tight retry loop.
            rest();
        }
    }
}

void TFeedbackThread::post(const TEntry& entry)
{
    // The settings are copied under the lock so SetProxy and SetLogFile can run during the post.
    TProxySettings proxy;
    QString logFile;
    {
        QMutexLocker lock(&mLock);
        proxy = mProxy;
        logFile = mLogFile;
    }
    // The DebugInfo field is always sent; it stays empty unless the entry asked for the log.
    QByteArray debug = "&DebugInfo=";
    if (entry.AttachDebug) {
        const QString path = logFile.isEmpty() ? LogFile() : logFile;
        debug += FormEncode(PackLogTailOf(path, kLogByteLimit, kLogOutputFloor));
    }
    // This drops cookies, headers and the last answer, and sets MimeType to "text/html", so the
    // fields below must follow it.
    mClient.ResetState(true);
    mClient.UserAgent = "Pelora";
    mClient.MimeType = "application/x-www-form-urlencoded";
    mClient.ProxyHost = proxy.Host;
    mClient.ProxyPort = proxy.Port;
    mClient.ProxyUser = proxy.User;
    mClient.ProxyPass = proxy.Pass;
    mClient.Timeout = Timeout;
    // The time limit is the whole post's, a server that answers byte by byte included; the
    // script's answer is a word, so a few kB are plenty.
    mClient.Deadline = QDeadlineTimer(Timeout);
    mClient.MaxBodySize = kMaxAnswerSize;
    mClient.Document.SetAsString(entry.Body + debug);
    const QByteArray url = Url.isEmpty() ? FeedbackScriptUrl().toUtf8() : Url;
    ResponseText.clear();
    if (mClient.SendRequest("POST", url)) {
        ResponseText = mClient.Document.AsString();
        ErrorCode = mClient.ResultCode;
        // kind 0 means status 200; kind 2 means any other HTTP status, which goes into ErrorCode.
        // Transport failures below give kind 3 with the client's error, kind 100 with -4 for the
        // time limit, or kind 100 with -1 when there was no error number.
        ErrorKind = ErrorCode == 200 ? 0 : 2;
        if (ErrorKind != 0) LogMessage(u"Feedback: the server answered with status %1"_s.arg(ErrorCode));
    } else {
        const int error = mClient.LastError();
        if (error == THTTPClient::ErrTimeLimit) {
            ErrorKind = 100;
            ErrorCode = -4;
        } else {
            ErrorKind = error != 0 ? 3 : 100;
            ErrorCode = error != 0 ? error : -1;
        }
        // A cancelled post is not logged.
        if (ErrorCode != -3 && error != TBlockSocket::ErrAborted)
            LogMessage(u"Feedback: the message could not be sent: %1"_s.arg(
                mClient.LastErrorText().isEmpty() ? u"no answer"_s : mClient.LastErrorText()));
    }
    // A large answer's memory does not stay with the resting sender.
    mClient.ResetState(true);
}
