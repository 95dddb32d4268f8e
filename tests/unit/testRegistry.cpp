// The INI-style registry store: where its files are, how values and their types are read, and
// that only the current user's store is ever written.

#include "platform/platformRegistry.h"

#include "support/testSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Registers the enum with Qt's meta-type system, which QTest needs before the type can be a data
// column read back with QFETCH.
Q_DECLARE_METATYPE(Registry::ValueType)

class TestRegistry : public QObject {
    Q_OBJECT

private slots:
    // QTest calls init before every test function, so each test gets a new temporary folder and
    // environment variables pointing into it, and no store file is left over from an earlier test.
    void init();

    void storePaths();
    void machineStoreDefault();
    void valueInText_data();
    void valueInText();
    void readStringSkipsOtherTypesAndEmpty_data();
    void readStringSkipsOtherTypesAndEmpty();
    void readsBothRoots();
    void createKeyInUserStore();
    void createKeyKeepsExistingStore();
    void createKeyNeverWritesMachineStore();
    void createKeyLeavesUnreadableStore();

private:
    // Builds an absolute path inside the current test's temporary folder, for comparing against
    // the paths the registry works out.
    QString temp(const QString& relative) const { return mDir->filePath(relative); }
    // Writes a whole store file for one root at the path the registry itself computes, so reads in
    // the test go through the normal lookup.
    void writeStore(Registry::Root root, const QByteArray& text);

    // Replaced in every init; the old QTemporaryDir is destroyed then, which by default removes
    // its folder and everything in it.
    std::unique_ptr<QTemporaryDir> mDir;
};

// Key path written with backslashes, in the same form as the section headers in the store texts
// below.
const QString kKey = u"Software\\quorel\\Pelora"_s;

void TestRegistry::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mDir->isValid());
    // HOME is set as well, so the user store still has a known place when XDG_CONFIG_HOME is later
    // cleared or made relative.
    qputenv("HOME", temp(u"home"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", temp(u"config"_s).toUtf8());
    // Moves the machine store into the temporary folder, so no test reads or writes a system-wide
    // file.
    qputenv("PELORA_MACHINE_CONFIG", temp(u"machine"_s).toUtf8());
}

void TestRegistry::writeStore(Registry::Root root, const QByteArray& text)
{
    const QString path = Registry::storePath(root);
    // A fresh temporary folder has no subfolders, so the store's parent folder must be made before
    // the file can be written.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    TestSupport::writeFile(path, text);
    // Reading the file back makes sure later checks on file contents start from exactly these
    // bytes.
    QCOMPARE(TestSupport::readFile(path), text);
}

void TestRegistry::storePaths()
{
    // The user store sits under XDG_CONFIG_HOME and the machine store under the machine variable,
    // each in the same subfolder and file name.
    QCOMPARE(Registry::storePath(Registry::Root::CurrentUser), temp(u"config/quorel/registry.ini"_s));
    QCOMPARE(Registry::storePath(Registry::Root::LocalMachine), temp(u"machine/quorel/registry.ini"_s));
    // Without XDG_CONFIG_HOME the store lies under the home folder.
    qputenv("XDG_CONFIG_HOME", "");
    QCOMPARE(Registry::storePath(Registry::Root::CurrentUser), temp(u"home/.config/quorel/registry.ini"_s));
    // A relative XDG_CONFIG_HOME is treated the same as an empty one, so the path falls back to
    // .config under HOME again.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    QCOMPARE(Registry::storePath(Registry::Root::CurrentUser), temp(u"home/.config/quorel/registry.ini"_s));
}

void TestRegistry::machineStoreDefault()
{
    // With the variable unset, the machine store falls back to a fixed absolute path instead of
    // one under the temporary folder.
    qunsetenv("PELORA_MACHINE_CONFIG");
    QCOMPARE(Registry::storePath(Registry::Root::LocalMachine), u"/etc/xdg/quorel/registry.ini"_s);
}

// Each row gives a store's text, the value name looked up under kKey, and the type and text
// expected back; the rows set out the parsing rules one at a time.
void TestRegistry::valueInText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Registry::ValueType>("type");
    QTest::addColumn<QString>("value");

    using Registry::ValueType;
    const QByteArray head = "[Software\\quorel\\Pelora]\n";
    QTest::newRow("bare string") << head + "AppData=/home/ann/data\n"
                                 << u"AppData"_s << ValueType::String << u"/home/ann/data"_s;
    // Inside quotes a backslash escapes a quote or another backslash, and the blank before the
    // closing quote is kept.
    QTest::newRow("quoted string with escapes") << head + "AppData=\"/a \\\"b\\\" \\\\c \"\n"
                                                << u"AppData"_s << ValueType::String << u"/a \"b\" \\c "_s;
    // Blanks outside the quotes are trimmed from both name and value, and a quoted name may hold a
    // blank.
    QTest::newRow("quoted name, blanks around") << head + "  \"Common AppData\" = \"/srv/x\"  \n"
                                                << u"Common AppData"_s << ValueType::String << u"/srv/x"_s;
    // An unquoted name may hold a blank too, and a CR before the line feed is not part of the
    // value.
    QTest::newRow("unquoted name with a blank") << head + "Common AppData=/srv/x\r\n"
                                                << u"Common AppData"_s << ValueType::String << u"/srv/x"_s;
    QTest::newRow("letter case of names ignored")
        << "[SOFTWARE\\Quorel\\PELORA]\nappdata=/x\n"_ba << u"AppData"_s << ValueType::String << u"/x"_s;
    // Typed values are not strings; they come back as Other with their raw text, prefix included,
    // and the QWORD row shows the prefix may be in capitals.
    QTest::newRow("dword") << head + "AppData=dword:00000001\n"
                           << u"AppData"_s << ValueType::Other << u"dword:00000001"_s;
    QTest::newRow("qword") << head + "AppData=QWORD:1\n" << u"AppData"_s << ValueType::Other << u"QWORD:1"_s;
    QTest::newRow("binary") << head + "AppData=hex:2f,00\n"
                            << u"AppData"_s << ValueType::Other << u"hex:2f,00"_s;
    QTest::newRow("expandable") << head + "AppData=hex(2):2f,00\n"
                                << u"AppData"_s << ValueType::Other << u"hex(2):2f,00"_s;
    // Quoting that does not close, or has text after the closing quote, is not a string; the raw
    // text is kept as Other.
    QTest::newRow("quote not closed") << head + "AppData=\"/x\n"
                                      << u"AppData"_s << ValueType::Other << u"\"/x"_s;
    QTest::newRow("text after the quote") << head + "AppData=\"/x\" y\n"
                                          << u"AppData"_s << ValueType::Other << u"\"/x\" y"_s;
    QTest::newRow("quoted type prefix is a string") << head + "AppData=\"dword:1\"\n"
                                                    << u"AppData"_s << ValueType::String << u"dword:1"_s;
    // An empty value is still a String, so it can be told apart from a name that is missing.
    QTest::newRow("empty string") << head + "AppData=\n" << u"AppData"_s << ValueType::String << QString();
    // The key's section appears twice with another section between; the assignment read last gives
    // the value.
    QTest::newRow("last one wins") << head + "AppData=/a\n[Other]\nAppData=/b\n" + head + "AppData=/c\n"
                                   << u"AppData"_s << ValueType::String << u"/c"_s;
    QTest::newRow("missing name") << head + "Other=/a\n" << u"AppData"_s << ValueType::Missing << QString();
    QTest::newRow("other key") << "[Software\\quorel\\Other]\nAppData=/a\n"_ba << u"AppData"_s
                               << ValueType::Missing << QString();
    // Only an exact section match counts, so a deeper key does not lend its values to its parent.
    QTest::newRow("sub-key is another key") << "[Software\\quorel\\Pelora\\Sub]\nAppData=/a\n"_ba
                                            << u"AppData"_s << ValueType::Missing << QString();
    QTest::newRow("before any key") << "AppData=/a\n"_ba << u"AppData"_s << ValueType::Missing << QString();
    // Lines starting with a semicolon or hash are comments, even when they look like assignments.
    QTest::newRow("comments") << head + "; AppData=/a\n# AppData=/b\n"
                              << u"AppData"_s << ValueType::Missing << QString();
    QTest::newRow("line without equals sign") << head + "AppData\n"
                                              << u"AppData"_s << ValueType::Missing << QString();
    // The store's bytes are decoded as UTF-8, so the two-byte sequence comes back as one
    // character.
    QTest::newRow("UTF-8") << head + "AppData=/home/J\xc3\xb6rg\n"
                           << u"AppData"_s << ValueType::String << u"/home/J\u00f6rg"_s;
}

void TestRegistry::valueInText()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, name);
    QFETCH(Registry::ValueType, type);
    QFETCH(QString, value);
    // Parses the text passed in directly, with no file involved, so these rows test parsing alone.
    const Registry::Value found = Registry::valueInText(text, kKey, name);
    QCOMPARE(found.type, type);
    QCOMPARE(found.text, value);
}

// readString returns a value only for a String that is not empty; typed, empty and missing values
// all give an empty optional.
void TestRegistry::readStringSkipsOtherTypesAndEmpty_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("found");

    QTest::newRow("string") << "AppData=/data"_ba << true;
    QTest::newRow("dword") << "AppData=dword:00000010"_ba << false;
    QTest::newRow("binary") << "AppData=hex:00"_ba << false;
    QTest::newRow("empty") << "AppData=\"\""_ba << false;
    QTest::newRow("missing") << "Other=/data"_ba << false;
}

void TestRegistry::readStringSkipsOtherTypesAndEmpty()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, found);
    // The store holds the key's section followed by the row's single line.
    writeStore(Registry::Root::CurrentUser, "[Software\\quorel\\Pelora]\n" + line + '\n');
    const std::optional<QString> value =
        Registry::readString(Registry::Root::CurrentUser, kKey, u"AppData"_s);
    QCOMPARE(value.has_value(), found);
    // Dereferenced only when a value was found.
    if (found) QCOMPARE(*value, u"/data"_s);
}

void TestRegistry::readsBothRoots()
{
    // The two roots are separate files, so the same key holds a different value in each.
    writeStore(Registry::Root::CurrentUser, "[Software\\quorel\\Pelora]\nAppData=/user\n"_ba);
    writeStore(Registry::Root::LocalMachine, "[Software\\quorel\\Pelora]\nAppData=/machine\n"_ba);
    QCOMPARE(Registry::readString(Registry::Root::CurrentUser, kKey, u"AppData"_s), u"/user"_s);
    QCOMPARE(Registry::readString(Registry::Root::LocalMachine, kKey, u"AppData"_s), u"/machine"_s);
    // A name that the machine store does not have gives an empty optional.
    QVERIFY(!Registry::readString(Registry::Root::LocalMachine, kKey, u"Common AppData"_s));
}

void TestRegistry::createKeyInUserStore()
{
    const QString path = Registry::storePath(Registry::Root::CurrentUser);
    // A fresh temporary folder has no store file, so the key cannot exist yet.
    QVERIFY(!Registry::keyExists(Registry::Root::CurrentUser, kKey));
    QVERIFY(Registry::createKey(Registry::Root::CurrentUser, kKey));
    // createKey makes the folders and the file, and writes just the section header and a line
    // feed.
    QCOMPARE(TestSupport::readFile(path), "[Software\\quorel\\Pelora]\n"_ba);
    // Key paths are matched without regard to letter case.
    QVERIFY(Registry::keyExists(Registry::Root::CurrentUser, u"software\\QUOREL\\pelora"_s));
    // A key that is there is not added again.
    QVERIFY(Registry::createKey(Registry::Root::CurrentUser, u"SOFTWARE\\quorel\\Pelora"_s));
    QCOMPARE(TestSupport::readFile(path), "[Software\\quorel\\Pelora]\n"_ba);
    // An empty key path is refused.
    QVERIFY(!Registry::createKey(Registry::Root::CurrentUser, QString()));
}

void TestRegistry::createKeyKeepsExistingStore()
{
    // The existing store uses CRLF line ends and has no final line break; createKey adds a line
    // feed before the new header and leaves every earlier byte as it was.
    const QByteArray before = "; kept\r\n[Other]\r\nx=\"1\"\r\ny=dword:2"_ba;
    writeStore(Registry::Root::CurrentUser, before);
    QVERIFY(Registry::createKey(Registry::Root::CurrentUser, kKey));
    QCOMPARE(TestSupport::readFile(Registry::storePath(Registry::Root::CurrentUser)),
             before + "\n[Software\\quorel\\Pelora]\n");
    // The quoted value in the untouched section still reads back, so appending did not break the
    // store.
    QCOMPARE(Registry::readValue(Registry::Root::CurrentUser, u"Other"_s, u"x"_s).text, u"1"_s);
}

void TestRegistry::createKeyNeverWritesMachineStore()
{
    const QString path = Registry::storePath(Registry::Root::LocalMachine);
    // createKey on the machine store never creates a file or adds a section; it succeeds only when
    // the key is already there.
    QVERIFY(!Registry::createKey(Registry::Root::LocalMachine, kKey));
    QVERIFY(!QFileInfo::exists(path));
    writeStore(Registry::Root::LocalMachine, "[Other]\n"_ba);
    QVERIFY(!Registry::createKey(Registry::Root::LocalMachine, kKey));
    QCOMPARE(TestSupport::readFile(path), "[Other]\n"_ba);
    // An existing key is found there all the same.
    writeStore(Registry::Root::LocalMachine, "[Software\\quorel\\Pelora]\n"_ba);
    QVERIFY(Registry::createKey(Registry::Root::LocalMachine, kKey));
}

void TestRegistry::createKeyLeavesUnreadableStore()
{
    // A folder where the store's file should be cannot be read, and must not be replaced.
    const QString path = Registry::storePath(Registry::Root::CurrentUser);
    // Makes a folder at the exact path where the user store's file belongs.
    QVERIFY(QDir().mkpath(path));
    QVERIFY(!Registry::createKey(Registry::Root::CurrentUser, kKey));
    QVERIFY(QFileInfo(path).isDir());
    // Reading where the file should be finds no value, and the folder is still in place after
    // createKey failed.
    QCOMPARE(Registry::readValue(Registry::Root::CurrentUser, kKey, u"AppData"_s).type,
             Registry::ValueType::Missing);
}

// Creates a QCoreApplication instead of a GUI application and runs every private slot as a test.
QTEST_GUILESS_MAIN(TestRegistry)
#include "testRegistry.moc"
