// The feedback sender with its real limits against hostile servers: how long a post takes and the
// process's peak memory. The updater's figures come from `pelora-tool update --check` against the
// same peer (see the README's note on the maker's server).
//
//   build/tests/bench/benchHostileServers [trickle|flood-length|flood-close]   (about 60 s for trickle)

#include "integration/peerSupport.h"

#include "net/unitFeedbackThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

long peakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : "trickle"_ba;
    PeerSupport::TPythonPeer peer;
    if (!peer.start(u"hostileHttpPeer.py"_s, {})) {
        std::fprintf(stderr, "the hostile peer did not start\n");
        return 1;
    }
    TFeedbackThread sender; // Timeout stays at its real 60000 ms
    QEventLoop loop;
    QString outcome;
    sender.OnDone = [&](TFeedbackThread*) {
        outcome = u"sent"_s;
        loop.quit();
    };
    sender.OnError = [&](TFeedbackThread*, qint32 kind, const QByteArray&, qint32 code) {
        outcome = u"error (%1, %2)"_s.arg(kind).arg(code);
        loop.quit();
    };
    sender.Url = "http://127.0.0.1:" + peer.port() + '/' + mode + "/contact.php";
    QElapsedTimer timer;
    timer.start();
    sender.QueueMessage("a message to a hostile server", "Bench", false, "");
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    std::printf("feedback to /%s: %s after %.1f s, peak resident memory %ld kB\n", mode.constData(),
                qPrintable(outcome), timer.elapsed() / 1000.0, peakResidentKb());
    sender.Stop();
    return 0;
}
