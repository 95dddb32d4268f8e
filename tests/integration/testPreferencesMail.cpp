// The preferences' "Send test message" against a real SMTP server (aiosmtpd): the letter reaches
// the sender's own address with the settings as typed, and a server that is not there is told in
// words, while the dialog keeps answering.

#include "ui/unitDlgPreferences.h"

#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "peerSupport.h"
#include "support/testSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestPreferencesMail : public QObject {
    Q_OBJECT

private:
    QTemporaryDir mProfile;

    // Sends the test letter from a dialog with these settings typed; answers the shown text.
    QString sendFromDialog(const QString& host, int port, bool& ok)
    {
        TDlgPreferences dialog(*Settings, nullptr);
        dialog.editSMTPHost->setText(host);
        dialog.seSMTPPort->setValue(port);
        dialog.editSMTPSender->setText(u"me@example.org"_s);
        QSignalSpy finished(&dialog, &TDlgPreferences::smtpTestFinished);
        dialog.btnSendTestMessage->click();
        if (!finished.wait(30000)) return u"no outcome"_s;
        ok = finished.at(0).at(0).toBool();
        return dialog.lSendTestResult->text();
    }

private slots:
    void initTestCase()
    {
        qputenv("HOME", mProfile.path().toUtf8());
        qputenv("XDG_DATA_HOME", mProfile.filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", mProfile.filePath(u"config"_s).toUtf8());
        InitializeOptions();
    }

    void cleanupTestCase() { FinalizeOptions(); }

    void letterReachesTheSender()
    {
        const QString received = mProfile.filePath(u"received.txt"_s);
        PeerSupport::TPythonPeer peer;
        QVERIFY2(peer.start(u"smtpTestPeer.py"_s, {received}), qPrintable(peer.errors()));
        bool ok = false;
        const QString shown = sendFromDialog(u"127.0.0.1"_s, QString::fromLatin1(peer.port()).toInt(), ok);
        QVERIFY2(ok, qPrintable(shown));
        QVERIFY2(shown.contains(u"Ok: test letter received"_s), qPrintable(shown));
        const QByteArray letter = TestSupport::readFile(received);
        QVERIFY2(letter.contains("FROM me@example.org\nTO me@example.org\n"), letter.constData());
        QVERIFY(letter.contains(LoadMessage("msgSMTPTestSubject"_ba).toUtf8()));
        // Only typed, never stored.
        QVERIFY(GetOption(*Settings, "SMTPHost").isEmpty());
    }

    void absentServerIsToldInWords()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const int port = closed.serverPort();
        closed.close();
        bool ok = true;
        const QString shown = sendFromDialog(u"127.0.0.1"_s, port, ok);
        QVERIFY(!ok);
        QVERIFY2(shown.startsWith(LoadMessage("msgSMTPTestFailed"_ba)), qPrintable(shown));
        QVERIFY2(shown.size() > LoadMessage("msgSMTPTestFailed"_ba).size() + 2, qPrintable(shown));
    }
};

QTEST_MAIN(TestPreferencesMail)
#include "testPreferencesMail.moc"
