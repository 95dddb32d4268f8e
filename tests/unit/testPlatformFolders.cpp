// The desktop's folders (user data, configuration, the installation's share/, sound folders) and
// the autostart entry that stands for the Run value.

#include "platform/platformAutostart.h"
#include "platform/platformFolders.h"

#include "support/testSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Tests where the program finds its executable, its user data and configuration folders, its
// share/ folder, the system sound folders, and the autostart entry written as a desktop file.
// Before every test function, init makes a new temporary directory and points HOME and the XDG
// folder variables inside it, so each look-up and each file written lands in an empty tree. temp()
// turns a path relative to that directory into a full one, and makeFolder and makeFile build the
// layout a test needs before calling the code under test. Data rows in the _data slots drive the
// tests of the same name.
class TestPlatformFolders : public QObject {
    Q_OBJECT

private slots:
    void init();

    void executable();
    void userFolders_data();
    void userFolders();
    void commonAppDataFor_data();
    void commonAppDataFor();
    void systemSoundFolders();

    void quotedArgument_data();
    void quotedArgument();
    void autostartRoundTrip_data();
    void autostartRoundTrip();
    void autostartFromDesktopEntry_data();
    void autostartFromDesktopEntry();
    void autostartReadsDesktopEscapes();
    void removeEntry();

private:
    QString temp(const QString& relative = QString()) const { return mDir->filePath(relative); }
    void makeFolder(const QString& relative) { QVERIFY(QDir().mkpath(temp(relative))); }
    void makeFile(const QString& relative);

    // Replaced in init for each test function, so every test starts from an empty tree;
    // QTemporaryDir removes the previous directory when it is destroyed.
    std::unique_ptr<QTemporaryDir> mDir;
};

void TestPlatformFolders::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mDir->isValid());
    // XDG_DATA_DIRS points at a "system" folder that is never made, so no real system folder leaks
    // into the results.
    qputenv("HOME", temp(u"home"_s).toUtf8());
    qputenv("XDG_DATA_HOME", temp(u"data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", temp(u"config"_s).toUtf8());
    qputenv("XDG_DATA_DIRS", temp(u"system"_s).toUtf8());
}

void TestPlatformFolders::makeFile(const QString& relative)
{
    // The parent folders are made first, so a file can be written at any depth.
    QVERIFY(QDir().mkpath(QFileInfo(temp(relative)).absolutePath()));
    TestSupport::writeFile(temp(relative), "RIFF"_ba);
    QVERIFY(QFileInfo(temp(relative)).isFile());
}

void TestPlatformFolders::executable()
{
    // The path is canonical, with symbolic links resolved.
    QCOMPARE(Folders::executablePath(),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    // The folder is the executable's parent and ends with '/'.
    QCOMPARE(Folders::executableFolder(), QFileInfo(Folders::executablePath()).absolutePath() + u'/');
}

void TestPlatformFolders::userFolders_data()
{
    QTest::addColumn<QByteArray>("dataHome");
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("config");

    // In userFolders, '@' is replaced with the temporary directory's path; a trailing '/' on the
    // value makes no difference to the result.
    QTest::newRow("XDG folders") << "@/xdg-data"_ba
                                 << "@/xdg-config/"_ba << u"xdg-data/"_s << u"xdg-config/"_s;
    // With the variables set to empty, the folders fall back to .local/share and .config under
    // HOME.
    QTest::newRow("unset") << QByteArray() << QByteArray() << u"home/.local/share/"_s << u"home/.config/"_s;
    // Relative values count as unset and give the same HOME fallbacks.
    QTest::newRow("relative ones are invalid")
        << "data"_ba
        << "./config"_ba << u"home/.local/share/"_s << u"home/.config/"_s;
    // Doubled slashes, "." and ".." are removed before the folder is returned.
    QTest::newRow("cleaned") << "@//xdg-data/./"_ba
                             << "@/a/../xdg-config"_ba << u"xdg-data/"_s << u"xdg-config/"_s;
}

void TestPlatformFolders::userFolders()
{
    QFETCH(QByteArray, dataHome);
    QFETCH(QByteArray, configHome);
    QFETCH(QString, data);
    QFETCH(QString, config);
    // replace changes the fetched value in place; an empty row sets the variable to an empty
    // string.
    qputenv("XDG_DATA_HOME", dataHome.replace('@', mDir->path().toUtf8()));
    qputenv("XDG_CONFIG_HOME", configHome.replace('@', mDir->path().toUtf8()));
    QCOMPARE(Folders::userAppData(), temp(data));
    QCOMPARE(Folders::userConfig(), temp(config));
}

void TestPlatformFolders::commonAppDataFor_data()
{
    QTest::addColumn<QStringList>("folders"); // made before the look-up
    QTest::addColumn<QString>("executableFolder");
    QTest::addColumn<QString>("share");

    // The look-up checks the executable folder's parent, then the parent above it, for a share/
    // that holds quorel, and returns that share/ with a trailing '/'.
    QTest::newRow("installed prefix")
        << QStringList{u"usr/bin"_s, u"usr/share/quorel"_s} << u"usr/bin/"_s << u"usr/share/"_s;
    // An executable folder given without a trailing '/' is accepted; build is one level up and
    // holds share/quorel.
    QTest::newRow("build tree, program folder")
        << QStringList{u"build/app"_s, u"build/share/quorel/Pelora"_s} << u"build/app"_s << u"build/share/"_s;
    // From build/tests/unit the search reaches build two levels up and finds build/share/quorel
    // there.
    QTest::newRow("build tree, tests two levels down")
        << QStringList{u"build/tests/unit"_s, u"build/share/quorel"_s} << u"build/tests/unit/"_s
        << u"build/share/"_s;
    // a/b is one level up and wins over a, which is two levels up, although both hold
    // share/quorel.
    QTest::newRow("nearest prefix wins")
        << QStringList{u"a/b/bin"_s, u"a/b/share/quorel"_s, u"a/share/quorel"_s} << u"a/b/bin/"_s
        << u"a/b/share/"_s;
    // a is three levels above a/b/c/bin, too far, so the result falls back to a/b/c/share/, which
    // does not exist.
    QTest::newRow("no further than two levels")
        << QStringList{u"a/b/c/bin"_s, u"a/share/quorel"_s} << u"a/b/c/bin/"_s << u"a/b/c/share/"_s;
    // p/tests/share has no quorel inside, so the search goes on to p and finds p/share/quorel.
    QTest::newRow("share/ without quorel does not count")
        << QStringList{u"p/tests/unit"_s, u"p/tests/share"_s, u"p/share/quorel"_s} << u"p/tests/unit/"_s
        << u"p/share/"_s;
    QTest::newRow("nothing installed: the parent's share/")
        << QStringList{u"opt/pelora/bin"_s} << u"opt/pelora/bin/"_s << u"opt/pelora/share/"_s;
}

void TestPlatformFolders::commonAppDataFor()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, executableFolder);
    QFETCH(QString, share);
    for (const QString& folder : std::as_const(folders))
        makeFolder(folder);
    QCOMPARE(Folders::commonAppDataFor(temp(executableFolder)), temp(share));
    // The media folder is the share/ folder with quorel/Pelora/Media/ appended.
    QCOMPARE(Folders::programMediaFolderFor(temp(executableFolder)), temp(share) + u"quorel/Pelora/Media/"_s);
    // An empty executable folder gives an empty result and no search.
    QCOMPARE(Folders::commonAppDataFor(QString()), QString());
}

void TestPlatformFolders::systemSoundFolders()
{
    makeFile(u"first/sounds/top.wav"_s);
    makeFile(u"first/sounds/alsa/Front_Center.WAV"_s);
    makeFile(u"first/sounds/theme/stereo/bell.wav"_s);
    makeFile(u"first/sounds/theme/stereo/deep/too-deep.wav"_s);
    makeFile(u"first/sounds/ogg/only.oga"_s);
    makeFolder(u"first/sounds/empty"_s);
    makeFile(u"second/sounds/b/x.wav"_s);
    // The list mixes a real entry, a missing folder, an empty entry, a relative one, a trailing
    // '/' and the first folder again; the expected result ignores the missing and relative ones
    // and lists each folder once, in list order.
    qputenv("XDG_DATA_DIRS", (temp(u"first"_s) + u':' + temp(u"missing"_s) + u"::relative:"_s +
                              temp(u"second/"_s) + u':' + temp(u"first"_s))
                                 .toUtf8());
    // Expected paths are canonical and end with '/'.
    const QString first = QFileInfo(temp(u"first"_s)).canonicalFilePath() + u"/sounds/"_s;
    const QString second = QFileInfo(temp(u"second"_s)).canonicalFilePath() + u"/sounds/"_s;
    // Only folders with a .wav file directly inside appear, whatever its case: sounds/ itself,
    // alsa/ and theme/stereo/; theme/ has no file of its own, deep/ is one level further, ogg/
    // holds only .oga and empty/ holds nothing.
    const QStringList expected = {first, first + u"alsa/"_s, first + u"theme/stereo/"_s, second + u"b/"_s};
    QCOMPARE(Folders::systemSoundFolders(), expected);
}

void TestPlatformFolders::quotedArgument_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("quoted");

    QTest::newRow("plain") << u"/usr/bin/pelora"_s << u"\"/usr/bin/pelora\""_s;
    QTest::newRow("blanks") << u"/opt/my apps/pelora"_s << u"\"/opt/my apps/pelora\""_s;
    // Inside the double quotes, the quote, backtick, dollar sign and backslash each get a
    // backslash in front of them.
    QTest::newRow("reserved characters") << u"/a\"b`c$d\\e"_s << u"\"/a\\\"b\\`c\\$d\\\\e\""_s;
}

void TestPlatformFolders::quotedArgument()
{
    QFETCH(QString, path);
    QFETCH(QString, quoted);
    QCOMPARE(Autostart::quotedArgument(path), quoted);
}

void TestPlatformFolders::autostartRoundTrip_data()
{
    QTest::addColumn<QString>("command");

    QTest::newRow("quoted path") << u"\"/usr/bin/pelora\""_s;
    // A command with escaped backslashes, an escaped quote and the %u field code must read back
    // unchanged.
    QTest::newRow("backslashes and arguments") << u"\"/a\\\\b\\\"c\" --x %u"_s;
    QTest::newRow("not ASCII") << u"\"/home/J\u00f6rg/\u0434\u043e\u043c/pelora\""_s;
}

void TestPlatformFolders::autostartRoundTrip()
{
    QFETCH(QString, command);
    // The entry is <name>.desktop in the autostart folder under XDG_CONFIG_HOME.
    QCOMPARE(Autostart::entryPath(u"Pelora"_s), temp(u"config/autostart/Pelora.desktop"_s));
    // Before anything is written, reading finds no command.
    QVERIFY(!Autostart::readCommand(u"Pelora"_s));
    QVERIFY(Autostart::writeCommand(u"Pelora"_s, command));
    QCOMPARE(Autostart::readCommand(u"Pelora"_s), command);
    const QByteArray text = TestSupport::readFile(Autostart::entryPath(u"Pelora"_s));
    // The newlines on both sides make the check match whole lines below the first, not parts of
    // longer lines.
    QVERIFY(text.contains("\nType=Application\n"));
    QVERIFY(text.contains("\nName=Pelora\n"));
}

void TestPlatformFolders::autostartFromDesktopEntry_data()
{
    QTest::addColumn<QString>("desktopEntry");
    QTest::addColumn<QString>("written");

    // With a template entry, the Exec line takes the new command, TryExec is removed, and the
    // other lines keep their order.
    QTest::newRow("Exec replaced, TryExec dropped")
        << u"[Desktop Entry]\nName=Pelora\nTryExec=pelora\nExec=pelora\nIcon=p\n"_s
        << u"[Desktop Entry]\nName=Pelora\nExec=\"/opt/p q/pelora\"\nIcon=p\n"_s;
    // CRLF line ends are written back as LF, and every group after [Desktop Entry] is left out.
    QTest::newRow("action groups left out")
        << u"[Desktop Entry]\r\nExec=pelora\r\n\r\n[Desktop Action new]\r\nExec=pelora --new\r\n"_s
        << u"[Desktop Entry]\nExec=\"/opt/p q/pelora\"\n"_s;
    // When the template has no Exec line, one is added at the end of the group.
    QTest::newRow("no Exec line") << u"[Desktop Entry]\nName=Pelora\n"_s
                                  << u"[Desktop Entry]\nName=Pelora\nExec=\"/opt/p q/pelora\"\n"_s;
}

void TestPlatformFolders::autostartFromDesktopEntry()
{
    QFETCH(QString, desktopEntry);
    QFETCH(QString, written);
    const QString command = Autostart::quotedArgument(u"/opt/p q/pelora"_s);
    QVERIFY(Autostart::writeCommand(u"Pelora"_s, command, desktopEntry));
    QCOMPARE(QString::fromUtf8(TestSupport::readFile(Autostart::entryPath(u"Pelora"_s))), written);
    QCOMPARE(Autostart::readCommand(u"Pelora"_s), command);
}

void TestPlatformFolders::autostartReadsDesktopEscapes()
{
    makeFolder(u"config/autostart"_s);
    // The file has a comment before the group, CRLF line ends, blanks around '=', escape sequences
    // and a trailing blank.
    TestSupport::writeFile(temp(u"config/autostart/Pelora.desktop"_s),
                           "# comment\n[Desktop Entry]\r\nExec = a\\sb\\tc\\\\d\\x \r\n"_ba);
    QCOMPARE(Autostart::readCommand(u"Pelora"_s), u"a b\tc\\d\\x"_s);
}

void TestPlatformFolders::removeEntry()
{
    // Removing an entry that does not exist still succeeds.
    QVERIFY(Autostart::removeEntry(u"Pelora"_s));
    QVERIFY(Autostart::writeCommand(u"Pelora"_s, u"\"/x\""_s));
    QVERIFY(Autostart::writeCommand(u"Other"_s, u"\"/y\""_s));
    QVERIFY(Autostart::removeEntry(u"Pelora"_s));
    QVERIFY(!QFileInfo::exists(temp(u"config/autostart/Pelora.desktop"_s)));
    // Removing one entry leaves the others in place.
    QCOMPARE(Autostart::readCommand(u"Other"_s), u"\"/y\""_s);
}

QTEST_GUILESS_MAIN(TestPlatformFolders)
#include "testPlatformFolders.moc"
