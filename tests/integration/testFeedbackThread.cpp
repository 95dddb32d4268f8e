// The feedback sender against a local script that records the form fields and the decoded log
// excerpt; a failing answer, the retry order, and a cancel during a post.

#include "net/unitFeedbackThread.h"

#include "infra/unitLog.h"

#include "peerSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Test fixture that drives a TFeedbackThread against two Python peers started once for the whole
// run: one writes each posted form as a JSON line into records.jsonl, the other is told how to
// answer by the first segment of the URL path. mEvents keeps the sender's callbacks in the order
// they came, so a test can compare the exact sequence.
class TestFeedbackThread : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void formBody();
    void deliversTheMessageWithItsLog();
    void failureKeepsTheMessageFirst();
    void cancelDuringAPost();
    void hostileScript_data();
    void hostileScript();

private:
    QList<QJsonObject> records();
    void wire(TFeedbackThread& sender);

    // Holds records.jsonl and the log files; it lives as long as the fixture, so the recording
    // peer keeps writing to the same path across tests.
    QTemporaryDir mDir;
    PeerSupport::TPythonPeer mScript;
    PeerSupport::TPythonPeer mHostile;
    QStringList mEvents;
};

void TestFeedbackThread::initTestCase()
{
    // The recording peer gets the records path as its only argument.
    QVERIFY(mScript.start(u"feedbackPeer.py"_s, {mDir.filePath(u"records.jsonl"_s)}));
    QVERIFY(mHostile.start(u"hostileHttpPeer.py"_s, {}));
}

void TestFeedbackThread::init()
{
    // Runs before each test function; removing the file means records() sees only this test's
    // posts. A missing file is not an error here.
    QFile::remove(mDir.filePath(u"records.jsonl"_s));
    mEvents.clear();
}

// Reads one JSON object per line; returns an empty list while nothing has been posted and the file
// does not exist yet. Empty lines, such as the one after the trailing newline, are skipped.
QList<QJsonObject> TestFeedbackThread::records()
{
    QList<QJsonObject> result;
    QFile file(mDir.filePath(u"records.jsonl"_s));
    if (!file.open(QIODevice::ReadOnly)) return result;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty()) result.append(QJsonDocument::fromJson(line).object());
    }
    return result;
}

// Turns each callback into a string, e.g. "error 2 500" for kind 2 and code 500. The lambdas
// capture this, so the sender must not outlive the fixture; each test keeps it local.
void TestFeedbackThread::wire(TFeedbackThread& sender)
{
    sender.IdleWait = 100;
    sender.OnStart = [this](TFeedbackThread*) { mEvents.append(u"start"_s); };
    sender.OnDone = [this](TFeedbackThread*) { mEvents.append(u"done"_s); };
    sender.OnError = [this](TFeedbackThread*, qint32 kind, const QByteArray&, qint32 code) {
        mEvents.append(u"error %1 %2"_s.arg(kind).arg(code));
    };
}

// Arguments are message, sender name and e-mail; the e-mail field goes through the same encoding,
// as the escaped result of the second case shows.
void TestFeedbackThread::formBody()
{
    // "Hi", a blank line, "--", "Ann" in Base64 is SGkNCg0KLS0NCkFubg== ("=" stays as it is).
    QCOMPARE(FeedbackFormBody("Hi", "Ann", ""), "&Action=SendComment&MessageText=SGkNCg0KLS0NCkFubg==&SenderEmail="_ba);
    // A Base64 "+" and "/" are escaped.
    QCOMPARE(FeedbackFormBody("", "", "\xfb\xff"), "&Action=SendComment&MessageText=DQoNCi0tDQo=&SenderEmail=%2B%2F8="_ba);
}

void TestFeedbackThread::deliversTheMessageWithItsLog()
{
    const QString log = mDir.filePath(u"assertions.dat"_s);
    // The log is set up and written before the sender exists, so that line is already in the file
    // the first message attaches.
    ConfigureDefaultLog(log);
    LogMessage(u"a line before the message"_s);
    TFeedbackThread sender;
    wire(sender);
    sender.Url = "http://127.0.0.1:" + mScript.port() + "/contact.php";
    sender.SetLogFile(log);
    sender.QueueMessage("It crashes when I click twice", "Ann", true, "ann@example.org");
    // Queued with false, so this message goes without the log; its record has no DebugInfo.
    sender.QueueMessage("Second, without the log", "Bob", false, "");
    // Only one "done" is awaited for two queued messages; by then both records must exist.
    QTRY_COMPARE_WITH_TIMEOUT(mEvents.count(u"done"_s), 1, 15000);
    const QList<QJsonObject> got = records();
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0][u"message"_s].toString(), u"It crashes when I click twice\r\n\r\n--\r\nAnn"_s);
    QCOMPARE(got[0][u"sender_email"_s].toString(), u"ann@example.org"_s);
    QCOMPARE(got[0][u"path"_s].toString(), u"/contact.php"_s);
    QCOMPARE(got[0][u"user_agent"_s].toString(), u"Pelora"_s);
    QCOMPARE(got[0][u"content_type"_s].toString(), u"application/x-www-form-urlencoded"_s);
    QVERIFY(got[0][u"log"_s].toString().contains(u"a line before the message"_s));
    QCOMPARE(got[1][u"message"_s].toString(), u"Second, without the log\r\n\r\n--\r\nBob"_s);
    QCOMPARE(got[1][u"DebugInfo"_s].toString(), QString());
    QCOMPARE(sender.QueueLength(), 0);
    // Undoes ConfigureDefaultLog so later tests do not write into this file.
    ResetLog();
}

// The recording peer answers "please fail" with status 500 and the body "failed", which the sender
// reports as kind 2 and keeps in ResponseText.
void TestFeedbackThread::failureKeepsTheMessageFirst()
{
    TFeedbackThread sender;
    wire(sender);
    sender.Url = "http://127.0.0.1:" + mScript.port() + "/contact.php";
    sender.QueueMessage("please fail", "Ann", false, "");
    QTRY_COMPARE_WITH_TIMEOUT(mEvents, (QStringList{u"start"_s, u"error 2 500"_s}), 15000);
    QVERIFY(sender.Paused.load());
    QCOMPARE(sender.QueueLength(), 1);
    QCOMPARE(sender.ResponseText, "failed"_ba);
    // Resting: nothing is sent again until another message comes.
    QTest::qWait(400);
    QCOMPARE(records().size(), 1);
    sender.QueueMessage("the next one", "Ann", false, "");
    // Four events: start and error for the first try, then start and error again once the new
    // message wakes the sender.
    QTRY_VERIFY_WITH_TIMEOUT(mEvents.size() >= 4, 15000);
    // The failed one goes first again and fails again; the next one waits behind it.
    QCOMPARE(records().size(), 2);
    QCOMPARE(records()[1][u"message"_s].toString(), u"please fail\r\n\r\n--\r\nAnn"_s);
    // Both messages are still queued.
    QCOMPARE(sender.QueueLength(), 2);
}

// The path /silent gets no answer; the 200 ms pause lets the post get underway before Cancel.
// Unlike a failure, a cancel drops the message: the queue ends empty.
void TestFeedbackThread::cancelDuringAPost()
{
    TFeedbackThread sender;
    wire(sender);
    sender.Url = "http://127.0.0.1:" + mHostile.port() + "/silent";
    sender.QueueMessage("never arrives", "Ann", false, "");
    QTRY_COMPARE_WITH_TIMEOUT(mEvents, QStringList{u"start"_s}, 10000);
    QTest::qWait(200);
    sender.Cancel();
    QTRY_COMPARE_WITH_TIMEOUT(mEvents, (QStringList{u"start"_s, u"error 100 -3"_s}), 10000);
    QCOMPARE(sender.QueueLength(), 0);
}

// Each row has the peer's mode, the one event expected after "start" and a phrase the log must
// contain.
void TestFeedbackThread::hostileScript_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("logged");
    // The post's time limit holds however slowly the answer comes.
    QTest::newRow("answer one byte a second")
        << "trickle"_ba << u"error 100 -4"_s << u"The time limit was reached"_s;
    // The script's answer is a word: a body announced beyond the cap is refused unread.
    QTest::newRow("huge Content-Length")
        << "flood-length"_ba << u"error 3 %1"_s.arg(THTTPClient::ErrBodyTooLarge) << u"larger than allowed"_s;
    QTest::newRow("answer without end")
        << "flood-close"_ba << u"error 3 %1"_s.arg(THTTPClient::ErrBodyTooLarge) << u"larger than allowed"_s;
}

void TestFeedbackThread::hostileScript()
{
    QFETCH(QByteArray, mode);
    QFETCH(QString, event);
    QFETCH(QString, logged);
    const QString log = mDir.filePath(u"hostile.log"_s);
    QFile::remove(log);
    ConfigureDefaultLog(log);
    TFeedbackThread sender;
    wire(sender);
    // A 1.5 s limit; the elapsed check below under 5000 ms shows it holds for every mode.
    sender.Timeout = 1500;
    // The mode becomes the first path segment, e.g. "/trickle/contact.php".
    sender.Url = "http://127.0.0.1:" + mHostile.port() + '/' + mode + "/contact.php";
    QElapsedTimer timer;
    timer.start();
    sender.QueueMessage("hello", "Ann", false, "");
    QTRY_COMPARE_WITH_TIMEOUT(mEvents.size(), 2, 10000);
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(mEvents, (QStringList{u"start"_s, event}));
    QCOMPARE(sender.QueueLength(), 1); // kept for the next try
    // Even a refused or cut answer leaves ResponseText within kMaxAnswerSize.
    QVERIFY(sender.ResponseText.size() <= TFeedbackThread::kMaxAnswerSize);
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("Feedback: the message could not be sent: ") && text.contains(logged.toUtf8()),
             text.constData());
    ResetLog();
}

QTEST_GUILESS_MAIN(TestFeedbackThread)
#include "testFeedbackThread.moc"
