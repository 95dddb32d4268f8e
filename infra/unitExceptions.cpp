#include "infra/unitExceptions.h"

#include "infra/unitLog.h"

#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <execinfo.h>
#include <ucontext.h>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGINT};
constexpr int kSignalCount = static_cast<int>(sizeof kSignals / sizeof kSignals[0]);
constexpr int kShownAddresses = 7;
constexpr int kWalkedFrames = 64;       // handler frames, the trampoline and the calls
constexpr uintptr_t kReturnAdjust = 4;  // from a return address back into its call
constexpr uintptr_t kStackReach = 64 * 1024;
constexpr size_t kReportSize = 256;
constexpr size_t kAltStackSize = 64 * 1024;

struct TRecoveryPoint {
    sigjmp_buf Jump;
    TRecoveryPoint* Outer = nullptr;
};

// Plain data with constant initialisation: a signal handler may read them.
thread_local TRecoveryPoint* tRecovery = nullptr;
thread_local bool tReporting = false; // a fault inside the reporter is not reported
thread_local char tReport[kReportSize];

struct sigaction gSaved[kSignalCount];
bool gHooked[kSignalCount];
std::atomic<bool> gInstalled{false};
alignas(16) char gAltStack[kAltStackSize];

int indexOf(int signal)
{
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] == signal)
            return i;
    }
    return -1;
}

char* appendText(char* out, const char* end, const char* text)
{
    while (*text && out < end)
        *out++ = *text++;
    return out;
}

// At least 8 upper-case hex digits, more when the address needs them.
char* appendHex(char* out, const char* end, uintptr_t value)
{
    char digits[2 * sizeof(uintptr_t)];
    int count = 0;
    do {
        digits[count++] = "0123456789ABCDEF"[value & 15];
        value >>= 4;
    } while (value != 0);
    while (count < 8)
        digits[count++] = '0';
    while (count > 0 && out < end)
        *out++ = digits[--count];
    return out;
}

// Return addresses frames[first...], at most kShownAddresses, each preceded by ", " unless it
// opens the list.
char* appendReturnAddresses(char* out, const char* end, void* const* frames, int first, int count, bool leadingComma)
{
    int shown = 0;
    for (int i = first; i < count && shown < kShownAddresses; ++i, ++shown) {
        if (leadingComma || shown > 0)
            out = appendText(out, end, ", ");
        out = appendHex(out, end, reinterpret_cast<uintptr_t>(frames[i]) - kReturnAdjust);
    }
    return out;
}

void registersOf(const void* context, const siginfo_t* info, int signal, uintptr_t& ip, uintptr_t& sp)
{
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    Q_UNUSED(info);
    Q_UNUSED(signal);
    ip = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__i386__)
    Q_UNUSED(info);
    Q_UNUSED(signal);
    ip = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
    sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_ESP]);
#elif defined(__aarch64__)
    Q_UNUSED(info);
    Q_UNUSED(signal);
    ip = static_cast<uintptr_t>(uc->uc_mcontext.pc);
    sp = static_cast<uintptr_t>(uc->uc_mcontext.sp);
#else
    Q_UNUSED(uc);
    // Where the context cannot be read, these two signals still carry the instruction's address.
    ip = (signal == SIGFPE || signal == SIGILL) ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    sp = 0;
#endif
}

// The report into tReport: name, "[", the fault address, the callers' return addresses, "]".
void makeReport(int signal, const siginfo_t* info, const void* context)
{
    uintptr_t ip = 0;
    uintptr_t sp = 0;
    registersOf(context, info, signal, ip, sp);
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    const bool stackOverflow = signal == SIGSEGV && sp != 0 && address + kStackReach >= sp && address <= sp + kStackReach;

    void* frames[kWalkedFrames];
    const int count = backtrace(frames, kWalkedFrames);
    // The frames up to the interrupted one belong to the handler and the signal trampoline;
    // the interrupted frame shows the fault address itself, its callers follow it.
    int first = count;
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<uintptr_t>(frames[i]) == ip) {
            first = i + 1;
            break;
        }
    }

    char* out = tReport;
    const char* end = tReport + kReportSize - 1;
    out = appendText(out, end, FaultStatusText(signal, info->si_code, stackOverflow));
    out = appendText(out, end, "[");
    out = appendHex(out, end, ip);
    out = appendReturnAddresses(out, end, frames, first, count, true);
    out = appendText(out, end, "]");
    *out = '\0';
}

void restoreSaved(int index)
{
    sigaction(kSignals[index], &gSaved[index], nullptr);
}

// What would have happened without the hook.
void passOn(int index, int signal, siginfo_t* info, void* context)
{
    const struct sigaction& saved = gSaved[index];
    // A fault of the running code comes back as soon as the handler returns; then it must meet
    // the saved handler directly, not this one again.
    const bool fault = signal != SIGINT && info->si_code > 0;
    if (saved.sa_flags & SA_SIGINFO) {
        if (saved.sa_sigaction) {
            if (fault)
                restoreSaved(index);
            saved.sa_sigaction(signal, info, context);
            return;
        }
    } else if (saved.sa_handler == SIG_IGN) {
        if (!fault)
            return;
    } else if (saved.sa_handler != SIG_DFL) {
        if (fault)
            restoreSaved(index);
        saved.sa_handler(signal);
        return;
    }
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    // Blocked while the handler runs: delivered with the default action when it returns.
    raise(signal);
}

void onSignal(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const int index = indexOf(signal);
    if (index < 0)
        return;
    if (!tReporting) {
        tReporting = true;
        makeReport(signal, info, context);
        const bool fault = signal != SIGINT && info->si_code > 0;
        if (fault && tRecovery) {
            // The report is written after the jump, in ordinary code.
            tReporting = false;
            siglongjmp(tRecovery->Jump, 1);
        }
        // Only the default log has a path prepared for use inside a handler.
        if (CurrentLogWriter() == &WriteDefaultLog)
            WriteDefaultLogFromSignal(tReport);
        tReporting = false;
    }
    passOn(index, signal, info, context);
    errno = savedErrno;
}

void installAltStack()
{
    stack_t stack = {};
    stack.ss_sp = gAltStack;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    sigaltstack(&stack, nullptr);
}

void reportGuardedFault()
{
    const QString report = QString::fromLatin1(tReport);
    LogMessage(report);
}

} // namespace

void InstallExceptionHook()
{
    if (gInstalled.exchange(true))
        return;
    // The first walk may load the unwinder and allocate; let that happen here, not in a handler.
    void* frames[4];
    backtrace(frames, 4);
    installAltStack();
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current = {};
        sigaction(kSignals[i], nullptr, &current);
        // A program started with Ctrl-C ignored keeps ignoring it.
        gHooked[i] = !(kSignals[i] == SIGINT && !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN);
        if (!gHooked[i])
            continue;
        struct sigaction action = {};
        action.sa_sigaction = &onSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, &gSaved[i]);
    }
}

void RemoveExceptionHook()
{
    if (!gInstalled.exchange(false))
        return;
    for (int i = 0; i < kSignalCount; ++i) {
        if (gHooked[i])
            restoreSaved(i);
    }
    SetLogWriter(nullptr);
}

bool CallGuarded(void (*call)(void* context), void* context)
{
    TRecoveryPoint point;
    point.Outer = tRecovery;
    if (sigsetjmp(point.Jump, 1) != 0) {
        tRecovery = point.Outer;
        reportGuardedFault();
        return false;
    }
    tRecovery = &point;
    try {
        call(context);
    } catch (...) {
        tRecovery = point.Outer;
        throw;
    }
    tRecovery = point.Outer;
    return true;
}

Q_NEVER_INLINE QString CallStackText()
{
    void* frames[kWalkedFrames];
    const int count = backtrace(frames, kWalkedFrames);
    // Start at the return into the caller; a wrapped backtrace may add frames of its own.
    const void* const caller = __builtin_return_address(0);
    int first = 1;
    for (int i = 0; i < count; ++i) {
        if (frames[i] == caller) {
            first = i;
            break;
        }
    }
    char text[kReportSize];
    char* end = appendReturnAddresses(text, text + sizeof text, frames, first, count, false);
    return QString::fromLatin1(text, end - text);
}

const char* FaultStatusText(int signal, int code, bool stackOverflow)
{
    switch (signal) {
    case SIGSEGV:
        return stackOverflow ? "Stack overflow" : "Access violation";
    case SIGBUS:
        // A misaligned access has no name of its own; the others are bad memory accesses.
        return code == BUS_ADRALN ? "" : "Access violation";
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return "Devision by zero";
        case FPE_INTOVF:
            return "Integer overflow";
        case FPE_FLTDIV:
            return "Float devision by zero";
        case FPE_FLTOVF:
            return "Float overflow";
        case FPE_FLTUND:
            return "Float underflow";
        case FPE_FLTRES:
            return "Float inexact result";
        case FPE_FLTINV:
            return "Float invalid operation";
        case FPE_FLTSUB:
            return "Array bounds exceeded";
        default:
            return "";
        }
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? "Priveleged instruction" : "";
    case SIGINT:
        return "Control-C exit";
    default:
        return "";
    }
}
