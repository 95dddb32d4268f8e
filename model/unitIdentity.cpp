#include "model/unitIdentity.h"

#include "data/unitDataStreaming.h"
#include "data/unitOptionsList.h"
#include "data/unitTextPool.h"
#include "data/unitUtf8.h"
#include "data/unitCRC32.h"
#include "infra/unitStrUtils.h"
#include "infra/unitUserText.h"
#include "model/unitGroupFilter.h"
#include "platform/platformCodePage.h"
#include "platform/platformRandom.h"

#include <algorithm>
#include <array>

namespace {

const QString kGroupsKey = QStringLiteral("Groups");
const QByteArray kMarked = QByteArrayLiteral("1");

// Whether an option text holds the year-unknown mark.
bool markedIn(const QByteArray& extra)
{
    // Most persons have no such line: the whole text is not read for them.
    return extra.contains(kBirthYearUnknownKey) && GetOptionFromText(extra, kBirthYearUnknownKey) == kMarked;
}

// Persons share a handful of option texts (those of their groups), and reading the groups out of
// one costs key conversions and copies: the last few texts met and their groups are kept, so a
// load of thousands of persons reads each distinct text once. Plain Qt strings: a kept compact
// text would hold its arena region.
class TGroupsMemo {
public:
    QString groupsOf(const TCompactAnsi& extra, const QString& key)
    {
        const int codePage = CodePage::ansiCodePage();
        for (const TEntry& entry : mEntries)
            if (entry.CodePage == codePage && extra == entry.Extra) return entry.Groups;
        TEntry& entry = mEntries[mNext];
        mNext = (mNext + 1) % kEntries;
        entry.Extra = extra.text();
        entry.Groups = UserText::ReadFromText(entry.Extra, key);
        entry.CodePage = codePage;
        return entry.Groups;
    }

private:
    static constexpr int kEntries = 16;
    struct TEntry {
        int CodePage = -1; // none yet
        QByteArray Extra;
        QString Groups;
    };
    std::array<TEntry, kEntries> mEntries;
    int mNext = 0;
};

QByteArray hexPadded(qint32 value, int digits)
{
    return QByteArray::number(value, 16).rightJustified(digits, '0');
}

} // namespace

TIdentity::TIdentity()
{
    TIdentity::Clear();
}

void TIdentity::Clear()
{
    TNamedObject::Clear();
    DisplayName.clear();
    Sex = psMale;
    Birthday = 0;
    PrivateDates.clear();
    Holidays.clear();
    Email.clear();
    StatusIcons.clear();
    Extra.clear();
    mYearUnknown = false;
    // Saving writes Groups into Extra, so a cleared person must not keep old groups.
    Groups.clear();
}

void TIdentity::Assign(const TNamedObject* source)
{
    TNamedObject::Assign(source);
    const auto* person = dynamic_cast<const TIdentity*>(source);
    if (!person) return;
    DisplayName = person->DisplayName;
    Sex = person->Sex;
    Birthday = person->Birthday;
    PrivateDates = person->PrivateDates;
    Holidays = person->Holidays;
    Email = person->Email;
    StatusIcons = person->StatusIcons;
    Extra = person->Extra;
    Groups = person->Groups;
    mYearUnknown = person->mYearUnknown;
}

void TIdentity::readYearUnknownFromExtra()
{
    mYearUnknown = markedIn(Extra.borrowed());
}

bool TIdentity::yearUnknown() const
{
    return mYearUnknown && Birthday != 0 && DateTime::YearOf(Birthday) == kYearUnknownYear;
}

void TIdentity::setYearUnknown(bool unknown)
{
    mYearUnknown = unknown;
    if (!unknown || Birthday == 0) return;
    int year = 0;
    int month = 0;
    int day = 0;
    DateTime::DecodeDate(Birthday, year, month, day);
    Birthday = YearUnknownBirthday(month, day);
}

TCompactAnsi TIdentity::extraAsStored() const
{
    // Both the size count and the write of every person of a save come here: only a person whose
    // groups or mark changed has its option text rebuilt; the others keep the text they share, so
    // a person without the mark is written as before it existed.
    const bool groupsHeld = UserText::Holds(Extra, kGroupsKey, Groups);
    const bool markHeld = markedIn(Extra) == yearUnknown();
    if (groupsHeld && markHeld) return Extra;
    TStringList options;
    options.SetText(Extra);
    if (!groupsHeld) UserText::Write(options, kGroupsKey, Groups);
    if (!markHeld) SetOption(options, kBirthYearUnknownKey, yearUnknown() ? kMarked : QByteArray());
    return options.Text();
}

qint32 TIdentity::DataSize() const
{
    TCompactAnsi extra = Extra;
    try {
        extra = extraAsStored();
    } catch (...) {
        // The save writes Extra unchanged then; so does this count.
    }
    return TNamedObject::DataSize() + WideSize(DisplayName) + IntegerSize() + DoubleSize() +
           AnsiSize(PrivateDates) + AnsiSize(Holidays) + AnsiSize(Email) + AnsiSize(StatusIcons) +
           AnsiSize(extra);
}

void TIdentity::SaveToStream(TStream& stream) const
{
    try {
        Extra = extraAsStored();
    } catch (...) {
        // Groups are a convenience: the person is written with Extra as it was.
    }
    TNamedObject::SaveToStream(stream);
    WriteWide(stream, DisplayName);
    WriteInteger(stream, Sex);
    WriteDouble(stream, Birthday);
    WriteAnsi(stream, PrivateDates);
    WriteAnsi(stream, Holidays);
    WriteAnsi(stream, Email);
    WriteAnsi(stream, StatusIcons);
    WriteAnsi(stream, Extra);
}

void TIdentity::LoadFromStream(TStream& stream)
{
    TNamedObject::LoadFromStream(stream);
    DisplayName = ReadCompactWide(stream);
    Sex = ReadInteger(stream);
    Birthday = ReadDouble(stream);
    PrivateDates = ReadCompactAnsi(stream);
    Holidays = ReadCompactAnsi(stream);
    Email = ReadCompactAnsi(stream);
    StatusIcons = ReadCompactAnsi(stream);
    Extra = ReadCompactAnsi(stream);
    readGroupsFromExtra();
    readYearUnknownFromExtra();
}

void TIdentity::ShareTexts(TTextPool& pool)
{
    // Names, addresses and keys are each person's own; these repeat from person to person. Newest
    // first, as read: the text arena takes back the room of the newest blocks at once.
    pool.Share(Groups);
    pool.Share(Extra);
    pool.Share(StatusIcons);
    pool.Share(Holidays);
    pool.Share(PrivateDates);
}

void TIdentity::readGroupsFromExtra()
{
    // Records are read on the program's thread and a sync worker's: a memo each.
    thread_local TGroupsMemo memo;
    Groups = memo.groupsOf(Extra, kGroupsKey);
}

TDateTime YearUnknownBirthday(int month, int day)
{
    TDateTime date = 0;
    return DateTime::TryEncodeDate(kYearUnknownYear, month, day, date) ? date : 0;
}

QByteArray MakeRecordKey()
{
    Random::Randomize();
    int year = 0;
    int month = 0;
    int day = 0;
    DateTime::DecodeDate(Clock::Now(), year, month, day);
    return hexPadded(year % 1000, 3) + hexPadded(month, 1) + hexPadded(day, 2) +
           hexPadded(Random::Below(0xFFFFF), 4);
}

QStringList SplitGroups(const QString& groups)
{
    QStringList names;
    for (const QString& piece : groups.split(u',')) {
        const QString name = TrimControlW(piece);
        if (!name.isEmpty()) names.append(name);
    }
    return names;
}

QStringList GroupsOfPersons(const TIdentityList& persons)
{
    TGroupIndex index;
    index.Rebuild(persons);
    return index.Groups();
}

quint32 NameHash(const QString& displayName)
{
    return Crc32Text(Utf8FromWide(TrimControlW(displayName)));
}
