#pragma once
// The desktop's default action on a file, program or address ("open" it). Tests put a recorder
// in place of the real opener so nothing is started.

#include <QString>
#include <QStringList>

namespace Shell {

using TOpenFunction = bool (*)(const QString& target);

// How a target is started.
struct TLaunch {
    QString Program;
    QStringList Arguments;
    QString Folder; // the working folder; empty for the current one
};

// An executable file runs as a program, in its own folder: the whole target when it names one,
// else its first word (quoted when it holds blanks) with the rest as arguments, a bare name
// being looked up on the PATH. Anything else (documents, addresses, files that are not
// executable) goes to the desktop's opener "xdg-open".
TLaunch LaunchFor(const QString& target);

// Starts target as LaunchFor says without waiting; true when it could be started.
bool ShellOpen(const QString& target);

// Tests: route ShellOpen to opener; nullptr puts the desktop's opener back.
void setOpenFunction(TOpenFunction opener);

} // namespace Shell
