// String routines: form encoding, layout conversion, fields, searching, trimming and paths.

#include "infra/unitStrUtils.h"

#include "data/unitStreams.h"
#include "platform/platformCodePage.h"
#include "support/testSupport.h"

#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::fromHex;

// Each slot is a QtTest case; a _data slot adds the named rows its twin fetches with QFETCH.
class TestStrUtils : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void formEncode_data();
    void formEncode();
    void latinToCyrillicLayout_data();
    void latinToCyrillicLayout();
    void getField_data();
    void getField();
    void getFieldW_data();
    void getFieldW();
    void countFields_data();
    void countFields();
    void replaceAll_data();
    void replaceAll();
    void posFrom_data();
    void posFrom();
    void posW_data();
    void posW();
    void substringRange_data();
    void substringRange();
    void copyW_data();
    void copyW();
    void trimControlW_data();
    void trimControlW();
    void collapseSpaces_data();
    void collapseSpaces();
    void linesToSpaces_data();
    void linesToSpaces();
    void withTrailingBackslash_data();
    void withTrailingBackslash();
    void resourceTextReadsFromTheStart();
    void resourceTextOfEmptyStream();
};

// Byte strings are converted through the ANSI code page, so every test starts on 1252.
void TestStrUtils::initTestCase()
{
    QVERIFY(CodePage::setAnsiCodePage(1252));
}

void TestStrUtils::cleanup()
{
    // Runs after each test function and puts back 1252, since some rows switch to 1251.
    CodePage::setAnsiCodePage(1252);
}

// Letters, digits and !$&'()*,-.=_ are kept and a space becomes '+'. Every other byte becomes %
// and two upper-case hex digits, including '+' and '%' themselves, so the result decodes to one
// text only.
void TestStrUtils::formEncode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("space, slash, equals") << "a b/c=d"_ba << "a+b%2Fc=d"_ba;
    QTest::newRow("kept as they are") << "AZaz09!$&'()*,-.=_"_ba << "AZaz09!$&'()*,-.=_"_ba;
    QTest::newRow("Base64 plus") << "ab+c"_ba << "ab%2Bc"_ba;
    QTest::newRow("percent") << "50%"_ba << "50%25"_ba;
    QTest::newRow("reserved") << "?#:;@~\""_ba << "%3F%23%3A%3B%40%7E%22"_ba;
    // Bytes are encoded one by one with no character decoding, so controls and high bytes each get
    // their own %XX.
    QTest::newRow("control and high bytes") << fromHex("00 0D 0A 7F 80 FF") << "%00%0D%0A%7F%80%FF"_ba;
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestStrUtils::formEncode()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(FormEncode(text), encoded);
}

// Each Latin key is swapped for the character on the same key of the Russian layout, capitals to
// capitals, so "ghbdtn" becomes "привет"; characters off that map, digits and non-Latin letters
// stay.
void TestStrUtils::latinToCyrillicLayout_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("converted");
    QTest::newRow("privet") << u"ghbdtn"_s << u"привет"_s;
    QTest::newRow("capital") << u"Ghbdtn"_s << u"Привет"_s;
    QTest::newRow("whole layout")
        << u"`qwertyuiop[]asdfghjkl;'zxcvbnm,./~@#$^&|QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>?"_s
        << u"ёйцукенгшщзхъфывапролджэячсмитьбю.Ё\"№;:?/ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ,"_s;
    QTest::newRow("others stay") << u"12 %*()-_=+ абв äé"_s << u"12 %*()-_=+ абв äé"_s;
    QTest::newRow("mixed") << u"Vjcrdf 2024!"_s << u"Москва 2024!"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestStrUtils::latinToCyrillicLayout()
{
    QFETCH(QString, text);
    QFETCH(QString, converted);
    QCOMPARE(LatinToCyrillicLayout(text), converted);
}

// Fields are counted from 0 and empty fields keep their place: in "a||c" index 1 is empty and
// index 2 is "c". Negative or too large indexes give an empty field.
void TestStrUtils::getField_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("middle") << "a|b|c"_ba << 1 << "b"_ba;
    QTest::newRow("beyond the fields") << "a|b|c"_ba << 5 << QByteArray();
    QTest::newRow("first") << "a|b|c"_ba << 0 << "a"_ba;
    QTest::newRow("last") << "a|b|c"_ba << 2 << "c"_ba;
    QTest::newRow("one past the last") << "a|b|c"_ba << 3 << QByteArray();
    QTest::newRow("empty middle field") << "a||c"_ba << 1 << QByteArray();
    QTest::newRow("after an empty field") << "a||c"_ba << 2 << "c"_ba;
    QTest::newRow("empty trailing field") << "a|"_ba << 1 << QByteArray();
    QTest::newRow("no separator") << "abc"_ba << 0 << "abc"_ba;
    QTest::newRow("negative index") << "a|b"_ba << -1 << QByteArray();
    QTest::newRow("empty text") << QByteArray() << 0 << QByteArray();
    QTest::newRow("long fields") << "one|two words|three"_ba << 1 << "two words"_ba;
}

void TestStrUtils::getField()
{
    QFETCH(QByteArray, text);
    QFETCH(int, index);
    QFETCH(QByteArray, field);
    QCOMPARE(GetField(text, index, '|'), field);
}

// The wide field is converted to bytes of the current ANSI code page, each unmappable character
// becoming '?', so "Пётр" gives four '?' under 1252 but four real bytes under 1251.
void TestStrUtils::getFieldW_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("field");
    const QString names = u"Müller;Ånne;Пётр"_s;
    QTest::newRow("Western") << names << 0 << 1252 << fromHex("4D FC 6C 6C 65 72");
    QTest::newRow("second") << names << 1 << 1252 << fromHex("C5 6E 6E 65");
    QTest::newRow("unmappable") << names << 2 << 1252 << "????"_ba;
    QTest::newRow("Cyrillic page") << names << 2 << 1251 << fromHex("CF B8 F2 F0");
    QTest::newRow("beyond") << names << 3 << 1252 << QByteArray();
}

void TestStrUtils::getFieldW()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(int, codePage);
    QFETCH(QByteArray, field);
    QVERIFY(CodePage::setAnsiCodePage(codePage));
    // Results are compared as hex so a failing row shows readable bytes.
    QCOMPARE(TestSupport::toHex(GetFieldW(text, index, u';')), TestSupport::toHex(field));
}

// n separators make n + 1 fields, but empty text has none: "|" has 2, "||" has 3.
void TestStrUtils::countFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("one") << u"a"_s << 1;
    QTest::newRow("three") << u"a|b|c"_s << 3;
    QTest::newRow("separator only") << u"|"_s << 2;
    QTest::newRow("empty fields") << u"||"_s << 3;
    QTest::newRow("wide") << u"я|ё"_s << 2;
}

void TestStrUtils::countFields()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(CountFieldsW(text, u'|'), count);
    // The byte variant must agree. Under 1252, "я|ё" turns into "?|?", still two fields.
    QCOMPARE(CountFields(CodePage::ansiFromWide(text), '|'), count);
}

// The text is scanned left to right, each match is replaced once and the inserted text is not
// scanned again: "aaaa" with "aa" to "a" gives "aa", and "x" to "xx" ends after one step.
void TestStrUtils::replaceAll_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("oldText");
    QTest::addColumn<QByteArray>("newText");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("every occurrence") << "a-b-c"_ba << "-"_ba << "+"_ba << "a+b+c"_ba;
    QTest::newRow("left to right") << "aaaa"_ba << "aa"_ba << "a"_ba << "aa"_ba;
    QTest::newRow("overlap taken once") << "aaa"_ba << "aa"_ba << "b"_ba << "ba"_ba;
    QTest::newRow("not rescanned") << "x"_ba << "x"_ba << "xx"_ba << "xx"_ba;
    QTest::newRow("case-sensitive") << "Abc abc"_ba << "a"_ba << "x"_ba << "Abc xbc"_ba;
    QTest::newRow("to nothing") << "abcabc"_ba << "bc"_ba << QByteArray() << "aa"_ba;
    QTest::newRow("line breaks") << "a\r\nb"_ba << "\r\n"_ba << "<br>"_ba << "a<br>b"_ba;
    QTest::newRow("absent") << "abc"_ba << "z"_ba << "y"_ba << "abc"_ba;
    // An empty search text leaves the text unchanged.
    QTest::newRow("empty old text") << "abc"_ba << QByteArray() << "x"_ba << "abc"_ba;
}

void TestStrUtils::replaceAll()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, oldText);
    QFETCH(QByteArray, newText);
    QFETCH(QByteArray, result);
    QCOMPARE(ReplaceAll(text, oldText, newText), result);
}

// Positions count from 1 and 0 means not found. A from below 1 acts as 1, and a from past the text
// gives 0.
void TestStrUtils::posFrom_data()
{
    QTest::addColumn<QByteArray>("sub");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<int>("position");
    QTest::newRow("first") << "b"_ba << "abcb"_ba << 1 << true << 1252 << 2;
    QTest::newRow("at from") << "b"_ba << "abcb"_ba << 2 << true << 1252 << 2;
    QTest::newRow("after from") << "b"_ba << "abcb"_ba << 3 << true << 1252 << 4;
    QTest::newRow("past the last") << "b"_ba << "abcb"_ba << 5 << true << 1252 << 0;
    QTest::newRow("from below 1") << "b"_ba << "abcb"_ba << 0 << true << 1252 << 2;
    QTest::newRow("longer sub") << "cb"_ba << "abcb"_ba << 1 << true << 1252 << 3;
    QTest::newRow("case differs") << "B"_ba << "abcb"_ba << 1 << true << 1252 << 0;
    QTest::newRow("case ignored") << "B"_ba << "abcb"_ba << 3 << false << 1252 << 4;
    // Case is ignored through the current code page, so these byte pairs match only under the page
    // each row sets.
    QTest::newRow("Western letters") << fromHex("C4") << "x\xE4"_ba << 1 << false << 1252 << 2;
    QTest::newRow("Cyrillic") << fromHex("CF D0") << fromHex("20 EF F0 E8") << 1 << false << 1251 << 2;
    QTest::newRow("Cyrillic, case") << fromHex("CF D0") << fromHex("20 EF F0 E8") << 1 << true << 1251 << 0;
    QTest::newRow("absent") << "z"_ba << "abc"_ba << 1 << false << 1252 << 0;
    // An empty search text is reported as not found (0), not as position 1.
    QTest::newRow("empty sub") << QByteArray() << "abc"_ba << 1 << true << 1252 << 0;
}

void TestStrUtils::posFrom()
{
    QFETCH(QByteArray, sub);
    QFETCH(QByteArray, text);
    QFETCH(int, from);
    QFETCH(bool, caseSensitive);
    QFETCH(int, codePage);
    QFETCH(int, position);
    QVERIFY(CodePage::setAnsiCodePage(codePage));
    QCOMPARE(PosFrom(sub, text, from, caseSensitive), position);
}

// Positions count from 1, the match is case-sensitive and 0 means not found.
void TestStrUtils::posW_data()
{
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::newRow("found") << u"b"_s << u"abcb"_s << 2;
    QTest::newRow("Cyrillic") << u"ас"_s << u"вас"_s << 2;
    QTest::newRow("absent") << u"x"_s << u"abc"_s << 0;
    QTest::newRow("case-sensitive") << u"B"_s << u"abc"_s << 0;
    QTest::newRow("as long as the text") << u"abc"_s << u"abc"_s << 0;
    QTest::newRow("longer than the text") << u"abcd"_s << u"abc"_s << 0;
    QTest::newRow("empty sub") << QString() << u"abc"_s << 0;
}

void TestStrUtils::posW()
{
    QFETCH(QString, sub);
    QFETCH(QString, text);
    QFETCH(int, position);
    QCOMPARE(PosW(sub, text), position);
}

// From and to are 1-based and both inclusive: 2 to 4 of "abcdef" gives "bcd". To is cut to the
// end, a from below 1 acts as 1, and a reversed range or one past the end gives nothing.
void TestStrUtils::substringRange_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("middle") << 2 << 4 << "bcd"_ba;
    QTest::newRow("one character") << 1 << 1 << "a"_ba;
    QTest::newRow("whole") << 1 << 6 << "abcdef"_ba;
    QTest::newRow("to past the end") << 5 << 10 << "ef"_ba;
    QTest::newRow("from below 1") << 0 << 2 << "ab"_ba;
    QTest::newRow("reversed") << 4 << 2 << QByteArray();
    QTest::newRow("past the end") << 7 << 9 << QByteArray();
}

void TestStrUtils::substringRange()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QByteArray, result);
    QCOMPARE(SubstringRange("abcdef", from, to), result);
}

// Index is 1-based and count is in characters, not bytes; a count past the end is cut, a count of
// 0 or less gives nothing, and index 0 acts as 1 ("аб").
void TestStrUtils::copyW_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("result");
    QTest::newRow("middle") << 2 << 3 << u"бвг"_s;
    QTest::newRow("fewer at the end") << 5 << 10 << u"де"_s;
    QTest::newRow("count 0") << 1 << 0 << QString();
    QTest::newRow("negative count") << 1 << -1 << QString();
    QTest::newRow("index past the end") << 7 << 1 << QString();
    QTest::newRow("index below 1") << 0 << 2 << u"аб"_s;
}

void TestStrUtils::copyW()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(QString, result);
    QCOMPARE(CopyW(u"абвгде"_s, index, count), result);
}

// Blanks and control characters are trimmed only at both ends. The no-break space is kept, as is a
// tab inside the text.
void TestStrUtils::trimControlW_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("blanks and controls") << u"\t\r\n a b \x01"_s << u"a b"_s;
    // The literal carries the trailing NUL into the string, and it is trimmed like the other
    // controls.
    QTest::newRow("zero character") << QString(u"x\0"_s) << u"x"_s;
    QTest::newRow("only blanks") << u" \t "_s << QString();
    QTest::newRow("no-break space stays") << u"\u00A0a\u00A0"_s << u"\u00A0a\u00A0"_s;
    QTest::newRow("inside kept") << u"a\tb"_s << u"a\tb"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestStrUtils::trimControlW()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(TrimControlW(text), result);
}

// Each run of bytes at or below a space becomes one space, and a run at the end is dropped: "  a
// \t b " becomes " a b". High bytes such as A0 and FF are not blanks.
void TestStrUtils::collapseSpaces_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("leading run kept as one space") << "  a \t b "_ba << " a b"_ba;
    QTest::newRow("line breaks") << "a\r\nb"_ba << "a b"_ba;
    QTest::newRow("controls") << fromHex("61 01 00 62") << "a b"_ba;
    QTest::newRow("only blanks") << " \t "_ba << QByteArray();
    QTest::newRow("high bytes are not blanks") << fromHex("A0 61 FF") << fromHex("A0 61 FF");
    QTest::newRow("nothing to do") << "a b"_ba << "a b"_ba;
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestStrUtils::collapseSpaces()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, result);
    QCOMPARE(CollapseSpaces(text), result);
}

// LF is always removed and CR becomes a space, except a CR at the very start, which is dropped:
// "\r\rx" becomes " x".
void TestStrUtils::linesToSpaces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("CR LF") << u"a\r\nb"_s << u"a b"_s;
    QTest::newRow("CR at the start") << u"\r\nab"_s << u"ab"_s;
    QTest::newRow("LF only") << u"a\nb"_s << u"ab"_s;
    QTest::newRow("CR only") << u"a\rb"_s << u"a b"_s;
    QTest::newRow("at the end") << u"a\r\n"_s << u"a "_s;
    QTest::newRow("two CRs at the start") << u"\r\rx"_s << u" x"_s;
    QTest::newRow("Unicode kept") << u"Пётр\r\nИванов"_s << u"Пётр Иванов"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestStrUtils::linesToSpaces()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(LinesToSpaces(text), result);
}

// A '/' is added unless the path already ends with one; an empty path stays empty rather than
// becoming "/".
void TestStrUtils::withTrailingBackslash_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");
    QTest::newRow("appended") << u"/home/ann"_s << u"/home/ann/"_s;
    QTest::newRow("already there") << u"/home/ann/"_s << u"/home/ann/"_s;
    QTest::newRow("relative") << u"quorel"_s << u"quorel/"_s;
    QTest::newRow("root") << u"/"_s << u"/"_s;
    QTest::newRow("empty stays empty") << QString() << QString();
}

void TestStrUtils::withTrailingBackslash()
{
    QFETCH(QString, path);
    QFETCH(QString, result);
    QCOMPARE(WithTrailingBackslash(path), result);
}

// The stream is read from position 0 even after the seek to 5. The bytes include NUL, CR LF and
// FF, and must come back unchanged over the full 1008-byte length.
void TestStrUtils::resourceTextReadsFromTheStart()
{
    const QByteArray content = fromHex("6D 73 67 3D 00 0D 0A FF") + QByteArray(1000, 'x');
    TMemoryStream stream;
    stream.SetAsString(content);
    stream.Seek(5, TStream::FromBeginning);
    QCOMPARE(ResourceText(stream), content);
}

// An empty stream gives an empty result.
void TestStrUtils::resourceTextOfEmptyStream()
{
    TMemoryStream stream;
    QCOMPARE(ResourceText(stream), QByteArray());
}

QTEST_GUILESS_MAIN(TestStrUtils)
#include "testStrUtils.moc"
