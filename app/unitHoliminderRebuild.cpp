#include "app/unitHoliminderRebuild.h"

#include "app/unitScheduler.h"
#include "data/unitMultiOptions.h"
#include "data/unitUtf8.h"
#include "infra/unitStrUtils.h"

#include <QSet>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kReservedKey = "2"_ba;
const QByteArray kNamesPrefix = "Names "_ba;

qint64 dayNumber(TDateTime value)
{
    return static_cast<qint64>(DateTime::DateOf(value));
}

bool inWindow(TDateTime value, TDateTime today)
{
    const TDateTime day = DateTime::DateOf(value);
    return day >= today && day <= today + kHoliminderWindowDays;
}

// The persons gathered per key: the key's section holds person key = display name (UTF-8) as
// options; the "Names " section one display name per line, line breaks made blanks.
class TCollections {
public:
    void add(const QByteArray& key, const TIdentity& person)
    {
        const QByteArray name = Utf8FromWide(person.DisplayName);
        SetOption(*mSets.SectionOf(key), person.Name, name);
        mSets.SectionOf(kNamesPrefix + key)->Add(ReplaceAll(name, "\r\n"_ba, " "_ba));
    }

    bool has(const QByteArray& key) { return mSets.FindSection(key) != nullptr; }

    // The collection keys in the order they were first met.
    QList<QByteArray> keys()
    {
        QList<QByteArray> result;
        for (int i = 0; i < mSets.Count(); ++i) {
            const TOptionsList* section = mSets.Section(i);
            if (section && !section->Name.contains("Names")) result.append(section->Name);
        }
        return result;
    }

    void fill(const QByteArray& key, THoliminder& participant)
    {
        const TOptionsList* persons = mSets.FindSection(key);
        const TOptionsList* names = mSets.FindSection(kNamesPrefix + key);
        participant.Participants = persons ? TrimBlanks(persons->Text()) : QByteArray();
        const QString joined = names ? WideFromUtf8(TrimBlanks(names->Text())) : QString();
        participant.Names = QString(joined).replace(u"\r\n"_s, u", "_s);
    }

private:
    TMultiOptions mSets;
};

// The date of a private holiday in a person's PrivateDates entry "+|day number"; 0 when the
// holiday is not chosen or has no date.
TDateTime privateDate(const TIdentity& person, const QByteArray& key)
{
    TStringList dates;
    dates.SetText(person.PrivateDates);
    const QByteArray value = GetOption(dates, key);
    if (!value.startsWith('+')) return 0;
    bool ok = false;
    const int day = GetField(value, 1, '|').toInt(&ok);
    return ok ? day : 0;
}

void cleanUp(THoliminderList& holiminders, const THolidayList& holidays, TDateTime today)
{
    QSet<QByteArray> seen;
    for (int i = holiminders.Count() - 1; i >= 0; --i) {
        try {
            const THoliminder* participant = holiminders.Item(i);
            if (!participant) continue;
            if (!inWindow(participant->Date, today)) {
                holiminders.Delete(i);
                continue;
            }
            if (participant->Name != kBirthdayKey && participant->Name != kReservedKey &&
                !holidays.ItemByName(participant->Name)) {
                holiminders.Delete(i);
                continue;
            }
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
        if (holiminders.Add(participant.get())) participant.release();
    }
}

void fillCommonParticipants(THoliminderList& holiminders, const TIdentityList& persons)
{
    TCollections collections;
    if (holiminders.Count() > 0) {
        for (int i = 0; i < persons.Count(); ++i) {
            const TIdentity* person = persons.Item(i);
            if (!person) continue;
            TStringList chosen;
            chosen.SetText(person->Holidays);
            for (int line = 0; line < chosen.Count(); ++line) {
                const QByteArray key = chosen.NameOf(line);
                if (chosen.ValueFromIndex(line) == "+" && !key.isEmpty() && holiminders.ItemByName(key))
                    collections.add(key, *person);
            }
        }
    }
    for (int i = 0; i < holiminders.Count(); ++i) {
        THoliminder* participant = holiminders.Item(i);
        if (!participant || participant->Category == HolidayCategory::Private) continue;
        if (collections.has(participant->Name)) {
            collections.fill(participant->Name, *participant);
        } else if (participant->Name.text().toInt() > 2) {
            participant->Participants.clear();
            participant->Names.clear();
        }
        holiminders.Notify(participant, leChanged);
    }
}

THoliminder* findOnDay(const THoliminderList& holiminders, const QByteArray& key, qint64 day)
{
    for (int i = 0; i < holiminders.Count(); ++i) {
        THoliminder* participant = holiminders.Item(i);
        if (participant && participant->Name == key && dayNumber(participant->Date) == day)
            return participant;
    }
    return nullptr;
}

} // namespace

TDateTime NewNotifyAt(TDateTime date, TDateTime now)
{
    return DateTime::DateOf(std::max(date - kHoliminderNoticeDays, now));
}

TDateTime NextAnniversary(TDateTime date, TDateTime now)
{
    const TDateTime today = DateTime::DateOf(now);
    const int year = DateTime::YearOf(now);
    const TDateTime time = DateTime::TimeOf(date);
    TDateTime anniversary = AnniversaryInYear(date, year);
    if (today > anniversary) anniversary = AnniversaryInYear(date, year + 1);
    return DateTime::Combine(anniversary, time);
}

void CollectPrivateHoliminders(THoliminderList& holiminders, const TIdentityList& persons,
                               const QByteArray& key, const QString& title, TDateTime now)
{
    const TDateTime today = DateTime::DateOf(now);
    TCollections collections;
    for (int i = 0; i < persons.Count(); ++i) {
        const TIdentity* person = persons.Item(i);
        if (!person) continue;
        const TDateTime date = key == kBirthdayKey ? person->Birthday : privateDate(*person, key);
        if (date == 0) continue;
        const TDateTime anniversary = NextAnniversary(date, now);
        if (inWindow(anniversary, today))
            collections.add(QByteArray::number(dayNumber(anniversary)), *person);
    }

    for (int i = holiminders.Count() - 1; i >= 0; --i) {
        const THoliminder* participant = holiminders.Item(i);
        if (participant && participant->Name == key &&
            !collections.has(QByteArray::number(dayNumber(participant->Date))))
            holiminders.Delete(i);
    }

    for (const QByteArray& dayKey : collections.keys()) {
        const qint64 day = dayKey.toLongLong();
        if (THoliminder* existing = findOnDay(holiminders, key, day)) {
            collections.fill(dayKey, *existing);
            holiminders.Notify(existing, leChanged);
            continue;
        }
        auto participant = std::make_unique<THoliminder>();
        participant->Name = key;
        participant->Title = title;
        participant->Date = static_cast<TDateTime>(day);
        participant->Category = HolidayCategory::Private;
        participant->NotifyAt = NewNotifyAt(participant->Date, now);
        collections.fill(dayKey, *participant);
        // A participant the list refuses stays with us and is freed here.
        if (holiminders.Add(participant.get())) participant.release();
    }
}

bool RebuildHoliminders(THoliminderList& holiminders, const TIdentityList& persons,
                        const THolidayList& holidays, TDateTime now)
{
    if (persons.IsUpdating()) return false;
    cleanUp(holiminders, holidays, DateTime::DateOf(now));
    CollectPrivateHoliminders(holiminders, persons, kBirthdayKey, u"Birthday"_s, now);
    for (int i = 0; i < holidays.Count(); ++i) {
        const THoliday* holiday = holidays.Item(i);
        // The participant keeps the holiday's own title; it is not narrowed to the ANSI code page.
        if (holiday && holiday->Hidden == 0 && IsPrivateHoliday(*holiday))
            CollectPrivateHoliminders(holiminders, persons, holiday->Name, holiday->Title, now);
    }
    if (holidays.Count() > 0) {
        addCommonHolidays(holiminders, holidays, now);
        fillCommonParticipants(holiminders, persons);
    }
    return true;
}
