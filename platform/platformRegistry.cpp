/*
 * Reads and writes a small INI-style text store that stands in for registry keys and values. Every
 * public call first turns the root into the store's path, then reads the whole file: a missing
 * file counts as empty text, an unreadable one as a failure. The text is then scanned as trimmed
 * lines. Section headers name keys, compared without letter case once any surrounding backslashes
 * are stripped. name=data lines under the matching section are parsed into typed values. Only
 * createKey writes, and only to the current user's store, by appending a section and rewriting the
 * whole file.
 */
#include "platform/platformRegistry.h"

#include "platform/platformFileStream.h"
#include "platform/platformFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

using namespace Qt::StringLiterals;

namespace {

QString normalKey(QString key)
{
    key = key.trimmed();
    while (key.startsWith(u'\\'))
        key.remove(0, 1);
    while (key.endsWith(u'\\'))
        key.chop(1);
    return key;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString unquotedName(const QString& name)
{
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) return name.mid(1, name.size() - 2);
    return name;
}

// Data in double quotes; nothing when the closing quote is missing or text follows it.
std::optional<QString> quotedString(const QString& data)
{
    QString result;
    // Starts at 1 because parseData has already seen the opening quote there. Example: "a\"b"
    // yields a"b. A backslash as the last character is kept as it stands, and the loop then ends
    // without a closing quote.
    for (qsizetype i = 1; i < data.size(); ++i) {
        const QChar c = data.at(i);
        if (c == u'\\' && i + 1 < data.size()) {
            result += data.at(++i);
        } else if (c == u'"') {
            // Text after the closing quote, as in "a" x, rejects the whole data rather than
            // cutting it at the quote.
            if (i + 1 != data.size()) return std::nullopt;
            return result;
        } else {
            result += c;
        }
    }
    return std::nullopt;
}

Registry::Value parseData(const QString& data)
{
    if (data.startsWith(u'"')) {
        if (const auto text = quotedString(data)) return {Registry::ValueType::String, *text};
        // An unterminated or trailing-text quote keeps the raw data but is typed Other, so
        // readString refuses it.
        return {Registry::ValueType::Other, data};
    }
    // The "hex(" prefix covers every typed hex form such as hex(2): and hex(7):; the match ignores
    // case, so "DWORD:" is also Other.
    for (const QString& prefix : {u"dword:"_s, u"qword:"_s, u"hex:"_s, u"hex("_s}) {
        if (data.startsWith(prefix, Qt::CaseInsensitive)) return {Registry::ValueType::Other, data};
    }
    return {Registry::ValueType::String, data};
}

QList<QString> linesOf(const QByteArray& text)
{
    QList<QString> lines;
    // Trimming also removes the '\r' of CRLF files, so both line endings parse alike.
    for (const QByteArray& line : text.split('\n'))
        lines.append(QString::fromUtf8(line).trimmed());
    return lines;
}

bool isSection(const QString& line)
{
    return line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']');
}

bool textHasKey(const QByteArray& text, const QString& key)
{
    const QString wanted = normalKey(key);
    for (const QString& line : linesOf(text)) {
        if (isSection(line) && sameName(normalKey(line.mid(1, line.size() - 2)), wanted)) return true;
    }
    return false;
}

// The store's bytes; nothing when it exists but cannot be read.
std::optional<QByteArray> readStore(const QString& path)
{
    QFile file(path);
    // A missing store reads as empty text rather than a failure, so keyExists answers false and
    // createKey can create the file.
    if (!file.exists()) return QByteArray();
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

} // namespace

namespace Registry {

QString storePath(Root root)
{
    QString base;
    if (root == Root::CurrentUser) {
        base = Folders::userConfig();
        if (base.isEmpty()) return {};
    } else {
        base = qEnvironmentVariable("PELORA_MACHINE_CONFIG");
        if (base.isEmpty()) base = u"/etc/xdg"_s;
        // Example: PELORA_MACHINE_CONFIG=/opt/cfg gives /opt/cfg/quorel/registry.ini; an empty
        // variable falls back to /etc/xdg.
        if (!base.endsWith(u'/')) base += u'/';
    }
    return base + u"quorel/registry.ini"_s;
}

bool keyExists(Root root, const QString& key)
{
    const QString path = storePath(root);
    if (path.isEmpty()) return false;
    const auto text = readStore(path);
    return text && textHasKey(*text, key);
}

bool createKey(Root root, const QString& key)
{
    const QString path = storePath(root);
    if (path.isEmpty() || normalKey(key).isEmpty()) return false;
    auto text = readStore(path);
    if (!text) return false; // never overwrite a store we could not read
    // Checked before the root test, so a key that already exists in the machine store still
    // reports success.
    if (textHasKey(*text, key)) return true;
    if (root != Root::CurrentUser) return false;
    // Keeps the new header on its own line when the file's last line has no line end.
    if (!text->isEmpty() && !text->endsWith('\n')) text->append('\n');
    text->append('[' + normalKey(key).toUtf8() + "]\n");
    try {
        // Any std::exception raised while making the folder or writing the file becomes false
        // below.
        QDir().mkpath(QFileInfo(path).absolutePath());
        FileIO::WriteWholeFile(path, *text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

Value valueInText(const QByteArray& text, const QString& key, const QString& name)
{
    const QString wantedKey = normalKey(key);
    Value found;
    bool inKey = false;
    for (const QString& line : linesOf(text)) {
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (isSection(line)) {
            // Every header resets inKey, so only lines under a matching header count. A key whose
            // section appears twice is read from both parts.
            inKey = sameName(normalKey(line.mid(1, line.size() - 2)), wantedKey);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // inKey starts false, so name=data lines before the first header never match.
        if (!inKey || equals < 0) continue;
        // There is no break, so a later line for the same name replaces an earlier one: "a=1" then
        // "A=2" under one key gives the string "2".
        if (sameName(unquotedName(line.left(equals).trimmed()), name))
            found = parseData(line.mid(equals + 1).trimmed());
    }
    return found;
}

Value readValue(Root root, const QString& key, const QString& name)
{
    const QString path = storePath(root);
    if (path.isEmpty()) return {};
    const auto text = readStore(path);
    if (!text) return {};
    return valueInText(*text, key, name);
}

std::optional<QString> readString(Root root, const QString& key, const QString& name)
{
    const Value value = readValue(root, key, name);
    // An empty string is treated like a missing one.
    if (value.type != ValueType::String || value.text.isEmpty()) return std::nullopt;
    return value.text;
}

} // namespace Registry
