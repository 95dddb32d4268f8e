// The iCalendar export against readers that are not ours: python3-icalendar and khal read every
// exported file, and python3-dateutil expands each exported RRULE to the very days and times
// Pelora's scheduler gives the same reminders.

#include "app/unitCalendarExport.h"
#include "app/unitCalendarImport.h"
#include "app/unitScheduler.h"
#include "formats/unitCalendarEvents.h"
#include "model/unitHoliday.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Interpreter used for every Python check; initTestCase probes it for the icalendar and dateutil
// modules.
const QString kPython = u"/usr/bin/python3"_s;
// Zone given to every export and import here, so times in the calendar are Berlin wall-clock
// times.
const QByteArray kZone = "Europe/Berlin";

// Parses a date-time text and aborts the whole run on a bad one, so a typo in a test's data shows
// up at once instead of as a zero time.
TDateTime at(const QString& text)
{
    TDateTime value = 0;
    if (!DateTime::TryParse(text, value)) qFatal("bad time %s", qPrintable(text));
    return value;
}

// Builds an enabled reminder whose text is derived from its key. The caller owns it, either by
// holding it in a unique_ptr or by handing it to a list's Add.
TReminder* makeReminder(const QByteArray& key, qint32 kind, const QString& start, const QByteArray& days = {})
{
    auto* reminder = new TReminder();
    reminder->Name = key;
    reminder->Text = u"Reminder "_s + QString::fromLatin1(key);
    reminder->Kind = kind;
    reminder->Start = at(start);
    reminder->NextDue = reminder->Start; // as the editor leaves a new reminder
    reminder->Days = days;
    reminder->Enabled = 1;
    return reminder;
}

// The wall-clock time of a value, also one inside the hour a change to summer time skips.
QString wallClock(TDateTime value)
{
    // Splits the value into calendar fields and rebuilds the text from them, which gives the same
    // "yyyy-MM-dd HH:mm" form as the Python expander prints.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DateTime::DecodeDate(value, year, month, day);
    DateTime::DecodeTime(value, hour, minute, second, msec);
    return QDate(year, month, day).toString(Qt::ISODate) + u' ' + QTime(hour, minute).toString(u"HH:mm"_s);
}

// The times the scheduler fires the reminder from its NextDue until end, each taken a minute late.
QStringList schedulerTimes(TReminder reminder, TDateTime from, TDateTime end)
{
    // Takes the reminder by value because NextDueTime gets a pointer to it; the caller's reminder
    // is left untouched.
    QStringList times;
    TDateTime next = reminder.NextDue;
    // A zero or negative NextDue means there is no further firing, and the loop stops there.
    while (next > 0 && next < end) {
        // Firings before the window are still walked through so that the chain reaches the window;
        // for example, "daily" starts on 2025-06-01 and steps through 2025 without recording
        // anything.
        if (next >= from) times.append(wallClock(next));
        // A one-time reminder fires once, so there is no next time to ask for.
        if (reminder.Kind == rkOnce) break;
        // The time is in days, so 1.0 / 1440 is one minute. Each lookup starts just after the
        // firing it has taken, so that firing is not returned again.
        next = NextDueTime(&reminder, kNextOccurrence, next + 1.0 / 1440);
    }
    return times;
}

bool run(const QString& program, const QStringList& arguments, QByteArray& out, QByteArray* errors = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // Waits at most two minutes. A timeout, or a program that never started, gives false before
    // any output is read.
    if (!process.waitForFinished(120000)) return false;
    out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    if (errors) *errors = err;
    // A crash and a non-zero exit count as failure alike. The program's error output is logged so
    // that the test report shows why it failed.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), err.constData());
        return false;
    }
    return true;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    // The file lives inside the temporary directory and goes away with it. The QFile closes, and
    // so flushes, when it leaves scope, before the path is returned.
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
    return path;
}

} // namespace

class TestCalendarExport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void recurrenceRules_data();
    void recurrenceRules();
    void rulesGiveTheSchedulersDays();
    void realReadersAcceptTheFile();
    void yearlessBirthdaysKeepTheirDays();
    void importReadsAnotherWritersCalendar();

private:
    // Set by initTestCase. Every test that needs python3-icalendar skips while it is false.
    bool mPythonReady = false;
};

void TestCalendarExport::initTestCase()
{
    QByteArray out;
    // The import fails, and so run returns false, when either module is missing.
    mPythonReady = run(kPython, {u"-c"_s, u"import icalendar, dateutil"_s}, out);
}

void TestCalendarExport::recurrenceRules_data()
{
    // Each row gives a reminder's kind, start and days, the RRULE value expected from
    // ReminderRecurrence (empty where no rule is written), and the expected first occurrence.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QByteArray>("days");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("first");
    QTest::newRow("once") << int(rkOnce) << u"2026-03-01 10:00:00"_s << QByteArray() << QString() << u"2026-03-01 10:00"_s;
    QTest::newRow("daily") << int(rkDaily) << u"2026-03-01 07:15:00"_s << QByteArray() << u"FREQ=DAILY"_s
                           << u"2026-03-01 07:15"_s;
    // The first occurrence expected is a later day than the start: 2026-03-04 is a Wednesday and
    // the first expected time is Saturday the 7th.
    QTest::newRow("weekend, started on a Wednesday")
        << int(rkDaysOfWeek) << u"2026-03-04 09:00:00"_s << QByteArray("76") << u"FREQ=WEEKLY;BYDAY=SA,SU"_s
        << u"2026-03-07 09:00"_s;
    // With no day the rule can use, neither a rule nor a first occurrence is expected.
    QTest::newRow("no usable weekday") << int(rkDaysOfWeek) << u"2026-03-04 09:00:00"_s << QByteArray("9")
                                       << QString() << QString();
    QTest::newRow("the 15th") << int(rkMonthly) << u"2026-01-15 12:00:00"_s << QByteArray()
                              << u"FREQ=MONTHLY;BYMONTHDAY=15"_s << u"2026-01-15 12:00"_s;
    // Months shorter than the start day fall back to their last day: BYSETPOS=-1 keeps the last of
    // the listed days that exist, so February 2026 gives the 28th.
    QTest::newRow("the 29th") << int(rkMonthly) << u"2026-01-29 12:00:00"_s << QByteArray()
                              << u"FREQ=MONTHLY;BYMONTHDAY=28,29;BYSETPOS=-1"_s << u"2026-01-29 12:00"_s;
    QTest::newRow("the 31st") << int(rkMonthly) << u"2026-01-31 12:00:00"_s << QByteArray()
                              << u"FREQ=MONTHLY;BYMONTHDAY=28,29,30,31;BYSETPOS=-1"_s << u"2026-01-31 12:00"_s;
    // In common years this rule yields 28 February, because 29 does not exist and BYSETPOS=-1
    // takes the 28th.
    QTest::newRow("29 February") << int(rkYearly) << u"2024-02-29 08:30:00"_s << QByteArray()
                                 << u"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1"_s << u"2024-02-29 08:30"_s;
    // No fallback is needed here because December always has 31 days.
    QTest::newRow("31 December") << int(rkYearly) << u"2025-12-31 23:59:00"_s << QByteArray()
                                 << u"FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=31"_s << u"2025-12-31 23:59"_s;
}

void TestCalendarExport::recurrenceRules()
{
    QFETCH(int, kind);
    QFETCH(QString, start);
    QFETCH(QByteArray, days);
    std::unique_ptr<TReminder> reminder(makeReminder("r", kind, start, days));
    QTEST(ReminderRecurrence(*reminder), "rule");
    const TDateTime first = ReminderFirstOccurrence(*reminder);
    // A first occurrence of zero means none, and it is compared as an empty string. Otherwise the
    // first 16 characters of the formatted time, date, hours and minutes, are compared.
    QTEST(first > 0 ? DateTime::Format(first).left(16) : QString(), "first");
}

void TestCalendarExport::rulesGiveTheSchedulersDays()
{
    if (!mPythonReady) QSKIP("python3-icalendar and python3-dateutil are not installed for /usr/bin/python3");
    TReminderList reminders;
    reminders.Add(makeReminder("monthly31", rkMonthly, u"2025-12-31 09:00:00"_s));
    reminders.Add(makeReminder("monthly30", rkMonthly, u"2026-01-30 18:45:00"_s));
    reminders.Add(makeReminder("feb29", rkYearly, u"2024-02-29 08:30:00"_s));
    reminders.Add(makeReminder("yearly", rkYearly, u"2025-07-04 06:00:00"_s));
    reminders.Add(makeReminder("weekend", rkDaysOfWeek, u"2026-01-03 10:00:00"_s, "67"));
    reminders.Add(makeReminder("weekdays", rkDaysOfWeek, u"2025-11-03 07:30:00"_s, "12345"));
    // Started on a Tuesday, not one of its days: Pelora fires on the start all the same.
    reminders.Add(makeReminder("startoff", rkDaysOfWeek, u"2026-01-06 20:00:00"_s, "35"));
    reminders.Add(makeReminder("daily", rkDaily, u"2025-06-01 21:10:00"_s));
    reminders.Add(makeReminder("once", rkOnce, u"2026-05-05 05:05:00"_s));
    // Across the spring change of Europe/Berlin: the wall-clock time stays.
    reminders.Add(makeReminder("dst", rkDaily, u"2026-03-27 02:30:00"_s));

    // The window is 730 days, two years from 2026-01-01. Every reminder here either starts inside
    // it or reaches it by recurring.
    const TDateTime from = at(u"2026-01-01 00:00:00"_s);
    const TDateTime end = from + 730;
    const QByteArray text =
        ExportCalendar(TIdentityList(), reminders, THolidayList(), {}, 0, from, kZone, LoadCalendarTexts());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = writeFile(dir, u"reminders.ics"_s, text);
    QByteArray out;
    // The window passed to the script ends one minute before end, which matches the strict "next <
    // end" in schedulerTimes.
    QVERIFY(run(kPython, {QStringLiteral(PELORA_SOURCE_DIR "/tests/integration/icsExpand.py"), path,
                          wallClock(from), wallClock(end - 1.0 / 1440)},
                out));
    // Each output line is a UID, a space and one wall-clock time. The first space splits them,
    // because the time itself contains a space.
    QHash<QString, QStringList> expanded;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty()) continue;
        const QString entry = QString::fromUtf8(line);
        const qsizetype blank = entry.indexOf(u' ');
        expanded[entry.left(blank)].append(entry.mid(blank + 1));
    }
    for (int i = 0; i < reminders.Count(); ++i) {
        const TReminder& reminder = *reminders.Item(i);
        // Exported reminder UIDs have the form "reminder-<Name>@<domain>", which is what the
        // expander's lines are keyed by.
        const QString uid = u"reminder-"_s + QString::fromLatin1(reminder.Name) + u'@' + QString::fromLatin1(kCalendarUidDomain);
        const QStringList scheduled = schedulerTimes(reminder, from, end);
        // Every reminder must fire at least once in the window, so the comparison below cannot
        // pass on two empty lists.
        QVERIFY2(!scheduled.isEmpty(), QByteArray(reminder.Name).constData());
        // The order matters as well: the expander's times must come in the same sequence as the
        // scheduler's.
        QCOMPARE(expanded.value(uid), scheduled);
    }
}

void TestCalendarExport::realReadersAcceptTheFile()
{
    if (!mPythonReady) QSKIP("python3-icalendar is not installed for /usr/bin/python3");
    THolidayList holidays;
    // Reads the holiday data from the build tree, so this test needs the built holidays.dat.
    QVERIFY(LoadHolidayCalendar(holidays, QStringLiteral(PELORA_BINARY_DIR "/share/quorel/Pelora/holidays.dat")));
    QVERIFY(holidays.Count() > 0);
    QByteArray anniversary;
    // Takes the name of the first private holiday, if any, to give the first person a private date
    // below.
    for (int i = 0; i < holidays.Count() && anniversary.isEmpty(); ++i)
        if (IsPrivateHoliday(*holidays.Item(i))) anniversary = holidays.Item(i)->Name;

    TIdentityList persons;
    // The names test the form of the text: the long Cyrillic one must be folded and holds a comma
    // and a semicolon, one name has a quote and a backslash, and one has a multi-byte character.
    // The last person has no date and gives no birthday event.
    const QList<std::pair<QString, QString>> people = {
        {u"Анна Каренина-Облонская, урождённая Щербацкая; очень длинное имя для сгиба"_s, u"1980-02-29"_s},
        {u"José \"Pepe\" Núñez\\Ortega"_s, u"1975-12-31"_s},
        {u"Lin 林"_s, u"2001-06-15"_s},
        {u"Nobody without a date"_s, QString()}};
    for (const auto& [name, birthday] : people) {
        auto* person = new TIdentity();
        // Appending the count keeps each person's key distinct even if MakeRecordKey repeats.
        person->Name = MakeRecordKey() + QByteArray::number(persons.Count());
        person->DisplayName = name;
        person->Birthday = birthday.isEmpty() ? 0 : at(birthday);
        if (!anniversary.isEmpty() && persons.Count() == 0)
            person->PrivateDates = anniversary + "=+|" + QByteArray::number(qint64(at(u"2003-08-09"_s))) + "\r\n";
        persons.Add(person);
    }
    TReminderList reminders;
    reminders.Add(makeReminder("long", rkMonthly, u"2026-01-31 09:00:00"_s));
    reminders.Item(0)->Text = u"Заплатить за квартиру, свет; газ — и проверить счётчики воды в ванной и на кухне\nвторая строка"_s;
    reminders.Add(makeReminder("weekend", rkDaysOfWeek, u"2026-01-03 10:00:00"_s, "67"));
    reminders.Add(makeReminder("once", rkOnce, u"2026-05-05 05:05:00"_s));
    auto* disabled = makeReminder("off", rkDaily, u"2026-01-01 08:00:00"_s);
    disabled->Enabled = 0;
    reminders.Add(disabled);

    const TDateTime now = at(u"2026-06-01 12:00:00"_s);
    TCalendarCounts counts;
    const QByteArray text = ExportCalendar(persons, reminders, holidays, {u"Germany"_s, u"France"_s}, 2, now,
                                           kZone, LoadCalendarTexts(), &counts);
    // Three reminders, because the disabled one is left out; its UID is checked absent below.
    QCOMPARE(counts.Reminders, 3);
    // Three birthdays, because the person without a date has none.
    QCOMPARE(counts.Birthdays, 3);
    QCOMPARE(counts.PrivateHolidays, anniversary.isEmpty() ? 0 : 1);
    QVERIFY(counts.Holidays > 20);

    // The form: CR LF only, no line over 75 octets, UTF-8 whole once unfolded.
    QVERIFY(text.startsWith("BEGIN:VCALENDAR\r\n"));
    QCOMPARE(text.count('\n'), text.count("\r\n"));
    // Split at LF keeps each line's CR, so 76 bytes here is 75 octets of content.
    for (const QByteArray& line : text.split('\n')) QVERIFY2(line.size() <= 76, line.constData());
    QByteArray unfolded = text;
    // Removes folding, a CR LF followed by one space, so that values can be matched whole.
    unfolded.replace("\r\n ", "");
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8(unfolded);
    QVERIFY(!utf8.hasError());
    QVERIFY(decoded.contains(u"BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"_s));
    QVERIFY(decoded.contains(u"DTSTART;TZID=Europe/Berlin:20260131T090000\r\n"_s));
    // Noon in Berlin on 1 June is summer time, UTC+2, so DTSTAMP is written as 10:00 UTC.
    QVERIFY(decoded.contains(u"DTSTAMP:20260601T100000Z\r\n"_s));
    QVERIFY(decoded.contains(u"Lin 林"_s));
    QVERIFY(!decoded.contains(u"reminder-off@"_s));

    // Stable UIDs: an export at another moment names the same events.
    const auto uids = [](const QString& calendar) {
        QSet<QString> found;
        // Multiline mode lets ^ and $ match around each LF. The CR left at a line's end is matched
        // outside the capture, so it stays out of the UID.
        static const QRegularExpression uid(u"^UID:(.*)\r$"_s, QRegularExpression::MultilineOption);
        for (auto match = uid.globalMatch(calendar); match.hasNext();) found.insert(match.next().captured(1));
        return found;
    };
    // Half a day later only the stamp should change. Unfolding first keeps a long UID from being
    // cut by a fold.
    QByteArray later = ExportCalendar(persons, reminders, holidays, {u"Germany"_s, u"France"_s}, 2, now + 0.5, kZone,
                                      LoadCalendarTexts());
    later.replace("\r\n ", "");
    const QSet<QString> first = uids(decoded);
    // One UID per event and none repeated: the set has as many UIDs as all counted events
    // together.
    QCOMPARE(first.size(), counts.Reminders + counts.Birthdays + counts.PrivateHolidays + counts.Holidays);
    QCOMPARE(uids(QString::fromUtf8(later)), first);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = writeFile(dir, u"pelora.ics"_s, text);
    QByteArray out;
    // Every VEVENT must have DTSTART, UID and DTSTAMP, the properties RFC 5545 requires. The count
    // printed must equal the number of UIDs.
    QVERIFY(run(kPython, {u"-c"_s, u"import icalendar, sys\n"
                                   "c = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
                                   "events = c.walk('VEVENT')\n"
                                   "assert all('DTSTART' in e and 'UID' in e and 'DTSTAMP' in e for e in events)\n"
                                   "print(len(events))"_s,
                          path},
                out));
    QCOMPARE(out.trimmed().toInt(), first.size());

    // khal reads it with a minimal configuration of its own.
    if (QStandardPaths::findExecutable(u"khal"_s).isEmpty()) QSKIP("khal is not installed");
    QDir(dir.path()).mkpath(u"calendar"_s);
    // khal gets its calendar folder and its SQLite file inside the temporary directory, so the
    // user's own khal data is not touched.
    const QString config = writeFile(dir, u"khal.conf"_s,
                                     "[calendars]\n[[pelora]]\npath = " + dir.filePath(u"calendar"_s).toUtf8()
                                         + "\n[locale]\nlocal_timezone = Europe/Berlin\ndefault_timezone = Europe/Berlin\n"
                                           "[sqlite]\npath = " + dir.filePath(u"khal.db"_s).toUtf8() + "\n");
    QByteArray errors;
    QVERIFY(run(u"khal"_s, {u"-c"_s, config, u"printics"_s, path}, out, &errors));
    // "rror" matches both "Error" and "error".
    QVERIFY2(!errors.contains("rror") && !errors.contains("Traceback"), errors.constData());
    QVERIFY(out.contains(QString::number(first.size()).toUtf8() + " events found"));
}

// A birthday without a year is a yearly all-day event on its day (29 February on the 28th in
// common years, as for anybody born that day) and tells no birth year.
void TestCalendarExport::yearlessBirthdaysKeepTheirDays()
{
    if (!mPythonReady) QSKIP("python3-icalendar and python3-dateutil are not installed for /usr/bin/python3");
    TIdentityList persons;
    // Each person's key is also their display name, and their birthday UID is built from the key.
    const auto add = [&](const QByteArray& key, TDateTime birthday, bool yearUnknown) {
        auto* person = new TIdentity();
        person->Name = key;
        person->DisplayName = QString::fromLatin1(key);
        person->Birthday = birthday;
        person->setYearUnknown(yearUnknown);
        persons.Add(person);
    };
    // nora and leo share 29 February, one without a year and one with 2000. Both must expand to
    // the same days.
    add("nora", YearUnknownBirthday(2, 29), true);
    add("eva", YearUnknownBirthday(5, 17), true);
    add("leo", at(u"2000-02-29"_s), false);
    const TDateTime from = at(u"2026-01-01 00:00:00"_s);
    const QByteArray text = ExportCalendar(persons, TReminderList(), THolidayList(), {}, 0, from, kZone, LoadCalendarTexts());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = writeFile(dir, u"birthdays.ics"_s, text);
    QByteArray out;
    QVERIFY(run(kPython, {QStringLiteral(PELORA_SOURCE_DIR "/tests/integration/icsExpand.py"), path,
                          u"2026-01-01 00:00"_s, u"2028-12-31 23:59"_s},
                out));
    QHash<QString, QStringList> expanded;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty()) continue;
        // Birthdays are all-day events, so the second field is a date alone.
        const QList<QByteArray> parts = line.split(' ');
        expanded[QString::fromUtf8(parts.at(0))].append(QString::fromUtf8(parts.at(1)));
    }
    const auto uid = [](const char* key) {
        return u"birthday-"_s + QString::fromLatin1(key) + u'@' + QString::fromLatin1(kCalendarUidDomain);
    };
    // 2026 and 2027 are common years and fall back to the 28th; 2028 is a leap year and keeps the
    // 29th.
    const QStringList leapDays{u"2026-02-28"_s, u"2027-02-28"_s, u"2028-02-29"_s};
    QCOMPARE(expanded.value(uid("nora")), leapDays);
    QCOMPARE(expanded.value(uid("leo")), leapDays);
    QCOMPARE(expanded.value(uid("eva")), (QStringList{u"2026-05-17"_s, u"2027-05-17"_s, u"2028-05-17"_s}));

    // Each event's own lines: the description with the birth year only where it is known.
    QByteArray unfolded = text;
    unfolded.replace("\r\n ", "");
    const QString calendar = QString::fromUtf8(unfolded);
    for (const char* key : {"nora", "eva", "leo"}) {
        // The calendar starts with BEGIN:VCALENDAR, so a found UID is never at position 0.
        const qsizetype found = calendar.indexOf(u"UID:"_s + uid(key));
        QVERIFY(found > 0);
        const qsizetype begin = calendar.lastIndexOf(u"BEGIN:VEVENT"_s, found);
        // Cuts from the event's own BEGIN:VEVENT, the last one before its UID, up to its
        // END:VEVENT, so another event's lines do not count.
        const QString event = calendar.mid(begin, calendar.indexOf(u"END:VEVENT"_s, found) - begin);
        const bool known = QByteArray(key) == "leo";
        QCOMPARE(event.contains(u"DESCRIPTION:Born in 2000"_s), known);
        // A birthday without a year must not reveal a year, not even in a description without the
        // word "Born".
        if (!known) QVERIFY2(!event.contains(u"DESCRIPTION"_s) && !event.contains(u"Born"_s), qPrintable(event));
    }
}

// A calendar written by python3-icalendar, as another program writes one: zones by TZID alone
// (the zone data knows them), alarms as durations, a rule Pelora cannot hold.
void TestCalendarExport::importReadsAnotherWritersCalendar()
{
    if (!mPythonReady) QSKIP("python3-icalendar is not installed");
    QByteArray text;
    // The Python script writes three New York events: a weekly one on two days with an alarm 10
    // minutes before, a one-time summer event with an alarm an hour before, and a fortnightly one.
    // The reminder kinds have no interval, so the fortnightly one is skipped.
    QVERIFY(run(kPython,
                {u"-c"_s, u"import icalendar, datetime, pytz\n"
                          "ny = pytz.timezone('America/New_York')\n"
                          "cal = icalendar.Calendar(); cal.add('prodid', '-//writer//EN'); cal.add('version', '2.0')\n"
                          "def event(uid, start, rule=None, alarm=None):\n"
                          "    e = icalendar.Event(); e.add('uid', uid); e.add('summary', uid)\n"
                          "    e.add('dtstamp', datetime.datetime(2026, 12, 1, tzinfo=datetime.timezone.utc))\n"
                          "    e.add('dtstart', ny.localize(start))\n"
                          "    if rule: e.add('rrule', rule)\n"
                          "    if alarm is not None:\n"
                          "        a = icalendar.Alarm(); a.add('action', 'DISPLAY'); a.add('trigger', alarm); e.add_component(a)\n"
                          "    cal.add_component(e)\n"
                          "event('standup', datetime.datetime(2027, 1, 4, 9, 30), {'freq': 'weekly', 'byday': ['MO', 'TH']},"
                          " datetime.timedelta(minutes=-10))\n"
                          "event('summer', datetime.datetime(2027, 7, 1, 12, 0), None, datetime.timedelta(hours=-1))\n"
                          "event('fortnight', datetime.datetime(2027, 1, 5, 8, 0), {'freq': 'weekly', 'interval': 2})\n"
                          "import sys; sys.stdout.buffer.write(cal.to_ical())"_s},
                text));
    TReminderList reminders;
    TCalendarImportCounts counts;
    // Imports into Berlin time, with 2026-12-13 noon passed as the current moment.
    QVERIFY(ImportCalendarFile(reminders, text, kZone, at(u"2026-12-13 12:00:00"_s), {}, counts));
    QCOMPARE(counts.Added, 2);
    QCOMPARE(counts.skippedTotal(), 1);
    // The single skip must be for the interval of the fortnightly event.
    QCOMPARE(counts.Skipped.constFirst().first, TEventSkip::Interval);
    // 09:20 in New York in winter is 15:20 in Berlin; 11:00 in summer is 17:00.
    QCOMPARE(reminders.Item(0)->Kind, int(rkDaysOfWeek));
    QCOMPARE(reminders.Item(0)->Days, "14"_ba);
    QCOMPARE(wallClock(reminders.Item(0)->Start), u"2027-01-04 15:20"_s);
    QCOMPARE(reminders.Item(1)->Kind, int(rkOnce));
    QCOMPARE(wallClock(reminders.Item(1)->Start), u"2027-07-01 17:00"_s);
}

QTEST_GUILESS_MAIN(TestCalendarExport)
#include "testCalendarExport.moc"
