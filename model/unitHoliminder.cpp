/*
 * Holds one coming occurrence of a holiday or birthday, with the persons taking part and when it
 * should next remind, as a stored named record. Clear resets every field, and Assign copies them
 * only from another THoliminder. DataSize, SaveToStream and LoadFromStream all walk the fields in
 * one fixed order, and that order is the stored format.
 */
#include "model/unitHoliminder.h"

#include "data/unitDataStreaming.h"

THoliminder::THoliminder()
{
    // The qualified call runs this class's own Clear without virtual dispatch.
    THoliminder::Clear();
}

void THoliminder::Clear()
{
    TNamedObject::Clear();
    Title.clear();
    Date = 0;
    NotifyAt = 0;
    Countries.clear();
    Category.clear();
    Participants.clear();
    Names.clear();
    Icons.clear();
    ReservedText.clear();
}

void THoliminder::Assign(const TNamedObject* source)
{
    TNamedObject::Assign(source);
    const auto* occurrence = dynamic_cast<const THoliminder*>(source);
    // From a record of another kind only the base part is copied; the fields here keep their old
    // values.
    if (!occurrence) return;
    Title = occurrence->Title;
    Date = occurrence->Date;
    NotifyAt = occurrence->NotifyAt;
    Countries = occurrence->Countries;
    Category = occurrence->Category;
    Participants = occurrence->Participants;
    Names = occurrence->Names;
    Icons = occurrence->Icons;
    ReservedText = occurrence->ReservedText;
}

qint32 THoliminder::DataSize() const
{
    // 2 * DoubleSize counts Date and NotifyAt. The total must equal what SaveToStream writes, or
    // the record sizes stop matching.
    return TNamedObject::DataSize() + WideSize(Title) + 2 * DoubleSize() + AnsiSize(Countries) +
           AnsiSize(Category) + AnsiSize(Participants) + WideSize(Names) + AnsiSize(Icons) +
           AnsiSize(ReservedText);
}

void THoliminder::SaveToStream(TStream& stream) const
{
    TNamedObject::SaveToStream(stream);
    WriteWide(stream, Title);
    WriteDouble(stream, Date);
    WriteDouble(stream, NotifyAt);
    WriteAnsi(stream, Countries);
    WriteAnsi(stream, Category);
    WriteAnsi(stream, Participants);
    WriteWide(stream, Names);
    WriteAnsi(stream, Icons);
    WriteAnsi(stream, ReservedText);
}

void THoliminder::LoadFromStream(TStream& stream)
{
    TNamedObject::LoadFromStream(stream);
    Title = ReadWide(stream);
    // Fields are read in SaveToStream's order: the first double is Date and the second is
    // NotifyAt.
    Date = ReadDouble(stream);
    NotifyAt = ReadDouble(stream);
    Countries = ReadAnsi(stream);
    Category = ReadAnsi(stream);
    Participants = ReadAnsi(stream);
    Names = ReadWide(stream);
    Icons = ReadAnsi(stream);
    ReservedText = ReadAnsi(stream);
}
