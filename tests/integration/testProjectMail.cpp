// The project's two mail senders end to end: a letter of congratulation queued on Greetings and a
// silent reminder's e-mail arrive at a real SMTP server (aiosmtpd); a refused login comes back
// as the failure line the balloon shows.

#include "peerSupport.h"

#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "infra/unitCrypt.h"
#include "infra/unitUsageHistory.h"
#include "mail/unitSMTPThread.h"
#include "model/unitReminder.h"
#include "platform/platformDateTime.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDeliveryWait = 20000;

class TMailServer {
public:
    // The mode goes to smtpPeer.py as its first argument and the output folder as its second; the
    // tests use "plain", "late-accept" and "auth".
    bool start(const QString& mode) { return mPeer.start(u"smtpPeer.py"_s, {mode, mOut.path()}); }
    QByteArray port() const { return mPeer.port(); }
    // Numbering starts at 1 for each fresh server, so received(2) tells whether a second letter
    // got through.
    bool received(int number) const { return QFile::exists(mOut.filePath(u"%1.json"_s.arg(number))); }
    // If the checker does not finish or prints no JSON object, the result is an empty object and
    // the field comparisons fail rather than crash.
    QJsonObject parsed(int number) const
    {
        QProcess checker;
        checker.start(u"/usr/bin/python3"_s, {QStringLiteral(PELORA_SOURCE_DIR "/tests/integration/mailCheck.py"),
                                             mOut.filePath(u"%1.eml"_s.arg(number))});
        checker.waitForFinished(20000);
        return QJsonDocument::fromJson(checker.readAllStandardOutput()).object();
    }

private:
    QTemporaryDir mOut;
    PeerSupport::TPythonPeer mPeer;
};

struct TDesk {
    QTemporaryDir dir;
    TStringList settings;
    std::unique_ptr<TProject> project;
    int started = 0;
    // Counts a finish only once a start has been seen, so a finish reported before any sending
    // began cannot end a test's wait early.
    int finishedAfterStart = 0;

    explicit TDesk(const TMailServer& server, const QByteArray& user = {}, const QByteArray& password = {},
                   bool readOnly = true)
    {
        // The common folder must exist before TProjectPaths::InFolders is handed its path.
        QDir(dir.path()).mkpath(u"common"_s);
        SetOption(settings, SettingKeys::SmtpHost, "127.0.0.1");
        SetOption(settings, SettingKeys::SmtpPort, server.port());
        SetOption(settings, SettingKeys::SmtpUser, user);
        // An empty password is enciphered like any other, so a desk without login still has
        // SmtpPass set.
        SetOption(settings, SettingKeys::SmtpPass, EncipherText(password, FixedCipherKey()));
        SetOption(settings, SettingKeys::Sender, "ann@pelora.test");
        TProjectOptions options;
        options.Settings = &settings;
        // With the timer off, nothing runs on its own; the reminder test calls OnTimer by hand.
        options.StartTimer = false;
        options.ReadOnly = readOnly;
        options.MailSenders = &TSMTPThread::Make;
        project = std::make_unique<TProject>(TProjectPaths::InFolders(dir.path(), dir.filePath(u"common"_s)), options);
        project->OnSendingStarted = [this] { ++started; };
        project->OnSendingFinished = [this] {
            if (started > 0) ++finishedAfterStart;
        };
    }

    void queueGreeting(const QByteArray& recipient, const QString& subject, const QString& body)
    {
        auto* letter = new TGreeting;
        letter->Name = MakeRecordKey();
        letter->Recipient = recipient;
        letter->Sender = "ann@pelora.test";
        letter->Subject = subject;
        letter->Body = body;
        letter->HolidayId = 1;
        letter->PersonKey = "person-" + recipient;
        letter->OccurrenceDate = DateTime::EncodeDate(2024, 5, 17);
        project->Greetings.Add(letter);
    }
};

} // namespace

class TestProjectMail : public QObject {
    Q_OBJECT

private slots:
    void birthdayLetterArrives()
    {
        TMailServer server;
        QVERIFY(server.start(u"plain"_s));
        TDesk desk(server);
        QTest::qWait(200); // both senders are idle now: the letter must wake them, not a poll
        desk.queueGreeting("bob@pelora.test", u"Alles Gute, Bob!"_s, u"Herzlichen Gl\u00FCckwunsch!"_s);
        // A short wait: the letter should arrive because queuing wakes the sender, well before a
        // poll would.
        QTRY_VERIFY_WITH_TIMEOUT(server.received(1), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(desk.finishedAfterStart >= 1, kDeliveryWait);
        QVERIFY(desk.project->SendFailures.isEmpty());
        // A delivered letter leaves the queue, so the count drops back to 0.
        QCOMPARE(desk.project->Greetings.Count(), 0);
        QCOMPARE(server.parsed(1)[u"body"_s].toString(), u"Herzlichen Gl\u00FCckwunsch!\n"_s);
    }

    // "Cancel" in the window while the server has taken the letter and not yet answered: the
    // server's 250 makes it sent, so the person is congratulated for the year and is not offered
    // again; the letters not yet begun are dropped.
    void letterAcceptedWhileCancellingCountsAsSent()
    {
        TMailServer server;
        QVERIFY(server.start(u"late-accept"_s));
        TDesk desk(server, {}, {}, false);
        desk.queueGreeting("bob@pelora.test", u"Hi"_s, u"Hi"_s);
        desk.queueGreeting("eve@pelora.test", u"Hi"_s, u"Hi"_s);
        // In this mode the peer holds back its answer, so the first letter is in flight when
        // cancelling starts.
        QTRY_VERIFY_WITH_TIMEOUT(server.received(1), kDeliveryWait);
        // What the window's "Cancel" does.
        desk.project->Greetings.Clear();
        desk.project->CongratulationSender->Abort();
        QTRY_VERIFY_WITH_TIMEOUT(desk.finishedAfterStart >= 1, kDeliveryWait);
        QVERIFY(desk.project->UsageHistory->Contains("person-bob@pelora.test", 1, 2024));
        QVERIFY(!desk.project->UsageHistory->Contains("person-eve@pelora.test", 1, 2024));
        QVERIFY(desk.project->SendFailures.isEmpty());
        // Gives a wrongly started second letter time to reach the peer before checking it did not.
        QTest::qWait(500);
        QVERIFY(!server.received(2));
    }

    void refusedLoginBecomesTheFailureLine()
    {
        TMailServer server;
        QVERIFY(server.start(u"auth"_s));
        TDesk desk(server, "ann", "not-the-password");
        desk.queueGreeting("bob@pelora.test", u"Hi"_s, u"Hi"_s);
        QTRY_VERIFY_WITH_TIMEOUT(desk.finishedAfterStart >= 1, kDeliveryWait);
        // The failure line is the recipient in brackets, then the server's reply code and text.
        QCOMPARE(desk.project->SendFailures,
                 QStringList{u"[bob@pelora.test] 535 - 5.7.8 Authentication credentials invalid"_s});
        QCOMPARE(desk.project->Greetings.Count(), 0);
        QVERIFY(!server.received(1));
    }

    void silentReminderMailArrivesInUtf8()
    {
        TMailServer server;
        QVERIFY(server.start(u"plain"_s));
        TDesk desk(server);
        // At 10:00 the 9:00 reminder is already due when OnTimer runs; the system clock is
        // restored right after.
        Clock::setNow(DateTime::EncodeDate(2024, 3, 6) + DateTime::EncodeTime(10, 0, 0));
        auto* reminder = new TReminder;
        reminder->Name = MakeRecordKey();
        reminder->Text = u"\u041F\u043E\u043B\u0438\u0442\u044C \u0446\u0432\u0435\u0442\u044B \U0001F33B"_s;
        reminder->Kind = rkOnce;
        reminder->Enabled = 1;
        reminder->Start = reminder->NextDue = DateTime::EncodeDate(2024, 3, 6) + DateTime::EncodeTime(9, 0, 0);
        reminder->Options = "SilentMode=TRUE\r\nSendEmail=TRUE\r\nRecipient=bob@pelora.test\r\n";
        desk.project->Reminders.Add(reminder);
        desk.project->OnTimer();
        Clock::useSystemClock();
        QTRY_VERIFY_WITH_TIMEOUT(server.received(1), 5000); // woken, not polled
        const QJsonObject message = server.parsed(1);
        QCOMPARE(message[u"subject"_s].toString(), u"Pelora Reminder"_s);
        QCOMPARE(message[u"body"_s].toString(), reminder->Text + u'\n');
        QCOMPARE(message[u"charset"_s].toString(), u"utf-8"_s);
        // The reminder's mail leaves the ReminderMails queue once it has been sent.
        QTRY_COMPARE_WITH_TIMEOUT(desk.project->ReminderMails.Count(), 0, kDeliveryWait);
    }
};

QTEST_GUILESS_MAIN(TestProjectMail)
#include "testProjectMail.moc"
