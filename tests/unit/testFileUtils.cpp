// Whole-file text reading and writing, and the file search.

#include "infra/unitFileUtils.h"

#include "platform/platformFileStream.h"
#include "support/testSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using TestSupport::fromHex;

class TestFileUtils : public QObject {
    Q_OBJECT

private slots:
    void init();
    void writeTextFileWritesExactBytes_data();
    void writeTextFileWritesExactBytes();
    void writeTextFileReplacesLongerFile();
    void writeTextFileIntoMissingFolderFails();
    void writeTextFileWhileReadLockedFails();
    void readTextFileMissingGivesEmpty();
    void readTextFileAtLeastOneAttempt_data();
    void readTextFileAtLeastOneAttempt();
    void readTextFileWhileBeingWrittenGivesEmpty();
    void findFiles_data();
    void findFiles();
    void findFilesEmptiesTheList_data();
    void findFilesEmptiesTheList();
    void findFilesWithoutFolderSearchesProgramFolder();

private:
    // Every file a test uses lives in the current test's temporary folder.
    QString path(const QString& name) const { return mDir->filePath(name); }
    // A folder whose name has capitals, holding files, hidden files, folders and special files.
    QString makeSearchFolder();

    std::unique_ptr<QTemporaryDir> mDir;
};

void TestFileUtils::init()
{
    // A fresh folder per test, so files from an earlier test can't affect this one.
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mDir->isValid());
}

void TestFileUtils::writeTextFileWritesExactBytes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("size");
    // All 256 byte values, including 0, CR and LF, must come back unchanged.
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte += static_cast<char>(i);
    QTest::newRow("empty") << QByteArray() << 0;
    // Seven bytes: a, CR, LF, b, LF, c, CR. Mixed and lone line breaks are kept as they are.
    QTest::newRow("line breaks kept") << "a\r\nb\nc\r"_ba << 7;
    QTest::newRow("every byte") << everyByte << 256;
    // 256 bytes repeated 1000 times gives 256000.
    QTest::newRow("large") << everyByte.repeated(1000) << 256000;
}

void TestFileUtils::writeTextFileWritesExactBytes()
{
    QFETCH(QByteArray, text);
    QFETCH(int, size);
    const QString file = path(u"out.txt"_s);
    QVERIFY(WriteTextFile(text, file));
    QCOMPARE(QFileInfo(file).size(), size);
    QCOMPARE(TestSupport::readFile(file), text);
    // Reading back with a single attempt must give the same bytes as the raw read.
    QCOMPARE(ReadTextFile(file, 1, 0), text);
}

void TestFileUtils::writeTextFileReplacesLongerFile()
{
    const QString file = path(u"sounds.dat"_s);
    // 5000 bytes are replaced by 3. The file must shrink, not keep the old tail.
    TestSupport::writeFile(file, QByteArray(5000, 'o'));
    QVERIFY(WriteTextFile("new", file));
    QCOMPARE(TestSupport::readFile(file), "new"_ba);
    // Only the file itself is left: no temporary file beside it.
    QCOMPARE(QDir(mDir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"sounds.dat"_s});
}

void TestFileUtils::writeTextFileIntoMissingFolderFails()
{
    const QString file = path(u"missing/out.txt"_s);
    // The write must fail without creating the missing folder or the file.
    QVERIFY(!WriteTextFile("text", file));
    QVERIFY(!QFileInfo::exists(file));
}

void TestFileUtils::writeTextFileWhileReadLockedFails()
{
    const QString file = path(u"config.dat"_s);
    TestSupport::writeFile(file, "old");
    {
        // While this reader holds the file open and denies writing, the write fails and the old
        // content stays. After the block closes the reader, the same write succeeds.
        TFileStream reader(file, TFileStream::OpenReadDenyWrite);
        QVERIFY(!WriteTextFile("new", file));
    }
    QCOMPARE(TestSupport::readFile(file), "old"_ba);
    QVERIFY(WriteTextFile("new", file));
    QCOMPARE(TestSupport::readFile(file), "new"_ba);
}

void TestFileUtils::readTextFileMissingGivesEmpty()
{
    // Missing file and missing folder both give an empty array. Several attempts change nothing.
    QCOMPARE(ReadTextFile(path(u"missing.dat"_s), 3, 0), QByteArray());
    QCOMPARE(ReadTextFile(path(u"no/such/folder.dat"_s), 1, 0), QByteArray());
    QCOMPARE(ReadTextFile(mDir->path(), 1, 0), QByteArray()); // a folder is no text file
}

void TestFileUtils::readTextFileAtLeastOneAttempt_data()
{
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("pause");
    QTest::newRow("program's call") << 1 << 100;
    // Zero or negative attempts and pause must still lead to one read.
    QTest::newRow("zero attempts") << 0 << 0;
    QTest::newRow("negative attempts and pause") << -5 << -1;
    QTest::newRow("several attempts") << 3 << 0;
}

void TestFileUtils::readTextFileAtLeastOneAttempt()
{
    QFETCH(int, attempts);
    QFETCH(int, pause);
    const QString file = path(u"people.dat"_s);
    // The content contains zero bytes, which must come back intact.
    TestSupport::writeFile(file, "\x05\x00\x00\x00\x01x"_ba);
    QCOMPARE(ReadTextFile(file, attempts, pause), "\x05\x00\x00\x00\x01x"_ba);
}

void TestFileUtils::readTextFileWhileBeingWrittenGivesEmpty()
{
    const QString file = path(u"reminders.dat"_s);
    TestSupport::writeFile(file, "old");
    {
        // A writer replacing the file holds it against readers until it is done.
        TFileStream writer(file, TFileStream::Create);
        // The open writer keeps both attempts from reading, so the result is empty. Once the
        // writer is closed without writing, the next check expects "old".
        QCOMPARE(ReadTextFile(file, 2, 0), QByteArray());
    }
    QCOMPARE(ReadTextFile(file, 1, 0), "old"_ba);
}

QString TestFileUtils::makeSearchFolder()
{
    // mkpath creates a folder named dir.txt. It matches *.txt and must still not be listed.
    const QString folder = path(u"Media"_s);
    if (!QDir().mkpath(folder + u"/dir.txt"_s))
        return {};
    // B.TXT tests letter case, a.txt.bak an extra extension, .hidden.txt a hidden file and [x].txt
    // brackets.
    for (const QString& name : {u"a.txt"_s, u"ab.txt"_s, u"B.TXT"_s, u"c.dat"_s, u"a.txt.bak"_s,
                                u".hidden.txt"_s, u"[x].txt"_s})
        TestSupport::writeFile(folder + u'/' + name, "x");
    // A pipe is a system file; links to a folder and to nothing are no ordinary files.
    if (::mkfifo(QFile::encodeName(folder + u"/pipe.txt"_s).constData(), 0600) != 0)
        return {};
    // dirlink.txt points to a folder and broken.txt to nothing. Neither must be listed.
    if (!QFile::link(folder + u"/dir.txt"_s, folder + u"/dirlink.txt"_s) ||
        !QFile::link(folder + u"/gone"_s, folder + u"/broken.txt"_s))
        return {};
    // The trailing slash lets a test append the pattern directly. Any setup failure returns an
    // empty string, which the callers' QVERIFY rejects.
    return folder + u'/';
}

void TestFileUtils::findFiles_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("withPath");
    QTest::addColumn<bool>("lowerCase");
    QTest::addColumn<QStringList>("expected"); // names; the folder is added when withPath is set
    // The four visible .txt names. The hidden file, pipe, folder and links must be left out.
    const QStringList txt = {u"B.TXT"_s, u"[x].txt"_s, u"a.txt"_s, u"ab.txt"_s};
    QTest::newRow("extension") << u"*.txt"_s << 0 << false << false << txt;
    QTest::newRow("letter case ignored") << u"*.TXT"_s << 0 << false << false << txt;
    // ? matches exactly one character, so ab.txt is out.
    QTest::newRow("one character") << u"?.txt"_s << 0 << false << false
                                   << QStringList{u"B.TXT"_s, u"a.txt"_s};
    // The star spans dots, so a.txt.bak matches a*.
    QTest::newRow("prefix") << u"a*"_s << 0 << false << false
                            << QStringList{u"a.txt"_s, u"a.txt.bak"_s, u"ab.txt"_s};
    QTest::newRow("star inside") << u"*b*"_s << 0 << false << false
                                 << QStringList{u"B.TXT"_s, u"a.txt.bak"_s, u"ab.txt"_s};
    QTest::newRow("question mark in extension") << u"*.t?t"_s << 0 << false << false << txt;
    QTest::newRow("brackets are plain characters") << u"[x]*"_s << 0 << false << false
                                                   << QStringList{u"[x].txt"_s};
    QTest::newRow("exact name") << u"c.dat"_s << 0 << false << false << QStringList{u"c.dat"_s};
    // Even * lists only the six ordinary, visible files.
    QTest::newRow("everything") << u"*"_s << 0 << false << false
                                << QStringList{u"B.TXT"_s, u"[x].txt"_s, u"a.txt"_s, u"a.txt.bak"_s,
                                               u"ab.txt"_s, u"c.dat"_s};
    QTest::newRow("no match") << u"*.wav"_s << 0 << false << false << QStringList();
    // Names are lowered, so B.TXT comes back as b.txt.
    QTest::newRow("lower case") << u"*.txt"_s << 0 << false << true
                                << QStringList{u"[x].txt"_s, u"a.txt"_s, u"ab.txt"_s, u"b.txt"_s};
    QTest::newRow("with path") << u"*.txt"_s << 0 << true << false << txt;
    QTest::newRow("with path, lower case") << u"?.txt"_s << 0 << true << true
                                           << QStringList{u"a.txt"_s, u"b.txt"_s};
    // A nonzero interval must give the same result.
    QTest::newRow("processing events") << u"*.txt"_s << 1 << false << false << txt;
}

void TestFileUtils::findFiles()
{
    QFETCH(QString, pattern);
    QFETCH(int, interval);
    QFETCH(bool, withPath);
    QFETCH(bool, lowerCase);
    QFETCH(QStringList, expected);
    const QString folder = makeSearchFolder();
    QVERIFY(!folder.isEmpty());
    // The expected names get the folder prefix as returned by makeSearchFolder, ending in a slash.
    if (withPath) {
        // The folder keeps its capitals even when the names are lower-cased.
        for (QString& name : expected)
            name.prepend(folder);
    }
    QStringList found;
    FindFiles(folder + pattern, found, interval, withPath, lowerCase);
    // Both lists are sorted, because the search order is not fixed.
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
}

void TestFileUtils::findFilesEmptiesTheList_data()
{
    QTest::addColumn<QString>("mask");
    QTest::newRow("missing folder") << u"missing/*.txt"_s;
    // A mask that ends in a slash has no name part.
    QTest::newRow("no name pattern") << u"Media/"_s;
    QTest::newRow("nothing matches") << u"Media/*.wav"_s;
}

void TestFileUtils::findFilesEmptiesTheList()
{
    QFETCH(QString, mask);
    QVERIFY(!makeSearchFolder().isEmpty());
    // A filled list must come back empty, not with the old entry kept.
    QStringList found{u"left over"_s};
    FindFiles(path(mask), found, 0, true, false);
    QCOMPARE(found, QStringList());
}

void TestFileUtils::findFilesWithoutFolderSearchesProgramFolder()
{
    // A bare name with no folder is looked up in the program's folder. With the path flag set,
    // that folder is added in front.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QStringList found;
    FindFiles(program, found, 0, false, false);
    QCOMPARE(found, QStringList{program});
    FindFiles(program, found, 0, true, false);
    QCOMPARE(found, QStringList{QCoreApplication::applicationDirPath() + u'/' + program});
}

QTEST_GUILESS_MAIN(TestFileUtils)
#include "testFileUtils.moc"
