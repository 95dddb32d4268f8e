/*
 * Maps a named autostart setting onto an XDG desktop entry in the user's config folder. entryPath
 * builds the file name, and readCommand parses the [Desktop Entry] group for its Exec= command.
 * writeCommand writes either a minimal entry or a filtered copy of the program's own entry with a
 * new Exec= line, and removeEntry deletes the file. The two escape helpers convert command text to
 * and from the format's backslash escapes, so a command read back equals the one written.
 */
#include "platform/platformAutostart.h"

#include "platform/platformFileStream.h"
#include "platform/platformFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Scans left to right and consumes two characters per escape. For example, "a\sb" becomes "a b",
// but "\\s" becomes "\s" because the escaped backslash is taken first. A backslash at the very end
// is kept.
QString unescapeDesktopString(const QString& value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            result += c;
            continue;
        }
        const QChar next = value.at(++i);
        if (next == u's')
            result += u' ';
        else if (next == u'n')
            result += u'\n';
        else if (next == u't')
            result += u'\t';
        else if (next == u'r')
            result += u'\r';
        else if (next == u'\\')
            result += u'\\';
        else
            result.append(u'\\').append(next); // not an escape of the format: kept as written
    }
    return result;
}

// A space is written as itself rather than \s; unescapeDesktopString leaves plain spaces as they
// are, so both forms read back the same.
QString escapeDesktopString(const QString& value)
{
    QString result;
    for (const QChar c : value) {
        if (c == u'\\')
            result += u"\\\\"_s;
        else if (c == u'\n')
            result += u"\\n"_s;
        else if (c == u'\t')
            result += u"\\t"_s;
        else if (c == u'\r')
            result += u"\\r"_s;
        else
            result += c;
    }
    return result;
}

// The desktop entry's [Desktop Entry] group with Exec= set to execLine (added when missing) and
// TryExec= dropped; other groups (actions) are left out, as a session starts only the main one.
QString withCommand(const QString& desktopEntry, const QString& execLine)
{
    QStringList lines;
    bool inEntry = false;
    bool execWritten = false;
    // Every line is trimmed and blank lines are dropped, so the written entry loses the original
    // indentation and spacing.
    for (const QString& raw : desktopEntry.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // Any header switches the filter. Only lines inside [Desktop Entry] survive, and key
            // lines before the first header are dropped as well.
            inEntry = line == u"[Desktop Entry]"_s;
            if (inEntry) lines.append(line);
            continue;
        }
        if (!inEntry || line.isEmpty()) continue;
        const QString key = line.section(u'=', 0, 0).trimmed();
        if (key == u"TryExec"_s) continue;
        if (key == u"Exec"_s) {
            // The first Exec= keeps its place in the group and any later Exec= lines are dropped,
            // so the result holds exactly one.
            if (!execWritten) lines.append(u"Exec="_s + execLine);
            execWritten = true;
            continue;
        }
        lines.append(line);
    }
    // An input without a [Desktop Entry] group yields just that header followed by the Exec= line.
    if (lines.isEmpty()) lines.append(u"[Desktop Entry]"_s);
    if (!execWritten) lines.append(u"Exec="_s + execLine);
    return lines.join(u'\n') + u'\n';
}

} // namespace

namespace Autostart {

QString entryPath(const QString& name)
{
    const QString config = Folders::userConfig();
    // Without a config folder there is no path, and every caller below treats the empty path as
    // failure.
    if (config.isEmpty()) return {};
    return config + u"autostart/"_s + name + u".desktop"_s;
}

std::optional<QString> readCommand(const QString& name)
{
    const QString path = entryPath(name);
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    std::optional<QString> command;
    bool inEntry = false;
    // Lines before the first header, or without '=', are skipped; when the group holds several
    // Exec= lines, the last one wins.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == u"[Desktop Entry]"_s;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inEntry || equals < 0) continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // Hidden=true hides the entry even when an Exec= line was already read; the value must be
        // exactly "true".
        if (key == u"Hidden"_s && value == u"true"_s) return std::nullopt;
        if (key == u"Exec"_s) command = unescapeDesktopString(value);
    }
    return command;
}

bool writeCommand(const QString& name, const QString& command, const QString& desktopEntry)
{
    const QString path = entryPath(name);
    if (path.isEmpty()) return false;
    const QString text = desktopEntry.isEmpty()
                             ? u"[Desktop Entry]\n"
                               u"Type=Application\n"
                               u"Name="_s + escapeDesktopString(name) + u"\nExec="_s +
                                   escapeDesktopString(command) + u"\nTerminal=false\n"_s
                             : withCommand(desktopEntry, escapeDesktopString(command));
    // mkpath's result is not checked. Any std::exception thrown while creating the folder or
    // writing the file turns into false.
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        FileIO::WriteWholeFile(path, text.toUtf8());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool removeEntry(const QString& name)
{
    const QString path = entryPath(name);
    if (path.isEmpty()) return false;
    QFile file(path);
    // A missing file already counts as removed, so removing twice returns true both times.
    return !file.exists() || file.remove();
}

QString quotedArgument(const QString& path)
{
    QString result = u"\""_s;
    for (const QChar c : path) {
        // Other characters, spaces included, are copied unchanged: /opt/my "x"/run becomes
        // "/opt/my \"x\"/run".
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') result += u'\\';
        result += c;
    }
    return result + u'"';
}

} // namespace Autostart
