// Sectioned option files: the text form, reading rules and section lookup.

#include "data/unitMultiOptions.h"
#include "data/unitStreams.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each section as "name:line|line|...", in order.
QList<QByteArray> dump(TMultiOptions& options)
{
    // Section(i) is only asked for indexes 0 to Count()-1 here, so it never returns null. Joining
    // with '|' makes an empty section dump as just "name:".
    QList<QByteArray> result;
    for (int i = 0; i < options.Count(); ++i) {
        const TOptionsList* section = options.Section(i);
        result.append(section->Name + ':' + section->Lines().join('|'));
    }
    return result;
}

// Saves into memory so the tests compare exact bytes, CR LF line ends included, without touching
// disk.
QByteArray saved(TMultiOptions& options)
{
    TMemoryStream stream;
    options.SaveToStream(stream);
    return stream.AsString();
}

void loadText(TMultiOptions& options, const QByteArray& text)
{
    TMemoryStream stream;
    stream.SetAsString(text);
    // LoadFromStream reads from the current position, as loadReadsFromCurrentPosition checks, so
    // the position is put back to 0 before loading.
    stream.SetPosition(0);
    options.LoadFromStream(stream);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An unopenable file gives the marker "<missing>" rather than an empty array, so a failed
    // comparison shows a readable value.
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>"_ba;
    return file.readAll();
}

// Two sections with escaped values and one empty section.
void fillSample(TMultiOptions& options)
{
    // SetOption is given raw values. sampleText shows how they are saved escaped, for example '%'
    // as %25 and the CR LF pair as %0D%0A.
    TOptionsList* general = options.SectionOf("General"_ba);
    SetOption(*general, "msgHello"_ba, "Hello, %s!"_ba);
    SetOption(*general, "msgTwoLines"_ba, "One\r\nTwo"_ba);
    // Called only to create the section. An empty section is still saved as its header followed by
    // a blank line.
    options.SectionOf("Empty"_ba);
    TOptionsList* window = options.SectionOf("TfrmMain"_ba);
    SetOption(*window, "Caption"_ba, "Pel\xF6ra"_ba);
}

// Claims bytes it never delivers, like a file cut short under the reader.
class ShortStream : public TStream {
public:
    qint64 Read(void*, qint64) override { return 0; }
    qint64 Write(const void*, qint64) override { return 0; }
    qint64 Seek(qint64, int) override { return 0; }
    // A size of 100 while Read always returns 0 makes the reader expect bytes that never arrive.
    // failedLoadKeepsSections expects EReadError from this.
    qint64 GetSize() override { return 100; }
    void SetSize(qint64) override {}
};

// The exact saved form of fillSample. Sections appear in creation order, each as a "[name]"
// header, its lines and one blank line, all ending in CR LF.
const QByteArray sampleText = "[General]\r\n"
                              "msgHello=Hello, %25s!\r\n"
                              "msgTwoLines=One%0D%0ATwo\r\n"
                              "\r\n"
                              "[Empty]\r\n"
                              "\r\n"
                              "[TfrmMain]\r\n"
                              "Caption=Pel%F6ra\r\n"
                              "\r\n"_ba;

} // namespace

class TestMultiOptions : public QObject {
    Q_OBJECT

private slots:
    void textFormIsByteExact();
    void emptyFileHasNoText();
    void load_data();
    void load();
    void loadRemovesOldSections();
    void loadReadsFromCurrentPosition();
    void failedLoadKeepsSections();
    void loadedTextSavesBack();
    void fileRoundTripIsByteExact();
    void assignCopiesSections();

    void addSectionIsOwnedWithDefaultName();
    void findSectionIsExactAndFirst();
    void sectionOfFindsOrAppends();
    void handingOutRefreshesIndex();
};

void TestMultiOptions::textFormIsByteExact()
{
    TMultiOptions options;
    fillSample(options);
    // The whole byte array is compared, so any change to line ends, section order or escaping
    // fails here.
    QCOMPARE(saved(options), sampleText);
}

void TestMultiOptions::emptyFileHasNoText()
{
    TMultiOptions options;
    // With no sections nothing at all is written, not even a line end.
    QCOMPARE(saved(options), QByteArray());
    loadText(options, QByteArray());
    QCOMPARE(options.Count(), 0);
}

void TestMultiOptions::load_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("sections");

    // Loaded lines keep their escapes as stored. Only GetOption turns them back into raw values,
    // as loadedTextSavesBack shows.
    QTest::newRow("sample") << sampleText
                            << QList<QByteArray>{"General:msgHello=Hello, %25s!|msgTwoLines=One%0D%0ATwo"_ba,
                                                 "Empty:"_ba, "TfrmMain:Caption=Pel%F6ra"_ba};
    // Lines before the first header have no section to join and are dropped.
    QTest::newRow("lines before first section lost")
        << "x=1\r\nloose\r\n[A]\r\ny=2\r\n"_ba << QList<QByteArray>{"A:y=2"_ba};
    QTest::newRow("no section at all") << "x=1\r\ny=2\r\n"_ba << QList<QByteArray>{};
    // A repeated header empties the existing section and refills it in its first place. So A stays
    // before B and holds only the lines after its second header.
    QTest::newRow("same name replaces in its place")
        << "[A]\r\na=1\r\n[B]\r\nb=1\r\n[A]\r\na=2\r\nc=3\r\n"_ba
        << QList<QByteArray>{"A:a=2|c=3"_ba, "B:b=1"_ba};
    QTest::newRow("repeated header empties section") << "[A]\r\na=1\r\n[A]\r\n"_ba
                                                     << QList<QByteArray>{"A:"_ba};
    QTest::newRow("names are case-sensitive") << "[A]\r\nx=1\r\n[a]\r\ny=2\r\n"_ba
                                              << QList<QByteArray>{"A:x=1"_ba, "a:y=2"_ba};
    QTest::newRow("empty lines skipped") << "[A]\r\n\r\na=1\r\n\r\n\r\nb=2\r\n\r\n"_ba
                                         << QList<QByteArray>{"A:a=1|b=2"_ba};
    // CR alone, LF alone and CR LF each end a line, and the last line needs no ending.
    QTest::newRow("LF and CR line ends") << "[A]\na=1\r[B]\r\nb=2"_ba
                                         << QList<QByteArray>{"A:a=1"_ba, "B:b=2"_ba};
    // "[]" gives a section with an empty name, which dumps as ":a=1".
    QTest::newRow("empty section name") << "[]\r\na=1\r\n"_ba << QList<QByteArray>{":a=1"_ba};
    // The name is not cut at the first ']': here it keeps the inner bracket and becomes a]b.
    QTest::newRow("brackets inside name") << "[a]b]\r\nx\r\n"_ba << QList<QByteArray>{"a]b:x"_ba};
    // "[B" and "B]" each lack one bracket, so both stay ordinary lines of A.
    QTest::newRow("unclosed header is a line") << "[A]\r\n[B\r\nB]\r\n"_ba
                                               << QList<QByteArray>{"A:[B|B]"_ba};
    // A leading space keeps the line from being a header.
    QTest::newRow("indented header is a line") << "[A]\r\n [B]\r\n"_ba
                                               << QList<QByteArray>{"A: [B]"_ba};
    // Lines are not trimmed or split: spaces around '=' and lines without '=' are kept as they
    // are.
    QTest::newRow("lines kept unchanged") << "[A]\r\n  name = v \r\nSender\r\n"_ba
                                          << QList<QByteArray>{"A:  name = v |Sender"_ba};
}

void TestMultiOptions::load()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, sections);
    TMultiOptions options;
    loadText(options, text);
    QCOMPARE(dump(options), sections);
    // Every section made by loading must point back to the object that loaded it.
    for (int i = 0; i < options.Count(); ++i)
        QCOMPARE(options.Section(i)->Owner, &options);
}

void TestMultiOptions::loadRemovesOldSections()
{
    TMultiOptions options;
    SetOption(*options.SectionOf("Old"_ba), "a"_ba, "1"_ba);
    SetOption(*options.SectionOf("B"_ba), "old"_ba, "1"_ba);
    // The load replaces rather than merges. Old, which the text never names, disappears, and B
    // holds only the new line.
    loadText(options, "[B]\r\nnew=2\r\n"_ba);
    QCOMPARE(dump(options), QList<QByteArray>{"B:new=2"_ba});
}

void TestMultiOptions::loadReadsFromCurrentPosition()
{
    TMemoryStream stream;
    stream.SetAsString("[Skipped]\r\n[A]\r\na=1\r\n"_ba);
    // "[Skipped]\r\n" is 9 + 2 = 11 bytes, so reading starts at "[A]" and Skipped never appears.
    stream.SetPosition(11);
    TMultiOptions options;
    options.LoadFromStream(stream);
    QCOMPARE(dump(options), QList<QByteArray>{"A:a=1"_ba});
}

void TestMultiOptions::failedLoadKeepsSections()
{
    TMultiOptions options;
    SetOption(*options.SectionOf("Old"_ba), "a"_ba, "1"_ba);
    ShortStream stream;
    // The stream promises 100 bytes but delivers none, so the load throws. The section that
    // existed before must still be there afterwards.
    QVERIFY_THROWS_EXCEPTION(EReadError, options.LoadFromStream(stream));
    QCOMPARE(dump(options), QList<QByteArray>{"Old:a=1"_ba});
}

void TestMultiOptions::loadedTextSavesBack()
{
    TMultiOptions options;
    loadText(options, sampleText);
    // The stored line still holds %0D%0A, and GetOption turns it back into CR LF.
    QCOMPARE(GetOption(*options.FindSection("General"_ba), "msgTwoLines"_ba), "One\r\nTwo"_ba);
    QCOMPARE(saved(options), sampleText);
}

void TestMultiOptions::fileRoundTripIsByteExact()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"english.lng"_s);

    TMultiOptions options;
    fillSample(options);
    options.SaveToFile(path);
    QCOMPARE(readFile(path), sampleText);

    TMultiOptions loaded;
    // Loading the saved file must give the same sections, and saving them again must reproduce the
    // same bytes.
    loaded.LoadFromFile(path);
    QCOMPARE(dump(loaded), dump(options));
    loaded.SaveToFile(path);
    QCOMPARE(readFile(path), sampleText);
}

void TestMultiOptions::assignCopiesSections()
{
    TMultiOptions source;
    fillSample(source);
    TMultiOptions target;
    // Stale exists only in the target, so Assign has to replace the sections rather than merge
    // them.
    target.SectionOf("Stale"_ba);
    target.Assign(source);
    QCOMPARE(dump(target), dump(source));
    // Copied sections must name the target as owner, not the source.
    QCOMPARE(target.Section(0)->Owner, &target);
}

void TestMultiOptions::addSectionIsOwnedWithDefaultName()
{
    TMultiOptions options;
    TOptionsList* first = options.AddSection();
    TOptionsList* second = options.AddSection();
    QCOMPARE(options.Count(), 2);
    QCOMPARE(first->Owner, &options);
    QCOMPARE(second->Owner, &options);
    // Index holds the section's position, so the second one added is at 1.
    QCOMPARE(second->Index, 1);
    QVERIFY(!first->Name.isEmpty());
    QVERIFY(first->Name != second->Name); // the counter differs
    // The generated name works as a lookup key like any other.
    QCOMPARE(options.FindSection(second->Name), second);
}

void TestMultiOptions::findSectionIsExactAndFirst()
{
    TMultiOptions options;
    TOptionsList* first = options.AddSection();
    // The names are set by hand because SectionOf would return the first section again instead of
    // making a duplicate.
    first->Name = "Dup"_ba;
    TOptionsList* second = options.AddSection();
    second->Name = "Dup"_ba;

    // The first match in order wins. Matching is exact: a different case, a prefix or a trailing
    // space all miss.
    QCOMPARE(options.FindSection("Dup"_ba), first);
    QCOMPARE(options.FindSection("dup"_ba), nullptr);
    QCOMPARE(options.FindSection("Du"_ba), nullptr);
    QCOMPARE(options.FindSection("Dup "_ba), nullptr);
}

void TestMultiOptions::sectionOfFindsOrAppends()
{
    TMultiOptions options;
    TOptionsList* general = options.SectionOf("General"_ba);
    QCOMPARE(general->Name, "General"_ba);
    QCOMPARE(general->Owner, &options);
    // A second request for the same name returns the existing section and does not append.
    QCOMPARE(options.SectionOf("General"_ba), general);
    QCOMPARE(options.Count(), 1);

    // Names are case-sensitive, so "general" appends a new section at the end.
    TOptionsList* other = options.SectionOf("general"_ba);
    QVERIFY(other != general);
    QCOMPARE(options.Count(), 2);
    QCOMPARE(options.Section(1), other);
}

void TestMultiOptions::handingOutRefreshesIndex()
{
    TMultiOptions options;
    options.SectionOf("A"_ba);
    TOptionsList* b = options.SectionOf("B"_ba);
    // After deleting A, B is the only section and sits at position 0.
    options.Delete(0);

    // Index is overwritten with a wrong value before each lookup. Section, FindSection and
    // SectionOf must each rewrite it to the current position.
    b->Index = 99;
    QCOMPARE(options.Section(0), b);
    QCOMPARE(b->Index, 0);

    b->Index = 99;
    QCOMPARE(options.FindSection("B"_ba), b);
    QCOMPARE(b->Index, 0);

    b->Index = 99;
    QCOMPARE(options.SectionOf("B"_ba), b);
    QCOMPARE(b->Index, 0);

    // Indexes out of range on either side give null rather than failing.
    QCOMPARE(options.Section(1), nullptr);
    QCOMPARE(options.Section(-1), nullptr);
}

QTEST_GUILESS_MAIN(TestMultiOptions)
#include "testMultiOptions.moc"
