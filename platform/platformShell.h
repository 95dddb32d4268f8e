#pragma once
// The desktop's default action on a file, program or address ("open" it). Tests put a recorder
// in place of the real opener so nothing is started.

#include <QString>

namespace Shell {

using TOpenFunction = bool (*)(const QString& target);

// Hands target to the desktop's opener without waiting; true when the opener could be started.
bool ShellOpen(const QString& target);

// Tests: route ShellOpen to opener; nullptr puts the desktop's opener back.
void setOpenFunction(TOpenFunction opener);

} // namespace Shell
