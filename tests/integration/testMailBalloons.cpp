// The main window with the program's real mail senders and a real SMTP server (aiosmtpd): a
// refused login ends in the warning balloon with the server's answer, and "Cancel" of the mail
// indicator aborts the letter in flight.

#include "peerSupport.h"

#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "infra/unitCrypt.h"
#include "mail/unitSMTPThread.h"
#include "ui/unitIndicator.h"
#include "ui/unitMain.h"
#include "ui/unitTrayIcon.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Drives the real main window TfrmMain with TSMTPThread::Make as its mail sender against an SMTP
// server started by PeerSupport::TPythonPeer from smtpPeer.py. initTestCase points HOME and the
// XDG folders at a temporary profile before InitializeOptions. Each test then writes the server's
// port and login into Settings, queues one greeting into the window's project, and waits for
// MailActivity to rise and fall. It then reads the tray icon's last balloon or route and the state
// of the mail indicator bimCongrat.
class TestMailBalloons : public QObject {
    Q_OBJECT

private:
    QTemporaryDir mProfile;
    QTemporaryDir mOut;

    // The password is stored enciphered with FixedCipherKey, in the form the settings hold it. The
    // host is loopback and the port comes from the peer.
    void useServer(const QByteArray& port, const QByteArray& password)
    {
        SetOption(*Settings, SettingKeys::SmtpHost, "127.0.0.1");
        SetOption(*Settings, SettingKeys::SmtpPort, port);
        SetOption(*Settings, SettingKeys::SmtpUser, "ann");
        SetOption(*Settings, SettingKeys::SmtpPass, EncipherText(password, FixedCipherKey()));
        SetOption(*Settings, SettingKeys::Sender, "ann@pelora.test");
    }

    static TProjectOptions sendingProject()
    {
        TProjectOptions options;
        options.StartTimer = false;
        // Uses the real SMTP thread factory instead of any other sender the project options would
        // otherwise use.
        options.MailSenders = &TSMTPThread::Make;
        return options;
    }

    static void queueGreeting(TProject* project)
    {
        // Each greeting gets a fresh record key as its Name, and the recipient address is the one
        // the balloon text must quote.
        auto* letter = new TGreeting;
        letter->Name = MakeRecordKey();
        letter->Recipient = "bob@pelora.test";
        letter->Sender = "ann@pelora.test";
        letter->Subject = u"Alles Gute!"_s;
        letter->Body = u"Herzlichen Gl\u00FCckwunsch"_s;
        project->Greetings.Add(letter);
    }

private slots:
    void initTestCase()
    {
        // The environment is set before InitializeOptions so that UserFolder falls inside the
        // temporary profile, which the next check confirms.
        qputenv("HOME", mProfile.path().toUtf8());
        qputenv("XDG_DATA_HOME", mProfile.filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", mProfile.filePath(u"config"_s).toUtf8());
        InitializeOptions();
        QVERIFY(UserFolder.startsWith(mProfile.path()));
    }

    void refusedLoginShowsTheServersAnswer()
    {
        PeerSupport::TPythonPeer server;
        QVERIFY(server.start(u"smtpPeer.py"_s, {u"auth"_s, mOut.path()}));
        useServer(server.port(), "not-the-password");
        TfrmMain window(sendingProject());
        queueGreeting(window.project());
        // The first wait shows the sender picked the letter up within 10 seconds; the second shows
        // it has finished.
        QTRY_VERIFY_WITH_TIMEOUT(window.MailActivity, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!window.MailActivity, 20000);
        const TBalloon balloon = window.trayIcon()->LastBalloon();
        QVERIFY2(balloon.Text.contains(u"[bob@pelora.test] 535 - 5.7.8 Authentication credentials invalid"_s),
                 qPrintable(balloon.Text));
        QCOMPARE(balloon.Icon, TBalloonIcon::Warning);
        // Clicking this balloon leads to the e-mail settings.
        QCOMPARE(window.trayIcon()->ClickTarget(), btEmailSettings);
        QVERIFY(window.bimCongrat->isHidden());
    }

    void cancelAbortsTheLetterInFlight()
    {
        PeerSupport::TPythonPeer server; // holds the end of every message for a minute
        // In slow-data mode the peer holds back the end of each message, so the letter stays in
        // flight.
        QVERIFY(server.start(u"smtpPeer.py"_s, {u"slow-data"_s, mOut.path()}));
        useServer(server.port(), "s3cret");
        TfrmMain window(sendingProject());
        queueGreeting(window.project());
        QTRY_VERIFY_WITH_TIMEOUT(window.MailActivity, 10000);
        QTest::qWait(1000); // the letter is now with the server
        QElapsedTimer clock;
        clock.start();
        window.bimCongrat->CancelAction()->trigger();
        // The greeting is gone from the project at once after the cancel, with no wait in between.
        QCOMPARE(window.project()->Greetings.Count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!window.MailActivity, 20000);
        // The bound of 20 seconds is well under the peer's minute-long hold, so passing it shows
        // the sender stopped without waiting for the server.
        QVERIFY2(clock.elapsed() < 20000, "the sender waited for the server instead of stopping");
        QVERIFY(window.bimCongrat->isHidden());
        // Nothing was sent, so no balloon says it was.
        QCOMPARE(window.trayIcon()->LastRoute(), TBalloonRoute::None);
        // mOut is given to the peer, and the missing 1.json there is taken to mean no message
        // reached it.
        QVERIFY(!QFile::exists(mOut.filePath(u"1.json"_s)));
    }
};

QTEST_MAIN(TestMailBalloons)
#include "testMailBalloons.moc"
