// The usage history: which letters of congratulation were sent, kept in a text file.

#include "infra/unitUsageHistory.h"

#include "platform/platformCodePage.h"
#include "support/testSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using TestSupport::readFile;
using TestSupport::writeFile;

// Each test gets a fresh temporary folder from init, so files written by one test never reach the
// next.
class TestUsageHistory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void recordWritesTheWholeFile();
    void contains_data();
    void contains();
    void missingFileGivesEmptyHistory();
    void existingFileIsLoaded_data();
    void existingFileIsLoaded();
    void setFileReplacesTheEntries();
    void sameLetterTwiceIsKeptTwice();
    void unreadableFileGivesEmptyHistory();
    void failedWriteIsSwallowed();
    void withoutFileRecordsInMemoryOnly();
    void keysAreInTheAnsiCodePage();

private:
    QString path(const QString& name) const { return mDir->filePath(name); }

    // Replaced in init; dropping the previous QTemporaryDir removes that test's folder.
    std::unique_ptr<QTemporaryDir> mDir;
};

void TestUsageHistory::initTestCase()
{
    // The whole run uses code page 1252, so keysAreInTheAnsiCodePage can expect the single byte
    // 0xE9 for é whatever the machine's setting.
    QVERIFY(CodePage::setAnsiCodePage(1252));
}

void TestUsageHistory::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mDir->isValid());
}

void TestUsageHistory::recordWritesTheWholeFile()
{
    const QString file = path(u"history.dat"_s);
    TUsageHistory history;
    history.SetFile(file);
    // Each entry is written as key;holiday;year followed by CR LF.
    history.Record("a1b2c3d4"_ba, 5, 2024);
    QCOMPARE(readFile(file), "a1b2c3d4;5;2024\r\n"_ba);
    history.Record("0f0f0f0f"_ba, 1, 2025);
    // The second Record rewrites the whole file, keeping both entries in the order they were
    // recorded.
    QCOMPARE(readFile(file), "a1b2c3d4;5;2024\r\n0f0f0f0f;1;2025\r\n"_ba);
    // Written whole and atomically: nothing is left beside the file.
    QCOMPARE(QDir(mDir->path()).entryList(QDir::Files), QStringList{u"history.dat"_s});
}

void TestUsageHistory::contains_data()
{
    QTest::addColumn<QByteArray>("personKey");
    QTest::addColumn<int>("holidayId");
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("expected");
    QTest::newRow("same") << "a1b2c3d4"_ba << 5 << 2024 << true;
    // Keys match regardless of letter case.
    QTest::newRow("upper-case key") << "A1B2C3D4"_ba << 5 << 2024 << true;
    QTest::newRow("other year") << "a1b2c3d4"_ba << 5 << 2023 << false;
    QTest::newRow("other holiday") << "a1b2c3d4"_ba << 1 << 2024 << false;
    QTest::newRow("other person") << "a1b2c3d5"_ba << 5 << 2024 << false;
    // Matching is by whole field, so a key or holiday id that is only a prefix of the stored one
    // does not match.
    QTest::newRow("key prefix") << "a1b2c3"_ba << 5 << 2024 << false;
    QTest::newRow("holiday prefix") << "a1b2c3d4"_ba << 55 << 2024 << false;
    QTest::newRow("birthday") << "ffee0011"_ba << 1 << 2024 << true;
    QTest::newRow("birthday upper-case entry") << "FfEe0011"_ba << 1 << 2024 << true;
}

void TestUsageHistory::contains()
{
    QFETCH(QByteArray, personKey);
    QFETCH(int, holidayId);
    QFETCH(int, year);
    QFETCH(bool, expected);
    TUsageHistory history;
    history.SetFile(path(u"history.dat"_s));
    history.Record("a1b2c3d4"_ba, 5, 2024);
    history.Record("FFEE0011"_ba, 1, 2024);
    QCOMPARE(history.Contains(personKey, holidayId, year), expected);
    // The same answer after the file is read again.
    TUsageHistory reloaded;
    reloaded.SetFile(path(u"history.dat"_s));
    QCOMPARE(reloaded.Contains(personKey, holidayId, year), expected);
}

void TestUsageHistory::missingFileGivesEmptyHistory()
{
    const QString file = path(u"history.dat"_s);
    TUsageHistory history;
    history.SetFile(file);
    // A missing file is not an error, and SetFile does not create it; only the first Record does.
    QCOMPARE(history.Count(), 0);
    QVERIFY(!history.Contains("a1b2c3d4"_ba, 5, 2024));
    QVERIFY(!QFileInfo::exists(file));
    history.Record("a1b2c3d4"_ba, 5, 2024);
    QVERIFY(QFileInfo::exists(file));
    QCOMPARE(history.Count(), 1);
}

void TestUsageHistory::existingFileIsLoaded_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("afterRecord");
    // Breaks may be CR LF or LF alone, and the last line may lack one. After a Record, the file is
    // rewritten with CR LF throughout.
    QTest::newRow("CR LF") << "a;1;2020\r\nb;2;2021\r\n"_ba << 2 << "a;1;2020\r\nb;2;2021\r\nc;3;2022\r\n"_ba;
    QTest::newRow("LF only") << "a;1;2020\nb;2;2021\n"_ba << 2 << "a;1;2020\r\nb;2;2021\r\nc;3;2022\r\n"_ba;
    QTest::newRow("no final break") << "a;1;2020\r\nb;2;2021"_ba << 2 << "a;1;2020\r\nb;2;2021\r\nc;3;2022\r\n"_ba;
    // An empty file loads no entries, and the Record afterwards writes the new one alone.
    QTest::newRow("empty file") << QByteArray() << 0 << "c;3;2022\r\n"_ba;
}

void TestUsageHistory::existingFileIsLoaded()
{
    QFETCH(QByteArray, content);
    QFETCH(int, count);
    QFETCH(QByteArray, afterRecord);
    const QString file = path(u"history.dat"_s);
    writeFile(file, content);
    TUsageHistory history;
    history.SetFile(file);
    QCOMPARE(history.Count(), count);
    if (count > 0) {
        // "A" finds the entry stored as "a".
        QVERIFY(history.Contains("A"_ba, 1, 2020));
        QVERIFY(history.Contains("b"_ba, 2, 2021));
    }
    history.Record("c"_ba, 3, 2022);
    QCOMPARE(readFile(file), afterRecord);
}

void TestUsageHistory::setFileReplacesTheEntries()
{
    writeFile(path(u"first.dat"_s), "a;1;2020\r\n"_ba);
    writeFile(path(u"second.dat"_s), "b;2;2021\r\n"_ba);
    TUsageHistory history;
    history.SetFile(path(u"first.dat"_s));
    QVERIFY(history.Contains("a"_ba, 1, 2020));
    history.SetFile(path(u"second.dat"_s));
    QCOMPARE(history.FileName(), path(u"second.dat"_s));
    // SetFile drops the entries read from the earlier file instead of merging them with the new
    // one.
    QVERIFY(!history.Contains("a"_ba, 1, 2020));
    QVERIFY(history.Contains("b"_ba, 2, 2021));
    history.SetFile(path(u"missing.dat"_s));
    // A missing file empties the history and does not keep the previous entries.
    QCOMPARE(history.Count(), 0);
}

void TestUsageHistory::sameLetterTwiceIsKeptTwice()
{
    TUsageHistory history;
    history.SetFile(path(u"history.dat"_s));
    history.Record("a1b2c3d4"_ba, 5, 2024);
    history.Record("a1b2c3d4"_ba, 5, 2024);
    // Record does not look for an existing entry, so a repeat is stored and written a second time.
    QCOMPARE(history.Count(), 2);
    QCOMPARE(readFile(path(u"history.dat"_s)), "a1b2c3d4;5;2024\r\na1b2c3d4;5;2024\r\n"_ba);
}

void TestUsageHistory::unreadableFileGivesEmptyHistory()
{
    // A folder where the file should be cannot be read as one.
    QVERIFY(QDir(mDir->path()).mkdir(u"history.dat"_s));
    TUsageHistory history;
    history.SetFile(path(u"history.dat"_s));
    // A folder cannot be read as a file, and that read failure yields an empty history instead of
    // a reported error.
    QCOMPARE(history.Count(), 0);
}

void TestUsageHistory::failedWriteIsSwallowed()
{
    const QString file = path(u"no/such/folder/history.dat"_s);
    TUsageHistory history;
    history.SetFile(file);
    // The parent folders do not exist and Record does not create them. The failed write is not
    // reported to the caller.
    history.Record("a1b2c3d4"_ba, 5, 2024);
    QVERIFY(!QFileInfo::exists(file));
    // The letter still counts as sent for the rest of the run.
    QVERIFY(history.Contains("a1b2c3d4"_ba, 5, 2024));
}

void TestUsageHistory::withoutFileRecordsInMemoryOnly()
{
    TUsageHistory history;
    // Without SetFile, Record keeps the entry in memory only, and FileName stays empty.
    history.Record("a1b2c3d4"_ba, 5, 2024);
    QVERIFY(history.Contains("a1b2c3d4"_ba, 5, 2024));
    QCOMPARE(history.FileName(), QString());
}

void TestUsageHistory::keysAreInTheAnsiCodePage()
{
    // Letter case is compared as text, also beyond ASCII.
    const QString file = path(u"history.dat"_s);
    TUsageHistory history;
    history.SetFile(file);
    // Under code page 1252, ansiFromWide turns é into the one byte 0xE9, which the file stores
    // unchanged.
    history.Record(CodePage::ansiFromWide(u"\u00e9t\u00e9"_s), 7, 2024);
    QCOMPARE(readFile(file), "\xe9t\xe9;7;2024\r\n"_ba);
    QVERIFY(history.Contains(CodePage::ansiFromWide(u"\u00c9T\u00c9"_s), 7, 2024));
}

QTEST_GUILESS_MAIN(TestUsageHistory)
#include "testUsageHistory.moc"
