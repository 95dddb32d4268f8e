/*
 * Keeps the holiday participant list in step with the persons and the calendar for the next 31
 * days. A whole rebuild first removes participants that are stale, orphaned or duplicated. It then
 * collects private participants (birthdays and private holidays) per key and day from each
 * person's next anniversary, adds the visible public holidays in the window, and fills each public
 * participant with the persons who chose it. THoliminderIndex keeps the members of each
 * participant between calls, so UpdatePerson can take one person out everywhere and put it back
 * only where it now belongs, refilling just the participants whose members or texts changed.
 */
#include "app/unitHoliminderRebuild.h"

#include "app/unitScheduler.h"
#include "data/unitOptionsList.h"
#include "data/unitUtf8.h"
#include "infra/unitStrUtils.h"
#include "model/unitListOrder.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Besides the birthday key, this is the one key the clean-up keeps even when the calendar has no
// holiday of that name.
const QByteArray kReservedKey = "2"_ba;
const QString kBirthdayTitle = u"Birthday"_s;

// Only the date part counts, so two times on the same day give the same number; together with a
// key, this number tells participants apart.
qint64 dayNumber(TDateTime value)
{
    return static_cast<qint64>(DateTime::DateOf(value));
}

// Compares by date only, so a value late on the last day of the window still counts; callers pass
// today already cut to 00:00.
bool inWindow(TDateTime value, TDateTime today)
{
    const TDateTime day = DateTime::DateOf(value);
    return day >= today && day <= today + kHoliminderWindowDays;
}

// A participant's persons: as options person key = display name (UTF-8), and their display
// names joined by ", " with line breaks made blanks.
template <class Members> void fillParticipant(THoliminder& participant, const Members& members)
{
    TStringList persons;
    TStringList names;
    for (const auto& member : members) {
        const TIdentity* person = member.Person;
        const QByteArray name = Utf8FromWide(person->DisplayName);
        SetOption(persons, person->Name, name);
        // The list's line breaks separate the names and later become ", ", so line breaks inside a
        // name become blanks first: "Ann" and "Bob\r\nJr" end as "Ann, Bob Jr".
        names.Add(ReplaceAll(name, "\r\n"_ba, " "_ba));
    }
    participant.Participants = TrimBlanks(persons.Text());
    participant.Names = WideFromUtf8(TrimBlanks(names.Text())).replace(u"\r\n"_s, u", "_s);
}

// The date of a private holiday in a person's PrivateDates entry "+|day number"; 0 when the
// holiday is not chosen or has no date.
TDateTime privateDate(const TStringList& dates, const QByteArray& key)
{
    const QByteArray value = GetOption(dates, key);
    // Only a value starting with "+" means chosen: "+|45000" gives day 45000, while a "-|45000" or
    // a missing entry gives 0.
    if (!value.startsWith('+')) return 0;
    bool ok = false;
    // A second field that does not read as a number also gives 0, so the person is skipped for
    // that holiday.
    const int day = GetField(value, 1, '|').toInt(&ok);
    return ok ? day : 0;
}

// The private participants (key, day) a person belongs to: the next anniversary of the
// birthday or of the private date, when it falls in the window.
template <class Keys>
QList<std::pair<QByteArray, qint64>> privateSlotsOf(const TIdentity& person, const Keys& keys, TDateTime now)
{
    const TDateTime today = DateTime::DateOf(now);
    QList<std::pair<QByteArray, qint64>> found;
    TStringList dates;
    bool datesRead = false;
    for (const auto& key : keys) {
        TDateTime date = 0;
        if (key.Key == kBirthdayKey) {
            date = person.Birthday;
        } else {
            // PrivateDates is parsed at most once per person, and only when a key other than the
            // birthday is asked for.
            if (!datesRead) dates.SetText(person.PrivateDates);
            datesRead = true;
            date = privateDate(dates, key.Key);
        }
        if (date == 0) continue;
        // For a birthday on 14 March seen on 1 March, this gives 14 March this year, which is in
        // the window; seen on 20 March, it gives next year's date, which is outside.
        const TDateTime anniversary = NextAnniversary(date, now);
        if (inWindow(anniversary, today)) found.append({key.Key, dayNumber(anniversary)});
    }
    return found;
}

// The public holidays a person congratulates on that have a participant, each once.
QList<QByteArray> publicSlotsOf(const TIdentity& person, const QSet<QByteArray>& publicKeys)
{
    QList<QByteArray> keys;
    // With no public participants nothing can match, so the person's Holidays text is not even
    // parsed.
    if (publicKeys.isEmpty()) return keys;
    TStringList chosen;
    chosen.SetText(person.Holidays);
    for (int line = 0; line < chosen.Count(); ++line) {
        const QByteArray key = chosen.NameOf(line);
        // Only "key=+" lines count, and a key listed twice is added once, so the person joins that
        // participant once.
        if (chosen.ValueFromIndex(line) == "+" && !key.isEmpty() && publicKeys.contains(key) &&
            !keys.contains(key))
            keys.append(key);
    }
    return keys;
}

void cleanUp(THoliminderList& holiminders, const THolidayList& holidays, TDateTime today)
{
    QSet<QByteArray> seen;
    // Runs from the end so that Delete does not shift the entries not yet visited.
    for (int i = holiminders.Count() - 1; i >= 0; --i) {
        try {
            const THoliminder* participant = holiminders.Item(i);
            if (!participant) continue;
            if (!inWindow(participant->Date, today)) {
                holiminders.Delete(i);
                continue;
            }
            // A participant whose holiday is gone from the calendar leaves, except birthdays and
            // the reserved key, which have no calendar holiday of their own.
            if (participant->Name != kBirthdayKey && participant->Name != kReservedKey &&
                !holidays.ItemByName(participant->Name)) {
                holiminders.Delete(i);
                continue;
            }
            // Key and day identify a participant; as the walk goes backwards, the last of equal
            // ones stays and the earlier ones are deleted.
            const QByteArray key = participant->Name + '|' + QByteArray::number(dayNumber(participant->Date));
            if (seen.contains(key))
                holiminders.Delete(i);
            else
                seen.insert(key);
        } catch (...) {
            // The clean-up goes on with the next participant whatever went wrong.
        }
    }
}

void addCommonHolidays(THoliminderList& holiminders, const THolidayList& holidays, TDateTime now)
{
    const TDateTime today = DateTime::DateOf(now);
    for (int i = 0; i < holidays.Count(); ++i) {
        const THoliday* holiday = holidays.Item(i);
        // The ItemByName check also skips a second calendar holiday with the same name, because
        // the first one has been added by then.
        if (!holiday || holiday->Hidden != 0 || IsPrivateHoliday(*holiday) ||
            !inWindow(holiday->Date, today) || holiminders.ItemByName(holiday->Name))
            continue;
        auto participant = std::make_unique<THoliminder>();
        participant->Name = holiday->Name;
        participant->Title = holiday->Title;
        participant->Date = holiday->Date;
        participant->Countries = holiday->Countries;
        participant->Category = holiday->Category;
        participant->NotifyAt = NewNotifyAt(holiday->Date, now);
        // When the list refuses the participant, the unique_ptr keeps it and frees it at the end
        // of the iteration.
        if (holiminders.Add(participant.get())) participant.release();
    }
}

// Linear search that returns the first participant with this key on this day number.
THoliminder* findOnDay(const THoliminderList& holiminders, const QByteArray& key, qint64 day)
{
    for (int i = 0; i < holiminders.Count(); ++i) {
        THoliminder* participant = holiminders.Item(i);
        if (participant && participant->Name == key && dayNumber(participant->Date) == day)
            return participant;
    }
    return nullptr;
}

bool isPublic(const THoliminder& participant)
{
    // Common holidays keep the calendar's category, and only participants made by applyPrivate get
    // Private, so this is what separates the two kinds.
    return participant.Category != HolidayCategory::Private;
}

size_t textHash(const TIdentity& person)
{
    // UpdatePerson compares this hash to tell whether a participant the person stays in needs
    // refilling.
    return qHashMulti(0, person.Name.text(), person.DisplayName.text());
}

} // namespace

TDateTime NewNotifyAt(TDateTime date, TDateTime now)
{
    // Date 10th at 14:00 and now the 2nd give the 7th at 00:00; now the 8th gives the 8th at
    // 00:00.
    return DateTime::DateOf(std::max(date - kHoliminderNoticeDays, now));
}

TDateTime NextAnniversary(TDateTime date, TDateTime now)
{
    const TDateTime today = DateTime::DateOf(now);
    const int year = DateTime::YearOf(now);
    const TDateTime time = DateTime::TimeOf(date);
    TDateTime anniversary = AnniversaryInYear(date, year);
    // On the anniversary day itself today is not later, so this year's date is kept and the
    // occasion stays in the window.
    if (today > anniversary) anniversary = AnniversaryInYear(date, year + 1);
    return DateTime::Combine(anniversary, time);
}

void THoliminderIndex::Invalidate()
{
    // UpdatePerson refuses until Rebuild sets mValid again, and the cleared member lists hold no
    // stale person addresses.
    mValid = false;
    mPrivate.clear();
    mPublic.clear();
    mPublicKeys.clear();
}

void THoliminderIndex::applyPrivate(THoliminderList& holiminders, const QByteArray& key,
                                    const QList<qint64>& days, TDateTime now) const
{
    // First deletes the participants of key on the given days that now have no members, walking
    // backwards so deletions do not skip entries.
    for (int i = holiminders.Count() - 1; i >= 0; --i) {
        const THoliminder* participant = holiminders.Item(i);
        if (participant && participant->Name == key && days.contains(dayNumber(participant->Date)) &&
            !mPrivate.contains({key, dayNumber(participant->Date)}))
            holiminders.Delete(i);
    }
    QString title;
    // The title stays empty when the key is not among mPrivateKeys.
    for (const TPrivateKey& known : mPrivateKeys)
        if (known.Key == key) title = known.Title;
    for (const qint64 day : days) {
        const auto members = mPrivate.find({key, day});
        if (members == mPrivate.end()) continue;
        if (THoliminder* existing = findOnDay(holiminders, key, day)) {
            fillParticipant(*existing, members->second);
            holiminders.Notify(existing, leChanged);
            continue;
        }
        auto participant = std::make_unique<THoliminder>();
        participant->Name = key;
        participant->Title = title;
        // The day number becomes a date at 00:00.
        participant->Date = static_cast<TDateTime>(day);
        participant->Category = HolidayCategory::Private;
        participant->NotifyAt = NewNotifyAt(participant->Date, now);
        fillParticipant(*participant, members->second);
        // A participant the list refuses stays with us and is freed here.
        if (holiminders.Add(participant.get())) participant.release();
    }
}

void THoliminderIndex::applyPublic(THoliminderList& holiminders, const QByteArray& key) const
{
    const auto members = mPublic.find(key);
    // Every public participant with this key is refilled and notified, even when its texts come
    // out the same.
    for (int i = 0; i < holiminders.Count(); ++i) {
        THoliminder* participant = holiminders.Item(i);
        if (!participant || !isPublic(*participant) || participant->Name != key) continue;
        if (members != mPublic.end()) {
            fillParticipant(*participant, members->second);
        } else if (participant->Name.text().toInt() > 2) {
            participant->Participants.clear();
            participant->Names.clear();
        }
        holiminders.Notify(participant, leChanged);
    }
}

void THoliminderIndex::collectPrivate(THoliminderList& holiminders, const TIdentityList& persons,
                                      TDateTime now)
{
    // The days of each key in the order they are first met, so that new participants join the
    // list in that order.
    QHash<QByteArray, QList<qint64>> days;
    for (int i = 0; i < persons.Count(); ++i) {
        const TIdentity* person = persons.Item(i);
        if (!person) continue;
        for (const TDaySlot& slot : privateSlotsOf(*person, mPrivateKeys, now)) {
            // operator[] creates the entry, so an empty member list means this slot is met for the
            // first time and its day is recorded in order.
            TMembers& members = mPrivate[slot];
            if (members.empty()) days[slot.first].append(slot.second);
            members.push_back({person, textHash(*person)});
        }
    }
    for (const TPrivateKey& key : mPrivateKeys) {
        // Every day a participant of the key has, so that those without persons leave.
        QList<qint64> keyDays = days.value(key.Key);
        for (int i = 0; i < holiminders.Count(); ++i) {
            const THoliminder* participant = holiminders.Item(i);
            if (participant && participant->Name == key.Key &&
                !keyDays.contains(dayNumber(participant->Date)))
                keyDays.append(dayNumber(participant->Date));
        }
        applyPrivate(holiminders, key.Key, keyDays, now);
    }
}

bool THoliminderIndex::Rebuild(THoliminderList& holiminders, const TIdentityList& persons,
                               const THolidayList& holidays, TDateTime now)
{
    // Invalidating first means that the early return leaves the index invalid, not half-filled.
    Invalidate();
    if (persons.IsUpdating()) return false;
    mToday = DateTime::DateOf(now);
    // Birthdays always come first; hidden private holidays and repeated keys are left out.
    mPrivateKeys = {{kBirthdayKey, kBirthdayTitle}};
    for (int i = 0; i < holidays.Count(); ++i) {
        const THoliday* holiday = holidays.Item(i);
        // The participant keeps the holiday's own title; it is not narrowed to the ANSI code page.
        if (holiday && holiday->Hidden == 0 && IsPrivateHoliday(*holiday) &&
            std::none_of(mPrivateKeys.cbegin(), mPrivateKeys.cend(),
                         [holiday](const TPrivateKey& known) { return known.Key == holiday->Name; }))
            mPrivateKeys.append({holiday->Name, holiday->Title});
    }
    cleanUp(holiminders, holidays, mToday);

    collectPrivate(holiminders, persons, now);

    // With no calendar holidays there are no public participants, and the clean-up has already
    // removed those left from before.
    if (holidays.Count() > 0) {
        addCommonHolidays(holiminders, holidays, now);
        for (int i = 0; i < holiminders.Count(); ++i) {
            const THoliminder* participant = holiminders.Item(i);
            // Taken from the list after the additions, so public participants kept from earlier
            // rebuilds count too.
            if (participant && isPublic(*participant)) mPublicKeys.insert(participant->Name);
        }
        for (int i = 0; i < persons.Count(); ++i) {
            const TIdentity* person = persons.Item(i);
            if (!person) continue;
            for (const QByteArray& key : publicSlotsOf(*person, mPublicKeys))
                mPublic[key].push_back({person, textHash(*person)});
        }
        // applyPublic handles every participant of a key at once, so each key is applied only
        // once.
        QSet<QByteArray> done;
        for (int i = 0; i < holiminders.Count(); ++i) {
            const THoliminder* participant = holiminders.Item(i);
            if (!participant || !isPublic(*participant) || done.contains(participant->Name)) continue;
            done.insert(participant->Name);
            applyPublic(holiminders, participant->Name);
        }
    }
    mValid = true;
    return true;
}

bool THoliminderIndex::UpdatePerson(THoliminderList& holiminders, const TIdentityList& persons,
                                    const TIdentity* person, bool listed, TDateTime now)
{
    // A new day moves the window and the anniversaries, so only a whole rebuild can tell the right
    // participants then.
    if (!mValid || !person || persons.IsUpdating() || DateTime::DateOf(now) != mToday) return false;
    const auto recordOf = [](const TMember& member) { return member.Person; };
    // A removed person gets hash 0 and belongs nowhere, and its address is only compared, never
    // read.
    const TMember changed{person, listed ? textHash(*person) : 0};
    // Takes the person out of every participant that holds it, then puts it into those it
    // belongs to now; a participant it stays in with the same texts needs nothing.
    const auto update = [&](auto& index, const auto& belongs) {
        using TKey = typename std::decay_t<decltype(index)>::key_type;
        QHash<TKey, size_t> was;
        for (auto it = index.begin(); it != index.end(); ++it) {
            // Removes the person from every entry and remembers its old hash per key, to compare
            // with the new one below.
            std::erase_if(it->second, [&](const TMember& member) {
                if (member.Person != person) return false;
                was.insert(it->first, member.Text);
                return true;
            });
        }
        QList<TKey> touched;
        for (const TKey& key : belongs) {
            // Inserting in person-list order keeps the members in the same order a whole rebuild
            // would give.
            InsertInListOrder(index[key], persons, changed, recordOf);
            const auto before = was.constFind(key);
            // When the birthday stays on day D and the name is unchanged, D is not touched; after
            // a rename D is touched; when the birthday moves to day E, both E and the day left
            // (below) are touched.
            if (before == was.cend() || *before != changed.Text) touched.append(key);
            // What remains in was afterwards is the keys the person has left.
            was.remove(key);
        }
        for (auto it = was.cbegin(); it != was.cend(); ++it)
            touched.append(it.key());
        for (const TKey& key : touched) {
            const auto members = index.find(key);
            // Empty entries are erased, so applyPrivate deletes the participant and applyPublic
            // clears it.
            if (members != index.end() && members->second.empty()) index.erase(members);
        }
        return touched;
    };
    const QList<TDaySlot> privateSlots =
        update(mPrivate, listed ? privateSlotsOf(*person, mPrivateKeys, now) : QList<TDaySlot>());
    const QList<QByteArray> publicKeys =
        update(mPublic, listed ? publicSlotsOf(*person, mPublicKeys) : QList<QByteArray>());
    for (const TDaySlot& slot : privateSlots)
        applyPrivate(holiminders, slot.first, {slot.second}, now);
    for (const QByteArray& key : publicKeys)
        applyPublic(holiminders, key);
    return true;
}

bool RebuildHoliminders(THoliminderList& holiminders, const TIdentityList& persons,
                        const THolidayList& holidays, TDateTime now)
{
    // A throwaway index: the same rebuild, with nothing kept for later updates.
    THoliminderIndex index;
    return index.Rebuild(holiminders, persons, holidays, now);
}

void CollectPrivateHoliminders(THoliminderList& holiminders, const TIdentityList& persons,
                               const QByteArray& key, const QString& title, TDateTime now)
{
    THoliminderIndex index;
    // Only this key is collected: there is no clean-up and no public part, which is why friend
    // access to the private members is needed.
    index.mPrivateKeys = {{key, title}};
    index.collectPrivate(holiminders, persons, now);
}
