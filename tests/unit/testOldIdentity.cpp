// Persons of the older "users.dat": their stored form and their carry-over into current persons.
//
// tests/data/old-person-record.bin was written once by a short Python script (struct.pack, not
// the program's code) as one old person in the typed value encoding: ID 3, Name "0080c02a1b",
// DisplayName "Jürgen Weiß" (UTF-16), SexText "Female", Birthday 1 January 1970 (25569.0),
// OldDate 39000.5, OldNumber 42, then the ANSI strings SpouseUIN "123456", Holidays "5=+" CR LF,
// Email "j" 0xFC "rgen@example.com" (ü in code page 1252), Messenger "icq:99", Address
// "Hauptstra" 0xDF "e 1" (ß), Phone empty, OldText "note", Extra "Custom=1" CR LF "Phone=old" CR LF.

#include "data/unitStreams.h"
#include "model/unitIdentity.h"
#include "model/unitOldIdentity.h"
#include "platform/platformCodePage.h"
#include "support/testSupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::fixture;
using TestSupport::saved;
using TestSupport::loadInto;

namespace {

// Allocated with new because each test hands it straight to a TOldIdentityList through Add and
// never deletes it. DisplayName is the key in upper case, so "c" becomes "C", which the
// bulk-update test checks.
TOldIdentity* oldPerson(const QByteArray& key, const QByteArray& sexText = QByteArray())
{
    auto* old = new TOldIdentity;
    old->ID = 100;
    old->Name = key;
    old->DisplayName = QString::fromLatin1(key).toUpper();
    old->SexText = sexText;
    return old;
}

} // namespace

class TestOldIdentity : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void fixtureLoadsEveryField();
    void fixtureRoundTripsByteExact();
    void dataSizeEqualsBytesWritten();
    void cutRecordRaisesReadError();
    void clearAndAssign();

    void carryOverFillsPersonFromFixture();
    void carryOverSex_data();
    void carryOverSex();
    void carryOverExtraKeys_data();
    void carryOverExtraKeys();
    void carryOverAddsEachOutsideBulkUpdate();
    void carryOverDropsRefusedRecordAndGoesOn();

    void loadOldPersonsReadsFile();
    void loadOldPersonsFailsOnMissingFile();
    void loadOldPersonsFailsOnDamagedFile();
};

// Email and Address are stored as ANSI bytes. Fixing code page 1252 makes wideFromAnsi decode the
// fixture's 0xFC and 0xDF bytes the same way on every machine. If this setup fails, the remaining
// tests are not run.
void TestOldIdentity::initTestCase()
{
    QVERIFY(CodePage::setAnsiCodePage(1252));
}

void TestOldIdentity::fixtureLoadsEveryField()
{
    // The size check guards against a changed fixture file before any field is compared.
    const QByteArray bytes = fixture("old-person-record.bin");
    QCOMPARE(bytes.size(), 210);
    TOldIdentity old;
    loadInto(old, bytes);
    QCOMPARE(old.ID, 3);
    QCOMPARE(old.Name, "0080c02a1b"_ba);
    QCOMPARE(old.DisplayName, u"Jürgen Weiß"_s);
    QCOMPARE(old.SexText, "Female"_ba);
    QCOMPARE(old.Birthday, DateTime::EncodeDate(1970, 1, 1));
    QCOMPARE(old.OldDate, 39000.5);
    QCOMPARE(old.OldNumber, 42);
    QCOMPARE(old.SpouseUIN, "123456"_ba);
    QCOMPARE(old.Holidays, "5=+\r\n"_ba);
    // The ANSI fields stay as bytes in the record and are decoded only here, for the comparison.
    QCOMPARE(CodePage::wideFromAnsi(old.Email), u"jürgen@example.com"_s);
    QCOMPARE(old.Messenger, "icq:99"_ba);
    QCOMPARE(CodePage::wideFromAnsi(old.Address), u"Hauptstraße 1"_s);
    QVERIFY(old.Phone.isEmpty());
    QCOMPARE(old.OldText, "note"_ba);
    QCOMPARE(old.Extra, "Custom=1\r\nPhone=old\r\n"_ba);
}

void TestOldIdentity::fixtureRoundTripsByteExact()
{
    const QByteArray bytes = fixture("old-person-record.bin");
    TOldIdentity old;
    loadInto(old, bytes);
    // Saving a loaded record must reproduce every byte. Both sides are compared as hex text.
    QCOMPARE(TestSupport::toHex(saved(old)), TestSupport::toHex(bytes));
}

// DataSize is checked against the real saved length in three states: empty, after loading the
// fixture, and after growing both a UTF-16 field and an ANSI field. The emoji takes two UTF-16
// code units, so a size that counted characters would come out short.
void TestOldIdentity::dataSizeEqualsBytesWritten()
{
    TOldIdentity old;
    QCOMPARE(old.DataSize(), qint32(saved(old).size()));
    loadInto(old, fixture("old-person-record.bin"));
    QCOMPARE(old.DataSize(), 210);
    old.DisplayName += u"😀"_s;
    old.OldText = "longer text"_ba;
    QCOMPARE(old.DataSize(), qint32(saved(old).size()));
}

void TestOldIdentity::cutRecordRaisesReadError()
{
    TOldIdentity old;
    // Removing the last byte must throw EReadError instead of returning a partly filled record.
    QVERIFY_THROWS_EXCEPTION(EReadError, loadInto(old, fixture("old-person-record.bin").chopped(1)));
}

// Assign from another old record copies everything, down to identical saved bytes. Assign from a
// plain TIdentity takes ID and Name here, while Email and OldNumber keep the values copied
// earlier. Clear returns the record to the default-constructed state, whose ID is -1.
void TestOldIdentity::clearAndAssign()
{
    TOldIdentity source;
    loadInto(source, fixture("old-person-record.bin"));
    TOldIdentity copy;
    copy.Assign(&source);
    QCOMPARE(saved(copy), saved(source));

    TIdentity person;
    person.ID = 9;
    person.Name = "p"_ba;
    person.Email = "p@example.com"_ba;
    copy.Assign(&person);
    QCOMPARE(copy.ID, 9);
    QCOMPARE(copy.Name, "p"_ba);
    QCOMPARE(copy.Email, source.Email); // a person's fields do not reach an old record
    QCOMPARE(copy.OldNumber, 42);

    copy.Clear();
    QCOMPARE(saved(copy), saved(TOldIdentity()));
    QCOMPARE(copy.ID, -1);
}

// CarryOverOldPersons returns the number of persons added. "Female" becomes psFemale, and Email is
// copied as raw bytes. Old fields with no matching field in the person go into Extra as Key=value
// lines. The existing Custom line stays first, and SpouseUIN, Messenger and Address follow in that
// order. The old Phone line is removed because the record's Phone is empty.
void TestOldIdentity::carryOverFillsPersonFromFixture()
{
    TOldIdentityList old;
    auto* record = new TOldIdentity;
    loadInto(*record, fixture("old-person-record.bin"));
    old.Add(record);

    TIdentityList persons;
    QCOMPARE(CarryOverOldPersons(old, persons), 1);
    QCOMPARE(persons.Count(), 1);
    const TIdentity* person = persons.Item(0);
    QVERIFY(person);
    QCOMPARE(person->ID, 3);
    QCOMPARE(person->Name, "0080c02a1b"_ba);
    QCOMPARE(person->DisplayName, u"Jürgen Weiß"_s);
    QCOMPARE(person->Sex, qint32(psFemale));
    QCOMPARE(person->Birthday, DateTime::EncodeDate(1970, 1, 1));
    QCOMPARE(person->Holidays, "5=+\r\n"_ba);
    QCOMPARE(person->Email, record->Email);
    // Phone is empty in the old record, so its stale key goes; ß is escaped as in every option.
    QCOMPARE(person->Extra,
             "Custom=1\r\nSpouseUIN=123456\r\nMessenger=icq:99\r\nAddress=Hauptstra%DFe 1\r\n"_ba);
    QVERIFY(person->PrivateDates.isEmpty());
    QVERIFY(person->StatusIcons.isEmpty());
    QVERIFY(person->Groups.isEmpty());
    QCOMPARE(old.Count(), 1); // the old records stay where they are
}

// Only the exact bytes "Female" give psFemale. Another case, a trailing blank, an empty text or
// any other word all give psMale.
void TestOldIdentity::carryOverSex_data()
{
    QTest::addColumn<QByteArray>("sexText");
    QTest::addColumn<qint32>("sex");

    QTest::newRow("Female") << "Female"_ba << qint32(psFemale);
    QTest::newRow("female in lower case") << "female"_ba << qint32(psMale);
    QTest::newRow("FEMALE") << "FEMALE"_ba << qint32(psMale);
    QTest::newRow("trailing blank") << "Female "_ba << qint32(psMale);
    QTest::newRow("Male") << "Male"_ba << qint32(psMale);
    QTest::newRow("empty") << QByteArray() << qint32(psMale);
    QTest::newRow("unknown word") << "Unknown"_ba << qint32(psMale);
}

void TestOldIdentity::carryOverSex()
{
    QFETCH(QByteArray, sexText);
    QFETCH(qint32, sex);
    TOldIdentityList old;
    old.Add(oldPerson("k"_ba, sexText));
    TIdentityList persons;
    QCOMPARE(CarryOverOldPersons(old, persons), 1);
    QCOMPARE(persons.Item(0)->Sex, sex);
}

void TestOldIdentity::carryOverExtraKeys_data()
{
    QTest::addColumn<QByteArray>("oldExtra");
    QTest::addColumn<QByteArray>("spouse");
    QTest::addColumn<QByteArray>("messenger");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("phone");
    QTest::addColumn<QByteArray>("extra");

    QTest::newRow("all empty") << QByteArray() << QByteArray() << QByteArray() << QByteArray() << QByteArray()
                               << QByteArray();
    QTest::newRow("appended in order") << QByteArray() << "1"_ba
                                       << "m"_ba
                                       << "a"_ba
                                       << "p"_ba
                                       << "SpouseUIN=1\r\nMessenger=m\r\nAddress=a\r\nPhone=p\r\n"_ba;
    QTest::newRow("replaced in place") << "phone=0\r\nX=1\r\nSpouseUIN=9"_ba
                                       << "1"_ba << QByteArray() << QByteArray() << "2"_ba
                                       << "Phone=2\r\nX=1\r\nSpouseUIN=1\r\n"_ba;
    QTest::newRow("empty old value removes key")
        << "Messenger=old\r\nAddress=old\r\nKeep=yes\r\n"_ba << QByteArray() << QByteArray() << "new"_ba
        << QByteArray() << "Address=new\r\nKeep=yes\r\n"_ba;
    QTest::newRow("values escaped") << QByteArray() << QByteArray() << QByteArray() << "Line 1\r\n100%"_ba
                                    << QByteArray() << "Address=Line 1%0D%0A100%25\r\n"_ba;
}

void TestOldIdentity::carryOverExtraKeys()
{
    QFETCH(QByteArray, oldExtra);
    QFETCH(QByteArray, spouse);
    QFETCH(QByteArray, messenger);
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, phone);
    QFETCH(QByteArray, extra);
    TOldIdentityList old;
    TOldIdentity* record = oldPerson("k"_ba);
    record->Extra = oldExtra;
    record->SpouseUIN = spouse;
    record->Messenger = messenger;
    record->Address = address;
    record->Phone = phone;
    old.Add(record);
    TIdentityList persons;
    CarryOverOldPersons(old, persons);
    QCOMPARE(persons.Count(), 1);
    QCOMPARE(persons.Item(0)->Extra, extra);
}

// Each record raises its own leAdding and leAdded pair, and IsUpdating is false at every leAdded.
// So records are added one at a time and not inside a bulk update. The order of the persons
// follows the order of the old list.
void TestOldIdentity::carryOverAddsEachOutsideBulkUpdate()
{
    TOldIdentityList old;
    for (const QByteArray& key : {"a"_ba, "b"_ba, "c"_ba})
        old.Add(oldPerson(key));

    QList<int> events; // declared first: the list reports its clearing when it goes
    QList<bool> updatingAtAdd;
    // Serves only as the subscription target; the callback never reads it.
    int target = 0;
    TIdentityList persons;
    persons.Subscribe(&target, [&](TNamedObject*, int event) -> quint8 {
        events.append(event);
        if (event == leAdded) updatingAtAdd.append(persons.IsUpdating());
        return eaContinue;
    });
    QCOMPARE(CarryOverOldPersons(old, persons), 3);
    QCOMPARE(events, (QList<int>{leAdding, leAdded, leAdding, leAdded, leAdding, leAdded}));
    QCOMPARE(updatingAtAdd, (QList<bool>{false, false, false}));
    QCOMPARE(persons.Item(0)->Name, "a"_ba);
    QCOMPARE(persons.Item(2)->Name, "c"_ba);
    QCOMPARE(persons.Item(2)->DisplayName, u"C"_s);
}

// A subscriber that answers eaTakeOver to leAdding for "bad" keeps that record out of the list.
// Carry-over then counts only the two records added and still goes on to "c", keeping the order.
void TestOldIdentity::carryOverDropsRefusedRecordAndGoesOn()
{
    TOldIdentityList old;
    for (const QByteArray& key : {"a"_ba, "bad"_ba, "c"_ba})
        old.Add(oldPerson(key));

    TIdentityList persons;
    int target = 0;
    persons.Subscribe(&target, [](TNamedObject* record, int event) -> quint8 {
        return event == leAdding && record->Name == "bad" ? eaTakeOver : eaContinue;
    });
    QCOMPARE(CarryOverOldPersons(old, persons), 2);
    QCOMPARE(persons.Count(), 2);
    QCOMPARE(persons.Item(0)->Name, "a"_ba);
    QCOMPARE(persons.Item(1)->Name, "c"_ba);
}

// Two fixture records written back to back load as two entries. Loading leaves the file's bytes
// unchanged, and carry-over of the loaded list adds both.
void TestOldIdentity::loadOldPersonsReadsFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"users.dat"_s);
    const QByteArray bytes = fixture("old-person-record.bin").repeated(2);
    TestSupport::writeFile(path, bytes);

    TOldIdentityList old;
    QVERIFY(LoadOldPersons(path, old));
    QCOMPARE(old.Count(), 2);
    QCOMPARE(old.Item(1)->DisplayName, u"Jürgen Weiß"_s);
    QCOMPARE(TestSupport::readFile(path), bytes); // the old file stays as it was

    TIdentityList persons;
    QCOMPARE(CarryOverOldPersons(old, persons), 2);
}

// A missing file gives false and leaves the list empty.
void TestOldIdentity::loadOldPersonsFailsOnMissingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TOldIdentityList old;
    QVERIFY(!LoadOldPersons(dir.filePath(u"users.dat"_s), old));
    QCOMPARE(old.Count(), 0);
}

// The file holds one whole record followed by the first 40 bytes of another. Loading reports
// failure, but the complete first record stays in the list.
void TestOldIdentity::loadOldPersonsFailsOnDamagedFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"users.dat"_s);
    const QByteArray one = fixture("old-person-record.bin");
    TestSupport::writeFile(path, one + one.left(40));

    TOldIdentityList old;
    QVERIFY(!LoadOldPersons(path, old));
    QCOMPARE(old.Count(), 1); // what was read before the damage stays, for the caller to judge
}

// Runs without a GUI application object, like the notification tests.
QTEST_GUILESS_MAIN(TestOldIdentity)
#include "testOldIdentity.moc"
