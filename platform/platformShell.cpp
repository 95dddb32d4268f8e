#include "platform/platformShell.h"

#include <QProcess>
#include <QStringList>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

bool desktopOpen(const QString& target)
{
    // xdg-open picks the user's program for files and addresses alike; it is not waited for.
    return QProcess::startDetached(u"xdg-open"_s, QStringList{target});
}

std::atomic<Shell::TOpenFunction> openFunction{&desktopOpen};

} // namespace

namespace Shell {

bool ShellOpen(const QString& target)
{
    return openFunction.load()(target);
}

void setOpenFunction(TOpenFunction opener)
{
    openFunction.store(opener ? opener : &desktopOpen);
}

} // namespace Shell
