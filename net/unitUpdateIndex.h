#pragma once
// The update index and the updater's decisions over it, as pure functions: folder templates, the
// fields of a file entry, where a component's files go, whether there is anything to update, and
// whether a name from the server stays inside its folder.

#include "data/unitMultiOptions.h"
#include "data/unitOptionsList.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The updater's own result codes (kind 100).
namespace UpdateErrors {
inline constexpr qint32 NoAnswer = -1;
inline constexpr qint32 Cancelled = -3;
inline constexpr qint32 TimeLimit = -4;
inline constexpr qint32 CannotDeleteIndex = 3101;
inline constexpr qint32 CannotLoadIndex = 3102;
inline constexpr qint32 CannotSaveIndex = 3103;
inline constexpr qint32 CannotCreateFolder = 3104;
inline constexpr qint32 CannotCreateFile = 3105;
inline constexpr qint32 CannotDeleteFile = 3106;
inline constexpr qint32 CannotRenameFile = 3107;
inline constexpr qint32 CannotOpenFile = 3108;
inline constexpr qint32 WriteError = 3109;
inline constexpr qint32 ReadError = 3110;
inline constexpr qint32 BadSizeField = 3111;
inline constexpr qint32 BadCrcField = 3112;
inline constexpr qint32 CrcMismatch = 3113;
inline constexpr qint32 DecompressionError = 3114;
inline constexpr qint32 CannotCopyFile = 3115;
inline constexpr qint32 NoUpdates = 3116;
// A name or folder from the index that leads outside its folder.
inline constexpr qint32 UnsafeFileName = 3117;
// The program folder is not the user's to write (a system installation).
inline constexpr qint32 ManagedInstallation = 3118;
// A file entry states a size beyond kMaxUpdateFileSize.
inline constexpr qint32 FileTooLarge = 3119;
} // namespace UpdateErrors

// Downloaded bodies: an index is a few kB of text; an update file is never above this.
inline constexpr qint64 kMaxIndexSize = 4 * 1024 * 1024;
inline constexpr qint64 kMaxUpdateFileSize = 512LL * 1024 * 1024;

// The text of a kind-100 updater code with its argument; empty for every other pair.
QString UpdateErrorText(qint32 kind, qint32 code, const QString& argument);
// A text for every outcome, for the log and the user: the updater's table, the downloader's own
// codes, the server's status and the network's failures. detail is what the HTTP client or the
// server said (the socket's error text, the status's reason phrase); it replaces the bare code of
// a network error and is added to the others.
QString UpdateOutcomeText(qint32 kind, qint32 code, const QString& argument, const QString& detail);

// "{{Key}}" replaced by the key's value; "{{a|{Key}|b}}" expands its inside again.
QByteArray ExpandTemplate(const QByteArray& text, const TStringList& keys);

// A "File_" value: size|crc|packed size|packed crc|name.
struct TUpdateFileEntry {
    qint64 Size = 0;
    quint32 Crc = 0;
    QByteArray Name;
};
// The size and CRC that count (the packed ones when packed), or the error code 3111 or 3112.
struct TEntryParse {
    std::optional<TUpdateFileEntry> Entry;
    qint32 Error = 0;
};
TEntryParse ParseFileEntry(const QByteArray& value, bool packed);
// The name field alone (fifth field).
QByteArray FileEntryName(const QByteArray& value);
std::optional<qint64> ParseSizeField(const QByteArray& text);
std::optional<quint32> ParseCrcField(const QByteArray& text);

bool IsComponentSection(const TOptionsList& section); // name contains "Section_"
bool IsFileLine(const TStringList& section, int index); // name begins with "File_"
bool IsPacked(const TStringList& section);             // Compression neither empty nor "None"
bool NeedsRestart(const TStringList& section);         // RestartMode neither empty nor "Not Necessary"
bool IsOptional(const TStringList& section);
bool IsChosen(const TStringList& section); // not optional, or optional and "Checked"
bool KeepsExisting(const TStringList& section); // RewriteMode "If Not Exists"

// The three roots a "Path" template expands with; each ends with "/".
struct TUpdateRoots {
    QString AppDir;
    QString CommonDir;
    QString UserDir;
};
struct TComponentFolders {
    QString InstallRoot; // the root the template starts from
    QString Install;     // local path, ends with "/"
    QString Download;    // local path, ends with "/"
    QByteArray Server;   // URL, ends with "/"
};
// Nothing when the template would lead outside the root it starts from (absolute parts, "..") or,
// under the common and the user data roots, outside the program's own folders there
// ("quorel/Pelora/", and "quorel/Skins/" under the common root): those roots are whole data
// homes that other programs share.
std::optional<TComponentFolders> ComponentFolders(const QByteArray& pathTemplate, const TUpdateRoots& install,
                                                  const QString& localFolder, const QByteArray& serverBase);
// A file name from the index as a relative local path ("\\" read as "/"); nothing when it is
// absolute, empty, or has a "." or ".." part.
std::optional<QString> SafeRelativeName(const QByteArray& name);
// True when no folder from folder down to the file's own folder is a symbolic link.
bool NoLinkOnTheWay(const QString& folder, const QString& relativeName);
// Whether a newly created file is to be executable: its entry's sixth field holds "x", or it is a
// file of the program folder whose name has no extension (the program and its helpers) or ends
// with ".sh".
bool IsExecutableEntry(const QByteArray& value, bool programFolder);
// Bytes of 32 and below and of 128 and above as "%XX"; "\\" becomes "/".
QByteArray EncodeServerName(const QByteArray& name);

// "General"'s "Application Build" above currentBuild and some component with a file; with
// chosenOnly, unchosen optional components do not count.
bool HasUpdates(TMultiOptions& index, qint32 currentBuild, bool chosenOnly);

// The index request: base + "index.php?" + the parameter lines holding "=", or base + "index.dat".
// Each name and value (stored escaped) goes out percent-encoded: a blank or "&" in a language name
// must not break the query.
QByteArray IndexUrl(const QByteArray& serverBase, const TStringList& parameters);
