/*
 * Installs handlers for SIGTERM, SIGINT and SIGHUP that write each signal's number as one byte
 * into a non-blocking pipe, and a TStopSignals object watches the pipe's read end with a
 * QSocketNotifier and emits stopRequested once per byte in the event loop. install must run before
 * the object is built, or the object finds no pipe and never listens.
 */
#include "platform/platformStopSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

int gPipe[2] = {-1, -1};
std::atomic<bool> gInstalled{false};

void onStopSignal(int signal)
{
    // write may change errno, so it is restored for the code the signal interrupted.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // Non-blocking: with the pipe full, the program is already asked to stop.
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &number, 1);
    errno = savedErrno;
}

} // namespace

bool TStopSignals::install()
{
    // A second call does nothing; a failed pipe clears the flag so a later call can try again.
    if (gInstalled.exchange(true))
        return true;
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gInstalled = false;
        return false;
    }
    for (const int signal : kStopSignals) {
        struct sigaction current = {};
        sigaction(signal, nullptr, &current);
        // A program started with the signal ignored (nohup, a shell's background job) keeps
        // ignoring it.
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = &onStopSignal;
        // SA_RESTART makes interrupted slow system calls resume instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    return true;
}

TStopSignals::TStopSignals(QObject* parent) : QObject(parent)
{
    if (gPipe[0] < 0)
        return;
    mNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &TStopSignals::onReadable);
}

void TStopSignals::onReadable()
{
    unsigned char numbers[16];
    // At most 16 signals per read; any more stay in the pipe for the next one.
    const ssize_t got = ::read(gPipe[0], numbers, sizeof numbers);
    for (ssize_t i = 0; i < got; ++i)
        emit stopRequested(numbers[i]);
}
