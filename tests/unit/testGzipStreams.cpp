// gzip unpacking with a bound: what fits is unpacked whole, what holds more stops at the bound,
// and a small body never unpacks to more than the limit for its size.

#include "data/unitStreams.h"
#include "net/unitGzipStreams.h"
#include "platform/platformError.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Packs the bytes through TGzipWriter into a memory stream and returns the packed bytes. Finish is
// called before the bytes are read out, so the packed stream is closed off.
QByteArray gzipped(const QByteArray& plain)
{
    TMemoryStream packed;
    TGzipWriter writer(packed);
    writer.Write(plain.constData(), plain.size());
    writer.Finish();
    return packed.AsString();
}

// Fills size bytes with lowercase letters taken from (i*7 + i/97) mod 26. For example, i=0 gives
// 'a', i=1 gives 'h', and i=97 gives (679+1) mod 26 = 4, which is 'e'; the text therefore does not
// repeat in a short cycle.
QByteArray patterned(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 97) % 26);
    return bytes;
}

} // namespace

class TestGzipStreams : public QObject {
    Q_OBJECT

private slots:
    // The limit is 50 times the packed size but never below 1 MiB (1<<20 = 1048576). 20000 packed
    // bytes give 1000000, which is under the floor, so the floor holds; 100000 packed bytes give
    // 5000000.
    void unpackLimit_data()
    {
        QTest::addColumn<qint64>("packed");
        QTest::addColumn<qint64>("limit");
        QTest::newRow("empty: the floor") << qint64(0) << qint64(1 << 20);
        QTest::newRow("small: the floor") << qint64(20000) << qint64(1 << 20);
        QTest::newRow("large: 50 times") << qint64(100000) << qint64(5000000);
    }
    void unpackLimit()
    {
        QFETCH(qint64, packed);
        QTEST(GzipUnpackLimit(packed), "limit");
    }

    // GunzipInto reports true only when the whole plain text fits within the limit. In every row
    // the target holds the first limit bytes of the plain text, so a limit equal to the size still
    // counts as whole.
    void gunzipInto_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("whole");
        const QByteArray text = patterned(100000);
        QTest::newRow("below the limit") << text << qint64(200000) << true;
        QTest::newRow("exactly the limit") << text << qint64(100000) << true;
        QTest::newRow("one byte over") << text << qint64(99999) << false;
        QTest::newRow("far over") << text << qint64(10) << false;
        // An empty body with a limit of 0 unpacks to nothing and still counts as whole.
        QTest::newRow("nothing packed") << QByteArray() << qint64(0) << true;
    }
    void gunzipInto()
    {
        QFETCH(QByteArray, plain);
        QFETCH(qint64, limit);
        TMemoryStream source;
        source.SetAsString(gzipped(plain));
        // The source is rewound so unpacking starts at the first packed byte.
        source.Seek(0, TStream::FromBeginning);
        TMemoryStream target;
        QTEST(GunzipInto(source, target, limit), "whole");
        // plain.left(limit) returns all of plain when limit is at least its size, so one
        // comparison covers both the whole rows and the cut rows.
        QCOMPARE(target.AsString(), plain.left(limit));
    }

    void bombStopsAtTheLimit()
    {
        // 32 MiB of zeros pack into some 32 KiB; unpacking stops at 50 times that.
        const QByteArray packed = gzipped(QByteArray(32 << 20, '\0'));
        TMemoryStream source;
        source.SetAsString(packed);
        source.Seek(0, TStream::FromBeginning);
        TMemoryStream target;
        QVERIFY(!GunzipInto(source, target, GzipUnpackLimit(packed.size())));
        // Unpacking stops exactly at the limit, not a buffer's worth past it.
        QCOMPARE(target.Size(), GzipUnpackLimit(packed.size()));
        // 50 times some 32 KiB is around 1.6 MB, far below both 4 MiB and the 32 MiB the bytes
        // would unpack to.
        QVERIFY(target.Size() < 4 << 20);
    }

    // Each row must make GunzipInto raise EReadError rather than return false. The rows are bytes
    // that are not gzip, a packed stream cut in half, and a stream with two bytes flipped by XOR.
    void damagedDataRaises_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray packed = gzipped(patterned(5000));
        QTest::newRow("not gzip") << "plain text, not packed"_ba;
        QTest::newRow("cut short") << packed.left(packed.size() / 2);
        QByteArray corrupt = packed;
        corrupt[20] = char(corrupt[20] ^ 0x55);
        corrupt[21] = char(corrupt[21] ^ 0xAA);
        QTest::newRow("damaged inside") << corrupt;
    }
    void damagedDataRaises()
    {
        QFETCH(QByteArray, bytes);
        TMemoryStream source;
        source.SetAsString(bytes);
        source.Seek(0, TStream::FromBeginning);
        TMemoryStream target;
        // The 1 MiB limit is far above what these inputs unpack to, so a false return for
        // exceeding the limit cannot stand in for the error.
        QVERIFY_THROWS_EXCEPTION(EReadError, GunzipInto(source, target, 1 << 20));
    }
};

QTEST_GUILESS_MAIN(TestGzipStreams)
#include "testGzipStreams.moc"
