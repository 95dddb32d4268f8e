#pragma once
// Fault reports. A fault of the program's own code (bad memory access, division by zero, illegal
// instruction) and Ctrl-C leave one line in the log: the fault's name, then in brackets the code
// address where it happened and the return addresses of the calls that led there. Language
// exceptions are the program's own business and are never reported. The log entry point,
// LogMessage, is declared in unitLog.h.

#include <QString>

#include <type_traits>

// Puts the fault handlers in place (saving the ones they replace) and gives this thread an
// alternate signal stack, so that a stack overflow can still be reported. Call once, early.
// A fault outside CallGuarded is reported and then handed to the saved handler, which by
// default ends the process as it would have ended without the hook.
void InstallExceptionHook();
// Puts the saved handlers back and drops the log writer.
void RemoveExceptionHook();

// Runs call on this thread. A fault raised by call is reported and abandons call at once: the
// result is false and the program goes on. Whatever call was doing stays unfinished (its locals
// are not destroyed, locks it held stay held), so guard only code that can be abandoned that
// way. Language exceptions pass through untouched. Without the hook installed this is a plain
// call.
bool CallGuarded(void (*call)(void* context), void* context);

template <typename Call>
bool CallGuarded(Call&& call)
{
    using Plain = std::remove_reference_t<Call>;
    return CallGuarded([](void* context) { (*static_cast<Plain*>(context))(); },
                       const_cast<void*>(static_cast<const void*>(&call)));
}

// The return addresses of the current calls, starting with one inside the caller of
// CallStackText, at most 7: each less 4, as at least 8 upper-case hex digits, separated by ", ".
QString CallStackText();

// The name a fault is reported with, from the signal and its si_code; stackOverflow marks an
// access violation next to the stack pointer. Empty for faults without a name.
const char* FaultStatusText(int signal, int code, bool stackOverflow = false);
