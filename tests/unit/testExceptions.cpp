// Fault reports: status texts, the call-stack text, guarded calls that go on after a fault, and
// real faults in a child process (this executable started again with "--fault-child").

#include "infra/unitExceptions.h"

#include "infra/unitLog.h"
#include "platform/platformDateTime.h"
#include "support/testSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cfenv>
#include <csignal>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// The divisor, the bad address and the sinks are volatile globals, so the compiler can neither
// fold the division nor drop the store. Each fault therefore happens at run time, inside the named
// function.
volatile int gNumerator = 7;
volatile int gZero = 0;
volatile int gSink = 0;
volatile double gFloatZero = 0.0;
volatile double gFloatSink = 0.0;
volatile quintptr gBadAddress = 16; // never mapped

// The sanitizers would stop the faults below before the processor raises them.
#define PELORA_REAL_FAULT __attribute__((no_sanitize("undefined", "address")))

// Kept out of line so the faulting instruction lies in this function's own code. The tests check
// that the first address of a report falls inside it.
Q_NEVER_INLINE PELORA_REAL_FAULT void divideByZero()
{
    gSink = gNumerator / gZero;
}

// The increment after the call stops the call from becoming a tail jump. A real return address
// into this function stays on the stack and shows up as the report's second address.
Q_NEVER_INLINE void callDivideByZero()
{
    divideByZero();
    gSink = gSink + 1;
}

// Like divideByZero: out of line, so the faulting store's address lies inside this function.
Q_NEVER_INLINE PELORA_REAL_FAULT void writeToBadAddress()
{
    *reinterpret_cast<volatile int*>(gBadAddress) = 1;
}

// The increment after the call keeps a return address into this function on the stack.
Q_NEVER_INLINE void callWriteToBadAddress()
{
    writeToBadAddress();
    gSink = gSink + 1;
}

// Each level holds a 512-byte volatile array and adds frame[0] after the recursive call. That
// keeps the recursion from becoming a loop or tail call, so every level uses up more stack until
// the child process faults.
Q_NEVER_INLINE int recurseForever(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == -1) // never: keeps the call from being a loop
        return 0;
    return recurseForever(depth + 1) + frame[0];
}

// The increment after CallStackText keeps this a real frame. The test expects the stack text to
// start with an address inside this function, so CallStackText's own frame is not in the text.
Q_NEVER_INLINE QString callCallStackText()
{
    QString text = CallStackText();
    gSink = gSink + 1;
    return text;
}

// A second real frame, so the test can also check that the text's second address lies in this
// function.
Q_NEVER_INLINE QString callCallCallStackText()
{
    QString text = callCallStackText();
    gSink = gSink + 1;
    return text;
}

template <typename Function>
quint64 startOf(Function* function)
{
    // The function pointer becomes a plain integer so it can be compared with the addresses parsed
    // from the reports.
    return reinterpret_cast<quintptr>(function);
}

// Whether an address lies in a function's code: at or after its start, within a few KiB
// (instrumented builds make functions long), and no other function of this test or of the
// reporter starts between the two.
template <typename Function>
bool inside(quint64 address, Function* function)
{
    const quint64 start = startOf(function);
    // Only the first 4096 bytes after the start count. An address below the start can never be
    // inside the function.
    if (address < start || address >= start + 4096)
        return false;
    // If any other known function starts after this one and at or before the address, the address
    // belongs to that later function. Example: start 0x1000, address 0x1200, another function at
    // 0x1100, so the result is false.
    const quint64 known[] = {startOf(&divideByZero),      startOf(&callDivideByZero),
                             startOf(&writeToBadAddress), startOf(&callWriteToBadAddress),
                             startOf(&callCallStackText), startOf(&callCallCallStackText),
                             startOf(&CallStackText),     startOf(static_cast<bool (*)(void (*)(void*), void*)>(&CallGuarded))};
    for (const quint64 other : known) {
        if (other > start && other <= address)
            return false;
    }
    return true;
}

// Splits a text like "0000ABCD, 0000EF01" at ", " and reads each part as hex. A part that is not
// hex gives 0, because toULongLong returns 0 on failure.
QList<quint64> addressesOf(const QString& bracketed)
{
    QList<quint64> result;
    for (const QString& part : bracketed.split(u", "_s))
        result.append(part.toULongLong(nullptr, 16));
    return result;
}

// A report: name, "[", addresses of at least 8 upper-case hex digits separated by ", ", "]".
const QRegularExpression kReport(u"^(.*)\\[([0-9A-F]{8,}(?:, [0-9A-F]{8,}){0,7})\\]$"_s);

// Captured reports are shared between captureWriter and the test body, so both reach gCaptured
// only under this lock.
QMutex gCapturedLock;
QStringList gCaptured;

// Installed as the log writer in init(). Each call appends one whole report text.
void captureWriter(const QString& text)
{
    QMutexLocker lock(&gCapturedLock);
    gCaptured.append(text);
}

QStringList captured()
{
    QMutexLocker lock(&gCapturedLock);
    // Returns a copy, so a test compares a snapshot that later reports cannot change.
    return gCaptured;
}

// The child's part: set up the log and the hook as the program does, then fault as told.
int runFaultChild(const QByteArray& scenario, const QString& logPath)
{
    // A crash on purpose needs no core file.
    prctl(PR_SET_DUMPABLE, 0);
    // A zero limit for both soft and hard core size, so the deliberate crash leaves no core file.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    // The "no-writer" scenario sets the log with SetDefaultLog instead of ConfigureDefaultLog. The
    // parent then expects a SIGSEGV crash and no log file at all.
    if (scenario == "no-writer")
        SetDefaultLog(logPath, false, true);
    else
        ConfigureDefaultLog(logPath);
    // SIGINT is ignored before the hook is installed. The parent expects the child to run on with
    // no report, only the "after" line.
    if (scenario == "interrupt-ignored")
        signal(SIGINT, SIG_IGN);
    // The hook goes in after the log is set up, so a report has a log to land in.
    InstallExceptionHook();

    if (scenario == "divide-guarded") {
        // A fault inside the guard makes CallGuarded return false, and the child logs "after:
        // recovered". This is the only line the parent accepts after the report.
        const bool completed = CallGuarded([] { callDivideByZero(); });
        LogMessage(completed ? u"after: completed"_s : u"after: recovered"_s);
    } else if (scenario == "segv-guarded") {
        const bool completed = CallGuarded([] { callWriteToBadAddress(); });
        LogMessage(completed ? u"after: completed"_s : u"after: recovered"_s);
    } else if (scenario == "float-guarded") {
        // Enabling the divide-by-zero trap makes 1.0 / 0.0 raise SIGFPE instead of giving
        // infinity. Afterwards all traps are turned off and the flags cleared, so no later float
        // code traps.
        feenableexcept(FE_DIVBYZERO);
        const bool completed = CallGuarded([] { gFloatSink = 1.0 / gFloatZero; });
        fedisableexcept(FE_ALL_EXCEPT);
        feclearexcept(FE_ALL_EXCEPT);
        LogMessage(completed ? u"after: completed"_s : u"after: recovered"_s);
    } else if (scenario == "language-exception") {
        try {
            // The C++ exception passes through CallGuarded to the catch below. The parent expects
            // no report, only "after: recovered".
            CallGuarded([] { throw std::runtime_error("'x' is not a valid integer value"); });
        } catch (const std::runtime_error&) {
            LogMessage(u"after: recovered"_s);
        }
    } else if (scenario == "segv" || scenario == "no-writer") {
        // An unguarded fault: the child writes its report and then ends by SIGSEGV, so no "after"
        // line is written.
        callWriteToBadAddress();
    } else if (scenario == "stack-overflow") {
        gSink = recurseForever(0);
    } else if (scenario == "illegal") {
        // The parent expects this to end the child by SIGILL, after a report whose name is empty.
        __builtin_trap();
    } else if (scenario == "interrupt" || scenario == "interrupt-ignored") {
        // With the hook, the child expects a "Control-C exit" report and an end by SIGINT. With
        // SIGINT ignored, execution reaches the LogMessage below.
        raise(SIGINT);
        LogMessage(u"after: recovered"_s);
    } else {
        // An unknown scenario exits with 2, which the parent's exit-code check rejects.
        return 2;
    }
    // Reached only when the child survived its scenario.
    RemoveExceptionHook();
    return 0;
}

} // namespace

// Each test runs with the hook installed and a capturing writer. Real crashes run in a child
// process so that they do not end the test run.
class TestExceptions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void statusText_data();
    void statusText();
    void callStackTextStartsInTheCaller();

    void guardedFaultIsReportedAndGoesOn_data();
    void guardedFaultIsReportedAndGoesOn();
    void guardedCallWithoutFaultReportsNothing();
    void languageExceptionPassesUnreported();
    void nestedGuardsRecoverToTheInnermost();
    void guardedFaultWithoutWriterWritesNothing();
    void guardedFaultLandsInTheDefaultLog();
    void removingTheHookRestoresTheHandlers();

    void faultInChildProcess_data();
    void faultInChildProcess();

private:
    // Replaced in every init(), so each test writes into a fresh folder. The old QTemporaryDir
    // deletes its folder when it is destroyed.
    std::unique_ptr<QTemporaryDir> mDir;
};

void TestExceptions::initTestCase()
{
    // A fixed user name, so log lines carry a known name in parentheses. The child gets the same
    // value through its environment.
    qputenv("USER", "Ann");
}

void TestExceptions::init()
{
    // Order matters: the log is reset and the captured list cleared before the hook and the
    // capturing writer go in, so no report from an earlier test remains.
    ResetLog();
    {
        QMutexLocker lock(&gCapturedLock);
        gCaptured.clear();
    }
    InstallExceptionHook();
    SetLogWriter(&captureWriter);
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mDir->isValid());
}

void TestExceptions::cleanup()
{
    // Undoes init() and any Clock::setNow from a test, so the next test starts with the system
    // clock and no hook.
    RemoveExceptionHook();
    ResetLog();
    Clock::useSystemClock();
}

void TestExceptions::statusText_data()
{
    // Rows expecting QString() are signal/code pairs for which FaultStatusText is expected to give
    // no text.
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("stackOverflow");
    QTest::addColumn<QString>("text");
    QTest::newRow("segv") << SIGSEGV << int(SEGV_MAPERR) << false << u"Access violation"_s;
    QTest::newRow("segv access") << SIGSEGV << int(SEGV_ACCERR) << false << u"Access violation"_s;
    // The same signal and code as the first row, but the stack-overflow flag turns "Access
    // violation" into "Stack overflow".
    QTest::newRow("segv at the stack") << SIGSEGV << int(SEGV_MAPERR) << true << u"Stack overflow"_s;
    QTest::newRow("bus error") << SIGBUS << int(BUS_ADRERR) << false << u"Access violation"_s;
    QTest::newRow("bus misaligned") << SIGBUS << int(BUS_ADRALN) << false << QString();
    QTest::newRow("integer divide") << SIGFPE << int(FPE_INTDIV) << false << u"Devision by zero"_s;
    QTest::newRow("integer overflow") << SIGFPE << int(FPE_INTOVF) << false << u"Integer overflow"_s;
    QTest::newRow("float divide") << SIGFPE << int(FPE_FLTDIV) << false << u"Float devision by zero"_s;
    QTest::newRow("float overflow") << SIGFPE << int(FPE_FLTOVF) << false << u"Float overflow"_s;
    QTest::newRow("float underflow") << SIGFPE << int(FPE_FLTUND) << false << u"Float underflow"_s;
    QTest::newRow("float inexact") << SIGFPE << int(FPE_FLTRES) << false << u"Float inexact result"_s;
    QTest::newRow("float invalid") << SIGFPE << int(FPE_FLTINV) << false << u"Float invalid operation"_s;
    QTest::newRow("subscript") << SIGFPE << int(FPE_FLTSUB) << false << u"Array bounds exceeded"_s;
    // SIGFPE with SI_USER gives no text. The code, not just the signal, picks the text.
    QTest::newRow("fpe sent by kill") << SIGFPE << int(SI_USER) << false << QString();
    QTest::newRow("privileged opcode") << SIGILL << int(ILL_PRVOPC) << false << u"Priveleged instruction"_s;
    QTest::newRow("privileged register") << SIGILL << int(ILL_PRVREG) << false << u"Priveleged instruction"_s;
    QTest::newRow("illegal opcode") << SIGILL << int(ILL_ILLOPC) << false << QString();
    QTest::newRow("interrupt") << SIGINT << int(SI_USER) << false << u"Control-C exit"_s;
    QTest::newRow("other signal") << SIGTERM << 0 << false << QString();
}

void TestExceptions::statusText()
{
    QFETCH(int, signal);
    QFETCH(int, code);
    QFETCH(bool, stackOverflow);
    QFETCH(QString, text);
    // FaultStatusText returns Latin-1 characters, which are converted before comparing.
    QCOMPARE(QString::fromLatin1(FaultStatusText(signal, code, stackOverflow)), text);
}

void TestExceptions::callStackTextStartsInTheCaller()
{
    const QString text = callCallCallStackText();
    // Between 2 and 7 comma-separated hex addresses of at least 8 digits each.
    const QRegularExpressionMatch match = QRegularExpression(u"^[0-9A-F]{8,}(?:, [0-9A-F]{8,}){1,6}$"_s).match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    const QList<quint64> addresses = addressesOf(text);
    // The first address must be the return point in callCallStackText, not in CallStackText
    // itself.
    QVERIFY2(inside(addresses[0], &callCallStackText), qPrintable(text));
    QVERIFY2(inside(addresses[1], &callCallCallStackText), qPrintable(text));
}

void TestExceptions::guardedFaultIsReportedAndGoesOn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
#if defined(__x86_64__) || defined(__i386__)
    QTest::newRow("division by zero") << u"divide"_s << u"Devision by zero"_s;
#endif
    QTest::newRow("bad write") << u"write"_s << u"Access violation"_s;
}

void TestExceptions::guardedFaultIsReportedAndGoesOn()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    const bool divide = kind == u"divide"_s;
    int reached = 0;
    // The fault leaves the lambda at once. The first increment runs and the second never does, so
    // reached is 1 and CallGuarded returns false.
    const bool completed = CallGuarded([&] {
        ++reached;
        divide ? callDivideByZero() : callWriteToBadAddress();
        ++reached;
    });
    QVERIFY(!completed);
    QCOMPARE(reached, 1);
    const QStringList reports = captured();
    // Exactly one report per fault.
    QCOMPARE(reports.size(), 1);
    const QRegularExpressionMatch match = kReport.match(reports.first());
    QVERIFY2(match.hasMatch(), qPrintable(reports.first()));
    QCOMPARE(match.captured(1), text);
    const QList<quint64> addresses = addressesOf(match.captured(2));
    // At least three addresses: the fault, its caller and the lambda or a frame above it.
    QVERIFY2(addresses.size() >= 3, qPrintable(reports.first()));
    // The fault address, then the return address in the caller.
    QVERIFY2(inside(addresses[0], divide ? &divideByZero : &writeToBadAddress), qPrintable(reports.first()));
    QVERIFY2(inside(addresses[1], divide ? &callDivideByZero : &callWriteToBadAddress), qPrintable(reports.first()));
}

void TestExceptions::guardedCallWithoutFaultReportsNothing()
{
    int reached = 0;
    // Without a fault, CallGuarded runs the function once, returns true and reports nothing.
    QVERIFY(CallGuarded([&] { ++reached; }));
    QCOMPARE(reached, 1);
    QCOMPARE(captured(), QStringList());
}

void TestExceptions::languageExceptionPassesUnreported()
{
    bool caught = false;
    try {
        CallGuarded([] { throw std::runtime_error("'x' is not a valid integer value"); });
    } catch (const std::runtime_error&) {
        caught = true;
    }
    QVERIFY(caught);
    QCOMPARE(captured(), QStringList());
    // The guard that the exception left is gone: a later fault comes back to its own guard.
    QVERIFY(!CallGuarded([] { callWriteToBadAddress(); }));
    QCOMPARE(captured().size(), 1);
}

void TestExceptions::nestedGuardsRecoverToTheInnermost()
{
    bool inner = true;
    int afterInner = 0;
    // The fault returns to the inner CallGuarded, which gives false. The outer lambda then
    // continues and the outer call completes with true.
    const bool outer = CallGuarded([&] {
        inner = CallGuarded([] { callWriteToBadAddress(); });
        ++afterInner;
    });
    QVERIFY(outer);
    QVERIFY(!inner);
    QCOMPARE(afterInner, 1);
    QCOMPARE(captured().size(), 1);
    // Back outside, the outer guard still catches.
    QVERIFY(!CallGuarded([] { CallGuarded([] {}); callWriteToBadAddress(); }));
    QCOMPARE(captured().size(), 2);
}

void TestExceptions::guardedFaultWithoutWriterWritesNothing()
{
    const QString file = mDir->filePath(u"assertions.dat"_s);
    // A default log file is configured but the writer is cleared. The fault must then create no
    // file.
    SetDefaultLog(file, false, true);
    SetLogWriter(nullptr);
    QVERIFY(!CallGuarded([] { callWriteToBadAddress(); }));
    QVERIFY(!QFileInfo::exists(file));
}

void TestExceptions::guardedFaultLandsInTheDefaultLog()
{
    // A fixed clock gives every line the same day-month-year timestamp.
    Clock::setNow(DateTime::Combine(DateTime::EncodeDate(2024, 12, 9), DateTime::EncodeTime(18, 55, 1)));
    const QString file = mDir->filePath(u"assertions.dat"_s);
    ConfigureDefaultLog(file);
    QVERIFY(!CallGuarded([] { callWriteToBadAddress(); }));
    LogMessage(u"going on"_s);
    const QByteArray bytes = TestSupport::readFile(file);
    // The report and the next message are each one line ending in CR LF, so there are exactly two
    // line feeds.
    QVERIFY2(bytes.startsWith("09-12-2024 18:55:01(Ann) Access violation["), bytes.constData());
    QVERIFY2(bytes.endsWith("]\r\n09-12-2024 18:55:01(Ann) going on\r\n"), bytes.constData());
    QCOMPARE(bytes.count('\n'), 2);
}

void TestExceptions::removingTheHookRestoresTheHandlers()
{
    // init() installed the hook, so it is removed first to read the handlers in place without it.
    RemoveExceptionHook();
    struct sigaction before[2] = {};
    sigaction(SIGSEGV, nullptr, &before[0]);
    sigaction(SIGFPE, nullptr, &before[1]);
    InstallExceptionHook();
    struct sigaction during = {};
    sigaction(SIGSEGV, nullptr, &during);
    QVERIFY(during.sa_sigaction != before[0].sa_sigaction);
    // The handler must run on the alternate signal stack. A stack-overflow report would otherwise
    // have no stack to run on.
    QVERIFY(during.sa_flags & SA_ONSTACK);
    RemoveExceptionHook();
    struct sigaction after[2] = {};
    sigaction(SIGSEGV, nullptr, &after[0]);
    sigaction(SIGFPE, nullptr, &after[1]);
    QVERIFY(after[0].sa_sigaction == before[0].sa_sigaction);
    QVERIFY(after[1].sa_sigaction == before[1].sa_sigaction);
    // Removing the hook also leaves no log writer set, as this check requires.
    QVERIFY(CurrentLogWriter() == nullptr);
    // Without the hook a guarded call is a plain call.
    int reached = 0;
    // Once the hook is removed, the function still runs and CallGuarded returns true.
    QVERIFY(CallGuarded([&] { ++reached; }));
    QCOMPARE(reached, 1);
}

void TestExceptions::faultInChildProcess_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("crashSignal"); // 0: the child ends normally
    QTest::addColumn<QString>("report");  // the report's name; a null string: no report
    QTest::addColumn<int>("minAddresses");
    QTest::addColumn<bool>("goesOn");
#if defined(__x86_64__) || defined(__i386__)
    // The minimum counts differ: the float fault expects only two addresses.
    QTest::newRow("guarded division by zero") << u"divide-guarded"_s << 0 << u"Devision by zero"_s << 3 << true;
    QTest::newRow("guarded float division") << u"float-guarded"_s << 0 << u"Float devision by zero"_s << 2 << true;
#endif
    QTest::newRow("guarded bad write") << u"segv-guarded"_s << 0 << u"Access violation"_s << 3 << true;
    QTest::newRow("bad write") << u"segv"_s << int(SIGSEGV) << u"Access violation"_s << 3 << false;
    QTest::newRow("stack overflow") << u"stack-overflow"_s << int(SIGSEGV) << u"Stack overflow"_s << 8 << false;
    // An empty, non-null name: a report line is expected whose name part is empty.
    QTest::newRow("illegal instruction") << u"illegal"_s << int(SIGILL) << u""_s << 2 << false;
    QTest::newRow("ctrl-c") << u"interrupt"_s << int(SIGINT) << u"Control-C exit"_s << 1 << false;
    // Neither crash nor report, only the "after" line.
    QTest::newRow("ctrl-c ignored") << u"interrupt-ignored"_s << 0 << QString() << 0 << true;
    QTest::newRow("language exception") << u"language-exception"_s << 0 << QString() << 0 << true;
    // A crash with no report and no "after" line, so the check below requires that no file exists.
    QTest::newRow("no writer") << u"no-writer"_s << int(SIGSEGV) << QString() << 0 << false;
}

void TestExceptions::faultInChildProcess()
{
    QFETCH(QString, scenario);
    QFETCH(int, crashSignal);
    QFETCH(QString, report);
    QFETCH(int, minAddresses);
    QFETCH(bool, goesOn);
    const QString file = mDir->filePath(u"assertions.dat"_s);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"USER"_s, u"Ann"_s);
    // Under AddressSanitizer its own fault handlers would end the child before the default action.
    QStringList asanOptions = environment.value(u"ASAN_OPTIONS"_s).split(u':', Qt::SkipEmptyParts);
    asanOptions << u"handle_segv=0"_s << u"handle_sigbus=0"_s << u"handle_sigill=0"_s << u"handle_sigfpe=0"_s;
    environment.insert(u"ASAN_OPTIONS"_s, asanOptions.join(u':'));
    child.setProcessEnvironment(environment);
    // The child is this same executable. main() picks the child path by argc == 4 and the first
    // argument.
    child.start(QCoreApplication::applicationFilePath(), {u"--fault-child"_s, scenario, file});
    // Waits up to 60 s; the stack-overflow child may take a while to fault.
    QVERIFY(child.waitForFinished(60000));
    if (crashSignal == 0) {
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    } else {
        // For a crashed child, the test expects exitCode() to hold the terminating signal number.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), crashSignal);
    }

    // A file ending in a line break gives an empty last piece. The pattern's \r$ then shows each
    // line ended in CR LF.
    QList<QByteArray> lines = TestSupport::readFile(file).split('\n');
    QCOMPARE(lines.takeLast(), QByteArray()); // every line ends with CR LF
    QStringList texts;
    const QRegularExpression linePattern(u"^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d\\(Ann\\) (.*)\r$"_s);
    for (const QByteArray& line : lines) {
        const QRegularExpressionMatch match = linePattern.match(QString::fromLatin1(line));
        QVERIFY2(match.hasMatch(), line.constData());
        texts.append(match.captured(1));
    }
    // The list holds placeholders for the lines expected, in order. Only its size is compared; the
    // report line is checked separately below.
    QStringList expected;
    if (!report.isNull())
        expected.append(u"report"_s);
    if (goesOn)
        expected.append(u"after: recovered"_s);
    QCOMPARE(texts.size(), expected.size());
    if (!report.isNull()) {
        const QRegularExpressionMatch match = kReport.match(texts.first());
        QVERIFY2(match.hasMatch(), qPrintable(texts.first()));
        QCOMPARE(match.captured(1), report);
        QVERIFY2(addressesOf(match.captured(2)).size() >= minAddresses, qPrintable(texts.first()));
    }
    if (goesOn)
        QCOMPARE(texts.last(), u"after: recovered"_s);
    // No report and no "after" line: the child must not have created the file at all.
    if (report.isNull() && !goesOn)
        QVERIFY(!QFileInfo::exists(file));
}

int main(int argc, char* argv[])
{
    // Child mode needs exactly the flag, a scenario and a log path.
    if (argc == 4 && std::strcmp(argv[1], "--fault-child") == 0) {
        QCoreApplication app(argc, argv);
        return runFaultChild(QByteArray(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TestExceptions test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "testExceptions.moc"
