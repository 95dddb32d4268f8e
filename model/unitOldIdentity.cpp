/*
 * Turns person records from the older users.dat layout into current TIdentity objects.
 * TOldIdentity follows the TNamedObject pattern: Clear resets, Assign copies, and DataSize,
 * SaveToStream and LoadFromStream must agree field by field and in the same order, because the
 * reader takes the fields back in the order they were written. LoadOldPersons fills a
 * TOldIdentityList from the file. CarryOverOldPersons then maps each record through fillFromOld
 * and hands the result to the identity list, owning each new person until the list accepts it.
 */
#include "model/unitOldIdentity.h"

#include "data/unitDataStreaming.h"
#include "data/unitOptionsList.h"
#include "model/unitIdentity.h"

#include <memory>

namespace {

// Fields with a current counterpart are copied across. SpouseUIN, Messenger, Address and Phone
// have no counterpart, so they are folded into the Extra option lines. Those lines are parsed from
// the old Extra text first, so the keys it already holds are kept beside them.
void fillFromOld(TIdentity& person, const TOldIdentity& old)
{
    person.ID = old.ID; // the project gives a new one when the person is added
    person.Name = old.Name;
    person.DisplayName = old.DisplayName;
    person.Birthday = old.Birthday;
    // Any text other than exactly "Female", an empty one included, becomes psMale.
    person.Sex = old.SexText == QByteArrayLiteral("Female") ? psFemale : psMale;
    person.Holidays = old.Holidays;
    person.Email = old.Email;
    TStringList extra;
    extra.SetText(old.Extra);
    SetOption(extra, QByteArrayLiteral("SpouseUIN"), old.SpouseUIN);
    SetOption(extra, QByteArrayLiteral("Messenger"), old.Messenger);
    SetOption(extra, QByteArrayLiteral("Address"), old.Address);
    SetOption(extra, QByteArrayLiteral("Phone"), old.Phone);
    person.Extra = extra.Text();
}

} // namespace

TOldIdentity::TOldIdentity()
{
    TOldIdentity::Clear();
}

void TOldIdentity::Clear()
{
    TNamedObject::Clear();
    DisplayName.clear();
    SexText.clear();
    Birthday = 0;
    OldDate = 0;
    OldNumber = 0;
    SpouseUIN.clear();
    Holidays.clear();
    Email.clear();
    Messenger.clear();
    Address.clear();
    Phone.clear();
    OldText.clear();
    Extra.clear();
}

void TOldIdentity::Assign(const TNamedObject* source)
{
    TNamedObject::Assign(source);
    // A source of another TNamedObject type gets only the base fields copied; the old-identity
    // fields keep their current values.
    const auto* old = dynamic_cast<const TOldIdentity*>(source);
    if (!old) return;
    DisplayName = old->DisplayName;
    SexText = old->SexText;
    Birthday = old->Birthday;
    OldDate = old->OldDate;
    OldNumber = old->OldNumber;
    SpouseUIN = old->SpouseUIN;
    Holidays = old->Holidays;
    Email = old->Email;
    Messenger = old->Messenger;
    Address = old->Address;
    Phone = old->Phone;
    OldText = old->OldText;
    Extra = old->Extra;
}

qint32 TOldIdentity::DataSize() const
{
    // Must count exactly what SaveToStream writes: the two doubles are Birthday and OldDate, the
    // single integer is OldNumber, and the eight ANSI texts follow it.
    return TNamedObject::DataSize() + WideSize(DisplayName) + AnsiSize(SexText) + 2 * DoubleSize() +
           IntegerSize() + AnsiSize(SpouseUIN) + AnsiSize(Holidays) + AnsiSize(Email) + AnsiSize(Messenger) +
           AnsiSize(Address) + AnsiSize(Phone) + AnsiSize(OldText) + AnsiSize(Extra);
}

void TOldIdentity::SaveToStream(TStream& stream) const
{
    TNamedObject::SaveToStream(stream);
    WriteWide(stream, DisplayName);
    WriteAnsi(stream, SexText);
    WriteDouble(stream, Birthday);
    WriteDouble(stream, OldDate);
    WriteInteger(stream, OldNumber);
    // The eight texts are written in this fixed order, and LoadFromStream reads them in the same
    // order.
    for (const QByteArray* text :
         {&SpouseUIN, &Holidays, &Email, &Messenger, &Address, &Phone, &OldText, &Extra})
        WriteAnsi(stream, *text);
}

void TOldIdentity::LoadFromStream(TStream& stream)
{
    TNamedObject::LoadFromStream(stream);
    DisplayName = ReadWide(stream);
    SexText = ReadAnsi(stream);
    Birthday = ReadDouble(stream);
    OldDate = ReadDouble(stream);
    OldNumber = ReadInteger(stream);
    for (QByteArray* text : {&SpouseUIN, &Holidays, &Email, &Messenger, &Address, &Phone, &OldText, &Extra})
        *text = ReadAnsi(stream);
}

bool LoadOldPersons(const QString& usersDatPath, TOldIdentityList& old)
{
    // Catches every exception, not only std::exception, so a failure of any kind answers false.
    try {
        old.LoadFromFile(usersDatPath);
    } catch (...) {
        return false;
    }
    return true;
}

int CarryOverOldPersons(const TOldIdentityList& old, TIdentityList& persons)
{
    int added = 0;
    for (int i = 0; i < old.Count(); ++i) {
        const TOldIdentity* record = old.Item(i);
        // A null slot in the list is skipped and not counted.
        if (!record) continue;
        try {
            auto person = std::make_unique<TIdentity>();
            fillFromOld(*person, *record);
            // A refused person stays with us and is dropped with the unique pointer.
            if (persons.Add(person.get())) {
                // Ownership passes to the list only after Add accepts the person. Because release
                // comes after Add, an exception thrown inside Add still frees the person through
                // the unique pointer.
                person.release();
                ++added;
            }
        } catch (...) {
            // This record is skipped silently; the others still come over.
        }
    }
    return added;
}
