// The single-instance guard, mostly between real processes: singleInstanceProbe plays the
// program's start. A later start hands its arguments and the show request to the running one
// and ends; "/autoupdate" waits for the running one to end; a killed instance blocks nothing.
// Every test runs under its own instance name (PELORA_INSTANCE_NAME) and its own runtime
// folder (XDG_RUNTIME_DIR, or TMPDIR for the fallback, inside a QTemporaryDir), so parallel
// runs never meet.

#include "app/unitOneInstance.h"
#include "platform/platformSingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using SingleInstance::TNamedLock;
using SingleInstance::TSharedSlot;

namespace {

// Generous: only a broken hand-over comes near it.
constexpr int kWait = 60000;

// One run of the probe; killed if a failed check leaves it running.
class TProbe {
public:
    TProbe(const QProcessEnvironment& environment, const QStringList& arguments)
    {
        mProcess.setProcessEnvironment(environment);
        mProcess.start(QStringLiteral(PELORA_INSTANCE_PROBE), arguments);
    }
    ~TProbe()
    {
        if (mProcess.state() != QProcess::NotRunning) {
            mProcess.kill();
            mProcess.waitForFinished(kWait);
        }
    }

    // False when the probe ended or the time ran out before count lines came.
    bool waitForLines(qsizetype count)
    {
        const QDeadlineTimer deadline(kWait);
        for (;;) {
            collect();
            if (mLines.size() >= count)
                return true;
            if ((mProcess.state() == QProcess::NotRunning && mProcess.bytesAvailable() == 0) || deadline.hasExpired())
                return false;
            if (mProcess.state() == QProcess::Starting)
                mProcess.waitForStarted(int(deadline.remainingTime()));
            else
                mProcess.waitForReadyRead(int(deadline.remainingTime()));
        }
    }
    bool waitForEnd()
    {
        if (mProcess.state() != QProcess::NotRunning)
            mProcess.waitForFinished(kWait);
        return mProcess.state() == QProcess::NotRunning;
    }
    // Closing its standard input ends the single instance normally.
    bool finish()
    {
        mProcess.closeWriteChannel();
        return waitForEnd();
    }
    void crash()
    {
        mProcess.kill(); // SIGKILL: nothing of the probe's own runs any more
        waitForEnd();
    }
    bool stillRunningAfter(int msecs)
    {
        mProcess.waitForFinished(msecs);
        return mProcess.state() == QProcess::Running;
    }
    // A quiet, normal end with status 0, as a later start ends.
    bool endedQuietly()
    {
        return waitForEnd() && mProcess.exitStatus() == QProcess::NormalExit && mProcess.exitCode() == 0
            && lines().isEmpty();
    }
    QStringList lines()
    {
        collect();
        return mLines;
    }
    QProcess& process() { return mProcess; }

private:
    void collect()
    {
        mBuffer += mProcess.readAllStandardOutput();
        for (qsizetype end = mBuffer.indexOf('\n'); end >= 0; end = mBuffer.indexOf('\n')) {
            mLines.append(QString::fromUtf8(mBuffer.left(end)));
            mBuffer.remove(0, end + 1);
        }
    }

    QProcess mProcess;
    QByteArray mBuffer;
    QStringList mLines;
};

// The slot's 256 bytes, looked at from outside the program's classes.
class TRawSlot {
public:
    explicit TRawSlot(const QString& name)
    {
        const int fd = ::shm_open(SingleInstance::sharedMemoryName(name).constData(), O_RDWR, 0);
        if (fd < 0)
            return;
        struct stat info {};
        if (::fstat(fd, &info) == 0)
            mSize = info.st_size;
        void* data = ::mmap(nullptr, TSharedSlot::kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (data != MAP_FAILED)
            mData = static_cast<char*>(data);
    }
    ~TRawSlot()
    {
        if (mData)
            ::munmap(mData, TSharedSlot::kSize);
    }
    bool isOpen() const { return mData != nullptr; }
    qint64 size() const { return mSize; }
    QByteArray bytes() const { return mData ? QByteArray(mData, TSharedSlot::kSize) : QByteArray(); }
    void put(const QByteArray& message)
    {
        std::memcpy(mData + 1, message.constData(), size_t(message.size()));
        mData[0] = char(message.size());
    }

private:
    char* mData = nullptr;
    qint64 mSize = -1;
};

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

uid_t ownerOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
}

// Sets or (with a null value) removes a variable; the destructor puts the old state back.
class TScopedVariable {
public:
    TScopedVariable(const char* name, const QByteArray& value)
        : mName(name), mHad(qEnvironmentVariableIsSet(name)), mOld(qgetenv(name))
    {
        set(mName, !value.isNull(), value);
    }
    ~TScopedVariable() { set(mName, mHad, mOld); }

private:
    static void set(const char* name, bool present, const QByteArray& value)
    {
        if (present)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

    const char* mName;
    bool mHad;
    QByteArray mOld;
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void instanceName_data();
    void instanceName();
    void runtimeFolder_data();
    void runtimeFolder();
    void slotLayout_data();
    void slotLayout();
    void slotLifecycle();

    void handOver_data();
    void handOver();
    void laterStartsDoNotMix();
    void receiverInThisProcess();
    void receiverWithoutWakeUps();
    void killedInstanceBlocksNothing();
    void startedProgramDoesNotKeepLock();
    void cleanEndRemovesSlot();
    void autoUpdateWaitsForOldInstance();
    void autoUpdateGivesUp();
    void autoUpdateWithoutInstance();
    void namesArePerUser();
    void sessionsKeepTheirOwnSlots();

private:
    // The probe's slot (no data folder) and the wake-up file of the runtime folder.
    QString slotName() const { return InstanceSlotName({}); }
    QString wakeName() const { return mName + u"_Mapping"_s; }
    QString runtime() const { return mDir->filePath(u"run"_s) + u'/'; }
    QProcessEnvironment environment() const;

    std::unique_ptr<QTemporaryDir> mDir;
    std::unique_ptr<TScopedVariable> mRuntimeVariable;
    std::unique_ptr<TScopedVariable> mNameVariable;
    QString mName;
    qint64 mChildPid = 0;
    int mRun = 0;
};

void TestSingleInstance::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mDir->isValid());
    QVERIFY(QDir(mDir->path()).mkpath(u"run"_s));
    mName = u"PeloraTest%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++mRun);
    mRuntimeVariable = std::make_unique<TScopedVariable>("XDG_RUNTIME_DIR", QFile::encodeName(runtime()));
    mNameVariable = std::make_unique<TScopedVariable>("PELORA_INSTANCE_NAME", mName.toLatin1());
}

void TestSingleInstance::cleanup()
{
    CloseInstance();
    TSharedSlot::removeName(slotName()); // what a killed probe left
    if (mChildPid > 0)
        ::kill(pid_t(mChildPid), SIGKILL);
    mChildPid = 0;
    mNameVariable.reset();
    mRuntimeVariable.reset();
    mDir.reset();
}

QProcessEnvironment TestSingleInstance::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime());
    environment.insert(u"PELORA_INSTANCE_NAME"_s, mName);
    environment.insert(u"PELORA_CODEPAGE"_s, u"1252"_s);
    // Long enough that a start which wrongly waits never gets through in time.
    environment.insert(u"PROBE_AUTOUPDATE_LIMIT"_s, u"600000"_s);
    environment.remove(u"PROBE_SPAWN_CHILD"_s);
    environment.remove(u"PROBE_DATA_FOLDER"_s);
    return environment;
}

void TestSingleInstance::instanceName_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unset") << QByteArray() << u"Pelora"_s;
    QTest::newRow("empty") << ""_ba << u"Pelora"_s;
    QTest::newRow("plain name") << "Pelora-test_1.x"_ba << u"Pelora-test_1.x"_s;
    QTest::newRow("folder separator") << "../Pelora"_ba << u"Pelora"_s;
    QTest::newRow("parent folder") << ".."_ba << u"Pelora"_s;
    QTest::newRow("blank") << "Pelora test"_ba << u"Pelora"_s;
    QTest::newRow("too long") << QByteArray(65, 'a') << u"Pelora"_s;
}

void TestSingleInstance::instanceName()
{
    QFETCH(QByteArray, variable);
    QFETCH(QString, expected);
    const TScopedVariable name("PELORA_INSTANCE_NAME", variable);
    QCOMPARE(InstanceName(), expected);
}

void TestSingleInstance::runtimeFolder_data()
{
    QTest::addColumn<QByteArray>("runtimeVariable"); // null: unset
    QTest::addColumn<QString>("prepare");            // what is at the fallback's place first
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("usable");
    QTest::newRow("runtime folder") << "<run>"_ba << u"nothing"_s << false << true;
    QTest::newRow("unset: private folder") << QByteArray() << u"nothing"_s << true << true;
    QTest::newRow("relative: private folder") << "run"_ba << u"nothing"_s << true << true;
    QTest::newRow("existing private folder") << QByteArray() << u"folder"_s << true << true;
    QTest::newRow("loose folder made private") << QByteArray() << u"loose folder"_s << true << true;
    QTest::newRow("symbolic link refused") << QByteArray() << u"link"_s << true << false;
    QTest::newRow("file refused") << QByteArray() << u"file"_s << true << false;
}

void TestSingleInstance::runtimeFolder()
{
    QFETCH(QByteArray, runtimeVariable);
    QFETCH(QString, prepare);
    QFETCH(bool, fallback);
    QFETCH(bool, usable);
    const QString temp = mDir->filePath(u"tmp"_s);
    QVERIFY(QDir().mkpath(temp));
    const TScopedVariable tmpdir("TMPDIR", QFile::encodeName(temp));
    const TScopedVariable variable("XDG_RUNTIME_DIR",
                                   runtimeVariable == "<run>" ? QFile::encodeName(runtime()) : runtimeVariable);
    const QString privateFolder = temp + u"/pelora-"_s + QString::number(geteuid());
    const QByteArray native = QFile::encodeName(privateFolder);
    if (prepare == u"folder")
        QCOMPARE(::mkdir(native.constData(), 0700), 0);
    if (prepare == u"loose folder") {
        QCOMPARE(::mkdir(native.constData(), 0700), 0);
        QCOMPARE(::chmod(native.constData(), 0777), 0);
    }
    if (prepare == u"link") {
        QVERIFY(QDir().mkpath(mDir->filePath(u"elsewhere"_s)));
        QVERIFY(QFile::link(mDir->filePath(u"elsewhere"_s), privateFolder));
    }
    if (prepare == u"file")
        QVERIFY(QFile(privateFolder).open(QIODevice::WriteOnly));

    const QString folder = SingleInstance::runtimeFolder();
    if (!usable) {
        QCOMPARE(folder, QString());
        QCOMPARE(TNamedLock(mName).tryTake(), TNamedLock::TResult::Failed);
        return;
    }
    QCOMPARE(folder, fallback ? privateFolder + u'/' : runtime());
    if (fallback) {
        QVERIFY(S_ISDIR(modeOf(privateFolder)));
        QCOMPARE(modeOf(privateFolder) & 0777, mode_t(0700));
        QCOMPARE(ownerOf(privateFolder), geteuid());
    }
    TNamedLock lock(mName);
    QCOMPARE(lock.tryTake(), TNamedLock::TResult::Taken);
    QCOMPARE(lock.path(), folder + mName + u".lock"_s);
}

void TestSingleInstance::slotLayout_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("short") << "abc"_ba << "abc"_ba;
    QTest::newRow("code page bytes") << "Gr\xFC\xDF""e"_ba << "Gr\xFC\xDF""e"_ba;
    QTest::newRow("255 bytes") << QByteArray(255, 'm') << QByteArray(255, 'm');
    QTest::newRow("cut to 255") << QByteArray(255, 'k') + QByteArray(45, 'z') << QByteArray(255, 'k');
}

// Byte 0 is the length, the text follows; nothing else in the 256 bytes changes.
void TestSingleInstance::slotLayout()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, stored);
    TSharedSlot owner(slotName());
    QVERIFY(owner.create());
    const TRawSlot raw(slotName());
    QVERIFY(raw.isOpen());
    QCOMPARE(raw.size(), qint64(256));
    QCOMPARE(raw.bytes(), QByteArray(256, '\0'));
    TSharedSlot writer(slotName());
    QVERIFY(writer.open());
    writer.write(message);
    QVERIFY(!owner.isFree());
    QByteArray expected(256, '\0');
    expected[0] = char(stored.size());
    expected.replace(1, stored.size(), stored);
    QCOMPARE(raw.bytes(), expected);
    QCOMPARE(owner.take(), stored);
    QCOMPARE(raw.bytes().at(0), '\0');
    QVERIFY(writer.isFree());
}

void TestSingleInstance::slotLifecycle()
{
    TSharedSlot writer(slotName());
    QVERIFY(!writer.open()); // nobody owns one yet
    {
        TSharedSlot owner(slotName());
        QVERIFY(owner.create());
        QVERIFY(owner.isFree());
        QCOMPARE(owner.take(), QByteArray());
        TRawSlot(slotName()).put("from outside"_ba);
        QCOMPARE(owner.take(), "from outside"_ba);
        QCOMPARE(owner.take(), QByteArray()); // taking frees the slot
        // An owner that vanished without closing leaves its message behind; the next owner
        // does not take it for a new one.
        TRawSlot(slotName()).put("stale"_ba);
        TSharedSlot next(slotName());
        QVERIFY(next.create());
        QCOMPARE(next.take(), QByteArray());
    }
    QVERIFY(!writer.open()); // the owner's end removed the name

    // An owner whose name was taken over by another object leaves that object alone.
    TSharedSlot first(slotName());
    QVERIFY(first.create());
    TSharedSlot::removeName(slotName());
    TSharedSlot second(slotName());
    QVERIFY(second.create());
    first.close();
    QVERIFY(writer.open());
    writer.write("still there"_ba);
    QCOMPARE(second.take(), "still there"_ba);
}

void TestSingleInstance::handOver_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("received"); // the first instance's lines after "FIRST"
    const QString longText(300, u'x');
    const QString cut(255, u'x');
    QTest::newRow("no arguments") << QStringList() << QStringList{u"SHOW:"_s};
    QTest::newRow("three arguments, four messages")
        << QStringList{u"one"_s, u"two words"_s, u"three"_s}
        << QStringList{u"ARG:one"_s, u"ARG:two words"_s, u"ARG:three"_s, u"SHOW:one|two words|three"_s};
    QTest::newRow("argument cut to 255") << QStringList{longText} << QStringList{u"ARG:"_s + cut, u"SHOW:"_s + cut};
    QTest::newRow("code page text") << QStringList{u"Grüße"_s} << QStringList{u"ARG:Grüße"_s, u"SHOW:Grüße"_s};
    QTest::newRow("character outside the code page") << QStringList{u"Жx"_s} << QStringList{u"ARG:?x"_s, u"SHOW:?x"_s};
    QTest::newRow("/autoupdate only counts first")
        << QStringList{u"x"_s, u"/autoupdate"_s}
        << QStringList{u"ARG:x"_s, u"ARG:/autoupdate"_s, u"SHOW:x|/autoupdate"_s};
}

void TestSingleInstance::handOver()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, received);
    TProbe first(environment(), {});
    QVERIFY(first.waitForLines(1));
    QCOMPARE(first.lines(), QStringList{u"FIRST"_s});

    TProbe second(environment(), arguments);
    QVERIFY(second.endedQuietly());
    QVERIFY(first.waitForLines(1 + received.size()));
    QCOMPARE(first.lines().mid(1), received);

    QVERIFY(first.finish());
    QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.process().exitCode(), 0);
}

void TestSingleInstance::laterStartsDoNotMix()
{
    TProbe first(environment(), {});
    QVERIFY(first.waitForLines(1));
    TProbe second(environment(), {u"a"_s});
    QVERIFY(second.endedQuietly());
    QVERIFY(first.waitForLines(3));
    TProbe third(environment(), {u"b"_s, u"c"_s});
    QVERIFY(third.endedQuietly());
    QVERIFY(first.waitForLines(6));
    QCOMPARE(first.lines(), (QStringList{u"FIRST"_s, u"ARG:a"_s, u"SHOW:a"_s, u"ARG:b"_s, u"ARG:c"_s, u"SHOW:b|c"_s}));
    QVERIFY(first.finish());
}

void TestSingleInstance::receiverInThisProcess()
{
    QVERIFY(InstanceGuard({}));
    QVERIFY(InstanceGuard({})); // asking again changes nothing

    // What another start wrote is taken through the code page, once.
    TSharedSlot writer(slotName());
    QVERIFY(writer.open());
    writer.write("Gr\xFC\xDF""e"_ba);
    QCOMPARE(TakeInstanceMessage(), u"Grüße"_s);
    QCOMPARE(TakeInstanceMessage(), QString());

    {
        TInstanceMessages messages;
        QVERIFY(messages.isReceiving());
        QSignalSpy argumentSpy(&messages, &TInstanceMessages::argumentReceived);
        QSignalSpy showSpy(&messages, &TInstanceMessages::showMainFormRequested);
        // This process keeps its event loop running while the other start hands over: blocked,
        // it would let each message be overwritten by the next after about a second.
        TProbe second(environment(), {u"one"_s, u"two"_s});
        QTRY_COMPARE_WITH_TIMEOUT(showSpy.count(), 1, kWait);
        QVERIFY(second.endedQuietly());
        QCOMPARE(showSpy.at(0).at(0).toStringList(), (QStringList{u"one"_s, u"two"_s}));
        QCOMPARE(argumentSpy.count(), 2);
        QCOMPARE(argumentSpy.at(0).at(0).toString(), u"one"_s);
        QCOMPARE(argumentSpy.at(1).at(0).toString(), u"two"_s);
    }

    // Once this process lets go, the next start is the single instance.
    CloseInstance();
    QCOMPARE(TakeInstanceMessage(), QString());
    TProbe next(environment(), {});
    QVERIFY(next.waitForLines(1));
    QCOMPARE(next.lines(), QStringList{u"FIRST"_s});
    QVERIFY(!TInstanceMessages().isReceiving());
    QVERIFY(next.finish());
}

// Where no wake-up can be had (here the wake file's place is taken), the instance looks at the
// slot on a timer instead and still receives everything.
void TestSingleInstance::receiverWithoutWakeUps()
{
    QVERIFY(QDir().mkpath(runtime() + wakeName() + u".wake"_s));
    TProbe first(environment(), {});
    QVERIFY(first.waitForLines(1));
    TProbe second(environment(), {u"p"_s, u"q"_s});
    QVERIFY(second.endedQuietly());
    QVERIFY(first.waitForLines(4));
    QCOMPARE(first.lines(), (QStringList{u"FIRST"_s, u"ARG:p"_s, u"ARG:q"_s, u"SHOW:p|q"_s}));
    QVERIFY(first.finish());
}

void TestSingleInstance::killedInstanceBlocksNothing()
{
    TProbe killed(environment(), {});
    QVERIFY(killed.waitForLines(1));
    killed.crash();
    QCOMPARE(killed.process().exitStatus(), QProcess::CrashExit);
    QVERIFY(QFileInfo::exists(runtime() + mName + u".lock"_s)); // the file stays, its lock went
    {
        TSharedSlot leftover(slotName()); // the killed instance could not remove its slot
        QVERIFY(leftover.open());
        leftover.write("ShowMainForm"_ba);
    }

    TProbe next(environment(), {});
    QVERIFY(next.waitForLines(1));
    QCOMPARE(next.lines(), QStringList{u"FIRST"_s});
    TProbe second(environment(), {u"x"_s});
    QVERIFY(second.endedQuietly());
    QVERIFY(next.waitForLines(3));
    QCOMPARE(next.lines(), (QStringList{u"FIRST"_s, u"ARG:x"_s, u"SHOW:x"_s}));
    QVERIFY(next.finish());
}

// A program the instance starts (an opened file's viewer) must not carry its lock along.
void TestSingleInstance::startedProgramDoesNotKeepLock()
{
    QProcessEnvironment spawning = environment();
    spawning.insert(u"PROBE_SPAWN_CHILD"_s, u"1"_s);
    TProbe parent(spawning, {});
    QVERIFY(parent.waitForLines(2));
    QVERIFY(parent.lines().at(1).startsWith(u"CHILD:"_s));
    mChildPid = parent.lines().at(1).mid(6).toLongLong();
    QVERIFY(mChildPid > 0);
    parent.crash();

    TProbe next(environment(), {});
    QVERIFY(next.waitForLines(1));
    QCOMPARE(next.lines(), QStringList{u"FIRST"_s});
    QVERIFY(next.finish());
}

void TestSingleInstance::cleanEndRemovesSlot()
{
    TProbe first(environment(), {});
    QVERIFY(first.waitForLines(1));
    QVERIFY(TSharedSlot(slotName()).open());
    QVERIFY(first.finish());
    QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.process().exitCode(), 0);
    QVERIFY(!TSharedSlot(slotName()).open());
    QCOMPARE(TNamedLock(mName).tryTake(), TNamedLock::TResult::Taken);
}

void TestSingleInstance::autoUpdateWaitsForOldInstance()
{
    TProbe old(environment(), {});
    QVERIFY(old.waitForLines(1));
    TProbe updater(environment(), {u"/autoupdate"_s});
    // Give it time to find the old instance; it is still waiting then.
    QVERIFY(updater.stillRunningAfter(2000));
    QVERIFY(old.finish());
    QCOMPARE(old.lines(), QStringList{u"FIRST"_s}); // nothing was handed over

    QVERIFY(updater.waitForLines(1));
    QCOMPARE(updater.lines(), QStringList{u"FIRST"_s});
    TProbe second(environment(), {u"y"_s});
    QVERIFY(second.endedQuietly());
    QVERIFY(updater.waitForLines(3));
    QCOMPARE(updater.lines(), (QStringList{u"FIRST"_s, u"ARG:y"_s, u"SHOW:y"_s}));
    QVERIFY(updater.finish());
}

void TestSingleInstance::autoUpdateGivesUp()
{
    TProbe old(environment(), {});
    QVERIFY(old.waitForLines(1));
    QProcessEnvironment impatient = environment();
    impatient.insert(u"PROBE_AUTOUPDATE_LIMIT"_s, u"1500"_s);
    TProbe updater(impatient, {u"/autoupdate"_s});
    QVERIFY(updater.endedQuietly());
    QVERIFY(old.waitForLines(3));
    QCOMPARE(old.lines(), (QStringList{u"FIRST"_s, u"ARG:/autoupdate"_s, u"SHOW:/autoupdate"_s}));
    QVERIFY(old.finish());
}

void TestSingleInstance::autoUpdateWithoutInstance()
{
    TProbe updater(environment(), {u"/autoupdate"_s});
    QVERIFY(updater.waitForLines(1));
    QCOMPARE(updater.lines(), QStringList{u"FIRST"_s});
    QVERIFY(updater.finish());
}

// Without a runtime folder the lock goes into a private folder of the user's; the slot's name
// carries the user id, and both belong to the user alone.
void TestSingleInstance::namesArePerUser()
{
    const QString temp = mDir->filePath(u"tmp"_s);
    QVERIFY(QDir().mkpath(temp));
    QProcessEnvironment noRuntime = environment();
    noRuntime.remove(u"XDG_RUNTIME_DIR"_s);
    noRuntime.insert(u"TMPDIR"_s, temp);
    TProbe first(noRuntime, {});
    QVERIFY(first.waitForLines(1));

    const QString uid = QString::number(geteuid());
    const QString folder = temp + u"/pelora-"_s + uid;
    QVERIFY(S_ISDIR(modeOf(folder)));
    QCOMPARE(modeOf(folder) & 0777, mode_t(0700));
    QCOMPARE(ownerOf(folder), geteuid());
    const QString lockFile = folder + u'/' + mName + u".lock"_s;
    QCOMPARE(modeOf(lockFile) & 0777, mode_t(0600));
    QCOMPARE(ownerOf(lockFile), geteuid());
    QVERIFY(!QFileInfo::exists(runtime() + mName + u".lock"_s));

    QString slot;
    {
        const TScopedVariable tmpdir("TMPDIR", QFile::encodeName(temp));
        const TScopedVariable noRuntimeVariable("XDG_RUNTIME_DIR", QByteArray());
        slot = InstanceSlotName({});
    }
    QCOMPARE(slot.left(mName.size() + 9), mName + u"_Mapping."_s);
    const QByteArray systemName = SingleInstance::sharedMemoryName(slot);
    QCOMPARE(systemName, "/"_ba + slot.toLatin1() + "." + uid.toLatin1());
    const QString shared = u"/dev/shm"_s + QString::fromLatin1(systemName);
    QCOMPARE(modeOf(shared) & 0777, mode_t(0600));
    QCOMPARE(ownerOf(shared), geteuid());

    TProbe second(noRuntime, {u"z"_s});
    QVERIFY(second.endedQuietly());
    QVERIFY(first.waitForLines(3));
    QCOMPARE(first.lines(), (QStringList{u"FIRST"_s, u"ARG:z"_s, u"SHOW:z"_s}));
    QVERIFY(first.finish());
    QVERIFY(!QFileInfo::exists(shared));
}

// Two sessions (runtime folders), each with a data folder of its own: one ending leaves the
// other's slot alone, and a later start in the other session still reaches its instance.
void TestSingleInstance::sessionsKeepTheirOwnSlots()
{
    QVERIFY(QDir(mDir->path()).mkpath(u"run2"_s));
    QProcessEnvironment sessionA = environment();
    sessionA.insert(u"PROBE_DATA_FOLDER"_s, mDir->filePath(u"dataA"_s));
    QProcessEnvironment sessionB = environment();
    sessionB.insert(u"XDG_RUNTIME_DIR"_s, mDir->filePath(u"run2"_s) + u'/');
    sessionB.insert(u"PROBE_DATA_FOLDER"_s, mDir->filePath(u"dataB"_s));
    TProbe a(sessionA, {});
    QVERIFY(a.waitForLines(1));
    TProbe b(sessionB, {});
    QVERIFY(b.waitForLines(1));
    QVERIFY(a.finish());
    TProbe later(sessionB, {u"x"_s});
    QVERIFY(later.endedQuietly());
    QVERIFY(b.waitForLines(3));
    QCOMPARE(b.lines(), (QStringList{u"FIRST"_s, u"ARG:x"_s, u"SHOW:x"_s}));
    QVERIFY(b.finish());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "testSingleInstance.moc"
