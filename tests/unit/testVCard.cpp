// The vCard reader and writer, and the person ⇄ card mapping, against cards shaped like the
// exports of phones and address books (tests/data/vcard).

#include "formats/unitPersonCard.h"
#include "formats/unitVCard.h"
#include "platform/platformCodePage.h"

#include <QFile>
#include <QStringDecoder>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Reads a file from the vcard folder under PELORA_TEST_DATA. A missing file ends the whole run
// with qFatal instead of failing one row.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(PELORA_TEST_DATA "/vcard/") + name);
    if (!file.open(QIODevice::ReadOnly)) qFatal("fixture %s missing", qPrintable(name));
    return file.readAll();
}

// Joins the raw source lines of every property in card order. This lets two cards be compared line
// for line, including properties the person mapping does not read.
QList<QByteArray> rawLinesOf(const TVCard& card)
{
    QList<QByteArray> lines;
    for (const TVCardProperty& property : card.Properties) lines.append(property.RawLines);
    return lines;
}

} // namespace

class TestVCard : public QObject {
    Q_OBJECT

private slots:
    // Code page 1251 holds for the whole run; the ansiFromWide conversions and the windows-1251
    // card in the 2.1 fixture are read under it.
    void initTestCase() { CodePage::setAnsiCodePage(1251); }

    void readsExports_data();
    void readsExports();
    void parsesDates_data();
    void parsesDates();
    void readsStructure();
    void keepsUnknownPropertiesThroughARoundTrip_data();
    void keepsUnknownPropertiesThroughARoundTrip();
    void writesChangesInPlace();
    void writesNewCardsFoldedAndEscaped();
};

void TestVCard::readsExports_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("birthday"); // yyyy-MM-dd, "--MM-dd" without a year, "text", or empty
    QTest::addColumn<QString>("email");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("sex");
    QTest::addColumn<QString>("anniversary");
    QTest::addColumn<QString>("uid");

    // The expected address is the one marked PREF, not simply the first EMAIL.
    QTest::newRow("2.1 quoted-printable Cyrillic, PREF among e-mails")
        << u"android-2.1.vcf"_s << 0 << u"Иван Петров"_s << u"1980-05-17"_s << u"ivan@work.example.ru"_s
        << QStringList() << int(psUnknown) << QString() << QString();
    QTest::newRow("2.1 windows-1251 N only, 29 February, X-GENDER")
        << u"android-2.1.vcf"_s << 1 << u"Мария Сидорова"_s << u"1976-02-29"_s << u"maria@example.ru"_s
        << QStringList() << int(psFemale) << QString() << QString();
    // A card without a name maps to an empty person: no birthday, address, groups or sex.
    QTest::newRow("2.1 without a name") << u"android-2.1.vcf"_s << 2 << QString() << QString() << QString()
                                        << QStringList() << int(psUnknown) << QString() << QString();
    QTest::newRow("3.0 folded FN, --MMDD, type=pref, escaped comma in CATEGORIES")
        << u"web-3.0.vcf"_s << 0
        << u"Anna-Lena Müller-Lüdenscheidt von und zu Hohenstein-Ernstthal und Oberlahnstein"_s
        << u"--02-14"_s << u"anna.mueller@example.org"_s
        << QStringList{u"myContacts"_s, u"Freunde"_s, u"Kollegen Berlin"_s} << int(psUnknown)
        << u"2005-06-11"_s << u"c1a0a3e4-7d2b-4c55-9a1f-0e9d7f3a2b11"_s;
    QTest::newRow("3.0 N with a middle name, BDAY as text")
        << u"web-3.0.vcf"_s << 1 << u"Jonas Peter Schmidt"_s << u"text"_s << u"jonas@example.de"_s
        << QStringList() << int(psUnknown) << QString() << QString();
    QTest::newRow("3.0 date-time birthday, X-GENDER F")
        << u"web-3.0.vcf"_s << 2 << u"Claire Dubois"_s << u"1988-11-03"_s << QString() << QStringList()
        << int(psFemale) << QString() << QString();
    QTest::newRow("4.0 lowest PREF, GENDER, ANNIVERSARY")
        << u"contacts-4.0.vcf"_s << 0 << u"Sophie Martin"_s << u"1985-05-03"_s << u"sophie@example.fr"_s
        << QStringList{u"Famille"_s} << int(psFemale) << u"2010-09-18"_s
        << u"urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1"_s;
    QTest::newRow("4.0 --MMDD, GENDER with identity text")
        << u"contacts-4.0.vcf"_s << 1 << u"Tom Baker"_s << u"--05-03"_s << u"tom@example.co.uk"_s
        << QStringList() << int(psMale) << QString() << u"urn:uuid:0d7b1c55-2a3e-4a8f-8f11-4a1e2b3c4d5e"_s;
}

void TestVCard::readsExports()
{
    QFETCH(QString, file);
    QFETCH(int, index);
    // Starts at -1, so comparing with 0 shows that ReadVCards wrote the count.
    int damaged = -1;
    const QList<TVCard> cards = ReadVCards(fixture(file), &damaged);
    QCOMPARE(damaged, 0);
    QVERIFY(index < cards.size());
    const TCardPerson person = PersonFromCard(cards.at(index));
    QTEST(person.Name, "name");
    QFETCH(QString, birthday);
    // The birthday column stands for four outcomes. "text" must be Unreadable with a zero date. A
    // leading "--" must be WithoutYear, stored as YearUnknownBirthday of the same month and day.
    // Empty must be None. Anything else must be Taken with exactly that date.
    if (birthday == u"text"_s) {
        QCOMPARE(person.BirthdayState, TCardDateState::Unreadable);
        QCOMPARE(person.Birthday, 0.0);
    } else if (birthday.startsWith(u"--"_s)) {
        QCOMPARE(person.BirthdayState, TCardDateState::WithoutYear);
        QCOMPARE(person.Birthday, YearUnknownBirthday(person.BirthdayDate.Month, person.BirthdayDate.Day));
        // Rebuilds the --MM-dd form from the parsed month and day, zero-padded to two digits, and
        // compares it with the row.
        QCOMPARE(u"--%1-%2"_s.arg(person.BirthdayDate.Month, 2, 10, QChar(u'0')).arg(person.BirthdayDate.Day, 2, 10, QChar(u'0')),
                 birthday);
    } else if (birthday.isEmpty()) {
        QCOMPARE(person.BirthdayState, TCardDateState::None);
    } else {
        QCOMPARE(person.BirthdayState, TCardDateState::Taken);
        QCOMPARE(DateTime::ToQDate(person.Birthday).toString(Qt::ISODate), birthday);
    }
    QTEST(person.Email, "email");
    QTEST(person.Groups, "groups");
    QTEST(int(person.Sex), "sex");
    QFETCH(QString, anniversary);
    // A zero Anniversary counts as none and is compared as an empty string.
    QCOMPARE(person.Anniversary ? DateTime::ToQDate(person.Anniversary).toString(Qt::ISODate) : QString(), anniversary);
    QTEST(person.Uid, "uid");
}

void TestVCard::parsesDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::newRow("basic") << u"19800517"_s << 1980 << 5 << 17;
    QTest::newRow("extended") << u"1980-05-17"_s << 1980 << 5 << 17;
    // Without a year, Year is 0 while month and day are kept. 29 February is accepted in this
    // form.
    QTest::newRow("4.0 without year") << u"--0214"_s << 0 << 2 << 14;
    QTest::newRow("3.0 without year") << u"--02-14"_s << 0 << 2 << 14;
    QTest::newRow("29 February without year") << u"--0229"_s << 0 << 2 << 29;
    // A time part after T is ignored and the date is kept.
    QTest::newRow("with a time") << u"19800517T103000Z"_s << 1980 << 5 << 17;
    // An invalid date gives 0 in all three fields, for example 29 February of the common year
    // 1981.
    QTest::newRow("29 February of a common year") << u"19810229"_s << 0 << 0 << 0;
    QTest::newRow("month 13") << u"1980-13-01"_s << 0 << 0 << 0;
    // "---14" carries a day alone and is rejected like any unreadable text.
    QTest::newRow("a day alone") << u"---14"_s << 0 << 0 << 0;
    QTest::newRow("text") << u"circa 1990"_s << 0 << 0 << 0;
}

void TestVCard::parsesDates()
{
    QFETCH(QString, text);
    const TVCardDate date = ParseVCardDate(text);
    QTEST(date.Year, "year");
    QTEST(date.Month, "month");
    QTEST(date.Day, "day");
}

void TestVCard::readsStructure()
{
    // Folded lines (space and tab), a group, quoted parameter values with ":" and ",", LF only,
    // text before and between cards, and a last card without its END.
    const QByteArray text = "junk before\n"
                            "BEGIN:VCARD\nVERSION:3.0\nFN:Long\n  Name\nNOTE:a\n\tb\n"
                            "item1.URL;TYPE=\"x:y,z\";TYPE=home:http://example.org/a;b\n"
                            "END:VCARD\n\nBEGIN:VCARD\nVERSION:4.0\nFN:Second\nEND:VCARD\n"
                            "BEGIN:VCARD\nFN:Lost\n";
    int damaged = 0;
    const QList<TVCard> cards = ReadVCards(text, &damaged);
    // Only two cards come back: the last one, lacking END, is dropped, and one damaged card is
    // reported.
    QCOMPARE(cards.size(), 2);
    QCOMPARE(damaged, 1);
    QCOMPARE(cards.at(0).Version, "3.0");
    // Unfolding removes the line break and one leading space or tab. "Long" plus "  Name"
    // therefore keeps one space, and "a" plus a tab and "b" gives "ab".
    QCOMPARE(cards.at(0).find("FN")->text(), u"Long Name"_s);
    QCOMPARE(cards.at(0).find("NOTE")->text(), u"ab"_s);
    const TVCardProperty* url = cards.at(0).find("URL");
    QVERIFY(url);
    QCOMPARE(url->Group, "item1");
    // Quoted parameter values keep their ':' and ',', and repeated TYPE parameters are collected
    // in order.
    QCOMPARE(url->parameterValues("TYPE"), (QStringList{u"x:y,z"_s, u"home"_s}));
    // The value starts after the first ':' outside quotes and is kept raw, ';' included.
    QCOMPARE(url->Value, u"http://example.org/a;b"_s);
    QCOMPARE(cards.at(1).find("FN")->text(), u"Second"_s);
    // A UTF-8 byte order mark and blank lines may come before BEGIN:VCARD, which matches in any
    // letter case. Other text first means the input is not taken for a vCard.
    QVERIFY(LooksLikeVCard("\xEF\xBB\xBF\r\n\r\nbegin:vcard\r\n"));
    QVERIFY(!LooksLikeVCard("Name,Birthday\r\nBEGIN:VCARD\r\n"));

    // The quoted-printable note continues over its soft line breaks; the photo's folded lines
    // and its closing blank line belong to the photo.
    const QList<TVCard> android = ReadVCards(fixture(u"android-2.1.vcf"_s));
    QCOMPARE(android.first().find("NOTE")->text(), u"Коллега по работе, звонить после обеда; любит чай"_s);
    QVERIFY(android.first().find("PHOTO")->Value.endsWith(u"AREA"_s));
    // parts splits the value on ';' and value(1) is the second field.
    QCOMPARE(android.first().find("X-ANDROID-CUSTOM")->parts(u';').value(1), u"Ваня"_s);
}

void TestVCard::keepsUnknownPropertiesThroughARoundTrip_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("2.1") << u"android-2.1.vcf"_s;
    QTest::newRow("3.0") << u"web-3.0.vcf"_s;
    QTest::newRow("4.0") << u"contacts-4.0.vcf"_s;
}

void TestVCard::keepsUnknownPropertiesThroughARoundTrip()
{
    // A person taken from each card and written back unchanged gives the card's own lines back,
    // in their order; only a missing UID is added.
    QFETCH(QString, file);
    const QList<TVCard> cards = ReadVCards(fixture(file));
    QVERIFY(!cards.isEmpty());
    for (const TVCard& card : cards) {
        const TCardPerson read = PersonFromCard(card);
        TIdentity person;
        person.Name = "00c0517abcd";
        person.DisplayName = read.Name;
        person.Birthday = read.Birthday;
        person.setYearUnknown(read.BirthdayState == TCardDateState::WithoutYear);
        person.Sex = read.Sex;
        person.Email = CodePage::ansiFromWide(read.Email);
        person.Groups = read.Groups.join(u", "_s);
        // The anniversary is stored in PrivateDates under id 143, the id CardFromPerson is given
        // below, with the date as a whole number.
        if (read.Anniversary) person.PrivateDates = "143=+|" + QByteArray::number(qint64(read.Anniversary)) + "\r\n";
        if (read.Name.isEmpty()) continue; // nothing a person could hold
        // With the source card passed in, the result keeps that card's version and lines instead
        // of starting a new card.
        const TVCard written = CardFromPerson(person, "143", &card);
        const QList<TVCard> reread = ReadVCards(WriteVCard(written));
        QCOMPARE(reread.size(), 1);
        QCOMPARE(reread.first().Version, card.Version);
        QList<QByteArray> expected = rawLinesOf(card);
        // The only line a card can gain is a UID, added at the end from PersonCardUid when the
        // card had none.
        if (!card.find("UID")) expected.append("UID:" + PersonCardUid(person).toUtf8());
        QCOMPARE(rawLinesOf(reread.first()), expected);
    }
}

void TestVCard::writesChangesInPlace()
{
    // Changed fields replace their own properties; the phone numbers, address, note, photo and
    // other programs' properties stay as they were, in their order.
    const TVCard card = ReadVCards(fixture(u"web-3.0.vcf"_s)).first();
    TIdentity person;
    person.Name = "00c0517abcd";
    person.DisplayName = u"Anna Müller"_s;
    person.Birthday = DateTime::EncodeDate(1979, 2, 14);
    person.Sex = psFemale;
    person.Email = "anna@new.example";
    person.Groups = u"Freunde, Chor"_s;
    const TVCard written = CardFromPerson(person, "143", &card);
    const TVCard reread = ReadVCards(WriteVCard(written)).first();

    const TCardPerson back = PersonFromCard(reread);
    QCOMPARE(back.Name, u"Anna Müller"_s);
    QCOMPARE(back.Birthday, person.Birthday);
    QCOMPARE(back.Email, u"anna@new.example"_s);
    QCOMPARE(back.Groups, (QStringList{u"Freunde"_s, u"Chor"_s}));
    QCOMPARE(back.Sex, qint32(psFemale));
    QCOMPARE(back.AnniversaryState, TCardDateState::None); // the person has no anniversary now

    QList<QByteArray> names;
    for (const TVCardProperty& property : reread.Properties) names.append(property.Name);
    // Properties keep their places in the card, and both EMAIL properties survive, one of them
    // replaced.
    QCOMPARE(names, (QList<QByteArray>{"FN", "N", "BDAY", "EMAIL", "EMAIL", "X-ABLABEL", "TEL", "ADR",
                                       "CATEGORIES", "NOTE", "UID", "X-GENDER"}));
    // The replaced address kept its group and parameters; the other one is untouched.
    const QList<const TVCardProperty*> emails = reread.findAll("EMAIL");
    // The first, non-preferred address keeps its exact raw line.
    QCOMPARE(emails.at(0)->RawLines, "item1.EMAIL;TYPE=INTERNET:anna@example.de");
    QCOMPARE(emails.at(1)->Group, "item2");
    // The preferred address took the new value and still carries its preference.
    QVERIFY(emails.at(1)->isPreferred());
    // N stays as in the card even though the display name changed.
    for (const char* name : {"TEL", "ADR", "NOTE", "UID", "X-ABLABEL", "N"})
        QCOMPARE(reread.find(name)->RawLines, card.find(name)->RawLines);
}

void TestVCard::writesNewCardsFoldedAndEscaped()
{
    TIdentity person;
    person.Name = "00c0517abcd";
    // The name contains ';', ',', a backslash and a line break, all of which must be escaped, and
    // is long enough to need folding.
    person.DisplayName = u"Долгое имя; с запятой, обратной \\ чертой и\nпереносом — очень длинное, длиннее строки"_s;
    person.Birthday = DateTime::EncodeDate(1980, 2, 29);
    person.Sex = psMale;
    person.PrivateDates = "143=+|" + QByteArray::number(qint64(DateTime::EncodeDate(2004, 8, 1))) + "\r\n";
    // Without a source card, a new 4.0 card is built.
    const QByteArray bytes = WriteVCard(CardFromPerson(person, "143"));

    QVERIFY(bytes.startsWith("BEGIN:VCARD\r\nVERSION:4.0\r\n"));
    QVERIFY(bytes.endsWith("END:VCARD\r\n"));
    // Every LF belongs to a CR LF and no blank line appears.
    QVERIFY(!bytes.contains("\n\n") && bytes.count('\n') == bytes.count("\r\n"));
    for (const QByteArray& line : bytes.split('\n')) {
        QVERIFY2(line.size() <= 76, line.constData()); // 75 octets and the CR
        // A stateless decoder checks each physical line alone, so the check passes only if folds
        // fall between UTF-8 characters.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        (void)utf8(line);
        QVERIFY2(!utf8.hasError(), "a fold split a UTF-8 character");
    }
    const TVCard card = ReadVCards(bytes).first();
    const TCardPerson back = PersonFromCard(card);
    QCOMPARE(back.Name, QString(person.DisplayName));
    // A full date is written in basic form as yyyyMMdd, and 29 February of the leap year 1980 is
    // kept.
    QCOMPARE(card.find("BDAY")->Value, u"19800229"_s);
    QCOMPARE(back.Sex, qint32(psMale));
    QCOMPARE(DateTime::ToQDate(back.Anniversary), QDate(2004, 8, 1));
    QCOMPARE(back.Uid, PersonCardUid(person));
    QVERIFY(back.Uid.startsWith(u"urn:uuid:"_s));
    // The same person gives the same UID every time.
    QCOMPARE(PersonCardUid(person), PersonFromCard(ReadVCards(WriteVCard(CardFromPerson(person, "143"))).first()).Uid);

    // A 2.1 card names the character set of the 8-bit text written into it.
    TVCard old = ReadVCards(fixture(u"android-2.1.vcf"_s)).at(1);
    person.DisplayName = u"Мария Петровна Сидорова"_s;
    const TVCard changed = CardFromPerson(person, "143", &old);
    // Changing FN in a 2.1 card adds CHARSET=UTF-8 to that property, so the 8-bit bytes are read
    // back as UTF-8.
    QCOMPARE(changed.find("FN")->parameterValues("CHARSET"), QStringList{u"UTF-8"_s});
    QCOMPARE(PersonFromCard(ReadVCards(WriteVCard(changed)).first()).Name, u"Мария Петровна Сидорова"_s);
}

QTEST_GUILESS_MAIN(TestVCard)
#include "testVCard.moc"
