#pragma once
// The root of the program's polymorphic objects, so owning lists can hold any of them.

class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
};
