// The user's data survives what the world does to it: damaged list files keep every record that
// can be read and are copied aside before any save; readers wait for another process's save;
// unreadable settings history is never written over; failed writes, links and leftovers of
// killed saves leave the data intact; the data folder's lock keeps a second writer out; the log
// trim loses no line appended meanwhile.

#include "app/unitOneInstance.h"
#include "app/unitProject.h"
#include "data/unitStreams.h"
#include "infra/unitLog.h"
#include "infra/unitUsageHistory.h"
#include "platform/platformFileStream.h"
#include "platform/platformFolders.h"
#include "support/testSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The bytes of a person list of count records and where each record ends.
QByteArray personsFile(int count, QList<qsizetype>* ends = nullptr)
{
    TIdentityList list;
    for (int i = 0; i < count; ++i) {
        auto* person = new TIdentity;
        person->ID = i + 1;
        person->Name = "key" + QByteArray::number(i);
        person->DisplayName = u"Person %1"_s.arg(i);
        list.Add(person);
    }
    TMemoryStream bytes;
    for (int i = 0; i < count; ++i) {
        list.Items(i)->SaveToStream(bytes);
        if (ends) ends->append(bytes.Size());
    }
    return bytes.AsString();
}

std::unique_ptr<TProject> projectIn(const QString& folder)
{
    TProjectOptions options;
    options.StartTimer = false;
    static const TOptionsList settings;
    options.Settings = &settings;
    return std::make_unique<TProject>(TProjectPaths::InFolders(folder, folder), options);
}

// Another process that holds an exclusive flock on path until it ends (flock(1) of util-linux).
void holdLock(QProcess& holder, const QString& path, double seconds)
{
    // -o: the lock is flock's own, so it ends with flock even when the test kills it.
    holder.start(u"/usr/bin/flock"_s, {u"-o"_s, u"-x"_s, path, u"sleep"_s, QString::number(seconds)});
    QVERIFY(holder.waitForStarted());
    // Wait until the lock is really taken.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QElapsedTimer waited;
    waited.start();
    while (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        QVERIFY2(waited.elapsed() < 5000, "the lock holder never took the lock");
        QThread::msleep(5);
    }
    ::close(fd);
}

QStringList leftovers(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (FileIO::IsTemporaryName(name)) found.append(name);
    }
    return found;
}

int modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

class TestDataSafety : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        FileIO::SetWriteLimit(-1);
        SetLogWriter(nullptr);
    }

    void damagedPeopleKeepsWhatCanBeRead_data()
    {
        QTest::addColumn<int>("cut");      // bytes cut off the end of a 4-person people.dat
        QTest::addColumn<bool>("backup"); // an older, intact 2-person backup (no matching .crc)
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("damaged");
        QList<qsizetype> ends;
        const qsizetype size = personsFile(4, &ends).size();
        const qsizetype lastRecord = ends[3] - ends[2];
        QTest::newRow("one byte short, no backup") << 1 << false << 3 << true;
        QTest::newRow("inside the second record, no backup") << int(size - ends[1] + 3) << false << 1 << true;
        QTest::newRow("inside the first record, no backup") << int(size - 5) << false << 0 << true;
        QTest::newRow("at a record boundary: a shorter clean list") << int(lastRecord) << false << 3 << false;
        QTest::newRow("one byte short, smaller backup: main's three") << 1 << true << 3 << true;
        QTest::newRow("in the second record, larger backup: backup's two") << int(size - ends[1] + 3) << true << 2
                                                                          << true;
    }

    void damagedPeopleKeepsWhatCanBeRead()
    {
        QFETCH(int, cut);
        QFETCH(bool, backup);
        QFETCH(int, expected);
        QFETCH(bool, damaged);
        QTemporaryDir dir;
        const QString people = dir.filePath(u"people.dat"_s);
        const QByteArray damagedBytes = personsFile(4).chopped(cut);
        TestSupport::writeFile(people, damagedBytes);
        if (backup) TestSupport::writeFile(people + u".bkp"_s, personsFile(2));

        auto project = projectIn(dir.path());
        static QStringList logged;
        logged.clear();
        SetLogWriter([](const QString& text) { logged.append(text); });
        project->LoadPersons();
        QCOMPARE(project->Persons.Count(), expected);
        QCOMPARE(project->damagedFiles().size(), damaged ? 1 : 0);
        if (!damaged) return;
        const TDamagedFile damage = project->damagedFiles().first();
        QCOMPARE(damage.Recovered, expected);
        QVERIFY(QFileInfo(damage.Copy).fileName().startsWith(u"people.dat.damaged-"_s));
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged[0].contains(damage.Copy) && logged[0].contains(u"%1 records"_s.arg(expected)),
                 qPrintable(logged[0]));
        // The first change writes the list; the damaged bytes stay in their copy.
        QVERIFY(project->SavePersons());
        QCOMPARE(TestSupport::readFile(damage.Copy), damagedBytes);
        QCOMPARE(modeOf(damage.Copy), 0600);
        auto again = projectIn(dir.path());
        again->LoadPersons();
        QCOMPARE(again->Persons.Count(), expected);
        QVERIFY(again->damagedFiles().isEmpty());
    }

    void damageFoundAgainKeepsOneCopy()
    {
        QTemporaryDir dir;
        const QString people = dir.filePath(u"people.dat"_s);
        TestSupport::writeFile(people, personsFile(3).chopped(1));
        QString first;
        for (int start = 0; start < 3; ++start) {
            auto project = projectIn(dir.path());
            project->LoadPersons(); // nothing changed, so nothing saved: the damage is met again
            QCOMPARE(project->damagedFiles().size(), 1);
            if (start == 0) first = project->damagedFiles().first().Copy;
            QCOMPARE(project->damagedFiles().first().Copy, first);
        }
        QCOMPARE(QDir(dir.path()).entryList({u"people.dat.damaged-*"_s}).size(), 1);
    }

    void damagedFileWithoutCopyIsNeverWritten()
    {
        QTemporaryDir dir;
        const QString reminders = dir.filePath(u"reminders.dat"_s);
        TestSupport::writeFile(reminders, "\x01\x04"_ba);
        // A full disk: the copy cannot be written, so the damaged file must not be either.
        FileIO::SetWriteLimit(0);
        auto project = projectIn(dir.path());
        project->LoadReminders();
        FileIO::SetWriteLimit(-1);
        QCOMPARE(project->damagedFiles().size(), 1);
        QVERIFY(project->damagedFiles().first().Copy.isEmpty());
        QVERIFY(!project->SaveReminders());
        QCOMPARE(TestSupport::readFile(reminders), "\x01\x04"_ba);
    }

    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<qint64>("limit");
        const qint64 size = personsFile(50).size();
        for (const qint64 limit : {qint64(0), qint64(1), size / 2, size - 1})
            QTest::newRow(qPrintable(u"after %1 bytes"_s.arg(limit))) << limit;
        QTest::newRow("in the .crc file") << size + 1;
        QTest::newRow("in the .bkp file") << size + 12;
    }

    void failedWriteKeepsTheOldFile()
    {
        QFETCH(qint64, limit);
        QTemporaryDir dir;
        auto project = projectIn(dir.path());
        project->LoadPersons();
        for (int i = 0; i < 3; ++i) {
            auto* person = new TIdentity;
            person->Name = "old" + QByteArray::number(i);
            project->Persons.Add(person);
        }
        QVERIFY(project->SavePersons());
        const QByteArray old = TestSupport::readFile(dir.filePath(u"people.dat"_s));
        project->Persons.Clear();
        for (int i = 0; i < 50; ++i) {
            auto* person = new TIdentity;
            person->ID = i + 1;
            person->Name = "key" + QByteArray::number(i);
            person->DisplayName = u"Person %1"_s.arg(i);
            project->Persons.Add(person);
        }
        FileIO::SetWriteLimit(limit);
        QVERIFY(!project->SavePersons());
        FileIO::SetWriteLimit(-1);
        QVERIFY2(leftovers(dir.path()).isEmpty(), qPrintable(leftovers(dir.path()).join(u' ')));
        // Whatever step failed, a start finds the complete old or the complete new list.
        auto again = projectIn(dir.path());
        again->LoadPersons();
        QVERIFY2(again->Persons.Count() == 3 || again->Persons.Count() == 50,
                 qPrintable(QString::number(again->Persons.Count())));
        if (limit < personsFile(50).size()) QCOMPARE(TestSupport::readFile(dir.filePath(u"people.dat"_s)), old);
    }

    void readerWaitsForAnotherProcessSave()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.dat"_s);
        TestSupport::writeFile(path, "SMTPHost=mail.example.org\r\n"_ba);
        QProcess holder;
        holdLock(holder, path, 1.0);
        QElapsedTimer waited;
        waited.start();
        TOptionsList settings;
        settings.LoadFromFile(path); // raised at once before
        QVERIFY2(waited.elapsed() >= 500, "the lock was not held while reading");
        QCOMPARE(GetOption(settings, "SMTPHost"), "mail.example.org"_ba);
        QVERIFY(holder.waitForFinished());
    }

    void readerGivesUpOnALockThatStays()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.dat"_s);
        TestSupport::writeFile(path, "Skin=x\r\n"_ba);
        QProcess holder;
        holdLock(holder, path, FileIO::kReadLockWaitMs / 1000.0 + 3);
        TOptionsList settings;
        QVERIFY_THROWS_EXCEPTION(EFileError, settings.LoadFromFile(path));
        holder.kill();
        holder.waitForFinished();
    }

    void unreadableHistoryIsNeverWrittenOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"history.dat"_s);
        // A history that exists but cannot be read (here: a folder of that name).
        QVERIFY(QDir(dir.path()).mkdir(u"history.dat"_s));
        static QStringList logged;
        logged.clear();
        SetLogWriter([](const QString& text) { logged.append(text); });
        TUsageHistory history;
        history.SetFile(path);
        QVERIFY(!history.isWritable());
        history.Record("a1b2c3d4", 5, 2024);
        QVERIFY(history.Contains("a1b2c3d4", 5, 2024)); // known for this run
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(logged.size(), 1);
        QVERIFY(logged[0].startsWith(u"Reading "_s + path + u" failed"_s));
    }

    void saveWritesThroughALink()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"real"_s));
        const QString target = dir.filePath(u"real/people.dat"_s);
        TestSupport::writeFile(target, personsFile(1));
        const QString link = dir.filePath(u"people.dat"_s);
        QVERIFY(QFile::link(u"real/people.dat"_s, link));
        TIdentityList list;
        TMemoryStream bytes;
        bytes.SetAsString(personsFile(3));
        bytes.Seek(0, TStream::FromBeginning);
        list.LoadFromStream(&bytes, -1);
        list.SaveToFile(link);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(TestSupport::readFile(target), personsFile(3));
        QVERIFY(leftovers(dir.filePath(u"real"_s)).isEmpty());
    }

    void staleTemporariesAreRemoved()
    {
        QTemporaryDir dir;
        const QStringList stale = {u".people.dat.tmp-123-0"_s, u".config.dat.tmp-9-14"_s, u".a.tmp-1.tmp-2-3"_s};
        // Not a temporary file's name, however old.
        const QStringList kept = {u".people.dat.tmp-x-0"_s, u"people.dat.tmp-1-2"_s, u"notes.txt"_s,
                                  u".tmp-1-2"_s,           u"..tmp-1-2"_s,         u".a.tmp-1-2-3"_s,
                                  u".a.tmp-1-"_s,          u".a.tmp--2"_s,         u".a.tmp-1-2.bak"_s};
        for (const QString& name : stale + kept) TestSupport::writeFile(dir.filePath(name), "x"_ba);
        const QString fresh = dir.filePath(u".reminders.dat.tmp-77-1"_s);
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        // Older than the start: left by a killed save. Newer: a save of this run.
        for (const QString& name : stale + kept) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(started.addSecs(-60), QFileDevice::FileModificationTime));
        }
        TestSupport::writeFile(fresh, "x"_ba);
        QCOMPARE(FileIO::RemoveStaleTemporaries(dir.path(), started), stale.size());
        for (const QString& name : kept) QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
        QVERIFY(QFile::exists(fresh));
    }

    void filesAndFoldersAreTheUsersAlone()
    {
        QTemporaryDir dir;
        const mode_t oldMask = ::umask(0);
        const QString folder = dir.filePath(u"quorel/Pelora"_s);
        QVERIFY(QDir().mkpath(folder + u"/update"_s));
        ::chmod(QFile::encodeName(folder).constData(), 0777);
        TestSupport::writeFile(folder + u"/people.dat"_s, "x"_ba);
        ::chmod(QFile::encodeName(folder + u"/people.dat"_s).constData(), 0666);
        QVERIFY(Folders::makePrivate(dir.filePath(u"quorel"_s)));
        FileIO::WriteWholeFile(folder + u"/config.dat"_s, "Skin=x\r\n"_ba);
        ::umask(oldMask);
        QCOMPARE(modeOf(dir.filePath(u"quorel"_s)), 0700);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(folder + u"/update"_s), 0700);
        QCOMPARE(modeOf(folder + u"/people.dat"_s), 0600);
        QCOMPARE(modeOf(folder + u"/config.dat"_s), 0600);
    }

    void dataFolderLockKeepsOthersOut()
    {
        QTemporaryDir dir;
        const QString lockFile = dir.filePath(u"pelora.lock"_s);
        QVERIFY(!IsDataFolder(dir.path()));
        QVERIFY(!IsPeloraRunningOn(dir.path()));
        TestSupport::writeFile(lockFile, QByteArray());
        QProcess holder;
        holdLock(holder, lockFile, 1.5);
        QVERIFY(IsDataFolder(dir.path()));
        QVERIFY(IsPeloraRunningOn(dir.path()));
        QCOMPARE(TakeDataFolderLock(dir.path()), TDataFolderLock::HeldElsewhere);
        // Waiting long enough, the lock comes free when its holder ends.
        QCOMPARE(TakeDataFolderLock(dir.path(), 5000), TDataFolderLock::Taken);
        QVERIFY(!IsPeloraRunningOn(dir.path())); // this process holds it itself
        QProcess prober;
        prober.start(u"/usr/bin/flock"_s, {u"-n"_s, u"-x"_s, lockFile, u"true"_s});
        QVERIFY(prober.waitForFinished());
        QCOMPARE(prober.exitCode(), 1); // another process cannot have it now
        ReleaseDataFolderLock();
        QVERIFY(holder.waitForFinished());
    }

    void dataFolderLockFailsWithAReason()
    {
        QTemporaryDir dir;
        // The lock file's place is taken by a folder: nothing can be locked there.
        QVERIFY(QDir(dir.path()).mkdir(u"pelora.lock"_s));
        QString error;
        QCOMPARE(TakeDataFolderLock(dir.path(), 0, &error), TDataFolderLock::Failed);
        QVERIFY(!error.isEmpty());
    }

    void logTrimLosesNoLineAppendedMeanwhile()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(u"assertions.dat"_s);
        TestSupport::writeFile(log, QByteArray(300000, 'f') + "\r\n");
        const QByteArray path = QFile::encodeName(log);
        constexpr int kTrims = 5;
        std::atomic<int> trims{0};
        int lines = 0;
        // The appender keeps going until every trim has run, so each trim meets appends around it
        // however fast this machine is; its pace keeps the lines well within what a trim keeps.
        std::thread appender([&] {
            while (trims < kTrims) {
                const QByteArray line = "line " + QByteArray::number(lines) + "\r\n";
                AppendToLogFile(path.constData(), line.constData(), line.size());
                ++lines;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        QByteArray tail;
        bool trimmed = true;
        for (; trims < kTrims; ++trims) {
            // Trims come one at a time (the program trims once at start): between them the
            // appender, which looks for the lock every 5 ms, gets it well within its bound.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            trimmed = trimmed && TrimLogFile(log, 200000 - trims, tail);
        }
        appender.join();
        QVERIFY(trimmed);
        const QByteArray text = TestSupport::readFile(log);
        QVERIFY(lines > 0);
        QVERIFY(text.size() <= 200000 + lines * 12);
        for (int i = 0; i < lines; ++i)
            QVERIFY2(text.contains("\nline " + QByteArray::number(i) + "\r\n"), qPrintable(u"line %1 lost"_s.arg(i)));
        QVERIFY(leftovers(dir.path()).isEmpty());
        QCOMPARE(modeOf(log), 0600);
    }
};

QTEST_GUILESS_MAIN(TestDataSafety)
#include "testDataSafety.moc"
