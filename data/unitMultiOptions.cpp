/*
 * Stores named option sections as plain text instead of the inherited binary list form. Each
 * TOptionsList is written as a "[name]" line, its text and a blank line. Loading splits the text
 * back into lines and sorts them into sections that are looked up or added by name.
 */
#include "data/unitMultiOptions.h"

TObject* TMultiOptions::CreateItem()
{
    auto* section = new TOptionsList;
    section->Owner = this;
    return section;
}

void TMultiOptions::SaveToStream(TStream& stream)
{
    QByteArray text;
    for (int i = 0; i < Count(); ++i) {
        // An item that is not a TOptionsList is left out of the text.
        const auto* section = dynamic_cast<const TOptionsList*>(Item(i));
        if (!section)
            continue;
        text.append('[');
        text.append(section->Name);
        text.append("]\r\n");
        text.append(section->Text());
        text.append("\r\n");
    }
    stream.WriteBuffer(text.constData(), text.size());
}

void TMultiOptions::LoadFromStream(TStream& stream)
{
    // Everything from the current position to the end forms one options text.
    const qint64 left = stream.GetSize() - stream.Position();
    QByteArray bytes;
    if (left > 0) {
        bytes.resize(left);
        stream.ReadBuffer(bytes.data(), left);
    }
    TStringList lines;
    lines.SetText(bytes);
    // Emptied only once the text is in hand, so a failed read keeps the old sections.
    Clear();

    TOptionsList* current = nullptr;
    for (const QByteArray& line : lines.Lines()) {
        // Blank lines, including the separators the save writes, carry nothing and are dropped.
        if (line.isEmpty())
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            // A repeated section name starts that section afresh where it first stood.
            current = SectionOf(line.mid(1, line.size() - 2));
            current->Clear();
        } else if (current) {
            // Lines that come before the first section header belong to no section and are
            // dropped.
            current->Add(line);
        }
    }
}

TOptionsList* TMultiOptions::AddSection()
{
    const int index = AddNew();
    auto* section = static_cast<TOptionsList*>(Item(index));
    section->Owner = this;
    // Index is refreshed from the list position each time a section is handed out here, by Section
    // or by FindSection.
    section->Index = index;
    return section;
}

TOptionsList* TMultiOptions::Section(int index)
{
    auto* section = dynamic_cast<TOptionsList*>(Item(index));
    if (section)
        section->Index = index;
    return section;
}

TOptionsList* TMultiOptions::FindSection(const QByteArray& name)
{
    for (int i = 0; i < Count(); ++i) {
        auto* section = dynamic_cast<TOptionsList*>(Item(i));
        if (section && section->Name == name) {
            section->Index = i;
            return section;
        }
    }
    return nullptr;
}

TOptionsList* TMultiOptions::SectionOf(const QByteArray& name)
{
    if (TOptionsList* found = FindSection(name))
        return found;
    TOptionsList* section = AddSection();
    section->Name = name;
    return section;
}
