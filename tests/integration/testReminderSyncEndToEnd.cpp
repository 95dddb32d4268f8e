// Two data folders syncing their reminders with one account of a real CalDAV server (Radicale,
// started by the CTest fixture), through pelora-tool as a user runs it: a reminder added in one
// folder reaches the other with every field of Pelora's, and an event another client wrote
// becomes a reminder that keeps the client's attendee and properties through a Pelora edit.

#include "radicaleFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// An account no other test uses.
constexpr char kUser[] = "kim";

using RadicaleFixture::TRun;
using RadicaleFixture::tool;

// curl as another client of the server.
TRun curl(const QStringList& arguments)
{
    // Requests go through the shared fixture's curl under this test's own account, so they reach
    // the same calendar the two folders sync with.
    return RadicaleFixture::curl(arguments, kUser);
}

// Runs the tool's dump command on the folder's reminders.dat and parses its standard output as a
// JSON array; if dump prints anything that is not a JSON array, the result is simply empty.
QJsonArray reminders(const QString& folder)
{
    return QJsonDocument::fromJson(tool({u"dump"_s, QDir(folder).filePath(u"reminders.dat"_s)}).out).array();
}

// Returns the first record whose Text equals text exactly, or an empty object when none does;
// callers check isEmpty or compare a field that is then absent.
QJsonObject reminder(const QString& folder, const QString& text)
{
    for (const QJsonValue& value : reminders(folder))
        if (value.toObject().value(u"Text"_s).toString() == text) return value.toObject();
    return {};
}

// Writes the folder's reminders as the window would, through pack.
bool store(const QString& folder, const QJsonArray& list)
{
    // The scratch JSON sits next to reminders.dat and is overwritten on every call.
    const QString json = QDir(folder).filePath(u"edit.json"_s);
    QFile file(json);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QJsonDocument(list).toJson());
    file.close();
    // pack rebuilds reminders.dat from the JSON; success is judged only by an exit status of 0.
    return tool({u"pack"_s, u"--keep-backup"_s, json, QDir(folder).filePath(u"reminders.dat"_s)}).status == 0;
}

// Changes the Text of every matching record, not only the first, and keeps all other fields and
// the order; when nothing matches, the unchanged list is still written back through pack.
bool editText(const QString& folder, const QString& text, const QString& newText)
{
    QJsonArray list = reminders(folder);
    for (qsizetype i = 0; i < list.size(); ++i) {
        // QJsonArray::at hands back a copy, so the edited record has to be put back with replace
        // or the change is lost.
        QJsonObject record = list.at(i).toObject();
        if (record.value(u"Text"_s).toString() != text) continue;
        record.insert(u"Text"_s, newText);
        list.replace(i, record);
    }
    return store(folder, list);
}

// Writes body to the scratch file and uploads it with PUT; -o /dev/null drops the response body
// and -w prints only the HTTP status, so out is just a code such as "201"; if the scratch file
// cannot be opened, a default TRun is returned and the server is never contacted.
TRun put(const QString& url, const QByteArray& body, const QString& scratch)
{
    QFile file(scratch);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(body);
    file.close();
    // --data-binary with @file sends the bytes unchanged, so the CRLF line ends of the iCalendar
    // text reach the server as written.
    return curl({u"-o"_s, u"/dev/null"_s, u"-w"_s, u"%{http_code}"_s, u"-X"_s, u"PUT"_s, u"-H"_s,
                 u"Content-Type: text/calendar"_s, u"--data-binary"_s, u"@"_s + scratch, url});
}

} // namespace

// Both folders sync against one account, so whatever one folder uploads is what the other one
// downloads.
class TestReminderSyncEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!RadicaleFixture::plainUrl().isEmpty(), "the radicale_plain fixture did not run");
        QVERIFY(mA.isValid() && mB.isValid());
        // Setup runs once per folder and mCalendarUrl is assigned each time, so the URL kept is
        // the one printed for mB.
        for (const QTemporaryDir* folder : {&mA, &mB}) {
            const TRun setup =
                RadicaleFixture::setUp(folder->path(), QString::fromLatin1(RadicaleFixture::plainUrl()), kUser);
            QVERIFY2(setup.status == 0, qPrintable(setup.err + RadicaleFixture::log("plain")));
            const QRegularExpressionMatch calendar =
                QRegularExpression(u"calendar: \"[^\"]*\" (\\S+)"_s).match(QString::fromUtf8(setup.out));
            QVERIFY2(calendar.hasMatch(), setup.out.constData());
            mCalendarUrl = calendar.captured(1);
        }
        // Resource names are appended straight to this URL (mCalendarUrl + "standup-7.ics"), so it
        // must end in a slash.
        QVERIFY(mCalendarUrl.endsWith(u'/'));
    }

    void reminderTravelsBetweenFolders()
    {
        // Every Tuesday and Thursday at 18:30 from 5 January 2027, silent, with a program to start.
        QJsonObject yoga{
            {u"Name"_s, u"0a1b2c3d4e5"_s},
            {u"Text"_s, u"Yoga \u2600, then tea"_s},
            {u"Kind"_s, 2},
            {u"Days"_s, u"24"_s},
            {u"Start"_s, 46392.0 + 18.5 / 24},
            {u"NextDue"_s, 46392.0 + 18.5 / 24},
            {u"Enabled"_s, 1},
            {u"Sound"_s, u"1|2|10|/home/kim/T\u00f6ne/gong.wav"_s},
            {u"Options"_s, u"EnableLaunch=TRUE\r\nLaunchFile=/usr/bin/true\r\nSilentMode=TRUE\r\n"_s}};
        // Folder A starts with exactly this one reminder, written the same way the window writes
        // it.
        QVERIFY(store(mA.path(), QJsonArray{yoga}));

        // The dry run must already name the upload it would make.
        TRun sync = tool({u"sync"_s, u"--dry-run"_s, mA.path()});
        QVERIFY2(sync.status == 0, qPrintable(sync.err));
        QVERIFY2(sync.out.contains("reminders: added on the server (1): Yoga \xE2\x98\x80, then tea"),
                 sync.out.constData());
        // B finding nothing new at this point shows that the dry run left the server untouched.
        sync = tool({u"sync"_s, mB.path()});
        QVERIFY2(sync.status == 0 && !sync.out.contains("added in Pelora"), sync.out.constData());

        // The real sync must report the same upload the dry run predicted.
        sync = tool({u"sync"_s, mA.path()});
        QVERIFY2(sync.status == 0, qPrintable(sync.err + QString::fromUtf8(sync.out)));
        QVERIFY2(sync.out.contains("reminders: added on the server (1): Yoga \xE2\x98\x80, then tea"),
                 sync.out.constData());
        sync = tool({u"sync"_s, mB.path()});
        QVERIFY2(sync.status == 0, qPrintable(sync.err + QString::fromUtf8(sync.out)));
        QVERIFY2(sync.out.contains("reminders: added in Pelora (1): Yoga \xE2\x98\x80, then tea"),
                 sync.out.constData());

        const QJsonObject received = reminder(mB.path(), u"Yoga \u2600, then tea"_s);
        QVERIFY(!received.isEmpty());
        // Name must match as well, so both folders know the reminder under the same identity.
        for (const QString& field : {u"Name"_s, u"Kind"_s, u"Days"_s, u"Enabled"_s, u"Sound"_s})
            QVERIFY2(received.value(field) == yoga.value(field), qPrintable(field));
        // Start and NextDue are day counts with a fraction; comparing them as whole seconds
        // tolerates floating error from the round trip, e.g. 18.5/24 of a day is 0.7708333… and
        // times 86400 gives exactly 66600.
        QCOMPARE(qRound64(received.value(u"Start"_s).toDouble() * 86400),
                 qRound64(yoga.value(u"Start"_s).toDouble() * 86400));
        QCOMPARE(qRound64(received.value(u"NextDue"_s).toDouble() * 86400),
                 qRound64(yoga.value(u"NextDue"_s).toDouble() * 86400));
        // Each option line is only required to be contained, so other keys, another order or other
        // line ends still pass.
        const QString options = received.value(u"Options"_s).toString();
        for (const QString& option :
             {u"EnableLaunch=TRUE"_s, u"LaunchFile=/usr/bin/true"_s, u"SilentMode=TRUE"_s})
            QVERIFY2(options.contains(option), qPrintable(options));

        // Settled on both sides.
        for (const QTemporaryDir* folder : {&mA, &mB}) {
            // The first sync absorbs anything still pending; the second must report no change at
            // all, compared byte for byte.
            tool({u"sync"_s, folder->path()});
            sync = tool({u"sync"_s, folder->path()});
            QCOMPARE(sync.out, "contacts: nothing changed\nreminders: nothing changed\n"_ba);
        }
    }

    // The event carries an attendee and an unknown X- property with a parameter and an escaped
    // comma, none of which the tool edits, and all of which must survive an edit made through it.
    void otherClientsEventKeepsItsFields()
    {
        const QByteArray event = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other Client//EN\r\n"
                                 "BEGIN:VEVENT\r\nUID:standup-7@other.example\r\nDTSTAMP:20261201T080000Z\r\n"
                                 "SUMMARY:Standup\r\nDTSTART:20270104T091500Z\r\nRRULE:FREQ=DAILY\r\n"
                                 "ATTENDEE;CN=Bob Example:mailto:bob@example.org\r\n"
                                 "X-OTHER;X-PARAM=1:keep me\\, exactly\r\n"
                                 "END:VEVENT\r\nEND:VCALENDAR\r\n";
        const QString url = mCalendarUrl + u"standup-7.ics"_s;
        // A PUT to a new resource must answer 201 (created).
        QCOMPARE(put(url, event, mA.filePath(u"standup.ics"_s)).out, "201"_ba);
        // Every other week: no kind of Pelora's holds it.
        const QByteArray fortnightly =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other Client//EN\r\n"
            "BEGIN:VEVENT\r\nUID:review-8@other.example\r\nDTSTAMP:20261201T080000Z\r\n"
            "SUMMARY:Review\r\nDTSTART:20270104T140000Z\r\nRRULE:FREQ=WEEKLY;INTERVAL=2\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n";
        const QString reviewUrl = mCalendarUrl + u"review-8.ics"_s;
        QCOMPARE(put(reviewUrl, fortnightly, mA.filePath(u"review.ics"_s)).out, "201"_ba);
        // As the server keeps it (it puts the lines in an order of its own).
        const QByteArray reviewKept = curl({reviewUrl}).out;
        QVERIFY(reviewKept.contains("RRULE:FREQ=WEEKLY;INTERVAL=2"));

        // One sync must import the daily event and leave the fortnightly one alone, reporting it
        // only by count.
        TRun sync = tool({u"sync"_s, mA.path()});
        QVERIFY2(sync.status == 0, qPrintable(sync.err + QString::fromUtf8(sync.out)));
        QVERIFY2(sync.out.contains("reminders: added in Pelora (1): Standup"), sync.out.constData());
        QVERIFY2(
            sync.out.contains("reminders: left on the server as they are (not records Pelora can hold): 1"),
            sync.out.constData());
        const QJsonObject standup = reminder(mA.path(), u"Standup"_s);
        QCOMPARE(standup.value(u"Kind"_s).toInt(), 1);

        // Only the text changes, so the sync must update the existing resource rather than add a
        // new one.
        QVERIFY(editText(mA.path(), u"Standup"_s, u"Standup (room 2)"_s));
        sync = tool({u"sync"_s, mA.path()});
        QVERIFY2(sync.out.contains("reminders: changed on the server (1): Standup (room 2)"),
                 sync.out.constData());

        const QByteArray stored = curl({url}).out;
        QVERIFY2(stored.contains("SUMMARY:Standup (room 2)\r\n"), stored.constData());
        // Each line is matched together with its CRLF, so a line that merely starts the same way
        // (such as RRULE:FREQ=DAILY;… with more parts) does not count.
        for (const QByteArray& line :
             {"UID:standup-7@other.example"_ba, "DTSTART:20270104T091500Z"_ba, "RRULE:FREQ=DAILY"_ba,
              "ATTENDEE;CN=Bob Example:mailto:bob@example.org"_ba, "X-OTHER;X-PARAM=1:keep me\\, exactly"_ba})
            QVERIFY2(stored.contains(line + "\r\n"), (line + " missing in\n" + stored).constData());
        // The untouched event must be byte-identical to what the server held before the sync.
        QCOMPARE(curl({reviewUrl}).out, reviewKept);

        sync = tool({u"sync"_s, mB.path()});
        QVERIFY2(sync.out.contains("reminders: added in Pelora (1): Standup (room 2)"), sync.out.constData());
        // B receives the edited event under the same Name that A gave it on import.
        QCOMPARE(reminder(mB.path(), u"Standup (room 2)"_s).value(u"Name"_s), standup.value(u"Name"_s));
    }

private:
    // Each folder is deleted when the test object is destroyed.
    QTemporaryDir mA;
    QTemporaryDir mB;
    QString mCalendarUrl;
};

QTEST_GUILESS_MAIN(TestReminderSyncEndToEnd)
#include "testReminderSyncEndToEnd.moc"
