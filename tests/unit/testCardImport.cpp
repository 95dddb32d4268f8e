// vCard files through the contact import's merge: what a phone's or a web address book's export
// adds, what it leaves out and why, and that importing it again changes nothing.

#include "app/unitCardImport.h"
#include "data/unitOptionsList.h"
#include "formats/unitPersonCard.h"
#include "platform/platformCodePage.h"
#include "support/testSupport.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(PELORA_TEST_DATA "/vcard/") + name);
    if (!file.open(QIODevice::ReadOnly)) qFatal("fixture %s missing", qPrintable(name));
    return file.readAll();
}

TIdentity* byName(const TIdentityList& persons, const QString& name)
{
    for (int i = 0; i < persons.Count(); ++i)
        if (QString(persons.Item(i)->DisplayName) == name) return persons.Item(i);
    return nullptr;
}

const QByteArray kAnniversary = "143";

} // namespace

class TestCardImport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { CodePage::setAnsiCodePage(1251); }

    void importsExports_data();
    void importsExports();
    void mapsFieldsOntoPersons();
    void matchesByUidThenByName();
    void yearlessCardsWithoutUidMatchByName_data();
    void yearlessCardsWithoutUidMatchByName();
    void choosesTheReaderByContent();
};

void TestCardImport::importsExports_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("withoutYear");
    QTest::addColumn<int>("unreadable");
    QTest::newRow("2.1") << u"android-2.1.vcf"_s << 2 << 1 << 0 << 0;
    QTest::newRow("3.0") << u"web-3.0.vcf"_s << 3 << 0 << 1 << 1;
    QTest::newRow("4.0") << u"contacts-4.0.vcf"_s << 2 << 0 << 1 << 0;
}

void TestCardImport::importsExports()
{
    QFETCH(QString, file);
    TIdentityList persons;
    const TContactFileCounts first = ImportContactFile(persons, fixture(file), kAnniversary);
    QVERIFY(first.VCard);
    QTEST(first.Persons.Added, "added");
    QTEST(first.Persons.Skipped, "skipped");
    QTEST(first.BirthdaysWithoutYear, "withoutYear");
    QTEST(first.BirthdaysUnreadable, "unreadable");
    QCOMPARE(first.Persons.Updated, 0);
    QCOMPARE(persons.Count(), first.Persons.Added);
    // Birthdays without a year are kept with the year unknown; each one left out is named with
    // its reason, as the CSV import names them.
    QFETCH(int, withoutYear);
    QFETCH(int, unreadable);
    int yearless = 0;
    for (int i = 0; i < persons.Count(); ++i) yearless += persons.Item(i)->yearUnknown() ? 1 : 0;
    QCOMPARE(yearless, withoutYear);
    QCOMPARE(first.Persons.NotTaken.size(), unreadable);
    for (const TNotTakenValue& value : first.Persons.NotTaken) {
        QCOMPARE(value.Column, u"BDAY"_s);
        QVERIFY(!value.Person.isEmpty());
        QCOMPARE(value.Reason, TNotTakenReason::UnknownDate);
    }

    // Saved and read back, then the same file again: it adds nobody and changes nothing.
    for (int i = 0; i < persons.Count(); ++i) {
        TIdentity loaded;
        TestSupport::loadInto(loaded, TestSupport::saved(*persons.Item(i)));
        persons.Item(i)->Assign(&loaded);
    }
    const TContactFileCounts again = ImportContactFile(persons, fixture(file), kAnniversary);
    QCOMPARE(again.Persons.Added, 0);
    QCOMPARE(again.Persons.Updated, 0);
    QCOMPARE(again.Persons.Unchanged, first.Persons.Added);
    QCOMPARE(persons.Count(), first.Persons.Added);
}

void TestCardImport::mapsFieldsOntoPersons()
{
    TIdentityList persons;
    ImportContactFile(persons, fixture(u"contacts-4.0.vcf"_s), kAnniversary);
    ImportContactFile(persons, fixture(u"web-3.0.vcf"_s), kAnniversary);
    ImportContactFile(persons, fixture(u"android-2.1.vcf"_s), kAnniversary);

    const TIdentity* sophie = byName(persons, u"Sophie Martin"_s);
    QVERIFY(sophie);
    QCOMPARE(DateTime::ToQDate(sophie->Birthday), QDate(1985, 5, 3));
    QCOMPARE(sophie->Sex, qint32(psFemale));
    QCOMPARE(sophie->Email, "sophie@example.fr");
    QCOMPARE(QString(sophie->Groups), u"Famille"_s);
    TStringList dates;
    dates.SetText(sophie->PrivateDates);
    QCOMPARE(GetOption(dates, kAnniversary), "+|" + QByteArray::number(qint64(DateTime::EncodeDate(2010, 9, 18))));
    QCOMPARE(GetOptionFromText(sophie->Extra, kCardUidKey), "urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1");

    // No year: day and month are kept with the year unknown.
    const TIdentity* tom = byName(persons, u"Tom Baker"_s);
    QVERIFY(tom);
    QCOMPARE(DateTime::ToQDate(tom->Birthday), QDate(kYearUnknownYear, 5, 3));
    QVERIFY(tom->yearUnknown());
    QCOMPARE(tom->Sex, qint32(psMale));

    const TIdentity* anna = byName(persons, u"Anna-Lena Müller-Lüdenscheidt von und zu Hohenstein-Ernstthal und Oberlahnstein"_s);
    QVERIFY(anna);
    QCOMPARE(QString(anna->Groups), u"myContacts, Freunde, Kollegen Berlin"_s);
    QCOMPARE(DateTime::ToQDate(anna->Birthday), QDate(kYearUnknownYear, 2, 14));
    QVERIFY(anna->yearUnknown());
    QCOMPARE(anna->Sex, qint32(psUnknown));

    const TIdentity* ivan = byName(persons, u"Иван Петров"_s);
    QVERIFY(ivan);
    QCOMPARE(DateTime::ToQDate(ivan->Birthday), QDate(1980, 5, 17));
    QCOMPARE(ivan->Email, "ivan@work.example.ru");
    QVERIFY(GetOptionFromText(ivan->Extra, kCardUidKey).isEmpty());
    const TIdentity* maria = byName(persons, u"Мария Сидорова"_s);
    QVERIFY(maria);
    QCOMPARE(DateTime::ToQDate(maria->Birthday), QDate(1976, 2, 29));

    // Without the private holiday in the calendar the anniversary is counted, not taken.
    TIdentityList others;
    const TContactFileCounts counts = ImportContactFile(others, fixture(u"contacts-4.0.vcf"_s), QByteArray());
    QCOMPARE(counts.AnniversariesNotTaken, 1);
    QVERIFY(byName(others, u"Sophie Martin"_s)->PrivateDates.isEmpty());
}

// Cards without a UID, as phones export them, are found again by name; their year-less
// birthdays in every form vCard allows are kept, and the card written back says the same.
void TestCardImport::yearlessCardsWithoutUidMatchByName_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QDate>("birthday");
    QTest::addColumn<QString>("written"); // BDAY of the card made from the person
    QTest::newRow("3.0 basic") << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Eva\r\nBDAY:--0214\r\nEND:VCARD\r\n"_ba
                               << QDate(kYearUnknownYear, 2, 14) << u"--0214"_s;
    QTest::newRow("4.0 extended, 29 February")
        << "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Eva\r\nBDAY:--02-29\r\nEND:VCARD\r\n"_ba
        << QDate(kYearUnknownYear, 2, 29) << u"--02-29"_s;
    QTest::newRow("Apple's placeholder year")
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Eva\r\nBDAY;X-APPLE-OMIT-YEAR=1604:1604-05-17\r\nEND:VCARD\r\n"_ba
        << QDate(kYearUnknownYear, 5, 17) << u"1604-05-17"_s;
}

void TestCardImport::yearlessCardsWithoutUidMatchByName()
{
    QFETCH(QByteArray, card);
    QFETCH(QDate, birthday);
    QFETCH(QString, written);
    TIdentityList persons;
    const TContactFileCounts first = ImportContactFile(persons, card, kAnniversary);
    QCOMPARE(first.Persons.Added, 1);
    QCOMPARE(first.BirthdaysWithoutYear, 1);
    QVERIFY(first.Persons.NotTaken.isEmpty());
    TIdentity* eva = persons.Item(0);
    QCOMPARE(DateTime::ToQDate(eva->Birthday), birthday);
    QVERIFY(eva->yearUnknown());
    // The card the person came from keeps its own form; a new card says month and day alone.
    const TVCard base = ReadVCards(card).value(0);
    QCOMPARE(CardFromPerson(*eva, kAnniversary, &base).find("BDAY")->text(), written);
    QCOMPARE(CardFromPerson(*eva, kAnniversary).find("BDAY")->text(), DateTime::ToQDate(eva->Birthday).toString(u"--MMdd"_s));

    TIdentity loaded;
    TestSupport::loadInto(loaded, TestSupport::saved(*eva));
    eva->Assign(&loaded);
    const TContactFileCounts again = ImportContactFile(persons, card, kAnniversary);
    QCOMPARE(persons.Count(), 1);
    QCOMPARE(again.Persons.Added, 0);
    QCOMPARE(again.Persons.Updated, 0);
    QCOMPARE(again.Persons.Unchanged, 1);
    QVERIFY(persons.Item(0)->yearUnknown());
}

void TestCardImport::matchesByUidThenByName()
{
    TIdentityList persons;
    ImportContactFile(persons, fixture(u"contacts-4.0.vcf"_s), kAnniversary);
    const QByteArray sophieKey = byName(persons, u"Sophie Martin"_s)->Name;

    // Renamed on the phone: the UID finds her, the name follows.
    QByteArray renamed = fixture(u"contacts-4.0.vcf"_s);
    renamed.replace("FN:Sophie Martin", "FN:Sophie Martin-Leroy");
    TContactFileCounts counts = ImportContactFile(persons, renamed, kAnniversary);
    QCOMPARE(counts.Persons.Added, 0);
    QCOMPARE(counts.Persons.Updated, 1);
    QCOMPARE(persons.Count(), 2);
    QCOMPARE(byName(persons, u"Sophie Martin-Leroy"_s)->Name, sophieKey);

    // A card without a UID updates the person of its name, as a CSV line does.
    TIdentity* claire = new TIdentity();
    claire->Name = "00c0101aaaa";
    claire->DisplayName = u"Claire Dubois"_s;
    claire->Sex = psUnknown;
    persons.Add(claire);
    counts = ImportContactFile(persons, fixture(u"web-3.0.vcf"_s), kAnniversary);
    QCOMPARE(counts.Persons.Added, 2);
    QCOMPARE(counts.Persons.Updated, 1);
    QCOMPARE(byName(persons, u"Claire Dubois"_s), claire);
    QCOMPARE(DateTime::ToQDate(claire->Birthday), QDate(1988, 11, 3));
    QCOMPARE(claire->Sex, qint32(psFemale));
}

void TestCardImport::choosesTheReaderByContent()
{
    TIdentityList persons;
    const TContactFileCounts csv = ImportContactFile(persons, "Name,E-mail\r\nEva Berg,eva@example.se\r\n", kAnniversary);
    QVERIFY(!csv.VCard);
    QCOMPARE(csv.Persons.Added, 1);
    // The card of the same name updates the person the CSV line made.
    const TContactFileCounts card = ImportContactFile(
        persons, "\xEF\xBB\xBF" "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Eva Berg\r\nBDAY:1990-01-02\r\nEND:VCARD\r\n", kAnniversary);
    QVERIFY(card.VCard);
    QCOMPARE(card.Persons.Updated, 1);
    QCOMPARE(persons.Count(), 1);
    QCOMPARE(persons.Item(0)->Email, "eva@example.se");
    QCOMPARE(DateTime::ToQDate(persons.Item(0)->Birthday), QDate(1990, 1, 2));
}

QTEST_GUILESS_MAIN(TestCardImport)
#include "testCardImport.moc"
