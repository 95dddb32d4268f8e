// The typed value encoding, its error texts, and the persistent object list's binary form.

#include "data/unitDataStreaming.h"
#include "data/unitStreams.h"
#include "support/testSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using TestSupport::fromHex;

namespace {

// Runs the writer against a fresh memory stream and returns every byte it wrote, so whole
// encodings can be compared.
QByteArray encoded(const std::function<void(TStream&)>& write)
{
    TMemoryStream stream;
    write(stream);
    return stream.AsString();
}

// A persistent item holding one integer and one string, for the list's binary form.
class TPair : public TPersistObj {
public:
    qint32 number = 0;
    QByteArray text;
    // Writes the integer and then the string; LoadFromStream must read them back in that same
    // order.
    void SaveToStream(TStream& stream) override
    {
        WriteInteger(stream, number);
        WriteAnsi(stream, text);
    }
    void LoadFromStream(TStream& stream) override
    {
        number = ReadInteger(stream);
        text = ReadAnsi(stream);
    }
};

class TPairList : public TPersistObjList {
public:
    // The factory the list calls for each item it creates, so loading builds TPair objects.
    TObject* CreateItem() override { return new TPair; }
    // dynamic_cast gives nullptr when the item at index is not a TPair.
    TPair* pair(int index) { return dynamic_cast<TPair*>(Item(index)); }
};

class TNotPersistent : public TObject {};

class TMixedList : public TPersistObjList {
public:
    // Creates items that are not TPersistObj, so saving this list reaches the type-cast error.
    TObject* CreateItem() override { return new TNotPersistent; }
};

} // namespace

class TestTypedValues : public QObject {
    Q_OBJECT

private slots:
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        // Each value is a tag byte, a four-byte little-endian size and the payload: 0x01020304
        // becomes 04 03 02 01 after tag 01 and size 4.
        QTest::newRow("integer") << encoded([](TStream& s) { WriteInteger(s, 0x01020304); })
                                 << fromHex("01 04000000 04030201");
        QTest::newRow("negative integer") << encoded([](TStream& s) { WriteInteger(s, -2); })
                                          << fromHex("01 04000000 FEFFFFFF");
        // Doubles use tag 03 and an eight-byte payload.
        QTest::newRow("date-time") << encoded([](TStream& s) { WriteDouble(s, 39887.5); })
                                   << fromHex("03 08000000 00000000F079E340");
        QTest::newRow("empty ANSI string") << encoded([](TStream& s) { WriteAnsi(s, QByteArray()); })
                                           << fromHex("05 00000000");
        // ANSI bytes are copied as they are under tag 05, the 0xFC byte included.
        QTest::newRow("ANSI string") << encoded([](TStream& s) { WriteAnsi(s, "Ab\xFC"_ba); })
                                     << fromHex("05 03000000 4162FC");
        // Wide strings use tag 06 and UTF-16 little-endian, and the size counts bytes, so two
        // characters give 4.
        QTest::newRow("wide string") << encoded([](TStream& s) { WriteWide(s, u"A\u0416"_s); })
                                     << fromHex("06 04000000 41001604");
        QTest::newRow("empty wide string") << encoded([](TStream& s) { WriteWide(s, QString()); })
                                           << fromHex("06 00000000");
    }

    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        QCOMPARE(TestSupport::toHex(bytes), TestSupport::toHex(expected));
    }

    void sizes()
    {
        // Each size includes the five bytes of tag and length: integer 1+4+4 = 9, double 1+4+8 =
        // 13, ANSI "abc" 5+3 = 8, wide "abc" 5+6 = 11.
        QCOMPARE(IntegerSize(), 9);
        QCOMPARE(DoubleSize(), 13);
        QCOMPARE(AnsiSize("abc"_ba), 8);
        QCOMPARE(AnsiSize(QByteArray()), 5);
        QCOMPARE(WideSize(u"abc"_s), 11);
    }

    void roundTrip()
    {
        TMemoryStream stream;
        WriteInteger(stream, -123456);
        WriteDouble(stream, -0.25);
        WriteAnsi(stream, "name=value\r\n"_ba);
        // The wide text ends with a character outside the basic plane, so its surrogate pair must
        // survive the round trip.
        WriteWide(stream, u"\u041F\u0440\u0438\u0432\u0435\u0442 \U0001F600"_s);
        // Reading starts again at the first byte, in the order the values were written.
        stream.Seek(0, TStream::FromBeginning);
        QCOMPARE(ReadInteger(stream), -123456);
        QCOMPARE(ReadDouble(stream), -0.25);
        QCOMPARE(ReadAnsi(stream), "name=value\r\n"_ba);
        QCOMPARE(ReadWide(stream), u"\u041F\u0440\u0438\u0432\u0435\u0442 \U0001F600"_s);
        // Together the reads must consume exactly the bytes that were written.
        QCOMPARE(stream.Position(), stream.GetSize());
    }

    void readErrors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("message");
        // There are three message forms: the plain read error when bytes run out, and two longer
        // ones for a wrong tag or a wrong size.
        const QString read = u"Error reading data from stream"_s;
        const QString type = u"Error reading data from stream. Incorrect data type."_s;
        const QString size = u"Error reading data from stream. Incorrect data size."_s;
        QTest::newRow("empty stream") << QByteArray() << 1 << read;
        // The tag is right but the size is not the one its type needs: integers must declare 4 and
        // doubles 8.
        QTest::newRow("integer with size 8") << fromHex("01 08000000 0100000000000000") << 1 << size;
        QTest::newRow("double with size 4") << fromHex("03 04000000 00000000") << 3 << size;
        QTest::newRow("wide where ANSI expected") << fromHex("06 02000000 4100") << 5 << type;
        // Only the tag byte is present, yet the error is about type, so the tag is checked before
        // the size is read.
        QTest::newRow("wrong tag without size") << fromHex("05") << 1 << type;
        QTest::newRow("size cut off") << fromHex("01 0400") << 1 << read;
        QTest::newRow("integer data cut off") << fromHex("01 04000000 0102") << 1 << read;
        QTest::newRow("string data cut off") << fromHex("05 05000000 616263") << 5 << read;
        // Declared string sizes of 0x7FFFFFFF, −1 and 0x40000000 against a few remaining bytes
        // must all end in the plain read error.
        QTest::newRow("string larger than the stream") << fromHex("05 FFFFFF7F 61") << 5 << read;
        QTest::newRow("negative string size") << fromHex("05 FFFFFFFF") << 5 << read;
        QTest::newRow("wide larger than the stream") << fromHex("06 00000040 4100") << 6 << read;
        // A tag that no reader uses is refused as a wrong type.
        QTest::newRow("unused tag 2") << fromHex("02 04000000 00000000") << 1 << type;
    }

    void readErrors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, tag);
        QFETCH(QString, message);
        TMemoryStream stream;
        stream.SetAsString(bytes);
        stream.Seek(0, TStream::FromBeginning);
        try {
            // The tag column picks the reader: 1 integer, 3 double, 5 ANSI, anything else wide.
            switch (tag) {
            case 1: ReadInteger(stream); break;
            case 3: ReadDouble(stream); break;
            case 5: ReadAnsi(stream); break;
            default: ReadWide(stream); break;
            }
            QFAIL("the read must fail");
        } catch (const EReadError& error) {
            QCOMPARE(error.message(), message);
        }
    }

    void oddWideSizeDropsTheStrayByte()
    {
        TMemoryStream stream;
        // A wide value with the odd size 3 holds one UTF-16 unit, 'A', plus a stray byte; the
        // stray byte is consumed, so the integer 7 that follows is read from its own tag.
        stream.SetAsString(fromHex("06 03000000 410042 01 04000000 07000000"));
        stream.Seek(0, TStream::FromBeginning);
        QCOMPARE(ReadWide(stream), u"A"_s);
        QCOMPARE(ReadInteger(stream), 7); // the next value is still found
    }

    void shortWriteRaises()
    {
        // The ANSI value needs 11 bytes (tag, size, six characters), and the test expects this
        // stream to refuse them with the write error.
        TMemoryStream capped(0, 0, 7);
        try {
            WriteAnsi(capped, "abcdef"_ba);
            QFAIL("the write must fail");
        } catch (const EWriteError& error) {
            QCOMPARE(error.message(), u"Error writing data to stream"_s);
        }
        TMemoryStream forbidden(0, -1);
        QVERIFY_THROWS_EXCEPTION(EWriteError, WriteInteger(forbidden, 1));
        // A refused write leaves nothing behind in the stream.
        QCOMPARE(forbidden.Size(), 0);
    }

    void persistListBinaryForm()
    {
        TPairList list;
        list.pair(list.AddNew())->number = 7;
        TPair* second = list.pair(list.AddNew());
        second->number = -1;
        second->text = "xy";
        TMemoryStream stream;
        list.SaveToStream(stream);
        // Layout: a two-byte header length (4), a four-byte count (2), then for each item a
        // four-byte length and the item's bytes; 0x0E = 14 = 9 for the integer + 5 for the empty
        // string, and 0x10 = 16 = 9 + 7 for "xy".
        const QByteArray expected = fromHex("0400 02000000"
                                            "0E000000 01 04000000 07000000 05 00000000"
                                            "10000000 01 04000000 FFFFFFFF 05 02000000 7879");
        QCOMPARE(TestSupport::toHex(stream.AsString()), TestSupport::toHex(expected));

        TPairList copy;
        copy.AddNew(); // replaced by the load
        copy.AddNew();
        copy.AddNew();
        stream.Seek(0, TStream::FromBeginning);
        copy.LoadFromStream(stream);
        // Loading replaces the items already there: three before the load, two after.
        QCOMPARE(copy.Count(), 2);
        QCOMPARE(copy.pair(0)->number, 7);
        QCOMPARE(copy.pair(1)->text, "xy"_ba);
    }

    void persistListAssignAndFiles()
    {
        TPairList list;
        list.pair(list.AddNew())->text = "one";
        TPairList copy;
        // Assign copies the items, so the copy holds its own TPair with the same text.
        copy.Assign(list);
        QCOMPARE(copy.Count(), 1);
        QCOMPARE(copy.pair(0)->text, "one"_ba);

        QTemporaryDir dir;
        const QString path = dir.filePath(u"list.bin"_s);
        // The file holds the same binary form; the temporary folder and the file are removed when
        // dir goes out of scope.
        list.SaveToFile(path);
        TPairList loaded;
        loaded.LoadFromFile(path);
        QCOMPARE(loaded.pair(0)->text, "one"_ba);
    }

    void persistListDamagedForms_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("fails");
        // The header length says how many bytes follow it before the items: 2 means a two-byte
        // count, and 6 means the four-byte count plus two bytes that are skipped.
        QTest::newRow("header length 2 reads two count bytes") << fromHex("0200 0000") << 0 << false;
        QTest::newRow("header length 6 skips the extra bytes")
            << fromHex("0600 01000000 FFFF 0E000000 01 04000000 05000000 05 00000000") << 1 << false;
        // Failing rows keep any item created before the failure: a huge count leaves none, while
        // an item length past the end, or a zero length, still leaves one item.
        QTest::newRow("count beyond the stream") << fromHex("0400 FFFFFF7F") << 0 << true;
        // A negative count loads nothing and raises nothing.
        QTest::newRow("negative count") << fromHex("0400 FEFFFFFF") << 0 << false;
        QTest::newRow("item length beyond the stream") << fromHex("0400 01000000 FFFFFF00 01") << 1 << true;
        QTest::newRow("zero length gives an empty buffer") << fromHex("0400 01000000 00000000") << 1 << true;
    }

    void persistListDamagedForms()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QFETCH(bool, fails);
        TPairList list;
        TMemoryStream stream;
        stream.SetAsString(bytes);
        stream.Seek(0, TStream::FromBeginning);
        bool raised = false;
        try {
            list.LoadFromStream(stream);
        } catch (const EReadError&) {
            raised = true;
        }
        // Only EReadError is caught, so any other exception still fails the test.
        QCOMPARE(raised, fails);
        QCOMPARE(list.Count(), count);
    }

    void nonPersistentItemIsATypeCastError()
    {
        TMixedList list;
        list.AddNew();
        TMemoryStream stream;
        try {
            // Saving needs every item to be a TPersistObj; any other kind raises the generic
            // type-cast error.
            list.SaveToStream(stream);
            QFAIL("saving a non-persistent item must fail");
        } catch (const EPeloraError& error) {
            QCOMPARE(error.message(), u"Invalid class typecast"_s);
        }
    }
};

QTEST_GUILESS_MAIN(TestTypedValues)
#include "testTypedValues.moc"
