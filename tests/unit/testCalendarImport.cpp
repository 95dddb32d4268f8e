// iCalendar events as reminders: which events a reminder's kind holds and at what local time the
// first alarm puts them, why the others are skipped, and the merge that makes a second import
// (and the import of Pelora's own export) change nothing.

#include "app/unitCalendarExport.h"
#include "app/unitCalendarImport.h"
#include "formats/unitCalendarEvents.h"
#include "formats/unitCalendarReading.h"
#include "model/unitIdentity.h"
#include "platform/platformFileStream.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Expected times are local times in this zone. Example: 09:00 UTC reads as 10:00 in January and
// 11:00 in July.
const QByteArray kZone = "Europe/Berlin"_ba;

// One VEVENT (lines without BEGIN/END) in a calendar, CR LF line ends.
QByteArray calendar(const QStringList& events)
{
    // Lines are joined with LF and turned into CR LF at the end. Each event is trimmed so that
    // leading or trailing breaks make no empty lines.
    QString text = u"BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\n"_s;
    for (const QString& event : events)
        text += u"BEGIN:VEVENT\n"_s + event.trimmed() + u"\nEND:VEVENT\n"_s;
    text += u"END:VCALENDAR\n"_s;
    return text.replace(u"\n"_s, u"\r\n"_s).toUtf8();
}

TDateTime at(const QString& text)
{
    TDateTime value = 0;
    // qFatal stops the run, because a test date that does not parse is a mistake in the test
    // itself.
    if (!DateTime::TryParse(text, value)) qFatal("bad date in test: %s", qPrintable(text));
    return value;
}

TEventReminder readOne(const QString& event)
{
    const TCalendarReading reading = ReadCalendarEvents(calendar({event}), kZone);
    // Anything but a calendar with exactly one event gives a default-constructed result.
    if (!reading.IsCalendar || reading.Events.size() != 1) return {};
    return reading.Events.first();
}

int skippedFor(const TCalendarImportCounts& counts, TEventSkip reason)
{
    // Skipped holds reason-count pairs, and a reason that is not listed counts as 0.
    for (const auto& [known, count] : counts.Skipped)
        if (known == reason) return count;
    return 0;
}

TReminder* addReminder(TReminderList& list, const QByteArray& name, qint32 kind, const QString& start,
                       const QByteArray& days = {})
{
    auto* reminder = new TReminder;
    reminder->Name = name;
    reminder->Enabled = 1;
    reminder->Text = QString::fromLatin1(name);
    reminder->Kind = kind;
    reminder->Start = at(start);
    // NextDue starts at Start, like a reminder that has not fired yet.
    reminder->NextDue = reminder->Start;
    reminder->Days = days;
    list.Add(reminder);
    return reminder;
}

} // namespace

class TestCalendarImport : public QObject {
    Q_OBJECT

private slots:
    void eventsBecomeReminders_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QByteArray>("days");
        QTest::addColumn<int>("skip");
        // Rows that import carry kind, start and days. Rows that skip carry -1 and empty values,
        // since only their reason is checked.
        const auto fires = [](const char* name, const QString& event, int kind, const QString& start,
                              const QByteArray& days = {}) {
            QTest::newRow(name) << event << kind << start << days << int(TEventSkip::None);
        };
        const auto skips = [](const char* name, const QString& event, TEventSkip reason) {
            QTest::newRow(name) << event << -1 << QString() << QByteArray() << int(reason);
        };
        // A trigger of -PT15M puts the reminder 15 minutes before the event: 09:00 becomes 08:45.
        const QString alarm15 = u"\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM"_s;

        fires("once, alarm 15 minutes before",
              u"UID:a\nSUMMARY:x\nDTSTART;TZID=Europe/Berlin:20270115T090000"_s + alarm15, rkOnce,
              u"2027-01-15 08:45:00"_s);
        fires("UTC in winter", u"UID:a\nDTSTART:20270115T090000Z"_s, rkOnce, u"2027-01-15 10:00:00"_s);
        fires("UTC in summer", u"UID:a\nDTSTART:20270715T090000Z"_s, rkOnce, u"2027-07-15 11:00:00"_s);
        fires("floating time stays", u"UID:a\nDTSTART:20270115T090000"_s, rkOnce, u"2027-01-15 09:00:00"_s);
        // 23:00 on Monday 11 January in New York is 05:00 on Tuesday in Berlin. So Monday and
        // Wednesday shift to Tuesday and Thursday, which are days 2 and 4.
        fires("zone of the zone data, weekdays move with the day",
              u"UID:a\nDTSTART;TZID=America/New_York:20270111T230000\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE"_s,
              rkDaysOfWeek, u"2027-01-12 05:00:00"_s, "24"_ba);
        fires("daily", u"UID:a\nDTSTART;TZID=Europe/Berlin:20270101T073000\nRRULE:FREQ=DAILY"_s, rkDaily,
              u"2027-01-01 07:30:00"_s);
        // Days are digits from 1 for Monday to 7 for Sunday, in order. 15 January 2027 is a
        // Friday, which gives "5" below.
        fires("daily on weekdays is weekly",
              u"UID:a\nDTSTART;TZID=Europe/Berlin:20270104T073000\nRRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR"_s,
              rkDaysOfWeek, u"2027-01-04 07:30:00"_s, "12345"_ba);
        fires("weekly on the start's weekday", u"UID:a\nDTSTART:20270115T180000\nRRULE:FREQ=WEEKLY"_s,
              rkDaysOfWeek, u"2027-01-15 18:00:00"_s, "5"_ba);
        // Twelve hours before 08:00 on Monday 11 January is 20:00 on Sunday. Each weekday moves
        // back one: Monday to Sunday (7) and Sunday to Saturday (6).
        fires("weekly, alarm the evening before moves the days",
              u"UID:a\nDTSTART:20270111T080000\nRRULE:FREQ=WEEKLY;BYDAY=MO,SU\n"
              u"BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT12H\nEND:VALARM"_s,
              rkDaysOfWeek, u"2027-01-10 20:00:00"_s, "67"_ba);
        fires("monthly", u"UID:a\nDTSTART:20270115T090000\nRRULE:FREQ=MONTHLY;BYMONTHDAY=15"_s, rkMonthly,
              u"2027-01-15 09:00:00"_s);
        fires(
            "monthly, alarm a day before",
            u"UID:a\nDTSTART:20270115T090000\nRRULE:FREQ=MONTHLY\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-P1D\nEND:VALARM"_s,
            rkMonthly, u"2027-01-14 09:00:00"_s);
        // Days 28 to 31 with BYSETPOS=-1 mean the last day of each month. From a start on the 31st
        // this reads back as a plain monthly reminder.
        fires("the export's 31st",
              u"UID:a\nDTSTART:20270131T090000\nRRULE:FREQ=MONTHLY;BYMONTHDAY=28,29,30,31;BYSETPOS=-1"_s,
              rkMonthly, u"2027-01-31 09:00:00"_s);
        fires("yearly", u"UID:a\nDTSTART:20270520T090000\nRRULE:FREQ=YEARLY"_s, rkYearly,
              u"2027-05-20 09:00:00"_s);
        fires("the export's 29 February",
              u"UID:a\nDTSTART:20280229T090000\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1"_s,
              rkYearly, u"2028-02-29 09:00:00"_s);
        // RELATED=END counts from DTEND: 10:00 minus 30 minutes is 09:30.
        fires("alarm before the end",
              u"UID:a\nDTSTART:20270115T090000\nDTEND:20270115T100000\n"
              u"BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER;RELATED=END:-PT30M\nEND:VALARM"_s,
              rkOnce, u"2027-01-15 09:30:00"_s);
        // An absolute trigger replaces the offset: 07:00 UTC on 14 January is 08:00 in Berlin.
        fires("alarm at a moment of its own",
              u"UID:a\nDTSTART:20270115T090000Z\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER;VALUE=DATE-TIME:"
              u"20270114T070000Z\n"
              u"END:VALARM"_s,
              rkOnce, u"2027-01-14 08:00:00"_s);
        // An all-day event counts from midnight, so 15 hours earlier is 09:00 on the day before.
        fires(
            "all day with an alarm",
            u"UID:a\nDTSTART;VALUE=DATE:20270120\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15H\nEND:VALARM"_s,
            rkOnce, u"2027-01-19 09:00:00"_s);

        skips("every second week", u"UID:a\nDTSTART:20270115T090000\nRRULE:FREQ=WEEKLY;INTERVAL=2"_s,
              TEventSkip::Interval);
        skips("ten times", u"UID:a\nDTSTART:20270115T090000\nRRULE:FREQ=DAILY;COUNT=10"_s,
              TEventSkip::CountOrUntil);
        skips("until a date", u"UID:a\nDTSTART:20270115T090000\nRRULE:FREQ=DAILY;UNTIL=20270301T000000Z"_s,
              TEventSkip::CountOrUntil);
        skips("two days of the month",
              u"UID:a\nDTSTART:20270101T090000\nRRULE:FREQ=MONTHLY;BYMONTHDAY=1,15"_s,
              TEventSkip::SeveralDays);
        skips("second Monday", u"UID:a\nDTSTART:20270111T090000\nRRULE:FREQ=MONTHLY;BYDAY=2MO"_s,
              TEventSkip::SeveralDays);
        skips("left-out date", u"UID:a\nDTSTART:20270115T090000\nRRULE:FREQ=DAILY\nEXDATE:20270116T090000"_s,
              TEventSkip::Exceptions);
        skips("added date", u"UID:a\nDTSTART:20270115T090000\nRDATE:20270301T090000"_s,
              TEventSkip::Exceptions);
        skips("all day without an alarm", u"UID:a\nDTSTART;VALUE=DATE:20270120"_s,
              TEventSkip::AllDayWithoutAlarm);
        // A plain monthly rule from the 31st leaves out every month without a 31st, so no fixed
        // day of the month fits every month.
        skips("monthly on the 31st as RFC 5545 skips",
              u"UID:a\nDTSTART:20270131T090000\nRRULE:FREQ=MONTHLY"_s, TEventSkip::DayNotInEveryMonth);
        // Midnight on 1 March less 3 hours is 21:00 on the last day of February, which is the 28th
        // or the 29th depending on the year.
        skips("yearly, the alarm crosses the end of February",
              u"UID:a\nDTSTART;VALUE=DATE:20270301\nRRULE:FREQ=YEARLY\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:"
              u"-PT3H\n"
              u"END:VALARM"_s,
              TEventSkip::DayNotInEveryMonth);
        skips("hourly", u"UID:a\nDTSTART:20270115T090000\nRRULE:FREQ=HOURLY"_s, TEventSkip::OtherRule);
        skips("cancelled", u"UID:a\nDTSTART:20270115T090000\nSTATUS:CANCELLED"_s, TEventSkip::Cancelled);
        skips("no start", u"UID:a\nSUMMARY:x"_s, TEventSkip::NoStart);
        skips("unknown zone", u"UID:a\nDTSTART;TZID=Mars/Olympus_Mons:20270115T090000"_s,
              TEventSkip::UnknownZone);
        // A birthday UID from the program's own export marks the event as one of its own dates,
        // and those are not imported.
        skips("Pelora's own birthday",
              u"UID:birthday-123@pelora.quorel\nDTSTART;VALUE=DATE:19800517\nRRULE:FREQ=YEARLY"_s,
              TEventSkip::PeloraDates);
    }

    void eventsBecomeReminders()
    {
        QFETCH(QString, event);
        QFETCH(int, kind);
        QFETCH(QString, start);
        QFETCH(QByteArray, days);
        QFETCH(int, skip);
        const TEventReminder reminder = readOne(event);
        QCOMPARE(int(reminder.Skip), skip);
        // Skipped rows end here, because their kind, start and days are placeholders.
        if (skip != int(TEventSkip::None)) return;
        QCOMPARE(reminder.Kind, kind);
        // Compared as formatted text, so the expected values read as wall-clock times in kZone.
        QCOMPARE(DateTime::Format(reminder.Start), start);
        QCOMPARE(reminder.Days, days);
    }

    void notCalendarText()
    {
        QVERIFY(!ReadCalendarEvents("BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n"_ba, kZone).IsCalendar);
        // The check still finds the marker after a byte order mark, a blank line and a leading
        // blank, and in lower case.
        QVERIFY(LooksLikeCalendar("\xEF\xBB\xBF\r\n begin:vcalendar\r\n"_ba));
        TReminderList reminders;
        TCalendarImportCounts counts;
        // Text that is not a calendar makes the import return false and adds nothing.
        QVERIFY(!ImportCalendarFile(reminders, "Name,Birthday\r\n"_ba, kZone, at(u"2026-12-13 12:00:00"_s),
                                    {}, counts));
        QCOMPARE(reminders.Count(), 0);
    }

    // A phone's calendar imported twice: the second import adds, changes and skips as before.
    void secondImportChangesNothing()
    {
        const QByteArray file = FileIO::ReadWholeFile(QStringLiteral(PELORA_TEST_DATA "/calendar/phone.ics"));
        const TDateTime now = at(u"2026-12-13 12:00:00"_s);
        TReminderList reminders;
        TCalendarImportCounts counts;
        // The rent's sound is this text, and the later import with no sound leaves it in place.
        QVERIFY(ImportCalendarFile(reminders, file, kZone, now, u"1|1|10|\u0437\u0432\u043e\u043d.wav"_s, counts));
        QCOMPARE(counts.Added, 3);
        QCOMPARE(counts.skippedTotal(), 3);
        QCOMPARE(skippedFor(counts, TEventSkip::InThePast), 1);
        QCOMPARE(skippedFor(counts, TEventSkip::Interval), 1);
        QCOMPARE(skippedFor(counts, TEventSkip::AllDayWithoutAlarm), 1);
        const TReminder* rent = reminders.Item(2);
        QCOMPARE(rent->Text, u"Pay the rent"_s);
        QCOMPARE(rent->Enabled, 1);
        QCOMPARE(rent->soundText(), u"1|1|10|\u0437\u0432\u043e\u043d.wav"_s);
        QCOMPARE(rent->optionText(QString::fromLatin1(kReminderCalendarUidOption)), u"rent@phone.example"_s);
        // Started in January: it next fires on the first of the coming month, not at once.
        QCOMPARE(DateTime::Format(rent->NextDue), u"2027-01-01 09:00:00"_s);
        // Another reminder's options, kept to show that the second import rewrites nothing in
        // them.
        const QByteArray saved = reminders.Item(1)->Options;

        // The counts object is reused, and the exact totals below show that each import starts it
        // afresh.
        QVERIFY(ImportCalendarFile(reminders, file, kZone, now + 1, u"1|1|10|\u0437\u0432\u043e\u043d.wav"_s, counts));
        QCOMPARE(counts.Added, 0);
        QCOMPARE(counts.Updated, 0);
        QCOMPARE(counts.Unchanged, 3);
        QCOMPARE(counts.skippedTotal(), 3);
        QCOMPARE(reminders.Count(), 3);
        QCOMPARE(reminders.Item(1)->Options, saved);

        // The event changed in the calendar: its reminder follows, and nothing is added.
        QByteArray changed = file;
        changed.replace("SUMMARY:Pay the rent", "SUMMARY:Pay the rent and the garage");
        // 08:00 UTC becomes 07:00 UTC, which is 08:00 in Berlin in January, so NextDue moves from
        // 09:00 to 08:00.
        changed.replace("DTSTART:20260101T080000Z", "DTSTART:20260101T070000Z");
        QVERIFY(ImportCalendarFile(reminders, changed, kZone, now, {}, counts));
        QCOMPARE(counts.Added, 0);
        QCOMPARE(counts.Updated, 1);
        QCOMPARE(counts.Unchanged, 2);
        QCOMPARE(rent->Text, u"Pay the rent and the garage"_s);
        QCOMPARE(DateTime::Format(rent->NextDue), u"2027-01-01 08:00:00"_s);
        QCOMPARE(rent->soundText(), u"1|1|10|\u0437\u0432\u043e\u043d.wav"_s);
    }

    // The reminder's text is the event's text, its escapes undone, wherever the event keeps it.
    void textLosesItsEscapes_data()
    {
        QTest::addColumn<QString>("lines");
        // Unescaping turns backslash-comma into a comma, backslash-semicolon into a semicolon and
        // a doubled backslash into one backslash. It turns backslash-n into a line break.
        const QString escaped = u"Tee\\, Kuchen\\; Sahne\\\\Zucker\\nzweite Zeile"_s;
        QTest::newRow("summary") << u"SUMMARY:"_s + escaped;
        QTest::newRow("description without summary") << u"DESCRIPTION:"_s + escaped;
        // Only the alarm's DESCRIPTION holds text here, and its zero trigger keeps the time at the
        // start.
        QTest::newRow("the alarm's description")
            << u"BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:PT0S\nDESCRIPTION:"_s + escaped + u"\nEND:VALARM"_s;
    }

    void textLosesItsEscapes()
    {
        QFETCH(QString, lines);
        const TEventReminder reminder = readOne(u"UID:a\nDTSTART:20270115T090000\n"_s + lines);
        QCOMPARE(int(reminder.Skip), int(TEventSkip::None));
        QCOMPARE(reminder.Text, u"Tee, Kuchen; Sahne\\Zucker\nzweite Zeile"_s);
    }

    // The UID may hold any character; the reminder keeps it whatever the code page.
    void uidKeepsEveryCharacter()
    {
        // Non-ASCII letters, a percent sign and a pipe must come back exactly as written.
        const QString uid = u"Grüße=%41|日本 ∞@example"_s;
        const QByteArray file = calendar({u"UID:"_s + uid + u"\nSUMMARY:Tee\nDTSTART:20270115T090000"_s});
        TReminderList reminders;
        TCalendarImportCounts counts;
        QVERIFY(ImportCalendarFile(reminders, file, kZone, at(u"2026-12-13 12:00:00"_s), {}, counts));
        QCOMPARE(counts.Added, 1);
        QCOMPARE(reminders.Item(0)->optionText(QString::fromLatin1(kReminderCalendarUidOption)), uid);
        // The same file again matches by this UID, so it counts as unchanged rather than added.
        QVERIFY(ImportCalendarFile(reminders, file, kZone, at(u"2026-12-13 12:00:00"_s), {}, counts));
        QCOMPARE(counts.Unchanged, 1);
        QCOMPARE(reminders.Count(), 1);
    }

    // A one-time event already over is skipped; one whose reminder is there already stays unchanged.
    void oneTimeEventInThePast()
    {
        const QByteArray file = calendar({u"UID:late\nSUMMARY:late\nDTSTART:20261213T100000"_s});
        TReminderList reminders;
        TCalendarImportCounts counts;
        // At 12:00 the 10:00 event is over and skipped; at 09:00 below it is still ahead and
        // added.
        QVERIFY(ImportCalendarFile(reminders, file, kZone, at(u"2026-12-13 12:00:00"_s), {}, counts));
        QCOMPARE(counts.Added, 0);
        QCOMPARE(skippedFor(counts, TEventSkip::InThePast), 1);
        QVERIFY(ImportCalendarFile(reminders, file, kZone, at(u"2026-12-13 09:00:00"_s), {}, counts));
        QCOMPARE(counts.Added, 1);
        // Once its reminder exists, the past event matches it and counts as unchanged, not
        // skipped.
        QVERIFY(ImportCalendarFile(reminders, file, kZone, at(u"2026-12-13 12:00:00"_s), {}, counts));
        QCOMPARE(counts.Unchanged, 1);
        QCOMPARE(counts.skippedTotal(), 0);
    }

    // Pelora's own export read back: every reminder finds itself, birthdays are no reminders.
    void ownExportMapsOntoItsReminders()
    {
        const TDateTime now = at(u"2026-12-13 12:00:00"_s);
        TReminderList reminders;
        addReminder(reminders, "once", rkOnce, u"2027-02-01 10:15:00"_s);
        addReminder(reminders, "daily", rkDaily, u"2026-03-01 07:00:00"_s);
        // The start's weekday is not among the days 1, 3 and 5.
        addReminder(reminders, "weekly-start-off-rule", rkDaysOfWeek, u"2026-12-15 18:00:00"_s,
                    "135"_ba); // a Tuesday
        TReminder* fired =
            addReminder(reminders, "weekly-fired", rkDaysOfWeek, u"2026-12-01 06:00:00"_s, "67"_ba);
        // A reminder that has fired, with NextDue after Start, must still match its exported
        // event.
        fired->NextDue = at(u"2026-12-19 06:00:00"_s);
        addReminder(reminders, "monthly-31", rkMonthly, u"2026-01-31 09:00:00"_s);
        addReminder(reminders, "leap-day", rkYearly, u"2024-02-29 08:00:00"_s);
        // The person's birthday goes into the export and comes back as the one PeloraDates skip.
        TIdentityList persons;
        auto* person = new TIdentity;
        person->Name = "p1";
        person->DisplayName = u"Anna"_s;
        person->Birthday = at(u"1980-05-17"_s);
        persons.Add(person);

        const QByteArray exported =
            ExportCalendar(persons, reminders, THolidayList(), {}, 0, now, kZone, LoadCalendarTexts());
        TCalendarImportCounts counts;
        QVERIFY(ImportCalendarFile(reminders, exported, kZone, now, {}, counts));
        QCOMPARE(counts.Added, 0);
        QCOMPARE(counts.Updated, 0);
        QCOMPARE(counts.Unchanged, 6);
        QCOMPARE(skippedFor(counts, TEventSkip::PeloraDates), 1);
        QCOMPARE(counts.skippedTotal(), 1);
        QCOMPARE(reminders.Count(), 6);

        // Changed here since the export: the export's version comes back onto the same reminder.
        reminders.Item(4)->Start = at(u"2026-01-20 09:00:00"_s);
        QVERIFY(ImportCalendarFile(reminders, exported, kZone, now, {}, counts));
        QCOMPARE(counts.Updated, 1);
        QCOMPARE(counts.Added, 0);
        // The exported start comes back, and NextDue becomes the next 31st after now, 31 December
        // 2026.
        QCOMPARE(DateTime::Format(reminders.Item(4)->Start), u"2026-01-31 09:00:00"_s);
        QCOMPARE(DateTime::Format(reminders.Item(4)->NextDue), u"2026-12-31 09:00:00"_s);
        // The program's own reminder gets no calendar UID option when its export is read back.
        QVERIFY(reminders.Item(4)->Options.isEmpty());
    }

    void summaryNamesTheReasons()
    {
        TCalendarImportCounts counts;
        counts.Added = 2;
        counts.Unchanged = 1;
        // The reasons add up to 3 + 1 = 4 skipped in the totals line, followed by one line per
        // reason.
        counts.Skipped = {{TEventSkip::Interval, 3}, {TEventSkip::InThePast, 1}};
        const QString text = CalendarImportSummary(u"phone.ics"_s, counts);
        // The heading ends in CR LF, while the lines after it end in LF.
        QCOMPARE(text, u"Reminders imported from phone.ics:\r\n2 added, 0 updated, 1 unchanged, 4 skipped.\n"
                       u"3 skipped: it repeats at longer intervals (every second day, week, ...)\n"
                       u"1 skipped: a one-time event in the past"_s);
    }
};

QTEST_GUILESS_MAIN(TestCalendarImport)
#include "testCalendarImport.moc"
