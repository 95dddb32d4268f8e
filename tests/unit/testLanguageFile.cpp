// Language files: values between the stored and the readable form, the readable text's sections
// and errors, the enciphered file, loading with its error codes and the fallback of messages to
// English, and the check of a translation against the English template.

#include "app/unitLanguageFile.h"
#include "app/unitLanguageTexts.h"
#include "app/unitMessages.h"
#include "data/unitMultiOptions.h"
#include "infra/unitCrypt.h"

#include "support/testSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Exercises the language-file code from the text a translator edits to the enciphered file the
// program loads. Readable text is parsed into TMultiOptions sections through readable(), and
// option() reads one entry back decoded. Those sections then feed the cipher, the TLanguageTexts
// loader, the placeholder scan and the check against an English template. Each loading test sets a
// key and the built-in English messages on TLanguageTexts before calling LoadLanguage, since any
// message the file lacks is answered from those. The same key constant enciphers and deciphers
// every file here unless a row replaces it.
const QByteArray kKey = "QmTzvk";

// Parses text into texts and fails the test on any parse error; QVERIFY2 returns only from this
// helper, so the caller keeps running, but the test is still marked failed.
void readable(TMultiOptions& texts, const QByteArray& text)
{
    const QString error = ParseReadableLanguageText(text, texts);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Finds the section by name, then decodes the named entry's stored value; a missing section gives
// an empty string, so a comparison with the expected text fails instead of crashing.
QString option(TMultiOptions& texts, const char* section, const char* name)
{
    const TOptionsList* found = texts.FindSection(section);
    return found ? DecodeMessageValue(found->Values(name)) : QString();
}

} // namespace

// Qt Test runs each private slot as a test function, and a slot ending in _data supplies the rows
// for the slot of the same name.
class TestLanguageFile : public QObject {
    Q_OBJECT

private slots:
    void valueForms_data();
    void valueForms();
    void readableParsesEscapesLeniently();
    void readableTextRoundTrip();
    void readableTextErrors_data();
    void readableTextErrors();
    void encipheredRoundTrip();
    void contentThatIsNoLanguage();
    void loadLanguageCodes_data();
    void loadLanguageCodes();
    void messagesFallBackToEnglish();
    void placeholders_data();
    void placeholders();
    void problemsAgainstTemplate_data();
    void problemsAgainstTemplate();
    void templateHoldsEveryMessage();
};

// Each row is checked in both directions, so every readable form must map back to exactly one
// stored form: a CR LF pair reads as \n, while a lone LF gets a hex escape, which keeps the two
// apart on the way back.
void TestLanguageFile::valueForms_data()
{
    QTest::addColumn<QByteArray>("raw");      // the value's bytes
    QTest::addColumn<QByteArray>("readable"); // as a translator sees it
    QTest::newRow("plain") << "Remind later..."_ba << "Remind later..."_ba;
    QTest::newRow("percent") << "Version: %s"_ba << "Version: %s"_ba;
    QTest::newRow("CR LF") << "a\r\n\r\nb"_ba << "a\\n\\nb"_ba;
    QTest::newRow("lone CR") << "a\rb"_ba << "a\\rb"_ba;
    QTest::newRow("lone LF") << "a\nb"_ba << "a\\x0Ab"_ba;
    QTest::newRow("tab") << "a\tb"_ba << "a\\tb"_ba;
    // A literal backslash is doubled, so the path C:\n can never come back as a line break.
    QTest::newRow("backslash") << "C:\\n"_ba << "C:\\\\n"_ba;
    QTest::newRow("Cyrillic") << "\xD0\x94\xD0\xB0"_ba << "\xD0\x94\xD0\xB0"_ba;
    // The program writes a character beyond 16 bits as two 3-byte halves; editors get UTF-8.
    QTest::newRow("beyond 16 bits") << "\xED\xA0\xBD\xED\xB8\x80"_ba << "\xF0\x9F\x98\x80"_ba;
    // A byte that is not valid UTF-8 becomes \x with two hex digits, while the valid Cyrillic
    // characters above pass through unchanged.
    QTest::newRow("code-page bytes") << "M\xFC"_ba "ller"_ba << "M\\xFCller"_ba;
    QTest::newRow("control byte") << "a\x01"_ba << "a\\x01"_ba;
}

void TestLanguageFile::valueForms()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, readable);
    // The stored form is the common point: raw bytes are escaped once, and the readable form must
    // convert to and from that same stored text.
    const QByteArray stored = EscapeOptionValue(raw);
    QCOMPARE(ReadableValue(stored), readable);
    QCOMPARE(StoredValue(readable), stored);
}

void TestLanguageFile::readableParsesEscapesLeniently()
{
    // A backslash that starts no escape stands for itself.
    QCOMPARE(UnescapeOptionValue(StoredValue("a\\qb\\x4"_ba)), "a\\qb\\x4"_ba);
    // Two hex digits after \x make one byte, as the expected "Ab" shows; the single digit in \x4
    // above was too short to count as an escape and stayed as text.
    QCOMPARE(UnescapeOptionValue(StoredValue("\\x41\\x62"_ba)), "Ab"_ba);
}

void TestLanguageFile::readableTextRoundTrip()
{
    // The text is already in the form the writer produces, with escaped line breaks and a blank
    // line after each section, so writing it back must reproduce it byte for byte.
    const QByteArray text = "[General]\n"
                            "msgToday=Heute\n"
                            "mgsSMTPFailed=Fehler:\\n\\n%s\n"
                            "\n"
                            "[frmMain]\n"
                            "cbHolidaysFilter.Items=Heute\\nWoche\\nMonat\n"
                            "\n"_ba;
    TMultiOptions texts;
    readable(texts, text);
    QCOMPARE(texts.Count(), 2);
    // The readable \n escape becomes CR LF in the decoded message.
    QCOMPARE(option(texts, "General", "mgsSMTPFailed"), u"Fehler:\r\n\r\n%s"_s);
    QCOMPARE(ReadableLanguageText(texts), text);
}

void TestLanguageFile::readableTextErrors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("entry before a section") << "# note\nmsgToday=Heute\n"_ba << u"line 2: an entry before the first [section]"_s;
    QTest::newRow("no equals sign") << "[General]\nmsgToday=Heute\nHeute\n"_ba << u"line 3: \"name=value\" expected"_s;
    QTest::newRow("empty name") << "[General]\n=Heute\n"_ba << u"line 2: \"name=value\" expected"_s;
    // An empty error means success; the BOM, the comment, blank and whitespace-only lines and CR
    // LF endings are all accepted, and the parsed value is then checked.
    QTest::newRow("comments, blank lines, BOM and CR LF") << "\xEF\xBB\xBF# c\r\n\r\n[General]\r\n  \r\nmsgToday=Heute\r\n"_ba << QString();
}

void TestLanguageFile::readableTextErrors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    TMultiOptions texts;
    // The parser returns its error as text, empty on success, and the whole message, line number
    // included, must match.
    QCOMPARE(ParseReadableLanguageText(text, texts), error);
    if (error.isEmpty()) QCOMPARE(option(texts, "General", "msgToday"), u"Heute"_s);
}

void TestLanguageFile::encipheredRoundTrip()
{
    TMultiOptions texts;
    readable(texts, "[General]\nmsgToday=Сегодня\n[frmMain]\nCaption=Pelora\n"_ba);
    // The stored text ends each line with CR LF, puts a blank line after each section and writes
    // the Cyrillic bytes as percent escapes, as the expected plain text below shows.
    const QByteArray content = EncipherLanguageText(texts, kKey);
    // The file is the cipher of the sections' stored text, nothing more.
    QCOMPARE(DecipherText(content, kKey), "[General]\r\nmsgToday=%D0%A1%D0%B5%D0%B3%D0%BE%D0%B4%D0%BD%D1%8F\r\n\r\n"
                                          "[frmMain]\r\nCaption=Pelora\r\n\r\n"_ba);
    TMultiOptions read;
    QVERIFY(DecipherLanguageText(content, kKey, read));
    // Comparing the readable renderings checks the sections, the names and the values together.
    QCOMPARE(ReadableLanguageText(read), ReadableLanguageText(texts));
}

void TestLanguageFile::contentThatIsNoLanguage()
{
    TMultiOptions texts;
    // A plain-text file, or one enciphered under another key, deciphers into no section.
    QVERIFY(!DecipherLanguageText("[General]\r\nmsgToday=Heute\r\n"_ba, kKey, texts));
    TMultiOptions source;
    readable(source, "[General]\nmsgToday=Heute\n"_ba);
    // A wrong key makes the load fail rather than produce garbled texts, and texts is still left
    // with no section.
    QVERIFY(!DecipherLanguageText(EncipherLanguageText(source, "other!"_ba), kKey, texts));
    QCOMPARE(texts.Count(), 0);
    // An empty file is a language without texts.
    QVERIFY(DecipherLanguageText(QByteArray(), kKey, texts));
}

void TestLanguageFile::loadLanguageCodes_data()
{
    QTest::addColumn<QString>("file"); // in a temporary folder; "" for an empty path
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("code");
    // The enciphered German file is built once and copied into every row; the rows differ only in
    // path, content or key.
    TMultiOptions german;
    readable(german, "[General]\nmsgToday=Heute\n"_ba);
    const QByteArray file = EncipherLanguageText(german, kKey);
    QTest::newRow("loaded") << u"German.lng"_s << file << kKey << 0;
    QTest::newRow("empty path") << QString() << file << kKey << -102;
    // With empty content no file is written, so the path names a file that does not exist.
    QTest::newRow("missing file") << u"Klingon.lng"_s << QByteArray() << kKey << -101;
    QTest::newRow("no key") << u"German.lng"_s << file << QByteArray() << -52;
    // Plain text under the correct key deciphers into no section, and loading reports this with a
    // code of its own.
    QTest::newRow("not a language file") << u"German.lng"_s << "[General]\r\nmsgToday=Heute\r\n"_ba << kKey << -550;
}

void TestLanguageFile::loadLanguageCodes()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, key);
    QFETCH(int, code);
    QTemporaryDir folder;
    // Every row with content writes it as German.lng, whatever the row's file name; only the
    // missing-file row asks for another name.
    if (!content.isEmpty()) TestSupport::writeFile(folder.filePath(u"German.lng"_s), content);
    TLanguageTexts texts;
    texts.SetBuiltInMessages(BuiltInMessagesText());
    // Something loaded before: a failure must bring English back, not keep it.
    TMultiOptions before;
    readable(before, "[General]\nmsgToday=Сегодня\n"_ba);
    TestSupport::writeFile(folder.filePath(u"Russian.lng"_s), EncipherLanguageText(before, kKey));
    texts.Key = kKey;
    QCOMPARE(texts.LoadLanguage(folder.filePath(u"Russian.lng"_s)), 0);
    QCOMPARE(texts.Message("msgToday"), u"Сегодня"_s);

    // The key is set before LoadLanguage; the no-key row clears it, and the load must then fail
    // even though the file is valid.
    texts.Key = key;
    const QString path = file.isEmpty() ? QString() : folder.filePath(file);
    QCOMPARE(texts.LoadLanguage(path), code);
    // On any nonzero code the message is English again, LoadedFile is emptied and SameLanguageFile
    // reports false.
    QCOMPARE(texts.Message("msgToday"), code == 0 ? u"Heute"_s : u"Today"_s);
    QCOMPARE(texts.LoadedFile, code == 0 ? path : QString());
    // An uppercased path still matches the loaded file, so the path comparison ignores case; after
    // a failure nothing matches.
    QCOMPARE(texts.SameLanguageFile(path.toUpper()), code == 0);
}

void TestLanguageFile::messagesFallBackToEnglish()
{
    QTemporaryDir folder;
    TMultiOptions german;
    // msgToday is present but empty, which must behave like a missing entry.
    readable(german, "[General]\nmsgTomorrow=Morgen\nmsgToday=\n[frmMain]\nCaption=X\n"_ba);
    TestSupport::writeFile(folder.filePath(u"German.lng"_s), EncipherLanguageText(german, kKey));
    TLanguageTexts texts;
    texts.SetBuiltInMessages(BuiltInMessagesText());
    texts.Key = kKey;
    QCOMPARE(texts.LoadLanguage(folder.filePath(u"German.lng"_s)), 0);
    QCOMPARE(texts.Message("msgTomorrow"), u"Morgen"_s);
    // Message keys are found regardless of case.
    QCOMPARE(texts.Message("MSGTOMORROW"), u"Morgen"_s);
    // Missing or empty in the file: the English text.
    QCOMPARE(texts.Message("msgToday"), u"Today"_s);
    QCOMPARE(texts.Message("msgYesterday"), u"Yesterday"_s);
    // A key that is neither in the file nor built in gives an empty string.
    QCOMPARE(texts.Message("msgNoSuchKey"), QString());

    // An empty language file loads, with every message in English.
    TestSupport::writeFile(folder.filePath(u"Empty.lng"_s), QByteArray());
    QCOMPARE(texts.LoadLanguage(folder.filePath(u"Empty.lng"_s)), 0);
    // CurrentTexts holds no section, yet Message still answers from the built-in English.
    QCOMPARE(texts.CurrentTexts.Count(), 0);
    QCOMPARE(texts.Message("msgTomorrow"), u"Tomorrow"_s);
}

void TestLanguageFile::placeholders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("none") << u"Heute"_s << QStringList();
    QTest::newRow("two strings") << u"Version: %s (Build %s)"_s << QStringList{u"%s"_s, u"%s"_s};
    // Width and precision stay part of the placeholder, so %5.2f comes back whole, while %% is an
    // escaped percent sign and is not reported.
    QTest::newRow("mixed") << u"%d of %s, %5.2f%%"_s << QStringList{u"%d"_s, u"%s"_s, u"%5.2f"_s};
    QTest::newRow("lone percent") << u"100% sure"_s << QStringList();
    QTest::newRow("numbered, in any order") << u"%2 of %1 in %s"_s << QStringList{u"%s"_s, u"%1"_s, u"%2"_s};
}

void TestLanguageFile::placeholders()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    QCOMPARE(FormatPlaceholders(text), found);
}

void TestLanguageFile::problemsAgainstTemplate_data()
{
    QTest::addColumn<QByteArray>("translation");
    QTest::addColumn<QStringList>("problems");
    // The frmMain section that matches the template, appended to the rows that should raise no
    // problem about frmMain.
    const QByteArray window = "[frmMain]\nCaption=Pelora\ncbFilter.Items=Heute\\nWoche\n"_ba;
    QTest::newRow("complete") << "[General]\nmsgFilter=Töne (*.wav)|*.wav|Alle (*.*)|*.*\nmsgAboutVersion=Version %s (Build %s)\nmsgActionEdit=3|35|Bearbeiten...\n"_ba + window
                              << QStringList();
    // A whole missing section gives one section-level problem, not one per entry; msgOld is not in
    // the template, so it is reported as unknown.
    QTest::newRow("missing and unknown") << "[General]\nmsgFilter=Töne (*.wav)|*.wav|Alle (*.*)|*.*\nmsgAboutVersion=%s %s\nmsgActionEdit=3|35|B\nmsgOld=x\n"_ba
                                         << QStringList{u"[General] msgOld: unknown"_s, u"[frmMain] missing"_s};
    QTest::newRow("missing entry and unknown section")
        << "[General]\nmsgFilter=Töne (*.wav)|*.wav|Alle (*.*)|*.*\nmsgActionEdit=3|35|B\n[frmMain]\nCaption=P\ncbFilter.Items=a\\nb\n[dlgGone]\nx=y\n"_ba
        << QStringList{u"[General] msgAboutVersion: missing"_s, u"[dlgGone] unknown section"_s};
    // Placeholders %d %s against the template's %s %s are reported with both lists, the
    // translation's first.
    QTest::newRow("placeholders") << "[General]\nmsgFilter=Töne (*.wav)|*.wav|Alle (*.*)|*.*\nmsgAboutVersion=Build %d, Version %s\nmsgActionEdit=3|35|B\n"_ba + window
                                  << QStringList{u"[General] msgAboutVersion: placeholders %d %s instead of %s %s"_s};
    // The numeric action fields must match the template exactly, and only the text after them may
    // differ: 3|35|B passes in the other rows, while 3|36 fails.
    QTest::newRow("action fields") << "[General]\nmsgFilter=Töne (*.wav)|*.wav|Alle (*.*)|*.*\nmsgAboutVersion=%s %s\nmsgActionEdit=3|36|Bearbeiten\n"_ba + window
                                   << QStringList{u"[General] msgActionEdit: action fields \"3|36|Bearbeiten\" instead of \"3|35|Edit...\""_s};
    // The filter must keep the template's |-separated layout; a ;;-separated filter is rejected
    // even though it names the same files.
    QTest::newRow("file filter") << "[General]\nmsgAboutVersion=%s %s\nmsgActionEdit=3|35|B\nmsgFilter=Töne (*.wav);;Alle (*)\n"_ba + window
                                 << QStringList{u"[General] msgFilter: file filter \"Töne (*.wav);;Alle (*)\" not built like \"Sounds (*.wav)|*.wav|All (*.*)|*.*\""_s};
    // Item lists are counted by \n-separated lines: a single line against the template's
    // Today\nWeek gives "1 lines instead of 2".
    QTest::newRow("item lines and empty text")
        << "[General]\nmsgFilter=Töne (*.wav)|*.wav|Alle (*.*)|*.*\nmsgAboutVersion=%s %s\nmsgActionEdit=3|35|B\n[frmMain]\nCaption=\ncbFilter.Items=Heute\n"_ba
        << QStringList{u"[frmMain] Caption: empty"_s, u"[frmMain] cbFilter.Items: 1 lines instead of 2"_s};
}

void TestLanguageFile::problemsAgainstTemplate()
{
    QFETCH(QByteArray, translation);
    QFETCH(QStringList, problems);
    TMultiOptions english;
    // The English template every row is checked against: two %s placeholders, action fields 3|35,
    // a four-part file filter and a two-line item list.
    readable(english, "[General]\nmsgAboutVersion=Version: %s (Build %s)\nmsgActionEdit=3|35|Edit...\n"
                      "msgFilter=Sounds (*.wav)|*.wav|All (*.*)|*.*\n"
                      "[frmMain]\nCaption=Pelora\ncbFilter.Items=Today\\nWeek\n"_ba);
    TMultiOptions translated;
    readable(translated, translation);
    QCOMPARE(LanguageFileProblems(translated, english), problems);
}

void TestLanguageFile::templateHoldsEveryMessage()
{
    TMultiOptions result;
    // The built-in messages form the General section and the given form text adds frmMain, which
    // gives two sections.
    BuildLanguageTemplate(BuiltInMessagesText(), "[frmMain]\r\nCaption=Pelora\r\n\r\n"_ba, result);
    QCOMPARE(result.Count(), 2);
    QCOMPARE(result.Section(0)->Name, "General"_ba);
    const TOptionsList* general = result.Section(0);
    // General holds exactly one entry for each built-in message key, and each entry decodes back
    // to its built-in English text.
    QCOMPARE(general->Count(), BuiltInMessageKeys().size());
    for (const QByteArray& key : BuiltInMessageKeys()) QCOMPARE(DecodeMessageValue(general->Values(key)), BuiltInMessage(key));
    QCOMPARE(option(result, "frmMain", "Caption"), u"Pelora"_s);
}

QTEST_GUILESS_MAIN(TestLanguageFile)
#include "testLanguageFile.moc"
