#pragma once
// A worker thread that sends letters one at a time over SMTP. It owns no queue: before every
// pass it hands its owner the result of the last letter and takes the next one together with
// the server settings, in a call that runs on the owner's (user-interface) thread while this
// thread waits. One login serves letter after letter while the settings stay the same.

#include "app/unitProject.h"
#include "app/unitProjectServices.h"
#include "mail/unitSMTPClient.h"
#include "model/unitGreeting.h"

#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>

// The message key of the first check a letter fails with these settings, in the order the sender
// checks them; empty when it passes.
QByteArray LetterCheckFailure(const TSmtpSettings& settings, const TGreeting& letter);

class TSMTPThread : public QThread, public IMailSender {
    Q_OBJECT

public:
    static constexpr int kSocketTimeout = 60000;
    // Only a safety net: new work and Stop wake an idle thread at once, so it need not look often.
    static constexpr int kIdleWait = 10 * 60 * 1000;

    // exchange runs on context's thread; the thread starts at once and idles until there is work.
    TSMTPThread(TMailExchange exchange, QObject* context);
    // The form the project takes to start its senders.
    static std::unique_ptr<IMailSender> Make(TMailExchange exchange, QObject* context);
    ~TSMTPThread() override;

    // How long (ms) an abort waits for the answer to a letter's end that has gone out already.
    static constexpr int kEndAnswerGrace = 10000;

    // The socket's stop: a blocked network call returns at once and the letter fails, unless
    // the server is answering the letter's end: then that answer decides, if it comes within
    // kEndAnswerGrace. Call it from the thread this object lives on.
    void Abort() override;
    // Abort without waiting for any answer, ask the thread to end, wake it and wait for it.
    void Stop() override;
    // New work: the thread asks its owner at once instead of at the end of its idle wait.
    void Wake() override;
    // The time limit of each network operation (kSocketTimeout); for tests, before the first letter.
    void SetSocketTimeout(int milliseconds) { mSocketTimeout = milliseconds; }

protected:
    void run() override;

private:
    struct TExchangeCall;
    bool exchange();
    void pass();
    void sendLetter();
    void failLetter(const QString& message);
    bool terminating() const { return isInterruptionRequested(); }
    bool stopped() const { return terminating() || mAbortPending.load(); }
    void idleWait();

    TMailExchange mExchange;
    QPointer<QObject> mContext;
    TSMTPClient mClient;
    TGreeting mLetter;
    TSmtpSettings mSettings;
    QHash<QByteArray, QString> mTexts; // the check messages, translated on the owner's thread
    bool mConnected = false;
    int mSocketTimeout = kSocketTimeout;

    QMutex mLock; // guards the fields below
    QWaitCondition mWakeUp;
    bool mWakePending = false;
    std::shared_ptr<TExchangeCall> mCall;
    std::atomic<bool> mAbortPending{false}; // an Abort since the last exchange
};
