/*
 * Turns vCard files into contact records and hands them to MergeContacts, the same merge the
 * delimited-text import uses. ImportContactFile picks the reader by looking at the bytes. Each
 * card's person supplies the name, dates, sex, email and groups, and its UID becomes the match
 * value under kCardUidKey. Dates that cannot be stored go to NotTaken with a reason. Counts of
 * damaged cards and dropped dates sit beside the merge's own counts.
 */
#include "app/unitCardImport.h"

#include "formats/unitPersonCard.h"
#include "formats/unitVCard.h"

using namespace Qt::StringLiterals;

namespace {

// Only a date without a year gets NoYear; every other state gives UnknownDate.
TNotTakenReason notTakenReason(TCardDateState state)
{
    return state == TCardDateState::WithoutYear ? TNotTakenReason::NoYear : TNotTakenReason::UnknownDate;
}

} // namespace

QByteArray WeddingAnniversaryKey(const THolidayList& holidays)
{
    for (int i = 0; i < holidays.Count(); ++i) {
        const THoliday* holiday = holidays.Item(i);
        // The first private holiday titled "Wedding Anniversary", in any letter case, wins. Null
        // items are skipped.
        if (holiday && IsPrivateHoliday(*holiday)
            && holiday->Title.compare(u"Wedding Anniversary"_s, Qt::CaseInsensitive) == 0)
            return holiday->Name;
    }
    return {};
}

TContactFileCounts ImportCards(TIdentityList& persons, const QByteArray& fileBytes, const QByteArray& anniversaryKey)
{
    TContactFileCounts counts;
    counts.VCard = true;
    const QList<TVCard> cards = ReadVCards(fileBytes, &counts.DamagedCards);
    QList<TContactRecord> records;
    records.reserve(cards.size());
    for (const TVCard& card : cards) {
        const TCardPerson person = PersonFromCard(card);
        TContactRecord record;
        record.Name = person.Name;
        record.Birthday = person.Birthday;
        record.BirthYearUnknown = person.BirthdayState == TCardDateState::WithoutYear;
        record.Sex = person.Sex;
        record.Email = person.Email;
        record.Groups = person.Groups.join(u", "_s);
        record.MatchKey = QString::fromLatin1(kCardUidKey);
        record.MatchValue = person.Uid;
        // An anniversary becomes a private date only when it has a value and a holiday key exists.
        // Otherwise a yearless or unreadable one is listed as not taken, while a dated one without
        // a key is only counted below.
        if (person.Anniversary != 0 && !anniversaryKey.isEmpty())
            record.PrivateDates.append({anniversaryKey, person.Anniversary});
        else if (person.AnniversaryState == TCardDateState::WithoutYear || person.AnniversaryState == TCardDateState::Unreadable)
            record.NotTaken.append({{}, QString::fromLatin1(person.AnniversaryProperty), person.AnniversaryText,
                                    notTakenReason(person.AnniversaryState)});
        // An unreadable birthday is listed under BDAY with its original text.
        if (person.BirthdayState == TCardDateState::Unreadable)
            record.NotTaken.append({{}, u"BDAY"_s, person.BirthdayText, TNotTakenReason::UnknownDate});
        // A card without a name is skipped by the merge: its dates are not counted.
        if (!person.Name.isEmpty()) {
            if (person.AnniversaryState == TCardDateState::Taken && anniversaryKey.isEmpty())
                ++counts.AnniversariesNotTaken;
            if (person.BirthdayState == TCardDateState::WithoutYear) ++counts.BirthdaysWithoutYear;
            if (person.BirthdayState == TCardDateState::Unreadable) ++counts.BirthdaysUnreadable;
        }
        records.append(record);
    }
    // All records are merged in one call after the loop, including the nameless ones, which the
    // merge itself passes over.
    counts.Persons = MergeContacts(persons, records);
    return counts;
}

TContactFileCounts ImportContactFile(TIdentityList& persons, const QByteArray& fileBytes,
                                     const QByteArray& anniversaryKey, const QLocale& locale)
{
    if (LooksLikeVCard(fileBytes)) return ImportCards(persons, fileBytes, anniversaryKey);
    TContactFileCounts counts;
    counts.Persons = ImportContacts(persons, fileBytes, locale);
    return counts;
}
