#pragma once
// The commands of pelora-tool as one table: each entry names its command, the function that runs
// it and the help it gives. `pelora-tool --help`, `pelora-tool COMMAND --help` and the manual page
// are all written from this table, so a new command joins all three with one entry.

#include <QString>
#include <QStringList>

#include <vector>

struct TToolOption {
    const char* Name; // as typed, with its argument: "--year Y"
    const char* Text;
};

struct TToolExample {
    const char* Command; // a whole command line
    const char* Text;    // what it does
};

struct TToolCommand {
    const char* Name;
    int (*Run)(const QStringList& arguments);
    const char* Arguments;   // what follows the name in the synopsis
    const char* Summary;     // one line for the overview
    const char* Description; // paragraphs separated by empty lines
    std::vector<TToolOption> Options;
    std::vector<TToolExample> Examples;
};

// Every command in the order the help lists them.
const std::vector<TToolCommand>& ToolCommands();
const TToolCommand* FindToolCommand(const QString& name);

// The overview: usage, one line per command, the exit statuses.
QString ToolUsageText();
// One command's help: synopsis, description, options, examples.
QString ToolCommandHelpText(const TToolCommand& command);
// The whole manual page pelora-tool(1) in man(7) markup.
QString ToolManPage(const QString& version);
