// The sync's rules for reminders, with two data folders meeting through one calendar held in
// memory: every kind and every field of Pelora's travels, another client's event keeps what
// Pelora does not hold, events no kind holds stay untouched, and a conflict keeps the later change.

#include "app/unitProject.h"
#include "app/unitReminderSync.h"
#include "app/unitSync.h"
#include "formats/unitCalendarEvents.h"
#include "formats/unitCalendarReading.h"
#include "platform/platformDateTime.h"
#include "support/testSupport.h"
#include "support/testProjectFolder.h"
#include "support/testSyncCollection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using TestSupport::readFile;

namespace {

// The sound text mixes non-ASCII letters, a space and a symbol in its path, so a round trip
// through the calendar must keep every byte.
const QString kSound = u"1|3|5|/home/ülle/Klänge/gong ♪.wav"_s;
const QString kLaunch = u"/opt/spiel/läuft.sh"_s;

// Combines EncodeDate and EncodeTime into one TDateTime with zero seconds; the tests compare these
// values through DateTime::Format.
TDateTime at(int year, int month, int day, int hour, int minute)
{
    return DateTime::EncodeDate(year, month, day) + DateTime::EncodeTime(hour, minute, 0);
}

// One data folder with its project, and the records the cases add and look for.
struct Folder : TProjectFolder {

    // Adds an enabled reminder under a fresh record key and makes it first due at its start; the
    // project's reminder list keeps the returned pointer, so later edits to it reach save().
    TReminder* add(const QString& text, qint32 kind, TDateTime start)
    {
        auto* reminder = new TReminder;
        reminder->Name = MakeRecordKey();
        reminder->Enabled = 1;
        reminder->Text = text;
        reminder->Kind = kind;
        reminder->Start = start;
        reminder->NextDue = start;
        project->Reminders.Add(reminder);
        return reminder;
    }
    // Finds the first reminder whose whole text matches, or returns nullptr; tests look records up
    // by text because the sync creates new ones on the receiving side.
    TReminder* find(const QString& text) const
    {
        for (int i = 0; i < project->Reminders.Count(); ++i)
            if (QString(project->Reminders.Item(i)->Text) == text) return project->Reminders.Item(i);
        return nullptr;
    }
    void save() { QVERIFY(project->SaveReminders()); }
    // Backdates reminders.dat; the conflict test sets this modification time on each folder to
    // decide which side changed later.
    void setChangeTime(const QDateTime& when)
    {
        QFile file(path(u"reminders.dat"_s));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // Runs one reminder sync of this folder's project against the shared in-memory collection and
    // returns the report that the tests inspect.
    TSyncReport sync(TSyncCollection& collection, TSyncOptions options = {})
    {
        return SyncReminders(*project, collection, u"test"_s, options);
    }
};

QString summary(const TSyncReport& report)
{
    // The report's readable text, used as the failure message of the QVERIFY2 checks.
    return report.text(u"reminders"_s);
}

// How many records the sync carried either way.
qsizetype carried(const TSyncReport& report)
{
    // Conflicts count as carried records too, so a settled sync has to report zero here.
    return report.AddedHere.size() + report.ChangedHere.size() + report.RemovedHere.size() +
           report.AddedThere.size() + report.ChangedThere.size() + report.RemovedThere.size() +
           report.Conflicts.size();
}

const TSyncItem* serverItem(const TMemorySyncCollection& server, const QByteArray& text)
{
    // Matches a whole SUMMARY line ending in CRLF, so a summary that only begins with the text
    // does not match; the pointer refers into server.Items and stays valid only while the
    // collection is unchanged.
    for (auto it = server.Items.cbegin(); it != server.Items.cend(); ++it)
        if (it->Body.contains("SUMMARY:" + text + "\r\n")) return &*it;
    return nullptr;
}

// The lines of a body as read, folds joined.
QList<QByteArray> unfoldedLines(const QByteArray& body)
{
    // Undoes folding as calendar files define it: a CRLF followed by a space or tab joins the two
    // lines. After the split on LF, the CR is cut and the empty last piece is dropped.
    QByteArray text = body;
    text.replace("\r\n ", "").replace("\r\n\t", "");
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    lines.removeAll(QByteArray());
    return lines;
}

// A weekly meeting another client wrote: an attendee, a description, its own X- properties and
// an alarm a quarter of an hour before.
const QByteArray kMeeting = "BEGIN:VCALENDAR\r\n"
                            "VERSION:2.0\r\n"
                            "PRODID:-//Other Client//EN\r\n"
                            "BEGIN:VTIMEZONE\r\n"
                            "TZID:Europe/Berlin\r\n"
                            "BEGIN:STANDARD\r\n"
                            "DTSTART:19701025T030000\r\n"
                            "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
                            "TZOFFSETFROM:+0200\r\n"
                            "TZOFFSETTO:+0100\r\n"
                            "END:STANDARD\r\n"
                            "BEGIN:DAYLIGHT\r\n"
                            "DTSTART:19700329T020000\r\n"
                            "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
                            "TZOFFSETFROM:+0100\r\n"
                            "TZOFFSETTO:+0200\r\n"
                            "END:DAYLIGHT\r\n"
                            "END:VTIMEZONE\r\n"
                            "BEGIN:VEVENT\r\n"
                            "UID:meeting-42@other.example\r\n"
                            "DTSTAMP:20261201T080000Z\r\n"
                            "LAST-MODIFIED:20261201T080000Z\r\n"
                            "SUMMARY:Team meeting\r\n"
                            "DESCRIPTION:Room 4\\, second floor\r\n"
                            "DTSTART;TZID=Europe/Berlin:20261207T100000\r\n"
                            "DTEND;TZID=Europe/Berlin:20261207T110000\r\n"
                            "RRULE:FREQ=WEEKLY;BYDAY=MO\r\n"
                            "ATTENDEE;CN=Bob Example;PARTSTAT=ACCEPTED:mailto:bob@example.org\r\n"
                            "X-OTHER;X-PARAM=\"a;b\":keep me\\, exactly\r\n"
                            "X-OTHER-LONG:a long value another client folded at a place of its own choo\r\n"
                            " sing\r\n"
                            "BEGIN:VALARM\r\n"
                            "ACTION:DISPLAY\r\n"
                            "DESCRIPTION:Team meeting\r\n"
                            "TRIGGER:-PT15M\r\n"
                            "END:VALARM\r\n"
                            "END:VEVENT\r\n"
                            "END:VCALENDAR\r\n";

QByteArray foreignEvent(const QByteArray& uid, const QByteArray& lines)
{
    // Wraps the given property lines, each of which must end in CRLF, into a minimal calendar with
    // no time-zone block and a fixed DTSTAMP, as another client would write it.
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other Client//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20261201T080000Z\r\n" + lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

} // namespace

class TestReminderSync : public QObject {
    Q_OBJECT

private slots:
    // Every case runs at 2026-12-13 12:00, which decides which dates count as past and what the
    // next due time of a repeating event is.
    void init() { Clock::setNow(at(2026, 12, 13, 12, 0)); }

    void everyKindAndFieldTravels_data();
    void everyKindAndFieldTravels();
    void removalTravels();
    void foreignEventKeepsWhatPeloraDoesNotHold_data();
    void foreignEventKeepsWhatPeloraDoesNotHold();
    void eventsNoKindHoldsStayUntouched();
    void laterChangeWinsTheConflict_data();
    void laterChangeWinsTheConflict();
};

void TestReminderSync::everyKindAndFieldTravels_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("days");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("nextDue");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QByteArray>("rule"); // the RRULE other clients see; empty: none

    // Columns: the reminder kind, its days string, start, next due, enabled, and the RRULE
    // expected in the exported event.
    QTest::newRow("once") << int(rkOnce) << QByteArray() << at(2027, 1, 5, 9, 30) << at(2027, 1, 5, 9, 30)
                          << true << QByteArray();
    QTest::newRow("once, put off by remind later") << int(rkOnce) << QByteArray() << at(2026, 12, 13, 8, 0)
                                                   << at(2026, 12, 13, 12, 10) << true << QByteArray();
    // A next-due value of 0 marks a one-time reminder that is already done, and it has to travel
    // as such.
    QTest::newRow("once, done") << int(rkOnce) << QByteArray() << at(2026, 12, 1, 8, 0) << 0.0 << true
                                << QByteArray();
    QTest::newRow("daily") << int(rkDaily) << QByteArray() << at(2026, 12, 1, 7, 15)
                           << at(2026, 12, 14, 7, 15) << true << QByteArray("FREQ=DAILY");
    // The days string "135" is exported as MO,WE,FR, so 1 stands for Monday.
    QTest::newRow("days of the week")
        << int(rkDaysOfWeek) << QByteArray("135") << at(2026, 12, 1, 18, 0) << at(2026, 12, 14, 18, 0) << true
        << QByteArray("FREQ=WEEKLY;BYDAY=MO,WE,FR");
    // With a start on the 31st, the rule lists days 28 to 31 and takes the last one present
    // (BYSETPOS=-1), so shorter months fire on their last day.
    QTest::newRow("monthly on the 31st")
        << int(rkMonthly) << QByteArray() << at(2026, 1, 31, 10, 0) << at(2026, 12, 31, 10, 0) << true
        << QByteArray("FREQ=MONTHLY;BYMONTHDAY=28,29,30,31;BYSETPOS=-1");
    QTest::newRow("yearly on 29 February")
        << int(rkYearly) << QByteArray() << at(2024, 2, 29, 9, 0) << at(2027, 2, 28, 9, 0) << true
        << QByteArray("FREQ=YEARLY;BYMONTHDAY=28,29;BYMONTH=2;BYSETPOS=-1");
    QTest::newRow("yearly, disabled")
        << int(rkYearly) << QByteArray() << at(2020, 7, 4, 20, 30) << at(2027, 7, 4, 20, 30) << false
        << QByteArray("FREQ=YEARLY;BYMONTHDAY=4;BYMONTH=7");
}

void TestReminderSync::everyKindAndFieldTravels()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, days);
    QFETCH(double, start);
    QFETCH(double, nextDue);
    QFETCH(bool, enabled);
    QFETCH(QByteArray, rule);
    TMemorySyncCollection server;
    Folder a, b;
    // The text holds a comma, a semicolon and an emoji, all of which must be escaped in the
    // calendar and read back unchanged.
    TReminder* reminder = a.add(u"Blumen gießen, dann; Post 🌷"_s, kind, start);
    reminder->Days = days;
    reminder->NextDue = nextDue;
    reminder->Enabled = enabled ? 1 : 0;
    reminder->setSoundText(kSound);
    reminder->setOptionFlag(ReminderOptions::EnableLaunch, true);
    reminder->setOptionText(QString::fromLatin1(ReminderOptions::LaunchFile), kLaunch);
    reminder->setOptionFlag(ReminderOptions::SendEmail, true);
    reminder->setOptionValue(ReminderOptions::Recipient, "ops@example.org");
    reminder->setOptionFlag(ReminderOptions::SilentMode, true);
    // A key the option accessors do not name must still survive the round trip.
    reminder->setOptionValue("Note", "a key this build does not know");
    a.save();
    const QByteArray key = reminder->Name;

    TSyncReport report = a.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    QCOMPARE(report.AddedThere, QStringList{u"Blumen gießen, dann; Post 🌷"_s});
    QCOMPARE(server.Items.size(), 1);
    const QByteArray body = server.Items.first().Body;
    // A reminder switched off rings on no other client either.
    QCOMPARE(body.contains("BEGIN:VALARM\r\n"), enabled);
    // The UID is built from the record key, so the second folder can give the copy the same Name.
    QVERIFY(body.contains("UID:reminder-" + key + "@pelora.quorel\r\n"));
    QVERIFY(server.Items.firstKey().endsWith(u".ics"_s));
    const QList<QByteArray> lines = unfoldedLines(body);
    // Only the part from BEGIN:VEVENT onward is searched, so RRULE lines that sit inside a
    // time-zone block cannot satisfy or break the check.
    const QByteArray event = body.mid(body.indexOf("BEGIN:VEVENT"));
    if (rule.isEmpty())
        QVERIFY(!event.contains("RRULE:"));
    else
        QVERIFY2(unfoldedLines(event).contains("RRULE:" + rule), event.constData());
    QVERIFY(lines.contains("X-PELORA-SOUND:" + kSound.toUtf8()));
    QVERIFY(lines.contains("X-PELORA-SILENT:TRUE"));
    // Other clients read the event as a reminder of the same kind at the same time.
    const TCalendarReading reading = ReadCalendarEvents(body, SystemZoneId());
    QCOMPARE(reading.Events.size(), 1);
    QCOMPARE(int(reading.Events.first().Skip), int(TEventSkip::None));
    QCOMPARE(reading.Events.first().Kind, qint32(kind));

    report = b.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    QCOMPARE(report.AddedHere, QStringList{u"Blumen gießen, dann; Post 🌷"_s});
    b.open();
    const TReminder* copy = b.find(u"Blumen gießen, dann; Post 🌷"_s);
    QVERIFY(copy);
    QCOMPARE(QByteArray(copy->Name), key);
    QCOMPARE(copy->Kind, qint32(kind));
    QCOMPARE(QByteArray(copy->Days), days);
    QCOMPARE(DateTime::Format(copy->Start), DateTime::Format(start));
    QCOMPARE(DateTime::Format(copy->NextDue), DateTime::Format(nextDue));
    QCOMPARE(copy->Enabled, enabled ? 1 : 0);
    QCOMPARE(copy->soundText(), kSound);
    QVERIFY(copy->optionFlag(ReminderOptions::EnableLaunch));
    QCOMPARE(copy->optionText(QString::fromLatin1(ReminderOptions::LaunchFile)), kLaunch);
    QVERIFY(copy->optionFlag(ReminderOptions::SendEmail));
    QCOMPARE(copy->optionValue(ReminderOptions::Recipient), QByteArray("ops@example.org"));
    QVERIFY(copy->optionFlag(ReminderOptions::SilentMode));
    QCOMPARE(copy->optionValue("Note"), QByteArray("a key this build does not know"));
    // The fingerprints match only if every synced field came back equal, which also covers fields
    // the checks above do not list one by one.
    QCOMPARE(ReminderSyncFingerprint(*copy),
             ReminderSyncFingerprint(*a.find(u"Blumen gießen, dann; Post 🌷"_s)));

    // Settled: neither side finds anything to carry, and then not even a record to look at.
    for (Folder* folder : {&a, &b}) {
        report = folder->sync(server);
        QVERIFY2(report.ok() && carried(report) == 0, qPrintable(summary(report)));
        report = folder->sync(server);
        QVERIFY2(report.ok() && report.NothingChanged, qPrintable(summary(report)));
    }
}

void TestReminderSync::removalTravels()
{
    TMemorySyncCollection server;
    Folder a, b;
    a.add(u"Water the plants"_s, rkDaily, at(2026, 12, 1, 7, 0));
    a.add(u"Pay the rent"_s, rkMonthly, at(2026, 12, 1, 9, 0));
    a.save();
    QVERIFY(a.sync(server).ok());
    const TSyncReport first = b.sync(server);
    QVERIFY2(first.ok() && first.AddedHere.size() == 2, qPrintable(summary(first)));
    QCOMPARE(b.project->Reminders.Count(), 2);
    // Removing the record and saving it is all that marks the deletion; the next sync of b has to
    // turn it into a removal on the server.
    b.project->Reminders.Remove(b.find(u"Pay the rent"_s));
    QCOMPARE(b.project->Reminders.Count(), 1);
    b.save();
    TSyncReport report = b.sync(server);
    QVERIFY2(report.RemovedThere == QStringList{u"Pay the rent"_s}, qPrintable(summary(report)));
    report = a.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    QCOMPARE(report.RemovedHere, QStringList{u"Pay the rent"_s});
    QVERIFY(!a.find(u"Pay the rent"_s));
    QVERIFY(a.find(u"Water the plants"_s));
}

void TestReminderSync::foreignEventKeepsWhatPeloraDoesNotHold_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("text and sound changed") << u"text"_s;
    QTest::newRow("time changed") << u"time"_s;
    QTest::newRow("switched off") << u"off"_s;
}

void TestReminderSync::foreignEventKeepsWhatPeloraDoesNotHold()
{
    QFETCH(QString, change);
    // The three rows change the reminder in different ways: text and sound, the start time, or
    // switching it off.
    const bool moveTime = change == u"time"_s;
    const bool switchOff = change == u"off"_s;
    TMemorySyncCollection server;
    const QString href = u"/dav/calendar/meeting-42.ics"_s;
    server.write(href, kMeeting);
    Folder a;
    // An imported event gets its sound from this DefaultSound setting, as the check on soundText
    // below shows.
    a.settings.Add("DefaultSound=1|1|10|/usr/share/sounds/bell.wav");
    TSyncReport report = a.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    QCOMPARE(report.AddedHere, QStringList{u"Team meeting"_s});
    TReminder* meeting = a.find(u"Team meeting"_s);
    QVERIFY(meeting);
    QCOMPARE(meeting->Kind, qint32(rkDaysOfWeek));
    QCOMPARE(QByteArray(meeting->Days), QByteArray("1"));
    // The event starts at 10:00 with an alarm 15 minutes before, so the reminder starts at 09:45.
    // The next due time is the following Monday after the fixed now of 13 December, which is the
    // 14th.
    QCOMPARE(DateTime::Format(meeting->Start), u"2026-12-07 09:45:00"_s);
    QCOMPARE(DateTime::Format(meeting->NextDue), u"2026-12-14 09:45:00"_s);
    QCOMPARE(meeting->soundText(), u"1|1|10|/usr/share/sounds/bell.wav"_s);
    // The foreign UID is kept as an option, so the export writes back to the same event instead of
    // creating a new one.
    QCOMPARE(meeting->optionText(u"CalendarUID"_s), u"meeting-42@other.example"_s);

    if (moveTime) {
        meeting->Start = at(2026, 12, 7, 14, 30);
        meeting->NextDue = at(2026, 12, 14, 14, 30);
    } else if (switchOff) {
        meeting->Enabled = 0;
    } else {
        meeting->Text = u"Team meeting (bring the slides)"_s;
        meeting->setSoundText(kSound);
    }
    a.save();
    report = a.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    QCOMPARE(report.ChangedThere.size(), 1);
    const QByteArray written = server.Items.value(href).Body;
    QVERIFY(written.contains("UID:meeting-42@other.example\r\n"));
    QVERIFY(written.contains("X-PELORA-KEY:" + QByteArray(meeting->Name) + "\r\n"));
    // Every line Pelora does not hold came back byte for byte, folds included.
    QList<QByteArray> replaced{"DTSTAMP:", "LAST-MODIFIED:"};
    if (moveTime || switchOff)
        replaced << "DTSTART;"
                 << "DTEND;"
                 << "RRULE:FREQ=WEEKLY"
                 << "TRIGGER:"
                 << "BEGIN:VALARM"
                 << "ACTION:"
                 << "END:VALARM"
                 << "DESCRIPTION:Team meeting";
    else
        replaced << "SUMMARY:"
                 << "DESCRIPTION:Team meeting";
    // Splitting on LF leaves the CR on each piece, so appending LF below rebuilds the exact CRLF
    // line.
    const QList<QByteArray> before = kMeeting.split('\n');
    for (qsizetype i = 0; i < before.size(); ++i) {
        const QByteArray line = before.at(i) + '\n';
        // Empty pieces and continuation lines are skipped here; a continuation is checked together
        // with the line it continues.
        if (line.trimmed().isEmpty() || line.startsWith(' ')) continue;
        const bool isReplaced =
            std::any_of(replaced.cbegin(), replaced.cend(),
                        [&line](const QByteArray& start) { return line.startsWith(start); });
        // A line that opens a fold is checked with its continuation.
        const QByteArray whole =
            i + 1 < before.size() && before.at(i + 1).startsWith(' ') ? line + before.at(i + 1) + '\n' : line;
        if (!isReplaced) QVERIFY2(written.contains(whole), whole.constData());
    }
    if (moveTime) {
        // The schedule is the export's own now: no alarm before the start, no end before it.
        QVERIFY(written.contains("TRIGGER:PT0S\r\n") || written.contains("TRIGGER:P0D\r\n") ||
                written.contains("TRIGGER:PT0M\r\n"));
        QVERIFY(!written.contains("DTEND"));
        QVERIFY(written.contains("SUMMARY:Team meeting\r\n"));
        // The zone definition has to appear exactly once, neither lost nor duplicated by the
        // rewrite.
        QCOMPARE(written.count("BEGIN:VTIMEZONE"), 1);
    } else if (switchOff) {
        QVERIFY(!written.contains("VALARM"));
        // With no alarm to carry the 15-minute offset, the event's start itself becomes the
        // reminder's 09:45.
        QVERIFY(written.contains("DTSTART;TZID=Europe/Berlin:20261207T094500\r\n"));
        QVERIFY(written.contains("X-PELORA-ENABLED:FALSE\r\n"));
    } else {
        QVERIFY(written.contains("SUMMARY:Team meeting (bring the slides)\r\n"));
        QVERIFY(written.contains("DESCRIPTION:Team meeting (bring the slides)\r\n"));
        QVERIFY(written.contains("TRIGGER:-PT15M\r\n"));
    }

    // A second Pelora reads the written event back to the same reminder.
    Folder b;
    report = b.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    // Searches by the possibly changed text, so the copy has to carry the edit that a made.
    const TReminder* copy = b.find(QString(meeting->Text));
    QVERIFY(copy);
    QCOMPARE(DateTime::Format(copy->Start), DateTime::Format(meeting->Start));
    QCOMPARE(copy->soundText(), meeting->soundText());
    QCOMPARE(copy->Enabled, meeting->Enabled);
    QCOMPARE(ReminderSyncFingerprint(*copy), ReminderSyncFingerprint(*meeting));
}

void TestReminderSync::eventsNoKindHoldsStayUntouched()
{
    TMemorySyncCollection server;
    const QMap<QString, QByteArray> foreign{
        {u"/cal/fortnightly.ics"_s,
         foreignEvent("fortnight@other.example", "SUMMARY:Every other week\r\nDTSTART:20261207T100000\r\n"
                                                 "RRULE:FREQ=WEEKLY;INTERVAL=2\r\n")},
        {u"/cal/second-monday.ics"_s,
         foreignEvent("second-monday@other.example", "SUMMARY:Second Monday\r\nDTSTART:20261214T100000\r\n"
                                                     "RRULE:FREQ=MONTHLY;BYDAY=2MO\r\n")},
        {u"/cal/holiday.ics"_s, foreignEvent("holiday@other.example",
                                             "SUMMARY:All day, no alarm\r\nDTSTART;VALUE=DATE:20261224\r\n")},
        {u"/cal/todo.ics"_s, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other Client//EN\r\nBEGIN:VTODO\r\n"
                             "UID:todo@other.example\r\nSUMMARY:A task\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"},
    };
    for (auto it = foreign.cbegin(); it != foreign.cend(); ++it)
        server.write(it.key(), it.value());
    server.write(
        u"/cal/last-week.ics"_s,
        foreignEvent("last-week@other.example", "SUMMARY:Call last week\r\nDTSTART:20261206T100000\r\n"));
    server.write(u"/cal/dentist.ics"_s,
                 foreignEvent("dentist@other.example", "SUMMARY:Dentist\r\nDTSTART:20270110T083000\r\n"));
    Folder a;
    a.add(u"Call mother"_s, rkDaysOfWeek, at(2026, 12, 1, 19, 0))->Days = "7";
    a.save();
    TSyncReport report = a.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    // Four items cannot be held by any kind: a fortnightly rule, a second-Monday rule, an all-day
    // event with no alarm and a to-do. The other two events are imported.
    QCOMPARE(report.Unsupported, 4);
    report.AddedHere.sort();
    QCOMPARE(report.AddedHere, (QStringList{u"Call last week"_s, u"Dentist"_s}));
    // Another client's one-time event already over is taken as done, not shown at once.
    QCOMPARE(a.find(u"Call last week"_s)->NextDue, 0.0);
    QCOMPARE(DateTime::Format(a.find(u"Dentist"_s)->NextDue), u"2027-01-10 08:30:00"_s);
    QCOMPARE(report.AddedThere, QStringList{u"Call mother"_s});
    QCOMPARE(a.project->Reminders.Count(), 3);
    QVERIFY(summary(report).contains(u"left on the server as they are"_s));

    // A later sync with changes on both sides still leaves them alone and still counts them.
    a.find(u"Dentist"_s)->Text = u"Dentist, Dr. Weiss"_s;
    a.save();
    server.write(u"/cal/lunch.ics"_s,
                 foreignEvent("lunch@other.example", "SUMMARY:Lunch\r\nDTSTART:20270111T120000\r\n"));
    report = a.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    // The count stays at 4 because the unsupported items are still on the server and are counted
    // again on every sync.
    QCOMPARE(report.Unsupported, 4);
    QCOMPARE(report.AddedHere, QStringList{u"Lunch"_s});
    QCOMPARE(report.ChangedThere, QStringList{u"Dentist, Dr. Weiss"_s});
    for (auto it = foreign.cbegin(); it != foreign.cend(); ++it)
        QCOMPARE(server.Items.value(it.key()).Body, it.value());
    // Eight items: the four left as they are, the two imported, the uploaded Call mother and the
    // new Lunch.
    QCOMPARE(server.Items.size(), 8);
    // The dentist's event had no alarm and fired at its start: it keeps its start and gets Pelora's alarm.
    const QByteArray dentist = server.Items.value(u"/cal/dentist.ics"_s).Body;
    QVERIFY2(dentist.contains("DTSTART:20270110T083000\r\n") && dentist.contains("BEGIN:VALARM\r\n"),
             dentist.constData());
    // The comma in the new text is written escaped as the calendar format requires.
    QVERIFY(dentist.contains("SUMMARY:Dentist\\, Dr. Weiss\r\n"));

    // Lunch, written in floating time, moved in Pelora: its new start names the zone, whose
    // definition comes with it, and a second Pelora reads the time back.
    TReminder* lunch = a.find(u"Lunch"_s);
    lunch->Start = at(2027, 1, 11, 12, 45);
    lunch->NextDue = lunch->Start;
    a.save();
    report = a.sync(server);
    QVERIFY2(report.ok() && report.ChangedThere == QStringList{u"Lunch"_s}, qPrintable(summary(report)));
    const QByteArray moved = server.Items.value(u"/cal/lunch.ics"_s).Body;
    // The new start is written with a zone ID, and that zone's definition must come before the
    // event that uses it.
    QVERIFY2(moved.contains("DTSTART;TZID=Europe/Berlin:20270111T124500\r\n"), moved.constData());
    QCOMPARE(moved.count("BEGIN:VTIMEZONE\r\n"), 1);
    QVERIFY(moved.indexOf("END:VTIMEZONE") < moved.indexOf("BEGIN:VEVENT"));
    Folder b;
    QVERIFY(b.sync(server).ok());
    QVERIFY(b.find(u"Lunch"_s));
    QCOMPARE(DateTime::Format(b.find(u"Lunch"_s)->Start), u"2027-01-11 12:45:00"_s);
}

void TestReminderSync::laterChangeWinsTheConflict_data()
{
    // Each row sets the two folders' change times a number of minutes after one shared base time.
    QTest::addColumn<int>("pushingMinute"); // when the folder that syncs first changed the reminder
    QTest::addColumn<int>("pullingMinute"); // when the other folder changed it
    QTest::newRow("the server's version is later") << 30 << 10;
    QTest::newRow("Pelora's version is later") << 10 << 30;
}

void TestReminderSync::laterChangeWinsTheConflict()
{
    QFETCH(int, pushingMinute);
    QFETCH(int, pullingMinute);
    TMemorySyncCollection server;
    Folder a, b;
    a.add(u"Renew the passport"_s, rkOnce, at(2027, 3, 1, 9, 0));
    a.save();
    QVERIFY(a.sync(server).ok());
    QVERIFY(b.sync(server).ok());
    // The file times are set one day before the real current time, so both are in the past
    // whatever the fixed clock says.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);

    a.find(u"Renew the passport"_s)->Text = u"Renew the passport (A)"_s;
    a.save();
    a.setChangeTime(base.addSecs(pullingMinute * 60));
    b.find(u"Renew the passport"_s)->Text = u"Renew the passport (B)"_s;
    b.save();
    b.setChangeTime(base.addSecs(pushingMinute * 60));
    // b syncs first, so the server holds b's version, stamped with b's change time.
    QVERIFY(b.sync(server).ok());
    QVERIFY(server.Items.first().Body.contains("LAST-MODIFIED:"));

    const TSyncReport report = a.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    QCOMPARE(report.Conflicts.size(), 1);
    QVERIFY(report.Conflicts.first().contains(u"sync-conflicts.ics"_s));
    // Worked case: pushing 30 and pulling 10 puts b's change at base+30 min and a's at base+10
    // min, so the server's version, B, wins.
    const bool serverWins = pushingMinute > pullingMinute;
    const QByteArray winner = serverWins ? "Renew the passport (B)" : "Renew the passport (A)";
    const QByteArray loser = serverWins ? "Renew the passport (A)" : "Renew the passport (B)";
    QCOMPARE(a.project->Reminders.Count(), 1);
    QCOMPARE(QString(a.project->Reminders.Item(0)->Text).toUtf8(), winner);
    QVERIFY(serverItem(server, winner));
    // The losing version goes to sync-conflicts.ics in a's folder and the winning one does not.
    const QByteArray conflicts = readFile(a.path(u"sync-conflicts.ics"_s));
    QVERIFY(conflicts.contains("SUMMARY:" + loser + "\r\n"));
    QVERIFY(!conflicts.contains("SUMMARY:" + winner + "\r\n"));
    // After a's sync, b ends up with the winning text as well, whichever side won.
    QVERIFY(b.sync(server).ok());
    QCOMPARE(QString(b.project->Reminders.Item(0)->Text).toUtf8(), winner);
}

QTEST_GUILESS_MAIN(TestReminderSync)
#include "testReminderSync.moc"
