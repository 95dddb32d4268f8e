// The program on a Wayland session (run by waylandSession.sh inside a headless Weston): through
// XWayland where there is one, natively where not, and it says so in its log.

#include "support/testSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestWaylandSession : public QObject {
    Q_OBJECT

private slots:
    // Starts the real program under the running Wayland session and reads its log to see which way
    // it ran. The mode the script expects comes from PELORA_WAYLAND_MODE.
    void startsAndSaysHow()
    {
        const QString mode = qEnvironmentVariable("PELORA_WAYLAND_MODE");
        // Without WAYLAND_DISPLAY there is no compositor, so the test is skipped rather than
        // failed.
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            QSKIP("needs a Wayland compositor: run through waylandSession.sh");
        QVERIFY2(mode == u"xwayland"_s || mode == u"native"_s, "PELORA_WAYLAND_MODE is xwayland or native");

        QTemporaryDir home;
        QVERIFY(home.isValid());
        // A fresh home and XDG folders keep the program's settings and log away from the user's
        // own. The instance name carries this process's id, so it stays apart from any other
        // running instance.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        env.insert(u"PELORA_INSTANCE_NAME"_s, u"wayland%1"_s.arg(QCoreApplication::applicationPid()));
        // The program quits by itself 1500 ms after starting.
        env.insert(u"PELORA_QUIT_AFTER_START_MS"_s, u"1500"_s);
        // Removing QT_QPA_PLATFORM lets Qt pick the platform from the session itself, which is the
        // behaviour being checked.
        env.remove(u"QT_QPA_PLATFORM"_s);

        QProcess program;
        program.setProcessEnvironment(env);
        // The program's output goes straight to this test's console.
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(PELORA_PROGRAM), QStringList());
        QVERIFY(program.waitForStarted());
        QVERIFY2(program.waitForFinished(60000), "the program did not end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        // The log lies under the XDG_DATA_HOME set above. Its wording tells XWayland from native
        // mode.
        const QByteArray log = TestSupport::readFile(home.filePath(u"data/quorel/Pelora/assertions.dat"_s));
        if (mode == u"xwayland"_s) {
            QVERIFY2(log.contains("Wayland session: running through XWayland on display :"), log.constData());
        } else {
            QVERIFY2(log.contains("Wayland session without XWayland: running natively; pop-ups are placed by "
                                  "the compositor"),
                     log.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestWaylandSession)
#include "testWaylandSession.moc"
