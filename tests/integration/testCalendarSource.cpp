// The reader of the calendar's readable source (the tab-separated text the build turns into
// holidays.dat).

#include "tools/toolCalendarSource.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The seven columns every source must name. row fills one field per column.
const QByteArray kHeader = "ID\tTitle\tRule\tCategory\tCountries\tSex\tHidden\n"_ba;

// One valid row of the seven required columns.
QByteArray row(const QByteArray& id, const QByteArray& rest = "Title\t1.1\tState\tFrance\t\t0"_ba)
{
    // The default rest holds six fields, so each row has the seven the header names.
    return id + '\t' + rest + '\n';
}

} // namespace

class TestCalendarSource : public QObject {
    Q_OBJECT

private slots:
    void readsEveryField();
    void skipsCommentsAndBlankLines();
    void rejectsBadSources_data();
    void rejectsBadSources();
    void addsThroughTheListLoad();
    void reportsMissingFile();
    void readsFromFile();
};

void TestCalendarSource::readsEveryField()
{
    // Columns in another order, with the optional ones; fields are trimmed and normalised.
    const QByteArray source =
        "Hidden\tNote\tID\tCountries\tTitle\tRule\tSex\tExtra\tCategory\n"
        "1\tnoted \xE2\x9C\x93\t 42 \tItaly,France\tF\xC3\xAAte \xE2\x80\x94 \xE2\x98\x85\teaster w + 49\tFemale\tKey=Value\tState   Religion\n"_ba;
    THolidayList list;
    QString error;
    QVERIFY2(ParseCalendarSource(source, u"cal.tsv"_s, list, error), qPrintable(error));
    QCOMPARE(list.Count(), 1);
    const THoliday* holiday = list.Item(0);
    // The ID field " 42 " is trimmed before it is read as a number, and the record's Name is the
    // trimmed text.
    QCOMPARE(holiday->ID, 42);
    QCOMPARE(holiday->Name, "42"_ba);
    QCOMPARE(holiday->Title, u"Fête — ★"_s);
    QCOMPARE(holiday->Rule, "easter w + 49"_ba);
    // A row with a Rule leaves Date at zero.
    QCOMPARE(holiday->Date, 0.0);
    // A run of spaces between category words becomes one space.
    QCOMPARE(holiday->Category, "State Religion"_ba);
    QCOMPARE(holiday->Hidden, 1);
    QCOMPARE(holiday->Sex, "Female"_ba);
    // Countries separated by a bare comma are rewritten as comma and space.
    QCOMPARE(holiday->Countries, "Italy, France"_ba);
    QCOMPARE(holiday->Note, u"noted ✓"_s);
    QCOMPARE(holiday->Extra, "Key=Value"_ba);
}

void TestCalendarSource::skipsCommentsAndBlankLines()
{
    // Covers both CR LF and a lone CR ending a row, comments before the header and between rows, a
    // whitespace-only line, and a comment holding tabs, which must not be read as fields.
    const QByteArray source =
        "# a comment before the header\r\n\r\n"_ba + kHeader + "# between rows\n"_ba + row("3") + "   \n"_ba +
        row("5", "Wedding Anniversary\t\tPrivate\tFrance, Russia\t\t0\r"_ba) + "#\ttabs in a comment\n"_ba;
    THolidayList list;
    QString error;
    QVERIFY2(ParseCalendarSource(source, u"cal.tsv"_s, list, error), qPrintable(error));
    QCOMPARE(list.Count(), 2);
    QCOMPARE(list.Item(0)->ID, 3);
    QCOMPARE(list.Item(1)->Name, "5"_ba);
    // An empty Rule field gives an empty Rule. The absent Note column leaves Note empty.
    QCOMPARE(list.Item(1)->Rule, QByteArray());
    QCOMPARE(list.Item(1)->Category, "Private"_ba);
    QCOMPARE(list.Item(1)->Countries, "France, Russia"_ba);
    QVERIFY(list.Item(1)->Note.isEmpty());
}

void TestCalendarSource::rejectsBadSources_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("error");

    // A missing header is reported without a line number, as is the UTF-8 error below.
    QTest::newRow("no header") << "# only a comment\n\n"_ba << u"cal.tsv: no header line"_s;
    QTest::newRow("missing column") << "ID\tTitle\tRule\tCategory\tCountries\tSex\n"_ba
                                    << u"cal.tsv:1: the header lacks the column \"Hidden\""_s;
    QTest::newRow("unknown column") << "ID\tTitle\tRule\tCategory\tCountries\tSex\tHidden\tColour\n"_ba
                                    << u"cal.tsv:1: unknown column \"Colour\""_s;
    QTest::newRow("column twice") << "ID\tTitle\tRule\tCategory\tCountries\tSex\tHidden\tTitle\n"_ba
                                  << u"cal.tsv:1: column \"Title\" named twice"_s;
    // Error line numbers count physical lines from 1, header included.
    QTest::newRow("too few fields") << kHeader + "3\tTitle\t1.1\tState\tFrance\t\n"_ba
                                    << u"cal.tsv:2: 6 fields where the header names 7"_s;
    // A trailing tab makes an eighth, empty field.
    QTest::newRow("too many fields") << kHeader + row("3", "Title\t1.1\tState\tFrance\t\t0\t"_ba)
                                     << u"cal.tsv:2: 8 fields where the header names 7"_s;
    // IDs below 3 are refused, and so are signs and empty IDs: only plain digits from 3 up pass.
    QTest::newRow("reserved id") << kHeader + row("2")
                                 << u"cal.tsv:2: the ID must be a number from 3 up, not \"2\""_s;
    QTest::newRow("signed id") << kHeader + row("+3")
                               << u"cal.tsv:2: the ID must be a number from 3 up, not \"+3\""_s;
    QTest::newRow("no id") << kHeader + row("")
                           << u"cal.tsv:2: the ID must be a number from 3 up, not \"\""_s;
    QTest::newRow("id twice") << kHeader + row("3") + "# x\n"_ba + row("3")
                              << u"cal.tsv:4: the ID 3 is used twice"_s;
    QTest::newRow("empty title") << kHeader + row("3", " \t1.1\tState\tFrance\t\t0"_ba)
                                 << u"cal.tsv:2: the title is empty"_s;
    QTest::newRow("unknown category") << kHeader + row("3", "T\t1.1\tState Sports\tFrance\t\t0"_ba)
                                      << u"cal.tsv:2: unknown category word \"Sports\""_s;
    // Category words are matched case-sensitively.
    QTest::newRow("lower-case category") << kHeader + row("3", "T\t1.1\tstate\tFrance\t\t0"_ba)
                                         << u"cal.tsv:2: unknown category word \"state\""_s;
    QTest::newRow("no category") << kHeader + row("3", "T\t1.1\t\tFrance\t\t0"_ba)
                                 << u"cal.tsv:2: the category is empty"_s;
    QTest::newRow("private with others")
        << kHeader + row("3", "T\t\tPrivate Other\tFrance\t\t0"_ba)
        << u"cal.tsv:2: \"Private\" cannot be combined with other category words"_s;
    QTest::newRow("unknown country") << kHeader + row("3", "T\t1.1\tState\tFrance, Spain\t\t0"_ba)
                                     << u"cal.tsv:2: unknown country \"Spain\""_s;
    QTest::newRow("country twice") << kHeader + row("3", "T\t1.1\tState\tUSA, USA\t\t0"_ba)
                                   << u"cal.tsv:2: country \"USA\" named twice"_s;
    QTest::newRow("bad sex") << kHeader + row("3", "T\t1.1\tState\tUSA\tmale\t0"_ba)
                             << u"cal.tsv:2: sex must be \"Male\", \"Female\" or empty, not \"male\""_s;
    QTest::newRow("bad hidden") << kHeader + row("3", "T\t1.1\tState\tUSA\t\tyes"_ba)
                                << u"cal.tsv:2: hidden must be 0 or 1, not \"yes\""_s;
    // Hidden must be exactly 0 or 1; an empty field is not read as 0.
    QTest::newRow("empty hidden") << kHeader + row("3", "T\t1.1\tState\tUSA\t\t"_ba)
                                  << u"cal.tsv:2: hidden must be 0 or 1, not \"\""_s;
    QTest::newRow("not utf-8") << kHeader + row("3", "F\xEAte\t1.1\tState\tUSA\t\t0"_ba)
                               << u"cal.tsv: not UTF-8 text"_s;
}

// A bad source changes nothing in the list it was meant for.
void TestCalendarSource::rejectsBadSources()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, error);
    // The list already holds one record. After a failed parse it must hold only that same record,
    // with no partial rows added.
    THolidayList list;
    auto* existing = new THoliday;
    existing->ID = 99;
    list.Add(existing);
    QString reported;
    QVERIFY(!ParseCalendarSource(source, u"cal.tsv"_s, list, reported));
    QCOMPARE(reported, error);
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list.Item(0), existing);
}

// The holidays join the list the way a list load adds records: appended, with its events.
void TestCalendarSource::addsThroughTheListLoad()
{
    QList<int> events; // outlives the list, whose destructor still notifies
    QList<qint32> added;
    THolidayList list;
    auto* existing = new THoliday;
    existing->ID = 99;
    list.Add(existing);
    // The subscriber records every event and the IDs of added records. It returns eaContinue so
    // that the load goes on.
    list.Subscribe(this, [&](TNamedObject* record, int event) -> quint8 {
        events << event;
        if (event == leAdded) added << record->ID;
        return eaContinue;
    });
    QString error;
    QVERIFY2(ParseCalendarSource(kHeader + row("3") + row("4"), u"cal.tsv"_s, list, error),
             qPrintable(error));
    QCOMPARE(list.Count(), 3);
    QCOMPARE(list.Item(0), existing);
    // Both new records are appended after the existing one, in source order.
    QCOMPARE(added, (QList<qint32>{3, 4}));
    // Adding through the load brackets the additions with load-begin and load-end events.
    QCOMPARE(events.first(), int(leLoadBegin));
    QCOMPARE(events.last(), int(leLoadEnd));
    // The appended records are created as THoliday.
    QVERIFY(dynamic_cast<THoliday*>(list.Items(2)));
}

void TestCalendarSource::reportsMissingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"absent.tsv"_s);
    THolidayList list;
    QString error;
    QVERIFY(!ReadCalendarSource(path, list, error));
    // A file that cannot be read is reported with its path and ": ", and nothing is added.
    QVERIFY2(error.startsWith(path + u": "_s), qPrintable(error));
    QCOMPARE(list.Count(), 0);
}

void TestCalendarSource::readsFromFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"cal.tsv"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kHeader + row("7") + row("x"));
    file.close();
    THolidayList list;
    QString error;
    QVERIFY(!ReadCalendarSource(path, list, error));
    QCOMPARE(error, path + u":3: the ID must be a number from 3 up, not \"x\""_s);
}

QTEST_GUILESS_MAIN(TestCalendarSource)
#include "testCalendarSource.moc"
