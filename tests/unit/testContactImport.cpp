// Contact import: the separator and field rules, the encodings, the column names of common
// address-book exports, and the merge into the person list.

#include "app/unitContactImport.h"
#include "data/unitOptionsList.h"
#include "infra/unitUserText.h"
#include "platform/platformCodePage.h"
#include "support/testSupport.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

// Registers the reason enum as a metatype so that birthdays_data can add it as a column and
// birthdays can QFETCH it.
Q_DECLARE_METATYPE(TNotTakenReason)

namespace {

// Builds the path as "import/" plus the file name, so each test names only the file, e.g.
// "google.csv" becomes "import/google.csv".
QByteArray importFixture(const char* name)
{
    return TestSupport::fixture((QByteArray("import/") + name).constData());
}

// Reads back the raw text an imported column left in the person's Extra field under its header
// name. The tests use it to check that values are kept as written, even when they were also mapped
// to a field.
QString extraValue(const TIdentity& person, const QString& name)
{
    return UserText::ReadFromText(person.Extra, name);
}

// Turns the stored Birthday number into a QDate, so that the tests can compare it against plain
// dates such as QDate(1990, 2, 1).
QDate birthday(const TIdentity& person) { return DateTime::ToQDate(person.Birthday); }

// The two locales read numeric dates in opposite orders (day.month versus month/day). The birthday
// rows use them to show which reading wins when the text alone allows either.
const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kUS(QLocale::English, QLocale::UnitedStates);

} // namespace

// Most checks come in pairs: a _data slot adds named rows, and the slot of the same name fetches
// and checks them. The remaining slots import whole files into a fresh TIdentityList and inspect
// the persons and counts.
class TestContactImport : public QObject {
    Q_OBJECT

private slots:
    // The rows pin down the choice rule. The separator seen most often in the header wins, so two
    // tabs beat one semicolon. A tab must appear strictly more often than a comma, so a tie goes
    // to the comma. An empty header also falls back to the comma.
    void separatorFromHeader_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QChar>("separator");
        QTest::newRow("commas") << u"a,b,c"_s << QChar(u',');
        QTest::newRow("semicolons") << u"a;b;c"_s << QChar(u';');
        QTest::newRow("two tabs, one semicolon") << u"a\tb\tc;d"_s << QChar(u'\t');
        QTest::newRow("tab no more often than comma") << u"a\tb,c"_s << QChar(u',');
        QTest::newRow("empty") << QString() << QChar(u',');
    }
    void separatorFromHeader()
    {
        QFETCH(QString, header);
        QFETCH(QChar, separator);
        QCOMPARE(ChooseSeparator(header), separator);
    }

    // Unquoted fields are trimmed, and both CR LF and LF end a record. Quotes protect separators
    // and line breaks, and a doubled quote inside quotes stands for one quote. A quote inside an
    // unquoted field is kept as a plain character. Blank lines give no record, and an empty quoted
    // field comes back as a null QString.
    void quotedFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("records");
        QTest::newRow("plain, trimmed") << u" a , b \r\nc,d"_s << QList<QStringList>{{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
        QTest::newRow("separator and line break inside quotes")
            << u"\"x, y\",\"line 1\nline 2\"\n"_s << QList<QStringList>{{u"x, y"_s, u"line 1\nline 2"_s}};
        QTest::newRow("doubled quote") << u"\"say \"\"hi\"\"\",b"_s << QList<QStringList>{{u"say \"hi\""_s, u"b"_s}};
        QTest::newRow("quote inside unquoted text") << u"5\" disk,b"_s << QList<QStringList>{{u"5\" disk"_s, u"b"_s}};
        QTest::newRow("empty lines give no record") << u"a\r\n\r\n\nb"_s << QList<QStringList>{{u"a"_s}, {u"b"_s}};
        QTest::newRow("empty quoted field") << u"\"\",b"_s << QList<QStringList>{{QString(), u"b"_s}};
    }
    // The separator is passed in explicitly, so this checks the splitting alone, apart from
    // ChooseSeparator.
    void quotedFields()
    {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, records);
        QCOMPARE(SplitDelimitedText(text, u','), records);
    }

    // The UTF-16 rows are built by hand from the QChar units, so the emoji goes in as its two
    // surrogate units. Only the byte-order mark tells DecodeImportText which order to use.
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString sample = u"Jürgen Ольга 😀"_s;
        QTest::newRow("UTF-8") << sample.toUtf8() << sample;
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + sample.toUtf8() << sample;
        QByteArray le("\xFF\xFE");
        // Low byte first after FF FE; the big-endian loop below swaps the two bytes and starts
        // with FE FF.
        for (QChar c : sample) le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        QTest::newRow("UTF-16 LE with BOM") << le << sample;
        QByteArray be("\xFE\xFF");
        for (QChar c : sample) be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        QTest::newRow("UTF-16 BE with BOM") << be << sample;
        // Not UTF-8: read in the ANSI code page (1252 in the tests).
        QTest::newRow("ANSI") << QByteArray("J\xFCrgen") << u"Jürgen"_s;
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeImportText(bytes), text);
    }

    // A header is matched in lower case with blanks and dashes dropped but underscores kept. For
    // example, "E-mail 1 - Value" loses its blanks and dashes to become "email1value".
    void matchNames_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("match");
        QTest::newRow("blank") << u"First Name"_s << u"firstname"_s;
        QTest::newRow("dash") << u"first-name"_s << u"firstname"_s;
        QTest::newRow("upper") << u"FIRSTNAME"_s << u"firstname"_s;
        QTest::newRow("underscore stays") << u"first_name"_s << u"first_name"_s;
        QTest::newRow("numbered e-mail") << u"E-mail 1 - Value"_s << u"email1value"_s;
    }
    void matchNames()
    {
        QFETCH(QString, header);
        QFETCH(QString, match);
        QCOMPARE(ImportMatchName(header), match);
    }

    // The classic unquoted example with a day.month.year birthday.
    void semicolonFileWithLocalDate()
    {
        TIdentityList persons;
        // The German locale lets the birthday text "01.02.1990" be read as day.month.year, giving
        // 1 February 1990.
        const TImportCounts counts = ImportContacts(persons, importFixture("semicolons.csv"), kGerman);
        QCOMPARE(counts.Added, 1);
        QCOMPARE(persons.Count(), 1);
        const TIdentity& anna = *persons.Item(0);
        QCOMPARE(anna.DisplayName, u"Anna Berg"_s);
        QCOMPARE(anna.Email, QByteArray("anna@example.org"));
        QCOMPARE(birthday(anna), QDate(1990, 2, 1));
        // No gender is read for this person, so Sex stays at psUnknown.
        QCOMPARE(anna.Sex, qint32(psUnknown));
        // Name holds the person's key, which the import fills in even though the file has no key
        // column.
        QVERIFY(!anna.Name.isEmpty());
        // Every column's text is also kept in Extra under its own header, including those mapped
        // to fields. For example, the birthday stays "01.02.1990" there while Birthday holds the
        // date.
        for (const auto& [header, value] : {std::pair{u"First Name"_s, u"Anna"_s}, {u"Last Name"_s, u"Berg"_s},
                                            {u"E-mail Address"_s, u"anna@example.org"_s},
                                            {u"Birthday"_s, u"01.02.1990"_s}})
            QCOMPARE(extraValue(anna, header), value);
    }

    void secondImportChangesNothing()
    {
        TIdentityList persons;
        ImportContacts(persons, importFixture("google.csv"), kGerman);
        // The key is taken before the second run, so the test can show that matching reuses the
        // existing person instead of making a new one.
        const QByteArray firstKey = persons.Item(0)->Name;
        const TImportCounts again = ImportContacts(persons, importFixture("google.csv"), kGerman);
        QCOMPARE(persons.Count(), 2);
        QCOMPARE(again.Added, 0);
        QCOMPARE(again.Updated, 0);
        QCOMPARE(again.Unchanged, 2);
        QCOMPARE(persons.Item(0)->Name, firstKey);
        // Names differ in letter case: another person.
        ImportContacts(persons, "Name\nJÜRGEN MÜLLER\n", kGerman);
        QCOMPARE(persons.Count(), 3);
    }

    // Quoted fields, a BOM, Cyrillic and umlauts, groups with system labels, an ISO birthday.
    void quotedUtf8Export()
    {
        TIdentityList persons;
        // The C locale is enough here because the birthdays in this file are ISO dates, which are
        // read the same way under any locale.
        const TImportCounts counts = ImportContacts(persons, importFixture("google.csv"), QLocale::c());
        QCOMPARE(counts.Added, 2);
        const TIdentity& juergen = *persons.Item(0);
        QCOMPARE(juergen.DisplayName, u"Jürgen Müller"_s);
        QCOMPARE(birthday(juergen), QDate(1985, 7, 14));
        QCOMPARE(juergen.Sex, qint32(psMale));
        QCOMPARE(juergen.Email, QByteArray("juergen@example.de"));
        // Groups is stored as one text, with several groups joined by a comma and a blank, as
        // Olga's "family, work" shows.
        QCOMPARE(juergen.Groups, u"family"_s);
        QCOMPARE(extraValue(juergen, u"Notes"_s), u"likes \"quotes\", commas\nand lines"_s);
        const TIdentity& olga = *persons.Item(1);
        QCOMPARE(olga.DisplayName, u"Ольга Иванова"_s);
        QCOMPARE(olga.Sex, qint32(psFemale));
        QCOMPARE(birthday(olga), QDate(1979, 3, 8));
        QCOMPARE(olga.Groups, u"family, work"_s);
    }

    void utf16TabExportWithDateColumns()
    {
        TIdentityList persons;
        // This fixture needs both the UTF-16 decoding and the tab separator to give the one person
        // below.
        ImportContacts(persons, importFixture("thunderbird.txt"), QLocale::c());
        QCOMPARE(persons.Count(), 1);
        const TIdentity& zoe = *persons.Item(0);
        QCOMPARE(zoe.DisplayName, u"Zoë Lefèvre"_s);
        QCOMPARE(zoe.Email, QByteArray("zoe@example.fr"));
        QCOMPARE(birthday(zoe), QDate(1992, 11, 5));
        QCOMPARE(zoe.Groups, u"friends"_s);
    }

    // The rows show the field rules. A Full Name column beats a Name column. Gender accepts F,
    // Female and m, in either letter case, while W stays unknown. A line with an empty name adds
    // nobody. Fields beyond the header are left out, and a file holding only the header line adds
    // no persons.
    void fieldRules_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("sexes");
        QTest::newRow("full name wins over name") << QByteArray("Name,Full Name\nAnn,Ann Lee\n") << QStringList{u"Ann Lee"_s} << QList<int>{psUnknown};
        QTest::newRow("gender letters") << QByteArray("Name,Gender\nA,F\nB,Female\nC,W\nD,m\n")
                                        << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s}
                                        << QList<int>{psFemale, psFemale, psUnknown, psMale};
        QTest::newRow("line without a name is skipped")
            << QByteArray("Name,E-mail\nA,a@x\n,b@x\n") << QStringList{u"A"_s} << QList<int>{psUnknown};
        QTest::newRow("extra fields are left out") << QByteArray("Name,Sex\nA,f,surplus,more\nB,m\n")
                                                   << QStringList{u"A"_s, u"B"_s} << QList<int>{psFemale, psMale};
        QTest::newRow("one line only") << QByteArray("Name,Sex\n") << QStringList{} << QList<int>{};
    }
    // Persons are compared by index, which relies on the import appending them in file order.
    void fieldRules()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, sexes);
        TIdentityList persons;
        ImportContacts(persons, file, QLocale::c());
        QCOMPARE(persons.Count(), names.size());
        for (int i = 0; i < persons.Count(); ++i) {
            QCOMPARE(persons.Item(i)->DisplayName, names.at(i));
            QCOMPARE(persons.Item(i)->Sex, sexes.at(i));
        }
    }

    // Birthdays in the forms address books write; one without a year is kept with the year
    // unknown; one that is not taken is named with its reason and leaves the person's birthday as
    // it was. Importing the same lines again, after a save, changes nobody.
    void birthdays_data()
    {
        // The rows show how dates are read. A locale's own order is tried, but a number above 12
        // settles the order by itself: "12/24/1990" under German and "17.05.1990" under US. When
        // both parts could be a month, as in "03/04/1990", the date is ambiguous. Year-less forms
        // "--05-17" and "--0517" keep the day, including 29 February. A year of 1604 also means
        // the year is unknown, while 1904 is taken as a real year.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("taken"); // none: not taken
        QTest::addColumn<bool>("yearUnknown");
        QTest::addColumn<TNotTakenReason>("reason");
        using R = TNotTakenReason;
        QTest::newRow("ISO") << kGerman << u"1990-05-17"_s << QDate(1990, 5, 17) << false << R::UnknownDate;
        QTest::newRow("locale's own") << kGerman << u"17.05.1990"_s << QDate(1990, 5, 17) << false << R::UnknownDate;
        QTest::newRow("day.month.year under the US locale") << kUS << u"17.05.1990"_s << QDate(1990, 5, 17) << false << R::UnknownDate;
        QTest::newRow("US date under a German locale") << kGerman << u"12/24/1990"_s << QDate(1990, 12, 24) << false << R::UnknownDate;
        QTest::newRow("US locale's own") << kUS << u"3/4/1990"_s << QDate(1990, 3, 4) << false << R::UnknownDate;
        QTest::newRow("no year") << kGerman << u"--05-17"_s << QDate(kYearUnknownYear, 5, 17) << true << R::UnknownDate;
        QTest::newRow("no year, basic") << kUS << u"--0517"_s << QDate(kYearUnknownYear, 5, 17) << true << R::UnknownDate;
        QTest::newRow("no year, 29 February") << kGerman << u"--02-29"_s << QDate(kYearUnknownYear, 2, 29) << true << R::UnknownDate;
        QTest::newRow("no year written as 1604") << kUS << u"1604-05-17"_s << QDate(kYearUnknownYear, 5, 17) << true << R::UnknownDate;
        QTest::newRow("born in the placeholder year") << kGerman << u"1904-05-17"_s << QDate(1904, 5, 17) << false << R::UnknownDate;
        QTest::newRow("either way round") << kGerman << u"03/04/1990"_s << QDate() << false << R::AmbiguousDate;
        QTest::newRow("no such day") << kGerman << u"31.02.1990"_s << QDate() << false << R::NoSuchDay;
        QTest::newRow("no such day without a year") << kGerman << u"--02-30"_s << QDate() << false << R::NoSuchDay;
        QTest::newRow("words") << kGerman << u"im Mai"_s << QDate() << false << R::UnknownDate;
    }
    void birthdays()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(QDate, taken);
        QFETCH(bool, yearUnknown);
        QFETCH(TNotTakenReason, reason);
        TIdentityList persons;
        // Anna exists before the import with the birthday 2 January 1980. When a value is not
        // taken, that date must still be there afterwards.
        auto* anna = new TIdentity;
        anna->Name = "k1"_ba;
        anna->DisplayName = u"Anna"_s;
        anna->Birthday = DateTime::EncodeDate(1980, 1, 2);
        persons.Add(anna);
        // The same birthday text goes to Anna, who matches an existing person, and to Bob, who is
        // new. That is why the counts below are one matched, one added and none skipped.
        const QByteArray file = (u"Name;Birthday\nAnna;"_s + text + u"\nBob;"_s + text + u'\n').toUtf8();
        const TImportCounts counts = ImportContacts(persons, file, locale);
        QCOMPARE(counts.Updated + counts.Unchanged, 1);
        QCOMPARE(counts.Added, 1);
        QCOMPARE(counts.Skipped, 0);
        // The reference stays valid through the loop below, because Assign overwrites each stored
        // person in place.
        const TIdentity& bob = *persons.Item(1);

        // Saved and read back, as the program does between two imports.
        for (int i = 0; i < persons.Count(); ++i) {
            TIdentity loaded;
            TestSupport::loadInto(loaded, TestSupport::saved(*persons.Item(i)));
            persons.Item(i)->Assign(&loaded);
        }
        const TImportCounts again = ImportContacts(persons, file, locale);
        QCOMPARE(persons.Count(), 2);
        QCOMPARE(again.Added, 0);
        QCOMPARE(again.Updated, 0);
        QCOMPARE(again.Unchanged, 2);

        // When the date is taken, both persons carry it along with the expected year-unknown flag,
        // and no value is reported as not taken.
        if (taken.isValid()) {
            QCOMPARE(birthday(*anna), taken);
            QCOMPARE(birthday(bob), taken);
            QCOMPARE(anna->yearUnknown(), yearUnknown);
            QCOMPARE(bob.yearUnknown(), yearUnknown);
            QVERIFY(counts.NotTaken.isEmpty());
            return;
        }
        // When the date is not taken, Anna keeps her old birthday and Bob's stays 0. There is one
        // NotTaken entry per person, in file order, each holding the column, the raw text and the
        // reason.
        QCOMPARE(birthday(*anna), QDate(1980, 1, 2));
        QCOMPARE(bob.Birthday, 0.0);
        QCOMPARE(counts.NotTaken.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const TNotTakenValue& value = counts.NotTaken.at(i);
            QCOMPARE(value.Person, i == 0 ? u"Anna"_s : u"Bob"_s);
            QCOMPARE(value.Column, u"Birthday"_s);
            QCOMPARE(value.Value, text);
            QCOMPARE(value.Reason, reason);
        }
    }

    // Separate year, month and day columns: a line without the year is a year-less birthday.
    void birthdayColumnsWithoutYear()
    {
        TIdentityList persons;
        // Line B has an empty Birth Year field, so its 17 May is stored with the year unknown
        // instead of being rejected.
        const TImportCounts counts = ImportContacts(
            persons, "Display Name\tBirth Year\tBirth Month\tBirth Day\nA\t1990\t5\t17\nB\t\t5\t17\n", QLocale::c());
        QCOMPARE(birthday(*persons.Item(0)), QDate(1990, 5, 17));
        QVERIFY(!persons.Item(0)->yearUnknown());
        QCOMPARE(birthday(*persons.Item(1)), QDate(kYearUnknownYear, 5, 17));
        QVERIFY(persons.Item(1)->yearUnknown());
        QVERIFY(counts.NotTaken.isEmpty());
    }

    // An address book that lost the year must not take it: a year-less day that agrees with the
    // whole birthday leaves it whole; another day replaces it.
    void yearlessBirthdayKeepsAKnownYear()
    {
        TIdentityList persons;
        ImportContacts(persons, "Name;Birthday\nAnna;1980-05-17\nBob;1980-05-17\n", kGerman);
        // Anna's "--05-17" agrees with her stored 17 May 1980, so the year stays. Bob's "--06-01"
        // is a different day, so it replaces his birthday and the year becomes unknown.
        const TImportCounts counts = ImportContacts(persons, "Name;Birthday\nAnna;--05-17\nBob;--06-01\n", kGerman);
        QCOMPARE(birthday(*persons.Item(0)), QDate(1980, 5, 17));
        QVERIFY(!persons.Item(0)->yearUnknown());
        QCOMPARE(birthday(*persons.Item(1)), QDate(kYearUnknownYear, 6, 1));
        QVERIFY(persons.Item(1)->yearUnknown());
        QCOMPARE(counts.Updated, 2); // the Birthday column kept in Extra changed for both
        // A whole date later gives the year back.
        ImportContacts(persons, "Name;Birthday\nBob;1975-06-01\n", kGerman);
        QCOMPARE(birthday(*persons.Item(1)), QDate(1975, 6, 1));
        QVERIFY(!persons.Item(1)->yearUnknown());
    }

    // "0 skipped" must not hide a value that was left out: the summary counts and names each.
    void summaryNamesEveryValueNotTaken()
    {
        // Pins the ANSI code page to 1252, under which the Cyrillic address of Carl cannot be
        // stored, so it is reported instead of being kept.
        TestSupport::CodePageScope scope(1252);
        TIdentityList persons;
        const TImportCounts counts = ImportContacts(persons,
                                                    u"Name,Birthday,Gender,E-mail\n"
                                                    u"Anna,--13-17,W,anna@example.org\n"
                                                    u"Bob,12/24/1990,m,bob@example.org,surplus\n"
                                                    u"Carl,03/04/1990,,карл@example.org\n"_s.toUtf8(),
                                                    kGerman);
        // All three persons are added and none is skipped. The five values that were left out
        // appear only in NotTaken: month 13, the gender W, a field with no header, an ambiguous
        // date and an address that cannot be stored.
        QCOMPARE(counts.Added, 3);
        QCOMPARE(counts.Skipped, 0);
        QCOMPARE(birthday(*persons.Item(1)), QDate(1990, 12, 24));
        QVERIFY(persons.Item(2)->Email.isEmpty());
        const QList<std::pair<QString, TNotTakenReason>> expected = {
            {u"Anna, Birthday \"--13-17\": there is no such day"_s, TNotTakenReason::NoSuchDay},
            {u"Anna, Gender \"W\": not a sex the program knows"_s, TNotTakenReason::UnknownSex},
            {u"Bob, 5 \"surplus\": no column for it in the header line"_s, TNotTakenReason::NoColumn},
            {u"Carl, Birthday \"03/04/1990\": day and month can be read either way round"_s, TNotTakenReason::AmbiguousDate},
            {u"Carl, E-mail \"карл@example.org\": the address holds characters it cannot be stored with"_s,
             TNotTakenReason::EmailOutsideCodePage},
        };
        QCOMPARE(counts.NotTaken.size(), expected.size());
        // The table's line breaks are CR LF, the summary's own LF; either shows as a break.
        const QString summary = ImportSummary(u"contacts.csv"_s, counts).replace(u"\r\n"_s, u"\n"_s);
        QVERIFY2(summary.startsWith(u"Contacts imported from contacts.csv:\n3 added, 0 updated, 0 unchanged, 0 skipped.\n"
                                    u"Values not taken: 5\n"_s), qPrintable(summary));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(counts.NotTaken.at(i).Reason, expected.at(i).second);
            QCOMPARE(NotTakenText(counts.NotTaken.at(i)), expected.at(i).first);
            QVERIFY2(summary.contains(expected.at(i).first), qPrintable(summary));
        }
        // With a limit of 2, only the first two reasons are listed. The summary then ends by
        // counting the rest: 5 minus 2 gives "3 more".
        const QString shortened = ImportSummary(u"contacts.csv"_s, counts, 2);
        QVERIFY(shortened.contains(expected.at(1).first));
        QVERIFY(!shortened.contains(expected.at(2).first));
        QVERIFY2(shortened.endsWith(u"... and 3 more (all of them are named in the log)."_s), qPrintable(shortened));
        // Counts with no value left out give a summary with no not-taken section at all.
        QVERIFY(!ImportSummary(u"a.csv"_s, TImportCounts{}).contains(u"not taken"_s));
    }

    // Columns and groups in Cyrillic under the Western code page: kept in full, read back under
    // either code page.
    void cyrillicColumnsSurviveAnyCodePage()
    {
        // Declared outside the block so the person survives the first code-page scope and can be
        // saved again under each code page in the loop.
        TIdentity loaded;
        {
            TestSupport::CodePageScope scope(1252);
            TIdentityList persons;
            // The Group column's "Семья; Школа" is split on the semicolon into Groups, which reads
            // "Семья, Школа", while Extra keeps the column text as written.
            ImportContacts(persons, u"Name,Телефон,Адресат,Group\nОльга,+7 900,Семья,Семья; Школа\n"_s.toUtf8(), kGerman);
            QCOMPARE(persons.Count(), 1);
            TestSupport::loadInto(loaded, TestSupport::saved(*persons.Item(0)));
        }
        // The person is saved and loaded again under the Western page and the Cyrillic page, and
        // the Cyrillic text must come back unchanged both times.
        for (const int codePage : {1252, 1251}) {
            TestSupport::CodePageScope scope(codePage);
            TIdentity again;
            TestSupport::loadInto(again, TestSupport::saved(loaded));
            QCOMPARE(again.Groups, u"Семья, Школа"_s);
            QCOMPARE(extraValue(again, u"Телефон"_s), u"+7 900"_s);
            QCOMPARE(extraValue(again, u"Адресат"_s), u"Семья"_s);
            QCOMPARE(extraValue(again, u"Group"_s), u"Семья; Школа"_s);
        }
    }

    // A nameless line must not change the person of the line before it.
    void namelessLineLeavesPreviousPerson()
    {
        TIdentityList persons;
        const TImportCounts counts = ImportContacts(persons, "Name,E-mail\nA,a@x\n,b@x\n", QLocale::c());
        // The nameless line is counted as skipped, and its address b@x must not overwrite the
        // e-mail of person A on the line before.
        QCOMPARE(counts.Skipped, 1);
        QCOMPARE(persons.Item(0)->Email, QByteArray("a@x"));
    }

    // Persons made in one burst get keys of their own: a restore matches records by key.
    void burstOfNewPersonsHasDistinctKeys()
    {
        QByteArray file = "Name\n";
        // 3000 persons arrive in one import call, so any key built from the moment of creation
        // would repeat. The test demands 3000 different keys.
        for (int i = 0; i < 3000; ++i) file += "Person " + QByteArray::number(i) + '\n';
        TIdentityList persons;
        ImportContacts(persons, file, QLocale::c());
        QSet<QByteArray> keys;
        for (int i = 0; i < persons.Count(); ++i) keys.insert(persons.Item(i)->Name);
        QCOMPARE(keys.size(), 3000);
    }

    // The whole import is one bulk update: the list's subscribers see one end and save once.
    void oneBulkUpdate()
    {
        TIdentityList persons;
        int ends = 0;
        // Counts only end-of-update events from the list. Three persons added in one import must
        // produce exactly one such event.
        persons.Subscribe(this, [&ends](TNamedObject*, int event) {
            if (event == leEndUpdate) ++ends;
            return quint8(0);
        });
        ImportContacts(persons, "Name\nA\nB\nC\n", QLocale::c());
        QCOMPARE(ends, 1);
        QCOMPARE(persons.Count(), 3);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestContactImport)
#include "testContactImport.moc"
