/*
 * Finds the desktop's standard folders from environment variables, the password database and
 * /proc, and gives each answer a trailing slash through withSlash. An XDG variable wins only when
 * it holds an absolute path; otherwise a folder under home is used. The all-users share folder is
 * found by climbing from the executable's folder. Sound folders are gathered recursively under
 * XDG_DATA_DIRS, and makePrivate strips group and other rights from a whole tree.
 */
#include "platform/platformFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString withSlash(const QString& folder)
{
    // An empty result stays empty, so callers can still test it; "a" becomes "a/".
    if (folder.isEmpty() || folder.endsWith(u'/')) return folder;
    return folder + u'/';
}

QString homeFolder()
{
    // The password entry is consulted only when HOME is unset or empty.
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty()) return home;
    const passwd* entry = getpwuid(getuid());
    if (entry && entry->pw_dir && *entry->pw_dir) return QFile::decodeName(entry->pw_dir);
    return {};
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are invalid
// there), else fallback under the home folder.
QString xdgFolder(const char* variable, const QString& fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    // A relative value is ignored: XDG_DATA_HOME="data" falls back to ~/.local/share/.
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return withSlash(QDir::cleanPath(value));
    const QString home = homeFolder();
    // Without a home folder the answer is empty rather than a relative path.
    if (home.isEmpty()) return {};
    return withSlash(QDir::cleanPath(home + u'/' + fallbackUnderHome));
}

bool holdsWaveFile(const QString& folder)
{
    // Looks directly in folder only, not in its sub-folders.
    QDirIterator it(folder, {u"*.wav"_s}, QDir::Files);
    // The name filter ignores letter case, so "*.WAV" files count too.
    return it.hasNext();
}

void collectSoundFolders(const QString& folder, int depth, QStringList& found)
{
    if (!QFileInfo(folder).isDir()) return;
    // The canonical path lets a folder reached through links or by two bases count once.
    const QString canonical = withSlash(QFileInfo(folder).canonicalFilePath());
    // The repeat check also ends cycles of linked folders.
    if (found.contains(canonical)) return;
    if (holdsWaveFile(canonical)) found.append(canonical);
    // Depth starts at 2: sounds/, its children and its grandchildren are examined.
    if (depth == 0) return;
    QDir dir(canonical);
    const QStringList subFolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& sub : subFolders)
        collectSoundFolders(canonical + sub, depth - 1, found);
}

} // namespace

namespace Folders {

QString executablePath()
{
    // Empty when /proc is unavailable; the application object is then asked.
    const QString fromProc = QFile::symLinkTarget(u"/proc/self/exe"_s);
    if (!fromProc.isEmpty()) return fromProc;
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return {};
}

QString executableFolder()
{
    const QString path = executablePath();
    if (path.isEmpty()) return {};
    return withSlash(QFileInfo(path).absolutePath());
}

QString userAppData()
{
    return xdgFolder("XDG_DATA_HOME", u".local/share"_s);
}

QString userConfig()
{
    return xdgFolder("XDG_CONFIG_HOME", u".config"_s);
}

QString commonAppDataFor(const QString& executableFolder)
{
    if (executableFolder.isEmpty()) return {};
    QDir prefix(QDir::cleanPath(executableFolder));
    // A folder at the root has no parent, which gives an empty answer.
    if (!prefix.cdUp()) return {};
    const QString parentShare = withSlash(prefix.absoluteFilePath(u"share"_s));
    // Level 0 checks the parent, level 1 the grandparent. From /opt/x/bin/: /opt/x/share/ if it
    // holds quorel, else /opt/share/ if that does, else /opt/x/share/.
    for (int level = 0; level < 2; ++level) {
        if (QFileInfo(prefix.absoluteFilePath(u"share/quorel"_s)).isDir())
            return withSlash(prefix.absoluteFilePath(u"share"_s));
        if (!prefix.cdUp()) break;
    }
    return parentShare;
}

QString commonAppData()
{
    return commonAppDataFor(executableFolder());
}

QString programMediaFolderFor(const QString& executableFolder)
{
    const QString share = commonAppDataFor(executableFolder);
    if (share.isEmpty()) return {};
    return share + u"quorel/Pelora/Media/"_s;
}

QStringList systemSoundFolders()
{
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    // Used only when the variable is unset or empty.
    if (dataDirs.isEmpty()) dataDirs = u"/usr/local/share/:/usr/share/"_s;
    QStringList found;
    const QStringList bases = dataDirs.split(u':', Qt::SkipEmptyParts);
    for (const QString& base : bases) {
        // Relative entries are skipped.
        if (QDir::isAbsolutePath(base)) collectSoundFolders(withSlash(base) + u"sounds"_s, 2, found);
    }
    return found;
}

bool makePrivate(const QString& folder)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return false;
    const auto tighten = [](const QString& path) {
        const QByteArray native = QFile::encodeName(path);
        struct stat info {};
        // Links, entries that cannot be lstat'ed and entries of other owners are skipped.
        if (::lstat(native.constData(), &info) != 0 || S_ISLNK(info.st_mode) || info.st_uid != ::geteuid())
            return;
        // Folders get exactly 0700; files keep only their owner bits, so 0644 becomes 0600 and
        // 0755 stays 0700 without group or other.
        const mode_t wanted = S_ISDIR(info.st_mode) ? 0700 : (info.st_mode & 0700);
        if ((info.st_mode & 07777) != wanted)
            ::chmod(native.constData(), wanted);
    };
    tighten(folder);
    // Walks every depth; Qt's iterator does not follow symbolic links unless asked to.
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        tighten(entries.next());
    return true;
}

} // namespace Folders
