#pragma once
// Persons of the contact list, their record keys and the groups they name.

#include "data/unitCompactText.h"
#include "data/unitNamedObject.h"
#include "platform/platformDateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

enum TPersonSex : qint32 { psMale = 0, psFemale = 1, psUnknown = 2 };

// A birthday known by day and month only is stored as that day in this year, with Extra's
// kBirthYearUnknownKey set to "1". 1904 is the first leap year after the date-time epoch
// (1899-12-30): 29 February exists in it, its days are positive like every stored birthday (0 is
// "none"), and it lies within the date fields' range, so an older build shows, edits and keeps
// the day and month, with an age beyond a hundred that nobody takes for real.
inline constexpr int kYearUnknownYear = 1904;
inline const QByteArray kBirthYearUnknownKey = QByteArrayLiteral("BirthYearUnknown");

// The birthday of month and day with the year unknown: that day in kYearUnknownYear; 0 when the
// calendar has no such day.
TDateTime YearUnknownBirthday(int month, int day);

class TIdentity : public TNamedObject {
public:
    TIdentity();

    void Clear() override;
    void Assign(const TNamedObject* source) override;
    qint32 DataSize() const override;
    // Puts Groups into Extra first (the record keeps that change), then writes every field.
    void SaveToStream(TStream& stream) const override;
    // Reads every field, then takes Groups from Extra.
    void LoadFromStream(TStream& stream) override;
    void ShareTexts(TTextPool& pool) override;

    qint32 Sex = psMale; // first: it fits beside the record's ID
    TCompactWide DisplayName;
    TDateTime Birthday = 0;
    TCompactAnsi PrivateDates; // option-list text: holiday id = flag "|" day number
    TCompactAnsi Holidays;     // option-list text: holiday id = "+"
    TCompactAnsi Email;
    TCompactAnsi StatusIcons;
    // Option-list text; mutable because saving writes the groups into it, as stored.
    mutable TCompactAnsi Extra;
    TCompactWide Groups; // comma-separated; stored inside Extra

    // Groups as the stored form keeps them in Extra.
    void readGroupsFromExtra();
    // The year-unknown mark as Extra holds it (a load does this; so must whoever sets Extra).
    void readYearUnknownFromExtra();

    // Whether the birthday is known by day and month only: marked so and in kYearUnknownYear. A
    // whole date put in its place (also by an older build, which keeps the mark) is known again.
    bool yearUnknown() const;
    // Marks the birthday's year unknown (the day and month move into kYearUnknownYear) or known
    // again (Birthday stays as it is: the caller sets the whole date).
    void setYearUnknown(bool unknown);

private:
    // Extra as the save writes it: with "Groups" set from Groups, in the code page as older
    // builds read it and in full beside it, and with the year-unknown mark as yearUnknown() says.
    TCompactAnsi extraAsStored() const;

    bool mYearUnknown = false; // the mark as read or set; see yearUnknown()
};

class TIdentityList : public TTypedList<TIdentity> {};

// A new record key: lower-case hex of year % 1000 (3 digits at least), month (1), day (2) and a
// random number below 0xFFFFF (4), from the clock's date. Not checked against existing keys.
QByteArray MakeRecordKey();

// One person's group names: the texts between commas, trimmed of characters below code 33,
// empty ones left out.
QStringList SplitGroups(const QString& groups);

// The groups of all persons, sorted without regard to case; of names differing only in case
// the first one met is kept.
QStringList GroupsOfPersons(const TIdentityList& persons);

// The checksum persons are found by: CRC-32 of the UTF-8 form of the trimmed display name.
quint32 NameHash(const QString& displayName);
