// One person's change refills only its holiday participants and its groups: random sequences of
// additions, removals and changes, each followed by a comparison with the whole rebuild of the
// participants and of the group filter's items.

#include "app/unitHoliminderRebuild.h"
#include "app/unitProject.h"
#include "model/unitGroupFilter.h"
#include "platform/platformCodePage.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const TDateTime kNow = DateTime::EncodeDate(2024, 4, 9) + 10.5 / 24;
const TDateTime kToday = DateTime::DateOf(kNow);

// Private holidays 140 and 141, public 3 to 6 (6 hidden) and 9 (outside the window).
void fillCalendar(THolidayList& holidays)
{
    struct TEntry {
        qint32 Id;
        int Offset; // days from today
        const char* Category;
        qint32 Hidden;
    };
    const TEntry entries[] = {{3, 2, HolidayCategory::State, 0},    {4, 12, HolidayCategory::Religion, 0},
                              {5, 30, HolidayCategory::Other, 0},   {6, 7, HolidayCategory::State, 1},
                              {9, 90, HolidayCategory::State, 0},   {140, 0, HolidayCategory::Private, 0},
                              {141, 0, HolidayCategory::Private, 0}};
    for (const TEntry& entry : entries) {
        auto* holiday = new THoliday;
        holiday->ID = entry.Id;
        holiday->Name = QByteArray::number(entry.Id);
        holiday->Title = u"Holiday %1 ✓"_s.arg(entry.Id);
        holiday->Date = qstrcmp(entry.Category, HolidayCategory::Private) == 0 ? -1 : kToday + entry.Offset;
        holiday->Category = entry.Category;
        holiday->Countries = "Germany"_ba;
        holiday->Hidden = entry.Hidden;
        holidays.Add(holiday);
    }
}

// Random persons and changes; birthdays and private dates mostly near the window's edges.
class TEditor {
public:
    explicit TEditor(quint32 seed) : mRandom(seed) {}

    int below(int bound) { return static_cast<int>(mRandom.bounded(bound)); }

    TDateTime date()
    {
        // Years back, a day from a week before today to a week after the window; sometimes none.
        if (below(8) == 0) return 0;
        const TDateTime day = kToday - 7 + below(kHoliminderWindowDays + 15);
        int year = 0;
        int month = 0;
        int dayOfMonth = 0;
        DateTime::DecodeDate(day, year, month, dayOfMonth);
        TDateTime result = 0;
        year -= 20 + below(40);
        if (!DateTime::TryEncodeDate(year, month, dayOfMonth, result))
            result = DateTime::EncodeDate(year, month, 28);
        return result;
    }

    QString groups()
    {
        static const QString pool[] = {u"Work"_s,    u"work"_s,  u"WORK"_s, u"Family"_s,
                                       u" choir "_s, u"Ünion"_s, u"ünion"_s};
        QStringList chosen;
        for (int i = below(4); i > 0; --i)
            chosen.append(pool[below(std::size(pool))]);
        return chosen.join(u',');
    }

    QByteArray holidays()
    {
        static const QByteArray keys[] = {"3"_ba, "4"_ba, "5"_ba, "6"_ba, "9"_ba, "140"_ba, "1"_ba};
        QByteArray text;
        for (int i = below(4); i > 0; --i)
            text += keys[below(std::size(keys))] + (below(5) == 0 ? "=-"_ba : "=+"_ba) + "\r\n";
        return text;
    }

    QByteArray privateDates()
    {
        QByteArray text;
        for (const QByteArray& key : {"140"_ba, "141"_ba}) {
            if (below(3) != 0) continue;
            const TDateTime day = date();
            text += key + (below(6) == 0 ? "=-|"_ba : "=+|"_ba) +
                    QByteArray::number(static_cast<qint64>(day)) + "\r\n";
        }
        return text;
    }

    QString name()
    {
        // Some share a name; some hold a line break.
        static const QString pool[] = {u"Ann"_s, u"Bob"_s, u"Zoë"_s, u"Two\r\nLines"_s};
        return pool[below(std::size(pool))] + (below(2) ? QString::number(below(50)) : QString());
    }

    TIdentity* newPerson()
    {
        auto* person = new TIdentity;
        // Now and then a key that differs from another only in case.
        person->Name = below(10) == 0 ? "k1"_ba : "k"_ba + QByteArray::number(++mKeys);
        person->DisplayName = name();
        person->Sex = below(3);
        person->Birthday = date();
        person->Groups = groups();
        person->Holidays = holidays();
        person->PrivateDates = privateDates();
        return person;
    }

    // One field (or now and then all of them) changed on a copy, as the person editor does.
    void change(TIdentity& person)
    {
        switch (below(7)) {
        case 0:
            person.Birthday = date();
            break;
        case 1:
            person.Sex = below(3);
            break;
        case 2:
            person.Groups = groups();
            break;
        case 3:
            person.Holidays = holidays();
            break;
        case 4:
            person.PrivateDates = privateDates();
            break;
        case 5:
            person.DisplayName = name();
            break;
        default: {
            // Everything but what makes it this list's record.
            std::unique_ptr<TIdentity> other(newPerson());
            other->Name = person.Name;
            other->Owner = person.Owner;
            other->ID = person.ID;
            other->Data = person.Data;
            person.Assign(other.get());
        }
        }
    }

private:
    QRandomGenerator mRandom;
    int mKeys = 0;
};

// The participants in an order of their own: what a notice shows and holidays.tmp keeps.
QStringList canonical(const THoliminderList& list)
{
    QStringList rows;
    for (int i = 0; i < list.Count(); ++i) {
        const THoliminder* p = list.Item(i);
        rows.append(QStringList{QString::fromLatin1(p->Name), QString::number(p->Date, 'f', 6), p->Title,
                                QString::fromLatin1(p->Category), QString::fromLatin1(p->Countries),
                                QString::number(p->NotifyAt, 'f', 6), QString::fromUtf8(p->Participants),
                                p->Names}
                        .join(u'|'));
    }
    rows.sort();
    return rows;
}

// The participants as they stood before a change.
std::unique_ptr<THoliminderList> copyOf(const THoliminderList& list)
{
    auto copy = std::make_unique<THoliminderList>();
    for (int i = 0; i < list.Count(); ++i) {
        auto* participant = new THoliminder;
        participant->Assign(list.Item(i));
        participant->Owner = nullptr;
        copy->Add(participant);
    }
    return copy;
}

// What the whole rebuild makes of the participants as they stood before the change.
QStringList wholeRebuild(THoliminderList& before, const TIdentityList& persons, const THolidayList& holidays,
                         TDateTime now)
{
    RebuildHoliminders(before, persons, holidays, now);
    return canonical(before);
}

QStringList wholeGroups(const TIdentityList& persons)
{
    TGroupIndex fresh;
    fresh.Rebuild(persons);
    return fresh.Groups();
}

} // namespace

class TestIncrementalRebuild : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void randomEditsMatchTheWholeRebuild_data();
    void randomEditsMatchTheWholeRebuild();
    void projectEditsMatchTheWholeRebuild();
    void oneChangeTouchesOnlyItsParticipants();
    void newDayOrBulkUpdateNeedsTheWholeRebuild();
    void groupSpellingOfTheFirstPersonInTheList();
};

void TestIncrementalRebuild::initTestCase()
{
    QVERIFY(CodePage::setAnsiCodePage(1252));
}

void TestIncrementalRebuild::randomEditsMatchTheWholeRebuild_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("persons");
    for (const quint32 seed : {1u, 2u, 3u, 25u})
        QTest::addRow("seed %u", seed) << seed << 40;
    QTest::addRow("from an empty list") << 7u << 0;
}

// The index beside its lists as the project and the contacts list keep it: told of each change
// by the list's events, in the order the list sends them.
void TestIncrementalRebuild::randomEditsMatchTheWholeRebuild()
{
    QFETCH(quint32, seed);
    QFETCH(int, persons);
    TEditor editor(seed);
    TIdentityList list;
    THolidayList holidays;
    THoliminderList participants;
    fillCalendar(holidays);
    for (int i = 0; i < persons; ++i)
        list.Add(editor.newPerson());

    THoliminderIndex index;
    TGroupIndex groups;
    QVERIFY(index.Rebuild(participants, list, holidays, kNow));
    groups.Rebuild(list);
    bool followed = true;
    list.Subscribe(this, [&](TNamedObject* record, int event) {
        const auto* person = static_cast<const TIdentity*>(record);
        if (event == leAdded || event == leChanged || event == leRemoved) {
            const bool listed = event != leRemoved;
            followed = index.UpdatePerson(participants, list, person, listed, kNow) && followed;
            groups.UpdatePerson(list, person, listed);
        }
        return eaContinue;
    });
    int busiest = 0;
    for (int step = 0; step < 400; ++step) {
        const auto before = copyOf(participants);
        const int what = editor.below(10);
        QString done;
        if (what < 3 || list.Count() == 0) {
            list.Add(editor.newPerson());
            done = u"add"_s;
        } else if (what < 5) {
            const int at = editor.below(list.Count());
            done = u"remove %1"_s.arg(at);
            list.Delete(at);
        } else {
            TIdentity* listed = list.Item(editor.below(list.Count()));
            TIdentity copy;
            copy.Assign(listed);
            editor.change(copy);
            listed->Assign(&copy);
            list.Notify(listed, leChanged);
            done = u"change "_s + QString::fromLatin1(listed->Name);
        }
        const QByteArray where = u"step %1: %2"_s.arg(step).arg(done).toUtf8();
        QVERIFY2(followed, where.constData());
        QVERIFY2(canonical(participants) == wholeRebuild(*before, list, holidays, kNow), where.constData());
        QVERIFY2(groups.Groups() == wholeGroups(list), where.constData());
        busiest = std::max(busiest, int(participants.Count()));
    }
    // The sequence met birthdays, private and public holidays in the window, not just empty lists.
    QVERIFY(busiest >= 10);
}

// The window's path: the person editor's change, an addition and a removal reach the project's
// subscriber; a calendar change in between leaves the next change to the whole rebuild.
void TestIncrementalRebuild::projectEditsMatchTheWholeRebuild()
{
    QTemporaryDir dir;
    TProjectOptions options;
    options.StartTimer = false;
    options.ReadOnly = true;
    TProject project(TProjectPaths::InFolders(dir.path(), dir.path()), options);
    Clock::setNow(kNow);
    TEditor editor(11);
    fillCalendar(project.Holidays);
    for (int i = 0; i < 30; ++i)
        project.Persons.Add(editor.newPerson());
    QVERIFY(project.RebuildHoliminders());

    for (int step = 0; step < 150; ++step) {
        const auto before = copyOf(project.Holiminders);
        const int what = editor.below(12);
        if (what == 0) {
            // The calendar changes behind the participants: a holiday shown or hidden.
            THoliday* holiday = project.Holidays.Item(editor.below(project.Holidays.Count()));
            holiday->Hidden = holiday->Hidden ? 0 : 1;
            project.Holidays.Notify(holiday, leChanged);
        }
        if (what < 4) {
            project.Persons.Add(editor.newPerson());
        } else if (what < 6) {
            project.Persons.Delete(editor.below(project.Persons.Count()));
        } else {
            TIdentity* listed = project.Persons.Item(editor.below(project.Persons.Count()));
            TIdentity copy;
            copy.Assign(listed);
            editor.change(copy);
            listed->Assign(&copy);
            project.Persons.Notify(listed, leChanged);
        }
        const QByteArray where = "step " + QByteArray::number(step);
        QVERIFY2(canonical(project.Holiminders) ==
                     wholeRebuild(*before, project.Persons, project.Holidays, kNow),
                 where.constData());
    }
    // Each participant has the run-time ID the project gave it.
    for (int i = 0; i < project.Holiminders.Count(); ++i)
        QVERIFY(project.Holiminders.Item(i)->ID > 0);
}

// The participants the list reports changed, added or removed: only those of the person changed;
// a save of the persons is no change at all.
void TestIncrementalRebuild::oneChangeTouchesOnlyItsParticipants()
{
    QTemporaryDir dir;
    TProjectOptions options;
    options.StartTimer = false;
    options.SaveChanges = false;
    TProject project(TProjectPaths::InFolders(dir.path(), dir.path()), options);
    Clock::setNow(kNow);
    fillCalendar(project.Holidays);
    // One birthday on each of the window's days, and everybody congratulates on holiday 4.
    for (int day = 0; day <= kHoliminderWindowDays; ++day) {
        auto* person = new TIdentity;
        person->Name = "p"_ba + QByteArray::number(day);
        person->DisplayName = u"Person %1"_s.arg(day);
        person->Birthday = DateTime::EncodeDate(1980, 4, 9) + day;
        person->Holidays = "4=+\r\n"_ba;
        project.Persons.Add(person);
    }
    QVERIFY(project.RebuildHoliminders());
    QCOMPARE(project.Holiminders.Count(), kHoliminderWindowDays + 1 + 3);
    QStringList touched;
    project.Holiminders.Subscribe(this, [&touched](TNamedObject* record, int event) {
        if (record && (event == leAdded || event == leChanged || event == leRemoved))
            touched.append(QString::fromLatin1(record->Name) + u' ' +
                           DateTime::ToQDate(static_cast<THoliminder*>(record)->Date).toString(Qt::ISODate));
        return eaContinue;
    });
    const auto change = [&project](int index, const std::function<void(TIdentity&)>& edit) {
        TIdentity* listed = project.Persons.Item(index);
        TIdentity copy;
        copy.Assign(listed);
        edit(copy);
        listed->Assign(&copy);
        project.Persons.Notify(listed, leChanged);
    };

    change(5, [](TIdentity& person) { person.Sex = psFemale; });
    QCOMPARE(touched, QStringList());
    QVERIFY(project.SavePersons());
    QCOMPARE(touched, QStringList());

    // Its birthday moves from day 5 to day 6: the participant of day 5 leaves, day 6 gains it.
    change(5, [](TIdentity& person) { person.Birthday += 1; });
    const QString day5 = DateTime::ToQDate(kToday + 5).toString(Qt::ISODate);
    const QString day6 = DateTime::ToQDate(kToday + 6).toString(Qt::ISODate);
    touched.sort();
    QCOMPARE(touched, (QStringList{u"1 "_s + day5, u"1 "_s + day6}));

    // A new name shows in its birthday and in holiday 4.
    touched.clear();
    change(7, [](TIdentity& person) { person.DisplayName = u"Renamed"_s; });
    touched.sort();
    QCOMPARE(touched, (QStringList{u"1 "_s + DateTime::ToQDate(kToday + 7).toString(Qt::ISODate),
                                   u"4 "_s + DateTime::ToQDate(kToday + 12).toString(Qt::ISODate)}));
}

void TestIncrementalRebuild::newDayOrBulkUpdateNeedsTheWholeRebuild()
{
    TEditor editor(5);
    TIdentityList list;
    THolidayList holidays;
    THoliminderList participants;
    fillCalendar(holidays);
    for (int i = 0; i < 10; ++i)
        list.Add(editor.newPerson());
    THoliminderIndex index;
    QVERIFY(!index.UpdatePerson(participants, list, list.Item(0), true, kNow));
    QVERIFY(index.Rebuild(participants, list, holidays, kNow));
    QVERIFY(index.UpdatePerson(participants, list, list.Item(0), true, kNow + 0.4));
    // Past midnight the window has moved on: the calendar's dates and every anniversary with it.
    QVERIFY(!index.UpdatePerson(participants, list, list.Item(0), true, kToday + 1));
    list.BeginUpdate();
    QVERIFY(!index.UpdatePerson(participants, list, list.Item(0), true, kNow));
    QVERIFY(!index.Rebuild(participants, list, holidays, kNow));
    list.EndUpdate();
    // Skipped in the bulk update, so unknown until the whole rebuild.
    QVERIFY(!index.IsValid());
    QVERIFY(!index.UpdatePerson(participants, list, list.Item(0), true, kNow));
    QVERIFY(index.Rebuild(participants, list, holidays, kNow));
    index.Invalidate();
    QVERIFY(!index.UpdatePerson(participants, list, list.Item(0), true, kNow));
}

// "work" of the first person wins over "WORK" of a later one, also when the later one changes
// and when the first one leaves.
void TestIncrementalRebuild::groupSpellingOfTheFirstPersonInTheList()
{
    TIdentityList list;
    const auto add = [&list](const QByteArray& key, const QString& groups) {
        auto* person = new TIdentity;
        person->Name = key;
        person->Groups = groups;
        list.Add(person);
        return person;
    };
    TIdentity* first = add("a"_ba, u"Chess"_s);
    TIdentity* second = add("b"_ba, u"WORK, chess"_s);
    TGroupIndex groups;
    groups.Rebuild(list);
    QCOMPARE(groups.Groups(), (QStringList{u"Chess"_s, u"WORK"_s}));

    first->Groups = u"work,CHESS"_s;
    groups.UpdatePerson(list, first, true);
    QCOMPARE(groups.Groups(), (QStringList{u"CHESS"_s, u"work"_s}));

    list.Remove(first);
    groups.UpdatePerson(list, first, false);
    QCOMPARE(groups.Groups(), (QStringList{u"chess"_s, u"WORK"_s}));

    second->Groups = QString();
    groups.UpdatePerson(list, second, true);
    QVERIFY(groups.Groups().isEmpty());
}

QTEST_GUILESS_MAIN(TestIncrementalRebuild)
#include "testIncrementalRebuild.moc"
