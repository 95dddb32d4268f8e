// Holiday occurrences: the stored form of "holidays.tmp" and the plain list file.
//
// tests/data/holiminder-record.bin was written once by a short Python script (struct.pack, not
// the program's code) as one occurrence in the typed value encoding: ID 4, Name "8", Title
// "Международный женский день" (UTF-16), Date 8 March 2009 (39880.0), NotifyAt 5 March 2009
// (39877.0), Countries "Russia, Ukraine", Category "State", Participants
// "00930f1234=Zo%C3%AB" CR LF "0080c02a1b=J%C3%BCrgen" CR LF (display names in UTF-8, escaped),
// Names "Zoë, Jürgen" (UTF-16), Icons "S", ReservedText "d" 0xE9 "j" 0xE0 " vu" (code page 1252).

#include "data/unitOptionsList.h"
#include "data/unitStreams.h"
#include "data/unitUtf8.h"
#include "model/unitGreeting.h"
#include "model/unitHoliminder.h"
#include "platform/platformCodePage.h"
#include "support/testSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::fixture;
using TestSupport::saved;
using TestSupport::loadInto;

namespace {

// Builds an occurrence for the list tests. The birthday key gets the title "Birthday" and any
// other key gets "Holiday " plus the key, so loaded records can be told apart by title; each
// caller passes the record to a list's Add.
THoliminder* occurrence(const QByteArray& key, TDateTime date)
{
    auto* record = new THoliminder;
    record->Name = key;
    record->Date = date;
    record->Title = key == kBirthdayKey ? u"Birthday"_s : u"Holiday "_s + QString::fromLatin1(key);
    return record;
}

} // namespace

class TestHoliminder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void fixtureLoadsEveryField();
    void fixtureRoundTripsByteExact();
    void dataSizeEqualsBytesWritten();
    void cutRecordRaisesReadError();
    void clearAndAssign();
    void listRoundTripsThroughPlainFile();
    void listFindsFirstOccurrenceOfKey();
};

void TestHoliminder::initTestCase()
{
    // ReservedText is an ANSI byte string in code page 1252; fixing the code page makes
    // wideFromAnsi decode 0xE9 and 0xE0 as é and à on any machine.
    QVERIFY(CodePage::setAnsiCodePage(1252));
}

void TestHoliminder::fixtureLoadsEveryField()
{
    const QByteArray bytes = fixture("holiminder-record.bin");
    // Checking the 223 bytes first catches a changed fixture before any value is compared.
    QCOMPARE(bytes.size(), 223);
    THoliminder record;
    loadInto(record, bytes);
    QCOMPARE(record.ID, 4);
    QCOMPARE(record.Name, "8"_ba);
    QCOMPARE(record.Title, u"Международный женский день"_s);
    QCOMPARE(record.Date, DateTime::EncodeDate(2009, 3, 8));
    QCOMPARE(record.NotifyAt, DateTime::EncodeDate(2009, 3, 5));
    QCOMPARE(record.Countries, "Russia, Ukraine"_ba);
    QCOMPARE(record.Category, "State"_ba);
    QCOMPARE(record.Names, u"Zoë, Jürgen"_s);
    QCOMPARE(record.Icons, "S"_ba);
    QCOMPARE(CodePage::wideFromAnsi(record.ReservedText), u"déjà vu"_s);

    TStringList participants;
    // Participants holds key=value lines separated by CR LF. GetOption returns the unescaped value
    // bytes, which are UTF-8, so "Zo%C3%AB" turns into "Zoë".
    participants.SetText(record.Participants);
    QCOMPARE(participants.Count(), 2);
    QCOMPARE(WideFromUtf8(GetOption(participants, "00930f1234"_ba)), u"Zoë"_s);
    QCOMPARE(WideFromUtf8(GetOption(participants, "0080c02a1b"_ba)), u"Jürgen"_s);
}

void TestHoliminder::fixtureRoundTripsByteExact()
{
    const QByteArray bytes = fixture("holiminder-record.bin");
    THoliminder record;
    loadInto(record, bytes);
    QCOMPARE(record.DataSize(), qint32(bytes.size()));
    // Loading and then saving must give back the same bytes, so no value may be normalised on the
    // way through.
    QCOMPARE(TestSupport::toHex(saved(record)), TestSupport::toHex(bytes));
}

void TestHoliminder::dataSizeEqualsBytesWritten()
{
    THoliminder record;
    // For an empty record: ID 9, Name and Title 5 each, Date and NotifyAt 13 each, then six empty
    // strings at 5 each, 75 bytes in all.
    QCOMPARE(record.DataSize(), 9 + 5 + 5 + 13 + 13 + 5 + 5 + 5 + 5 + 5 + 5);
    QCOMPARE(record.DataSize(), qint32(saved(record).size()));
    // "😀, Анна" is 8 UTF-16 units, the emoji taking two, so a size counted in characters would be
    // 2 bytes short.
    record.Names = u"😀, Анна"_s;
    record.Participants = "a=b\r\n"_ba;
    QCOMPARE(record.DataSize(), qint32(saved(record).size()));
}

void TestHoliminder::cutRecordRaisesReadError()
{
    const QByteArray bytes = fixture("holiminder-record.bin");
    // Cuts inside the first value, in the middle of the record and one byte short of the end.
    for (const int keep : {1, 20, int(bytes.size()) - 1}) {
        THoliminder record;
        QVERIFY_THROWS_EXCEPTION(EReadError, loadInto(record, bytes.left(keep)));
    }
}

void TestHoliminder::clearAndAssign()
{
    THoliminder source;
    loadInto(source, fixture("holiminder-record.bin"));
    THoliminder copy;
    copy.Assign(&source);
    // Assigning one occurrence to another copies every stored value, which the test checks by
    // comparing the saved bytes.
    QCOMPARE(saved(copy), saved(source));

    TGreeting letter;
    letter.ID = 5;
    letter.Name = "letter"_ba;
    letter.OccurrenceDate = 1.0;
    // Assigning from a greeting takes only ID and Name; OccurrenceDate does not reach Date, and
    // the other values of the occurrence stay as they were.
    copy.Assign(&letter);
    QCOMPARE(copy.ID, 5);
    QCOMPARE(copy.Name, "letter"_ba);
    QCOMPARE(copy.Date, source.Date);
    QCOMPARE(copy.Participants, source.Participants);

    copy.Clear();
    QCOMPARE(copy.ID, -1);
    // Clear must give the same bytes as a newly constructed record.
    QCOMPARE(saved(copy), saved(THoliminder()));
}

void TestHoliminder::listRoundTripsThroughPlainFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"holidays.tmp"_s);
    const QByteArray first = fixture("holiminder-record.bin");
    {
        // The list lives in its own block, so it is destroyed before the file is read back.
        THoliminderList list;
        auto* record = new THoliminder;
        loadInto(*record, first);
        list.Add(record);
        list.Add(occurrence(kBirthdayKey, DateTime::EncodeDate(2009, 3, 10)));
        list.SaveToFile(path);
        // The file holds the records back to back, with no header or trailer.
        QCOMPARE(TestSupport::readFile(path), first + saved(*list.Item(1)));
    }
    // Saving writes no checksum or backup file next to holidays.tmp.
    QVERIFY(!QFile::exists(path + u".crc"_s));
    QVERIFY(!QFile::exists(path + u".bkp"_s));

    THoliminderList loaded;
    loaded.LoadFromFile(path);
    QCOMPARE(loaded.Count(), 2);
    QVERIFY(loaded.Item(1));
    QCOMPARE(loaded.Item(1)->Title, u"Birthday"_s);
    // The first record reads back byte for byte as the fixture.
    QCOMPARE(saved(*loaded.Item(0)), first);
}

void TestHoliminder::listFindsFirstOccurrenceOfKey()
{
    THoliminderList list;
    // Two of the occurrences share the birthday key but have different dates.
    list.Add(occurrence("8"_ba, 10));
    list.Add(occurrence(kBirthdayKey, 20));
    list.Add(occurrence(kBirthdayKey, 30));
    QVERIFY(list.ByName(kBirthdayKey));
    // ByName returns the first match in list order, the one dated 20 and not the one dated 30.
    QCOMPARE(list.ByName(kBirthdayKey)->Date, 20.0);
    QCOMPARE(list.ByName("2"_ba), nullptr);
    QCOMPARE(list.Item(3), nullptr);
}

QTEST_GUILESS_MAIN(TestHoliminder)
#include "testHoliminder.moc"
