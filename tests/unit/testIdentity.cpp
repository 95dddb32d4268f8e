// Persons: the stored form, groups kept inside Extra, record keys, group lists, name hashes.
//
// tests/data/person-record.bin was written once by a short Python script (struct.pack, not the
// program's code) as one person in the typed value encoding: ID 7, Name "00930f1234",
// DisplayName "Zoë Ångström" (UTF-16), Sex 1, Birthday 17 May 1979 (28992.0), PrivateDates
// "12=+|39887" CR LF, Holidays "5=+" CR LF "7=+" CR LF, Email "zo" 0xEB "@example.com" (ë in
// code page 1252), StatusIcons "BH", Extra "Phone=555-0100" CR LF "Groups=Fu%DFball, Chor" CR LF.
// tests/data/old-cyrillic-person.bin, written the same way, is a person as older builds wrote it
// under code page 1251: ID 3, Name "01a5110abc", DisplayName "Ольга", Sex 1, Birthday 28992.0,
// Email "olga@example.ru", Extra "Groups=%D1%E5%EC%FC%FF, Chor" CR LF and the imported column
// "Телефон" (in 1251 bytes) = "+7 900 000-00-00" CR LF.

#include "data/unitDataStreaming.h"
#include "data/unitStreams.h"
#include "data/unitCRC32.h"
#include "data/unitOptionsList.h"
#include "infra/unitUserText.h"
#include "model/unitIdentity.h"
#include "model/unitOldIdentity.h"
#include "platform/platformCodePage.h"
#include "platform/platformRandom.h"
#include "support/testSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::fixture;
using TestSupport::saved;
using TestSupport::loadInto;

namespace {

// Builds a person with only the record key and group text set; the pointer is created here and
// every caller in this file hands it straight to a TIdentityList's Add.
TIdentity* newPerson(const QByteArray& key, const QString& groups)
{
    auto* person = new TIdentity;
    person->Name = key;
    person->Groups = groups;
    return person;
}

} // namespace

// Covers one person's stored form and its round trips, then the free functions for record keys,
// group lists and name hashes. Several slots change process-wide state (code page, clock, random
// queue), so initTestCase fixes the page and cleanup resets the rest after each slot.
class TestIdentity : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void fixtureLoadsEveryField();
    void fixtureRoundTripsByteExact();
    void personBuiltInCodeMatchesFixture();
    void dataSizeEqualsBytesWritten_data();
    void dataSizeEqualsBytesWritten();
    void savePutsGroupsIntoExtra_data();
    void savePutsGroupsIntoExtra();
    void loadWithoutGroupsKeyGivesNoGroups();
    void groupsSurviveAnyCodePage_data();
    void groupsSurviveAnyCodePage();
    void olderBuildsCyrillicRecordStillReads();
    void yearUnknownRoundTrips_data();
    void yearUnknownRoundTrips();
    void markedRecordReadsFieldByField();
    void markCountsOnlyInThePlaceholderYear_data();
    void markCountsOnlyInThePlaceholderYear();
    void damagedRecordRaisesReadError_data();
    void damagedRecordRaisesReadError();
    void clearEmptiesEveryField();
    void assignFromPersonCopiesEverything();
    void assignFromOtherClassCopiesBasePartOnly();
    void listIsTypedAndRoundTripsInBackupMode();
    void loadedPersonsShareRepeatedTexts();

    void makeRecordKey_data();
    void makeRecordKey();
    void makeRecordKeyFromRealRandomNumbers();

    void splitGroups_data();
    void splitGroups();
    void groupsOfPersonsSortedWithoutCaseDuplicates();
    void groupsOfNoPersonsIsEmpty();

    void nameHash_data();
    void nameHash();
    void nameHashOfCheckValue();
};

void TestIdentity::initTestCase()
{
    // The expectations below are written for the Western code page.
    QVERIFY(CodePage::setAnsiCodePage(1252));
}

void TestIdentity::cleanup()
{
    // A slot that fixes the clock or queues random numbers must not leak them into the next slot,
    // so both are put back after every slot.
    Clock::useSystemClock();
    Random::queueForTests({});
}

void TestIdentity::fixtureLoadsEveryField()
{
    const QByteArray bytes = fixture("person-record.bin");
    // 179 is the fixture's length; checking it first separates a changed data file from a reading
    // fault.
    QCOMPARE(bytes.size(), 179);
    TIdentity person;
    TMemoryStream stream;
    stream.SetAsString(bytes);
    stream.SetPosition(0);
    person.LoadFromStream(stream);

    // The stream must end exactly at the last byte: a reader that skipped or over-read a field
    // would stop elsewhere.
    QCOMPARE(stream.Position(), qint64(bytes.size()));
    QCOMPARE(person.ID, 7);
    QCOMPARE(person.Name, "00930f1234"_ba);
    QCOMPARE(person.DisplayName, u"Zoë Ångström"_s);
    QCOMPARE(person.Sex, qint32(psFemale));
    QCOMPARE(person.Birthday, DateTime::EncodeDate(1979, 5, 17));
    QCOMPARE(person.PrivateDates, "12=+|39887\r\n"_ba);
    QCOMPARE(person.Holidays, "5=+\r\n7=+\r\n"_ba);
    QCOMPARE(person.Email, "zo\xEB@example.com"_ba);
    QCOMPARE(person.StatusIcons, "BH"_ba);
    QCOMPARE(person.Extra, "Phone=555-0100\r\nGroups=Fu%DFball, Chor\r\n"_ba);
    // Groups is not a stored field of its own: it is decoded from the "Groups" line in Extra, with
    // %DF read in the Western page as ß.
    QCOMPARE(person.Groups, u"Fußball, Chor"_s);
}

void TestIdentity::fixtureRoundTripsByteExact()
{
    const QByteArray bytes = fixture("person-record.bin");
    TIdentity person;
    loadInto(person, bytes);
    // DataSize must predict the saved length, and saving an unchanged loaded person must reproduce
    // every byte, including the Groups line already in Extra.
    QCOMPARE(person.DataSize(), qint32(bytes.size()));
    QCOMPARE(TestSupport::toHex(saved(person)), TestSupport::toHex(bytes));
}

void TestIdentity::personBuiltInCodeMatchesFixture()
{
    // Groups not yet in Extra: the save appends the "Groups" line after the existing one, and
    // the full form after it; up to Extra the bytes are the fixture's.
    TIdentity person;
    person.ID = 7;
    person.Name = "00930f1234"_ba;
    person.DisplayName = u"Zoë Ångström"_s;
    person.Sex = psFemale;
    person.Birthday = DateTime::EncodeDate(1979, 5, 17);
    person.PrivateDates = "12=+|39887\r\n"_ba;
    person.Holidays = "5=+\r\n7=+\r\n"_ba;
    person.Email = CodePage::ansiFromWide(u"zoë@example.com"_s);
    person.StatusIcons = "BH"_ba;
    // Extra has no trailing CR LF here, yet the saved Extra holds "Phone=555-0100" CR LF, so the
    // save ends the existing line before appending.
    person.Extra = "Phone=555-0100"_ba;
    person.Groups = u"Fußball, Chor"_s;
    const QByteArray bytes = saved(person);
    const QByteArray old = fixture("person-record.bin");
    const QByteArray oldExtra = "Phone=555-0100\r\nGroups=Fu%DFball, Chor\r\n"_ba;
    // Groups holds ß, which is not ASCII, so beside the code-page line the save adds a Groups.utf8
    // line: a hex prefix, a bar, then the UTF-8 bytes percent-escaped.
    const QByteArray extra = oldExtra + "Groups.utf8=45aed0d8|Fu%C3%9Fball, Chor\r\n"_ba;
    QCOMPARE(person.Extra, extra);
    // The compare stops four bytes short of the fixture's Extra text, leaving out the bytes just
    // before Extra that differ with the longer Extra, so every field before Extra must match byte
    // for byte.
    QCOMPARE(TestSupport::toHex(bytes.left(old.size() - oldExtra.size() - 4)),
             TestSupport::toHex(old.left(old.size() - oldExtra.size() - 4)));
    QVERIFY(bytes.endsWith(extra));
}

void TestIdentity::dataSizeEqualsBytesWritten_data()
{
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QString>("groups");

    QTest::newRow("cleared") << QString() << QByteArray() << QString();
    QTest::newRow("groups not yet in extra") << u"Anna"_s << "Phone=1"_ba << u"Work, Family"_s;
    QTest::newRow("stale groups removed") << u"Anna"_s << "Groups=Old\r\nA=1\r\n"_ba << QString();
    QTest::newRow("escaped group") << u"Зоя"_s << QByteArray() << u"50%, Straße"_s;
    // The emoji is two UTF-16 units, so a size counted per character instead of per unit would
    // disagree with the bytes written.
    QTest::newRow("surrogate pair") << u"😀"_s << "X=y"_ba << u"😀"_s;
}

void TestIdentity::dataSizeEqualsBytesWritten()
{
    QFETCH(QString, displayName);
    QFETCH(QByteArray, extra);
    QFETCH(QString, groups);
    TIdentity person;
    person.Name = "0001010000"_ba;
    person.DisplayName = displayName;
    person.Extra = extra;
    person.Groups = groups;
    person.Email = "a@b.c"_ba;
    // DataSize is taken while Extra still lacks the group lines or holds stale ones, so it must
    // already count the Extra the save will write; the second check repeats it after the merge.
    const qint32 before = person.DataSize();
    const QByteArray bytes = saved(person);
    QCOMPARE(before, qint32(bytes.size()));
    QCOMPARE(person.DataSize(), qint32(bytes.size()));
}

void TestIdentity::savePutsGroupsIntoExtra_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QByteArray>("extraAfterSave");

    QTest::newRow("empty extra") << QByteArray() << u"Work"_s << "Groups=Work\r\n"_ba;
    QTest::newRow("replaced in place")
        << "A=1\r\nGroups=Old\r\nB=2\r\n"_ba << u"New"_s << "A=1\r\nGroups=New\r\nB=2\r\n"_ba;
    // The key is matched without regard to letter case and rewritten as "Groups".
    QTest::newRow("other letter case of the key") << "groups=Old\r\n"_ba << u"New"_s << "Groups=New\r\n"_ba;
    QTest::newRow("no groups removes the key") << "A=1\r\nGroups=Old\r\n"_ba << QString() << "A=1\r\n"_ba;
    // Under 1252 é becomes %E9 and the percent sign itself is escaped as %25; the full form
    // repeats the text in UTF-8 escapes.
    QTest::newRow("code page and escapes, with the full form beside")
        << QByteArray() << u"Café, 100%"_s << "Groups=Caf%E9, 100%25\r\nGroups.utf8=14b27963|Caf%C3%A9, 100%25\r\n"_ba;
    // ASCII-only groups need no full form, so a stale Groups.utf8 line is dropped.
    QTest::newRow("stale full form replaced")
        << "Groups.utf8=00000000|old\r\nGroups=Old\r\n"_ba << u"New"_s << "Groups=New\r\n"_ba;
    // Lines the save does not own, even ones without "=", stay untouched and in order, with Groups
    // appended at the end.
    QTest::newRow("unknown keys kept") << "Custom=x%0Dy\r\nline without equals\r\n"_ba << u"G"_s
                                       << "Custom=x%0Dy\r\nline without equals\r\nGroups=G\r\n"_ba;
    // When the stored Groups line already decodes to the current text, the save leaves Extra as it
    // is and adds no full form, even for non-ASCII groups.
    QTest::newRow("groups as stored") << "Groups=Caf%E9\r\nA=1\r\n"_ba << u"Café"_s << "Groups=Caf%E9\r\nA=1\r\n"_ba;
}

void TestIdentity::savePutsGroupsIntoExtra()
{
    QFETCH(QByteArray, extra);
    QFETCH(QString, groups);
    QFETCH(QByteArray, extraAfterSave);
    TIdentity person;
    person.Extra = extra;
    person.Groups = groups;
    const QByteArray bytes = saved(person);
    QCOMPARE(person.Extra, extraAfterSave);
    QVERIFY(bytes.endsWith(extraAfterSave));

    TIdentity loaded;
    // Loading the saved bytes must give back the same Extra and decode the same Groups.
    loadInto(loaded, bytes);
    QCOMPARE(loaded.Extra, extraAfterSave);
    QCOMPARE(loaded.Groups, groups);
}

void TestIdentity::loadWithoutGroupsKeyGivesNoGroups()
{
    TMemoryStream stream;
    // The record is written by hand in stored order: ID, Name, DisplayName, Sex, Birthday, the
    // four text fields from PrivateDates to StatusIcons, then Extra.
    WriteInteger(stream, 1);
    WriteAnsi(stream, "k"_ba);
    WriteWide(stream, u"Anna"_s);
    WriteInteger(stream, psUnknown);
    WriteDouble(stream, 0);
    for (int i = 0; i < 4; ++i)
        WriteAnsi(stream, QByteArray());
    WriteAnsi(stream, "Phone=1\r\n"_ba);
    stream.SetPosition(0);

    TIdentity person;
    // A value set before the load must not survive: load resets Groups when Extra has no Groups
    // key.
    person.Groups = u"left over"_s;
    person.LoadFromStream(stream);
    QCOMPARE(person.Sex, qint32(psUnknown));
    QCOMPARE(person.Extra, "Phone=1\r\n"_ba);
    QVERIFY(person.Groups.isEmpty());
}

void TestIdentity::groupsSurviveAnyCodePage_data()
{
    QTest::addColumn<int>("savedIn");
    QTest::addColumn<int>("loadedIn");
    QTest::addColumn<QString>("groups");
    QTest::newRow("Cyrillic under the Western page") << 1252 << 1252 << u"Семья, Школа, Chor"_s;
    QTest::newRow("Cyrillic under the Cyrillic page") << 1251 << 1251 << u"Семья, Школа"_s;
    QTest::newRow("Cyrillic page to Western page") << 1251 << 1252 << u"Семья"_s;
    QTest::newRow("Western page to Cyrillic page") << 1252 << 1251 << u"Fußball, Café"_s;
    // These characters exist in neither page, so the code-page line cannot hold them; only the
    // Groups.utf8 line brings them back.
    QTest::newRow("outside every page") << 1252 << 1251 << u"家族, 😀"_s;
}

void TestIdentity::groupsSurviveAnyCodePage()
{
    QFETCH(int, savedIn);
    QFETCH(int, loadedIn);
    QFETCH(QString, groups);
    TIdentity person;
    person.Groups = groups;
    QByteArray bytes;
    {
        // The save runs under savedIn only within this block; the load below runs under loadedIn.
        TestSupport::CodePageScope scope(savedIn);
        bytes = saved(person);
        // An older build finds the groups in the code page under "Groups", as before.
        QCOMPARE(GetOptionFromText(person.Extra, "Groups"_ba), CodePage::ansiFromWide(groups));
    }
    TestSupport::CodePageScope scope(loadedIn);
    TIdentity loaded;
    loadInto(loaded, bytes);
    // Groups must come back even when the load uses another code page than the save.
    QCOMPARE(loaded.Groups, groups);
    // Saved again unchanged, the record keeps its bytes.
    QCOMPARE(saved(loaded), bytes);
}

// A person written by an older build under the Cyrillic page: groups and an imported column in
// that page, no full form.
void TestIdentity::olderBuildsCyrillicRecordStillReads()
{
    const QByteArray bytes = fixture("old-cyrillic-person.bin");
    TestSupport::CodePageScope scope(1251);
    TIdentity person;
    loadInto(person, bytes);
    QCOMPARE(person.DisplayName, u"Ольга"_s);
    QCOMPARE(person.Groups, u"Семья, Chor"_s);
    // The imported column's key is stored in 1251 bytes and read here by its wide name under the
    // 1251 page.
    QCOMPARE(UserText::ReadFromText(person.Extra, u"Телефон"_s), u"+7 900 000-00-00"_s);
    // Loading and saving without a change must not add a full form to an older record.
    QCOMPARE(TestSupport::toHex(saved(person)), TestSupport::toHex(bytes));

    // Changed by this build: the older layout still reads the new groups in the code page, and
    // the full form lets any code page read them.
    person.Groups = u"Семья, Школа"_s;
    const QByteArray changed = saved(person);
    QCOMPARE(GetOptionFromText(person.Extra, "Groups"_ba), CodePage::ansiFromWide(u"Семья, Школа"_s));
    QCOMPARE(GetOptionFromText(person.Extra, CodePage::ansiFromWide(u"Телефон"_s)), "+7 900 000-00-00"_ba);
    // Loading under 1252 shows that the changed groups are read from the Groups.utf8 line, since
    // the 1251 bytes of the code-page line would not decode to Cyrillic there.
    TestSupport::CodePageScope western(1252);
    TIdentity loaded;
    loadInto(loaded, changed);
    QCOMPARE(loaded.Groups, u"Семья, Школа"_s);
}

// Day and month with the year unknown: the mark lives in Extra beside the other keys and goes
// when the year is known again, leaving the bytes of a person who never had it.
void TestIdentity::yearUnknownRoundTrips_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QString>("groups");
    QTest::newRow("plain") << 5 << 17 << QByteArray() << QString();
    QTest::newRow("29 February") << 2 << 29 << QByteArray() << QString();
    // The imported "Birthday" column in Extra is a different key from the mark and must stay as it
    // is.
    QTest::newRow("beside imported columns and groups") << 12 << 31 << "Phone=1\r\nBirthday=--12-31\r\n"_ba << u"Café"_s;
}

void TestIdentity::yearUnknownRoundTrips()
{
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QByteArray, extra);
    QFETCH(QString, groups);
    // Both persons are built from the same base so that their bytes can differ only by the mark.
    const auto make = [&] {
        TIdentity person;
        person.Name = "0001010000"_ba;
        person.DisplayName = u"Anna"_s;
        person.Extra = extra;
        person.Groups = groups;
        return person;
    };
    TIdentity unmarked = make();
    unmarked.Birthday = DateTime::EncodeDate(1980, month, day);
    const QByteArray unmarkedBytes = saved(unmarked);

    TIdentity person = make();
    person.Birthday = DateTime::EncodeDate(1980, month, day);
    person.setYearUnknown(true);
    // setYearUnknown moves the birthday into the placeholder year kYearUnknownYear, keeping month
    // and day; the 29 February row needs that year to hold the day.
    QCOMPARE(person.Birthday, DateTime::EncodeDate(kYearUnknownYear, month, day));
    QCOMPARE(person.Birthday, YearUnknownBirthday(month, day));
    const qint32 size = person.DataSize();
    const QByteArray bytes = saved(person);
    QCOMPARE(size, qint32(bytes.size()));
    // The mark is the Extra key kBirthYearUnknownKey with the value "1".
    QCOMPARE(GetOptionFromText(person.Extra, kBirthYearUnknownKey), "1"_ba);

    TIdentity loaded;
    loadInto(loaded, bytes);
    QVERIFY(loaded.yearUnknown());
    QCOMPARE(loaded.Birthday, YearUnknownBirthday(month, day));
    QCOMPARE(loaded.Groups, groups);
    QCOMPARE(TestSupport::toHex(saved(loaded)), TestSupport::toHex(bytes));
    TIdentity copy;
    // Assign carries the mark over to the copy.
    copy.Assign(&loaded);
    QVERIFY(copy.yearUnknown());

    // The year found: the mark goes, and the record is the one never marked.
    loaded.Birthday = DateTime::EncodeDate(1980, month, day);
    loaded.setYearUnknown(false);
    // With a real year restored, clearing the mark must remove the key, so the bytes equal those
    // of a person never marked.
    QCOMPARE(TestSupport::toHex(saved(loaded)), TestSupport::toHex(unmarkedBytes));
    loaded.Clear();
    // Clear drops the mark along with the rest of Extra.
    QVERIFY(!loaded.yearUnknown());
}

// An older build reads the record as it always did: every field in place, the birthday a day of
// 1904 that it shows, edits and keeps, the mark an Extra key it carries along.
void TestIdentity::markedRecordReadsFieldByField()
{
    TIdentity person;
    person.ID = 3;
    person.Name = "00a0101234"_ba;
    person.DisplayName = u"Zoë"_s;
    person.Sex = psFemale;
    person.Birthday = YearUnknownBirthday(2, 29);
    person.setYearUnknown(true);
    person.Email = "zoe@example.org"_ba;
    person.Extra = "Phone=1\r\n"_ba;
    person.Groups = u"Chor"_s;
    const QByteArray bytes = saved(person);

    TMemoryStream stream;
    stream.SetAsString(bytes);
    stream.SetPosition(0);
    QCOMPARE(ReadInteger(stream), 3);
    QCOMPARE(ReadAnsi(stream), "00a0101234"_ba);
    QCOMPARE(ReadWide(stream), u"Zoë"_s);
    QCOMPARE(ReadInteger(stream), qint32(psFemale));
    // The placeholder birthday is stored as an ordinary date in 1904, so a reader that knows
    // nothing of the mark still gets a valid day.
    QCOMPARE(ReadDouble(stream), DateTime::EncodeDate(1904, 2, 29));
    for (const QByteArray& expected : {QByteArray(), QByteArray(), "zoe@example.org"_ba, QByteArray()})
        QCOMPARE(ReadAnsi(stream), expected);
    // The mark follows the Groups line in Extra.
    QCOMPARE(ReadAnsi(stream), "Phone=1\r\nGroups=Chor\r\nBirthYearUnknown=1\r\n"_ba);
    QCOMPARE(stream.Position(), qint64(bytes.size()));
}

void TestIdentity::markCountsOnlyInThePlaceholderYear_data()
{
    QTest::addColumn<double>("birthday");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("yearUnknown");
    QTest::addColumn<QByteArray>("extraAfterSave");
    const QByteArray marked = "A=1\r\nBirthYearUnknown=1\r\n"_ba;
    QTest::newRow("marked") << YearUnknownBirthday(5, 17) << marked << true << marked;
    // An older build that was given the whole date kept the mark: the year is known again.
    QTest::newRow("whole date from an older build") << DateTime::EncodeDate(1985, 5, 17) << marked << false << "A=1\r\n"_ba;
    // A cleared birthday has no day to mark, so the key is dropped as well.
    QTest::newRow("birthday cleared") << 0.0 << marked << false << "A=1\r\n"_ba;
    // A real 1904 birthday without the key is not treated as year-unknown.
    QTest::newRow("born in 1904, unmarked") << DateTime::EncodeDate(1904, 5, 17) << "A=1\r\n"_ba << false << "A=1\r\n"_ba;
    // Only the value "1" counts as the mark; the save leaves a line with any other value alone.
    QTest::newRow("other value") << YearUnknownBirthday(5, 17) << "BirthYearUnknown=0\r\n"_ba << false
                                 << "BirthYearUnknown=0\r\n"_ba;
}

void TestIdentity::markCountsOnlyInThePlaceholderYear()
{
    QFETCH(double, birthday);
    QFETCH(QByteArray, extra);
    QFETCH(bool, yearUnknown);
    QFETCH(QByteArray, extraAfterSave);
    TMemoryStream stream;
    WriteInteger(stream, 1);
    WriteAnsi(stream, "k"_ba);
    WriteWide(stream, u"Anna"_s);
    WriteInteger(stream, psUnknown);
    WriteDouble(stream, birthday);
    for (int i = 0; i < 4; ++i)
        WriteAnsi(stream, QByteArray());
    WriteAnsi(stream, extra);
    stream.SetPosition(0);
    TIdentity person;
    person.LoadFromStream(stream);
    QCOMPARE(person.yearUnknown(), yearUnknown);
    // The save is called only for what it does to Extra.
    saved(person);
    QCOMPARE(person.Extra, extraAfterSave);
}

void TestIdentity::damagedRecordRaisesReadError_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray bytes = fixture("person-record.bin");
    QByteArray wrongTag = bytes;
    // The first byte is the type tag of ID; the string tag there must fail with incorrectType
    // instead of reading the integer bytes as text.
    wrongTag[0] = char(vtAnsi);
    // Each cut must raise readError rather than leave a partly filled person.
    QTest::newRow("cut inside the display name") << bytes.left(30) << StreamErrors::readError();
    QTest::newRow("cut inside StatusIcons") << bytes.left(bytes.size() - 47) << StreamErrors::readError();
    QTest::newRow("cut inside Extra's data") << bytes.left(bytes.size() - 10) << StreamErrors::readError();
    QTest::newRow("ID written as a string") << wrongTag << StreamErrors::incorrectType();
}

void TestIdentity::damagedRecordRaisesReadError()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TIdentity person;
    // The load must throw EReadError; reaching QFAIL means a damaged record was accepted.
    try {
        loadInto(person, bytes);
        QFAIL("a damaged record must not load");
    } catch (const EReadError& error) {
        QCOMPARE(error.message(), message);
    }
}

void TestIdentity::clearEmptiesEveryField()
{
    TIdentity person;
    loadInto(person, fixture("person-record.bin"));
    // Data is not part of the stored form, so it is checked on its own after Clear.
    person.Data = 5;
    person.Clear();
    TIdentity fresh;
    // A cleared person saves like a fresh one: ID -1, Sex psMale, Birthday 0, empty texts and Data
    // 0.
    QCOMPARE(person.ID, -1);
    QCOMPARE(saved(person), saved(fresh));
    QCOMPARE(person.Data, quintptr(0));
    QVERIFY(person.Groups.isEmpty());
    QCOMPARE(person.Sex, qint32(psMale));
    QCOMPARE(person.Birthday, 0.0);
    QVERIFY(person.Extra.isEmpty()); // the save of a cleared person adds no "Groups"
}

void TestIdentity::assignFromPersonCopiesEverything()
{
    TIdentity source;
    loadInto(source, fixture("person-record.bin"));
    source.Data = 99;
    source.Groups = u"Changed, Not yet saved"_s;
    TIdentity copy;
    copy.Assign(&source);
    // Assign copies Data and the unsaved Groups text as well as the stored fields.
    QCOMPARE(copy.Data, quintptr(99));
    QCOMPARE(copy.Groups, source.Groups);
    QCOMPARE(saved(copy), saved(source));
    // A null source leaves the target unchanged.
    copy.Assign(nullptr);
    QCOMPARE(copy.ID, 7);
}

void TestIdentity::assignFromOtherClassCopiesBasePartOnly()
{
    TIdentity person;
    loadInto(person, fixture("person-record.bin"));
    TOldIdentity other;
    other.ID = 42;
    other.Name = "other"_ba;
    other.DisplayName = u"Someone else"_s;
    other.Email = "x@y.z"_ba;
    // From a TOldIdentity only ID and Name are taken; DisplayName, Email and Groups keep the
    // person's own values.
    person.Assign(&other);
    QCOMPARE(person.ID, 42);
    QCOMPARE(person.Name, "other"_ba);
    QCOMPARE(person.DisplayName, u"Zoë Ångström"_s);
    QCOMPARE(person.Email, "zo\xEB@example.com"_ba);
    QCOMPARE(person.Groups, u"Fußball, Chor"_s);
}

void TestIdentity::listIsTypedAndRoundTripsInBackupMode()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"people.dat"_s);
    {
        TIdentityList persons;
        // Both lists use backup mode, so this covers the file that mode writes and reads.
        persons.KeepBackup = true;
        persons.Add(newPerson("a"_ba, u"Work"_s));
        persons.Add(newPerson("b"_ba, u"Family, Work"_s));
        persons.SaveToFile(path);
    }
    TIdentityList loaded;
    loaded.KeepBackup = true;
    loaded.LoadFromFile(path);
    QCOMPARE(loaded.Count(), 2);
    QVERIFY(loaded.Item(1));
    QCOMPARE(loaded.Item(1)->Groups, u"Family, Work"_s);
    // ByName compares keys with letter case, so "A" finds nothing.
    QCOMPARE(loaded.ByName("a"_ba), loaded.Item(0));
    QCOMPARE(loaded.ByName("A"_ba), nullptr);
    // Both persons keep the fresh ID -1, so ById returns the first match.
    QCOMPARE(loaded.ById(-1), loaded.Item(0));
    // Indices outside 0 to Count-1 give nullptr instead of failing.
    QCOMPARE(loaded.Item(2), nullptr);
    QCOMPARE(loaded.Item(-1), nullptr);
}

void TestIdentity::loadedPersonsShareRepeatedTexts()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"people.dat"_s);
    {
        TIdentityList persons;
        persons.Add(newPerson("a"_ba, u"Family, Work"_s));
        persons.Add(newPerson("b"_ba, u"Family, Work"_s));
        persons.Add(newPerson("c"_ba, u"Choir"_s));
        persons.Add(newPerson("d"_ba, u"Family, Work"_s));
        persons.SaveToFile(path);
    }
    TIdentityList loaded;
    loaded.LoadFromFile(path);
    QCOMPARE(loaded.Count(), 4);
    TIdentity* first = loaded.Item(0);
    TIdentity* second = loaded.Item(1);
    // One copy for equal texts, none taken for different ones.
    QVERIFY(first->Groups.sharesWith(second->Groups));
    QVERIFY(first->Extra.sharesWith(second->Extra));
    QVERIFY(!loaded.Item(2)->Extra.sharesWith(first->Extra));
    QVERIFY(!loaded.Item(2)->Groups.sharesWith(first->Groups));
    // A change to one person is that person's alone, and its save says so.
    first->Groups = u"Work"_s;
    // The save rewrites the Extra of every person; unchanged persons must not end up with their
    // own copy.
    loaded.SaveToFile(path);
    // The save writes the groups into the option text: unchanged persons keep sharing theirs.
    QVERIFY(second->Extra.sharesWith(loaded.Item(3)->Extra));
    TIdentityList again;
    again.LoadFromFile(path);
    QCOMPARE(again.Item(0)->Groups, u"Work"_s);
    QCOMPARE(again.Item(1)->Groups, u"Family, Work"_s);
}

void TestIdentity::makeRecordKey_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<qint32>("random");
    QTest::addColumn<QByteArray>("key");

    // The rows pin the key's layout: three hex digits for the years after 2000, one for the month,
    // two for the day, then the random number in at least four hex digits; 15 March 2009 with 4660
    // gives 009, 3, 0f, 1234.
    QTest::newRow("15 March 2009") << 2009 << 3 << 15 << 4660 << "00930f1234"_ba;
    QTest::newRow("1 January 2000, random 0") << 2000 << 1 << 1 << 0 << "0001010000"_ba;
    QTest::newRow("largest random") << 2000 << 1 << 1 << 0xFFFFE << "000101ffffe"_ba;
    // Random values are reduced modulo 0xFFFFF, so 0xFFFFF wraps to 0 and 0xFFFFE, the largest,
    // takes five hex digits.
    QTest::newRow("range is FFFFF") << 2000 << 1 << 1 << 0xFFFFF << "0001010000"_ba;
    QTest::newRow("two-digit month") << 2023 << 12 << 31 << 1 << "017c1f0001"_ba;
    QTest::newRow("year 2999") << 2999 << 10 << 9 << 0xABCD << "3e7a09abcd"_ba;
}

void TestIdentity::makeRecordKey()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(qint32, random);
    QFETCH(QByteArray, key);
    // The added 0.75 is a time of day; the key depends only on the date.
    Clock::setNow(DateTime::EncodeDate(year, month, day) + 0.75);
    // The queued value becomes the next random number MakeRecordKey draws.
    Random::queueForTests({random});
    QCOMPARE(MakeRecordKey(), key);
}

void TestIdentity::makeRecordKeyFromRealRandomNumbers()
{
    Clock::setNow(DateTime::EncodeDate(2009, 3, 15));
    // With real random numbers only the date part is fixed; the random part is four or five
    // lowercase hex digits.
    static const QRegularExpression form(u"^00930f[0-9a-f]{4,5}$"_s);
    for (int i = 0; i < 20; ++i) {
        const QString key = QString::fromLatin1(MakeRecordKey());
        QVERIFY2(form.match(key).hasMatch(), qPrintable(key));
    }
}

void TestIdentity::splitGroups_data()
{
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("one") << u"Family"_s << QStringList{u"Family"_s};
    QTest::newRow("three with blanks")
        << u" Family ,Work,  Old friends\t"_s << QStringList{u"Family"_s, u"Work"_s, u"Old friends"_s};
    // Control characters at either end are trimmed like blanks.
    QTest::newRow("control characters trimmed") << u"\r\nA\x01,\tB "_s << QStringList{u"A"_s, u"B"_s};
    QTest::newRow("empty pieces left out") << u"a,, ,b,"_s << QStringList{u"a"_s, u"b"_s};
    // U+00A0 is not trimmed.
    QTest::newRow("no-break space kept") << u"\u00A0A"_s << QStringList{u"\u00A0A"_s};
}

void TestIdentity::splitGroups()
{
    QFETCH(QString, groups);
    QFETCH(QStringList, names);
    QCOMPARE(SplitGroups(groups), names);
}

void TestIdentity::groupsOfPersonsSortedWithoutCaseDuplicates()
{
    TIdentityList persons;
    persons.Add(newPerson("a"_ba, u"Work , family,  Sport "_s));
    persons.Add(newPerson("b"_ba, QString()));
    persons.Add(newPerson("c"_ba, u"WORK,Chess, FAMILY"_s));
    persons.Add(newPerson("d"_ba, u"sport"_s));
    // Names match without case and the first spelling met wins (family, Work and Sport from person
    // a); the result is sorted without case: Chess, family, Sport, Work.
    QCOMPARE(GroupsOfPersons(persons), (QStringList{u"Chess"_s, u"family"_s, u"Sport"_s, u"Work"_s}));
}

void TestIdentity::groupsOfNoPersonsIsEmpty()
{
    TIdentityList persons;
    QVERIFY(GroupsOfPersons(persons).isEmpty());
    // A group text of only commas and blanks yields no names.
    persons.Add(newPerson("a"_ba, u" , "_s));
    QVERIFY(GroupsOfPersons(persons).isEmpty());
}

void TestIdentity::nameHash_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("utf8");

    QTest::newRow("plain") << u"Anna"_s << "Anna"_ba;
    QTest::newRow("trimmed both ends") << u" \t Anna\r\n"_s << "Anna"_ba;
    QTest::newRow("inner blank kept") << u"Anna Maria"_s << "Anna Maria"_ba;
    // The no-break space is not trimmed and is hashed as its two UTF-8 bytes.
    QTest::newRow("no-break space kept") << u"\u00A0Anna"_s << "\xC2\xA0"_ba + "Anna"_ba;
    QTest::newRow("UTF-8 of non-ASCII") << u"Zoë"_s << "Zo\xC3\xAB"_ba;
    QTest::newRow("Cyrillic") << u"Зоя"_s << "\xD0\x97\xD0\xBE\xD1\x8F"_ba;
    QTest::newRow("empty") << u"  "_s << QByteArray();
}

void TestIdentity::nameHash()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, utf8);
    // NameHash is the CRC-32 of the trimmed name in UTF-8, so each row gives the bytes the hash
    // must cover.
    QCOMPARE(NameHash(name), Crc32Text(utf8));
}

void TestIdentity::nameHashOfCheckValue()
{
    // The standard CRC-32 check value, reached through trimming and UTF-8.
    QCOMPARE(NameHash(u"\t123456789 "_s), 0xCBF43926u);
    // An empty name hashes to 0, the CRC-32 of no bytes.
    QCOMPARE(NameHash(QString()), 0u);
}

QTEST_GUILESS_MAIN(TestIdentity)
#include "testIdentity.moc"
