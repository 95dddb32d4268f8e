// The mail senders' speed and their idle cost, against a local aiosmtpd:
//  - 100 letters queued at once go out through one sender thread: time and number of logins;
//  - the project's two sender threads with nothing queued: wake-ups of the process per second
//    (voluntary context switches of all its threads while it idles) and processor time.
//
//   build/tests/bench/benchMail [idle seconds, default 30]

#include "integration/peerSupport.h"

#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "mail/unitSMTPThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Runs the event loop for a while without waking it by itself (unlike QTest::qWait's polling).
void runEventLoop(int milliseconds)
{
    QEventLoop loop;
    // The timer is the loop's only wake-up of its own: the loop sleeps until it fires or other
    // events arrive, so the idle count is not inflated by polling.
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Voluntary context switches of every thread of this process.
qint64 processWakeUps()
{
    qint64 total = 0;
    const QDir tasks(u"/proc/self/task"_s);
    // Each directory under /proc/self/task is one thread; a thread that ends before its status
    // file opens is skipped.
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + u"/status"_s));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            // The label is 24 characters long, so what follows it on the line is the count.
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(24).trimmed().toLongLong();
        }
    }
    return total;
}

// Processor time of the whole process, user and system, in milliseconds.
double processCpuMs()
{
    rusage usage{};
    // RUSAGE_SELF sums over every thread of the process; 2 s and 500000 µs of user time make 2500
    // ms.
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

int sendHundred()
{
    QTemporaryDir out;
    PeerSupport::TPythonPeer server;
    // out is the folder given to the peer and the one the per-letter records are read from below.
    if (!server.start(u"smtpPeer.py"_s, {u"auth"_s, out.path()})) {
        std::fprintf(stderr, "the SMTP server did not start\n");
        return 1;
    }
    QObject owner;
    QList<std::shared_ptr<TGreeting>> queue;
    for (int i = 0; i < 100; ++i) {
        auto letter = std::make_shared<TGreeting>();
        letter->Name = QByteArray::number(i + 1);
        letter->Recipient = "bob@pelora.test";
        letter->Sender = "ann@pelora.test";
        letter->Subject = u"Alles Gute \u2116 %1"_s.arg(i + 1);
        letter->Body = u"Herzlichen Gl\u00FCckwunsch!\nViele Gr\u00FC\u00DFe\n"_s.repeated(20);
        queue.append(letter);
    }
    TSmtpSettings settings;
    settings.Host = "127.0.0.1";
    settings.Port = server.port();
    settings.User = "ann";
    settings.Password = "s3cret";
    int results = 0;
    int failures = 0;
    QElapsedTimer clock;
    clock.start();
    TSMTPThread thread(
        [&](TGreeting& letter, TSmtpSettings& given) {
            given = settings;
            if (!letter.Name.isEmpty()) {
                ++results;
                if (letter.Status != gsSent) ++failures;
            }
            if (queue.isEmpty())
                letter.Name.clear();
            else
                letter.Assign(queue.takeFirst().get());
        },
        &owner);
    // Waits at most 50 ms per round until all 100 results are in or 60 s pass, so a stuck sender
    // ends the run instead of hanging it.
    while (results < 100 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 elapsed = clock.elapsed();
    QSet<int> connections;
    // Letter i's record names the connection it came on; distinct peers count the logins, so 100
    // letters over one connection give 1. Missing records are passed over.
    for (int i = 1; i <= 100; ++i) {
        QFile info(out.filePath(u"%1.json"_s.arg(i)));
        if (info.open(QIODevice::ReadOnly))
            connections.insert(QJsonDocument::fromJson(info.readAll()).object()[u"peer"_s].toInt());
    }
    std::printf("100 letters: %d results, %d failed, %lld ms, %lld connection(s) (logins)\n", results, failures,
                static_cast<long long>(elapsed), static_cast<long long>(connections.size()));
    // Success only if every letter came back and none failed.
    return failures == 0 && results == 100 ? 0 : 1;
}

void idle(int seconds)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(u"common"_s);
    TStringList settings;
    SetOption(settings, SettingKeys::SmtpHost, "127.0.0.1");
    SetOption(settings, SettingKeys::SmtpPort, "25");
    TProjectOptions options;
    options.Settings = &settings;
    options.StartTimer = false;
    options.ReadOnly = true;
    options.MailSenders = &TSMTPThread::Make;
    TProject project(TProjectPaths::InFolders(dir.path(), dir.filePath(u"common"_s)), options);
    int exchanges = 0;
    project.OnSendingFinished = [&exchanges] { ++exchanges; };
    runEventLoop(500); // past the first exchanges
    // Counting starts after the first 500 ms, so start-up exchanges are left out.
    const int exchangesBefore = exchanges;
    const qint64 before = processWakeUps();
    const double cpuBefore = processCpuMs();
    runEventLoop(seconds * 1000);
    const double cpuMs = processCpuMs() - cpuBefore;
    const qint64 wakeUps = processWakeUps() - before;
    // Rates scale to the span: 90 wake-ups in 30 s print 3.00/s, and 15 ms of processor time print
    // 30.00 ms/min.
    std::printf("idle %d s with both senders: %lld wake-ups of the process (%.2f/s), %.2f ms processor time "
                "(%.2f ms/min), %d exchanges of the congratulation sender\n",
                seconds, static_cast<long long>(wakeUps), double(wakeUps) / seconds, cpuMs, cpuMs * 60 / seconds,
                exchanges - exchangesBefore);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // A non-numeric argument reads as 0, which, like a negative count, falls back to 30 seconds.
    const int idleSeconds = argc > 1 ? QByteArray(argv[1]).toInt() : 30;
    // The idle measure runs even if sending failed; only sending decides the exit status.
    const int result = sendHundred();
    idle(idleSeconds > 0 ? idleSeconds : 30);
    return result;
}
