// The log: line format, file names, named logs, the writer, appends from many threads, retries.

#include "infra/unitLog.h"

#include "platform/platformCodePage.h"
#include "platform/platformDateTime.h"
#include "platform/platformFolders.h"
#include "support/testSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using TestSupport::readFile;

namespace {

// An opener that fails a given number of times before it opens for real, counting its calls.
std::atomic<int> gOpenCalls{0};
// How many of the next opens fail before a real open succeeds. The tests set it before writing.
std::atomic<int> gFailuresLeft{0};

// Stands in for the log's file opener through SetLogFileOpener. It returns a descriptor, or -1
// with errno set. It appends and creates the file, with mode 0666 before the umask.
int countingOpener(const char* path)
{
    ++gOpenCalls;
    // fetch_sub returns the value it had before the decrement. With 2 failures, the first two
    // calls see 2 and 1 and fail, and the third sees 0 and opens. It is atomic because the opener
    // may be called from several threads.
    if (gFailuresLeft.fetch_sub(1) > 0) {
        // EACCES gives the failure a reason, as a refused real open would.
        errno = EACCES;
        return -1;
    }
    return open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

// Builds a TDateTime from calendar parts so the fixed clock and the time-stamp rows read as dates.
// Milliseconds default to zero.
TDateTime at(int year, int month, int day, int hour, int minute, int second, int msec = 0)
{
    return DateTime::Combine(DateTime::EncodeDate(year, month, day), DateTime::EncodeTime(hour, minute, second, msec));
}

// Returns 0 when stat fails. Comparing two inodes then shows whether the log wrote into the same
// file or replaced it.
quint64 inodeOf(const QString& path)
{
    struct stat info {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<quint64>(info.st_ino) : 0;
}

} // namespace

// Each test gets a fresh temporary folder and a reset log from init. The clock is fixed at
// 09-12-2024 18:55:01, so every expected line can be written out in full.
class TestLog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void userPartComesFromUserName();
    void lineFormat_data();
    void lineFormat();
    void timeStamp_data();
    void timeStamp();
    void linesAreAppendedToTheFileInPlace();
    void linesAreInTheAnsiCodePage();
    void dailyFileFollowsTheDate();
    void defaultLogPlace_data();
    void defaultLogPlace();
    void defaultLogKeepsItsFolderForABareName();
    void unconfiguredDefaultLogOpensNothing();

    void namedLog_data();
    void namedLog();
    void namedLogKeepsItsEarlierPlace();
    void namedLogWithoutKeyOrUnknownWritesNothing();
    void namedLogGoesToDefaultLogOnceConfigured();

    void logMessageNeedsAWriter();
    void configureDefaultLogInstallsTheWriter();
    void concurrentWritersLoseNoLineAndNeverInterleave();
    void openIsRetried_data();
    void openIsRetried();
    void finalizeStopsEveryWrite();

    void signalLineMatchesTheNormalLine_data();
    void signalLineMatchesTheNormalLine();
    void signalLineDate_data();
    void signalLineDate();
    void signalLineNeedsAPlace();

private:
    // A file in the current test's temporary folder.
    QString path(const QString& name) const { return mDir->filePath(name); }
    // Only plain files, sorted by name, so comparing with a QStringList does not depend on
    // directory order.
    QStringList files() const { return QDir(mDir->path()).entryList(QDir::Files, QDir::Name); }

    // Replaced in init for every test. The previous folder and its log files go with the old
    // object.
    std::unique_ptr<QTemporaryDir> mDir;
};

void TestLog::initTestCase()
{
    // The user part is fixed at the log's start, which is the first call below.
    qputenv("USER", "Ann");
    // Code page 1252 fixes the bytes expected in linesAreInTheAnsiCodePage. If it cannot be set,
    // the whole test case stops here.
    QVERIFY(CodePage::setAnsiCodePage(1252));
}

void TestLog::init()
{
    // Called before and after every test, so no default log, named log or writer set by one test
    // reaches the next.
    ResetLog();
    // Drops any countingOpener left by an earlier test.
    SetLogFileOpener(nullptr);
    gOpenCalls = 0;
    gFailuresLeft = 0;
    // Every line written is stamped from this clock unless a test moves it.
    Clock::setNow(at(2024, 12, 9, 18, 55, 1));
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mDir->isValid());
}

void TestLog::cleanup()
{
    ResetLog();
    SetLogFileOpener(nullptr);
    // Gives the real clock back once the test is over.
    Clock::useSystemClock();
}

void TestLog::userPartComesFromUserName()
{
    // The trailing space belongs to the user part. It is what separates "(Ann)" from the text in
    // every line that carries a user.
    QCOMPARE(LogUserPart(), u"(Ann) "_s);
}

// A daily log stamps only the time and puts the date, in parentheses, before the extension of the
// file name. Without the user part the stamp runs straight into the text. Every line ends in CR
// LF.
void TestLog::lineFormat_data()
{
    QTest::addColumn<bool>("daily");
    QTest::addColumn<bool>("withUser");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("with user") << false << true << u"assertions.dat"_s
                               << "09-12-2024 18:55:01(Ann) Update timeout\r\n"_ba;
    QTest::newRow("without user") << false << false << u"assertions.dat"_s
                                  << "09-12-2024 18:55:01Update timeout\r\n"_ba;
    QTest::newRow("daily with user") << true << true << u"assertions(09-12-2024).dat"_s
                                     << "18:55:01(Ann) Update timeout\r\n"_ba;
    QTest::newRow("daily without user") << true << false << u"assertions(09-12-2024).dat"_s
                                        << "18:55:01Update timeout\r\n"_ba;
}

void TestLog::lineFormat()
{
    QFETCH(bool, daily);
    QFETCH(bool, withUser);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, line);
    SetDefaultLog(path(u"assertions.dat"_s), daily, withUser);
    QCOMPARE(DefaultLogFile(), path(fileName));
    WriteDefaultLog(u"Update timeout"_s);
    // Exactly one file is created, under the expected name.
    QCOMPARE(files(), QStringList{fileName});
    QCOMPARE(readFile(path(fileName)), line);
}

void TestLog::timeStamp_data()
{
    // TDateTime is a double, so rows can also give values that are not finite or are far out of
    // range. For those both stamps must be empty.
    QTest::addColumn<double>("time");
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("daily");
    QTest::newRow("padded") << at(2024, 1, 2, 3, 4, 5) << u"02-01-2024 03:04:05"_s << u"03:04:05"_s;
    QTest::newRow("last second") << at(2024, 12, 31, 23, 59, 59) << u"31-12-2024 23:59:59"_s << u"23:59:59"_s;
    // Milliseconds that round to the next day belong to it, date and time alike.
    QTest::newRow("rounds into next day") << at(2024, 12, 9, 0, 0, 0) - 0.0000000005 << u"09-12-2024 00:00:00"_s
                                          << u"00:00:00"_s;
    QTest::newRow("first year") << at(1, 1, 1, 0, 0, 0) << u"01-01-0001 00:00:00"_s << u"00:00:00"_s;
    QTest::newRow("before 1900") << at(1850, 6, 15, 12, 30, 45) << u"15-06-1850 12:30:45"_s << u"12:30:45"_s;
    QTest::newRow("past 9999") << 3.0e6 << QString() << QString();
    QTest::newRow("not a number") << std::nan("") << QString() << QString();
    QTest::newRow("infinite") << HUGE_VAL << QString() << QString();
}

void TestLog::timeStamp()
{
    QFETCH(double, time);
    QFETCH(QString, full);
    QFETCH(QString, daily);
    // Each row is checked in both the full form and the daily, time-only form.
    QCOMPARE(LogTimeStamp(time, false), full);
    QCOMPARE(LogTimeStamp(time, true), daily);
}

void TestLog::linesAreAppendedToTheFileInPlace()
{
    const QString file = path(u"assertions.dat"_s);
    // Text already in the file must stay ahead of the new lines.
    TestSupport::writeFile(file, "earlier line\r\n"_ba);
    // Taken before the log first opens the file.
    const quint64 inode = inodeOf(file);
    SetDefaultLog(file, false, true);
    WriteDefaultLog(u"first"_s);
    // Each line takes the clock at the moment it is written, not when the log was configured.
    Clock::setNow(at(2024, 12, 9, 18, 56, 0));
    WriteDefaultLog(u"second"_s);
    QCOMPARE(readFile(file), "earlier line\r\n"
                             "09-12-2024 18:55:01(Ann) first\r\n"
                             "09-12-2024 18:56:00(Ann) second\r\n"_ba);
    // Appended to, never replaced: a reader holding the file keeps seeing new lines.
    QCOMPARE(inodeOf(file), inode);
}

void TestLog::linesAreInTheAnsiCodePage()
{
    SetDefaultLog(path(u"assertions.dat"_s), false, false);
    WriteDefaultLog(u"Caf\u00e9 \u00dcber \u20ac \u0416"_s);
    // In 1252, é, Ü and € become single bytes, and Ж, which 1252 lacks, becomes "?". The literal
    // is split after \xdc because otherwise the hex escape would swallow the following "b".
    QCOMPARE(readFile(path(u"assertions.dat"_s)), "09-12-2024 18:55:01Caf\xe9 \xdc" "ber \x80 ?\r\n"_ba);
}

// The daily file name is taken from the clock at each write. Crossing midnight starts a second
// file, and the first one keeps its line.
void TestLog::dailyFileFollowsTheDate()
{
    SetDefaultLog(path(u"assertions.dat"_s), true, true);
    Clock::setNow(at(2024, 12, 9, 23, 59, 59));
    WriteDefaultLog(u"late"_s);
    Clock::setNow(at(2024, 12, 10, 0, 0, 1));
    QCOMPARE(DefaultLogFile(), path(u"assertions(10-12-2024).dat"_s));
    WriteDefaultLog(u"early"_s);
    QCOMPARE(files(), (QStringList{u"assertions(09-12-2024).dat"_s, u"assertions(10-12-2024).dat"_s}));
    QCOMPARE(readFile(path(u"assertions(09-12-2024).dat"_s)), "23:59:59(Ann) late\r\n"_ba);
    QCOMPARE(readFile(path(u"assertions(10-12-2024).dat"_s)), "00:00:01(Ann) early\r\n"_ba);
}

void TestLog::defaultLogPlace_data()
{
    QTest::addColumn<QString>("given");    // relative to the temporary folder unless "bare"
    QTest::addColumn<QString>("expected"); // likewise; "program:" means the program folder
    QTest::newRow("plain") << u"assertions.dat"_s << u"assertions.dat"_s;
    QTest::newRow("folders are created") << u"a/b/c/log.txt"_s << u"a/b/c/log.txt"_s;
    QTest::newRow("last dot starts the extension") << u"my.log.txt"_s << u"my.log.txt"_s;
    QTest::newRow("no extension") << u"journal"_s << u"journal"_s;
    QTest::newRow("folder under a file") << u"file.txt/sub/x.log"_s << u"program:x.log"_s;
    QTest::newRow("bare name at start") << u"bare:x.log"_s << u"program:x.log"_s;
}

void TestLog::defaultLogPlace()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    // This regular file is what makes the "folder under a file" row impossible to create.
    TestSupport::writeFile(path(u"file.txt"_s), "not a folder"_ba);
    const QString program = Folders::executableFolder();
    // "bare:" is stripped, so the name reaches SetDefaultLog without any folder.
    SetDefaultLog(given.startsWith(u"bare:"_s) ? given.mid(5) : path(given), false, true);
    // Only the place is checked: nothing may be written into the program folder.
    QCOMPARE(DefaultLogFile(), expected.startsWith(u"program:"_s) ? program + expected.mid(8) : path(expected));
    // The folder already exists right after configuration, before anything has been written.
    QVERIFY(QFileInfo(DefaultLogFile()).absoluteDir().exists());
}

void TestLog::defaultLogKeepsItsFolderForABareName()
{
    // A bare name given after a full path keeps the earlier folder "logs". The daily and user
    // flags still come from the later call: the file is dated, and the line has no user part.
    SetDefaultLog(path(u"logs/assertions.dat"_s), false, true);
    SetDefaultLog(u"other.log"_s, true, false);
    QCOMPARE(DefaultLogFile(), path(u"logs/other(09-12-2024).log"_s));
    WriteDefaultLog(u"moved"_s);
    QCOMPARE(readFile(path(u"logs/other(09-12-2024).log"_s)), "18:55:01moved\r\n"_ba);
}

// With no place configured, neither a direct write nor LogMessage through the installed writer
// reaches the opener.
void TestLog::unconfiguredDefaultLogOpensNothing()
{
    SetLogFileOpener(&countingOpener);
    QCOMPARE(DefaultLogFile(), QString());
    WriteDefaultLog(u"nowhere"_s);
    SetLogWriter(&WriteDefaultLog);
    LogMessage(u"nowhere"_s);
    QCOMPARE(gOpenCalls.load(), 0);
}

void TestLog::namedLog_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("place"); // relative to the temporary folder
    QTest::addColumn<bool>("daily");
    QTest::addColumn<QString>("writeAs");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("line");
    // An empty place means folder only, and the file is named after the log. A given file name
    // replaces it. Lookups go by the base name without folder or extension, so
    // "elsewhere/messages.dat" reaches the log set up as "some/where/messages.log". With no
    // extension, the date is appended at the end.
    QTest::newRow("folder only") << u"messages.log"_s << u""_s << true << u"messages.log"_s
                                 << u"messages(09-12-2024).log"_s << "18:55:01(Ann) ShowError: OK\r\n"_ba;
    QTest::newRow("not daily") << u"messages.log"_s << u""_s << false << u"messages.log"_s << u"messages.log"_s
                               << "09-12-2024 18:55:01(Ann) ShowError: OK\r\n"_ba;
    QTest::newRow("own file name") << u"messages.log"_s << u"journal.txt"_s << true << u"messages.log"_s
                                   << u"journal(09-12-2024).txt"_s << "18:55:01(Ann) ShowError: OK\r\n"_ba;
    QTest::newRow("key ignores folder and extension") << u"some/where/messages.log"_s << u""_s << true
                                                      << u"elsewhere/messages.dat"_s
                                                      << u"messages(09-12-2024).log"_s
                                                      << "18:55:01(Ann) ShowError: OK\r\n"_ba;
    QTest::newRow("name without extension") << u"messages"_s << u""_s << true << u"messages"_s
                                            << u"messages(09-12-2024)"_s << "18:55:01(Ann) ShowError: OK\r\n"_ba;
}

void TestLog::namedLog()
{
    QFETCH(QString, name);
    QFETCH(QString, place);
    QFETCH(bool, daily);
    QFETCH(QString, writeAs);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, line);
    // The separator is always added, so an empty place yields a folder path ending in "/".
    SetNamedLog(name, daily, true, mDir->path() + u'/' + place);
    QCOMPARE(NamedLogFile(writeAs), path(fileName));
    WriteNamedLog(writeAs, u"ShowError: OK"_s);
    QCOMPARE(files(), QStringList{fileName});
    QCOMPARE(readFile(path(fileName)), line);
}

void TestLog::namedLogKeepsItsEarlierPlace()
{
    SetNamedLog(u"messages.log"_s, true, true, path(u"journal.txt"_s));
    // The second call gives no place, so journal.txt stays. Its flags do apply: the line is
    // undated in the file name and carries no user part.
    SetNamedLog(u"messages.log"_s, false, false);
    QCOMPARE(NamedLogFile(u"messages"_s), path(u"journal.txt"_s));
    WriteNamedLog(u"messages"_s, u"plain"_s);
    QCOMPARE(readFile(path(u"journal.txt"_s)), "09-12-2024 18:55:01plain\r\n"_ba);
}

void TestLog::namedLogWithoutKeyOrUnknownWritesNothing()
{
    SetLogFileOpener(&countingOpener);
    // ".log" has nothing left once the extension is removed, so no log is registered and nothing
    // can be opened for it.
    SetNamedLog(u".log"_s, true, true, path(u"dot.log"_s));
    QCOMPARE(NamedLogFile(u".log"_s), QString());
    WriteNamedLog(u".log"_s, u"no key"_s);
    SetNamedLog(u"messages.log"_s, true, true, mDir->path() + u'/');
    WriteNamedLog(u"unknown.log"_s, u"no such log"_s);
    QCOMPARE(NamedLogFile(u"unknown.log"_s), QString());
    QCOMPARE(gOpenCalls.load(), 0);
    QCOMPARE(files(), QStringList());
}

// Once a default log exists, named-log lines go into it, in its undated, with-user format. The
// line written before stays in the named file.
void TestLog::namedLogGoesToDefaultLogOnceConfigured()
{
    SetNamedLog(u"messages.log"_s, true, true, mDir->path() + u'/');
    WriteNamedLog(u"messages.log"_s, u"before"_s);
    SetDefaultLog(path(u"assertions.dat"_s), false, true);
    WriteNamedLog(u"messages.log"_s, u"ShowError: msgEmptyUserName"_s);
    WriteNamedLog(u"messages.log"_s, u"ShowError: OK"_s);
    QCOMPARE(readFile(path(u"messages(09-12-2024).log"_s)), "18:55:01(Ann) before\r\n"_ba);
    QCOMPARE(readFile(path(u"assertions.dat"_s)), "09-12-2024 18:55:01(Ann) ShowError: msgEmptyUserName\r\n"
                                                  "09-12-2024 18:55:01(Ann) ShowError: OK\r\n"_ba);
}

void TestLog::logMessageNeedsAWriter()
{
    const QString file = path(u"assertions.dat"_s);
    SetDefaultLog(file, false, true);
    // LogMessage hands its text to the installed writer. Before any writer is installed, the text
    // is dropped and no file is created.
    LogMessage(u"dropped before"_s);
    QVERIFY(!QFileInfo::exists(file));
    SetLogWriter(&WriteDefaultLog);
    QVERIFY(CurrentLogWriter() == &WriteDefaultLog);
    LogMessage(u"kept"_s);
    SetLogWriter(nullptr);
    LogMessage(u"dropped after"_s);
    QCOMPARE(readFile(file), "09-12-2024 18:55:01(Ann) kept\r\n"_ba);
}

void TestLog::configureDefaultLogInstallsTheWriter()
{
    // This creates the missing "user" folder and installs the writer: LogMessage below works
    // without SetLogWriter, in the undated format with the user part.
    ConfigureDefaultLog(path(u"user/assertions.dat"_s));
    QCOMPARE(DefaultLogFile(), path(u"user/assertions.dat"_s));
    LogMessage(u"Update timeout"_s);
    QCOMPARE(readFile(path(u"user/assertions.dat"_s)), "09-12-2024 18:55:01(Ann) Update timeout\r\n"_ba);
}

// 8 threads write 250 lines each, cycling through the three entry points. The default log is
// configured, so named-log lines end up there too. All 2000 lines must land in assertions.dat,
// each whole and in its thread's order.
void TestLog::concurrentWritersLoseNoLineAndNeverInterleave()
{
    constexpr int kThreads = 8;
    constexpr int kLines = 250;
    const QString file = path(u"assertions.dat"_s);
    ConfigureDefaultLog(file);
    SetNamedLog(u"messages.log"_s, true, true, mDir->path() + u'/');
    // 300 characters make each line long enough that any interleaving would break the pattern.
    const QString padding(300, u'x');
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(QThread::create([t, padding] {
            for (int i = 0; i < kLines; ++i) {
                const QString text = u"thread %1 line %2 "_s.arg(t).arg(i) + padding;
                switch (i % 3) {
                case 0:
                    LogMessage(text);
                    break;
                case 1:
                    WriteDefaultLog(text);
                    break;
                default:
                    WriteNamedLog(u"messages.log"_s, text);
                    break;
                }
            }
        }));
    }
    for (const auto& thread : threads)
        thread->start();
    for (const auto& thread : threads)
        QVERIFY(thread->wait());

    const QByteArray bytes = readFile(file);
    QVERIFY(bytes.endsWith("\r\n"));
    // Dropping the final "\n" keeps split from producing an empty last element. Each element keeps
    // its "\r", which the pattern matches at its end.
    const QList<QByteArray> lines = bytes.chopped(1).split('\n');
    QCOMPARE(lines.size(), kThreads * kLines);
    // A single \d for the thread number holds only while kThreads stays at ten or below.
    const QRegularExpression pattern(u"^09-12-2024 18:55:01\\(Ann\\) thread (\\d) line (\\d+) x{300}\r$"_s);
    QSet<QString> seen;
    // For each thread, the index its next line must carry.
    QList<int> nextLine(kThreads, 0);
    for (const QByteArray& line : lines) {
        const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(line));
        QVERIFY2(match.hasMatch(), line.left(80).constData());
        const int t = match.captured(1).toInt();
        const int i = match.captured(2).toInt();
        // Each thread's lines keep their order.
        QCOMPARE(i, nextLine[t]);
        ++nextLine[t];
        // Thread and line together form a key, so a repeated line shrinks the count checked below.
        seen.insert(match.captured(1) + u'/' + match.captured(2));
    }
    QCOMPARE(seen.size(), kThreads * kLines);
    QCOMPARE(files(), QStringList{u"assertions.dat"_s});
}

void TestLog::openIsRetried_data()
{
    // Each line gets at most 10 open attempts. With 9 failures, the tenth attempt opens. With 10,
    // or with 1000, all ten fail, the opener is called exactly 10 times, and the line is not
    // written.
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<bool>("written");
    QTest::newRow("opens at once") << 0 << 1 << true;
    QTest::newRow("second attempt") << 1 << 2 << true;
    QTest::newRow("last attempt") << 9 << 10 << true;
    QTest::newRow("ten failures") << 10 << 10 << false;
    QTest::newRow("never opens") << 1000 << 10 << false;
}

void TestLog::openIsRetried()
{
    QFETCH(int, failures);
    QFETCH(int, attempts);
    QFETCH(bool, written);
    const QString file = path(u"assertions.dat"_s);
    SetDefaultLog(file, false, true);
    SetLogFileOpener(&countingOpener);
    gFailuresLeft = failures;
    WriteDefaultLog(u"persistent"_s);
    QCOMPARE(gOpenCalls.load(), attempts);
    QCOMPARE(readFile(file), written ? "09-12-2024 18:55:01(Ann) persistent\r\n"_ba : QByteArray());
    // The next line starts its attempts afresh.
    gOpenCalls = 0;
    gFailuresLeft = 0;
    WriteDefaultLog(u"next"_s);
    QCOMPARE(gOpenCalls.load(), 1);
    QVERIFY(readFile(file).endsWith("(Ann) next\r\n"));
}

void TestLog::finalizeStopsEveryWrite()
{
    const QString file = path(u"assertions.dat"_s);
    ConfigureDefaultLog(file);
    SetNamedLog(u"messages.log"_s, true, true, mDir->path() + u'/');
    LogMessage(u"before"_s);
    // After this, every entry point writes nothing, the signal path included, and the named log no
    // longer reports a file.
    FinalizeLog();
    LogMessage(u"after"_s);
    WriteDefaultLog(u"after"_s);
    WriteNamedLog(u"messages.log"_s, u"after"_s);
    WriteDefaultLogFromSignal("after");
    QCOMPARE(NamedLogFile(u"messages.log"_s), QString());
    QCOMPARE(readFile(file), "09-12-2024 18:55:01(Ann) before\r\n"_ba);
    QCOMPARE(files(), QStringList{u"assertions.dat"_s});
}

void TestLog::signalLineMatchesTheNormalLine_data()
{
    QTest::addColumn<bool>("daily");
    QTest::addColumn<bool>("withUser");
    QTest::addColumn<QString>("fileName");
    // The pattern allows any last digit of the seconds.
    QTest::addColumn<QString>("pattern");
    QTest::newRow("with user") << false << true << u"assertions.dat"_s
                               << u"^09-12-2024 18:55:0\\d\\(Ann\\) Access violation\\[00000010\\]\r\n$"_s;
    QTest::newRow("without user") << false << false << u"assertions.dat"_s
                                  << u"^09-12-2024 18:55:0\\dAccess violation\\[00000010\\]\r\n$"_s;
    QTest::newRow("daily") << true << true << u"assertions(09-12-2024).dat"_s
                           << u"^18:55:0\\d\\(Ann\\) Access violation\\[00000010\\]\r\n$"_s;
}

void TestLog::signalLineMatchesTheNormalLine()
{
    QFETCH(bool, daily);
    QFETCH(bool, withUser);
    QFETCH(QString, fileName);
    QFETCH(QString, pattern);
    SetDefaultLog(path(u"assertions.dat"_s), daily, withUser);
    // The handler's clock runs on from the clock of the last line, so only the seconds may differ.
    WriteDefaultLogFromSignal("Access violation[00000010]");
    QCOMPARE(files(), QStringList{fileName});
    const QString line = QString::fromLatin1(readFile(path(fileName)));
    QVERIFY2(QRegularExpression(pattern).match(line).hasMatch(), qPrintable(line));
}

void TestLog::signalLineDate_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<QString>("date");
    // Dates chosen around the leap-year rules (2024, 2100, 2000), the Unix epoch and 1900. Noon
    // keeps a few seconds of drift from changing the day.
    QTest::newRow("leap day") << at(2024, 2, 29, 12, 0, 0) << u"29-02-2024"_s;
    QTest::newRow("not a leap year") << at(2100, 3, 1, 12, 0, 0) << u"01-03-2100"_s;
    QTest::newRow("year 2000") << at(2000, 12, 31, 12, 0, 0) << u"31-12-2000"_s;
    QTest::newRow("unix epoch") << at(1970, 1, 1, 12, 0, 0) << u"01-01-1970"_s;
    QTest::newRow("before the epoch") << at(1969, 12, 31, 12, 0, 0) << u"31-12-1969"_s;
    QTest::newRow("before 1900") << at(1899, 12, 29, 12, 0, 0) << u"29-12-1899"_s;
}

void TestLog::signalLineDate()
{
    QFETCH(double, time);
    QFETCH(QString, date);
    // Set before the log is configured, so both the daily file name and the line come from this
    // date.
    Clock::setNow(time);
    SetDefaultLog(path(u"assertions.dat"_s), true, false);
    WriteDefaultLogFromSignal("fault");
    const QString fileName = u"assertions("_s + date + u").dat"_s;
    QCOMPARE(files(), QStringList{fileName});
    const QString line = QString::fromLatin1(readFile(path(fileName)));
    QVERIFY2(QRegularExpression(u"^12:00:0\\dfault\r\n$"_s).match(line).hasMatch(), qPrintable(line));
}

void TestLog::signalLineNeedsAPlace()
{
    SetLogFileOpener(&countingOpener);
    // With no log place configured, the signal path does not open anything.
    WriteDefaultLogFromSignal("fault");
    QCOMPARE(gOpenCalls.load(), 0);
}

QTEST_GUILESS_MAIN(TestLog)
#include "testLog.moc"
