// pelora-tool: the command-line companion for Pelora's data files and holiday calendar.

#include "tools/toolCommands.h"
#include "tools/toolHelp.h"

#include "app/unitSync.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

bool isHelp(const QString& argument)
{
    return argument == u"--help"_s || argument == u"-h"_s;
}

void print(const QString& text, FILE* stream)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The core syncs through collections the network side opens.
    SetSyncAccountOpener(&OpenStoredSyncAccount);
    // The first argument is the program itself and is dropped.
    QStringList arguments = app.arguments().mid(1);
    // With no arguments the overview goes to stderr with status 2, while an explicit --help or -h
    // sends it to stdout with status 0.
    if (arguments.isEmpty() || isHelp(arguments.first())) {
        print(ToolUsageText(), arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? 2 : 0;
    }
    if (arguments.first() == u"--manpage"_s) {
        print(ToolManPage(QStringLiteral(PELORA_VERSION)), stdout);
        return 0;
    }
    // The name is taken off the list, so Run receives only the arguments after it.
    const QString name = arguments.takeFirst();
    const TToolCommand* command = FindToolCommand(name);
    if (!command) {
        print(ToolUsageText(), stderr);
        return UsageError(u"unknown command \"%1\""_s.arg(name));
    }
    // A command's help is given only when --help or -h is its sole argument; in any other position
    // the flag is passed to the command.
    if (arguments.size() == 1 && isHelp(arguments.first())) {
        print(ToolCommandHelpText(*command), stdout);
        return 0;
    }
    return command->Run(arguments);
}
