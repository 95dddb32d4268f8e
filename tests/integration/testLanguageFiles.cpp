// The shipped languages and pelora-tool's language commands: unpack and pack round trips, the
// English template, each shipped language complete against the template, the Cyrillic ones
// with no English left, and every window of the sources joined to the translation.

#include "app/unitLanguageFile.h"
#include "app/unitMessages.h"
#include "data/unitMultiOptions.h"
#include "infra/unitCrypt.h"

#include "support/testSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Runs pelora-tool's lng-unpack, lng-pack and lng-check commands as a child process and checks
// their exit status and output. Reads the built English template and the shipped .lng files
// through ParseReadableLanguageText and DecipherLanguageText, then holds each translation against
// the template with LanguageFileProblems. All paths are fixed at build time from PELORA_BINARY_DIR
// and PELORA_SOURCE_DIR, so the tool, the languages and the template must already be built. The
// last test scans the ui sources with regular expressions for window names and checks that each
// window's unit translates and registers it.
const QString kLanguages = QStringLiteral(PELORA_BINARY_DIR "/share/quorel/Pelora/languages/");
const QString kTemplate = QStringLiteral(PELORA_BINARY_DIR "/l10n/English-template.txt");
const QString kSources = QStringLiteral(PELORA_SOURCE_DIR);

// The status stays -1 and both outputs stay empty when the tool does not finish, so a hung run
// fails every comparison with 0, 1 or 2.
struct TRun {
    int status = -1;
    QByteArray out;
    QString err;
};

// Waits at most 30 seconds and returns a default TRun on timeout. Standard output is kept as raw
// bytes so tests can match UTF-8 text byte for byte; standard error is decoded with the local
// 8-bit codec.
TRun tool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(PELORA_BINARY_DIR "/tools/pelora-tool"), arguments);
    if (!process.waitForFinished(30000)) return {};
    return {process.exitCode(), process.readAllStandardOutput(), QString::fromLocal8Bit(process.readAllStandardError())};
}

// A failed QVERIFY here returns only from this helper. The calling test is marked failed but goes
// on with whatever texts holds.
void readTemplate(TMultiOptions& texts)
{
    const QString error = ParseReadableLanguageText(TestSupport::readFile(kTemplate), texts);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Callers dereference FindSection("General") and FindSection("frmMain") without a null check,
    // so both sections must be present.
    QVERIFY(texts.FindSection("General"));
    QVERIFY(texts.FindSection("frmMain"));
}

// An empty read is reported as the language not being shipped. The file is deciphered with
// FixedCipherKey, the same key the round-trip test uses on freshly packed files.
void readLanguage(const QString& name, TMultiOptions& texts)
{
    const QByteArray content = TestSupport::readFile(kLanguages + name + u".lng"_s);
    QVERIFY2(!content.isEmpty(), qPrintable(name + u".lng is not shipped"_s));
    QVERIFY(DecipherLanguageText(content, FixedCipherKey(), texts));
}

} // namespace

class TestLanguageFiles : public QObject {
    Q_OBJECT

private slots:
    void unpackPackRoundTrip();
    void packReportsBadText();
    void unpackRefusesOtherFiles();
    void templateListsMessagesAndWindows();
    void shippedLanguageComplete_data();
    void shippedLanguageComplete();
    void cyrillicLanguagesLeaveNoEnglish_data();
    void cyrillicLanguagesLeaveNoEnglish();
    void everyWindowJoinsTheTranslation();
};

void TestLanguageFiles::unpackPackRoundTrip()
{
    // A shipped file unpacks to text that packs back to the same bytes.
    const QString russian = kLanguages + u"Russian.lng"_s;
    // The unpacked text writes a line break inside a value as the two characters backslash and n,
    // so each message stays on one line.
    const TRun unpacked = tool({u"lng-unpack"_s, russian});
    QCOMPARE(unpacked.status, 0);
    QVERIFY(unpacked.out.contains("msgToday=Сегодня\n"));
    QVERIFY(unpacked.out.contains("mgsSMTPFailed=Не удалось отправить некоторые сообщения:\\n\\n%s\\n\\n"));
    QTemporaryDir dir;
    TestSupport::writeFile(dir.filePath(u"Russian.txt"_s), unpacked.out);
    QCOMPARE(tool({u"lng-pack"_s, dir.filePath(u"Russian.txt"_s), dir.filePath(u"Russian.lng"_s)}).status, 0);
    // Packing the unpacked text must give back the shipped file byte for byte, so unpack loses
    // nothing that pack needs.
    QCOMPARE(TestSupport::readFile(dir.filePath(u"Russian.lng"_s)), TestSupport::readFile(russian));

    // Text written by hand: values with line breaks and backslashes come back as written.
    const QByteArray text = "[General]\nmsgToday=Heute\nmsgCannotOpenFile=Datei C:\\\\x (%s)\\nnicht lesbar\n\n"_ba;
    TestSupport::writeFile(dir.filePath(u"German.txt"_s), text);
    QCOMPARE(tool({u"lng-pack"_s, dir.filePath(u"German.txt"_s), dir.filePath(u"German.lng"_s)}).status, 0);
    TMultiOptions packed;
    QVERIFY(DecipherLanguageText(TestSupport::readFile(dir.filePath(u"German.lng"_s)), FixedCipherKey(), packed));
    // In the file, C:\\x has a doubled backslash and \n is an escape. DecodeMessageValue turns the
    // pair into one backslash and the escape into CR LF, so the value reads: Datei C:\x (%s), then
    // CR LF, then nicht lesbar.
    QCOMPARE(DecodeMessageValue(packed.Section(0)->Values("msgCannotOpenFile")), u"Datei C:\\x (%s)\r\nnicht lesbar"_s);
    // Unpacking the packed file gives the hand-written text back exactly, including its trailing
    // blank line, so that text is already in the form the tool writes.
    QCOMPARE(tool({u"lng-unpack"_s, dir.filePath(u"German.lng"_s)}).out, text);
}

void TestLanguageFiles::packReportsBadText()
{
    QTemporaryDir dir;
    // The third line, Heute, has no '=' and so is not a name=value pair.
    TestSupport::writeFile(dir.filePath(u"bad.txt"_s), "[General]\nmsgToday=Heute\nHeute\n"_ba);
    const TRun run = tool({u"lng-pack"_s, dir.filePath(u"bad.txt"_s), dir.filePath(u"bad.lng"_s)});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(u"line 3: \"name=value\" expected"_s), qPrintable(run.err));
    // A rejected text leaves no .lng file behind, not even a partial one.
    QVERIFY(!QFile::exists(dir.filePath(u"bad.lng"_s)));
    // Leaving out the output path is a usage error (status 2), unlike bad content (status 1).
    QCOMPARE(tool({u"lng-pack"_s, dir.filePath(u"bad.txt"_s)}).status, 2);
}

void TestLanguageFiles::unpackRefusesOtherFiles()
{
    QTemporaryDir dir;
    // Plain, unenciphered text under a .lng name is refused rather than printed as it is.
    TestSupport::writeFile(dir.filePath(u"plain.lng"_s), "[General]\r\nmsgToday=Heute\r\n"_ba);
    const TRun run = tool({u"lng-unpack"_s, dir.filePath(u"plain.lng"_s)});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(u"not a language file"_s), qPrintable(run.err));
    QCOMPARE(tool({u"lng-unpack"_s, dir.filePath(u"missing.lng"_s)}).status, 1);
}

void TestLanguageFiles::templateListsMessagesAndWindows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"template.txt"_s);
    // lng-pack --template writes the template; it must match the one the build put in l10n.
    QCOMPARE(tool({u"lng-pack"_s, u"--template"_s, path}).status, 0);
    QCOMPARE(TestSupport::readFile(path), TestSupport::readFile(kTemplate));
    TMultiOptions texts;
    readTemplate(texts);
    const TOptionsList* general = texts.FindSection("General");
    // Every built-in message key must be in [General], and its value must decode to the program's
    // own English text.
    for (const QByteArray& key : BuiltInMessageKeys()) QCOMPARE(DecodeMessageValue(general->Values(key)), BuiltInMessage(key));
    const TOptionsList* main = texts.FindSection("frmMain");
    QCOMPARE(main->Values("actExit.Caption"), "E&xit"_ba);
    QCOMPARE(main->Values("mnDelay10Min.Caption"), "In 10 minutes"_ba);
    QCOMPARE(main->Values("mnRestore.Caption"), "Restore Pelora"_ba);
    // The template itself passes the check.
    QVERIFY(LanguageFileProblems(texts, texts).isEmpty());
    // And pelora-tool's check finds what a translation lacks.
    TestSupport::writeFile(dir.filePath(u"Partial.txt"_s), "[General]\nmsgToday=Heute\n"_ba);
    // lng-check reports each missing key as "[section] key: missing" and a missing section as
    // "[section] missing", and exits with status 1.
    const TRun check = tool({u"lng-check"_s, dir.filePath(u"Partial.txt"_s)});
    QCOMPARE(check.status, 1);
    QVERIFY(check.out.contains("[General] msgTomorrow: missing\n"));
    QVERIFY(check.out.contains("[frmMain] missing\n"));
}

void TestLanguageFiles::shippedLanguageComplete_data()
{
    QTest::addColumn<QString>("language");
    // Only these five languages are checked; a newly shipped language needs its own row here.
    for (const char* name : {"Russian", "Ukrainian", "German", "French", "Italian"}) QTest::newRow(name) << QString::fromLatin1(name);
}

void TestLanguageFiles::shippedLanguageComplete()
{
    QFETCH(QString, language);
    TMultiOptions english;
    readTemplate(english);
    TMultiOptions translation;
    readLanguage(language, translation);
    const QStringList problems = LanguageFileProblems(translation, english);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void TestLanguageFiles::cyrillicLanguagesLeaveNoEnglish_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("Russian") << u"Russian"_s;
    QTest::newRow("Ukrainian") << u"Ukrainian"_s;
}

void TestLanguageFiles::cyrillicLanguagesLeaveNoEnglish()
{
    QFETCH(QString, language);
    TMultiOptions translation;
    readLanguage(language, translation);
    // Names and file patterns that stay as they are in any language.
    static const QRegularExpression kept(
        u"Pelora|SMTP|SSL|TLS|SHA-256|CardDAV|CalDAV|vCard|iCalendar|https?://|\\*\\.[a-z]+|[a-z]+\\.dat"_s);
    // Any run of two or more Latin letters left after the kept names are removed counts as
    // English. For example, "Ошибка SMTP: %s" loses SMTP, and the lone s of %s does not match, so
    // it passes.
    static const QRegularExpression latin(u"[A-Za-z]{2,}"_s);
    QStringList english;
    for (int s = 0; s < translation.Count(); ++s) {
        const TOptionsList* section = translation.Section(s);
        for (int i = 0; i < section->Count(); ++i) {
            QString text = DecodeMessageValue(section->ValueFromIndex(i));
            text.remove(kept);
            // Offending entries are listed as name=text after the removal, which shows exactly
            // which Latin letters were left.
            if (text.contains(latin)) english << QString::fromLatin1(section->NameOf(i)) + u'=' + text;
        }
    }
    QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
}

void TestLanguageFiles::everyWindowJoinsTheTranslation()
{
    // A window is known by its object name ("frm..." or "dlg...", either case), set in code or as the top
    // widget of a layout file. Its unit must translate it and list it for the template, or the
    // template and this test would never learn of its texts.
    static const QRegularExpression named(uR"re(setObjectName\((?:u|QStringLiteral\()"((?:[Ff]rm|[Dd]lg)[A-Za-z]+)")re"_s);
    // Takes the first widget element named frm... or dlg... in a layout file, which the test
    // treats as the top widget.
    static const QRegularExpression layoutTop(uR"re(<widget class="\w+" name="((?:[Ff]rm|[Dd]lg)[A-Za-z]+)">)re"_s);
    QStringList unjoined;
    // Without the Subdirectories flag, only files directly in ui are scanned.
    QDirIterator files(kSources + u"/ui"_s, {u"*.cpp"_s, u"*.ui"_s}, QDir::Files);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString text = QString::fromUtf8(TestSupport::readFile(path));
        QString window;
        if (path.endsWith(u".ui"_s)) {
            const QRegularExpressionMatch match = layoutTop.match(text);
            if (!match.hasMatch()) continue;
            window = match.captured(1);
        } else {
            const QRegularExpressionMatch match = named.match(text);
            if (!match.hasMatch()) continue;
            window = match.captured(1);
        }
        QString unit = path;
        // A layout file's checks run on the .cpp beside it with the same base name; a .cpp file is
        // checked itself.
        unit.replace(u".ui"_s, u".cpp"_s);
        const QString code = QString::fromUtf8(TestSupport::readFile(unit));
        // The unit must call TranslateWindow somewhere and must contain RegisterTranslatedWindow("
        // followed by this window's name. The second check is a text search, not a parse.
        if (!code.contains(u"TranslateWindow("_s) || !code.contains(u"RegisterTranslatedWindow(\""_s + window))
            unjoined << QDir(kSources).relativeFilePath(unit) + u": "_s + window;
    }
    QVERIFY2(unjoined.isEmpty(), qPrintable(u"windows not translated or not listed for the template:\n"_s + unjoined.join(u'\n')));
}

// No GUI application is created; everything that needs the program runs as a separate pelora-tool
// process.
QTEST_GUILESS_MAIN(TestLanguageFiles)
#include "testLanguageFiles.moc"
