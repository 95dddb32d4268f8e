// CRC-32 of texts, buffers and stream ranges.

#include "data/unitCRC32.h"

#include "data/unitStreams.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCRC32 : public QObject {
    Q_OBJECT

private slots:
    void crc32Text_data();
    void crc32Text();
    void crc32BufferEmpty();
    void crc32Stream_data();
    void crc32Stream();
    void crc32StreamAcrossBlocks_data();
    void crc32StreamAcrossBlocks();
    void crc32StreamMissingStream();
};

void TestCRC32::crc32Text_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<quint32>("crc");
    // "123456789" gives the standard CRC-32 check value, and empty text gives 0.
    QTest::newRow("check value") << "123456789"_ba << 0xCBF43926u;
    QTest::newRow("empty") << QByteArray() << 0u;
    QTest::newRow("one letter") << "a"_ba << 0xE8B7BE43u;
    QTest::newRow("abc") << "abc"_ba << 0x352441C2u;
    QTest::newRow("sentence") << "The quick brown fox jumps over the lazy dog"_ba << 0x414FA339u;
}

void TestCRC32::crc32Text()
{
    QFETCH(QByteArray, text);
    QFETCH(quint32, crc);
    QCOMPARE(Crc32Text(text), crc);
    // The text and buffer forms must agree on the same bytes.
    QCOMPARE(Crc32Buffer(text.constData(), text.size()), crc);
}

void TestCRC32::crc32BufferEmpty()
{
    QCOMPARE(Crc32Buffer(nullptr, 0), 0u);
    // A size of 0 reads nothing, even from a non-null pointer. A size of 3 covers only "123".
    QCOMPARE(Crc32Buffer("123", 0), 0u);
    QCOMPARE(Crc32Buffer("123456789", 3), Crc32Text("123"));
}

void TestCRC32::crc32Stream_data()
{
    QTest::addColumn<qint64>("position"); // where the stream stands before the call
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QByteArray>("covered");
    // Start -1 means the stream's current position and count -1 means up to the end. Any other
    // start seeks there first, whatever the position was.
    QTest::newRow("whole stream") << qint64(0) << qint64(0) << qint64(-1) << "123456789"_ba;
    QTest::newRow("start moves the stream") << qint64(7) << qint64(0) << qint64(-1) << "123456789"_ba;
    QTest::newRow("a range") << qint64(0) << qint64(2) << qint64(3) << "345"_ba;
    QTest::newRow("from the start to the end") << qint64(0) << qint64(4) << qint64(-1) << "56789"_ba;
    QTest::newRow("current position to the end") << qint64(4) << qint64(-1) << qint64(-1) << "56789"_ba;
    QTest::newRow("current position, a count") << qint64(4) << qint64(-1) << qint64(2) << "56"_ba;
    // The count is clipped at the end: from offset 7 only "89" is left.
    QTest::newRow("count past the end") << qint64(0) << qint64(7) << qint64(10) << "89"_ba;
    QTest::newRow("count 0") << qint64(0) << qint64(0) << qint64(0) << QByteArray();
    // A start at or past the end covers nothing, which gives the CRC of empty bytes, 0.
    QTest::newRow("start past the end") << qint64(0) << qint64(20) << qint64(-1) << QByteArray();
    QTest::newRow("start at the end") << qint64(0) << qint64(9) << qint64(5) << QByteArray();
}

void TestCRC32::crc32Stream()
{
    QFETCH(qint64, position);
    QFETCH(qint64, start);
    QFETCH(qint64, count);
    QFETCH(QByteArray, covered);
    TMemoryStream stream;
    stream.SetAsString("123456789");
    stream.Seek(position, TStream::FromBeginning);
    // The expected value is the text CRC of exactly the covered bytes, so only the choice of range
    // is under test.
    QCOMPARE(Crc32Stream(&stream, start, count), Crc32Text(covered));
}

void TestCRC32::crc32StreamAcrossBlocks_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<quint32>("crc");
    // 1024 bytes: 0 to 255 four times.
    QTest::newRow("whole") << qint64(0) << qint64(-1) << 0xB70B4C26u;
    // These ranges start and end off multiples of 256, so they cut through the repeating pattern.
    QTest::newRow("unaligned range") << qint64(100) << qint64(600) << 0xD2F0483Au;
    QTest::newRow("one block exactly") << qint64(0) << qint64(256) << 0x29058C73u;
    QTest::newRow("over a block edge") << qint64(255) << qint64(257) << 0x643A9CA4u;
    QTest::newRow("tail of the last block") << qint64(1000) << qint64(-1) << 0x65172BDEu;
}

void TestCRC32::crc32StreamAcrossBlocks()
{
    QFETCH(qint64, start);
    QFETCH(qint64, count);
    QFETCH(quint32, crc);
    QByteArray bytes;
    for (int i = 0; i < 1024; ++i)
        bytes += static_cast<char>(i);
    TMemoryStream stream;
    stream.SetAsString(bytes);
    QCOMPARE(Crc32Stream(&stream, start, count), crc);
}

void TestCRC32::crc32StreamMissingStream()
{
    // A missing stream gives 0xFFFFFFFF for any range, unlike an empty range's 0.
    QCOMPARE(Crc32Stream(nullptr, 0, -1), 0xFFFFFFFFu);
    QCOMPARE(Crc32Stream(nullptr, -1, 10), 0xFFFFFFFFu);
}

QTEST_GUILESS_MAIN(TestCRC32)
#include "testCRC32.moc"
