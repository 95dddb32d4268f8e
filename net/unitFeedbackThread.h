#pragma once
// The feedback sender: a worker thread that posts queued feedback messages one by one as an HTML
// form to the maker's "contact.php", with a gzip excerpt of the log when asked. A failed message
// stays first in the queue and the sender rests until another message is queued.

#include "app/unitProjectServices.h"
#include "net/unitHTTP.h"
#include "net/unitSyncCall.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>

// "&Action=SendComment&MessageText=…&SenderEmail=…": the message block (text, a blank line, "--",
// the sender's name) and the address, each Base64 and form-encoded. Texts are ANSI bytes.
QByteArray FeedbackFormBody(const QByteArray& text, const QByteArray& senderName, const QByteArray& senderEmail);

class TFeedbackThread : public QThread, public IFeedbackSender {
public:
    static constexpr qint32 kLogByteLimit = 262144;
    static constexpr qint32 kLogOutputFloor = 60000;
    // The script's answer is a word; more than this is refused.
    static constexpr qint64 kMaxAnswerSize = 16384;

    // Starts at once and rests while the queue is empty.
    TFeedbackThread();
    ~TFeedbackThread() override;

    // Any thread. text in the program's ANSI code page, as the name and the address.
    void QueueMessage(const QByteArray& text, const QByteArray& senderName, bool attachDebug,
                      const QByteArray& senderEmail);
    // Any thread: empties the queue and fails a post in progress.
    void Cancel();
    int QueueLength();

    // IFeedbackSender
    void Stop() override;
    void SetProxy(const TProxySettings& proxy) override;
    void SetLogFile(const QString& path) override;

    // The script's address; the maker's server unless set (tests).
    QByteArray Url;
    qint32 Timeout = 60000;
    // Waits between looks at an idle or paused queue, in milliseconds (a queued message wakes it).
    qint32 IdleWait = 1000;
    std::atomic<bool> Paused{false};
    qint32 ErrorKind = 0;
    qint32 ErrorCode = 0;
    QByteArray ResponseText;

    // Run on the thread that created the sender, while the worker waits; set and cleared there.
    std::function<void(TFeedbackThread*)> OnStart;
    std::function<void(TFeedbackThread*)> OnDone;
    std::function<void(TFeedbackThread*, qint32 errorKind, const QByteArray& responseText, qint32 errorCode)> OnError;

protected:
    void run() override;

private:
    struct TEntry {
        QByteArray Body;
        bool AttachDebug = false;
    };
    void post(const TEntry& entry);
    void call(const std::function<void()>& work);
    void rest();

    THTTPClient mClient;
    TSyncCaller mCaller;
    QMutex mLock; // "FeedbackThread": the queue and the settings copied in
    QWaitCondition mWake;
    QList<TEntry> mQueue;
    TProxySettings mProxy;
    QString mLogFile;
    std::atomic<bool> mTerminating{false};
    std::atomic<bool> mStopped{false};
};
