// The updater's decisions over its index: templates, file entries, folders and names that must
// stay inside them, finding updates, the index URL and the error texts.

#include "net/unitUpdateIndex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestUpdateIndex : public QObject {
    Q_OBJECT

private slots:
    void expandTemplate_data();
    void expandTemplate();
    void fileEntry_data();
    void fileEntry();
    void folders();
    void unsafeFolders_data();
    void unsafeFolders();
    void names_data();
    void names();
    void symbolicLinkOnTheWay();
    void serverName();
    void findingUpdates_data();
    void findingUpdates();
    void indexUrl();
    void errorTexts();
    void outcomeTexts_data();
    void outcomeTexts();
    void executableEntries_data();
    void executableEntries();
};

void TestUpdateIndex::expandTemplate_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expanded");
    // Each {{Key}} is replaced by the value stored under Key, so AppDir gives /app/ and the text
    // around it stays.
    QTest::newRow("key") << "{{AppDir}}lang\\"_ba << "/app/lang\\"_ba;
    // Inside double braces, the text before and after a single-braced key is kept around its
    // value: a + /app/ + b.
    QTest::newRow("nested") << "{{a|{AppDir}|b}}"_ba << "a/app/b"_ba;
    // An unknown key expands to nothing, and its braces go with it.
    QTest::newRow("missing key") << "x{{Nope}}y"_ba << "xy"_ba;
    // Without the closing braces the text is left untouched.
    QTest::newRow("unmatched stays") << "x{{AppDir"_ba << "x{{AppDir"_ba;
    QTest::newRow("two") << "{{AppDir}}{{UserDir}}"_ba << "/app//user/"_ba;
    // The stored value comes out as given, percent sign included.
    QTest::newRow("escaped value") << "{{Pct}}"_ba << "a%b"_ba;
    // Single braces at the top level are plain text.
    QTest::newRow("case-sensitive braces") << "{AppDir}"_ba << "{AppDir}"_ba;
}

void TestUpdateIndex::expandTemplate()
{
    QFETCH(QByteArray, text);
    TStringList keys;
    // The keys are stored through SetOption, the same store that ExpandTemplate looks them up in.
    SetOption(keys, "AppDir", "/app/");
    SetOption(keys, "UserDir", "/user/");
    SetOption(keys, "Pct", "a%b");
    QTEST(ExpandTemplate(text, keys), "expanded");
}

void TestUpdateIndex::fileEntry_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("packed");
    QTest::addColumn<int>("error");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<quint32>("crc");
    QTest::addColumn<QByteArray>("name");
    // Fields are size|CRC|packed size|packed CRC|name; a plain entry takes Size and Crc from the
    // first two, and the largest 32-bit CRC, 4294967295, is still accepted.
    QTest::newRow("plain") << "100|4294967295|||a.txt"_ba << false << 0 << qint64(100) << 0xFFFFFFFFu << "a.txt"_ba;
    // A packed entry takes Size and Crc from the third and fourth fields, 40 and 2 rather than 100
    // and 1.
    QTest::newRow("packed") << "100|1|40|2|b.bin"_ba << true << 0 << qint64(40) << 2u << "b.bin"_ba;
    // In these rows, problems with a size field give 3111 and problems with the CRC give 3112; an
    // empty value counts as a bad size.
    QTest::newRow("packed fields missing") << "100|1|||c"_ba << true << 3111 << qint64(0) << 0u << ""_ba;
    QTest::newRow("bad size") << "abc|1|||c"_ba << false << 3111 << qint64(0) << 0u << ""_ba;
    QTest::newRow("negative size") << "-1|1|||c"_ba << false << 3111 << qint64(0) << 0u << ""_ba;
    QTest::newRow("bad crc") << "1|x|||c"_ba << false << 3112 << qint64(0) << 0u << ""_ba;
    // 4294967296 is one past the 32-bit range, so it is refused.
    QTest::newRow("crc too big") << "1|4294967296|||c"_ba << false << 3112 << qint64(0) << 0u << ""_ba;
    QTest::newRow("empty") << ""_ba << false << 3111 << qint64(0) << 0u << ""_ba;
}

void TestUpdateIndex::fileEntry()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, packed);
    QFETCH(int, error);
    const TEntryParse parsed = ParseFileEntry(value, packed);
    QCOMPARE(parsed.Error, error);
    // An entry is present exactly when the error is 0.
    QCOMPARE(parsed.Entry.has_value(), error == 0);
    if (!parsed.Entry) return;
    QTEST(parsed.Entry->Size, "size");
    QTEST(parsed.Entry->Crc, "crc");
    QTEST(parsed.Entry->Name, "name");
}

void TestUpdateIndex::folders()
{
    // The roots are given as application, common and user folders; the checks below show AppDir
    // mapping to the first and UserDir to the third.
    const TUpdateRoots roots{u"/opt/p/"_s, u"/common/"_s, u"/home/u/"_s};
    // Backslashes become slashes and repeated ones collapse, so the install folder is
    // /opt/p/languages/ with a single closing separator.
    const auto app = ComponentFolders("{{AppDir}}languages\\\\", roots, u"/home/u/quorel/Pelora/update/"_s,
                                      "http://srv/update2/");
    QVERIFY(app);
    QCOMPARE(app->Install, u"/opt/p/languages/"_s);
    // The download and server paths put the lower-cased root name, here appdir, in front of the
    // folder below the root.
    QCOMPARE(app->Download, u"/home/u/quorel/Pelora/update/appdir/languages/"_s);
    QCOMPARE(app->Server, "http://srv/update2/appdir/languages/"_ba);
    const auto user = ComponentFolders("{{UserDir}}quorel\\Pelora\\", roots, u"/l/"_s, "http://srv/update2/");
    QVERIFY(user);
    QCOMPARE(user->Install, u"/home/u/quorel/Pelora/"_s);
    QCOMPARE(user->Download, u"/l/userdir/quorel/Pelora/"_s);
    QCOMPARE(user->Server, "http://srv/update2/userdir/quorel/Pelora/"_ba);
    // The program's own folders under the shared roots, with or without the closing separator.
    QVERIFY(ComponentFolders("{{UserDir}}quorel/Pelora", roots, u"/l/"_s, "http://s/"));
    QVERIFY(ComponentFolders("{{CommonDir}}quorel\\Skins\\Blue\\", roots, u"/l/"_s, "http://s/"));
    QVERIFY(ComponentFolders("{{AppDir}}", roots, u"/l/"_s, "http://s/"));
}

void TestUpdateIndex::unsafeFolders_data()
{
    QTest::addColumn<QByteArray>("path");
    // Every path in this table must be refused: climbing out with .., an absolute or empty path, a
    // root not at the start, two roots, or an absolute path after the root.
    QTest::newRow("dot dot") << "{{AppDir}}..\\..\\etc\\"_ba;
    QTest::newRow("dot dot slash") << "{{CommonDir}}a/../../x"_ba;
    QTest::newRow("absolute") << "/etc/"_ba;
    QTest::newRow("empty") << ""_ba;
    QTest::newRow("root not first") << "x{{AppDir}}"_ba;
    QTest::newRow("two roots") << "{{AppDir}}{{UserDir}}"_ba;
    QTest::newRow("slash after root") << "{{AppDir}}\\\\\\etc"_ba;
    // The user and common roots are whole data homes: only the program's folders there.
    QTest::newRow("user data home") << "{{UserDir}}"_ba;
    QTest::newRow("menu entries") << "{{UserDir}}applications\\"_ba;
    QTest::newRow("autostart via nesting") << "{{a|{UserDir}|autostart\\}}"_ba;
    QTest::newRow("a look-alike folder") << "{{UserDir}}quorel\\PeloraX\\"_ba;
    QTest::newRow("the vendor folder") << "{{UserDir}}quorel\\"_ba;
    // Skins are accepted under the common root, as folders() shows, but not under the user root.
    QTest::newRow("skins are the common root's") << "{{UserDir}}quorel\\Skins\\"_ba;
    QTest::newRow("common data home") << "{{CommonDir}}applications\\"_ba;
}

void TestUpdateIndex::unsafeFolders()
{
    QFETCH(QByteArray, path);
    // ComponentFolders returns an empty optional for a refused path.
    QVERIFY(!ComponentFolders(path, {u"/a/"_s, u"/c/"_s, u"/u/"_s}, u"/l/"_s, "http://s/"));
}

void TestUpdateIndex::names_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("local"); // empty: refused
    QTest::newRow("plain") << "a.txt"_ba << u"a.txt"_s;
    // Backslashes become slashes in the local name.
    QTest::newRow("backslashes") << "sub\\b.txt"_ba << u"sub/b.txt"_s;
    QTest::newRow("dot dot") << "../b.txt"_ba << QString();
    QTest::newRow("dot dot inside") << "a\\..\\..\\b"_ba << QString();
    QTest::newRow("absolute") << "/etc/passwd"_ba << QString();
    QTest::newRow("empty") << ""_ba << QString();
    // A trailing separator or an empty part between separators is refused, like absolute names and
    // climbing out with ..
    QTest::newRow("folder") << "a/"_ba << QString();
    QTest::newRow("empty part") << "a//b"_ba << QString();
}

void TestUpdateIndex::names()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, local);
    // A refused name yields no value, which is compared here as an empty string.
    QCOMPARE(SafeRelativeName(name).value_or(QString()), local);
}

void TestUpdateIndex::symbolicLinkOnTheWay()
{
    // Two folders: one holds the tree under test, the other is the target of the links placed in
    // it.
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString root = dir.path() + u'/';
    QVERIFY(QDir(root).mkpath(u"real/sub"_s));
    QVERIFY(QFile::link(elsewhere.path(), root + u"link"_s));
    QVERIFY(QFile::link(elsewhere.path() + u"/f"_s, root + u"real/filelink"_s));
    // Existing plain folders pass, and so do parts of the path that do not exist yet.
    QVERIFY(NoLinkOnTheWay(root, u"real/sub/file"_s));
    QVERIFY(NoLinkOnTheWay(root, u"new/file"_s));
    // A link anywhere on the way is refused, whether it is a folder part or the file itself.
    QVERIFY(!NoLinkOnTheWay(root, u"link/file"_s));
    QVERIFY(!NoLinkOnTheWay(root, u"real/filelink"_s));
}

void TestUpdateIndex::serverName()
{
    // Blanks become %20, backslashes become slashes, and the byte 0xE9 is percent-encoded as %E9.
    QCOMPARE(EncodeServerName("my file.txt"), "my%20file.txt"_ba);
    QCOMPARE(EncodeServerName("sub\\\xE9.txt"), "sub/%E9.txt"_ba);
}

void TestUpdateIndex::findingUpdates_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("any");
    QTest::addColumn<bool>("chosen");
    // A component section with a path and one file entry, reused by most rows.
    const QByteArray component = "[Section_A]\r\nPath={{AppDir}}\r\nFile_1=1|1|||a\r\n";
    QTest::newRow("no General") << component << false << false;
    // The build in [General] must be a number above the one passed in; 0 or a non-number means no
    // update.
    QTest::newRow("build 0") << "[General]\r\nApplication Build=0\r\n"_ba + component << false << false;
    QTest::newRow("build not a number") << "[General]\r\nApplication Build=x\r\n"_ba + component << false << false;
    QTest::newRow("update") << "[General]\r\nApplication Build=5\r\n"_ba + component << true << true;
    // A component without file entries offers nothing.
    QTest::newRow("no files") << "[General]\r\nApplication Build=5\r\n[Section_A]\r\nPath=x\r\n"_ba << false << false;
    // An optional component counts as an update, but it counts as chosen only when it is also
    // checked.
    QTest::newRow("optional unchecked")
        << "[General]\r\nApplication Build=5\r\n[Section_A]\r\nOptional=TRUE\r\nFile_1=1|1|||a\r\n"_ba << true << false;
    QTest::newRow("optional checked")
        << "[General]\r\nApplication Build=5\r\n[Section_A]\r\nOptional=TRUE\r\nChecked=TRUE\r\nFile_1=1|1|||a\r\n"_ba
        << true << true;
    // File entries in the [Other] section do not count.
    QTest::newRow("files outside components") << "[General]\r\nApplication Build=5\r\n[Other]\r\nFile_1=1|1|||a\r\n"_ba
                                              << false << false;
}

void TestUpdateIndex::findingUpdates()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, any);
    QFETCH(bool, chosen);
    TMultiOptions index;
    TStringList lines;
    lines.SetText(text);
    // The index reader of the multi-section list, through a memory round trip of its text.
    TOptionsList* current = nullptr;
    for (const QByteArray& line : lines.Lines()) {
        // A line starting with [ opens the section named between the brackets, with its last
        // character dropped as the closing bracket; lines before any section are ignored.
        if (line.startsWith('[')) current = index.SectionOf(line.mid(1, line.size() - 2));
        else if (current) current->Add(line);
    }
    // The second argument is the build already installed; the third, when true, counts only
    // components that are chosen.
    QCOMPARE(HasUpdates(index, 0, false), any);
    QCOMPARE(HasUpdates(index, 0, true), chosen);
    // With build 5 installed, an index offering build 5 has nothing newer.
    QVERIFY(!HasUpdates(index, 5, false));
}

void TestUpdateIndex::indexUrl()
{
    TStringList parameters;
    // With no parameters the static index.dat is used; otherwise index.php, with the parameters
    // joined by &.
    QCOMPARE(IndexUrl("http://s/update2/", parameters), "http://s/update2/index.dat"_ba);
    parameters.Add("build=1234");
    parameters.Add("llang=German");
    QCOMPARE(IndexUrl("http://s/update2/", parameters), "http://s/update2/index.php?build=1234&llang=German"_ba);
    // Values are stored escaped; they go out percent-encoded, blanks and "&" included.
    TStringList spaced;
    spaced.Add("llang=" + EscapeOptionValue("Norwegian Bokm\xE5l"));
    // Only the first = separates the name; the & and = inside the value are encoded as %26 and %3D
    // so they cannot start new parameters.
    spaced.Add("cntrs=a&b=c");
    QCOMPARE(IndexUrl("http://s/update2/", spaced),
             "http://s/update2/index.php?llang=Norwegian%20Bokm%E5l&cntrs=a%26b%3Dc"_ba);
}

void TestUpdateIndex::errorTexts()
{
    // Kind 100 looks the code up in a table and puts the argument into the text where it has a
    // place.
    QCOMPARE(UpdateErrorText(100, 3104, u"/x/"_s), u"Cannot create folder /x/"_s);
    QCOMPARE(UpdateErrorText(100, 3116, u"/x/"_s), u"There are no updates available"_s);
    QCOMPARE(UpdateErrorText(100, 3114, QString()), u"Decompession error"_s);
    // An unknown code, or any kind other than 100, gives an empty text.
    QCOMPARE(UpdateErrorText(100, -3, QString()), QString());
    QCOMPARE(UpdateErrorText(2, 3104, QString()), QString());
}

void TestUpdateIndex::outcomeTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("text");
    QTest::newRow("table") << 100 << 3116 << QString() << QString() << u"There are no updates available"_s;
    // The detail of the last failure is appended in parentheses.
    QTest::newRow("time limit with the last failure") << 100 << -4 << QString() << u"Connection refused"_s
                                                      << u"The time limit was reached (Connection refused)"_s;
    // For kind 3 the detail is the whole text; with no detail, the code is shown as Network error
    // N.
    QTest::newRow("network error says what happened")
        << 3 << 90 << QString() << u"The remote host sent a line longer than 16384 bytes"_s
        << u"The remote host sent a line longer than 16384 bytes"_s;
    QTest::newRow("network error without words")
        << 3 << 111 << QString() << QString() << u"Network error 111"_s;
    // Kind 2 reports the status code, the path and the server's reason.
    QTest::newRow("server status") << 2 << 404 << u"/u/f.txt"_s << u"Not Found"_s
                                   << u"The server answered with status 404 for /u/f.txt (Not Found)"_s;
    QTest::newRow("download CRC") << 100 << -551 << u"/u/f.txt"_s << QString()
                                  << u"The downloaded file /u/f.txt does not match its CRC"_s;
    QTest::newRow("attempts used up")
        << 100 << -203 << u"/u/f.txt"_s << u"Connection reset by peer"_s
        << u"Every attempt to download /u/f.txt failed (Connection reset by peer)"_s;
    // Anything unmatched falls back to the kind and the code in parentheses.
    QTest::newRow("unknown") << 7 << 1 << QString() << QString() << u"The update failed (7, 1)"_s;
}

void TestUpdateIndex::outcomeTexts()
{
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(QString, argument);
    QFETCH(QString, detail);
    QTEST(UpdateOutcomeText(kind, code, argument, detail), "text");
}

void TestUpdateIndex::executableEntries_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("programFolder");
    QTest::addColumn<bool>("executable");
    // In the program folder a name without an extension counts as executable, sub-folders
    // included, while a .txt name does not.
    QTest::newRow("program") << "1|1|||pelora"_ba << true << true;
    QTest::newRow("helper in a sub-folder") << "1|1|||bin\\pelora-tool"_ba << true << true;
    QTest::newRow("text file") << "1|1|||readme.txt"_ba << true << false;
    // Outside the program folder an extensionless name is data, while a .sh script is executable
    // anywhere.
    QTest::newRow("no extension, data folder") << "1|1|||COPYING"_ba << false << false;
    QTest::newRow("script") << "1|1|||tools/run.sh"_ba << false << true;
    // A sixth field of x marks the entry executable; an empty sixth field leaves the usual rules,
    // so data.bin stays non-executable even in the program folder.
    QTest::newRow("marked by the index") << "1|1|||data.bin|x"_ba << false << true;
    QTest::newRow("sixth field without the mark") << "1|1|||data.bin|"_ba << true << false;
}

void TestUpdateIndex::executableEntries()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, programFolder);
    QTEST(IsExecutableEntry(value, programFolder), "executable");
}

QTEST_GUILESS_MAIN(TestUpdateIndex)
#include "testUpdateIndex.moc"
