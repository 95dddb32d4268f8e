// UTF-8 conversions of names and language texts, with the code-page fallback.

#include "data/unitUtf8.h"
#include "platform/platformCodePage.h"
#include "support/testSupport.h"

#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::CodePageScope;

namespace {

// Switches the ANSI code page for one test and restores it afterwards.
QString units(std::initializer_list<char16_t> codes)
{
    // Appends each UTF-16 unit exactly as given, with no check. This lets rows hold a zero unit
    // and lone or paired surrogates.
    QString text;
    for (const char16_t code : codes)
        text.append(QChar(code));
    return text;
}

} // namespace

class TestUtf8 : public QObject {
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void brokenFallsBackToCodePage_data();
    void brokenFallsBackToCodePage();
    void fallbackUsesCurrentCodePage();
    void everyCodeUnitRoundTrips();
};

// Shared by encode and decode: exact encodings of single code units.
static void addEncodingRows()
{
    QTest::addColumn<QString>("wide");
    QTest::addColumn<QByteArray>("utf8");

    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ascii") << u"Anna"_s << "Anna"_ba;
    // The zero unit becomes a single 0 byte and does not cut the text short.
    QTest::newRow("zero unit") << units({u'a', 0, u'b'}) << "a\0b"_ba;
    QTest::newRow("7F one byte") << units({0x7F}) << "\x7F"_ba;
    // 0x7F is the last unit that takes one byte and 0x80 the first that takes two. 0x7FF and 0x800
    // mark the same step from two bytes to three.
    QTest::newRow("80 two bytes") << units({0x80}) << "\xC2\x80"_ba;
    QTest::newRow("u diaeresis") << u"M\u00FCller"_s << "M\xC3\xBCller"_ba;
    QTest::newRow("cyrillic") << u"\u0418\u0432\u0430\u043D"_s << "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"_ba;
    QTest::newRow("7FF two bytes") << units({0x7FF}) << "\xDF\xBF"_ba;
    QTest::newRow("800 three bytes") << units({0x800}) << "\xE0\xA0\x80"_ba;
    QTest::newRow("euro") << u"\u20AC"_s << "\xE2\x82\xAC"_ba;
    QTest::newRow("FFFF") << units({0xFFFF}) << "\xEF\xBF\xBF"_ba;
    // Surrogates are encoded unit by unit at three bytes each, so a pair gives six bytes, not one
    // four-byte sequence.
    QTest::newRow("surrogate pair six bytes") << units({0xD83D, 0xDE00}) << "\xED\xA0\xBD\xED\xB8\x80"_ba;
    // A lone surrogate is encoded like a paired one, with no replacement character.
    QTest::newRow("lone high surrogate") << units({0xD800}) << "\xED\xA0\x80"_ba;
    QTest::newRow("lone low surrogate") << units({u'x', 0xDFFF}) << "x\xED\xBF\xBF"_ba;
}

void TestUtf8::encode_data()
{
    addEncodingRows();
}

void TestUtf8::encode()
{
    QFETCH(QString, wide);
    QFETCH(QByteArray, utf8);
    QCOMPARE(Utf8FromWide(wide), utf8);
}

void TestUtf8::decode_data()
{
    addEncodingRows();
    // Lead bytes are read by their bits 5 and 6 only, without checks for the shortest form.
    QTest::newRow("continuation range top") << units({0xFF}) << "\xC3\xBF"_ba;
    // C1 81 gives (1 << 6) | 1 = 0x41 ("A"), although a one-byte form of it exists.
    QTest::newRow("overlong two bytes") << u"A"_s << "\xC1\x81"_ba;
    QTest::newRow("overlong three bytes") << u"A"_s << "\xE0\x81\x81"_ba;
    QTest::newRow("lead F0 takes three bytes") << units({0x07D8}) << "\xF0\x9F\x98"_ba;
    QTest::newRow("lead 81 takes two bytes") << units({0x0041}) << "\x81\x81"_ba;
    // Lead A1 takes three bytes: (0xA1 & 0x0F) << 12 | 0x01 << 6 | 0x01 = 0x1000 | 0x40 | 0x01 =
    // 0x1041.
    QTest::newRow("lead A1 takes three bytes") << units({0x1041}) << "\xA1\x81\x81"_ba;
}

void TestUtf8::decode()
{
    QFETCH(QString, wide);
    QFETCH(QByteArray, utf8);
    QCOMPARE(WideFromUtf8(utf8), wide);
}

void TestUtf8::brokenFallsBackToCodePage_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("wide");

    // FC followed by a letter forms no sequence, so the text is read in the current code page
    // instead.
    QTest::newRow("FC between letters") << "M\xFCller"_ba << u"M\u00FCller"_s;
    QTest::newRow("two bytes cut off") << "ab\xC3"_ba << u"ab\u00C3"_s;
    QTest::newRow("three bytes cut after one") << "\xE2\x82"_ba << u"\u00E2\u201A"_s;
    QTest::newRow("three bytes cut after none") << "x\xE2"_ba << u"x\u00E2"_s;
    QTest::newRow("continuation above BF") << "\xC3\xC0"_ba << u"\u00C3\u00C0"_s;
    QTest::newRow("continuation below 80") << "\xC3\x7F"_ba << u"\u00C3\x7F"_s;
    QTest::newRow("second continuation bad") << "\xE2\x82\x41"_ba << u"\u00E2\u201A\u0041"_s;
    // One bad sequence sends the whole text to the code page, so the valid C3 BC before it also
    // comes out as two characters.
    QTest::newRow("whole text falls back") << "\xC3\xBC und \xFC"_ba << u"\u00C3\u00BC und \u00FC"_s;
    // F0 9F 98 is read as a three-byte sequence, as in the decode rows. The trailing 80 is then a
    // lead without its continuation, so the whole text falls back.
    QTest::newRow("four-byte form") << "\xF0\x9F\x98\x80"_ba << u"\u00F0\u0178\u02DC\u20AC"_s;
}

void TestUtf8::brokenFallsBackToCodePage()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, wide);
    QCOMPARE(WideFromUtf8(text), wide);
}

void TestUtf8::fallbackUsesCurrentCodePage()
{
    // Under 1251 the fallback gives Cyrillic letters, unlike the Western results of the rows
    // above.
    const CodePageScope scope(1251);
    // "Ivan" in the Cyrillic code page: 0xC8 followed by 0xE2 is no sequence.
    QCOMPARE(WideFromUtf8("\xC8\xE2\xE0\xED"_ba), u"\u0418\u0432\u0430\u043D"_s);
    // Valid UTF-8 still wins under this code page: D0 98 gives one character, not two code-page
    // ones.
    QCOMPARE(WideFromUtf8("\xD0\x98"_ba), u"\u0418"_s);
}

void TestUtf8::everyCodeUnitRoundTrips()
{
    QString all;
    for (int unit = 0; unit <= 0xFFFF; ++unit)
        all.append(QChar(static_cast<char16_t>(unit)));
    const QByteArray utf8 = Utf8FromWide(all);
    // 0x80 one-byte units, 0x780 two-byte units and 0xF800 three-byte units (surrogates included)
    // give 128 + 3840 + 190464 = 194432 bytes.
    QCOMPARE(utf8.size(), 0x80 + 2 * (0x800 - 0x80) + 3 * (0x10000 - 0x800));
    QCOMPARE(WideFromUtf8(utf8), all);
}

QTEST_GUILESS_MAIN(TestUtf8)
#include "testUtf8.moc"
