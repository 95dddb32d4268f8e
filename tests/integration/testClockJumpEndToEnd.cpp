// The built program under libfaketime: its wall clock is moved eight hours forward while it
// runs (the monotonic clock left alone, as a machine waking from sleep sees it). The five
// reminders due in those hours come in one "While you were away" showing, and the program's log
// says so; nothing of it is shown one by one.

#include "app/unitProject.h"
#include "support/testSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLimit = 60000;
constexpr double kHour = 1.0 / 24;

} // namespace

class TestClockJumpEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void eightHoursForwardShowOneGatheredPopup();
};

void TestClockJumpEndToEnd::eightHoursForwardShowOneGatheredPopup()
{
    const QString library = QString::fromUtf8(PELORA_FAKETIME_LIBRARY);
    if (library.isEmpty() || !QFile::exists(library))
        QFAIL("libfaketime is missing: install the faketime package (tools/install-deps.sh)");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir(dir.path()).mkpath(u"run"_s);
    ::chmod(QFile::encodeName(dir.filePath(u"run"_s)).constData(), 0700);
    const QString userFolder = dir.filePath(u"data/quorel/Pelora/"_s);
    QVERIFY(QDir().mkpath(userFolder));

    // Five reminders due within the eight hours, one after them.
    {
        TProjectOptions options;
        options.StartTimer = false;
        options.SaveChanges = false;
        static const TOptionsList settings;
        options.Settings = &settings;
        TProject project(TProjectPaths::InFolders(userFolder, userFolder), options);
        const TDateTime now = Clock::Now();
        for (int i = 0; i < 6; ++i) {
            auto* reminder = new TReminder;
            reminder->Name = MakeRecordKey();
            reminder->Text = u"Reminder %1"_s.arg(i + 1);
            reminder->Kind = i % 2 ? rkDaily : rkOnce;
            reminder->Enabled = 1;
            reminder->NextDue = now + (i < 5 ? (i + 1) * kHour : 10 * kHour);
            reminder->Start = reminder->NextDue - 7;
            project.Reminders.Add(reminder);
        }
        QVERIFY(project.SaveReminders());
    }

    const QString clockFile = dir.filePath(u"faketime.rc"_s);
    TestSupport::writeFile(clockFile, "+0\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, dir.path());
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    env.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"data"_s));
    env.insert(u"XDG_CACHE_HOME"_s, dir.filePath(u"cache"_s));
    env.insert(u"XDG_RUNTIME_DIR"_s, dir.filePath(u"run"_s));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/pelora-test-bus"_s);
    env.remove(u"PELORA_INSTANCE_NAME"_s);
    env.remove(u"PELORA_QUIT_AFTER_START_MS"_s);
    env.remove(u"PELORA_QUIT_AFTER_SHOW_REQUEST"_s);
    env.insert(u"LD_PRELOAD"_s, library);
    env.insert(u"FAKETIME_TIMESTAMP_FILE"_s, clockFile);
    env.insert(u"FAKETIME_NO_CACHE"_s, u"1"_s);
    // Suspend stops the monotonic clock and leaves the wall clock to catch up.
    env.insert(u"FAKETIME_DONT_FAKE_MONOTONIC"_s, u"1"_s);

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QString::fromUtf8(PELORA_PROGRAM), QStringList());
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    const QString log = userFolder + u"assertions.dat"_s;
    // Running once the participants file is written after loading; the first tick comes 5 s
    // after start and finds nothing due yet.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(userFolder + u"holidays.tmp"_s), kLimit);
    QTest::qWait(TProject::kFirstTickInterval + 1500);
    QVERIFY(program.state() == QProcess::Running);
    QVERIFY(!TestSupport::readFile(log).contains("While you were away"));

    TestSupport::writeFile(clockFile, "+8h\n");
    QTRY_VERIFY_WITH_TIMEOUT(TestSupport::readFile(log).contains("While you were away"),
                             TProject::kTickInterval * 3);
    // One more tick: nothing else is shown meanwhile (the pop-up stays busy with the list).
    QTest::qWait(TProject::kTickInterval + 1000);
    program.terminate();
    QVERIFY(program.waitForFinished(kLimit));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);

    const QByteArray text = TestSupport::readFile(log);
    QVERIFY2(text.contains("The clock moved forward by 48"), text.constData()); // 480 minutes and the tick
    QCOMPARE(text.count("While you were away"), 1);
    QVERIFY2(text.contains("While you were away: 5 reminders and 0 holiday notices shown together"), text.constData());
    // Still unanswered when the program ended: all five keep their due times, the later one too.
    TReminderList reminders;
    reminders.LoadFromFile(userFolder + u"reminders.dat"_s);
    QCOMPARE(reminders.Count(), 6);
}

QTEST_GUILESS_MAIN(TestClockJumpEndToEnd)
#include "testClockJumpEndToEnd.moc"
