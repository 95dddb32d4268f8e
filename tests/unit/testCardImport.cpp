// vCard files through the contact import's merge: what a phone's or a web address book's export
// adds, what it leaves out and why, and that importing it again changes nothing.

#include "app/unitCardImport.h"
#include "data/unitOptionsList.h"
#include "formats/unitPersonCard.h"
#include "platform/platformCodePage.h"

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
    // Each birthday left out is named with its reason, as the CSV import names them.
    QFETCH(int, withoutYear);
    QFETCH(int, unreadable);
    QCOMPARE(first.Persons.NotTaken.size(), withoutYear + unreadable);
    for (const TNotTakenValue& value : first.Persons.NotTaken) {
        QCOMPARE(value.Column, u"BDAY"_s);
        QVERIFY(!value.Person.isEmpty());
        QCOMPARE(value.Reason, value.Value.startsWith(u"--"_s) ? TNotTakenReason::NoYear : TNotTakenReason::UnknownDate);
    }

    // The same file again adds nobody and changes nothing.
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

    // No year: the person is added without a birthday (the model cannot hold one yet).
    const TIdentity* tom = byName(persons, u"Tom Baker"_s);
    QVERIFY(tom);
    QCOMPARE(tom->Birthday, 0.0);
    QCOMPARE(tom->Sex, qint32(psMale));

    const TIdentity* anna = byName(persons, u"Anna-Lena Müller-Lüdenscheidt von und zu Hohenstein-Ernstthal und Oberlahnstein"_s);
    QVERIFY(anna);
    QCOMPARE(QString(anna->Groups), u"myContacts, Freunde, Kollegen Berlin"_s);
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
