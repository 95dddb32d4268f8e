// The built program starts offscreen with a private profile, makes its data folder and settings,
// and ends cleanly when asked; a second start hands "ShowMainForm" to the first and ends.

#include "support/testSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStartLimit = 30000;

class TProfile {
public:
    TProfile()
    {
        QVERIFY(mDir.isValid());
        QDir(mDir.path()).mkpath(u"run"_s);
        QFile::setPermissions(mDir.filePath(u"run"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, mDir.path());
        env.insert(u"XDG_CONFIG_HOME"_s, mDir.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, mDir.filePath(u"data"_s));
        env.insert(u"XDG_CACHE_HOME"_s, mDir.filePath(u"cache"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, mDir.filePath(u"run"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"PELORA_INSTANCE_NAME"_s,
                   u"smoke%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++sCounter));
        env.remove(u"PELORA_QUIT_AFTER_START_MS"_s);
        env.remove(u"PELORA_QUIT_AFTER_SHOW_REQUEST"_s);
        return env;
    }

    QString userFolder() const { return mDir.filePath(u"data/quorel/Pelora/"_s); }
    QByteArray file(const QString& name) const { return TestSupport::readFile(userFolder() + name); }

private:
    QTemporaryDir mDir;
    static inline int sCounter = 0;
};

void start(QProcess& process, const QProcessEnvironment& env)
{
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QString::fromUtf8(PELORA_PROGRAM), QStringList());
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
}

void expectCleanEnd(QProcess& process)
{
    QVERIFY2(process.waitForFinished(kStartLimit), "the program did not end");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

} // namespace

class TestSmokeStart : public QObject {
    Q_OBJECT

private slots:
    void firstStartMakesProfileAndEnds()
    {
        TProfile profile;
        QProcessEnvironment env = profile.environment();
        env.insert(u"PELORA_QUIT_AFTER_START_MS"_s, u"200"_s);
        QProcess program;
        start(program, env);
        expectCleanEnd(program);

        const QByteArray config = profile.file(u"config.dat"_s);
        QVERIFY(config.contains("Close To Tray=TRUE\r\n"));
        QVERIFY(config.contains("Shortcut5=0001\r\n"));
        // The first run maximised the window and stored where it is.
        QVERIFY(config.contains("Layout=M|"));
        QVERIFY(profile.file(u"assertions.dat"_s).contains("== Application Info"));

        // The second start counts on and reads the settings it wrote.
        QProcess again;
        start(again, env);
        expectCleanEnd(again);
        QVERIFY(profile.file(u"config.dat"_s).contains("Shortcut5=0002\r\n"));
    }

    void secondStartHandsOverAndEnds()
    {
        TProfile profile;
        QProcessEnvironment env = profile.environment();
        QProcessEnvironment firstEnv = env;
        firstEnv.insert(u"PELORA_QUIT_AFTER_SHOW_REQUEST"_s, u"1"_s);
        QProcess first;
        start(first, firstEnv);
        // The log gets its first lines once the guard has let the first start through.
        QTRY_VERIFY_WITH_TIMEOUT(profile.file(u"assertions.dat"_s).contains("== Application Info"), kStartLimit);

        QProcess second;
        start(second, env);
        expectCleanEnd(second);
        // The first ends only once it handled the request.
        expectCleanEnd(first);
        QCOMPARE(profile.file(u"assertions.dat"_s).count("== Application Info"), 1);
    }
};

QTEST_GUILESS_MAIN(TestSmokeStart)
#include "testSmokeStart.moc"
