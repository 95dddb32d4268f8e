/*
 * Writes and reads tagged values (tag byte, little-endian 4-byte size, data), and stores a
 * TPersistObjList in a length-prefixed binary form. Each reader wraps the stream in a TSource. A
 * memory stream then hands over bytes from its memory, while any other stream goes through Read,
 * and both paths raise EReadError with the same messages. Sizes are checked against the bytes left
 * before anything is allocated. The compact-text readers fill a record's block directly.
 */
#include "data/unitDataStreaming.h"

#include "data/unitStreams.h"
#include "platform/platformFileStream.h"

#include <QtEndian>

#include <cstring>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace StreamErrors {
QString readError()
{
    return u"Error reading data from stream"_s;
}
QString incorrectType()
{
    return u"Error reading data from stream. Incorrect data type."_s;
}
QString incorrectSize()
{
    return u"Error reading data from stream. Incorrect data size."_s;
}
QString writeError()
{
    return u"Error writing data to stream"_s;
}
} // namespace StreamErrors

namespace {

// A zero or negative count writes nothing; a short write raises EWriteError instead of leaving a
// partial value unnoticed.
void writeComplete(TStream& stream, const void* data, qint64 count)
{
    if (count > 0 && stream.Write(data, count) != count)
        throw EWriteError(StreamErrors::writeError());
}

void writeHeader(TStream& stream, TValueTag tag, qint32 size)
{
    uchar header[5];
    header[0] = tag;
    qToLittleEndian(size, header + 1);
    writeComplete(stream, header, 1);
    writeComplete(stream, header + 1, 4);
}

// A stream being read, and the same stream when it is a memory stream: a list load reads tens of
// thousands of small values from one, and takes them straight from its memory. The type is
// looked at once per value, not per step.
struct TSource {
    // Only an object whose dynamic type is exactly TMemoryStream takes the fast path; a class
    // derived from it reads through the general Stream.
    explicit TSource(TStream& stream)
        : Stream(stream),
          Memory(typeid(stream) == typeid(TMemoryStream) ? static_cast<TMemoryStream*>(&stream) : nullptr)
    {
    }
    TStream& Stream;
    TMemoryStream* Memory;
};

// Reads the tag and the size of a value of the expected tag; answers the size.
qint32 readHeader(TSource& in, TValueTag expected)
{
    if (in.Memory) {
        // Whole headers straight from memory; a short or foreign one takes the general way for
        // its error.
        const char* at = in.Memory->Take(5);
        // Take(5) yields null when fewer than 5 bytes are left; with a matching tag the size is
        // decoded right there.
        if (at && static_cast<uchar>(at[0]) == expected) return qFromLittleEndian<qint32>(at + 1);
        // A wrong tag steps back over the 5 taken bytes, so the general read below sees the same
        // header and raises the type error.
        if (at) in.Memory->Seek(-5, TStream::FromCurrent);
    }
    uchar header[5];
    const qint64 got = in.Stream.Read(header, 5);
    // The checks run in this order: no byte at all is a read error, a wrong tag is a type error
    // even when the header is short, and a tag without all 4 size bytes is a read error.
    if (got < 1)
        throw EReadError(StreamErrors::readError());
    if (header[0] != expected)
        throw EReadError(StreamErrors::incorrectType());
    if (got < 5)
        throw EReadError(StreamErrors::readError());
    return qFromLittleEndian<qint32>(header + 1);
}

// A size larger than what is left, or negative, is a damaged value: never reserve it.
void checkAvailable(TSource& in, qint32 size)
{
    // Example: with 10 bytes left, a size of 12 raises and a size of 10 passes.
    if (size < 0 || size > (in.Memory ? in.Memory->Left() : in.Stream.GetSize() - in.Stream.Position()))
        throw EReadError(StreamErrors::readError());
}

void readComplete(TSource& in, void* data, qint64 count)
{
    if (count <= 0) return;
    if (in.Memory) {
        // Take gives null when fewer than count bytes remain; the general Read then comes up short
        // and raises.
        if (const char* at = in.Memory->Take(count)) {
            std::memcpy(data, at, static_cast<size_t>(count));
            return;
        }
    }
    if (in.Stream.Read(data, count) != count)
        throw EReadError(StreamErrors::readError());
}

void checkAvailable(TStream& stream, qint32 size)
{
    TSource in(stream);
    checkAvailable(in, size);
}

void readComplete(TStream& stream, void* data, qint64 count)
{
    TSource in(stream);
    readComplete(in, data, count);
}

void writeAnsiUnits(TStream& stream, const char* units, qsizetype count)
{
    writeHeader(stream, vtAnsi, static_cast<qint32>(count));
    writeComplete(stream, units, count);
}

void writeWideUnits(TStream& stream, const char16_t* units, qsizetype count)
{
    const qint32 size = static_cast<qint32>(count * 2);
    writeHeader(stream, vtWide, size);
    // On a little-endian machine the units already match the file's byte order and go out as they
    // are; otherwise they are first byte-swapped into a temporary buffer.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        writeComplete(stream, units, size);
    } else {
        QByteArray bytes(size, Qt::Uninitialized);
        qToLittleEndian<char16_t>(units, count, bytes.data());
        writeComplete(stream, bytes.constData(), size);
    }
}

// The tag, the 4-byte size and the characters.
qint32 textSize(qsizetype units, int unitBytes)
{
    // Example: the ANSI text "abc" takes 3 + 5 = 8 bytes, and the wide text "ab" takes 2 * 2 + 5 =
    // 9.
    return static_cast<qint32>(units) * unitBytes + 5;
}

} // namespace

void WriteInteger(TStream& stream, qint32 value)
{
    // The 5-byte header plus 4 data bytes make the 9 that IntegerSize reports; WriteDouble's 8
    // data bytes make DoubleSize's 13.
    writeHeader(stream, vtInteger, 4);
    uchar data[4];
    qToLittleEndian(value, data);
    writeComplete(stream, data, 4);
}

void WriteDouble(TStream& stream, double value)
{
    writeHeader(stream, vtDouble, 8);
    uchar data[8];
    qToLittleEndian(value, data);
    writeComplete(stream, data, 8);
}

void WriteAnsi(TStream& stream, const QByteArray& text)
{
    writeAnsiUnits(stream, text.constData(), text.size());
}

void WriteAnsi(TStream& stream, const TCompactAnsi& text)
{
    // Straight from the record's block: a save of thousands of records copies no text.
    writeAnsiUnits(stream, text.units(), text.size());
}

void WriteWide(TStream& stream, const QString& text)
{
    writeWideUnits(stream, reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

void WriteWide(TStream& stream, const TCompactWide& text)
{
    writeWideUnits(stream, text.units(), text.size());
}

qint32 ReadInteger(TStream& stream)
{
    TSource in(stream);
    // An integer whose size field is not 4 is refused rather than read in part.
    if (readHeader(in, vtInteger) != 4)
        throw EReadError(StreamErrors::incorrectSize());
    uchar data[4];
    readComplete(in, data, 4);
    return qFromLittleEndian<qint32>(data);
}

double ReadDouble(TStream& stream)
{
    TSource in(stream);
    if (readHeader(in, vtDouble) != 8)
        throw EReadError(StreamErrors::incorrectSize());
    uchar data[8];
    readComplete(in, data, 8);
    return qFromLittleEndian<double>(data);
}

QByteArray ReadAnsi(TStream& stream)
{
    TSource in(stream);
    const qint32 size = readHeader(in, vtAnsi);
    checkAvailable(in, size);
    QByteArray text(size, Qt::Uninitialized);
    readComplete(in, text.data(), size);
    return text;
}

QString ReadWide(TStream& stream)
{
    TSource in(stream);
    const qint32 size = readHeader(in, vtWide);
    checkAvailable(in, size);
    // An odd size keeps the writer's framing: the stray last byte is read and dropped.
    const qint32 length = size / 2;
    QString text(length, Qt::Uninitialized);
    readComplete(in, text.data(), 2 * qint64(length));
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        qFromLittleEndian<char16_t>(text.utf16(), length, text.data());
    if (size % 2 != 0) {
        char stray;
        readComplete(in, &stray, 1);
    }
    return text;
}

TCompactAnsi ReadCompactAnsi(TStream& stream)
{
    TSource in(stream);
    const qint32 size = readHeader(in, vtAnsi);
    checkAvailable(in, size);
    // For a size of 0, filled makes no block and never calls the lambda; if readComplete raises
    // inside it, the half-filled text frees its block while unwinding.
    return TCompactAnsi::filled(size, [&in, size](char* units) { readComplete(in, units, size); });
}

TCompactWide ReadCompactWide(TStream& stream)
{
    TSource in(stream);
    const qint32 size = readHeader(in, vtWide);
    checkAvailable(in, size);
    const qint32 length = size / 2;
    TCompactWide text = TCompactWide::filled(length, [&in, length](char16_t* units) {
        readComplete(in, units, 2 * qint64(length));
        if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) qFromLittleEndian<char16_t>(units, length, units);
    });
    // The same stray-byte rule as ReadWide applies: an odd size's last byte is consumed so the
    // next value starts in the right place.
    if (size % 2 != 0) {
        char stray;
        readComplete(in, &stray, 1);
    }
    return text;
}

qint32 AnsiSize(const QByteArray& text)
{
    return textSize(text.size(), 1);
}

qint32 AnsiSize(const TCompactAnsi& text)
{
    return textSize(text.size(), 1);
}

qint32 WideSize(const QString& text)
{
    return textSize(text.size(), 2);
}

qint32 WideSize(const TCompactWide& text)
{
    return textSize(text.size(), 2);
}

TPersistObjList::~TPersistObjList() = default;

TObject* TPersistObjList::Item(int index) const
{
    return index >= 0 && index < Count() ? mItems[static_cast<size_t>(index)].get() : nullptr;
}

int TPersistObjList::Add(TObject* item)
{
    // The list takes ownership, and the unique_ptr frees the item on Delete, Clear or destruction.
    mItems.emplace_back(item);
    return Count() - 1;
}

void TPersistObjList::Delete(int index)
{
    if (index >= 0 && index < Count())
        mItems.erase(mItems.begin() + index);
}

void TPersistObjList::Clear()
{
    mItems.clear();
}

// Copies by a round trip through the binary form: the source is saved to memory and this list
// reloads from it, so the items become new CreateItem objects loaded from the source's bytes.
void TPersistObjList::Assign(TPersistObjList& source)
{
    TMemoryStream buffer;
    source.SaveToStream(buffer);
    buffer.Seek(0, TStream::FromBeginning);
    LoadFromStream(buffer);
}

namespace {
TPersistObj& persistent(TObject* item)
{
    // Every item must be a TPersistObj; any other object raises EPeloraError.
    auto* object = dynamic_cast<TPersistObj*>(item);
    if (!object)
        throw EPeloraError(u"Invalid class typecast"_s);
    return *object;
}
} // namespace

void TPersistObjList::SaveToStream(TStream& stream)
{
    uchar header[6];
    qToLittleEndian<quint16>(4, header);
    qToLittleEndian<qint32>(Count(), header + 2);
    writeComplete(stream, header, sizeof header);
    for (auto& item : mItems) {
        TMemoryStream buffer;
        // The item is saved to a buffer first because its length has to precede its bytes.
        persistent(item.get()).SaveToStream(buffer);
        uchar length[4];
        qToLittleEndian<qint32>(buffer.Size(), length);
        writeComplete(stream, length, 4);
        writeComplete(stream, buffer.Memory(), buffer.Size());
    }
}

void TPersistObjList::LoadFromStream(TStream& stream)
{
    uchar lengthBytes[2];
    readComplete(stream, lengthBytes, 2);
    const quint16 headerLength = qFromLittleEndian<quint16>(lengthBytes);
    // Never more than 4 bytes into the count; a longer header's extra bytes are skipped.
    uchar countBytes[4] = {0, 0, 0, 0};
    // A header length below 4 reads only that many low-order count bytes and leaves the rest zero:
    // with a length of 2, stored bytes 03 00 give a count of 3.
    readComplete(stream, countBytes, qMin<quint16>(headerLength, 4));
    if (headerLength > 4 && stream.Seek(headerLength - 4, TStream::FromCurrent) > stream.GetSize())
        throw EReadError(StreamErrors::readError());
    // Each item needs at least its 4-byte length, so for example 40 bytes after the header allow
    // at most 10 items.
    const qint32 count = qFromLittleEndian<qint32>(countBytes);
    // Each item takes at least its 4-byte length: a larger count cannot be in this stream.
    if (count > (stream.GetSize() - stream.Position()) / 4)
        throw EReadError(StreamErrors::readError());
    // SetCount empties the list and makes count fresh items through AddNew, and each of them then
    // loads in place.
    SetCount(count);
    for (int i = 0; i < Count(); ++i) {
        uchar length[4];
        readComplete(stream, length, 4);
        const qint32 size = qFromLittleEndian<qint32>(length);
        // A size of zero or below gives an empty buffer, so that item loads from no bytes.
        TMemoryStream buffer(qMax(size, 0));
        if (size > 0) {
            checkAvailable(stream, size);
            buffer.CopyFrom(stream, size);
        }
        buffer.Seek(0, TStream::FromBeginning);
        // Each item reads from its own buffer, so one that reads more or less than it wrote cannot
        // shift the items after it.
        persistent(Item(i)).LoadFromStream(buffer);
    }
}

int TPersistObjList::AddNew()
{
    return Add(CreateItem());
}

void TPersistObjList::SetCount(int count)
{
    Clear();
    for (int i = 0; i < count; ++i)
        AddNew();
}

void TPersistObjList::LoadFromFile(const QString& path)
{
    TFileStream file(path, TFileStream::OpenRead);
    LoadFromStream(file);
}

void TPersistObjList::SaveToFile(const QString& path)
{
    TFileStream file(path, TFileStream::Create);
    SaveToStream(file);
    file.Commit();
}
