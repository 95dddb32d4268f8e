// The rebuild of the holiday participants from the persons and the calendar: birthdays, private
// holidays, public holidays, the 31-day window, the clean-up, and what survives a rebuild.

#include "app/unitHoliminderRebuild.h"
#include "app/unitScheduler.h"
#include "platform/platformCodePage.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Parses a test time. A malformed literal stops the whole run with qFatal rather than quietly
// giving 0, which addPerson uses for a person with no birthday.
TDateTime at(const QString& text)
{
    TDateTime value = 0;
    if (!DateTime::TryParse(text, value)) qFatal("bad test time %s", qPrintable(text));
    return value;
}

QString shown(TDateTime value)
{
    // Zero is shown as "0" so that a cleared NotifyAt can be told apart from a real date.
    return value == 0 ? u"0"_s : DateTime::Format(value);
}

TIdentity* addPerson(TIdentityList& persons, const QByteArray& key, const QString& name,
                     const QString& birthday, const QByteArray& holidays = {},
                     const QByteArray& privateDates = {})
{
    auto* person = new TIdentity;
    person->Name = key;
    person->DisplayName = name;
    // Empty text gives 0, the value for a person without a birthday.
    person->Birthday = birthday.isEmpty() ? 0 : at(birthday);
    // Holidays and PrivateDates are key=value option lists with one holiday ID per line.
    person->Holidays = holidays;
    person->PrivateDates = privateDates;
    persons.Add(person);
    return person;
}

THoliday* addHoliday(THolidayList& holidays, qint32 id, const QString& title, const QString& date,
                     const QByteArray& category = "State"_ba, qint32 hidden = 0)
{
    auto* holiday = new THoliday;
    holiday->ID = id;
    // Name is the decimal ID, which becomes the key of the holiday's participant.
    holiday->Name = QByteArray::number(id);
    holiday->Title = title;
    // Empty text gives -1, which stands for a holiday without a date.
    holiday->Date = date.isEmpty() ? -1 : at(date);
    holiday->Category = category;
    // Countries is fixed so that tests can check it is copied into a public holiday's participant.
    holiday->Countries = "Germany"_ba;
    holiday->Hidden = hidden;
    holidays.Add(holiday);
    return holiday;
}

THoliminder* addParticipant(THoliminderList& list, const QByteArray& key, const QString& date,
                            const QByteArray& category = "Private"_ba)
{
    auto* participant = new THoliminder;
    participant->Name = key;
    participant->Date = at(date);
    // Set three days before the date, so a test can see whether a rebuild keeps or replaces it.
    participant->NotifyAt = participant->Date - 3;
    participant->Category = category;
    list.Add(participant);
    return participant;
}

QStringList describe(const THoliminderList& list)
{
    QStringList rows;
    for (int i = 0; i < list.Count(); ++i) {
        const THoliminder* p = list.Item(i);
        // Each row is the key, the ISO date and Names; an empty Names leaves a trailing blank, as
        // in "7 2024-05-10 ".
        rows.append(QString::fromLatin1(p->Name) + u' ' + DateTime::ToQDate(p->Date).toString(Qt::ISODate) +
                    u' ' + p->Names);
    }
    return rows;
}

} // namespace

class TestHoliminderRebuild : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void birthdayTenDaysAhead();
    void birthdayWindow_data();
    void birthdayWindow();
    void sameBirthdayIsShared();
    void differentBirthdaysGetOneParticipantEach();
    void leapDayBirthdayInCommonYear();
    void namesAreUtf8OptionsAndLineBreaksBecomeBlanks();
    void privateHoliday_data();
    void privateHoliday();
    void privateHolidayKeepsItsWideTitle();
    void publicHolidayWithoutSubscribersHasNoNames();
    void publicHolidaySubscribersAndUnchoosing();
    void publicHolidayOutsideWindowOrHidden();
    void newParticipantNotifyAt_data();
    void newParticipantNotifyAt();
    void removedHolidayDropsItsParticipant();
    void cleanUpDropsOldFarAndDuplicate();
    void keptParticipantKeepsItsState();
    void bulkUpdateOfPersonsSkipsTheRebuild();
    void emptyCalendarKeepsReservedKeys();
};

void TestHoliminderRebuild::initTestCase()
{
    QVERIFY(CodePage::setAnsiCodePage(1252));
}

void TestHoliminderRebuild::birthdayTenDaysAhead()
{
    TIdentityList persons;
    THolidayList holidays;
    THoliminderList list;
    addPerson(persons, "k1"_ba, u"Ann"_s, u"1990-04-19 00:00:00"_s);
    // RebuildHoliminders returns true when it has run.
    QVERIFY(RebuildHoliminders(list, persons, holidays, at(u"2024-04-09 10:30:00"_s)));
    QCOMPARE(list.Count(), 1);
    const THoliminder* p = list.Item(0);
    // A birthday uses the key "1", and its date is the person's birthday moved into the current
    // year.
    QCOMPARE(p->Name, "1"_ba);
    QCOMPARE(p->Title, u"Birthday"_s);
    QCOMPARE(shown(p->Date), u"2024-04-19 00:00:00"_s);
    // NotifyAt is three days before the date, so 19 April gives 16 April.
    QCOMPARE(shown(p->NotifyAt), u"2024-04-16 00:00:00"_s);
    QCOMPARE(p->Category, "Private"_ba);
    QVERIFY(p->Countries.isEmpty());
    // Participants pairs the person's key with the display name, while Names lists only the names.
    QCOMPARE(p->Participants, "k1=Ann"_ba);
    QCOMPARE(p->Names, u"Ann"_s);
}

void TestHoliminderRebuild::birthdayWindow_data()
{
    // Ann is born on 10 May, Bob on 5 January.
    QTest::addColumn<QString>("now");
    QTest::addColumn<QStringList>("expected");
    // The window runs by calendar day from today through today plus 31. From 9 April, 10 May is 31
    // days away, so Ann is in even late in the evening.
    QTest::newRow("31 days ahead") << u"2024-04-09 23:00:00"_s << QStringList{u"1 2024-05-10 Ann"_s};
    // From 8 April, 10 May is 32 days away and falls out of the window.
    QTest::newRow("32 days ahead") << u"2024-04-08 00:00:00"_s << QStringList();
    // On the birthday itself, even at 22:00, it is still in the window.
    QTest::newRow("on the day") << u"2024-05-10 22:00:00"_s << QStringList{u"1 2024-05-10 Ann"_s};
    // On the day after, the next birthday is a year away.
    QTest::newRow("the day after") << u"2024-05-11 00:00:00"_s << QStringList();
    // From 20 December, the next 5 January falls in the following year, 16 days ahead, while Ann's
    // next birthday is months away.
    QTest::newRow("over the year end") << u"2024-12-20 00:00:00"_s << QStringList{u"1 2025-01-05 Bob"_s};
}

void TestHoliminderRebuild::birthdayWindow()
{
    QFETCH(QString, now);
    QFETCH(QStringList, expected);
    TIdentityList persons;
    THolidayList holidays;
    THoliminderList list;
    addPerson(persons, "k1"_ba, u"Ann"_s, u"1980-05-10 00:00:00"_s);
    addPerson(persons, "k2"_ba, u"Bob"_s, u"1980-01-05 00:00:00"_s);
    RebuildHoliminders(list, persons, holidays, at(now));
    QCOMPARE(describe(list), expected);
}

void TestHoliminderRebuild::sameBirthdayIsShared()
{
    TIdentityList persons;
    THolidayList holidays;
    THoliminderList list;
    addPerson(persons, "k1"_ba, u"Ann"_s, u"1990-04-19 00:00:00"_s);
    // Bob's birthday has a time of day, which is ignored, so both birthdays fall on 19 April.
    addPerson(persons, "k2"_ba, u"Bob"_s, u"1975-04-19 12:00:00"_s);
    RebuildHoliminders(list, persons, holidays, at(u"2024-04-09 10:30:00"_s));
    QCOMPARE(list.Count(), 1);
    // The shared date gets one participant. Names are joined with ", " and participants with CR
    // LF, in the order of the persons list.
    QCOMPARE(list.Item(0)->Names, u"Ann, Bob"_s);
    QCOMPARE(list.Item(0)->Participants, "k1=Ann\r\nk2=Bob"_ba);
}

void TestHoliminderRebuild::differentBirthdaysGetOneParticipantEach()
{
    TIdentityList persons;
    THolidayList holidays;
    THoliminderList list;
    addPerson(persons, "k1"_ba, u"Ann"_s, u"1990-04-25 00:00:00"_s);
    addPerson(persons, "k2"_ba, u"Bob"_s, u"1975-04-19 00:00:00"_s);
    // Cid has no birthday and gets no participant.
    addPerson(persons, "k3"_ba, u"Cid"_s, QString());
    RebuildHoliminders(list, persons, holidays, at(u"2024-04-09 10:30:00"_s));
    // Each date gets its own participant, all with the key "1", in the order of the persons list.
    QCOMPARE(describe(list), (QStringList{u"1 2024-04-25 Ann"_s, u"1 2024-04-19 Bob"_s}));
}

void TestHoliminderRebuild::leapDayBirthdayInCommonYear()
{
    TIdentityList persons;
    THolidayList holidays;
    THoliminderList list;
    addPerson(persons, "k1"_ba, u"Leap"_s, u"2000-02-29 00:00:00"_s);
    RebuildHoliminders(list, persons, holidays, at(u"2023-02-20 09:00:00"_s));
    // In a common year a 29 February birthday falls on 28 February.
    QCOMPARE(describe(list), QStringList{u"1 2023-02-28 Leap"_s});
    // From 1 March 2023 the next anniversary lands on the real 29 February, in 2024.
    QCOMPARE(shown(NextAnniversary(at(u"2000-02-29 00:00:00"_s), at(u"2023-03-01 00:00:00"_s))),
             u"2024-02-29 00:00:00"_s);
}

void TestHoliminderRebuild::namesAreUtf8OptionsAndLineBreaksBecomeBlanks()
{
    TIdentityList persons;
    THolidayList holidays;
    THoliminderList list;
    addPerson(persons, "k1"_ba, u"Zoë"_s, u"1990-04-19 00:00:00"_s);
    addPerson(persons, "k2"_ba, u"Jo\r\nAnn"_s, u"1990-04-19 00:00:00"_s);
    RebuildHoliminders(list, persons, holidays, at(u"2024-04-09 10:30:00"_s));
    QCOMPARE(list.Count(), 1);
    // Values are UTF-8 and percent-escaped: ë becomes %C3%AB and CR LF becomes %0D%0A, so each
    // participant stays on one line.
    QCOMPARE(list.Item(0)->Participants, "k1=Zo%C3%AB\r\nk2=Jo%0D%0AAnn"_ba);
    // In Names the CR LF line break turns into a single blank.
    QCOMPARE(list.Item(0)->Names, u"Zoë, Jo Ann"_s);
}

void TestHoliminderRebuild::privateHoliday_data()
{
    // The wedding date as the whole number of days that the person's entry stores.
    const qint64 wedding = static_cast<qint64>(at(u"2010-04-20 00:00:00"_s));
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<qint32>("hidden");
    QTest::addColumn<QString>("expected");
    // An entry is "ID=+|date": "+" marks the holiday as chosen, and the second field is the date
    // as a day number. 20 April 2010 recurs on 20 April 2024.
    QTest::newRow("chosen with a date")
        << "9=+|"_ba + QByteArray::number(wedding) << 0 << u"9 2024-04-20 Ann"_s;
    // Fields after the date are ignored.
    QTest::newRow("chosen, further fields")
        << "9=+|"_ba + QByteArray::number(wedding) + "|x"_ba << 0 << u"9 2024-04-20 Ann"_s;
    // No participant is made for an entry without a date or without "+", for a date that is not a
    // number or is 0, for a hidden holiday, or for an ID that is not in the calendar.
    QTest::newRow("chosen without date") << "9=+|"_ba << 0 << QString();
    QTest::newRow("date but not chosen") << "9=|"_ba + QByteArray::number(wedding) << 0 << QString();
    QTest::newRow("date that is no number") << "9=+|soon"_ba << 0 << QString();
    QTest::newRow("date zero") << "9=+|0"_ba << 0 << QString();
    QTest::newRow("hidden holiday") << "9=+|"_ba + QByteArray::number(wedding) << 1 << QString();
    QTest::newRow("another holiday's entry") << "10=+|"_ba + QByteArray::number(wedding) << 0 << QString();
}

void TestHoliminderRebuild::privateHoliday()
{
    QFETCH(QByteArray, entry);
    QFETCH(qint32, hidden);
    QFETCH(QString, expected);
    TIdentityList persons;
    THolidayList holidays;
    THoliminderList list;
    // The holiday's own date, 1 January, plays no part; the date comes from the person's entry.
    addHoliday(holidays, 9, u"Wedding day"_s, u"2024-01-01 00:00:00"_s, "Private"_ba, hidden);
    addPerson(persons, "k1"_ba, u"Ann"_s, QString(), {}, entry);
    RebuildHoliminders(list, persons, holidays, at(u"2024-04-09 10:30:00"_s));
    QCOMPARE(describe(list), expected.isEmpty() ? QStringList() : QStringList{expected});
    if (!expected.isEmpty()) {
        QCOMPARE(list.Item(0)->Title, u"Wedding day"_s);
        QCOMPARE(list.Item(0)->Category, "Private"_ba);
        // Three days before 20 April.
        QCOMPARE(shown(list.Item(0)->NotifyAt), u"2024-04-17 00:00:00"_s);
    }
}

void TestHoliminderRebuild::privateHolidayKeepsItsWideTitle()
{
    // Narrowing the title to the ANSI code page would turn it into question marks.
    TIdentityList persons;
    THolidayList holidays;
    THoliminderList list;
    // The holiday has no date of its own, and the person's entry still supplies one.
    addHoliday(holidays, 9, u"День свадьбы"_s, QString(), "Private"_ba);
    const qint64 day = static_cast<qint64>(at(u"2010-04-20 00:00:00"_s));
    addPerson(persons, "k1"_ba, u"Ann"_s, QString(), {}, "9=+|"_ba + QByteArray::number(day));
    RebuildHoliminders(list, persons, holidays, at(u"2024-04-09 10:30:00"_s));
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list.Item(0)->Title, u"День свадьбы"_s);
}

void TestHoliminderRebuild::publicHolidayWithoutSubscribersHasNoNames()
{
    TIdentityList persons;
    THolidayList holidays;
    THoliminderList list;
    // A public holiday inside the window gets a participant even when no person has chosen it.
    addHoliday(holidays, 7, u"Unity Day"_s, u"2024-04-29 00:00:00"_s);
    addPerson(persons, "k1"_ba, u"Ann"_s, QString());
    RebuildHoliminders(list, persons, holidays, at(u"2024-04-09 10:30:00"_s));
    QCOMPARE(list.Count(), 1);
    const THoliminder* p = list.Item(0);
    QCOMPARE(p->Name, "7"_ba);
    QCOMPARE(p->Title, u"Unity Day"_s);
    // The key is the holiday's Name, and Countries and Category are copied from the calendar.
    QCOMPARE(p->Countries, "Germany"_ba);
    QCOMPARE(p->Category, "State"_ba);
    QCOMPARE(shown(p->NotifyAt), u"2024-04-26 00:00:00"_s);
    QVERIFY(p->Names.isEmpty());
    // With Names empty, it is not due even at noon on the holiday.
    QVERIFY(!IsHoliminderDue(*p, at(u"2024-04-29 12:00:00"_s)));
}

void TestHoliminderRebuild::publicHolidaySubscribersAndUnchoosing()
{
    TIdentityList persons;
    THolidayList holidays;
    THoliminderList list;
    addHoliday(holidays, 7, u"Unity Day"_s, u"2024-04-29 00:00:00"_s);
    TIdentity* ann = addPerson(persons, "k1"_ba, u"Ann"_s, QString(), "7=+\r\n8=+"_ba);
    addPerson(persons, "k2"_ba, u"Bob"_s, QString(), "7=%2B"_ba); // the raw value must be "+"
    // Cid also chose holiday 5 and Ann chose holiday 8; neither is in the calendar, so both are
    // ignored.
    addPerson(persons, "k3"_ba, u"Cid"_s, QString(), "5=+\r\n7=+"_ba);
    const TDateTime now = at(u"2024-04-09 10:30:00"_s);
    RebuildHoliminders(list, persons, holidays, now);
    QCOMPARE(list.Count(), 1);
    THoliminder* p = list.Item(0);
    QCOMPARE(p->Names, u"Ann, Cid"_s);
    QCOMPARE(p->Participants, "k1=Ann\r\nk3=Cid"_ba);

    // Unchooses the holiday for Ann and Cid.
    ann->Holidays.clear();
    persons.Item(2)->Holidays.clear();
    RebuildHoliminders(list, persons, holidays, now);
    QCOMPARE(list.Count(), 1);
    // The rebuild keeps the same participant object and only empties its names; it neither
    // replaces nor drops it.
    QCOMPARE(list.Item(0), p);
    QVERIFY(p->Names.isEmpty());
    QVERIFY(p->Participants.isEmpty());
}

void TestHoliminderRebuild::publicHolidayOutsideWindowOrHidden()
{
    TIdentityList persons;
    THolidayList holidays;
    THoliminderList list;
    // 11 May is 32 days ahead and 8 April is yesterday, so both fall outside the window, as do the
    // hidden holiday and the one dated -1.
    addHoliday(holidays, 3, u"Too far"_s, u"2024-05-11 00:00:00"_s);
    addHoliday(holidays, 4, u"Passed"_s, u"2024-04-08 00:00:00"_s);
    addHoliday(holidays, 5, u"Hidden"_s, u"2024-04-20 00:00:00"_s, "State"_ba, 1);
    addHoliday(holidays, 6, u"No date"_s, QString());
    // 10 May is the last day inside, and today counts even though its midnight has passed.
    addHoliday(holidays, 7, u"Last day in"_s, u"2024-05-10 00:00:00"_s, "Religion"_ba);
    addHoliday(holidays, 8, u"Today"_s, u"2024-04-09 00:00:00"_s, "Professional"_ba);
    RebuildHoliminders(list, persons, holidays, at(u"2024-04-09 10:30:00"_s));
    // The order follows the calendar, and categories other than State are taken too.
    QCOMPARE(describe(list), (QStringList{u"7 2024-05-10 "_s, u"8 2024-04-09 "_s}));
}

void TestHoliminderRebuild::newParticipantNotifyAt_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("expected");
    // NewNotifyAt takes the day three days before the date, but no earlier than today's midnight:
    // 19 April gives 16 April and 12 April gives 9 April.
    QTest::newRow("ten days") << u"2024-04-19"_s << u"2024-04-16 00:00:00"_s;
    QTest::newRow("four days") << u"2024-04-13"_s << u"2024-04-10 00:00:00"_s;
    QTest::newRow("three days") << u"2024-04-12"_s << u"2024-04-09 00:00:00"_s;
    // Three days before tomorrow would be 7 April, so the value is held at today, 9 April.
    QTest::newRow("tomorrow") << u"2024-04-10"_s << u"2024-04-09 00:00:00"_s;
    QTest::newRow("today") << u"2024-04-09"_s << u"2024-04-09 00:00:00"_s;
}

void TestHoliminderRebuild::newParticipantNotifyAt()
{
    QFETCH(QString, date);
    QFETCH(QString, expected);
    QCOMPARE(shown(NewNotifyAt(at(date), at(u"2024-04-09 10:30:00"_s))), expected);
}

void TestHoliminderRebuild::removedHolidayDropsItsParticipant()
{
    TIdentityList persons;
    THolidayList holidays;
    THoliminderList list;
    addHoliday(holidays, 7, u"Unity Day"_s, u"2024-04-29 00:00:00"_s);
    addPerson(persons, "k1"_ba, u"Ann"_s, u"1990-04-19 00:00:00"_s, "7=+"_ba);
    const TDateTime now = at(u"2024-04-09 10:30:00"_s);
    RebuildHoliminders(list, persons, holidays, now);
    // One birthday participant and one participant for holiday 7.
    QCOMPARE(list.Count(), 2);
    // The calendar loses holiday 7 but keeps others; the birthday is never looked up in it.
    holidays.Clear();
    addHoliday(holidays, 3, u"Other"_s, u"2024-08-01 00:00:00"_s);
    RebuildHoliminders(list, persons, holidays, now);
    // Participant 7 goes once its holiday has left the calendar.
    QCOMPARE(describe(list), QStringList{u"1 2024-04-19 Ann"_s});
}

void TestHoliminderRebuild::cleanUpDropsOldFarAndDuplicate()
{
    TIdentityList persons;
    THolidayList holidays;
    THoliminderList list;
    addHoliday(holidays, 7, u"Unity Day"_s, u"2024-04-29 00:00:00"_s);
    addParticipant(list, "7"_ba, u"2024-04-08 00:00:00"_s, "State"_ba); // yesterday
    addParticipant(list, "7"_ba, u"2024-05-11 00:00:00"_s, "State"_ba); // 32 days ahead
    THoliminder* earlier = addParticipant(list, "7"_ba, u"2024-04-29 00:00:00"_s, "State"_ba);
    THoliminder* later = addParticipant(list, "7"_ba, u"2024-04-29 00:00:00"_s, "State"_ba);
    // Key "2" is kept even though no person or calendar entry stands behind it.
    THoliminder* reserved = addParticipant(list, "2"_ba, u"2024-04-20 00:00:00"_s);
    earlier->NotifyAt = 1;
    later->NotifyAt = 2;
    // The list holds one past participant, one more than 31 days ahead, and two that share the
    // same key and date.
    RebuildHoliminders(list, persons, holidays, at(u"2024-04-09 10:30:00"_s));
    // The clean-up runs from the end, so the last of two equal participants stays.
    QCOMPARE(list.Count(), 2);
    QCOMPARE(list.Item(0), later);
    // The survivor keeps its own NotifyAt of 2, so removing the duplicate does not merge their
    // state.
    QCOMPARE(list.Item(0)->NotifyAt, 2.0);
    QCOMPARE(list.Item(1), reserved);
}

void TestHoliminderRebuild::keptParticipantKeepsItsState()
{
    TIdentityList persons;
    THolidayList holidays;
    THoliminderList list;
    addHoliday(holidays, 7, u"Unity Day"_s, u"2024-04-29 00:00:00"_s);
    addPerson(persons, "k1"_ba, u"Ann"_s, u"1990-04-19 00:00:00"_s, "7=+"_ba);
    RebuildHoliminders(list, persons, holidays, at(u"2024-04-09 10:30:00"_s));
    QCOMPARE(list.Count(), 2);
    THoliminder* birthday = list.Item(0);
    THoliminder* unity = list.Item(1);
    // Both are changed by hand, so a second rebuild can show whether it keeps them.
    birthday->NotifyAt = 0;
    unity->NotifyAt = unity->Date;
    addPerson(persons, "k2"_ba, u"Bob"_s, u"1970-04-19 00:00:00"_s);
    // Six days later, with a new person who shares the birthday.
    RebuildHoliminders(list, persons, holidays, at(u"2024-04-15 08:00:00"_s));
    QCOMPARE(list.Count(), 2);
    QCOMPARE(list.Item(0), birthday);
    // Kept participants keep their NotifyAt; only Names and Participants are refreshed, here
    // gaining Bob.
    QCOMPARE(birthday->NotifyAt, 0.0);
    QCOMPARE(birthday->Names, u"Ann, Bob"_s);
    QCOMPARE(list.Item(1), unity);
    QCOMPARE(unity->NotifyAt, unity->Date);
}

void TestHoliminderRebuild::bulkUpdateOfPersonsSkipsTheRebuild()
{
    TIdentityList persons;
    THolidayList holidays;
    THoliminderList list;
    addPerson(persons, "k1"_ba, u"Ann"_s, u"1990-04-19 00:00:00"_s);
    persons.BeginUpdate();
    // While the persons list is in a bulk update, the rebuild does not run: it returns false and
    // leaves the list empty.
    QVERIFY(!RebuildHoliminders(list, persons, holidays, at(u"2024-04-09 10:30:00"_s)));
    QCOMPARE(list.Count(), 0);
    persons.EndUpdate();
    // After EndUpdate the same call runs and returns true.
    QVERIFY(RebuildHoliminders(list, persons, holidays, at(u"2024-04-09 10:30:00"_s)));
    QCOMPARE(list.Count(), 1);
}

void TestHoliminderRebuild::emptyCalendarKeepsReservedKeys()
{
    TIdentityList persons;
    THolidayList holidays;
    THoliminderList list;
    // Three preset participants, none of them backed by a person or a holiday.
    addParticipant(list, "2"_ba, u"2024-04-20 00:00:00"_s);
    addParticipant(list, "7"_ba, u"2024-04-20 00:00:00"_s, "State"_ba);
    addParticipant(list, "1"_ba, u"2024-04-21 00:00:00"_s);
    RebuildHoliminders(list, persons, holidays, at(u"2024-04-09 10:30:00"_s));
    // Holiday 7 is not in the calendar; the birthday lost its person; "2" stays.
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list.Item(0)->Name, "2"_ba);
}

QTEST_GUILESS_MAIN(TestHoliminderRebuild)
#include "testHoliminderRebuild.moc"
