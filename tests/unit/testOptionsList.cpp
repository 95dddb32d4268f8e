// Option lists: value escaping, name lookup, text form and files.

#include "data/unitMultiOptions.h"
#include "data/unitOptionsList.h"
#include "platform/platformCodePage.h"
#include "platform/platformError.h"
#include "platform/platformFileStream.h"
#include "platform/platformRandom.h"
#include "support/testSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::CodePageScope;

namespace {

// Switches the ANSI code page for one test and restores it afterwards.
QByteArray readFile(const QString& path)
{
    // For an absent file it returns a marker text instead of empty bytes, so a comparison failure
    // shows the file was missing.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>"_ba;
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The result is true only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TStringList listOf(const QList<QByteArray>& lines)
{
    TStringList list;
    for (const QByteArray& line : lines)
        list.Add(line);
    return list;
}

// The parts of a default section name "<random>6-<counter>2".
struct DefaultName {
    // -1 marks a name that did not match the pattern.
    qint64 random = -1;
    int counter = -1;
};

DefaultName parseDefaultName(const QByteArray& name)
{
    // The greedy groups backtrack to the fixed "6" and "2". "1236-452" gives random "123" and
    // counter "45".
    static const QRegularExpression pattern(u"^(\\d+)6-(\\d+)2$"_s);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(name));
    if (!match.hasMatch())
        return {};
    // toLongLong keeps random values up to 999998.
    return {match.captured(1).toLongLong(), match.captured(2).toInt()};
}

} // namespace

class TestOptionsList : public QObject {
    Q_OBJECT

private slots:
    void escape_data();
    void escape();
    void unescape_data();
    void unescape();
    void escapeRoundTrip_data();
    void escapeRoundTrip();

    void setOptionStoresEscaped();
    void setEmptyValueDeletes();
    void setReplacesLineInPlaceWithNewSpelling();
    void caseInsensitiveLookup_data();
    void caseInsensitiveLookup();
    void optionFromTextAsFromList_data();
    void optionFromTextAsFromList();
    void lookupFollowsCodePageChange();
    void lastDuplicateWins();
    void lineWithoutEqualsHasNoName();
    void lookupsFollowEveryChange();

    void getBool_data();
    void getBool();
    void setBool();

    void setText_data();
    void setText();
    void text();
    void fileRoundTripIsByteExact();
    void loadReadsForeignLineEnds();
    void loadMissingFileRaises();
    void saveIntoMissingFolderRaises();
    void saveWhileFileIsReadFailsAndKeepsIt();

    void defaultNameFormat();
    void defaultNameCounterWraps();
    void assignCopiesLinesNameAndIndex();
    void assignFromPlainListKeepsNameAndIndex();
};

void TestOptionsList::escape_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("stored");

    // % is escaped, as is every byte below 0x20 or from 0x80, each as % plus two upper-case hex
    // digits. Everything else, including 0x7F, stays as it is.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("plain") << "Office2007 Blue"_ba << "Office2007 Blue"_ba;
    QTest::newRow("percent and line end") << "50%\r\n"_ba << "50%25%0D%0A"_ba;
    QTest::newRow("zero byte") << "a\0b"_ba << "a%00b"_ba;
    QTest::newRow("control 1F") << "\x1F"_ba << "%1F"_ba;
    QTest::newRow("tab") << "\t"_ba << "%09"_ba;
    QTest::newRow("blank stays") << " x "_ba << " x "_ba;
    QTest::newRow("equals and brackets stay") << "a=b[c]"_ba << "a=b[c]"_ba;
    QTest::newRow("7F stays") << "~\x7F"_ba << "~\x7F"_ba;
    QTest::newRow("80 upper-case hex") << "\x80"_ba << "%80"_ba;
    QTest::newRow("u diaeresis") << "M\xFCller"_ba << "M%FCller"_ba;
    QTest::newRow("FF") << "\xFF"_ba << "%FF"_ba;
    // Literal percent signs become %25, so the stored text cannot be read as the older %-wrapped
    // form.
    QTest::newRow("older form text") << "%41%"_ba << "%2541%25"_ba;
}

void TestOptionsList::escape()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, stored);
    QCOMPARE(EscapeOptionValue(value), stored);
}

void TestOptionsList::unescape_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("plain") << "abc"_ba << "abc"_ba;
    // % not followed by two upper-case hex digits stays literal text.
    QTest::newRow("percent cut off") << "a%2"_ba << "a%2"_ba;
    QTest::newRow("lone percent at end") << "ab%"_ba << "ab%"_ba;
    QTest::newRow("upper hex") << "%41"_ba << "A"_ba;
    QTest::newRow("lower hex stays") << "%4a"_ba << "%4a"_ba;
    QTest::newRow("lower hex ff stays") << "x%ff"_ba << "x%ff"_ba;
    QTest::newRow("not hex") << "%G0"_ba << "%G0"_ba;
    // The first % has no valid escape after it and stays; the following %41 becomes "A".
    QTest::newRow("percent then escape") << "%%41"_ba << "%A"_ba;
    QTest::newRow("escaped line") << "50%25%0D%0A"_ba << "50%\r\n"_ba;
    QTest::newRow("zero byte") << "a%00b"_ba << "a\0b"_ba;
    QTest::newRow("high byte") << "M%FCller"_ba << "M\xFCller"_ba;
    QTest::newRow("escaped older form") << "%2541%25"_ba << "%41%"_ba;

    // A stored text that starts and ends with % is the older form. The outer pair is stripped, %%
    // stands for %, %XX takes hex in either case, and a bad escape stays literal. A new-form text
    // never ends in %, because each % there is followed by two hex digits.
    QTest::newRow("older: escape") << "%%41%"_ba << "A"_ba;
    QTest::newRow("older: digits") << "%41%"_ba << "41"_ba;
    // A lone % both starts and ends the text, so it is an empty older-form value.
    QTest::newRow("older: single percent") << "%"_ba << QByteArray();
    QTest::newRow("older: two percents") << "%%"_ba << QByteArray();
    QTest::newRow("older: doubled percent") << "%a%%b%"_ba << "a%b"_ba;
    QTest::newRow("older: lower hex") << "%%4a%"_ba << "J"_ba;
    QTest::newRow("older: bad escape") << "%%x%"_ba << "%x"_ba;
    QTest::newRow("older: escape cut off") << "%%4%"_ba << "%4"_ba;
    // In the older form, the marker with 0x01 on both sides stands for a zero byte. Without the
    // 0x01 bytes, or cut short, it stays text.
    QTest::newRow("older: zero marker") << "%a=>\x01NULL\x01<=b%"_ba << "a\0b"_ba;
    QTest::newRow("older: only zero marker") << "%=>\x01NULL\x01<=%"_ba << "\0"_ba;
    QTest::newRow("older: marker without 01") << "%=>NULL<=%"_ba << "=>NULL<="_ba;
    QTest::newRow("older: cut marker") << "%=>\x01NUL%"_ba << "=>\x01NUL"_ba;
}

void TestOptionsList::unescape()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, value);
    QCOMPARE(UnescapeOptionValue(stored), value);
}

void TestOptionsList::escapeRoundTrip_data()
{
    QTest::addColumn<QByteArray>("value");

    // All 256 byte values, so every escape case is covered.
    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte.append(static_cast<char>(byte));
    QTest::newRow("every byte") << everyByte;
    QTest::newRow("starts and ends with percent") << "%x%"_ba;
    QTest::newRow("only percent") << "%"_ba;
    QTest::newRow("looks escaped") << "%41"_ba;
    // The new form never reads the zero marker, so this text comes back unchanged.
    QTest::newRow("zero marker text") << "=>\x01NULL\x01<="_ba;
}

void TestOptionsList::escapeRoundTrip()
{
    QFETCH(QByteArray, value);
    const QByteArray stored = EscapeOptionValue(value);
    // One line of ASCII: no control below blank, no byte from 0x80.
    for (const char c : stored)
        QVERIFY2(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80,
                 stored.constData());
    QCOMPARE(UnescapeOptionValue(stored), value);
}

void TestOptionsList::setOptionStoresEscaped()
{
    TStringList list;
    SetOption(list, "Signature"_ba, "Best\r\nMe 100%"_ba);
    // Lines and Values show the escaped stored text; GetOption unescapes it.
    QCOMPARE(list.Lines(), QList<QByteArray>{"Signature=Best%0D%0AMe 100%25"_ba});
    QCOMPARE(GetOption(list, "Signature"_ba), "Best\r\nMe 100%"_ba);
    QCOMPARE(list.Values("Signature"_ba), "Best%0D%0AMe 100%25"_ba);
    QCOMPARE(GetOption(list, "Missing"_ba), QByteArray());
}

void TestOptionsList::setEmptyValueDeletes()
{
    TStringList list = listOf({"Sound=ding.wav"_ba, "Skin=Blue"_ba, "Close To Tray=TRUE"_ba});
    SetOption(list, "Skin"_ba, QByteArray());
    QCOMPARE(list.Lines(), (QList<QByteArray>{"Sound=ding.wav"_ba, "Close To Tray=TRUE"_ba}));
    QCOMPARE(GetOption(list, "Skin"_ba), QByteArray());

    // Deleting what is not there changes nothing.
    SetOption(list, "Skin"_ba, QByteArray());
    // SetValues with an empty value for a missing name changes nothing either.
    list.SetValues("Nothing"_ba, QByteArray());
    QCOMPARE(list.Count(), 2);
}

void TestOptionsList::setReplacesLineInPlaceWithNewSpelling()
{
    TStringList list = listOf({"a=1"_ba, "skin=Blue"_ba, "b=2"_ba});
    SetOption(list, "SKIN"_ba, "Black"_ba);
    // The line keeps its position but takes the new spelling of the name. New names go to the end.
    QCOMPARE(list.Lines(), (QList<QByteArray>{"a=1"_ba, "SKIN=Black"_ba, "b=2"_ba}));
    SetOption(list, "New"_ba, "x"_ba);
    QCOMPARE(list.Strings(3), "New=x"_ba);
    QCOMPARE(GetOption(list, "skin"_ba), "Black"_ba);
}

void TestOptionsList::caseInsensitiveLookup_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<bool>("found");

    QTest::newRow("ascii") << 1252 << "skin"_ba << "Skin"_ba << true;
    QTest::newRow("ascii upper") << 1252 << "Skin"_ba << "SKIN"_ba << true;
    QTest::newRow("different") << 1252 << "Skin"_ba << "Skins"_ba << false;
    // Only letter case is folded; the name must match whole, blanks included.
    QTest::newRow("blanks count") << 1252 << "Close To Tray"_ba << "close to  tray"_ba << false;
    QTest::newRow("1252 umlaut") << 1252 << "gr\xF6\xDF""e"_ba << "GR\xD6\xDF""E"_ba << true;
    QTest::newRow("1252 y diaeresis") << 1252 << "\xFF"_ba << "\x9F"_ba << true;
    QTest::newRow("1252 s caron") << 1252 << "\x9A"_ba << "\x8A"_ba << true;
    QTest::newRow("1252 sharp s is not SS") << 1252 << "stra\xDF""e"_ba << "STRASSE"_ba << false;
    QTest::newRow("1251 cyrillic") << 1251 << "\xE8\xEC\xFF"_ba << "\xC8\xCC\xDF"_ba << true;
    QTest::newRow("1251 io") << 1251 << "\xB8"_ba << "\xA8"_ba << true;
    QTest::newRow("1252 cedilla is no letter") << 1252 << "\xB8"_ba << "\xA8"_ba << false;
}

void TestOptionsList::caseInsensitiveLookup()
{
    QFETCH(int, codePage);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, asked);
    QFETCH(bool, found);

    // Letter case is folded by the code page in force. The same byte pair can match under one code
    // page and not under another, as the 1251 and 1252 rows show.
    const CodePageScope scope(codePage);
    TStringList list = listOf({"other=0"_ba});
    SetOption(list, stored, "value"_ba);
    // "other=0" sits at index 0, so a found option is at index 1.
    QCOMPARE(list.IndexOfName(asked), found ? 1 : -1);
    QCOMPARE(GetOption(list, asked), found ? "value"_ba : QByteArray());
    // Searching the text form must give the same answer as the list.
    QCOMPARE(GetOptionFromText(list.Text(), asked), found ? "value"_ba : QByteArray());
}

void TestOptionsList::optionFromTextAsFromList_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("one line") << "Groups=Family, Work\r\n"_ba << "Family, Work"_ba;
    QTest::newRow("no final break") << "Groups=Family"_ba << "Family"_ba;
    // LF, CR and CRLF each end a line.
    QTest::newRow("LF and CR lines") << "a=1\nGROUPS=x\rb=2"_ba << "x"_ba;
    QTest::newRow("last one wins") << "Groups=a\r\nGroups=b\r\n"_ba << "b"_ba;
    QTest::newRow("escaped") << "Groups=100%25 %0D%0A\r\n"_ba << "100% \r\n"_ba;
    QTest::newRow("empty value") << "Groups=\r\n"_ba << QByteArray();
    // The name must match whole; names that only begin or end with it do not count.
    QTest::newRow("longer name") << "GroupsX=a\r\nXGroups=b\r\n"_ba << QByteArray();
    QTest::newRow("no separator") << "Groups\r\n"_ba << QByteArray();
    // The value starts after the first "=" only.
    QTest::newRow("separator in value") << "Groups=a=b\r\n"_ba << "a=b"_ba;
    QTest::newRow("blank lines") << "\r\n\r\n\nGroups=z\r\r"_ba << "z"_ba;
    QTest::newRow("empty text") << QByteArray() << QByteArray();
}

void TestOptionsList::optionFromTextAsFromList()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);

    TStringList list;
    list.SetText(text);
    QCOMPARE(GetOption(list, "Groups"_ba), expected);
    QCOMPARE(GetOptionFromText(text, "Groups"_ba), expected);
}

void TestOptionsList::lookupFollowsCodePageChange()
{
    TStringList list = listOf({"\xB8=io"_ba});
    {
        const CodePageScope scope(1252);
        QCOMPARE(list.IndexOfName("\xA8"_ba), -1);
    }
    {
        const CodePageScope scope(1251);
        // The result follows the code page at lookup time, not at the time the line was added.
        QCOMPARE(list.IndexOfName("\xA8"_ba), 0);
    }
}

void TestOptionsList::lastDuplicateWins()
{
    TStringList list;
    list.SetText("a=1\r\nb=x\r\nA=2\r\n"_ba);
    // With duplicate names, lookups find the last line.
    QCOMPARE(list.IndexOfName("a"_ba), 2);
    QCOMPARE(list.Values("a"_ba), "2"_ba);

    // Only that last line is changed.
    list.SetValues("a"_ba, "9"_ba);
    QCOMPARE(list.Lines(), (QList<QByteArray>{"a=1"_ba, "b=x"_ba, "a=9"_ba}));

    // Deleting the last one uncovers the earlier line.
    list.SetValues("a"_ba, QByteArray());
    QCOMPARE(list.Lines(), (QList<QByteArray>{"a=1"_ba, "b=x"_ba}));
    QCOMPARE(list.Values("A"_ba), "1"_ba);
}

void TestOptionsList::lineWithoutEqualsHasNoName()
{
    // "Sender" has no "=", so it has no name. "=empty name" has an empty name, which Values finds.
    TStringList list = listOf({"Sender"_ba, "Host=mail"_ba, "=empty name"_ba});
    QCOMPARE(list.IndexOfName("Sender"_ba), -1);
    QCOMPARE(GetOption(list, "Sender"_ba), QByteArray());
    QCOMPARE(list.NameOf(0), QByteArray());
    QCOMPARE(list.ValueFromIndex(0), QByteArray());
    QCOMPARE(list.NameOf(1), "Host"_ba);
    QCOMPARE(list.ValueFromIndex(1), "mail"_ba);
    QCOMPARE(list.Values(QByteArray()), "empty name"_ba);

    // The nameless "Sender" line is not reused; a new line is appended, making four.
    SetOption(list, "Sender"_ba, "me@example.org"_ba);
    QCOMPARE(list.Count(), 4);
    QCOMPARE(list.Strings(0), "Sender"_ba);
    QCOMPARE(GetOption(list, "Sender"_ba), "me@example.org"_ba);
}

void TestOptionsList::lookupsFollowEveryChange()
{
    TStringList list = listOf({"a=1"_ba, "b=2"_ba});
    QCOMPARE(list.IndexOfName("b"_ba), 1);

    list.Insert(0, "c=3"_ba);
    QCOMPARE(list.IndexOfName("b"_ba), 2);
    QCOMPARE(list.IndexOfName("c"_ba), 0);

    list.Add("B=4"_ba);
    QCOMPARE(list.IndexOfName("b"_ba), 3);
    list.Add("plain"_ba);
    // A line without a name does not move the last "b", which is still "B=4".
    QCOMPARE(list.IndexOfName("b"_ba), 3);

    list.Delete(0);
    QCOMPARE(list.IndexOfName("c"_ba), -1);
    QCOMPARE(list.IndexOfName("a"_ba), 0);
    QCOMPARE(list.IndexOfName("b"_ba), 2);

    // After the delete the lines are a=1, b=2, B=4, plain. Overwriting index 2 leaves "b=2" at
    // index 1 as the last b.
    list.SetStrings(2, "d=5"_ba);
    QCOMPARE(list.IndexOfName("b"_ba), 1);
    QCOMPARE(list.IndexOfName("d"_ba), 2);
    list.SetStrings(2, "d=6"_ba);
    QCOMPARE(list.Values("D"_ba), "6"_ba);
    list.SetStrings(2, "no name"_ba);
    QCOMPARE(list.IndexOfName("d"_ba), -1);

    list.Clear();
    QCOMPARE(list.IndexOfName("a"_ba), -1);
    list.SetText("x=1\r\n"_ba);
    QCOMPARE(list.Values("X"_ba), "1"_ba);
}

void TestOptionsList::getBool_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("flag");

    QTest::newRow("TRUE") << "TRUE"_ba << true;
    // The value is unescaped before comparing, so "%54RUE" counts as TRUE.
    QTest::newRow("escaped TRUE") << "%54RUE"_ba << true;
    QTest::newRow("FALSE") << "FALSE"_ba << false;
    // Only the exact upper-case TRUE is true.
    QTest::newRow("true") << "true"_ba << false;
    QTest::newRow("True") << "True"_ba << false;
    QTest::newRow("1") << "1"_ba << false;
    QTest::newRow("Yes") << "Yes"_ba << false;
    QTest::newRow("leading blank") << " TRUE"_ba << false;
    QTest::newRow("trailing blank") << "TRUE "_ba << false;
    QTest::newRow("missing") << QByteArray() << false;
}

void TestOptionsList::getBool()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, flag);
    TStringList list;
    if (!stored.isEmpty())
        list.Add("SMTPSSL="_ba + stored);
    QCOMPARE(GetBool(list, "SMTPSSL"_ba), flag);
}

void TestOptionsList::setBool()
{
    TStringList list;
    SetBool(list, "Close To Tray"_ba, true);
    QCOMPARE(list.Lines(), QList<QByteArray>{"Close To Tray=TRUE"_ba});
    QVERIFY(GetBool(list, "close to tray"_ba));
    SetBool(list, "Close To Tray"_ba, false);
    QCOMPARE(list.Lines(), QList<QByteArray>{"Close To Tray=FALSE"_ba});
    QVERIFY(!GetBool(list, "Close To Tray"_ba));
}

void TestOptionsList::setText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("lines");

    QTest::newRow("empty") << QByteArray() << QList<QByteArray>{};
    QTest::newRow("no line end") << "a"_ba << QList<QByteArray>{"a"_ba};
    QTest::newRow("CR LF") << "a\r\nb\r\n"_ba << QList<QByteArray>{"a"_ba, "b"_ba};
    QTest::newRow("LF") << "a\nb\n"_ba << QList<QByteArray>{"a"_ba, "b"_ba};
    QTest::newRow("CR") << "a\rb\r"_ba << QList<QByteArray>{"a"_ba, "b"_ba};
    QTest::newRow("mixed") << "a\rb\nc\r\nd"_ba << QList<QByteArray>{"a"_ba, "b"_ba, "c"_ba, "d"_ba};
    // LF followed by CR is two line ends, so an empty line lies between them.
    QTest::newRow("LF CR is two ends") << "a\n\rb"_ba << QList<QByteArray>{"a"_ba, ""_ba, "b"_ba};
    QTest::newRow("empty lines") << "a\r\n\r\n\nb"_ba << QList<QByteArray>{"a"_ba, ""_ba, ""_ba, "b"_ba};
    QTest::newRow("leading empty") << "\n\na"_ba << QList<QByteArray>{""_ba, ""_ba, "a"_ba};
    // A final line end does not add an empty line after it.
    QTest::newRow("only CR LF") << "\r\n"_ba << QList<QByteArray>{""_ba};
    QTest::newRow("zero byte is data") << "a\0b\r\n"_ba << QList<QByteArray>{"a\0b"_ba};
}

void TestOptionsList::setText()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, lines);
    // The list starts non-empty to show that SetText replaces the old lines.
    TStringList list = listOf({"old=1"_ba});
    list.SetText(text);
    QCOMPARE(list.Lines(), lines);
}

void TestOptionsList::text()
{
    QCOMPARE(TStringList().Text(), QByteArray());
    const TStringList list = listOf({"a=1"_ba, ""_ba, "Sender"_ba});
    // Text puts CRLF after every line, the last one included; an empty list gives no bytes.
    QCOMPARE(list.Text(), "a=1\r\n\r\nSender\r\n"_ba);
}

void TestOptionsList::fileRoundTripIsByteExact()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"config.dat"_s);

    TStringList list;
    SetOption(list, "Skin"_ba, "Office2007 Blue (internal)"_ba);
    // The high bytes, CRLF and % are stored escaped, so the file is plain ASCII lines.
    SetOption(list, "Signature"_ba, "Gr\xFC\xDF""e\r\n100%"_ba);
    SetBool(list, "Close To Tray"_ba, true);
    list.Add("Sender"_ba);
    list.SaveToFile(path);

    const QByteArray expected = "Skin=Office2007 Blue (internal)\r\n"
                                "Signature=Gr%FC%DFe%0D%0A100%25\r\n"
                                "Close To Tray=TRUE\r\n"
                                "Sender\r\n"_ba;
    QCOMPARE(readFile(path), expected);

    TOptionsList loaded;
    // A stale line shows that LoadFromFile replaces the list and does not append.
    loaded.Add("stale=1"_ba);
    loaded.LoadFromFile(path);
    QCOMPARE(loaded.Lines(), list.Lines());
    QCOMPARE(GetOption(loaded, "signature"_ba), "Gr\xFC\xDF""e\r\n100%"_ba);
    QCOMPARE(GetOption(loaded, "stale"_ba), QByteArray());

    // Saving the loaded list gives the same bytes again.
    loaded.SaveToFile(path);
    QCOMPARE(readFile(path), expected);
}

void TestOptionsList::loadReadsForeignLineEnds()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"config.dat"_s);
    // The file has no final line end.
    QVERIFY(writeFile(path, "a=1\nb=2\rc=3"_ba));

    TStringList list;
    list.LoadFromFile(path);
    QCOMPARE(list.Lines(), (QList<QByteArray>{"a=1"_ba, "b=2"_ba, "c=3"_ba}));
}

void TestOptionsList::loadMissingFileRaises()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TStringList list = listOf({"kept=1"_ba});
    QVERIFY_THROWS_EXCEPTION(EFileError, list.LoadFromFile(dir.filePath(u"missing.dat"_s)));
    // A failed load leaves the list as it was.
    QCOMPARE(list.Lines(), QList<QByteArray>{"kept=1"_ba});
}

void TestOptionsList::saveIntoMissingFolderRaises()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TStringList list = listOf({"a=1"_ba});
    QVERIFY_THROWS_EXCEPTION(EFileError, list.SaveToFile(dir.filePath(u"no/such/config.dat"_s)));
}

void TestOptionsList::saveWhileFileIsReadFailsAndKeepsIt()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"config.dat"_s);
    QVERIFY(writeFile(path, "old=1\r\n"_ba));

    const TStringList list = listOf({"new=2"_ba});
    {
        // The reader opens the file with write access denied to others. The save must throw while
        // it is open, and succeed once it is closed.
        TFileStream reader(path, TFileStream::OpenReadDenyWrite);
        QVERIFY_THROWS_EXCEPTION(EFileError, list.SaveToFile(path));
    }
    QCOMPARE(readFile(path), "old=1\r\n"_ba);
    list.SaveToFile(path);
    QCOMPARE(readFile(path), "new=2\r\n"_ba);
}

void TestOptionsList::defaultNameFormat()
{
    // The queued values go to the next three constructors in order. The empty queue afterwards
    // turns the feed off for later tests.
    Random::queueForTests({123, 999998, 999999});
    const TOptionsList first;
    const TOptionsList second;
    const TOptionsList third;
    Random::queueForTests({});

    const DefaultName a = parseDefaultName(first.Name);
    const DefaultName b = parseDefaultName(second.Name);
    const DefaultName c = parseDefaultName(third.Name);
    QCOMPARE(a.random, qint64(123));
    QCOMPARE(b.random, qint64(999998));
    QCOMPARE(c.random, qint64(0)); // below 999999
    // Each construction moves the counter up by one, modulo 100.
    QCOMPARE(b.counter, (a.counter + 1) % 100);
    // The name is the random number, then "6-", then the counter, then "2".
    QCOMPARE(first.Name, "1236-"_ba + QByteArray::number(a.counter) + '2');

    // A new list has Index 0, no Owner and no lines.
    QCOMPARE(first.Index, 0);
    QCOMPARE(first.Owner, nullptr);
    QCOMPARE(first.Count(), 0);
}

void TestOptionsList::defaultNameCounterWraps()
{
    // The counter carries over from earlier constructions, so only each step is checked, not the
    // start.
    int previous = parseDefaultName(TOptionsList().Name).counter;
    QVERIFY(previous >= 0);
    bool wrapped = false;
    // 150 steps are more than 100, so the counter must pass 0 at least once.
    for (int i = 0; i < 150; ++i) {
        const DefaultName name = parseDefaultName(TOptionsList().Name);
        QVERIFY(name.random >= 0 && name.random < 999999);
        QVERIFY(name.counter >= 0 && name.counter < 100);
        QCOMPARE(name.counter, (previous + 1) % 100);
        wrapped = wrapped || name.counter == 0;
        previous = name.counter;
    }
    QVERIFY(wrapped);
}

void TestOptionsList::assignCopiesLinesNameAndIndex()
{
    TMultiOptions owner;
    // SectionOf gives a section named "General", owned by owner.
    TOptionsList* source = owner.SectionOf("General"_ba);
    SetOption(*source, "x"_ba, "2"_ba);
    source->Index = 7;

    TOptionsList target;
    SetOption(target, "x"_ba, "1"_ba);
    QCOMPARE(GetOption(target, "x"_ba), "1"_ba);
    target.Assign(*source);
    QCOMPARE(target.Lines(), source->Lines());
    QCOMPARE(GetOption(target, "X"_ba), "2"_ba);
    QCOMPARE(target.Name, "General"_ba);
    QCOMPARE(target.Index, 7);
    // Assign copies lines, Name and Index, but never the Owner.
    QCOMPARE(target.Owner, nullptr);

    // Assigning a list to itself keeps its lines.
    target.Assign(target);
    QCOMPARE(target.Lines(), source->Lines());
}

void TestOptionsList::assignFromPlainListKeepsNameAndIndex()
{
    TOptionsList target;
    target.Name = "Mine"_ba;
    target.Index = 3;
    target.Add("old=1"_ba);
    // A plain TStringList has no Name or Index, so only its lines are copied and the old "old=1"
    // line is gone.
    target.Assign(listOf({"a=1"_ba, "b"_ba}));
    QCOMPARE(target.Lines(), (QList<QByteArray>{"a=1"_ba, "b"_ba}));
    QCOMPARE(target.Name, "Mine"_ba);
    QCOMPARE(target.Index, 3);
    QCOMPARE(target.IndexOfName("old"_ba), -1);
}

QTEST_GUILESS_MAIN(TestOptionsList)
#include "testOptionsList.moc"
