/*
 * Keeps a letter's fields and copies, sizes, writes and reads them after the TNamedObject part.
 * DataSize, SaveToStream and LoadFromStream must list the same fields in the same order, so a new
 * field has to be added to all three, and to Clear and Assign.
 */
#include "model/unitGreeting.h"

#include "data/unitDataStreaming.h"

TGreeting::TGreeting()
{
    // Calls the base Clear too, so a new letter starts with every field at its default, its status
    // queued.
    TGreeting::Clear();
}

void TGreeting::Clear()
{
    TNamedObject::Clear();
    ReservedNumber = 0;
    HolidayId = 0;
    PersonKey.clear();
    Body.clear();
    Subject.clear();
    Recipient.clear();
    Sender.clear();
    Held = 0;
    Status = gsQueued;
    ReservedFlag = 0;
    OccurrenceDate = 0;
    ErrorText.clear();
    ReservedText.clear();
}

void TGreeting::Assign(const TNamedObject* source)
{
    TNamedObject::Assign(source);
    // From a source of any other type, only the base fields are copied.
    const auto* letter = dynamic_cast<const TGreeting*>(source);
    if (!letter) return;
    ReservedNumber = letter->ReservedNumber;
    HolidayId = letter->HolidayId;
    PersonKey = letter->PersonKey;
    Body = letter->Body;
    Subject = letter->Subject;
    Recipient = letter->Recipient;
    Sender = letter->Sender;
    Held = letter->Held;
    Status = letter->Status;
    ReservedFlag = letter->ReservedFlag;
    OccurrenceDate = letter->OccurrenceDate;
    ErrorText = letter->ErrorText;
    ReservedText = letter->ReservedText;
}

qint32 TGreeting::DataSize() const
{
    // Two integers, the key, two wide texts, two addresses, three integers, the date and two
    // texts, matching SaveToStream item by item.
    return TNamedObject::DataSize() + 2 * IntegerSize() + AnsiSize(PersonKey) + WideSize(Body) +
           WideSize(Subject) + AnsiSize(Recipient) + AnsiSize(Sender) + 3 * IntegerSize() + DoubleSize() +
           AnsiSize(ErrorText) + AnsiSize(ReservedText);
}

void TGreeting::SaveToStream(TStream& stream) const
{
    TNamedObject::SaveToStream(stream);
    WriteInteger(stream, ReservedNumber);
    WriteInteger(stream, HolidayId);
    WriteAnsi(stream, PersonKey);
    WriteWide(stream, Body);
    WriteWide(stream, Subject);
    WriteAnsi(stream, Recipient);
    WriteAnsi(stream, Sender);
    WriteInteger(stream, Held);
    WriteInteger(stream, Status);
    WriteInteger(stream, ReservedFlag);
    WriteDouble(stream, OccurrenceDate);
    WriteAnsi(stream, ErrorText);
    WriteAnsi(stream, ReservedText);
}

void TGreeting::LoadFromStream(TStream& stream)
{
    // Reads mirror SaveToStream exactly; one field out of order shifts every field after it.
    TNamedObject::LoadFromStream(stream);
    ReservedNumber = ReadInteger(stream);
    HolidayId = ReadInteger(stream);
    PersonKey = ReadAnsi(stream);
    Body = ReadWide(stream);
    Subject = ReadWide(stream);
    Recipient = ReadAnsi(stream);
    Sender = ReadAnsi(stream);
    Held = ReadInteger(stream);
    Status = ReadInteger(stream);
    ReservedFlag = ReadInteger(stream);
    OccurrenceDate = ReadDouble(stream);
    ErrorText = ReadAnsi(stream);
    ReservedText = ReadAnsi(stream);
}
