// Holiday records: the stored form, DataSize, Clear and Assign, and the typed list.
//
// tests/data/holiday-record.bin was written once with /usr/bin/python3 and struct.pack, not with
// the program's code:
//     i = lambda v: b'\x01' + struct.pack('<ii', 4, v)
//     d = lambda v: b'\x03' + struct.pack('<i', 8) + struct.pack('<d', v)
//     a = lambda b: b'\x05' + struct.pack('<i', len(b)) + b
//     w = lambda s: b'\x06' + struct.pack('<i', len(s.encode('utf-16-le'))) + s.encode('utf-16-le')
//     record = (i(42) + a(b'42') + w('F\u00eate \u2605 \U0001F600') + a(b'easter w + 49') + d(40179.75)
//               + a(b'State Religion') + i(1) + a(b'Female') + a(b'France, Italy') + w('')
//               + a(b'Key=Caf\xe9'))
// that is ID 42, Name "42", Title "Fête ★ 😀" (9 UTF-16 units), Rule "easter w + 49", Date
// 1 January 2010 18:00, Category "State Religion", Hidden 1, Sex "Female", Countries
// "France, Italy", an empty Note and Extra "Key=Caf" 0xE9: 145 bytes.

#include "data/unitDataStreaming.h"
#include "data/unitStreams.h"
#include "model/unitHoliday.h"
#include "platform/platformError.h"
#include "support/testSupport.h"

#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::saved;
using TestSupport::loadInto;

namespace {

// Returns the 145 bytes the Python script wrote, so the reader and the writer are each checked
// against a form the program did not produce.
QByteArray fixture()
{
    return TestSupport::fixture("holiday-record.bin");
}

// The holiday the fixture holds.
THoliday fixtureHoliday()
{
    THoliday holiday;
    holiday.ID = 42;
    holiday.Name = "42";
    holiday.Title = u"Fête ★ 😀"_s;
    holiday.Rule = "easter w + 49";
    // The fraction .75 is three quarters of a day, which gives the 18:00 of the fixture's date.
    holiday.Date = 40179.75;
    holiday.Category = "State Religion";
    holiday.Hidden = 1;
    holiday.Sex = "Female";
    holiday.Countries = "France, Italy";
    // Note stays empty to match the zero-length wide string in the fixture, which still takes 5
    // bytes: a tag and a 4-byte length.
    holiday.Note.clear();
    // Extra holds the single byte 0xE9 as it is, so it must be written and read back as raw bytes
    // with no code-page conversion for the comparison with the fixture to hold.
    holiday.Extra = "Key=Caf\xE9";
    return holiday;
}

// Compares the eleven values the stored form holds, in the order they are written; Data, Owner and
// mEditorIndex are left out because they are not part of the bytes.
void compareStoredFields(const THoliday& actual, const THoliday& expected)
{
    QCOMPARE(actual.ID, expected.ID);
    QCOMPARE(actual.Name, expected.Name);
    QCOMPARE(actual.Title, expected.Title);
    QCOMPARE(actual.Rule, expected.Rule);
    QCOMPARE(actual.Date, expected.Date);
    QCOMPARE(actual.Category, expected.Category);
    QCOMPARE(actual.Hidden, expected.Hidden);
    QCOMPARE(actual.Sex, expected.Sex);
    QCOMPARE(actual.Countries, expected.Countries);
    QCOMPARE(actual.Note, expected.Note);
    QCOMPARE(actual.Extra, expected.Extra);
}

// The state that both Clear and the constructor must leave: ID -1 rather than 0, Data zero, Date
// 0.0 and every string empty.
void verifyCleared(const THoliday& holiday)
{
    QCOMPARE(holiday.ID, -1);
    QVERIFY(holiday.Name.isEmpty());
    QCOMPARE(holiday.Data, quintptr(0));
    QVERIFY(holiday.Title.isEmpty());
    QVERIFY(holiday.Rule.isEmpty());
    QCOMPARE(holiday.Date, 0.0);
    QVERIFY(holiday.Category.isEmpty());
    QCOMPARE(holiday.Hidden, 0);
    QVERIFY(holiday.Sex.isEmpty());
    QVERIFY(holiday.Countries.isEmpty());
    QVERIFY(holiday.Note.isEmpty());
    QVERIFY(holiday.Extra.isEmpty());
}

} // namespace

class TestHolidayRecord : public QObject {
    Q_OBJECT

private slots:
    void fixtureLoadsEveryField();
    void savesTheStoredFormByteExact();
    void roundTrip_data();
    void roundTrip();
    void cutRecordRaisesReadError();
    void valuesBeforeTheDamageStay();
    void wrongTagIsRejected();
    void constructorClears();
    void clearEmptiesEveryField();
    void assignCopiesEveryStoredField();
    void assignFromOtherClassCopiesBasePartOnly();
    void assignFromNullDoesNothing();
    void listReadsHolidays();
};

void TestHolidayRecord::fixtureLoadsEveryField()
{
    THoliday holiday;
    loadInto(holiday, fixture());
    compareStoredFields(holiday, fixtureHoliday());
    // Title has 9 UTF-16 units although it shows 8 characters, because the emoji is stored as a
    // surrogate pair, so its length field counts 18 bytes.
    QCOMPARE(holiday.Title.size(), 9);
}

void TestHolidayRecord::savesTheStoredFormByteExact()
{
    const THoliday holiday = fixtureHoliday();
    const QByteArray bytes = saved(holiday);
    // Compares hex text so that a failure shows where the bytes differ.
    QCOMPARE(TestSupport::toHex(bytes), TestSupport::toHex(fixture()));
    // 145 = ID 9 + Name 7 + Title 23 + Rule 18 + Date 13 + Category 19 + Hidden 9 + Sex 11 +
    // Countries 18 + Note 5 + Extra 13; each string takes a tag byte, a 4-byte length and its
    // content, and wide strings take two bytes per unit.
    QCOMPARE(holiday.DataSize(), 145);
}

void TestHolidayRecord::roundTrip_data()
{
    QTest::addColumn<qint32>("id");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<double>("date");
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<qint32>("hidden");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QByteArray>("extra");

    // The rows cover a cleared record, a negative date, non-Latin wide text and extremes: the
    // largest qint32 ID, 300 wide units, a 500-byte Rule, a negative Hidden and CR LF inside Note
    // and Extra.
    QTest::newRow("cleared") << qint32(-1) << QByteArray() << QString() << QByteArray() << 0.0 << QByteArray()
                             << qint32(0) << QString() << QByteArray();
    QTest::newRow("no date") << qint32(3) << "3"_ba << u"New Year's Day"_s << "1.1"_ba << -1.0 << "State"_ba
                             << qint32(0) << u"x"_s << QByteArray();
    QTest::newRow("private") << qint32(143) << "143"_ba << u"Годовщина свадьбы"_s << QByteArray() << 0.0
                             << "Private"_ba << qint32(0) << QString() << QByteArray();
    QTest::newRow("long list and extra")
        << qint32(2147483647) << "2147483647"_ba << QString(300, u'é') << QByteArray(500, '.')
        << 73050.999988426 << "State Religion Other"_ba << qint32(-7) << u"line 1\r\nline 2"_s
        << "A=1\r\nB=%3D\r\n"_ba;
}

void TestHolidayRecord::roundTrip()
{
    QFETCH(qint32, id);
    QFETCH(QByteArray, name);
    QFETCH(QString, title);
    QFETCH(QByteArray, rule);
    QFETCH(double, date);
    QFETCH(QByteArray, category);
    QFETCH(qint32, hidden);
    QFETCH(QString, note);
    QFETCH(QByteArray, extra);

    THoliday holiday;
    holiday.ID = id;
    holiday.Name = name;
    holiday.Title = title;
    holiday.Rule = rule;
    holiday.Date = date;
    holiday.Category = category;
    holiday.Hidden = hidden;
    // Sex and Countries are the same in every row, so the size formula below counts them as the
    // constants 4+5 and 3+5.
    holiday.Sex = "Male";
    holiday.Countries = "USA";
    holiday.Note = note;
    holiday.Extra = extra;

    const QByteArray bytes = saved(holiday);
    // DataSize must predict exactly what saving writes, because a list's size is the sum of these
    // values.
    QCOMPARE(holiday.DataSize(), bytes.size());
    // Each string takes a tag byte, a 4-byte length and its content, with two bytes per UTF-16
    // unit for wide ones; the integers take 9 bytes and the date 13. For the "no date" row the sum
    // is 9 + 6 + 33 + 8 + 13 + 10 + 9 + 9 + 8 + 7 + 5 = 117 bytes.
    QCOMPARE(holiday.DataSize(), 9 + (name.size() + 5) + (2 * title.size() + 5) + (rule.size() + 5) + 13 +
                                     (category.size() + 5) + 9 + (4 + 5) + (3 + 5) + (2 * note.size() + 5) +
                                     (extra.size() + 5));
    THoliday copy;
    loadInto(copy, bytes);
    compareStoredFields(copy, holiday);
}

// Every cut through the record fails with the stream's read error.
void TestHolidayRecord::cutRecordRaisesReadError()
{
    const QByteArray bytes = fixture();
    // Tries every prefix from 0 to 144 bytes, the empty one included. A cut between two values or
    // inside a tag, a length or a content must raise EReadError with the plain read-error message
    // and must not load quietly.
    for (int length = 0; length < bytes.size(); ++length) {
        THoliday holiday;
        try {
            loadInto(holiday, bytes.left(length));
            QFAIL(qPrintable(u"no error after %1 bytes"_s.arg(length)));
        } catch (const EReadError& error) {
            QCOMPARE(error.message(), StreamErrors::readError());
        }
    }
}

void TestHolidayRecord::valuesBeforeTheDamageStay()
{
    // Cut inside Category, the sixth value: ID 9, Name 7, Title 23, Rule 18, Date 13 bytes.
    const QByteArray bytes = fixture().left(9 + 7 + 23 + 18 + 13 + 7);
    // The prefix is 77 bytes: the five complete values and 7 of Category's 19, so its tag, its
    // length and two content bytes are present.
    THoliday holiday;
    holiday.Category = "old";
    holiday.Sex = "Male";
    QVERIFY_THROWS_EXCEPTION(EReadError, loadInto(holiday, bytes));
    QCOMPARE(holiday.Title, fixtureHoliday().Title);
    QCOMPARE(holiday.Rule, fixtureHoliday().Rule);
    QCOMPARE(holiday.Date, fixtureHoliday().Date);
    // Category keeps "old" rather than the two bytes that were read, so a value is assigned only
    // once it has been read whole; Sex is never reached and keeps "Male".
    QCOMPARE(holiday.Category, "old"_ba);
    QCOMPARE(holiday.Sex, "Male"_ba);
}

void TestHolidayRecord::wrongTagIsRejected()
{
    QByteArray bytes = fixture();
    // Byte 16 comes after ID's 9 bytes and Name's 7. Changing the tag from 6 (wide string) to 5
    // (ANSI string) leaves the length intact, so only the type check can catch it.
    QCOMPARE(bytes[16], char(6)); // the Title's tag
    bytes[16] = 5;
    THoliday holiday;
    try {
        loadInto(holiday, bytes);
        QFAIL("an ANSI tag where the title's wide string belongs was accepted");
    } catch (const EReadError& error) {
        // A wrong tag gives its own message, which differs from the truncation message that
        // cutRecordRaisesReadError expects.
        QCOMPARE(error.message(), StreamErrors::incorrectType());
    }
}

void TestHolidayRecord::constructorClears()
{
    const THoliday holiday;
    verifyCleared(holiday);
    // A new record has no owning list and no editor row, which is marked by -1.
    QCOMPARE(holiday.Owner, nullptr);
    QCOMPARE(holiday.mEditorIndex, -1);
}

void TestHolidayRecord::clearEmptiesEveryField()
{
    THoliday holiday = fixtureHoliday();
    // Data and Note are set first, so the test can see Clear reset fields that the fixture leaves
    // at their cleared values.
    holiday.Data = 77;
    holiday.Note = u"note"_s;
    holiday.Clear();
    verifyCleared(holiday);
}

void TestHolidayRecord::assignCopiesEveryStoredField()
{
    THolidayList list;
    auto* source = new THoliday(fixtureHoliday());
    source->Note = u"kept"_s;
    source->Data = 5;
    source->mEditorIndex = 4;
    // Adding source to the list gives it the Owner that Assign is then expected to carry across.
    list.Add(source);

    THoliday target;
    target.mEditorIndex = 9;
    target.Assign(source);
    compareStoredFields(target, *source);
    // Besides the stored values, Assign copies Owner and Data.
    QCOMPARE(target.Owner, &list);
    QCOMPARE(target.Data, quintptr(5));
    QCOMPARE(target.mEditorIndex, 9); // the editor's row belongs to each object
}

void TestHolidayRecord::assignFromOtherClassCopiesBasePartOnly()
{
    TNamedObject plain;
    plain.ID = 7;
    plain.Name = "7";
    THoliday target = fixtureHoliday();
    // Assigning from a plain TNamedObject takes only the ID and Name that class has, and every
    // holiday value of target stays as it was.
    target.Assign(&plain);
    QCOMPARE(target.ID, 7);
    QCOMPARE(target.Name, "7"_ba);
    THoliday expected = fixtureHoliday();
    expected.ID = 7;
    expected.Name = "7";
    compareStoredFields(target, expected);
}

void TestHolidayRecord::assignFromNullDoesNothing()
{
    THoliday target = fixtureHoliday();
    // A null source is ignored without throwing, and all values stay unchanged.
    target.Assign(nullptr);
    compareStoredFields(target, fixtureHoliday());
}

void TestHolidayRecord::listReadsHolidays()
{
    THoliday second = fixtureHoliday();
    second.ID = 7;
    second.Name = "7";
    second.Title = u"Second"_s;
    TMemoryStream stream;
    // Two records back to back with nothing between them: the fixture and a second holiday that
    // differs in ID, Name and Title.
    stream.SetAsString(fixture() + saved(second));
    // Rewinds so that the list reads from the first record.
    stream.SetPosition(0);

    THolidayList list;
    // LoadFromStream returns the number of holidays it read, here 2.
    QCOMPARE(list.LoadFromStream(&stream, -1), 2);
    QCOMPARE(list.Count(), 2);
    QVERIFY(list.Item(0));
    compareStoredFields(*list.Item(0), fixtureHoliday());
    QCOMPARE(list.ById(7), list.Item(1));
    QCOMPARE(list.ByName("42"), list.Item(0));
    // ByName matches the key bytes exactly, so "042" does not find "42".
    QCOMPARE(list.ByName("042"), nullptr);
    QCOMPARE(list.ById(8), nullptr);
    // Item returns nullptr for an index past the end or below zero rather than failing.
    QCOMPARE(list.Item(2), nullptr);
    QCOMPARE(list.Item(-1), nullptr);
    // The list's DataSize is the sum of its records' sizes, with nothing added for the list
    // itself.
    QCOMPARE(list.DataSize(), 145 + second.DataSize());
}

QTEST_GUILESS_MAIN(TestHolidayRecord)
#include "testHolidayRecord.moc"
