// The memory stream's capacity rules, soft errors and conversions.

#include "data/unitStreams.h"
#include "support/testSupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Tests of TMemoryStream: growth within a growth step and a maximum capacity, the error codes left
// in LastError, seeking, resizing, and copying to and from streams and files.
class TestMemoryStream : public QObject {
    Q_OBJECT

private slots:
    void constructorClampsNegativeArguments()
    {
        // The arguments are initial capacity, growth step and maximum capacity; negative values
        // become 0, and with no initial capacity no block is allocated, so Memory() is null.
        TMemoryStream stream(-5, 0, -7);
        QCOMPARE(stream.InitialCapacity(), 0);
        QCOMPARE(stream.MaxCapacity(), 0);
        QCOMPARE(stream.Capacity(), 0);
        QVERIFY(stream.Memory() == nullptr);
        // A positive initial capacity allocates the block up front while the size stays 0.
        TMemoryStream sized(100);
        QCOMPARE(sized.Capacity(), 100);
        QCOMPARE(sized.Size(), 0);
    }

    void growth_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("growBy");
        QTest::addColumn<int>("maxCapacity");
        QTest::addColumn<int>("writeCount");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("lastError");
        // The rows fix the growth arithmetic for a need of n bytes: step 0 gives n plus the larger
        // of 8192 and n/2 (10 + 8192 = 8202, 20000 + 10000 = 30000), step 16 gives 10 + 16 = 26,
        // step -1 forbids growth so the write stores nothing and leaves -54, and a maximum of 100
        // stops at 100 of 150 bytes with -50.
        QTest::newRow("default growth has an 8192 floor") << 0 << 0 << 0 << 10 << 10 << 8202 << 0;
        QTest::newRow("default growth is half the need") << 0 << 0 << 0 << 20000 << 20000 << 30000 << 0;
        QTest::newRow("fixed step") << 0 << 16 << 0 << 10 << 10 << 26 << 0;
        QTest::newRow("fits without growing") << 64 << -1 << 0 << 64 << 64 << 64 << 0;
        QTest::newRow("growth forbidden") << 0 << -1 << 0 << 10 << 0 << 0 << -54;
        QTest::newRow("growth forbidden beyond initial") << 8 << -1 << 0 << 10 << 0 << 8 << -54;
        QTest::newRow("capped at max capacity") << 0 << 0 << 100 << 150 << 100 << 100 << -50;
        QTest::newRow("cap not reached") << 0 << 0 << 100000 << 10 << 10 << 8202 << 0;
    }

    void growth()
    {
        QFETCH(int, initial);
        QFETCH(int, growBy);
        QFETCH(int, maxCapacity);
        QFETCH(int, writeCount);
        QFETCH(int, written);
        QFETCH(int, capacity);
        QFETCH(int, lastError);
        TMemoryStream stream(initial, growBy, maxCapacity);
        const QByteArray data(writeCount, 'x');
        // A capped write is partial, not all-or-nothing: the returned count, Size and Position all
        // equal the bytes actually stored.
        QCOMPARE(stream.Write(data.constData(), data.size()), qint64(written));
        QCOMPARE(stream.Capacity(), capacity);
        QCOMPARE(stream.LastError(), lastError);
        QCOMPARE(stream.Size(), written);
        QCOMPARE(stream.Position(), qint64(written));
    }

    void writeAtCapacityLimitWritesNothingMore()
    {
        TMemoryStream stream(0, 0, 100);
        QByteArray data(150, 'a');
        QCOMPARE(stream.Write(data.constData(), 150), qint64(100));
        // Once full, a further write returns 0 and leaves -50 in LastError while the first 100
        // bytes stay as they were.
        QCOMPARE(stream.Write(data.constData(), 1), qint64(0));
        QCOMPARE(stream.LastError(), -50);
        QCOMPARE(stream.AsString(), QByteArray(100, 'a'));
    }

    void readAndWriteClearLastError()
    {
        TMemoryStream stream(0, -1);
        char byte = 0;
        QCOMPARE(stream.Write(&byte, 1), qint64(0));
        QCOMPARE(stream.LastError(), -54);
        // Any read or write, even of nothing, resets LastError to 0, so a code must be checked
        // right after the call that set it.
        QCOMPARE(stream.Read(&byte, 1), qint64(0));
        QCOMPARE(stream.LastError(), 0);
        QCOMPARE(stream.Write(&byte, 0), qint64(0));
        QCOMPARE(stream.LastError(), 0);
    }

    void readCopiesWhatIsLeft()
    {
        TMemoryStream stream;
        // SetAsString leaves the position at the end, 5 here, so the test seeks back to 3 first.
        stream.SetAsString("hello");
        QCOMPARE(stream.Position(), qint64(5));
        stream.Seek(3, TStream::FromBeginning);
        char buffer[10] = {};
        // Only the 2 bytes between position 3 and the size are copied; at the end, and for a
        // negative count, Read returns 0.
        QCOMPARE(stream.Read(buffer, 10), qint64(2));
        QCOMPARE(QByteArray(buffer, 2), "lo"_ba);
        QCOMPARE(stream.Read(buffer, 10), qint64(0));
        QCOMPARE(stream.Read(buffer, -1), qint64(0));
    }

    void seek_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("origin");
        QTest::addColumn<qint64>("result");
        QTest::addColumn<qint64>("position");
        // Starting from position 2 of a 4-byte stream.
        QTest::newRow("negative from start") << qint64(-1) << 0 << qint64(-1) << qint64(2);
        // A target past the end is accepted and becomes the position; only a target before 0 or an
        // unknown origin returns -1 and keeps position 2. From current 2 + 1 = 3, from end 4 - 1 =
        // 3, and 2 - 3 = -1 is refused.
        QTest::newRow("beyond the end") << qint64(10) << 0 << qint64(10) << qint64(10);
        QTest::newRow("from current") << qint64(1) << 1 << qint64(3) << qint64(3);
        QTest::newRow("from end") << qint64(-1) << 2 << qint64(3) << qint64(3);
        QTest::newRow("before start from current") << qint64(-3) << 1 << qint64(-1) << qint64(2);
        QTest::newRow("unknown origin") << qint64(0) << 3 << qint64(-1) << qint64(2);
    }

    void seek()
    {
        QFETCH(qint64, offset);
        QFETCH(int, origin);
        QFETCH(qint64, result);
        QFETCH(qint64, position);
        TMemoryStream stream;
        stream.SetAsString("abcd");
        stream.Seek(2, TStream::FromBeginning);
        QCOMPARE(stream.Seek(offset, origin), result);
        QCOMPARE(stream.Position(), position);
    }

    void seekBeyondEmptyStreamThenRead()
    {
        TMemoryStream stream;
        // Seeking past the end of an empty stream succeeds, and a read from there returns 0 bytes.
        QCOMPARE(stream.Seek(10, 0), qint64(10));
        char byte;
        QCOMPARE(stream.Read(&byte, 1), qint64(0));
    }

    void writeBeyondSizeExtendsIt()
    {
        TMemoryStream stream;
        stream.SetAsString("ab");
        stream.Seek(4, 0);
        // Writing at position 4 of a 2-byte stream extends it to 5 bytes; the test checks only the
        // last byte, not the gap at 2 and 3.
        QCOMPARE(stream.Write("z", 1), qint64(1));
        QCOMPARE(stream.Size(), 5);
        QCOMPARE(stream.AsString().right(1), "z"_ba);
    }

    void setSize()
    {
        TMemoryStream stream;
        stream.SetAsString("abcdef");
        // Shrinking below the position moves the position to the new end (3); growing leaves
        // position 1 alone.
        stream.SetSize(3);
        QCOMPARE(stream.Position(), qint64(3));
        QCOMPARE(stream.AsString(), "abc"_ba);
        stream.Seek(1, 0);
        stream.SetSize(10);
        QCOMPARE(stream.Position(), qint64(1));
        QCOMPARE(stream.Size(), 10);

        TMemoryStream capped(0, 0, 4);
        try {
            // Past the maximum, SetSize raises EStreamError and sets LastError to -50, where Write
            // would return a short count instead.
            capped.SetSize(5);
            QFAIL("SetSize beyond the limit must raise");
        } catch (const EStreamError& error) {
            QCOMPARE(error.message(), u"Error setting stream size"_s);
        }
        QCOMPARE(capped.LastError(), -50);
    }

    void clearKeepsTheBlock()
    {
        TMemoryStream stream;
        stream.SetAsString("abc");
        const int capacity = stream.Capacity();
        // Clear empties the stream but keeps its block, so the capacity is unchanged.
        stream.Clear();
        QCOMPARE(stream.Size(), 0);
        QCOMPARE(stream.Position(), qint64(0));
        QCOMPARE(stream.Capacity(), capacity);
    }

    void asWideString()
    {
        TMemoryStream stream;
        // The bytes are read as UTF-16 little-endian: 41 00 and 1F 04 give the two expected
        // characters, and the odd fifth byte is dropped.
        stream.SetAsString(TestSupport::fromHex("41 00 1F 04 42"));
        QCOMPARE(stream.AsWideString(), u"A\u041F"_s);
        stream.Clear();
        // An empty stream gives a null QString.
        QCOMPARE(stream.AsWideString(), QString());
    }

    void loadFromStream()
    {
        TMemoryStream source;
        source.SetAsString("0123456789");
        TMemoryStream target;
        // The source's position is 10 after SetAsString, yet all 10 bytes arrive, so the load
        // reads from the source's start; the target is left at position 0.
        target.LoadFromStream(source);
        QCOMPARE(target.AsString(), "0123456789"_ba);
        QCOMPARE(target.Position(), qint64(0));
    }

    void loadFromStreamBeyondLimit()
    {
        TMemoryStream source;
        source.SetAsString("0123456789");
        TMemoryStream target(0, 0, 4);
        try {
            target.LoadFromStream(source);
            QFAIL("a load beyond the limit must raise");
        } catch (const EStreamError& error) {
            // The message gives the bytes needed and available, and the 4 bytes that fit are
            // already stored when it is raised.
            QCOMPARE(error.message(), u"Insufficient memory. 10 bytes needed. Only 4 bytes available."_s);
        }
        QCOMPARE(target.AsString(), "0123"_ba);
    }

    void saveToStreamReportsShortWrite()
    {
        TMemoryStream source;
        source.SetAsString("0123456789");
        TMemoryStream small(4, -1);
        // small holds 4 bytes and may not grow, so saving 10 bytes writes short and raises
        // EWriteError.
        QVERIFY_THROWS_EXCEPTION(EWriteError, source.SaveToStream(small));
        TMemoryStream empty;
        empty.SaveToStream(small); // nothing to write is no error
    }

    void fileRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bytes.bin"_s);
        TMemoryStream stream;
        // The bytes include 00, 7F, 80 and FF, so the round trip shows that SaveToFile and
        // LoadFromFile do no text conversion.
        stream.SetAsString(TestSupport::fromHex("00 01 FF 7F 80"));
        stream.SaveToFile(path);
        QCOMPARE(TestSupport::readFile(path), TestSupport::fromHex("00 01 FF 7F 80"));
        TMemoryStream back;
        back.LoadFromFile(path);
        QCOMPARE(back.AsString(), stream.AsString());
        // A missing file raises EFileError rather than leaving the stream empty.
        QVERIFY_THROWS_EXCEPTION(EFileError, back.LoadFromFile(dir.filePath(u"missing"_s)));
    }
};

QTEST_GUILESS_MAIN(TestMemoryStream)
#include "testMemoryStream.moc"
