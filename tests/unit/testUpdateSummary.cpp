// What the update dialog shows: component rows, shared rows for undescribed components, file
// sizes, the change history newer than the build, and the optional choices written back.

#include "net/unitUpdateSummary.h"

#include "net/unitUpdateIndex.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Fills the index from INI-style text. A line starting with '[' opens the section named between
// its first and last character (mid(1, size - 2) drops both brackets). Any other non-empty line is
// added to the section opened last. Lines before the first header are dropped because current is
// still null.
void load(TMultiOptions& index, const QByteArray& text)
{
    TStringList lines;
    lines.SetText(text);
    TOptionsList* current = nullptr;
    for (const QByteArray& line : lines.Lines()) {
        if (line.startsWith('[')) current = index.SectionOf(line.mid(1, line.size() - 2));
        else if (current && !line.isEmpty()) current->Add(line);
    }
}

// Section_A and Section_C have no Description, so the test expects them to share one row.
// Section_B is described, optional and compressed. Its Changes value holds percent-escaped CR LF
// breaks between [build] headers. The file under [Other] is expected to add nothing to any row.
const QByteArray kIndex = "[General]\r\nApplication Build=1300\r\n"
                          "[Section_A]\r\nFile_1=10|1|||a.txt\r\nFile_2=abc|1|||b.txt\r\n"
                          "[Section_B]\r\nDescription=Sounds\r\nDescription_German=Kl%C3%A4nge\r\nOptional=TRUE\r\n"
                          "Changes=[1200]%0D%0Aold%0D%0A[1300]%0D%0A<b>new</b>%0D%0Aline two\r\n"
                          "Compression=bzip2\r\nFile_1=100|1|40|2|c.wav\r\n"
                          "[Section_C]\r\nFile_1=5|1|||d.txt\r\n"
                          "[Other]\r\nFile_1=7|1|||ignored\r\n";

} // namespace

class TestUpdateSummary : public QObject {
    Q_OBJECT

private slots:
    void rows();
    void localizedCaption();
    void changesNewerThanTheBuild_data();
    void changesNewerThanTheBuild();
    void choicesWrittenBack();
};

void TestUpdateSummary::rows()
{
    TMultiOptions index;
    load(index, kIndex);
    // The arguments are the language, the "Update Optional" setting (off here) and the caption the
    // shared row takes.
    const QList<TUpdateComponentRow> rows = UpdateComponentRows(index, u"English"_s, false, u"General"_s);
    QCOMPARE(rows.size(), 2);
    // The two undescribed components share one row, with the files of both.
    QCOMPARE(rows[0].Caption, u"General"_s);
    QCOMPARE(rows[0].Section, index.FindSection("Section_A"));
    QCOMPARE(rows[0].Files.size(), 3);
    QCOMPARE(rows[0].Files[1].Size, -1); // "abc" adds nothing
    // 10 from a.txt plus 5 from d.txt gives 15. The -1 that b.txt gets for "abc" is not added to
    // the sum.
    QCOMPARE(rows[0].Size, 15);
    QVERIFY(!rows[0].Checkable);
    QCOMPARE(rows[1].Caption, u"Sounds"_s);
    QVERIFY(rows[1].Checkable);
    QVERIFY(!rows[1].Checked); // "Update Optional" off
    QCOMPARE(rows[1].Files[0].Size, 40); // the stored (packed) size
    // With "Update Optional" on, the optional row starts checked.
    QVERIFY(UpdateComponentRows(index, u"English"_s, true, u"General"_s)[1].Checked);
}

void TestUpdateSummary::localizedCaption()
{
    TMultiOptions index;
    load(index, kIndex);
    // German picks Description_German, whose percent escapes are decoded as UTF-8 bytes.
    QCOMPARE(UpdateComponentRows(index, u"German"_s, false, u"General"_s)[1].Caption, u"Klänge"_s);
    QCOMPARE(IndexText("Kl\xe4nge"), u"Klänge"_s); // not UTF-8: the ANSI code page
}

void TestUpdateSummary::changesNewerThanTheBuild_data()
{
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("html");
    // Build 1250 lies between the two headers, so only the [1300] block is kept. Header lines are
    // dropped, and the breaks between blocks go with them, which joins "old" and "<b>new</b>".
    // Breaks inside a block stay as CR LF.
    QTest::newRow("between") << u"1250"_s << u"<b>new</b>\r\nline two"_s;
    QTest::newRow("older") << u"1000"_s << u"old<b>new</b>\r\nline two"_s;
    // A build equal to the newest header gives an empty text, and so do a non-number and a
    // negative build.
    QTest::newRow("newest") << u"1300"_s << QString();
    QTest::newRow("no number") << u"x"_s << QString();
    QTest::newRow("negative") << u"-1"_s << QString();
}

void TestUpdateSummary::changesNewerThanTheBuild()
{
    QFETCH(QString, build);
    TMultiOptions index;
    load(index, kIndex);
    // Markup in the entries is passed through as it stands.
    QTEST(UpdateChangesHtml(*index.FindSection("Section_B"), u"English"_s, build), "html");
}

void TestUpdateSummary::choicesWrittenBack()
{
    TMultiOptions index;
    load(index, kIndex);
    // An empty choice writes Checked=FALSE into each optional section. Non-optional sections get
    // no Checked key.
    ApplyUpdateChoices(index, {});
    QCOMPARE(GetOption(*index.FindSection("Section_B"), "Checked"), "FALSE"_ba);
    QVERIFY(GetOption(*index.FindSection("Section_A"), "Checked").isEmpty()); // not optional
    QVERIFY(HasUpdates(index, 0, true)); // the chosen components still bring files
    // Choosing Section_B overwrites the FALSE from the first call with TRUE.
    ApplyUpdateChoices(index, {index.FindSection("Section_B")});
    QCOMPARE(GetOption(*index.FindSection("Section_B"), "Checked"), "TRUE"_ba);
}

QTEST_GUILESS_MAIN(TestUpdateSummary)
#include "testUpdateSummary.moc"
