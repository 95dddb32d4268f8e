#include "app/unitOptions.h"

#include "data/unitStreams.h"
#include "infra/unitCrypt.h"
#include "infra/unitFileUtils.h"
#include "infra/unitLog.h"
#include "infra/unitStrUtils.h"
#include "platform/platformAutostart.h"
#include "platform/platformCodePage.h"
#include "platform/platformFileStream.h"
#include "platform/platformFolders.h"
#include "platform/platformRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QResource>
#include <QStringDecoder>

#include <algorithm>
#include <optional>
#include <unistd.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

QString ProgramFolder;
QString LanguageName;
QString UserDataBase;
QString CommonDataBase;
QString UserFolder;
QString CommonFolder;
QString SkinsFolder;
QString MediaFolder;
QString VersionText;
QString BuildText;
TOptionsList* Settings = nullptr;
bool ConfigMissing = false;
bool ConfigReadable = true;
QStringList SoundFiles;

namespace {

const QString kProgramKey = u"Software\\quorel\\Pelora"_s;
const QString kShellFoldersKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"_s;
const QString kRunValue = u"Pelora"_s;
const QString kProgramSubFolder = u"quorel/Pelora/"_s;
const QString kSkinsSubFolder = u"quorel/Skins/"_s;
constexpr qint32 kLogByteLimit = 262144;
constexpr qint32 kLogOutputFloor = 60000;
constexpr qint64 kPackBlock = 16384;

// The override in the program's key, the Shell Folders value, then the desktop's own folder.
QString resolveDataBase(Registry::Root root, const QString& valueName, QString (*desktopFolder)(),
                        bool createKey = true)
{
    if (createKey)
        Registry::createKey(root, kProgramKey);
    std::optional<QString> found = Registry::readString(root, kProgramKey, valueName);
    if (!found) found = Registry::readString(root, kShellFoldersKey, valueName);
    return WithTrailingBackslash(found ? *found : desktopFolder());
}

QString commonDesktopFolder()
{
    return Folders::commonAppDataFor(ProgramFolder.isEmpty() ? Folders::executableFolder() : ProgramFolder);
}

void createFolder(const QString& folder)
{
    QDir().mkpath(folder);
}

void takeVersion()
{
    const QStringList fields = QString::fromLatin1(PELORA_VERSION).split(u'.');
    VersionText = fields.value(0) + u'.' + fields.value(1);
    BuildText = fields.value(3);
}

void readSettings()
{
    delete Settings;
    Settings = new TOptionsList;
    ConfigMissing = !QFileInfo::exists(ConfigFile());
    ConfigReadable = true;
    if (ConfigMissing) return;
    try {
        Settings->LoadFromFile(ConfigFile());
    } catch (const std::exception& error) {
        // Saving the defaults now would erase the user's settings and passwords for good.
        Settings->Clear();
        ConfigReadable = false;
        LogMessage(u"Reading %1 failed: %2. The program runs on default settings and leaves the file as it is."_s.arg(
            ConfigFile(), QString::fromUtf8(error.what())));
    }
}

void storeDefaults(TStringList& settings)
{
    if (GetOption(settings, SettingKeys::Skin).isEmpty())
        SetOption(settings, SettingKeys::Skin, "Office2007 Blue (internal)"_ba);
    for (const char* key : {SettingKeys::ShowHints, SettingKeys::CloseToTray, SettingKeys::MinimizeOnStartup,
                            SettingKeys::CheckForUpdates}) {
        if (GetOption(settings, key).isEmpty()) SetBool(settings, key, true);
    }
}

// Case-insensitive order; paths differing only in case are different files here, so only an
// identical path is a duplicate, and case decides the order among such paths.
bool soundPathLess(const QString& a, const QString& b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

// The text of bytes that are valid UTF-8 beyond ASCII.
std::optional<QString> utf8Text(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError() || text.size() == bytes.size()) return std::nullopt;
    return text;
}

void insertSoundFile(const QString& path)
{
    const auto at = std::lower_bound(SoundFiles.begin(), SoundFiles.end(), path, soundPathLess);
    if (at == SoundFiles.end() || *at != path) SoundFiles.insert(at, path);
}

bool isExistingFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// sounds.dat keeps one path a line in the code page, the form older builds read. A path the code
// page cannot hold would be a line of "?"; a path beyond ASCII is written once more in UTF-8 so
// that it outlives a change of code page. A line is a path in either reading: the list keeps only
// files that exist, so the reading that names no file falls away, here and in older builds.
void writeSoundsFile()
{
    TStringList lines;
    for (const QString& path : std::as_const(SoundFiles)) {
        const QByteArray legacy = CodePage::ansiFromWide(path);
        if (CodePage::wideFromAnsi(legacy) == path) lines.Add(legacy);
        const QByteArray full = path.toUtf8();
        if (full != legacy) lines.Add(full);
    }
    try {
        // Refreshed at every start: written only when a sound came or went.
        FileIO::WriteWholeFileIfChanged(SoundsFile(), lines.Text());
    } catch (const std::exception&) {
        // The list in memory stands; the next change tries again.
    }
}

// Feeds bytes from start in blocks into a gzip stream. On failure answers empty with failedAt
// set to the read position at the failure.
QByteArray gzipFrom(const QByteArray& bytes, qint64 start, qint32 outputFloor, qint32 outputLimit,
                    qint64& failedAt)
{
    failedAt = -1;
    z_stream zip{};
    if (deflateInit2(&zip, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        failedAt = start;
        return {};
    }
    TMemoryStream output(outputFloor, 0, outputLimit);
    char chunk[kPackBlock];
    // Runs deflate until it wants more input (or, finishing, until the end); false on failure.
    auto drain = [&](int flush) {
        for (;;) {
            zip.next_out = reinterpret_cast<Bytef*>(chunk);
            zip.avail_out = sizeof(chunk);
            const int status = deflate(&zip, flush);
            if (status == Z_STREAM_ERROR) return false;
            const qint64 produced = static_cast<qint64>(sizeof(chunk)) - zip.avail_out;
            if (produced > 0 && output.Write(chunk, produced) != produced) return false;
            if (flush == Z_FINISH ? status == Z_STREAM_END : zip.avail_out != 0) return true;
        }
    };
    const qint64 total = bytes.size();
    qint64 position = start;
    bool ok = true;
    while (ok && position < total) {
        const qint64 count = qMin(kPackBlock, total - position);
        zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData() + position));
        zip.avail_in = static_cast<uInt>(count);
        position += count;
        ok = drain(Z_NO_FLUSH);
    }
    ok = ok && drain(Z_FINISH);
    deflateEnd(&zip);
    if (!ok) {
        failedAt = position;
        return {};
    }
    return output.AsString();
}

// The program's menu entry, compiled in; the autostart entry is written from it.
QString programDesktopEntry()
{
    return QString::fromUtf8(QResource(u":/desktop/com.quorel.Pelora.desktop"_s).uncompressedData());
}

} // namespace

QString ConfigFile()
{
    return UserFolder + u"config.dat"_s;
}
QString LogFile()
{
    return UserFolder + u"assertions.dat"_s;
}
QString OldPeopleFile()
{
    return UserFolder + u"users.dat"_s;
}
QString PeopleFile()
{
    return UserFolder + u"people.dat"_s;
}
QString RemindersFile()
{
    return UserFolder + u"reminders.dat"_s;
}
QString HoliminderFile()
{
    return UserFolder + u"holidays.tmp"_s;
}
QString HistoryFile()
{
    return UserFolder + u"history.dat"_s;
}
QString SoundsFile()
{
    return UserFolder + u"sounds.dat"_s;
}
QString CalendarFile()
{
    return CommonFolder + u"holidays.dat"_s;
}
QString LanguagesFolder()
{
    return CommonFolder + u"languages/"_s;
}
QString UpdateFolder()
{
    return UserFolder + u"update/"_s;
}

QString DefaultUserFolder()
{
    return resolveDataBase(Registry::Root::CurrentUser, u"AppData"_s, &Folders::userAppData, false) +
           kProgramSubFolder;
}

QString DefaultCommonFolder()
{
    return resolveDataBase(Registry::Root::LocalMachine, u"Common AppData"_s, &commonDesktopFolder, false) +
           kProgramSubFolder;
}

void InitializeOptions()
{
    const QDateTime started = QDateTime::currentDateTime();
    LanguageName = SystemInfo::languageName();
    ProgramFolder = Folders::executableFolder();
    // The settings store and the data are the user's alone, also in profiles made before.
    const QString settingsStore = Registry::storePath(Registry::Root::CurrentUser);
    if (!settingsStore.isEmpty()) Folders::makePrivate(QFileInfo(settingsStore).absolutePath());
    UserDataBase = resolveDataBase(Registry::Root::CurrentUser, u"AppData"_s, &Folders::userAppData);
    UserFolder = UserDataBase + kProgramSubFolder;
    Folders::makePrivate(UserDataBase + kProgramSubFolder.section(u'/', 0, 0));
    Folders::makePrivate(UserFolder);
    // Saves that were killed before their rename leave their new file behind.
    FileIO::RemoveStaleTemporaries(UserFolder, started);
    CommonDataBase = resolveDataBase(Registry::Root::LocalMachine, u"Common AppData"_s, &commonDesktopFolder);
    CommonFolder = CommonDataBase + kProgramSubFolder;
    createFolder(CommonFolder);
    SkinsFolder = CommonDataBase + kSkinsSubFolder;
    createFolder(SkinsFolder);
    MediaFolder = Folders::programMediaFolderFor(ProgramFolder);
    takeVersion();
    PackLogTail(kLogByteLimit, kLogOutputFloor);
    ConfigureDefaultLog(LogFile());
    LogMessage(SystemInfoText());
    readSettings();
    storeDefaults(*Settings);
    SoundFiles.clear();
    RefreshSoundFiles();
}

void FinalizeOptions()
{
    SoundFiles.clear();
    delete Settings;
    Settings = nullptr;
}

bool SaveSettings()
{
    if (!Settings || !ConfigReadable) return false;
    try {
        FileIO::WriteWholeFileIfChanged(ConfigFile(), Settings->Text());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool IsAutorunOn()
{
    const std::optional<QString> command = Autostart::readCommand(kRunValue);
    const QString program = Folders::executablePath();
    if (!command || program.isEmpty()) return false;
    return command->toLower().contains(Autostart::quotedArgument(program).toLower());
}

void SetAutorun(bool on)
{
    if (on) {
        const QString program = Folders::executablePath();
        if (!program.isEmpty())
            Autostart::writeCommand(kRunValue, Autostart::quotedArgument(program), programDesktopEntry());
    } else {
        Autostart::removeEntry(kRunValue);
    }
}

void AddSoundFile(const QString& path)
{
    if (!isExistingFile(path)) return;
    insertSoundFile(path);
    writeSoundsFile();
}

void RefreshSoundFiles()
{
    if (QFileInfo::exists(SoundsFile())) {
        try {
            TStringList lines;
            lines.LoadFromFile(SoundsFile());
            for (const QByteArray& line : lines.Lines()) {
                if (line.isEmpty()) continue;
                insertSoundFile(CodePage::wideFromAnsi(line));
                if (const std::optional<QString> full = utf8Text(line)) insertSoundFile(*full);
            }
        } catch (const std::exception&) {
            // An unreadable list is rebuilt from the sound folders.
        }
    }
    SoundFiles.removeIf([](const QString& path) { return !isExistingFile(path); });
    QStringList folders = Folders::systemSoundFolders();
    if (!MediaFolder.isEmpty()) folders.prepend(MediaFolder);
    for (const QString& folder : std::as_const(folders)) {
        QStringList found;
        FindFiles(folder + u"*.wav"_s, found, 0, true, false);
        for (const QString& path : std::as_const(found))
            insertSoundFile(path);
    }
    writeSoundsFile();
}

QString ProcessorText(const std::optional<SystemInfo::Processor>& processor)
{
    if (!processor) return u"Unknown"_s;
    const QString text = processor->vendor + u" ["_s + processor->brand + u"] at "_s +
                         QString::number(processor->mhz) + u" MHz"_s;
    return CodePage::wideFromAnsi(CollapseSpaces(CodePage::ansiFromWide(text)));
}

QString MemoryText(quint64 physicalBytes, quint64 pageFileBytes, const QLocale& locale)
{
    QString text = u"%1 Kb (Page File: %2 Kb)"_s.arg(locale.toString(physicalBytes / 1024),
                                                     locale.toString(pageFileBytes / 1024));
    // No-break spaces of any width (U+00A0, U+202F, ...) would not survive the log's code page.
    for (QChar& c : text) {
        if (c.category() == QChar::Separator_Space) c = u' ';
    }
    return text;
}

QString SystemText(const SystemInfo::OperatingSystem& system)
{
    // "6.1.0-13-amd64" gives 6.1; a release not starting "major.minor" gives 0.0.
    const QStringView release = system.release;
    const auto digitsEnd = [release](qsizetype from) {
        while (from < release.size() && release[from] >= u'0' && release[from] <= u'9')
            ++from;
        return from;
    };
    const qsizetype majorEnd = digitsEnd(0);
    const qsizetype minorEnd = majorEnd > 0 && release.sliced(majorEnd).startsWith(u'.') ? digitsEnd(majorEnd + 1) : 0;
    const bool version = minorEnd > majorEnd + 1;
    const int major = version ? release.first(majorEnd).toInt() : 0;
    const int minor = version ? release.sliced(majorEnd + 1, minorEnd - majorEnd - 1).toInt() : 0;
    return u"%1 %2.%3 (Build %4: %5)"_s.arg(system.name, QString::number(major), QString::number(minor),
                                            system.release, system.distribution);
}

QString SystemInfoTextOf(const std::optional<SystemInfo::Processor>& processor,
                         const std::optional<SystemInfo::Memory>& memory,
                         const std::optional<SystemInfo::OperatingSystem>& system, const QLocale& locale)
{
    if (!memory || !system) return {};
    const QStringList lines = {
        QString(),
        QString(),
        u"== Application Info ==========="_s,
        u"Pelora "_s + VersionText,
        u"Build: "_s + BuildText,
        u"== System Info ================"_s,
        u"CPU: "_s + ProcessorText(processor),
        u"Memory: "_s + MemoryText(memory->physicalBytes, memory->swapBytes, locale),
        u"OS: "_s + SystemText(*system),
        u"==============================="_s,
        QString(),
    };
    QString text;
    for (const QString& line : lines)
        text += line + u"\r\n"_s;
    return text;
}

QString SystemInfoText()
{
    try {
        return SystemInfoTextOf(SystemInfo::processor(), SystemInfo::memory(), SystemInfo::operatingSystem(),
                                QLocale::system());
    } catch (const std::exception&) {
        return {};
    }
}

QByteArray GzipLogBytes(const QByteArray& bytes, qint32 outputFloor, qint32 outputLimit)
{
    const qint64 total = bytes.size();
    qint64 start = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A start at the end would pack nothing and pass off an empty excerpt as the log.
        if (start >= total) return {};
        qint64 failedAt = -1;
        QByteArray packed = gzipFrom(bytes, start, outputFloor, outputLimit, failedAt);
        if (failedAt < 0) return packed;
        start =
            qRound64(static_cast<double>(total) - 0.9 * static_cast<double>(failedAt - start - kPackBlock));
    }
    return {};
}

QByteArray PackLogTail(qint32 byteLimit, qint32 outputFloor)
{
    return PackLogTailOf(LogFile(), byteLimit, outputFloor);
}

QByteArray PackLogTailOf(const QString& path, qint32 byteLimit, qint32 outputFloor)
{
    // A limit of 0 or less would empty the log.
    if (outputFloor < 1024 || byteLimit <= 0) return {};
    if (!QFileInfo(path).isFile()) return {};
    // Under the log's own lock: a line another process appends meanwhile is not cut away.
    QByteArray tail;
    TrimLogFile(path, byteLimit, tail);
    if (tail.isEmpty()) return {};
    const QByteArray packed = GzipLogBytes(tail, outputFloor);
    return packed.isEmpty() ? QByteArray() : Base64Encode(packed);
}

void IncrementStartCounter(TStringList& settings)
{
    // The first four characters count, up to the first that is no hex digit.
    quint32 count = 0;
    for (const char digit : GetOption(settings, SettingKeys::StartCounter).left(4)) {
        bool isDigit = false;
        const int value = QByteArray(1, digit).toInt(&isDigit, 16);
        if (!isDigit) break;
        count = count * 16 + static_cast<quint32>(value);
    }
    count = (count + 1) & 0xFFFFu;
    SetOption(settings, SettingKeys::StartCounter, QByteArray::number(count, 16).rightJustified(4, '0'));
}
