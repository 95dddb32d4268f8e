/*
 * Works out how to start a target and starts it without waiting. LaunchFor sorts targets into two
 * kinds. Addresses and non-executable files go to xdg-open. Executables run with their own folder
 * as the working folder, and a command line is split into words whose first is taken as a path or
 * looked up on PATH. ShellOpen calls through an atomic function pointer that starts at
 * desktopOpen; setOpenFunction swaps it.
 */
#include "platform/platformShell.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

bool isProgram(const QFileInfo& file)
{
    return file.isFile() && file.isExecutable();
}

Shell::TLaunch programLaunch(const QString& path, const QStringList& arguments)
{
    const QFileInfo file(path);
    return {file.absoluteFilePath(), arguments, file.absolutePath()};
}

Shell::TLaunch openerLaunch(const QString& target)
{
    // xdg-open picks the user's program for documents and addresses alike.
    return {u"xdg-open"_s, {target}, {}};
}

bool desktopOpen(const QString& target)
{
    const Shell::TLaunch launch = Shell::LaunchFor(target);
    if (launch.Program.isEmpty()) return false;
    return QProcess::startDetached(launch.Program, launch.Arguments, launch.Folder);
}

// Atomic, so a test swapping the opener and a ShellOpen on another thread read and write the
// pointer whole.
std::atomic<Shell::TOpenFunction> openFunction{&desktopOpen};

} // namespace

namespace Shell {

TLaunch LaunchFor(const QString& target)
{
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty()) return {};
    // An address ("https:", "mailto:", "file:") is never a program of ours to run.
    const QUrl url(trimmed);
    // A target starting with '/' is never treated as an address, and a one-letter scheme is not
    // counted as one either.
    if (!trimmed.startsWith(u'/') && url.scheme().size() > 1) return openerLaunch(trimmed);
    const QFileInfo whole(trimmed);
    if (whole.exists()) return isProgram(whole) ? programLaunch(trimmed, {}) : openerLaunch(trimmed);

    // Example: "/opt/app/run --fast" does not exist as a whole, so it splits into "/opt/app/run"
    // and the argument "--fast".
    QStringList words = QProcess::splitCommand(trimmed);
    if (words.isEmpty()) return openerLaunch(trimmed);
    const QString first = words.takeFirst();
    if (first.contains(u'/')) {
        if (isProgram(QFileInfo(first))) return programLaunch(first, words);
        return openerLaunch(trimmed);
    }
    const QString found = QStandardPaths::findExecutable(first);
    // Programs found on PATH get an empty Folder and start in the current folder, unlike
    // programLaunch, which uses the program's own folder.
    if (!found.isEmpty()) return {found, words, {}};
    return openerLaunch(trimmed);
}

bool ShellOpen(const QString& target)
{
    return openFunction.load()(target);
}

void setOpenFunction(TOpenFunction opener)
{
    // nullptr is stored as desktopOpen, so ShellOpen never calls through a null pointer.
    openFunction.store(opener ? opener : &desktopOpen);
}

} // namespace Shell
