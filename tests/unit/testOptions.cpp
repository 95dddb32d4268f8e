// The settings unit: data folders, config.dat with its defaults, the log tail, start with the
// desktop session, the sound file list and the start counter. Every test runs in a temporary
// home: HOME, the XDG folders and the machine registry all point into it.

#include "app/unitOptions.h"

#include "data/unitOptionsList.h"
#include "infra/unitCrypt.h"
#include "infra/unitLog.h"
#include "platform/platformCodePage.h"
#include "platform/platformFolders.h"
#include "support/testSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {

// Bytes that deflate cannot shrink, the same on every run.
QByteArray incompressibleBytes(qsizetype size)
{
    // Every byte is written by the loop below, so the buffer is not filled first.
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed gives the same stream on every call. Two calls with the same size therefore
    // compare equal, as the "incompressible" row of packLogTail_data needs.
    quint32 state = 0x2545F491u;
    for (qsizetype i = 0; i < size; ++i) {
        // Three xorshift steps per byte move the 32-bit state to its next value.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Only the top byte of the state becomes the output byte.
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Log-like text of the given size whose every line is different, so a cut is visible.
QByteArray logText(qsizetype size)
{
    // Whole lines are appended until the text reaches at least the wanted size.
    QByteArray text;
    for (int line = 0; text.size() < size; ++line)
        text += "09-12-2024 18:55:01(Ann) Event number " + QByteArray::number(line) + "\r\n";
    // The cut usually falls inside the last line, so the result has exactly the asked size.
    text.truncate(size);
    return text;
}

// Unpacks a whole gzip stream into memory. On failure it returns a marker text instead of data, so
// a failing QCOMPARE shows what went wrong.
QByteArray gunzip(const QByteArray& packed)
{
    z_stream zip{};
    // A window bits value of 15 + 16 makes zlib expect a gzip header and trailer rather than a raw
    // zlib stream.
    if (inflateInit2(&zip, 15 + 16) != Z_OK) return "<inflateInit2 failed>"_ba;
    QByteArray result;
    // zlib's next_in is not a const pointer, so the const is cast away; inflate only reads the
    // input.
    zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    zip.avail_in = static_cast<uInt>(packed.size());
    char chunk[16384];
    int status = Z_OK;
    // The loop stops on any status other than Z_OK. That is Z_STREAM_END on success, or an error
    // such as Z_BUF_ERROR when the input ends before the stream does.
    while (status == Z_OK) {
        zip.next_out = reinterpret_cast<Bytef*>(chunk);
        zip.avail_out = sizeof(chunk);
        status = inflate(&zip, Z_NO_FLUSH);
        // Only the bytes inflate produced are appended: the chunk size minus what is left in
        // avail_out.
        result.append(chunk, static_cast<qsizetype>(sizeof(chunk) - zip.avail_out));
    }
    // The result counts only if the stream end was reached and no input is left over. Cut or
    // padded data gives the marker.
    const bool complete = status == Z_STREAM_END && zip.avail_in == 0;
    inflateEnd(&zip);
    return complete ? result : "<broken gzip>"_ba;
}

// Section header of the program's own key in the text form of the registry store. The dataFolders
// rows put AppData values under it.
const char kUserKeys[] = "[Software\\quorel\\Pelora]\n";
// Section header of the shell folders key. It is the fallback source for AppData and Common
// AppData.
const char kShellFolders[] = "[Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\n";

} // namespace

// QTest calls init before and cleanup after every slot, so each test gets a fresh temporary home
// and fresh option state.
class TestOptions : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void freshProfileStoresDefaultsInMemory();
    void existingConfigKeepsValuesAndFillsDefaults();
    void unreadableConfigLeavesOnlyDefaults();
    void dataFolders_data();
    void dataFolders();
    void programKeyCreatedForCurrentUserOnly();
    void dataFilePaths();
    void versionFromBuild();
    void saveSettings();
    void saveSettingsFailureReported();

    void startupCutsLogToItsTail();
    void startupLogsSystemInfo();
    void packLogTail_data();
    void packLogTail();
    void packLogTailGivesNothing_data();
    void packLogTailGivesNothing();
    void gzipPacksAllWhenItFits();
    void gzipRetriesWithShorterTail();
    void gzipGivesUpAfterThirdFailure();

    void isAutorunOn_data();
    void isAutorunOn();
    void setAutorunOnAndOff();

    void refreshSoundFiles();
    void soundFilesKeepAnyName_data();
    void soundFilesKeepAnyName();
    void addSoundFile();

    void incrementStartCounter_data();
    void incrementStartCounter();

private:
    QString temp(const QString& relative = QString()) const { return mDir->filePath(relative); }
    // The user store lies under XDG_CONFIG_HOME, and the machine store under
    // PELORA_MACHINE_CONFIG, both as init sets them.
    QString userStore() const { return temp(u"config/quorel/registry.ini"_s); }
    QString machineStore() const { return temp(u"machine/quorel/registry.ini"_s); }
    void writeFile(const QString& path, const QByteArray& bytes);
    // Store text with "@" standing for the temporary folder.
    QByteArray inTemp(const QByteArray& text) const
    {
        // The input is copied first because replace works in place and text is const. For example,
        // "Common AppData=@/common" becomes "Common AppData=<temporary folder>/common".
        return QByteArray(text).replace('@', mDir->path().toUtf8());
    }
    // The file lies in the autostart folder under XDG_CONFIG_HOME, where desktop sessions look for
    // entries to start.
    QString autostartEntry() const { return temp(u"config/autostart/Pelora.desktop"_s); }

    // Kept behind a pointer so cleanup can delete the folder and the next init can create a new
    // one.
    std::unique_ptr<QTemporaryDir> mDir;
};

void TestOptions::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mDir->isValid());
    // These variables must be set before any InitializeOptions call, because the folders are
    // resolved from them.
    qputenv("HOME", temp(u"home"_s).toUtf8());
    qputenv("XDG_DATA_HOME", temp(u"data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", temp(u"config"_s).toUtf8());
    qputenv("XDG_DATA_DIRS", temp(u"system"_s).toUtf8());
    qputenv("PELORA_MACHINE_CONFIG", temp(u"machine"_s).toUtf8());
    // Without a machine value the all-users folder would be the build tree's share/.
    writeFile(machineStore(), inTemp(QByteArray(kShellFolders) + "Common AppData=@/common\n"));
}

void TestOptions::cleanup()
{
    // Option and log state are cleared while this test's folder still exists. The next test's
    // InitializeOptions then starts from nothing.
    FinalizeOptions();
    ResetLog();
    mDir.reset();
}

void TestOptions::writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are created first. Reading the bytes back makes a failed write stop the test
    // here, not at a later comparison.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    TestSupport::writeFile(path, bytes);
    QCOMPARE(TestSupport::readFile(path), bytes);
}

void TestOptions::freshProfileStoresDefaultsInMemory()
{
    InitializeOptions();
    // No config.dat exists in a fresh home, so ConfigMissing is set.
    QVERIFY(ConfigMissing);
    QVERIFY(Settings);
    // Five entries: the Skin default plus the four flags checked below, all TRUE.
    QCOMPARE(Settings->Count(), 5);
    QCOMPARE(GetOption(*Settings, "Skin"_ba), "Office2007 Blue (internal)"_ba);
    for (const char* key : {"Show Hints", "Close To Tray", "Minimize On Startup", "Check For Updates"})
        QCOMPARE(GetOption(*Settings, key), "TRUE"_ba);
    // The main window writes config.dat later; start-up itself does not.
    QVERIFY(!QFileInfo::exists(ConfigFile()));
    // Neither store holds an AppData value, so the user base is XDG_DATA_HOME, which is temp/data.
    QCOMPARE(UserFolder, temp(u"data/quorel/Pelora/"_s));
    QVERIFY(QFileInfo(UserFolder).isDir());
    QVERIFY(QFileInfo(CommonFolder).isDir());
    QVERIFY(QFileInfo(SkinsFolder).isDir());
}

void TestOptions::existingConfigKeepsValuesAndFillsDefaults()
{
    // The file mixes a changed default, a key without a default (SMTPHost) and an empty value, all
    // with CRLF line ends.
    writeFile(temp(u"data/quorel/Pelora/config.dat"_s),
              "Skin=Dark Glass\r\nShow Hints=FALSE\r\nSMTPHost=mail.example.org\r\nClose To Tray=\r\n"_ba);
    InitializeOptions();
    QVERIFY(!ConfigMissing);
    QCOMPARE(GetOption(*Settings, "Skin"_ba), "Dark Glass"_ba);
    QCOMPARE(GetOption(*Settings, "Show Hints"_ba), "FALSE"_ba);
    QCOMPARE(GetOption(*Settings, "SMTPHost"_ba), "mail.example.org"_ba);
    // An empty value counts as missing.
    QCOMPARE(GetOption(*Settings, "Close To Tray"_ba), "TRUE"_ba);
    QCOMPARE(GetOption(*Settings, "Minimize On Startup"_ba), "TRUE"_ba);
    QCOMPARE(GetOption(*Settings, "Check For Updates"_ba), "TRUE"_ba);
    // "Update Optional" has no default, so only the five listed keys are filled in.
    QCOMPARE(GetOption(*Settings, "Update Optional"_ba), QByteArray());
}

void TestOptions::unreadableConfigLeavesOnlyDefaults()
{
    // A folder in the place of config.dat exists but cannot be read as a file.
    QVERIFY(QDir().mkpath(temp(u"data/quorel/Pelora/config.dat"_s)));
    InitializeOptions();
    // The path exists, so the config does not count as missing, although it cannot be read.
    QVERIFY(!ConfigMissing);
    QCOMPARE(Settings->Count(), 5);
    QCOMPARE(GetOption(*Settings, "Skin"_ba), "Office2007 Blue (internal)"_ba);
    // The defaults run the program but never replace what the file may still hold.
    QVERIFY(!ConfigReadable);
    // SaveSettings refuses to write, and the folder stays where it is.
    QVERIFY(!SaveSettings());
    QVERIFY(QFileInfo(temp(u"data/quorel/Pelora/config.dat"_s)).isDir());
}

// Each row gives the user and machine store texts and the expected base folders relative to the
// temporary folder. Sources are tried in this order: program key, shell folders, desktop default.
void TestOptions::dataFolders_data()
{
    QTest::addColumn<QByteArray>("userText");
    QTest::addColumn<QByteArray>("machineText");
    QTest::addColumn<QString>("userBase");
    QTest::addColumn<QString>("commonBase");

    const QByteArray userShell = QByteArray(kShellFolders) + "AppData=@/shell-user\n";
    // The machine value is quoted and the user value is not, so both spellings are read.
    const QByteArray machineShell = QByteArray(kShellFolders) + "\"Common AppData\"=\"@/shell-common\"\n";
    QTest::newRow("program keys first")
        << QByteArray(kUserKeys) + "AppData=@/own-user\n" + userShell
        << QByteArray(kUserKeys) + "Common AppData=\"@/own-common/\"\n" + machineShell << u"own-user/"_s
        << u"own-common/"_s;
    QTest::newRow("shell folders next")
        << userShell << machineShell << u"shell-user/"_s << u"shell-common/"_s;
    // The program key section holds no values here, so the shell folder values are used.
    QTest::newRow("shell folders before the program key in the file")
        << userShell + kUserKeys << machineShell + kUserKeys << u"shell-user/"_s << u"shell-common/"_s;
    QTest::newRow("values of other types skipped")
        << QByteArray(kUserKeys) + "AppData=dword:00000001\n" + userShell
        << QByteArray(kUserKeys) + "Common AppData=hex(2):40,00,2f,00\n" + machineShell << u"shell-user/"_s
        << u"shell-common/"_s;
    // A quoted empty string and a bare empty value are both skipped.
    QTest::newRow("empty strings skipped") << QByteArray(kUserKeys) + "AppData=\"\"\n" + userShell
                                           << QByteArray(kUserKeys) + "Common AppData=\n" + machineShell
                                           << u"shell-user/"_s << u"shell-common/"_s;
    // The user store is empty, so the user base falls back to XDG_DATA_HOME. The machine side
    // still comes from the shell folder.
    QTest::newRow("desktop folder last") << QByteArray() << machineShell << u"data/"_s << u"shell-common/"_s;
    // Section and value names are matched without regard to letter case.
    QTest::newRow("names ignore letter case")
        << "[software\\QUOREL\\pelora]\nappdata=@/own-user\n"_ba
        << "[SOFTWARE\\quorel\\PELORA]\ncommon appdata=@/own-common\n"_ba << u"own-user/"_s
        << u"own-common/"_s;
}

void TestOptions::dataFolders()
{
    QFETCH(QByteArray, userText);
    QFETCH(QByteArray, machineText);
    QFETCH(QString, userBase);
    QFETCH(QString, commonBase);
    writeFile(userStore(), inTemp(userText));
    writeFile(machineStore(), inTemp(machineText));
    InitializeOptions();
    QCOMPARE(UserDataBase, temp(userBase));
    QCOMPARE(CommonDataBase, temp(commonBase));
    // All three folders are built from the bases with fixed sub-paths, and each must exist on disk
    // after start-up.
    QCOMPARE(UserFolder, UserDataBase + u"quorel/Pelora/"_s);
    QCOMPARE(CommonFolder, CommonDataBase + u"quorel/Pelora/"_s);
    QCOMPARE(SkinsFolder, CommonDataBase + u"quorel/Skins/"_s);
    QVERIFY(QFileInfo(UserFolder).isDir());
    QVERIFY(QFileInfo(CommonFolder).isDir());
    QVERIFY(QFileInfo(SkinsFolder).isDir());
}

void TestOptions::programKeyCreatedForCurrentUserOnly()
{
    // A snapshot of the machine store shows that start-up writes only the user store.
    const QByteArray machineBefore = TestSupport::readFile(machineStore());
    InitializeOptions();
    QCOMPARE(TestSupport::readFile(userStore()), "[Software\\quorel\\Pelora]\n"_ba);
    QCOMPARE(TestSupport::readFile(machineStore()), machineBefore);

    // An existing store keeps its lines; the key is added once.
    writeFile(userStore(), "; mine\n[Other]\nx=1"_ba);
    InitializeOptions();
    // The second call finds the key already present and adds nothing.
    InitializeOptions();
    QCOMPARE(TestSupport::readFile(userStore()), "; mine\n[Other]\nx=1\n[Software\\quorel\\Pelora]\n"_ba);
}

void TestOptions::dataFilePaths()
{
    InitializeOptions();
    const QString user = temp(u"data/quorel/Pelora/"_s);
    const QString common = temp(u"common/quorel/Pelora/"_s);
    QCOMPARE(ConfigFile(), user + u"config.dat"_s);
    QCOMPARE(LogFile(), user + u"assertions.dat"_s);
    QCOMPARE(OldPeopleFile(), user + u"users.dat"_s);
    QCOMPARE(PeopleFile(), user + u"people.dat"_s);
    QCOMPARE(RemindersFile(), user + u"reminders.dat"_s);
    QCOMPARE(HoliminderFile(), user + u"holidays.tmp"_s);
    QCOMPARE(HistoryFile(), user + u"history.dat"_s);
    QCOMPARE(SoundsFile(), user + u"sounds.dat"_s);
    QCOMPARE(UpdateFolder(), user + u"update/"_s);
    QCOMPARE(CalendarFile(), common + u"holidays.dat"_s);
    QCOMPARE(LanguagesFolder(), common + u"languages/"_s);
    // These two follow the executable's location, not the temporary home.
    QCOMPARE(ProgramFolder, Folders::executableFolder());
    QCOMPARE(MediaFolder, Folders::programMediaFolderFor(ProgramFolder));
}

void TestOptions::versionFromBuild()
{
    InitializeOptions();
    const QStringList fields = QString::fromLatin1(PELORA_VERSION).split(u'.');
    QCOMPARE(fields.size(), 4);
    QCOMPARE(VersionText, fields.at(0) + u'.' + fields.at(1));
    QCOMPARE(BuildText, fields.at(3));
}

void TestOptions::saveSettings()
{
    InitializeOptions();
    SetOption(*Settings, "SMTPHost"_ba, "mail.example.org"_ba);
    QVERIFY(SaveSettings());
    // The file must hold exactly the text form of Settings, with CRLF after each line.
    QByteArray expected = Settings->Text();
    QCOMPARE(TestSupport::readFile(ConfigFile()), expected);
    QVERIFY(expected.contains("SMTPHost=mail.example.org\r\n"));

    // The next start reads it back.
    InitializeOptions();
    QVERIFY(!ConfigMissing);
    QCOMPARE(GetOption(*Settings, "SMTPHost"_ba), "mail.example.org"_ba);
}

void TestOptions::saveSettingsFailureReported()
{
    InitializeOptions();
    // With the user folder gone, the write has nowhere to go. After FinalizeOptions there are no
    // settings, so saving fails as well.
    QVERIFY(QDir(UserFolder).removeRecursively());
    QVERIFY(!SaveSettings());
    FinalizeOptions();
    QVERIFY(!SaveSettings());
}

void TestOptions::startupCutsLogToItsTail()
{
    // 300000 bytes is above the 262144-byte (256 KiB) limit that start-up keeps.
    const QByteArray log = logText(300000);
    writeFile(temp(u"data/quorel/Pelora/assertions.dat"_s), log);
    InitializeOptions();
    const QByteArray after = TestSupport::readFile(LogFile());
    // The kept tail comes first, the start-up's own lines follow it.
    QVERIFY(after.size() > 262144);
    // The cut keeps exactly the last 262144 bytes, even though that starts in the middle of a
    // line.
    QCOMPARE(after.left(262144), log.right(262144));
    QVERIFY(after.mid(262144).contains("\r\n== Application Info ===========\r\n"));
}

void TestOptions::startupLogsSystemInfo()
{
    InitializeOptions();
    QCOMPARE(DefaultLogFile(), LogFile());
    const QByteArray log = TestSupport::readFile(LogFile());
    // SystemInfoText is wide text, and the log stores it converted to the ANSI code page.
    const QByteArray block = CodePage::ansiFromWide(SystemInfoText());
    QVERIFY(!block.isEmpty());
    // One line: time stamp, user part, then the block with its own line breaks.
    QVERIFY2(log.endsWith(block + "\r\n"), log.constData());
    // Start-up writes the info block once only.
    QCOMPARE(log.count("== Application Info"), 1);
    LogMessage(u"after start-up"_s);
    // The log writes LogMessage's lines from start-up on.
    QVERIFY(TestSupport::readFile(LogFile()).endsWith("after start-up\r\n"));
}

void TestOptions::packLogTail_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("tail");

    const QByteArray big = logText(300000);
    // In each row, tail is both what the log file must hold afterwards and what the packed text
    // must decode to.
    QTest::newRow("larger than the limit") << big << big.right(262144);
    QTest::newRow("exactly the limit") << big.left(262144) << big.left(262144);
    QTest::newRow("smaller than the limit") << big.left(1000) << big.left(1000);
    // Noise that gzip cannot shrink still comes back whole from the packed form.
    QTest::newRow("incompressible") << incompressibleBytes(100000) << incompressibleBytes(100000);
}

void TestOptions::packLogTail()
{
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, tail);
    InitializeOptions();
    writeFile(LogFile(), log);
    // One call cuts the log file to its tail and returns that tail as base64 of gzip.
    const QByteArray packed = PackLogTail(262144, 60000);
    QCOMPARE(TestSupport::readFile(LogFile()), tail);
    QVERIFY(!packed.isEmpty());
    // The packed text has no line break, so it fits on one line.
    QVERIFY(!packed.contains('\n'));
    QCOMPARE(gunzip(Base64Decode(packed)), tail);
}

void TestOptions::packLogTailGivesNothing_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("byteLimit");
    QTest::addColumn<int>("outputFloor");

    const QByteArray big = logText(5000);
    // In every row the result is empty and the file must be exactly as the row left it, or still
    // absent.
    QTest::newRow("no log file") << false << QByteArray() << 262144 << 60000;
    QTest::newRow("empty log file") << true << QByteArray() << 262144 << 60000;
    // A floor of 1023, below 1024, gives nothing, and the 5000-byte file is not cut to the
    // 1000-byte limit.
    QTest::newRow("floor below 1024, file left as it is") << true << big << 1000 << 1023;
    QTest::newRow("no byte limit, file left as it is") << true << big << 0 << 60000;
}

void TestOptions::packLogTailGivesNothing()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, log);
    QFETCH(int, byteLimit);
    QFETCH(int, outputFloor);
    InitializeOptions();
    // Start-up has already written the log, so it is removed to let the row decide the file's
    // state.
    QFile::remove(LogFile());
    if (exists) writeFile(LogFile(), log);
    QCOMPARE(PackLogTail(byteLimit, outputFloor), QByteArray());
    QCOMPARE(QFileInfo::exists(LogFile()), exists);
    QCOMPARE(TestSupport::readFile(LogFile()), log);
}

void TestOptions::gzipPacksAllWhenItFits()
{
    const QByteArray text = logText(262144);
    // Text shrinks far below the cap, so the first attempt takes everything.
    QCOMPARE(gunzip(GzipLogBytes(text, 60000, 60000)), text);
    const QByteArray noise = incompressibleBytes(262144);
    // Without the third argument, the whole incompressible block comes back, unlike the capped
    // call in the next test.
    QCOMPARE(gunzip(GzipLogBytes(noise, 60000)), noise);
}

void TestOptions::gzipRetriesWithShorterTail()
{
    const QByteArray noise = incompressibleBytes(262144);
    // 262144 bytes of noise cannot fit in 60000, so shorter tails are tried.
    const QByteArray packed = GzipLogBytes(noise, 60000, 60000);
    QVERIFY(!packed.isEmpty());
    QVERIFY(packed.size() <= 60000);
    const QByteArray unpacked = gunzip(packed);
    QVERIFY(!unpacked.isEmpty());
    QVERIFY(unpacked.size() < noise.size());
    // Retries drop bytes from the front, so what remains is always a tail of the input.
    QCOMPARE(unpacked, noise.right(unpacked.size()));
    // A failure after k blocks of 16384 bytes leaves 0.9 x (k - 1) blocks for the next attempt.
    bool ruleHolds = false;
    for (int blocks = 1; blocks <= 16; ++blocks)
        ruleHolds = ruleHolds || unpacked.size() == qRound64(0.9 * 16384 * (blocks - 1));
    QVERIFY2(ruleHolds, QByteArray::number(unpacked.size()).constData());
}

void TestOptions::gzipGivesUpAfterThirdFailure()
{
    const QByteArray noise = incompressibleBytes(262144);
    // A 2000-byte cap cannot hold even the shortened tails, so the function gives up and returns
    // nothing. Empty input also gives nothing.
    QCOMPARE(GzipLogBytes(noise, 60000, 2000), QByteArray());
    QCOMPARE(GzipLogBytes(QByteArray(), 60000), QByteArray());
}

void TestOptions::isAutorunOn_data()
{
    QTest::addColumn<QByteArray>("entry"); // "%1" stands for the executable's path
    QTest::addColumn<bool>("on");

    QTest::newRow("quoted path") << "[Desktop Entry]\nType=Application\nExec=\"%1\"\n"_ba << true;
    // The path is written in upper case here and still matches, so the comparison ignores letter
    // case.
    QTest::newRow("other letter case") << "[Desktop Entry]\nExec=\"%U\"\n"_ba << true;
    QTest::newRow("further arguments") << "[Desktop Entry]\nExec=\"%1\" --minimized %u\n"_ba << true;
    QTest::newRow("after other words") << "[Desktop Entry]\nExec=env LANG=C \"%1\"\n"_ba << true;
    // Only a quoted path counts as this program.
    QTest::newRow("path not quoted") << "[Desktop Entry]\nExec=%1\n"_ba << false;
    QTest::newRow("another program") << "[Desktop Entry]\nExec=\"/usr/bin/other\"\n"_ba << false;
    // Hidden=true switches an autostart entry off even though its Exec line matches.
    QTest::newRow("switched off by the desktop") << "[Desktop Entry]\nExec=\"%1\"\nHidden=true\n"_ba << false;
    // An Exec line outside the [Desktop Entry] group is not read.
    QTest::newRow("outside the entry group") << "[Desktop Action x]\nExec=\"%1\"\n"_ba << false;
    QTest::newRow("no Exec line") << "[Desktop Entry]\nType=Application\n"_ba << false;
    QTest::newRow("no entry") << QByteArray() << false;
}

void TestOptions::isAutorunOn()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, on);
    // This is the path of the running test binary, which IsAutorunOn compares against.
    const QByteArray program = Folders::executablePath().toUtf8();
    QVERIFY(!program.isEmpty());
    if (!entry.isEmpty())
        writeFile(autostartEntry(), entry.replace("%1", program).replace("%U", program.toUpper()));
    QCOMPARE(IsAutorunOn(), on);
}

void TestOptions::setAutorunOnAndOff()
{
    // XDG_CONFIG_HOME points into the fresh temporary folder, so there is no autostart folder yet.
    QVERIFY(!QFileInfo::exists(temp(u"config/autostart"_s)));
    SetAutorun(true);
    // The autostart folder did not exist: desktops create it only when first needed.
    QVERIFY(QFileInfo(autostartEntry()).isFile());
    QVERIFY(IsAutorunOn());
    const QByteArray text = TestSupport::readFile(autostartEntry());
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    QVERIFY2(text.contains("\nExec=\"" + Folders::executablePath().toUtf8() + "\"\n"), text.constData());
    // The same entry as the menu's, so the session shows the program's name and icon.
    for (const char* line : {"\nName=Pelora\n", "\nIcon=com.quorel.Pelora\n", "\nStartupWMClass=Pelora\n",
                             "\nCategories=Office;Calendar;\n"})
        QVERIFY2(text.contains(line), line);
    // Exactly one Exec line, so the entry starts the program once.
    QCOMPARE(text.count("\nExec="), 1);

    SetAutorun(true);
    // Switching on again leaves the file byte for byte as it was.
    QCOMPARE(TestSupport::readFile(autostartEntry()), text);

    SetAutorun(false);
    QVERIFY(!QFileInfo::exists(autostartEntry()));
    QVERIFY(!IsAutorunOn());
    // Switching off when no entry exists is harmless.
    SetAutorun(false);
    QVERIFY(!IsAutorunOn());
}

void TestOptions::refreshSoundFiles()
{
    InitializeOptions();
    const QString listed = temp(u"listed/"_s);
    const QString media = temp(u"media/"_s);
    // init set XDG_DATA_DIRS to temp/system, so this folder is searched for system sounds.
    const QString system = temp(u"system/sounds/alsa/"_s);
    for (const QString& file :
         {listed + u"B.wav"_s, listed + u"a.wav"_s, listed + u"chime.mp3"_s, media + u"c.WAV"_s,
          media + u"d.wav"_s, media + u"notes.txt"_s, system + u"e.wav"_s})
        writeFile(file, "RIFF"_ba);
    // A folder named like a sound file must not be listed.
    QVERIFY(QDir().mkpath(media + u"folder.wav"_s));
    // Listed once each, a duplicate, a file that is gone, an empty line.
    const QByteArray list = (listed + u"B.wav\r\n"_s + listed + u"a.wav\r\n"_s + listed + u"gone.wav\r\n"_s +
                             listed + u"B.wav\r\n\r\n"_s + listed + u"chime.mp3\r\n"_s)
                                .toUtf8();
    writeFile(SoundsFile(), list);
    SoundFiles.clear();
    // Point the media scan at the test's own folder.
    MediaFolder = media;

    RefreshSoundFiles();

    // Letter case does not decide the order ("a" before "B"), every file stays listed once.
    const QStringList expected = {listed + u"a.wav"_s, listed + u"B.wav"_s, listed + u"chime.mp3"_s,
                                  media + u"c.WAV"_s,  media + u"d.wav"_s,  system + u"e.wav"_s};
    QCOMPARE(SoundFiles, expected);
    // sounds.dat is rewritten from the refreshed list, with CRLF after every path.
    QCOMPARE(TestSupport::readFile(SoundsFile()), (expected.join(u"\r\n"_s) + u"\r\n"_s).toUtf8());
}

// sounds.dat holds a path a line in the code page, as older builds read it; a name beyond ASCII
// is written once more in UTF-8, so a name the code page cannot hold (or a later code page reads
// otherwise) is still listed at the next start.
void TestOptions::soundFilesKeepAnyName_data()
{
    QTest::addColumn<bool>("older"); // sounds.dat as an older build wrote it
    // These are the code pages in force while sounds.dat is written and while it is read back.
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("read");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<QByteArray>>("lines"); // what sounds.dat holds, the folder left out

    // The name cannot be written in code page 1252, so only the UTF-8 line is stored.
    QTest::newRow("beyond the code page")
        << false << 1252 << 1252 << u"звонок.wav"_s
        << QList<QByteArray>{"\xD0\xB7\xD0\xB2\xD0\xBE\xD0\xBD\xD0\xBE\xD0\xBA.wav"_ba};
    // Here the code-page line comes first, then the UTF-8 line.
    QTest::newRow("in the code page, in both forms")
        << false << 1252 << 1252 << u"café.wav"_s
        << QList<QByteArray>{"caf\xE9.wav"_ba, "caf\xC3\xA9.wav"_ba};
    // Read under another code page, the first line names a different file. The UTF-8 line still
    // finds this one, and it is listed once.
    QTest::newRow("code page changed since") << false << 1252 << 1251 << u"café.wav"_s
                                             << QList<QByteArray>{"caf\xE9.wav"_ba, "caf\xC3\xA9.wav"_ba};
    // A pure ASCII name is stored only once.
    QTest::newRow("ascii once") << false << 1251 << 1252 << u"bell.wav"_s << QList<QByteArray>{"bell.wav"_ba};
    // A file from an older build has just the code-page line, and read under the same code page it
    // still finds the file.
    QTest::newRow("older build on a cyrillic machine")
        << true << 1251 << 1251 << u"звонок.wav"_s << QList<QByteArray>{"\xE7\xE2\xEE\xED\xEE\xEA.wav"_ba};
}

void TestOptions::soundFilesKeepAnyName()
{
    QFETCH(bool, older);
    QFETCH(int, written);
    QFETCH(int, read);
    QFETCH(QString, name);
    QFETCH(QList<QByteArray>, lines);
    InitializeOptions();
    // With no media folder, the list can only come from sounds.dat.
    MediaFolder.clear();
    const QString folder = temp(u"sounds/"_s);
    const QString path = folder + name;
    writeFile(path, "RIFF"_ba);
    QByteArray file;
    for (const QByteArray& line : std::as_const(lines))
        file += folder.toUtf8() + line + "\r\n";
    SoundFiles.clear();
    QFile::remove(SoundsFile());
    {
        // The code page applies only inside this block, to the writing step.
        TestSupport::CodePageScope scope(written);
        if (older)
            writeFile(SoundsFile(), file);
        else
            AddSoundFile(path);
    }
    QCOMPARE(TestSupport::readFile(SoundsFile()), file);

    TestSupport::CodePageScope scope(read);
    SoundFiles.clear();
    RefreshSoundFiles();
    // Two lines for one file still give one entry.
    QCOMPARE(SoundFiles, QStringList{path});
}

void TestOptions::addSoundFile()
{
    InitializeOptions();
    SoundFiles.clear();
    QFile::remove(SoundsFile());
    const QString sounds = temp(u"sounds/"_s);
    writeFile(sounds + u"Bell.wav"_s, "RIFF"_ba);
    writeFile(sounds + u"bell.wav"_s, "RIFF"_ba);

    // A missing file is not added, and sounds.dat is not created.
    AddSoundFile(sounds + u"missing.wav"_s);
    QVERIFY(SoundFiles.isEmpty());
    QVERIFY(!QFileInfo::exists(SoundsFile()));

    AddSoundFile(sounds + u"bell.wav"_s);
    AddSoundFile(sounds + u"Bell.wav"_s);
    AddSoundFile(sounds + u"bell.wav"_s);
    // The repeat and the bare folder path are both ignored.
    AddSoundFile(sounds);
    // Two files whose names differ in case only are two files here.
    const QStringList expected = {sounds + u"Bell.wav"_s, sounds + u"bell.wav"_s};
    QCOMPARE(SoundFiles, expected);
    QCOMPARE(TestSupport::readFile(SoundsFile()), (expected.join(u"\r\n"_s) + u"\r\n"_s).toUtf8());
}

void TestOptions::incrementStartCounter_data()
{
    // Shortcut5 holds the start counter as hexadecimal text.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("first start") << QByteArray() << "0001"_ba;
    QTest::newRow("next") << "0001"_ba
                          << "0002"_ba;
    // The output is always four lower-case hex digits: 0x00ff + 1 = 0x0100.
    QTest::newRow("carry") << "00ff"_ba
                           << "0100"_ba;
    QTest::newRow("upper case read") << "ABCD"_ba
                                     << "abce"_ba;
    // The counter is 16 bits wide, so 0xffff + 1 wraps to 0000.
    QTest::newRow("wraps") << "ffff"_ba
                           << "0000"_ba;
    QTest::newRow("from zero") << "0000"_ba
                               << "0001"_ba;
    // Text with no hex digit counts as 0.
    QTest::newRow("not a number") << "xyz"_ba
                                  << "0001"_ba;
    // Reading stops at "z", so "00f" is 15, and 15 + 1 = 16 gives "0010".
    QTest::newRow("stops at the first other character") << "00fz"_ba
                                                        << "0010"_ba;
    // Only the first four characters are read: "0001" plus 1 is "0002".
    QTest::newRow("characters after the fourth dropped") << "0001abc"_ba
                                                         << "0002"_ba;
}

void TestOptions::incrementStartCounter()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    TOptionsList settings;
    // A second option shows the call touches only Shortcut5.
    SetOption(settings, "Skin"_ba, "Dark"_ba);
    SetOption(settings, "Shortcut5"_ba, before);
    IncrementStartCounter(settings);
    QCOMPARE(GetOption(settings, "Shortcut5"_ba), after);
    QCOMPARE(GetOption(settings, "Skin"_ba), "Dark"_ba);
}

QTEST_GUILESS_MAIN(TestOptions)
#include "testOptions.moc"
