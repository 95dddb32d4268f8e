#pragma once
// Persons as an older version of the program stored them ("users.dat"), read only to carry
// them over once into the current form.

#include "data/unitNamedObject.h"
#include "platform/platformDateTime.h"

#include <QByteArray>
#include <QString>

class TIdentityList;

class TOldIdentity : public TNamedObject {
public:
    TOldIdentity();

    void Clear() override;
    void Assign(const TNamedObject* source) override;
    qint32 DataSize() const override;
    void SaveToStream(TStream& stream) const override;
    void LoadFromStream(TStream& stream) override;

    QString DisplayName;
    QByteArray SexText; // "Female" for women
    TDateTime Birthday = 0;
    TDateTime OldDate = 0;
    qint32 OldNumber = 0;
    QByteArray SpouseUIN;
    QByteArray Holidays;
    QByteArray Email;
    QByteArray Messenger;
    QByteArray Address;
    QByteArray Phone;
    QByteArray OldText;
    QByteArray Extra;
};

class TOldIdentityList : public TTypedList<TOldIdentity> {};

// Reads the old file with the plain list load. False when it is missing or unreadable; the
// records read before a damaged one then stay in old.
bool LoadOldPersons(const QString& usersDatPath, TOldIdentityList& old);

// Adds one current person per old record, in order, each with the list's ordinary Add (the
// caller keeps the list out of any bulk update, so each is saved as it comes). A record that
// cannot be carried over, or that a subscriber refuses, is dropped. Answers how many joined.
int CarryOverOldPersons(const TOldIdentityList& old, TIdentityList& persons);
