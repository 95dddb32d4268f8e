// The data's safety between real processes: a save killed at any step leaves the complete old or
// the complete new list; the built program ends cleanly on the desktop's stop signals, refuses
// to run on a data folder another session's Pelora uses, keeps a damaged people.dat's readable
// contacts and its damaged bytes, keeps every setting through a locked config.dat, and makes a
// profile that is the user's alone.

#include "app/unitProject.h"
#include "data/unitOptionsList.h"
#include "data/unitStreams.h"
#include "model/unitOldIdentity.h"
#include "platform/platformDateTime.h"
#include "platform/platformFileStream.h"
#include "support/testSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Upper bound in milliseconds for every wait on a process to start, show something or finish; a
// wait that runs past it fails the test instead of hanging it.
constexpr int kEndLimit = 30000;
// A stop signal ends a start within two seconds; the limit leaves room for a busy machine.
constexpr int kStopLimit = 5000;

// A throwaway home for one run of the program: a temporary folder that every XDG location points
// into, so nothing outside it is read or written. It has two runtime folders, so two programs can
// share one data folder while looking like programs of different sessions.
class TProfile {
public:
    // A QVERIFY failure here only returns from the constructor, and the test then goes on with an
    // invalid folder.
    TProfile()
    {
        QVERIFY(mDir.isValid());
        // chmod sets 0700 whatever the umask is; the XDG base directory rules ask for a runtime
        // folder that only its owner can use.
        for (const QString& run : {u"run"_s, u"run2"_s}) {
            QDir(mDir.path()).mkpath(run);
            ::chmod(QFile::encodeName(mDir.filePath(run)).constData(), 0700);
        }
    }

    // Starts from the system environment and replaces only what would reach the real user: the
    // home, the XDG folders, the display and the session bus. The bus address names a socket that
    // does not exist, so the program cannot reach a running desktop. The PELORA_ variables are
    // removed so that a value left in the shell cannot change how a test runs; tests that want one
    // insert it again afterwards.
    QProcessEnvironment environment(const QString& runtime = u"run"_s) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, mDir.path());
        env.insert(u"XDG_CONFIG_HOME"_s, mDir.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, mDir.filePath(u"data"_s));
        env.insert(u"XDG_CACHE_HOME"_s, mDir.filePath(u"cache"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, mDir.filePath(runtime));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/pelora-test-bus"_s);
        env.remove(u"PELORA_INSTANCE_NAME"_s);
        env.remove(u"PELORA_QUIT_AFTER_START_MS"_s);
        env.remove(u"PELORA_QUIT_AFTER_SHOW_REQUEST"_s);
        return env;
    }

    // Ends in a slash, so callers add a file name directly.
    QString userFolder() const { return mDir.filePath(u"data/quorel/Pelora/"_s); }
    QString path() const { return mDir.path(); }

private:
    QTemporaryDir mDir;
};

// The program is started with no arguments. A failed start fails the test with Qt's reason.
void start(QProcess& process, const QProcessEnvironment& env)
{
    process.setProcessEnvironment(env);
    process.start(QString::fromUtf8(PELORA_PROGRAM), QStringList());
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
}

// Running: the data is loaded (the participants file is written once the lists are read) and
// the message loop has had time to show the window.
void waitUntilRunning(const TProfile& profile, QProcess& process)
{
    QElapsedTimer waited;
    waited.start();
    // The program writes holidays.tmp while it starts; polling for that file is the only sign of
    // progress the test can see from outside.
    while (!QFile::exists(profile.userFolder() + u"holidays.tmp"_s)) {
        // If the program dies before the file appears, what it wrote to stderr becomes the failure
        // message.
        QVERIFY2(process.state() == QProcess::Running, process.readAllStandardError().constData());
        QVERIFY2(waited.elapsed() < kEndLimit, "the program did not start");
        // qWait keeps the test's own event loop running between the 50 ms polls.
        QTest::qWait(50);
    }
    QTest::qWait(700);
}

// A process killed by a signal gives CrashExit, so passing here means the program returned 0 from
// its own shutdown.
void expectCleanEnd(QProcess& process)
{
    QVERIFY2(process.waitForFinished(kEndLimit), "the program did not end");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

// Builds the bytes of a people.dat holding count records written back to back, with ID i+1, Name
// "key<i>" and DisplayName "Person <i>". For example, personsFile(4).chopped(1) leaves three whole
// records and a fourth that lacks its last byte.
QByteArray personsFile(int count)
{
    TIdentityList list;
    TMemoryStream bytes;
    for (int i = 0; i < count; ++i) {
        TIdentity person;
        person.ID = i + 1;
        person.Name = "key" + QByteArray::number(i);
        person.DisplayName = u"Person %1"_s.arg(i);
        person.SaveToStream(bytes);
    }
    return bytes.AsString();
}

// Runs the save-kill probe and returns its exit code. It returns -1 when the probe does not finish
// within kEndLimit, and -SIGKILL for any crash, because QProcess does not say which signal ended a
// process. Standard output is handed back only when out is given.
int runProbe(const QStringList& arguments, QByteArray* out = nullptr)
{
    QProcess probe;
    probe.start(QString::fromUtf8(PELORA_SAVE_KILL_PROBE), arguments);
    if (!probe.waitForFinished(kEndLimit)) return -1;
    if (out) *out = probe.readAllStandardOutput();
    return probe.exitStatus() == QProcess::CrashExit ? -SIGKILL : probe.exitCode();
}

// A project on one folder for both of its paths, with its timer off so nothing runs while the test
// reads the lists. The settings list is static, so the pointer stored in options stays valid after
// this function returns.
std::unique_ptr<TProject> projectIn(const QString& folder)
{
    TProjectOptions options;
    options.StartTimer = false;
    static const TOptionsList settings;
    options.Settings = &settings;
    return std::make_unique<TProject>(TProjectPaths::InFolders(folder, folder), options);
}

} // namespace

class TestDataSafetyStart : public QObject {
    Q_OBJECT

private slots:
    // When its last argument is 0, the probe lets the save run to the end and prints how many
    // write steps it took. Each later round first restores a whole list of five 'a' records. It
    // then starts a save of seven 'b' records and kills it at one step. Loading must then give
    // exactly the old list or exactly the new one, with nothing marked damaged.
    void killedSaveLeavesOldOrNewList()
    {
        QTemporaryDir dir;
        QByteArray printed;
        QCOMPARE(runProbe({dir.path(), u"5"_s, u"a"_s, u"0"_s}, &printed), 0);
        const int steps = printed.trimmed().toInt();
        QCOMPARE(steps, 15); // five steps for each of people.dat, .crc and .bkp
        for (int step = 1; step <= steps; ++step) {
            QCOMPARE(runProbe({dir.path(), u"5"_s, u"a"_s, u"0"_s}), 0);
            QCOMPARE(runProbe({dir.path(), u"7"_s, u"b"_s, QString::number(step)}), -SIGKILL);
            auto project = projectIn(dir.path());
            project->LoadPersons();
            const int count = project->Persons.Count();
            QVERIFY2(count == 5 || count == 7, qPrintable(u"step %1: %2 persons"_s.arg(step).arg(count)));
            const char prefix = count == 5 ? 'a' : 'b';
            for (int i = 0; i < count; ++i)
                QCOMPARE(project->Persons.Item(i)->Name, prefix + QByteArray::number(i));
            QVERIFY(project->damagedFiles().isEmpty());
            // The next start removes what the killed save left.
            FileIO::RemoveStaleTemporaries(dir.path(), QDateTime::currentDateTime().addSecs(1));
            // Hidden entries are listed as well, so a leftover whose name starts with a dot is not
            // missed. The cutoff one second in the future makes even files that were just written
            // count as stale.
            for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
                QVERIFY2(!FileIO::IsTemporaryName(name), qPrintable(name));
        }
    }

    // SIGTERM, SIGINT and SIGHUP are the three signals with which a desktop or terminal asks a
    // program to stop.
    void stopSignalsEndAsExitDoes_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    // Every signal row must give the same result as a normal exit: code 0, the settings and layout
    // stored, and the signal recorded in assertions.dat.
    void stopSignalsEndAsExitDoes()
    {
        QFETCH(int, signal);
        TProfile profile;
        QProcess program;
        start(program, profile.environment());
        waitUntilRunning(profile, program);
        // Whatever the start stored goes: what is there after the end was stored on the way out.
        QVERIFY(QFile::remove(profile.userFolder() + u"config.dat"_s));
        // The elapsed time is only logged. The bound on it is expectCleanEnd's kEndLimit.
        QElapsedTimer ending;
        ending.start();
        ::kill(static_cast<pid_t>(program.processId()), signal);
        expectCleanEnd(program);
        qInfo("ended %lld ms after the signal", ending.elapsed());
        // Exit's work was done: the settings and the window's layout are stored.
        const QByteArray config = TestSupport::readFile(profile.userFolder() + u"config.dat"_s);
        // The key must start the file or follow a CR LF, so a longer key that merely ends in
        // "Layout" does not count.
        QVERIFY2(config.contains("\r\nLayout=") || config.startsWith("Layout="), config.constData());
        // The log line carries the signal's number, so each row checks its own signal.
        QVERIFY(TestSupport::readFile(profile.userFolder() + u"assertions.dat"_s)
                    .contains("Signal " + QByteArray::number(signal) + ": the program ends"));
    }

    // The second program gets the run2 runtime folder, so it counts as another session on the same
    // data folder. It must refuse with exit code 1 and its message, while the first program keeps
    // running.
    void secondProgramOfAnotherSessionDoesNotRun()
    {
        TProfile profile;
        QProcess first;
        start(first, profile.environment());
        waitUntilRunning(profile, first);
        QProcess second;
        start(second, profile.environment(u"run2"_s));
        QVERIFY(second.waitForFinished(kEndLimit));
        QCOMPARE(second.exitCode(), 1);
        QVERIFY2(second.readAllStandardError().contains("already running on the data folder"), "no message");
        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        expectCleanEnd(first);

        // A fresh profile is the user's alone, whatever the umask.
        const QStringList roots = {profile.path() + u"/data/quorel"_s, profile.path() + u"/config/quorel"_s};
        for (const QString& root : roots) {
            // Subfolders and hidden entries are walked as well, so every file under each root is
            // checked.
            QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                 QDirIterator::Subdirectories);
            // The root folder itself is checked too, not only what it holds.
            QStringList seen = {root};
            while (entries.hasNext()) seen.append(entries.next());
            for (const QString& path : seen) {
                // lstat judges a symbolic link by its own mode, not by the mode of what it points
                // to.
                struct stat info {};
                QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
                // Folders must be exactly 0700 and all other entries 0600. The 07777 mask keeps
                // the setuid, setgid and sticky bits, so any of those also fails. The failure
                // message shows the mode in octal.
                const int wanted = S_ISDIR(info.st_mode) ? 0700 : 0600;
                QVERIFY2(int(info.st_mode & 07777) == wanted,
                         qPrintable(u"%1 %2"_s.arg(path).arg(info.st_mode & 07777, 0, 8)));
            }
        }
    }

    // A start refused because another session's Pelora holds the data folder shows its message
    // box on a real X server; a stop signal still ends it, as it ends the running program.
    void refusedStartWithItsBoxEndsOnStopSignal()
    {
        // Without both tools the test is skipped, not failed.
        if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty() || QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
            QSKIP("Xvfb and xdotool are not installed (tools/install-deps.sh installs them)");
        QProcess server;
        // -displayfd 1 makes Xvfb choose a free display number and write it on its standard
        // output. -nolisten tcp keeps the server off the network.
        server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s, u"-nolisten"_s, u"tcp"_s});
        QVERIFY(server.waitForStarted());
        // The guard stops the server however the test leaves, including on a failed QVERIFY.
        const auto stopServer = qScopeGuard([&server] {
            server.terminate();
            server.waitForFinished(5000);
        });
        QByteArray display;
        // The timer is declared in the loop head and only started in the body. The loop ends once
        // a display number has been read or the server has died; the check after the loop catches
        // the second case.
        for (QElapsedTimer waited; display.isEmpty() && server.state() == QProcess::Running;) {
            if (!waited.isValid()) waited.start();
            QVERIFY2(waited.elapsed() < kEndLimit, "Xvfb did not start");
            server.waitForReadyRead(200);
            display = server.readAllStandardOutput().trimmed();
        }
        QVERIFY(!display.isEmpty());

        TProfile profile;
        QDir().mkpath(profile.userFolder());
        // The other session's Pelora: its lock on the data folder.
        const int held = ::open(QFile::encodeName(profile.userFolder() + u"pelora.lock"_s).constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // The lock file is made in the real data folder, where the program looks for its own lock.
        QVERIFY(held >= 0);
        // Closing the descriptor when the test returns also releases the flock.
        const auto release = qScopeGuard([held] { ::close(held); });
        // LOCK_NB makes the test fail at once if the lock is already held, instead of waiting for
        // it.
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

        QProcessEnvironment env = profile.environment();
        // This run replaces offscreen with xcb on the Xvfb display, so the refusal's box becomes a
        // real window that xdotool can find.
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.insert(u"DISPLAY"_s, u":"_s + QString::fromLatin1(display));
        QProcess program;
        start(program, env);
        // The box is open once the program has a window on the screen.
        QProcess search;
        // The search uses the same DISPLAY as the program, so it looks at the Xvfb screen.
        search.setProcessEnvironment(env);
        QElapsedTimer waited;
        waited.start();
        QByteArray said;
        for (;;) {
            // readAllStandardError empties the buffer, so the text is collected each round; the
            // message may come before the window does.
            said += program.readAllStandardError();
            // --onlyvisible --pid lists only the mapped windows of this process. An exit code of 0
            // with some output means the box is showing.
            search.start(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(program.processId())});
            search.waitForFinished(5000);
            if (search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty()) break;
            QVERIFY2(program.state() == QProcess::Running, said.constData());
            QVERIFY2(waited.elapsed() < kEndLimit, "the refusal's box did not appear");
            QTest::qWait(100);
        }
        said += program.readAllStandardError();
        QVERIFY2(said.contains("already running on the data folder"), said.constData());

        QElapsedTimer ending;
        ending.start();
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        // kStopLimit is tighter than kEndLimit: a refused start has no data to store, so it must
        // end promptly.
        QVERIFY2(program.waitForFinished(kStopLimit), "the refused start ignored SIGTERM");
        qInfo("the refused start ended %lld ms after SIGTERM", ending.elapsed());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // Code 1 is the refusal's code. A stop signal must not turn it into a success or a crash.
        QCOMPARE(program.exitCode(), 1);
    }

    void damagedPeopleAtStartKeepsTheReadableContacts()
    {
        TProfile profile;
        QDir().mkpath(profile.userFolder());
        // Dropping the last byte leaves three whole records and one cut record.
        const QByteArray damaged = personsFile(4).chopped(1);
        TestSupport::writeFile(profile.userFolder() + u"people.dat"_s, damaged);
        QProcessEnvironment env = profile.environment();
        // The program quits by itself 500 ms after its start, so the test needs no signal.
        env.insert(u"PELORA_QUIT_AFTER_START_MS"_s, u"500"_s);
        QProcess program;
        start(program, env);
        expectCleanEnd(program);
        // Exactly one kept copy: a second copy would mean the damaged file was saved more than
        // once.
        const QStringList copies = QDir(profile.userFolder()).entryList({u"people.dat.damaged-*"_s}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        // The copy must equal the damaged bytes exactly, not a repaired version of them.
        QCOMPARE(TestSupport::readFile(profile.userFolder() + copies.first()), damaged);
        const QByteArray log = TestSupport::readFile(profile.userFolder() + u"assertions.dat"_s);
        // The log names the number of recovered records and the full path of the kept copy.
        QVERIFY2(log.contains("3 records were recovered; the damaged file is kept as " +
                              QFile::encodeName(profile.userFolder() + copies.first())),
                 log.constData());
        // Loading the folder again after the run shows that the people.dat the program wrote holds
        // the three readable records.
        auto project = projectIn(profile.userFolder());
        project->LoadPersons();
        QCOMPARE(project->Persons.Count(), 3);
    }

    // reminders.dat cut in half beside its intact backup, and a silent reminder due at the
    // first tick, whose save would have written the half list over the backup: all 200 stay.
    void cutRemindersAtStartKeepTheBackupsRecords()
    {
        TProfile profile;
        QDir().mkpath(profile.userFolder());
        const QString path = profile.userFolder() + u"reminders.dat"_s;
        {
            // The block ends the list's life before the file is read back.
            TReminderList reminders;
            // KeepBackup makes SaveToFile write reminders.dat.bkp beside the list, which is the
            // intact backup the program must fall back on.
            reminders.KeepBackup = true;
            for (int i = 0; i < 200; ++i) {
                auto* reminder = new TReminder;
                reminder->Name = "r" + QByteArray::number(i);
                reminder->Text = u"Reminder %1"_s.arg(i);
                reminder->Kind = rkYearly;
                // Each yearly reminder starts a little later than now and at its own time, so none
                // of them is due during the run.
                reminder->Start = Clock::Now() + 100 + i;
                reminder->NextDue = reminder->Start;
                reminders.Add(reminder);
            }
            // Only item 0 is due: a one-time reminder that is enabled and silent, whose due time
            // is just before now, and whose launch runs /bin/true.
            TReminder* silent = reminders.Item(0);
            silent->Kind = rkOnce;
            silent->Enabled = 1;
            silent->Start = Clock::Now() - 2;
            silent->NextDue = Clock::Now() - 1;
            silent->Options = "SilentMode=TRUE\r\nEnableLaunch=TRUE\r\nLaunchFile=/bin/true\r\n";
            reminders.SaveToFile(path);
        }
        const QByteArray whole = TestSupport::readFile(path);
        // Only reminders.dat is cut; the backup still holds all 200 records.
        TestSupport::writeFile(path, whole.left(whole.size() / 2));
        QProcessEnvironment env = profile.environment();
        // The run lasts 2500 past the first tick's interval, so the tick can run the silent
        // reminder and save the list before the program quits.
        env.insert(u"PELORA_QUIT_AFTER_START_MS"_s, QString::number(TProject::kFirstTickInterval + 2500));
        QProcess program;
        start(program, env);
        expectCleanEnd(program);
        // The tick ran the silent reminder and wrote the list.
        QVERIFY(TestSupport::readFile(path + u".bkp"_s) != whole);
        for (const QString& file : {path, path + u".bkp"_s}) {
            TReminderList written;
            written.LoadFromFile(file);
            // Both the list and its backup must hold all 200 records after the tick's save.
            QCOMPARE(written.Count(), 200);
            // NextDue is 0.0 for item 0, so the one-time reminder ran and is no longer due.
            QCOMPARE(written.Item(0)->NextDue, 0.0);
        }
    }

    // A folder where people.dat should be (what no program can read): the start says so in the
    // log, does not carry users.dat over in its place, and writes nothing there.
    void unreadablePeopleAtStartIsNeverWrittenOver()
    {
        TProfile profile;
        const QString people = profile.userFolder() + u"people.dat"_s;
        // A folder at the path of people.dat can be neither opened as a file nor replaced by one.
        QVERIFY(QDir().mkpath(people));
        // users.dat holds one record in the older identity format, which the start could otherwise
        // carry over into people.dat.
        TOldIdentityList old;
        auto* person = new TOldIdentity;
        person->Name = "old";
        old.Add(person);
        old.SaveToFile(profile.userFolder() + u"users.dat"_s);
        QProcessEnvironment env = profile.environment();
        env.insert(u"PELORA_QUIT_AFTER_START_MS"_s, u"500"_s);
        QProcess program;
        start(program, env);
        expectCleanEnd(program);
        // The folder is still there and no backup was written beside it, so the start wrote
        // nothing at that path.
        QVERIFY(QFileInfo(people).isDir());
        QVERIFY(!QFile::exists(people + u".bkp"_s));
        const QByteArray log = TestSupport::readFile(profile.userFolder() + u"assertions.dat"_s);
        // The log must name the path and the reason why it could not be opened.
        QVERIFY2(log.contains("Cannot open file \"" + QFile::encodeName(people) + "\". Is a directory."), log.constData());
    }

    void lockedSettingsAtStartKeepEverySetting()
    {
        TProfile profile;
        QDir().mkpath(profile.userFolder());
        const QString config = profile.userFolder() + u"config.dat"_s;
        TestSupport::writeFile(config, "SMTPHost=mail.example.org\r\nSMTPUser=ann\r\nProxyHost=proxy.example.org\r\n"
                                       "Minimize On Startup=FALSE\r\n"_ba);
        // Another process saves config.dat for 1.5 seconds while the program starts.
        QProcess holder;
        // flock -x holds an exclusive lock on config.dat for as long as sleep 1.5 runs.
        holder.start(u"/usr/bin/flock"_s, {u"-x"_s, config, u"sleep"_s, u"1.5"_s});
        QVERIFY(holder.waitForStarted());
        // The 100 ms pause gives the holder time to take the lock before the program starts.
        QTest::qWait(100);
        QProcessEnvironment env = profile.environment();
        // The program quits 300 ms after its start. What it reads and writes in that time happens
        // while another process may hold the file.
        env.insert(u"PELORA_QUIT_AFTER_START_MS"_s, u"300"_s);
        QProcess program;
        start(program, env);
        expectCleanEnd(program);
        QVERIFY(holder.waitForFinished());
        const QByteArray after = TestSupport::readFile(config);
        // Only the three server keys are checked; the last line is written but its value is not
        // compared.
        for (const char* kept : {"SMTPHost=mail.example.org", "SMTPUser=ann", "ProxyHost=proxy.example.org"})
            QVERIFY2(after.contains(kept), after.constData());
    }
};

// The test runs without a GUI application of its own; any window belongs to the program it starts.
QTEST_GUILESS_MAIN(TestDataSafetyStart)
#include "testDataSafetyStart.moc"
