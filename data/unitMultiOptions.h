#pragma once
// A file of named option sections: "[name]" lines, each section's lines, an empty line.

#include "data/unitDataStreaming.h"
#include "data/unitOptionsList.h"

class TMultiOptions : public TPersistObjList {
public:
    TObject* CreateItem() override; // a new TOptionsList
    void SaveToStream(TStream& stream) override;
    void LoadFromStream(TStream& stream) override;

    TOptionsList* AddSection();
    TOptionsList* Section(int index);
    TOptionsList* FindSection(const QByteArray& name);
    TOptionsList* SectionOf(const QByteArray& name);
};
