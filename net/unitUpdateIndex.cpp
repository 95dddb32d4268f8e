/*
 * Pure functions over the update index. Path templates are expanded against option lists.
 * ComponentFolders first expands a template with marker values to find the root it starts from and
 * to reject escapes, and only then builds the install, download and server folders. File entries
 * are pipe-separated fields parsed into size, CRC and name, and names go through SafeRelativeName
 * and NoLinkOnTheWay. Result codes become texts for the log, and HasUpdates and IndexUrl decide
 * whether to fetch and from where.
 */
#include "net/unitUpdateIndex.h"

#include <QFileInfo>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Stand-ins for the roots while a template's shape is checked; no index text holds them.
const QByteArray kAppMark = "\x01"
                            "A\x01";
const QByteArray kCommonMark = "\x01"
                               "C\x01";
const QByteArray kUserMark = "\x01"
                             "U\x01";

// Copies text up to each "{{". The part up to the next "}}" is replaced by the key's value from
// keys, or, when it holds "|{" and "}|", those become braces and the result is expanded again. An
// unclosed "{{" is copied as it stands. Example: "{{a|{K}|b}}" becomes "a{{K}}b", then "a" + K's
// value + "b". From depth 16 onward, a nested part adds nothing.
QByteArray expandOnce(const QByteArray& text, const TStringList& keys, int depth)
{
    QByteArray result;
    qsizetype scan = 0;
    while (true) {
        const qsizetype open = text.indexOf("{{", scan);
        if (open < 0) {
            result += text.mid(scan);
            return result;
        }
        const qsizetype close = text.indexOf("}}", open + 2);
        if (close < 0) {
            result += text.mid(scan);
            return result;
        }
        result += text.mid(scan, open - scan);
        QByteArray body = text.mid(open + 2, close - open - 2);
        if (body.contains("|{") && body.contains("}|")) {
            body.replace("|{", "{{");
            body.replace("}|", "}}");
            // Each nesting level removes one level of "|{"; a bound keeps a hostile text finite.
            if (depth < 16) result += expandOnce(body, keys, depth + 1);
        } else {
            result += GetOption(keys, body);
        }
        scan = close + 2;
    }
}

// A pair of backslashes is first collapsed to one, then every backslash becomes "/", so a\b and
// a\\b both give a/b.
QByteArray localSeparators(QByteArray path)
{
    path.replace("\\\\", "\\");
    path.replace('\\', '/');
    return path;
}

// Refuses a leading "/" and any "." or ".." segment; empty segments such as those from "a//b" pass
// this check.
bool hasUnsafeParts(const QByteArray& relative)
{
    if (relative.startsWith('/')) return true;
    for (const QByteArray& part : relative.split('/')) {
        if (part == "." || part == "..") return true;
    }
    return false;
}

QString folderText(const QString& root, const QByteArray& rest)
{
    QString folder = root + QString::fromLocal8Bit(rest);
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

QByteArray optionValue(const TStringList& section, const char* name)
{
    return GetOption(section, QByteArray(name));
}

// Under the shared data roots only the program's own folders take update files.
bool insideOwnFolders(int root, const QByteArray& rest)
{
    if (root == 0) return true; // the program folder is the installation itself
    const QByteArray folder = rest.endsWith('/') ? rest : rest + '/';
    if (folder.startsWith("quorel/Pelora/")) return true;
    return root == 1 && folder.startsWith("quorel/Skins/");
}

// Kind-100 codes outside UpdateErrorText's table. The caller replaces "%s", and an unknown code
// gives an empty text so that the caller falls back to its generic one.
QString downloadCodeText(qint32 code)
{
    switch (code) {
    case -1: return u"No answer from the server"_s;
    case -3: return u"Cancelled"_s;
    case -4: return u"The time limit was reached"_s;
    case -52: return u"The index states an empty file %s"_s;
    case -103: return u"Cannot create the folder of %s"_s;
    case -104: return u"Cannot create file %s"_s;
    case -105: return u"Cannot open file %s"_s;
    case -108: return u"The file %s is larger than the index states"_s;
    case -203: return u"Every attempt to download %s failed"_s;
    case -551: return u"The downloaded file %s does not match its CRC"_s;
    case -604: return u"Error writing to file %s"_s;
    case -605: return u"Cannot compute the CRC of %s"_s;
    default: return {};
    }
}

} // namespace

QString UpdateErrorText(qint32 kind, qint32 code, const QString& argument)
{
    // Only kind 100 has a table; every other kind, and any unlisted code, gives an empty text.
    if (kind != 100) return {};
    QString text;
    switch (code) {
    case UpdateErrors::CannotDeleteIndex: text = u"Cannot delete index file"_s; break;
    case UpdateErrors::CannotLoadIndex: text = u"Cannot load index file"_s; break;
    case UpdateErrors::CannotSaveIndex: text = u"Cannot save index file"_s; break;
    case UpdateErrors::CannotCreateFolder: text = u"Cannot create folder %s"_s; break;
    case UpdateErrors::CannotCreateFile: text = u"Cannot create file %s"_s; break;
    case UpdateErrors::CannotDeleteFile: text = u"Cannot delete file %s"_s; break;
    case UpdateErrors::CannotRenameFile: text = u"Cannot rename file %s"_s; break;
    case UpdateErrors::CannotOpenFile: text = u"Cannot open file %s"_s; break;
    case UpdateErrors::WriteError: text = u"Error writing to file %s"_s; break;
    case UpdateErrors::ReadError: text = u"Error reading from file %s"_s; break;
    case UpdateErrors::BadSizeField: text = u"Incorrect filesize field format"_s; break;
    case UpdateErrors::BadCrcField: text = u"Incorrect CRC field format"_s; break;
    case UpdateErrors::CrcMismatch: text = u"CRC mismatch"_s; break;
    case UpdateErrors::DecompressionError: text = u"Decompession error"_s; break;
    case UpdateErrors::CannotCopyFile: text = u"Cannot copy file %s"_s; break;
    case UpdateErrors::NoUpdates: text = u"There are no updates available"_s; break;
    case UpdateErrors::UnsafeFileName: text = u"The update would write outside the program's folders: %s"_s; break;
    case UpdateErrors::FileTooLarge: text = u"The update file is larger than allowed: %s"_s; break;
    case UpdateErrors::ManagedInstallation:
        text = u"An update is available; this installation is updated through the package manager"_s;
        break;
    default: return {};
    }
    // Every "%s" in the chosen text is replaced by argument.
    return text.replace(u"%s"_s, argument);
}

QString UpdateOutcomeText(qint32 kind, qint32 code, const QString& argument, const QString& detail)
{
    QString text = UpdateErrorText(kind, code, argument);
    // Success ignores code, argument and detail.
    if (kind == 0) return u"Done"_s;
    if (kind == 3 && !detail.isEmpty()) return detail;
    if (text.isEmpty()) {
        // Example: kind 2, code 404, argument "index.dat" and detail "Not Found" give "The server
        // answered with status 404 for index.dat (Not Found)".
        if (kind == 2) text = u"The server answered with status %1"_s.arg(code);
        if (kind == 2 && !argument.isEmpty()) text += u" for "_s + argument;
        else if (kind == 3) text = u"Network error %1"_s.arg(code);
        else if (kind == 100) text = downloadCodeText(code).replace(u"%s"_s, argument);
        // This generic text is used for any pair that no branch above has named.
        if (text.isEmpty()) text = u"The update failed (%1, %2)"_s.arg(kind).arg(code);
    }
    if (!detail.isEmpty()) text += u" ("_s + detail + u')';
    return text;
}

QByteArray ExpandTemplate(const QByteArray& text, const TStringList& keys)
{
    return expandOnce(text, keys, 0);
}

std::optional<qint64> ParseSizeField(const QByteArray& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Non-numeric, empty or negative text fails, since toLongLong reports empty text as not ok.
    if (!ok || value < 0) return std::nullopt;
    return value;
}

std::optional<quint32> ParseCrcField(const QByteArray& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Written unsigned; a signed spelling of the same 32 bits is read as well.
    if (!ok || value > 0xFFFFFFFFLL || value < -0x80000000LL) return std::nullopt;
    // Example: "-1" and "4294967295" both give 0xFFFFFFFF, while "4294967296" fails.
    return static_cast<quint32>(value);
}

// Packed entries take size and CRC from fields 2 and 3, plain entries from fields 0 and 1, and the
// name always comes from field 4. A missing field reads as empty and fails the size or CRC check.
// Example: "10|5|4|7|a.txt" read as packed gives size 4, CRC 7 and name a.txt.
TEntryParse ParseFileEntry(const QByteArray& value, bool packed)
{
    const QList<QByteArray> fields = value.split('|');
    const int first = packed ? 2 : 0;
    TEntryParse result;
    const std::optional<qint64> size = ParseSizeField(fields.value(first));
    if (!size) {
        result.Error = UpdateErrors::BadSizeField;
        return result;
    }
    const std::optional<quint32> crc = ParseCrcField(fields.value(first + 1));
    if (!crc) {
        result.Error = UpdateErrors::BadCrcField;
        return result;
    }
    result.Entry = TUpdateFileEntry{*size, *crc, fields.value(4)};
    return result;
}

QByteArray FileEntryName(const QByteArray& value)
{
    return value.split('|').value(4);
}

bool IsComponentSection(const TOptionsList& section)
{
    // "Section_" may appear anywhere in the name, not only at its start.
    return section.Name.contains("Section_");
}

bool IsFileLine(const TStringList& section, int index)
{
    return section.NameOf(index).startsWith("File_");
}

bool IsPacked(const TStringList& section)
{
    const QByteArray compression = optionValue(section, "Compression");
    return !compression.isEmpty() && compression != "None";
}

bool NeedsRestart(const TStringList& section)
{
    const QByteArray mode = optionValue(section, "RestartMode");
    return !mode.isEmpty() && mode != "Not Necessary";
}

bool IsOptional(const TStringList& section)
{
    return optionValue(section, "Optional") == "TRUE";
}

bool IsChosen(const TStringList& section)
{
    return !IsOptional(section) || optionValue(section, "Checked") == "TRUE";
}

bool KeepsExisting(const TStringList& section)
{
    return optionValue(section, "RewriteMode") == "If Not Exists";
}

std::optional<TComponentFolders> ComponentFolders(const QByteArray& pathTemplate, const TUpdateRoots& install,
                                                  const QString& localFolder, const QByteArray& serverBase)
{
    // The template's shape, with marks for the roots: exactly one root, at the start.
    TStringList marks;
    SetOption(marks, "AppDir", kAppMark);
    SetOption(marks, "CommonDir", kCommonMark);
    SetOption(marks, "UserDir", kUserMark);
    const QByteArray shape = ExpandTemplate(pathTemplate, marks);
    const QByteArray* roots[] = {&kAppMark, &kCommonMark, &kUserMark};
    int root = -1;
    // The three marks differ from one another, so at most one of them can be the prefix.
    for (int i = 0; i < 3; ++i) {
        if (shape.startsWith(*roots[i])) root = i;
    }
    // A template that does not start with a root, such as "quorel/x" or "x{{AppDir}}", is refused.
    if (root < 0) return std::nullopt;
    const QByteArray rest = localSeparators(shape.mid(roots[root]->size()));
    // A mark byte left in rest means a second root was expanded after the first.
    if (rest.contains('\x01') || hasUnsafeParts(rest) || !insideOwnFolders(root, rest)) return std::nullopt;

    // Example: "{{UserDir}}quorel/Pelora/skins" with local folder L/ and server base B/ gives
    // Install UserDir + "quorel/Pelora/skins/", Download "L/userdir/quorel/Pelora/skins/" and
    // Server "B/userdir/quorel/Pelora/skins/".
    const QString installRoots[] = {install.AppDir, install.CommonDir, install.UserDir};
    static const char* const kLocalNames[] = {"appdir/", "commondir/", "userdir/"};
    TComponentFolders folders;
    folders.InstallRoot = installRoots[root];
    folders.Install = folderText(installRoots[root], rest);
    folders.Download = folderText(localFolder + QString::fromLatin1(kLocalNames[root]), rest);
    // The server uses the same root subfolder names as the local download folder.
    QByteArray server = serverBase + kLocalNames[root] + rest;
    if (!server.endsWith('/')) server += '/';
    folders.Server = server;
    return folders;
}

std::optional<QString> SafeRelativeName(const QByteArray& name)
{
    const QByteArray local = localSeparators(name);
    // Beyond what hasUnsafeParts checks, NUL bytes and a trailing "/" are refused as well.
    // Example: "sub\f.txt" gives "sub/f.txt", while "../f" and "a//b" give nothing.
    if (local.isEmpty() || local.endsWith('/') || hasUnsafeParts(local) || local.contains('\0')) return std::nullopt;
    for (const QByteArray& part : local.split('/')) {
        if (part.isEmpty()) return std::nullopt;
    }
    return QString::fromLocal8Bit(local);
}

bool NoLinkOnTheWay(const QString& folder, const QString& relativeName)
{
    // Builds the path one part at a time and tests each folder with its trailing "/" removed. The
    // size check keeps "/" from being stripped to an empty path. Example: folder /a/ and name
    // b/c/f test /a/b and then /a/b/c, and after the loop the file /a/b/c/f.
    QString path = folder;
    const QStringList parts = relativeName.split(u'/');
    // The folder itself and every folder below it up to the file; the file may be replaced.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString stripped = path.endsWith(u'/') && path.size() > 1 ? path.chopped(1) : path;
        if (i > 0 && QFileInfo(stripped).isSymLink()) return false;
        path += parts.at(i);
        if (i + 1 < parts.size()) path += u'/';
    }
    // The file itself: a link there would make the install write wherever it points.
    return !QFileInfo(path).isSymLink();
}

bool IsExecutableEntry(const QByteArray& value, bool programFolder)
{
    if (value.split('|').value(5).contains('x')) return true;
    const QByteArray name = FileEntryName(value);
    // The last part of the name follows the final "/" or "\". With neither present, lastIndexOf
    // gives -1 and the whole name is used. Example: in the program folder, "bin\tool" is
    // executable and "lib/x.so" is not.
    const QByteArray last = name.mid(qMax(name.lastIndexOf('/'), name.lastIndexOf('\\')) + 1);
    if (last.endsWith(".sh")) return true;
    return programFolder && !last.isEmpty() && !last.contains('.');
}

QByteArray EncodeServerName(const QByteArray& name)
{
    QByteArray encoded;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') encoded += '/';
        else if (byte <= 32 || byte >= 128) encoded += '%' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
        else encoded += c;
    }
    return encoded;
}

bool HasUpdates(TMultiOptions& index, qint32 currentBuild, bool chosenOnly)
{
    TOptionsList* general = index.FindSection("General");
    if (!general) return false;
    bool ok = false;
    qint64 build = GetOption(*general, "Application Build").toLongLong(&ok);
    // A missing or unreadable build counts as 0, which never exceeds a current build of 0 or more.
    if (!ok) build = 0;
    if (build <= currentBuild) return false;
    for (int i = 0; i < index.Count(); ++i) {
        const TOptionsList* section = index.Section(i);
        if (!section || !IsComponentSection(*section)) continue;
        if (chosenOnly && !IsChosen(*section)) continue;
        for (int line = 0; line < section->Count(); ++line) {
            // One file line in any counted component is enough.
            if (IsFileLine(*section, line)) return true;
        }
    }
    return false;
}

QByteArray IndexUrl(const QByteArray& serverBase, const TStringList& parameters)
{
    // When no line holds "=", the static index file is fetched instead of the script.
    if (!parameters.Text().contains('=')) return serverBase + "index.dat";
    QByteArray url = serverBase + "index.php?";
    for (int i = 0; i < parameters.Count(); ++i) {
        const QByteArray& line = parameters.Strings(i);
        // Lines without "=" add nothing. Example: lines "lang=en" and "build=12" give base +
        // "index.php?lang=en&build=12".
        if (!line.contains('=')) continue;
        if (i > 0) url += '&';
        const qsizetype equals = line.indexOf('=');
        url += line.left(equals).toPercentEncoding() + '=' +
               UnescapeOptionValue(line.mid(equals + 1)).toPercentEncoding();
    }
    return url;
}
