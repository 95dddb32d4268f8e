// Reminders: the stored form, the sound and action settings, and the list's own load.
//
// tests/data/reminder-record.bin was written once by a short Python script (struct.pack, not
// the program's code) as one reminder in the typed value encoding: ID 12, Name "00a1c0beef",
// Text "Позвонить маме ☎" (UTF-16), Start 28 October 2010 18:00 (40479.75), NextDue 29 October
// 2010 18:00 (40480.75), Enabled 1, Kind 2, Days "135", ReservedNumber 0, Sound
// "1|3|10|C:\Media\caf" 0xE9 ".wav" (é in code page 1252), StatusIcons "ES", Options
// "EnableLaunch=TRUE" CR LF "LaunchFile=C:\notes\caf%E9.txt" CR LF "SendEmail=FALSE" CR LF
// "X-Custom=keep" CR LF.

#include "data/unitDataStreaming.h"
#include "data/unitStreams.h"
#include "data/unitCRC32.h"
#include "model/unitIdentity.h"
#include "model/unitReminder.h"
#include "platform/platformCodePage.h"
#include "platform/platformFileStream.h"
#include "support/testSupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::fixture;
using TestSupport::saved;
using TestSupport::loadInto;

namespace {

// Sets only Name and Text and leaves every other field at its constructor default, so each
// record's bytes, and their length, are known to the test.
QByteArray reminderBytes(const QByteArray& key, const QString& text)
{
    TReminder reminder;
    reminder.Name = key;
    reminder.Text = text;
    return saved(reminder);
}

// Three reminders "r1", "r2", "r3" back to back.
QByteArray threeReminders()
{
    // Records are joined with no separator or count between them, so the list has to find where
    // each one ends from its own encoding.
    return reminderBytes("r1"_ba, u"one"_s) + reminderBytes("r2"_ba, u"two"_s) +
           reminderBytes("r3"_ba, u"three"_s);
}

// Collects each item's Name in list order, so a single comparison checks both what was loaded and
// where it went.
QList<QByteArray> keysOf(const TReminderList& list)
{
    QList<QByteArray> keys;
    for (int i = 0; i < list.Count(); ++i)
        keys.append(list.Item(i)->Name);
    return keys;
}

// Records every event the list sends.
struct EventLog {
    // Event codes in the order the list sent them.
    QList<int> events;
    void attach(TNamedObjectList& list)
    {
        // The log itself is the subscriber token; returning eaContinue lets the list go on with
        // whatever it is doing.
        list.Subscribe(this, [this](TNamedObject*, int event) -> quint8 {
            events.append(event);
            return eaContinue;
        });
    }
};

} // namespace

class TestReminder : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests: the byte fields in the fixture use code page 1252, so it is made
    // the default; tests that need another page switch it with a scope.
    void initTestCase();

    void fixtureLoadsEveryField();
    void fixtureRoundTripsByteExact();
    void dataSizeEqualsBytesWritten_data();
    void dataSizeEqualsBytesWritten();
    void clearEmptiesEveryField();
    void assignFromReminderAndOtherClass();

    void listLoadAppendsWithAddEventsOnly();
    void listLoadCount_data();
    void listLoadCount();
    void listLoadIgnoresBusyFlags();
    void listLoadOfNoStreamReadsNothing();
    void listLoadKeepsRecordsBeforeDamage_data();
    void listLoadKeepsRecordsBeforeDamage();
    void listLoadFileReadsMainFileOnly();
    void listLoadFileDeniesWritersWhileReading();
    void listLoadFileOfMissingFileRaises();
    void listSaveStillWritesBackup();

    void soundFromText_data();
    void soundFromText();
    void soundToText();
    void soundSurvivesAnyCodePage_data();
    void soundSurvivesAnyCodePage();
    void optionsKeepUnknownKeys();
    void launchFileSurvivesAnyCodePage();
    void silentMode_data();
    void silentMode();
};

void TestReminder::initTestCase()
{
    QVERIFY(CodePage::setAnsiCodePage(1252));
}

void TestReminder::fixtureLoadsEveryField()
{
    const QByteArray bytes = fixture("reminder-record.bin");
    // The size is checked first, so a changed fixture file fails here and not in a confusing field
    // comparison.
    QCOMPARE(bytes.size(), 246);
    TReminder reminder;
    loadInto(reminder, bytes);
    QCOMPARE(reminder.ID, 12);
    QCOMPARE(reminder.Name, "00a1c0beef"_ba);
    QCOMPARE(reminder.Text, u"Позвонить маме ☎"_s);
    // Times are date serials whose fraction is the part of the day, so 0.75 is 18:00.
    QCOMPARE(reminder.Start, DateTime::EncodeDate(2010, 10, 28) + 0.75);
    QCOMPARE(reminder.NextDue, DateTime::EncodeDate(2010, 10, 29) + 0.75);
    QCOMPARE(reminder.Enabled, 1);
    QCOMPARE(reminder.Kind, qint32(rkDaysOfWeek));
    QCOMPARE(reminder.Days, "135"_ba);
    QCOMPARE(reminder.ReservedNumber, 0);
    // Sound holds code-page bytes, and it reads correctly only because 1252 is the current page.
    QCOMPARE(CodePage::wideFromAnsi(reminder.Sound), u"1|3|10|C:\\Media\\café.wav"_s);
    QCOMPARE(reminder.StatusIcons, "ES"_ba);
    QCOMPARE(
        reminder.Options,
        "EnableLaunch=TRUE\r\nLaunchFile=C:\\notes\\caf%E9.txt\r\nSendEmail=FALSE\r\nX-Custom=keep\r\n"_ba);

    QVERIFY(reminder.optionFlag(ReminderOptions::EnableLaunch));
    QVERIFY(!reminder.optionFlag(ReminderOptions::SendEmail));
    // optionValue undoes the percent encoding: the stored %E9 comes back as the byte E9, which
    // code page 1252 shows as é.
    QCOMPARE(CodePage::wideFromAnsi(reminder.optionValue(ReminderOptions::LaunchFile)),
             u"C:\\notes\\café.txt"_s);
    // The sound text splits on '|' into the enabled flag, the count, the pause and the file.
    const TReminderSound sound = TReminderSound::fromText(reminder.soundText());
    QVERIFY(sound.enabled);
    QCOMPARE(sound.count, 3);
    QCOMPARE(sound.pause, 10);
    QCOMPARE(sound.file, u"C:\\Media\\café.wav"_s);
}

void TestReminder::fixtureRoundTripsByteExact()
{
    const QByteArray bytes = fixture("reminder-record.bin");
    TReminder reminder;
    loadInto(reminder, bytes);
    // DataSize must predict the fixture's length, and saving again must give the very same bytes;
    // comparing as hex shows where any difference lies.
    QCOMPARE(reminder.DataSize(), qint32(bytes.size()));
    QCOMPARE(TestSupport::toHex(saved(reminder)), TestSupport::toHex(bytes));
}

void TestReminder::dataSizeEqualsBytesWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("days");
    QTest::addColumn<QByteArray>("options");

    QTest::newRow("cleared") << QString() << QByteArray() << QByteArray();
    // Text with a character outside the Basic Multilingual Plane, which takes two UTF-16 units,
    // checks that the size counts units and not characters.
    QTest::newRow("wide text") << u"Встреча 😀"_s << "1234567"_ba << QByteArray();
    QTest::newRow("options") << u"x"_s << QByteArray() << "SendEmail=TRUE\r\nRecipient=a@b.c\r\n"_ba;
}

void TestReminder::dataSizeEqualsBytesWritten()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, days);
    QFETCH(QByteArray, options);
    TReminder reminder;
    reminder.Text = text;
    reminder.Days = days;
    reminder.Options = options;
    // DataSize has to equal the length that saving actually writes, for each row's mix of
    // variable-length fields.
    QCOMPARE(reminder.DataSize(), qint32(saved(reminder).size()));
}

void TestReminder::clearEmptiesEveryField()
{
    TReminder reminder;
    // A fresh reminder has ID -1, and its encoded size is the fixed sum written out here, 92
    // bytes.
    QCOMPARE(reminder.ID, -1);
    QCOMPARE(reminder.DataSize(), 9 + 5 + 5 + 13 + 13 + 9 + 9 + 5 + 9 + 5 + 5 + 5);
    const QByteArray empty = saved(reminder);
    loadInto(reminder, fixture("reminder-record.bin"));
    // Data is set to a value other than 0, so the next check shows that Clear resets it too.
    reminder.Data = 1;
    reminder.Clear();
    // After Clear, a reminder that held every fixture field saves the same bytes as a new one.
    QCOMPARE(saved(reminder), empty);
    QCOMPARE(reminder.Data, quintptr(0));
}

void TestReminder::assignFromReminderAndOtherClass()
{
    TReminder source;
    loadInto(source, fixture("reminder-record.bin"));
    TReminder copy;
    // Assigning from another reminder copies every stored field, so the saved bytes match.
    copy.Assign(&source);
    QCOMPARE(saved(copy), saved(source));

    TIdentity person;
    person.ID = 77;
    person.Name = "person"_ba;
    person.DisplayName = u"Not a text"_s;
    // Assigning from another class takes only ID and Name; DisplayName does not go into Text, and
    // every other field keeps what the earlier copy gave it.
    copy.Assign(&person);
    QCOMPARE(copy.ID, 77);
    QCOMPARE(copy.Name, "person"_ba);
    QCOMPARE(copy.Text, source.Text);
    QCOMPARE(copy.Options, source.Options);
    QCOMPARE(copy.NextDue, source.NextDue);
}

void TestReminder::listLoadAppendsWithAddEventsOnly()
{
    EventLog log; // outlives the list, which still reports its clearing
    TReminderList list;
    auto* existing = new TReminder;
    existing->Name = "old"_ba;
    list.Add(existing);
    // Attached after the existing item was added, so only the load's events are logged.
    log.attach(list);

    TMemoryStream stream;
    stream.SetAsString(fixture("reminder-record.bin") + reminderBytes("r2"_ba, u"two"_s));
    stream.SetPosition(0);
    // Count -1 reads to the end of the stream; the result is the number of records read, 2, not
    // the list's new total of 3.
    QCOMPARE(list.LoadFromStream(&stream, -1), 2);
    // Loaded records are appended after the items already there, and the existing item stays the
    // same object.
    QCOMPARE(keysOf(list), (QList<QByteArray>{"old"_ba, "00a1c0beef"_ba, "r2"_ba}));
    QCOMPARE(list.Item(0), existing);
    // Each loaded record sends leAdding and then leAdded, and the load sends nothing else.
    QCOMPARE(log.events, (QList<int>{leAdding, leAdded, leAdding, leAdded}));
    QCOMPARE(list.Item(1)->Text, u"Позвонить маме ☎"_s);
    // Each loaded record gets the list as its owner.
    QCOMPARE(list.Item(1)->Owner, &list);
    QVERIFY(!list.Loading);
}

void TestReminder::listLoadCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("read");

    // A count of zero or less means read to the end; a count larger than the stream holds stops at
    // the end.
    QTest::newRow("0 reads to the end") << 0 << 3;
    QTest::newRow("-1 reads to the end") << -1 << 3;
    QTest::newRow("-7 reads to the end") << -7 << 3;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("more than there are") << 5 << 3;
}

void TestReminder::listLoadCount()
{
    QFETCH(int, count);
    QFETCH(int, read);
    const QList<QByteArray> parts{reminderBytes("r1"_ba, u"one"_s), reminderBytes("r2"_ba, u"two"_s),
                                  reminderBytes("r3"_ba, u"three"_s)};
    TMemoryStream stream;
    stream.SetAsString(parts.join());
    stream.SetPosition(0);
    TReminderList list;
    QCOMPARE(list.LoadFromStream(&stream, count), read);
    QCOMPARE(list.Count(), read);
    qint64 end = 0;
    for (int i = 0; i < read; ++i)
        end += parts.at(i).size();
    // The stream is left just after the last record read; with count 1, for example, it ends at
    // the length of r1's bytes, right at the start of r2.
    QCOMPARE(stream.Position(), end);
}

void TestReminder::listLoadIgnoresBusyFlags()
{
    TReminderList list;
    // Loading and Saving set by the caller do not stop a load, and the second call carries on from
    // where the first left the stream, reading r2 and r3.
    list.Loading = true;
    TMemoryStream stream;
    stream.SetAsString(threeReminders());
    stream.SetPosition(0);
    QCOMPARE(list.LoadFromStream(&stream, 1), 1);
    list.Loading = false;
    list.Saving = true;
    QCOMPARE(list.LoadFromStream(&stream, -1), 2);
    list.Saving = false;
    QCOMPARE(keysOf(list), (QList<QByteArray>{"r1"_ba, "r2"_ba, "r3"_ba}));
}

void TestReminder::listLoadOfNoStreamReadsNothing()
{
    EventLog log;
    TReminderList list;
    log.attach(list);
    // A null stream or an empty one reads no records, and no events are sent for it.
    QCOMPARE(list.LoadFromStream(nullptr, -1), 0);
    TMemoryStream empty;
    QCOMPARE(list.LoadFromStream(&empty, 0), 0);
    QCOMPARE(list.Count(), 0);
    QVERIFY(log.events.isEmpty());
}

void TestReminder::listLoadKeepsRecordsBeforeDamage_data()
{
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QString>("message");

    const QByteArray third = reminderBytes("r3"_ba, u"three"_s);
    QByteArray wrongTag = third;
    wrongTag[third.size() - 5] = char(vtWide); // Options written with the wide tag
    // A record cut short makes the reader run past the end, which raises the read error and not
    // the type error.
    QTest::newRow("cut in the middle") << third.left(third.size() / 2) << StreamErrors::readError();
    QTest::newRow("cut after one byte") << third.left(1) << StreamErrors::readError();
    QTest::newRow("wrong tag") << wrongTag << StreamErrors::incorrectType();
}

void TestReminder::listLoadKeepsRecordsBeforeDamage()
{
    QFETCH(QByteArray, damaged);
    QFETCH(QString, message);
    EventLog log;
    TReminderList list;
    log.attach(list);
    TMemoryStream stream;
    stream.SetAsString(reminderBytes("r1"_ba, u"one"_s) + reminderBytes("r2"_ba, u"two"_s) + damaged);
    stream.SetPosition(0);
    try {
        // The damaged third record must make the load throw EReadError with the message the row
        // expects.
        list.LoadFromStream(&stream, -1);
        QFAIL("a damaged record must raise");
    } catch (const EReadError& error) {
        QCOMPARE(error.message(), message);
    }
    // Records that were read in full before the damage stay in the list, and the damaged one sends
    // no events at all, not even leAdding.
    QCOMPARE(keysOf(list), (QList<QByteArray>{"r1"_ba, "r2"_ba}));
    QCOMPARE(log.events, (QList<int>{leAdding, leAdded, leAdding, leAdded}));
}

void TestReminder::listLoadFileReadsMainFileOnly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"reminders.dat"_s);
    const QByteArray backup = reminderBytes("from-backup"_ba, u"b"_s);
    TestSupport::writeFile(path, fixture("reminder-record.bin"));
    TestSupport::writeFile(path + u".bkp"_s, backup);
    // A backup with a matching checksum sits beside the main file, so reading it would be
    // possible.
    TestSupport::writeFile(path + u".crc"_s, QByteArray::number(Crc32Text(backup)));

    EventLog log;
    TReminderList list;
    auto* existing = new TReminder;
    existing->Name = "kept"_ba;
    list.Add(existing);
    // Even with KeepBackup on, the load reads only the main file and adds its one record after the
    // existing item.
    list.KeepBackup = true;
    log.attach(list);
    list.LoadFromFile(path);
    QCOMPARE(keysOf(list), (QList<QByteArray>{"kept"_ba, "00a1c0beef"_ba}));
    QCOMPARE(log.events, (QList<int>{leAdding, leAdded}));
}

void TestReminder::listLoadFileDeniesWritersWhileReading()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"reminders.dat"_s);
    const QByteArray bytes = threeReminders();
    TestSupport::writeFile(path, bytes);

    int saveAttempts = 0;
    int saveFailures = 0;
    TReminderList list;
    // During each leAdded the handler tries to overwrite the file being read and counts the writes
    // that throw.
    list.Subscribe(&saveAttempts, [&](TNamedObject*, int event) -> quint8 {
        if (event == leAdded) {
            ++saveAttempts;
            try {
                FileIO::WriteWholeFile(path, "overwritten"_ba);
            } catch (const EFileError&) {
                ++saveFailures;
            }
        }
        return eaContinue;
    });
    list.LoadFromFile(path);
    QCOMPARE(list.Count(), 3);
    // All three writes fail, including the one during the last record's leAdded, so the file stays
    // open with writers denied until the load is over, and its bytes are unchanged.
    QCOMPARE(saveAttempts, 3);
    QCOMPARE(saveFailures, 3);
    QCOMPARE(TestSupport::readFile(path), bytes);
}

void TestReminder::listLoadFileOfMissingFileRaises()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TReminderList list;
    // A missing file throws EFileError and leaves the list empty.
    QVERIFY_THROWS_EXCEPTION(EFileError, list.LoadFromFile(dir.filePath(u"reminders.dat"_s)));
    QCOMPARE(list.Count(), 0);
}

void TestReminder::listSaveStillWritesBackup()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"reminders.dat"_s);
    TReminderList list;
    list.KeepBackup = true;
    auto* reminder = new TReminder;
    loadInto(*reminder, fixture("reminder-record.bin"));
    list.Add(reminder);
    // With KeepBackup, saving writes the main file, a backup with the same bytes, and a checksum
    // file that holds the decimal text of Crc32Text of those bytes.
    list.SaveToFile(path);
    QCOMPARE(TestSupport::readFile(path), fixture("reminder-record.bin"));
    QCOMPARE(TestSupport::readFile(path + u".bkp"_s), fixture("reminder-record.bin"));
    QCOMPARE(TestSupport::readFile(path + u".crc"_s),
             QByteArray::number(Crc32Text(fixture("reminder-record.bin"))));
}

void TestReminder::soundFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("pause");
    QTest::addColumn<QString>("file");

    // Missing, empty or non-numeric count and pause fall back to 1 and 10, so "1.5" is not
    // accepted; only "1" turns playback on; the file is all the text after the third '|', so it
    // may hold '|' itself.
    QTest::newRow("all four") << u"1|3|10|C:\\a.wav"_s << true << 3 << 10 << u"C:\\a.wav"_s;
    QTest::newRow("playback off keeps file") << u"0|1|10|bell.wav"_s << false << 1 << 10 << u"bell.wav"_s;
    QTest::newRow("count 0 plays for ever") << u"1|0|5|"_s << true << 0 << 5 << QString();
    QTest::newRow("empty") << QString() << false << 1 << 10 << QString();
    QTest::newRow("enabled only") << u"1"_s << true << 1 << 10 << QString();
    QTest::newRow("missing pause") << u"1|4"_s << true << 4 << 10 << QString();
    QTest::newRow("non-numeric count and pause") << u"1|x|1.5|f"_s << true << 1 << 10 << u"f"_s;
    QTest::newRow("empty fields") << u"1|||f"_s << true << 1 << 10 << u"f"_s;
    QTest::newRow("other enabled text") << u"yes|2|3|f"_s << false << 2 << 3 << u"f"_s;
    QTest::newRow("separator inside file") << u"1|2|3|a|b.wav"_s << true << 2 << 3 << u"a|b.wav"_s;
    QTest::newRow("file beyond the code page")
        << u"1|2|3|/home/olga/Музыка/звонок.wav"_s << true << 2 << 3 << u"/home/olga/Музыка/звонок.wav"_s;
}

void TestReminder::soundFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(int, count);
    QFETCH(int, pause);
    QFETCH(QString, file);
    const TReminderSound sound = TReminderSound::fromText(text);
    QCOMPARE(sound.enabled, enabled);
    QCOMPARE(sound.count, count);
    QCOMPARE(sound.pause, pause);
    QCOMPARE(sound.file, file);
}

void TestReminder::soundToText()
{
    TReminderSound sound;
    // A default sound writes the default fields with an empty file after the last separator.
    QCOMPARE(sound.toText(), u"0|1|10|"_s);
    sound.enabled = true;
    sound.count = 0;
    sound.pause = 30;
    sound.file = u"C:\\Media\\café.wav"_s;
    QCOMPARE(sound.toText(), u"1|0|30|C:\\Media\\café.wav"_s);
    // Reading the text back keeps a count of 0 instead of replacing it with the default 1.
    const TReminderSound back = TReminderSound::fromText(sound.toText());
    QCOMPARE(back.file, sound.file);
    QCOMPARE(back.count, 0);
}

// A sound file may have any name: written under one code page, the settings read back in full
// under any other; the Sound field keeps the code-page form that older builds read, and a change
// an older build makes to that field wins over the full form beside it.
void TestReminder::soundSurvivesAnyCodePage_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("read");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<bool>("fullForm");

    const QString cyrillic = u"1|2|15|/home/user/Музыка/звонок.wav"_s;
    // Each character the writing page cannot hold becomes '?', so each six-letter Cyrillic folder
    // or file name turns into six of them.
    const QByteArray unmappable(6, '?');
    QTest::newRow("cyrillic under western")
        << 1252 << 1252 << cyrillic << "1|2|15|/home/user/"_ba + unmappable + '/' + unmappable + ".wav"
        << true;
    // Written under the Cyrillic page, the field holds that page's bytes, which the Western page
    // would misread; the text still comes back whole.
    QTest::newRow("cyrillic page, read under western")
        << 1251 << 1252 << cyrillic
        << "1|2|15|/home/user/\xCC\xF3\xE7\xFB\xEA\xE0/\xE7\xE2\xEE\xED\xEE\xEA.wav"_ba << true;
    // Plain ASCII text needs no full form, whichever pages are used.
    QTest::newRow("ascii needs no full form") << 1252 << 1251 << u"0|0|10|/usr/share/sounds/bell.wav"_s
                                              << "0|0|10|/usr/share/sounds/bell.wav"_ba << false;
    QTest::newRow("no sound") << 1252 << 1252 << QString() << QByteArray() << false;
}

void TestReminder::soundSurvivesAnyCodePage()
{
    QFETCH(int, written);
    QFETCH(int, read);
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    QFETCH(bool, fullForm);
    TReminder reminder;
    // An unrelated option is set first, so the test can check that adding the full form keeps it.
    reminder.Options = "X-Custom=keep\r\n"_ba;
    QByteArray bytes;
    {
        TestSupport::CodePageScope scope(written);
        reminder.setSoundText(text);
        // Sound holds the writing page's form of the text.
        QCOMPARE(reminder.Sound, field);
        bytes = saved(reminder);
    }
    TestSupport::CodePageScope scope(read);
    TReminder loaded;
    loadInto(loaded, bytes);
    QCOMPARE(loaded.soundText(), text);
    // The Sound.utf8 option is present in both Cyrillic rows, even the one whose page can hold
    // every character, and absent for ASCII and empty text.
    QCOMPARE(loaded.optionValue("Sound.utf8"_ba).isEmpty(), !fullForm);
    QCOMPARE(loaded.optionValue("X-Custom"_ba), "keep"_ba);
    // Saved unchanged, the record keeps its bytes.
    loaded.setSoundText(text);
    // Setting the same text again adds no second option and moves nothing, so the saved bytes stay
    // identical.
    QCOMPARE(saved(loaded), bytes);

    // An older build rewrites the field alone; its sound is the one that counts.
    loaded.Sound = "0|1|10|C:\\old.wav"_ba;
    QCOMPARE(loaded.soundText(), u"0|1|10|C:\\old.wav"_s);
    // The fixture's sound, written before the full form existed, reads as it always did.
    TestSupport::CodePageScope western(1252);
    TReminder old;
    loadInto(old, fixture("reminder-record.bin"));
    QCOMPARE(old.soundText(), u"1|3|10|C:\\Media\\café.wav"_s);
}

void TestReminder::optionsKeepUnknownKeys()
{
    TReminder reminder;
    reminder.Options = "X-Custom=keep\r\nSendEmail=FALSE"_ba;
    // SendEmail is rewritten where it stands, setting X-Custom to an empty value removes it, and
    // new keys go at the end; the byte EB and '%' itself are percent-encoded, and each line ends
    // in CRLF, including the last.
    reminder.setOptionFlag(ReminderOptions::SendEmail, true);
    reminder.setOptionValue(ReminderOptions::Recipient, "zo\xEB@example.com"_ba);
    reminder.setOptionValue("X-Custom"_ba, QByteArray());
    reminder.setOptionValue("Other"_ba, "50%"_ba);
    QCOMPARE(reminder.Options, "SendEmail=TRUE\r\nRecipient=zo%EB@example.com\r\nOther=50%25\r\n"_ba);
    // optionValue turns the percent codes back into the raw byte.
    QCOMPARE(reminder.optionValue(ReminderOptions::Recipient), "zo\xEB@example.com"_ba);
    // Option names are looked up without regard to letter case.
    QVERIFY(reminder.optionFlag("sendemail"_ba));
    QVERIFY(!reminder.optionFlag(ReminderOptions::EnableLaunch));
}

void TestReminder::silentMode_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<bool>("silent");

    // Silent only when SilentMode is TRUE and at least one of SendEmail or EnableLaunch is TRUE;
    // values are compared with case, so "true" counts as false.
    QTest::newRow("no options") << QByteArray() << false;
    QTest::newRow("silent alone still shows") << "SilentMode=TRUE\r\n"_ba << false;
    QTest::newRow("silent with launch") << "SilentMode=TRUE\r\nEnableLaunch=TRUE\r\n"_ba << true;
    QTest::newRow("silent with e-mail") << "SendEmail=TRUE\r\nSilentMode=TRUE\r\n"_ba << true;
    QTest::newRow("actions without silent") << "SendEmail=TRUE\r\nEnableLaunch=TRUE\r\n"_ba << false;
    QTest::newRow("flags in lower case are false") << "SilentMode=true\r\nSendEmail=TRUE\r\n"_ba << false;
    QTest::newRow("actions off") << "SilentMode=TRUE\r\nSendEmail=FALSE\r\nEnableLaunch=FALSE\r\n"_ba
                                 << false;
}

void TestReminder::silentMode()
{
    QFETCH(QByteArray, options);
    QFETCH(bool, silent);
    TReminder reminder;
    reminder.Options = options;
    QCOMPARE(reminder.isSilent(), silent);
}

// A path to launch may hold any character: written under the Western code page, it reads back in
// full under the Cyrillic one, and older builds still find its code-page form.
void TestReminder::launchFileSurvivesAnyCodePage()
{
    const QString path = u"/home/olga/Документы/отчёт.pdf"_s;
    // The launch file's option name, used for the text form of the option.
    const QString key = QString::fromLatin1(ReminderOptions::LaunchFile);
    TReminder reminder;
    reminder.setOptionFlag(ReminderOptions::EnableLaunch, true);
    QByteArray bytes;
    {
        TestSupport::CodePageScope scope(1252);
        // setOptionText stores the code-page form under the key itself, which older builds read,
        // and keeps the full text as well.
        reminder.setOptionText(key, path);
        QCOMPARE(reminder.optionValue(ReminderOptions::LaunchFile), CodePage::ansiFromWide(path));
        bytes = saved(reminder);
    }
    TestSupport::CodePageScope scope(1251);
    TReminder loaded;
    loadInto(loaded, bytes);
    // Read under the Cyrillic page, the full path comes back, and the launch flag set before it is
    // kept.
    QCOMPARE(loaded.optionText(key), path);
    QVERIFY(loaded.optionFlag(ReminderOptions::EnableLaunch));
    // The fixture's path, written before the full form existed, reads as it always did.
    TestSupport::CodePageScope western(1252);
    TReminder old;
    loadInto(old, fixture("reminder-record.bin"));
    QCOMPARE(old.optionText(key), u"C:\\notes\\café.txt"_s);
}

// Creates a QCoreApplication instead of a GUI application and runs every private slot in
// declaration order.
QTEST_GUILESS_MAIN(TestReminder)
#include "testReminder.moc"
