#pragma once
// The typed value encoding every data file is written in, and the persistent object list.
//
// A value is a tag byte (1 integer, 3 double/date-time, 5 ANSI string, 6 wide string), a 4-byte
// little-endian size and the data. Readers never trust a size beyond what the stream holds.

#include "data/unitCompactText.h"
#include "platform/platformObject.h"
#include "platform/platformStream.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

enum TValueTag : quint8 { vtInteger = 1, vtDouble = 3, vtAnsi = 5, vtWide = 6 };

void WriteInteger(TStream& stream, qint32 value);
void WriteDouble(TStream& stream, double value);
void WriteAnsi(TStream& stream, const QByteArray& text);
void WriteAnsi(TStream& stream, const TCompactAnsi& text);
void WriteWide(TStream& stream, const QString& text);
void WriteWide(TStream& stream, const TCompactWide& text);

qint32 ReadInteger(TStream& stream);
double ReadDouble(TStream& stream);
QByteArray ReadAnsi(TStream& stream);
QString ReadWide(TStream& stream);
// The same values read straight into a record's compact text, with no Qt string in between.
TCompactAnsi ReadCompactAnsi(TStream& stream);
TCompactWide ReadCompactWide(TStream& stream);

constexpr qint32 IntegerSize() { return 9; }
constexpr qint32 DoubleSize() { return 13; }
qint32 AnsiSize(const QByteArray& text);
qint32 AnsiSize(const TCompactAnsi& text);
qint32 WideSize(const QString& text);
qint32 WideSize(const TCompactWide& text);

// The message texts of the encoding's errors.
namespace StreamErrors {
QString readError();      // "Error reading data from stream"
QString incorrectType();  // "... Incorrect data type."
QString incorrectSize();  // "... Incorrect data size."
QString writeError();     // "Error writing data to stream"
} // namespace StreamErrors

// An object that reads and writes itself; the items of a TPersistObjList in binary form.
class TPersistObj : public TObject {
public:
    virtual void SaveToStream(TStream& stream) = 0;
    virtual void LoadFromStream(TStream& stream) = 0;
};

// An owning list with a length-prefixed binary form: a 2-byte header length (4), the 4-byte
// count, then per item its 4-byte length and the bytes its SaveToStream wrote.
class TPersistObjList : public TObject {
public:
    TPersistObjList() = default;
    ~TPersistObjList() override;
    TPersistObjList(const TPersistObjList&) = delete;
    TPersistObjList& operator=(const TPersistObjList&) = delete;

    int Count() const { return static_cast<int>(mItems.size()); }
    TObject* Item(int index) const;
    int Add(TObject* item); // takes ownership
    void Delete(int index);
    void Clear();

    virtual void Assign(TPersistObjList& source);
    virtual void SaveToStream(TStream& stream);
    virtual void LoadFromStream(TStream& stream);
    virtual int AddNew();
    virtual TObject* CreateItem() = 0;

    void SetCount(int count);
    void LoadFromFile(const QString& path);
    void SaveToFile(const QString& path);

private:
    std::vector<std::unique_ptr<TObject>> mItems;
};
