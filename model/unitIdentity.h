#pragma once
// Persons of the contact list, their record keys and the groups they name.

#include "data/unitCompactText.h"
#include "data/unitNamedObject.h"
#include "platform/platformDateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

enum TPersonSex : qint32 { psMale = 0, psFemale = 1, psUnknown = 2 };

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

private:
    // Extra as the save writes it: with "Groups" set from Groups, in the code page as older
    // builds read it and in full beside it.
    TCompactAnsi extraWithGroups() const;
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
