#pragma once
// Starting with the desktop session: an XDG autostart entry $XDG_CONFIG_HOME/autostart/<name>.desktop
// stands for a Run value of that name, its Exec= line for the value's command text.

#include <QString>

#include <optional>

namespace Autostart {

// The entry's file for a Run value name.
QString entryPath(const QString& name);

// The Exec= command of the entry, with the desktop file's escapes (\s, \n, \t, \r, \\) undone;
// nothing when there is no entry, it cannot be read, has no Exec= line or is marked Hidden=true
// (the desktop's way of switching an entry off).
std::optional<QString> readCommand(const QString& name);

// Writes the entry, replacing any other; the autostart folder is created when missing, as
// desktops create it only on first use. With a desktopEntry (the program's menu entry) the
// autostart entry is that entry with its Exec= line set to command and without TryExec=, so the
// session shows the program's own name and icon; without one it is a minimal entry. False on
// failure.
bool writeCommand(const QString& name, const QString& command, const QString& desktopEntry = {});
// Removes the entry; true when it is gone.
bool removeEntry(const QString& name);

// A program path as one argument of an Exec= command: in double quotes, with the characters
// ", `, $ and \ escaped by a backslash as the desktop entry format asks.
QString quotedArgument(const QString& path);

} // namespace Autostart
