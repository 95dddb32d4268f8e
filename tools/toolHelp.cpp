/*
 * Renders the command table from ToolCommands into three texts: the short usage list, one
 * command's help and the whole man(7) page. FindToolCommand looks a command up by its exact name.
 * The plain-text forms wrap every text to 78 columns with wrapped, while the man page escapes
 * every text with roff and leaves wrapping to the formatter. All three forms print the same
 * exit-status text, so they cannot disagree about it, and a description's blank lines become
 * paragraph breaks in each form.
 */
#include "tools/toolHelp.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace {

// Each line is the status digit, two spaces, then its meaning. ToolManPage relies on this layout,
// taking the first character as the tag and everything from the fourth on as the text.
const char16_t kExitStatuses[] =
    u"0  the command succeeded\n"
    u"1  the command failed: a file could not be read or written, or holds damaged data\n"
    u"2  the command line was wrong: unknown command, option or type, missing argument\n";

QString text(const char* value)
{
    // The table's texts are UTF-8 char literals, so each is decoded here before use.
    return QString::fromUtf8(value);
}

// Words wrapped to lines of at most width characters after indent.
QString wrapped(const QString& paragraph, int indent, int width = 78)
{
    const QString margin(indent, u' ');
    QString result;
    QString line;
    // Only spaces separate words and runs of them collapse. Newlines would stay inside a word,
    // which is why callers simplify paragraphs first.
    const QStringList words = paragraph.split(u' ', Qt::SkipEmptyParts);
    for (const QString& word : words) {
        // Breaks before a word that would pass width. Example: indent 6, a 68-character line and a
        // 4-character word give 6+68+1+4 = 79 > 78, so the word starts the next line. A single
        // word longer than the width is never split and gets a line of its own.
        if (!line.isEmpty() && margin.size() + line.size() + 1 + word.size() > width) {
            result += margin + line + u'\n';
            line.clear();
        }
        line += (line.isEmpty() ? QString() : u" "_s) + word;
    }
    // Emits the last, partly filled line. An empty paragraph gives no output at all.
    if (!line.isEmpty()) result += margin + line + u'\n';
    return result;
}

// The command's name and arguments, as typed after "pelora-tool ".
QString commandLine(const TToolCommand& command)
{
    const QString arguments = text(command.Arguments);
    // A command without arguments gets no trailing space.
    return text(command.Name) + (arguments.isEmpty() ? QString() : u" "_s + arguments);
}

QString synopsis(const TToolCommand& command)
{
    return u"pelora-tool "_s + commandLine(command);
}

// man(7) text: backslashes, minus signs and double quotes are escaped (so the text may be a
// macro's argument); a line may not start with a dot or an apostrophe.
QString roff(const QString& value)
{
    // Backslashes are replaced first. Otherwise the backslashes just added for dashes and quotes
    // would be doubled again. Example: "--type" becomes "\-\-type".
    QString result = value;
    result.replace(u'\\', u"\\e"_s).replace(u'-', u"\\-"_s).replace(u'"', u"\\(dq"_s);
    if (result.startsWith(u'.') || result.startsWith(u'\'')) result.prepend(u"\\&"_s);
    return result;
}

QString roffParagraphs(const char* value)
{
    // Paragraphs are split at blank lines and simplified, so each becomes one line of roff joined
    // by .PP. The start-of-line check in roff then covers the whole paragraph.
    QStringList paragraphs = text(value).split(u"\n\n"_s);
    for (QString& paragraph : paragraphs)
        paragraph = roff(paragraph.simplified());
    return paragraphs.join(u"\n.PP\n"_s) + u'\n';
}

} // namespace

const TToolCommand* FindToolCommand(const QString& name)
{
    // A linear, case-sensitive search for the exact name. The pointer points into the static
    // table, and null means no such command.
    for (const TToolCommand& command : ToolCommands())
        if (text(command.Name) == name) return &command;
    return nullptr;
}

QString ToolUsageText()
{
    QString result = u"usage: pelora-tool COMMAND [ARGUMENTS]\n"
                     u"       pelora-tool COMMAND --help\n"
                     u"       pelora-tool --manpage   (the manual page, in man(7) markup)\n\n"
                     u"Pelora's command-line companion for its data files and holiday calendar.\n\n"
                     u"Commands:\n"_s;
    for (const TToolCommand& command : ToolCommands()) {
        result += u"  "_s + commandLine(command) + u'\n';
        // The summary is wrapped under the command with an indent of six.
        result += wrapped(text(command.Summary), 6);
    }
    result += u"\nExit status:\n"_s;
    // SkipEmptyParts drops the empty piece after the last newline, so no blank status line is
    // printed.
    for (const QString& line : QString::fromUtf16(kExitStatuses).split(u'\n', Qt::SkipEmptyParts))
        result += u"  "_s + line + u'\n';
    result += u"\n\"pelora-tool COMMAND --help\" and \"man pelora-tool\" tell more.\n"_s;
    return result;
}

QString ToolCommandHelpText(const TToolCommand& command)
{
    QString result = u"usage: "_s + synopsis(command) + u"\n\n"_s;
    const QStringList paragraphs = text(command.Description).split(u"\n\n"_s);
    for (const QString& paragraph : paragraphs)
        result += wrapped(paragraph.simplified(), 0) + u'\n';
    if (!command.Options.empty()) {
        result += u"Options:\n"_s;
        for (const TToolOption& option : command.Options)
            result += u"  "_s + text(option.Name) + u'\n' + wrapped(text(option.Text), 6);
        result += u'\n';
    }
    if (!command.Examples.empty()) {
        result += u"Examples:\n"_s;
        for (const TToolExample& example : command.Examples)
            result += u"  "_s + text(example.Command) + u'\n' + wrapped(text(example.Text), 6);
        result += u'\n';
    }
    result += u"Exit status:\n"_s;
    for (const QString& line : QString::fromUtf16(kExitStatuses).split(u'\n', Qt::SkipEmptyParts))
        result += u"  "_s + line + u'\n';
    return result;
}

QString ToolManPage(const QString& version)
{
    // The version is put into the .TH line as given. The commands follow as .SS subsections in
    // table order, and each option or example becomes a .TP paragraph with a bold tag.
    QString page =
        u".TH PELORA\\-TOOL 1 \"\" \"Pelora "_s + version +
        u"\" \"User Commands\"\n"_s
        u".SH NAME\n"
        u"pelora\\-tool \\- command\\-line companion of Pelora for its data files and holiday calendar\n"
        u".SH SYNOPSIS\n"
        u".B pelora\\-tool\n"
        u".I COMMAND\n"
        u"[\\fIARGUMENTS\\fR]\n"
        u".br\n"
        u".B pelora\\-tool\n"
        u".I COMMAND\n"
        u".B \\-\\-help\n"
        u".br\n"
        u".B pelora\\-tool \\-\\-help\n"
        u".SH DESCRIPTION\n"
        u"Pelora is a desktop reminder and birthday program. \\fBpelora\\-tool\\fR reads and "
        u"writes its data files and computes its holiday calendar, for people who script or "
        u"repair their data. It uses the program's own code, so what it reads and writes is "
        u"exactly what Pelora reads and writes.\n"
        u".PP\n"
        u"The user's data lives in \\fI~/.local/share/quorel/Pelora/\\fR (or "
        u"\\fI$XDG_DATA_HOME/quorel/Pelora/\\fR); the calendar installed with the program in "
        u"\\fIshare/quorel/Pelora/holidays.dat\\fR of its installation prefix.\n"
        u".SH COMMANDS\n"_s;
    for (const TToolCommand& command : ToolCommands()) {
        // roff also escapes the dashes of the argument synopsis, so options such as --type print
        // as plain hyphens.
        page += u".SS "_s + roff(commandLine(command)) + u'\n';
        page += roffParagraphs(command.Description);
        if (!command.Options.empty()) page += u".PP\nOptions:\n"_s;
        for (const TToolOption& option : command.Options)
            page += u".TP\n.B "_s + roff(text(option.Name)) + u'\n' + roff(text(option.Text)) + u'\n';
        if (!command.Examples.empty()) page += u".PP\nExamples:\n"_s;
        for (const TToolExample& example : command.Examples)
            page += u".TP\n.B "_s + roff(text(example.Command)) + u'\n' + roff(text(example.Text)) + u'\n';
    }
    page += u".SH OPTIONS\n"
            u".TP\n"
            u".B \\-\\-help\n"
            u"after a command: that command's help; alone: the list of commands.\n"
            u".TP\n"
            u".B \\-\\-manpage\n"
            u"prints this manual page.\n"
            u".SH EXIT STATUS\n"_s;
    for (const QString& line : QString::fromUtf16(kExitStatuses).split(u'\n', Qt::SkipEmptyParts))
        page += u".TP\n.B "_s + line.left(1) + u'\n' + roff(line.mid(3)) + u'\n';
    page += u".SH ENVIRONMENT\n"
            u".TP\n"
            u".B PELORA_CODEPAGE\n"
            u"the Windows code page of the text fields stored as ANSI strings (for example 1251); "
            u"by default the one the user's language implies.\n"_s;
    return page;
}
