// The string cipher, Base64 in both directions and the MD5 digest.

#include "infra/unitCrypt.h"

#include "support/testSupport.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::fromHex;

// Checks the string cipher, the Base64 coder and the MD5 digest against fixed values and round
// trips. The known values show that the cipher XORs each text byte with the key bytes in turn and
// writes the result as Base64, so a zero key byte leaves the text as it was. The Base64 decoder is
// lenient: it skips characters outside the alphabet, reads a space as a plus, stops after the
// first group holding padding and drops a short last group. Md5Hex gives the digest as uppercase
// hex.
class TestCrypt : public QObject {
    Q_OBJECT

private slots:
    void fixedKeyIsSixAsciiLetters();
    void cipherRoundTrip_data();
    void cipherRoundTrip();
    void cipherKnownValues_data();
    void cipherKnownValues();
    void cipherWithWrongKeyFails();
    void cipherOutputIsPlainBase64();
    void cipherReadsLenientBase64();
    void base64Encode_data();
    void base64Encode();
    void base64Decode_data();
    void base64Decode();
    void base64SpaceCountsAsPlus();
    void base64RoundTripAllBytes();
    void md5Hex_data();
    void md5Hex();
};

void TestCrypt::fixedKeyIsSixAsciiLetters()
{
    // Only the key's length and that each character is an ASCII letter are checked, not the
    // letters themselves.
    const QByteArray key = FixedCipherKey();
    QCOMPARE(key.size(), 6);
    for (const char c : key)
        QVERIFY2((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'), key.constData());
}

void TestCrypt::cipherRoundTrip_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("key");
    const QByteArray fixed = FixedCipherKey();
    QTest::newRow("abc, fixed key") << "abc"_ba << fixed;
    QTest::newRow("longer than the key") << "a password longer than six letters"_ba << fixed;
    QTest::newRow("control and high bytes") << fromHex("00 0D 0A 25 3D 80 FF E9") << fixed;
    QTest::newRow("bytes equal to the key") << fixed << fixed;
    // A zero-byte key and an empty key must both round trip.
    QTest::newRow("one zero byte as key") << "abc"_ba << fromHex("00");
    QTest::newRow("empty key") << "abc"_ba << QByteArray();
    QTest::newRow("empty text") << QByteArray() << fixed;
}

void TestCrypt::cipherRoundTrip()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, key);
    QCOMPARE(DecipherText(EncipherText(text, key), key), text);
}

void TestCrypt::cipherKnownValues_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("enciphered");
    // 'a', 'b' and 'c' XORed with 'k' give 0A 09 08, whose Base64 is CgkI.
    QTest::newRow("one-letter key") << "abc"_ba << "k"_ba << "CgkI"_ba;
    // The key repeats over the text: H^X, e^Y and l^Z give 10 3C 36, the group EDw2, and the
    // fourth letter uses X again.
    QTest::newRow("key used in turn") << "Hello, world"_ba << "XYZ"_ba << "EDw2NDZ2eC41KjU+"_ba;
    QTest::newRow("six-letter key") << "secret\r\n=%"_ba << "QmTzvk"_ba << "Igx5MTEmACmeXr=="_ba;
    // XOR with zero changes nothing, so the result is the Base64 of abc itself.
    QTest::newRow("zero key is plain Base64") << "abc"_ba << fromHex("00") << "YWJj"_ba;
    QTest::newRow("empty text") << QByteArray() << "k"_ba << QByteArray();
}

void TestCrypt::cipherKnownValues()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, enciphered);
    QCOMPARE(EncipherText(text, key), enciphered);
    QCOMPARE(DecipherText(enciphered, key), text);
}

void TestCrypt::cipherWithWrongKeyFails()
{
    const QByteArray enciphered = EncipherText("abc", FixedCipherKey());
    QVERIFY(!enciphered.isEmpty());
    // Only inequality is checked: the wrong key must not yield abc, and the same text under
    // another key gives another output.
    QVERIFY(DecipherText(enciphered, "Zzzzzz") != "abc");
    QVERIFY(EncipherText("abc", "Zzzzzz") != enciphered);
}

void TestCrypt::cipherOutputIsPlainBase64()
{
    // The settings file stores it as a value: printable, one line.
    const QByteArray text = fromHex("0D 0A 00 25 3D FF 20 7C") + "password";
    const QByteArray enciphered = EncipherText(text, FixedCipherKey());
    static const QRegularExpression base64(u"^[A-Za-z0-9+/]*={0,2}$"_s);
    QVERIFY2(base64.match(QString::fromLatin1(enciphered)).hasMatch(), enciphered.constData());
    // A length divisible by four shows the output is padded to full groups.
    QCOMPARE(enciphered.size() % 4, 0);
}

void TestCrypt::cipherReadsLenientBase64()
{
    const QByteArray key = FixedCipherKey();
    const QByteArray text = "a text long enough to span several Base64 groups";
    const QByteArray enciphered = EncipherText(text, key);
    QByteArray broken;
    for (qsizetype i = 0; i < enciphered.size(); ++i) {
        broken += enciphered.at(i);
        // Inserts CRLF after every fifth character, so breaks fall inside groups as well as
        // between them.
        if (i % 5 == 4)
            broken += "\r\n";
    }
    QCOMPARE(DecipherText(broken, key), text);
    QByteArray spaced = enciphered;
    QCOMPARE(DecipherText(spaced.replace('+', ' '), key), DecipherText(enciphered, key));
}

void TestCrypt::base64Encode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("one byte") << "a"_ba << "YQ=="_ba;
    QTest::newRow("two bytes") << "ab"_ba << "YWI="_ba;
    QTest::newRow("three bytes") << "abc"_ba << "YWJj"_ba;
    QTest::newRow("plus and slash") << fromHex("FF EF FF") << "/+//"_ba;
    // 120 bytes give 160 characters on a single line, because the encoder inserts no line breaks.
    QTest::newRow("long, no line breaks") << QByteArray(120, 'x') << "eHh4"_ba.repeated(40);
}

void TestCrypt::base64Encode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, encoded);
    QCOMPARE(Base64Encode(bytes), encoded);
}

void TestCrypt::base64Decode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << "YWJj"_ba << "abc"_ba;
    // Y, W, + and J are 24, 22, 62 and 9, giving 61 6F 89; the lone j after them is a short group
    // and is dropped.
    QTest::newRow("space inside reads as plus") << "YW Jj"_ba << fromHex("61 6F 89");
    QTest::newRow("plus inside") << "YW+Jj"_ba << fromHex("61 6F 89");
    QTest::newRow("one byte padded") << "YQ=="_ba << "a"_ba;
    QTest::newRow("two bytes padded") << "YWI="_ba << "ab"_ba;
    QTest::newRow("plus and slash") << "/+//"_ba << fromHex("FF EF FF");
    QTest::newRow("line breaks skipped") << "YW\r\nJj\r\n"_ba << "abc"_ba;
    QTest::newRow("other characters skipped") << "Y*W#J!j\x01"_ba << "abc"_ba;
    // Decoding ends at the padded group, so the YWJj after it is ignored.
    QTest::newRow("stops after a padded group") << "YQ==YWJj"_ba << "a"_ba;
    QTest::newRow("stops after a group ending in =") << "YWI=YWJj"_ba << "ab"_ba;
    QTest::newRow("= after a full group") << "YWJj=AAA"_ba << "abc"_ba;
    QTest::newRow("short last group dropped") << "YWJjZA"_ba << "abc"_ba;
    QTest::newRow("only a short group") << "YWJ"_ba << QByteArray();
    // YQ= is only three characters, a short group, so it yields nothing.
    QTest::newRow("padding cut off") << "YQ="_ba << QByteArray();
    // An = among the first two characters of a group yields no byte and ends decoding, so even a
    // valid group after it is lost.
    QTest::newRow("= in the first half gives nothing") << "=QQQYWJj"_ba << QByteArray();
    QTest::newRow("= second gives nothing") << "Y=AA"_ba << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("nothing from the alphabet") << "*-_.~"_ba << QByteArray();
}

void TestCrypt::base64Decode()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    // Compared as hex, so a failure shows the bytes readably.
    QCOMPARE(TestSupport::toHex(Base64Decode(text)), TestSupport::toHex(bytes));
}

void TestCrypt::base64SpaceCountsAsPlus()
{
    QVERIFY(Base64Decode("YWJj") != Base64Decode("YW Jj"));
    QCOMPARE(Base64Decode("YW Jj"), Base64Decode("YW+Jj"));
}

void TestCrypt::base64RoundTripAllBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    // Lengths 0, 37, 74 and so on up to 222 leave remainders 0, 1 and 2 modulo 3, covering all
    // three padding cases.
    for (qsizetype length = 0; length <= bytes.size(); length += 37) {
        const QByteArray part = bytes.left(length);
        QCOMPARE(Base64Decode(Base64Encode(part)), part);
    }
}

void TestCrypt::md5Hex_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("digest");
    QTest::newRow("empty") << QByteArray() << "D41D8CD98F00B204E9800998ECF8427E"_ba;
    QTest::newRow("abc") << "abc"_ba << "900150983CD24FB0D6963F7D28E17F72"_ba;
    QTest::newRow("sentence") << "The quick brown fox jumps over the lazy dog"_ba
                              << "9E107D9D372BB6826BD81D3542A419D6"_ba;
    QTest::newRow("high byte") << fromHex("FF") << "00594FD4F42BA43FC1CA0427A0576295"_ba;
    // Bytes above 0x7F are hashed as they stand, with no text conversion.
    QTest::newRow("ANSI password") << fromHex("EF E0 F0 EE EB FC") << "744E0434EAABF4ABF0A49FF1AA7EFC02"_ba;
}

void TestCrypt::md5Hex()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, digest);
    QCOMPARE(Md5Hex(text), digest);
}

QTEST_GUILESS_MAIN(TestCrypt)
#include "testCrypt.moc"
