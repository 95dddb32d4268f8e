/*
 * Keeps a stream's bytes in one block grown with realloc, with mSize never above mCapacity and
 * mPosition free to sit past the end. Every growth goes through reserve, which applies
 * MaxCapacity. Write picks how much to grow from GrowBy. Soft failures leave a code in mLastError
 * and shorten or skip the transfer. SetSize, LoadFromStream and SaveToStream throw instead. The
 * file methods wrap a TFileStream around LoadFromStream and SaveToStream.
 */
#include "data/unitStreams.h"

#include "platform/platformFileStream.h"

#include <cstdlib>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
// Smallest extra room a growing Write adds when GrowBy is 0.
constexpr qint64 kMinimumGrowth = 8192;
// Sizes, positions and capacity are qint32, so no block may be larger than this.
constexpr qint64 kLargestBlock = std::numeric_limits<qint32>::max();
} // namespace

TMemoryStream::TMemoryStream(qint32 initialCapacity, qint32 growBy, qint32 maxCapacity)
    : mInitialCapacity(qMax(0, initialCapacity)), mGrowBy(growBy), mMaxCapacity(qMax(0, maxCapacity))
{
    // With 0 nothing is allocated, because a capacity of 0 already covers it.
    reserve(mInitialCapacity);
}

TMemoryStream::~TMemoryStream()
{
    std::free(mMemory);
}

// Never shrinks. A request above MaxCapacity is cut to it and sets CapacityLimited, and the result
// is then false even when the cut size fits. Example: max 1000, capacity 600, size 1500 grows to
// 1000 and returns false.
bool TMemoryStream::reserve(qint64 size)
{
    if (mCapacity >= size)
        return true;
    bool limited = false;
    if (mMaxCapacity > 0 && size > mMaxCapacity) {
        mLastError = CapacityLimited;
        size = mMaxCapacity;
        limited = true;
    }
    if (mCapacity >= size)
        return !limited;
    // A size over kLargestBlock counts as an allocation failure without calling realloc. When
    // realloc fails, the old block and capacity stay as they were.
    void* block = size > kLargestBlock ? nullptr : std::realloc(mMemory, static_cast<size_t>(size));
    if (!block) {
        mLastError = AllocationFailed;
        return false;
    }
    mMemory = static_cast<char*>(block);
    mCapacity = static_cast<qint32>(size);
    return !limited;
}

qint64 TMemoryStream::Read(void* buffer, qint64 count)
{
    mLastError = NoError;
    // A position at or past the end reads nothing.
    if (count <= 0 || mPosition < 0 || mPosition >= mSize)
        return 0;
    const qint64 piece = qMin<qint64>(count, mSize - mPosition);
    std::memcpy(buffer, mMemory + mPosition, static_cast<size_t>(piece));
    mPosition += static_cast<qint32>(piece);
    return piece;
}

qint64 TMemoryStream::Write(const void* buffer, qint64 count)
{
    mLastError = NoError;
    if (count <= 0 || mPosition < 0)
        return 0;
    const qint64 end = qint64(mPosition) + count;
    if (end > mCapacity) {
        if (mGrowBy < 0) {
            mLastError = GrowthForbidden;
            return 0;
        }
        // GrowBy 0, position 0, count 10000: end 10000, step max(5000, 8192) = 8192, so reserve
        // asks for 18192. GrowBy 100 would ask for 10100.
        const qint64 step = mGrowBy > 0 ? mGrowBy : qMax(end / 2, kMinimumGrowth);
        reserve(end + step);
        if (end > mCapacity) {
            // Capacity is what the limit or the allocator allowed: write what fits.
            count = mCapacity - mPosition;
            if (count <= 0)
                return 0;
        }
    }
    std::memcpy(mMemory + mPosition, buffer, static_cast<size_t>(count));
    mPosition += static_cast<qint32>(count);
    if (mPosition > mSize)
        mSize = mPosition;
    return count;
}

// Positions past the end are accepted: Read returns 0 there, and Write moves the size up to its
// new end. A negative target, one above kLargestBlock, or an unknown origin returns -1 and leaves
// the position alone.
qint64 TMemoryStream::Seek(qint64 offset, int origin)
{
    qint64 target;
    switch (origin) {
    case FromBeginning: target = offset; break;
    case FromCurrent: target = qint64(mPosition) + offset; break;
    case FromEnd: target = qint64(mSize) + offset; break;
    default: return -1;
    }
    if (target < 0 || target > kLargestBlock)
        return -1;
    mPosition = static_cast<qint32>(target);
    return mPosition;
}

qint64 TMemoryStream::GetSize()
{
    mLastError = NoError;
    return mSize;
}

void TMemoryStream::SetSize(qint64 size)
{
    mLastError = NoError;
    // Fails when the size is above MaxCapacity or the block cannot grow.
    if (size < 0 || !reserve(size))
        throw EStreamError(u"Error setting stream size"_s);
    mSize = static_cast<qint32>(size);
    if (mPosition > mSize)
        mPosition = mSize;
}

void TMemoryStream::Clear()
{
    // Capacity and block are kept for reuse.
    mSize = 0;
    mPosition = 0;
    mLastError = NoError;
}

QByteArray TMemoryStream::AsString() const
{
    return QByteArray(mMemory, mSize);
}

void TMemoryStream::SetAsString(const QByteArray& text)
{
    Clear();
    // Reserving first gives exactly the text's size, so Write needs no growth step.
    reserve(text.size());
    Write(text.constData(), text.size());
}

QString TMemoryStream::AsWideString() const
{
    // Reads little-endian 16-bit units, so bytes 0x41 0x00 give 'A'. An odd final byte is dropped.
    const qint32 length = mSize / 2;
    QString result(length, Qt::Uninitialized);
    const auto* bytes = reinterpret_cast<const uchar*>(mMemory);
    for (qint32 i = 0; i < length; ++i)
        result[i] = QChar(static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return result;
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    mPosition = 0;
    source.Seek(0, FromBeginning);
    const qint64 needed = source.GetSize();
    // When the source does not fit, as much as the capacity holds is read and kept as the size
    // before the throw.
    if (!reserve(needed)) {
        source.Read(mMemory, mCapacity);
        mSize = mCapacity;
        throw EStreamError(u"Insufficient memory. %1 bytes needed. Only %2 bytes available."_s.arg(needed).arg(
            mCapacity));
    }
    qint64 done = 0;
    // Keeps reading until the size given by the source is filled or a read returns nothing; the
    // size is then what actually arrived.
    while (done < needed) {
        const qint64 got = source.Read(mMemory + done, needed - done);
        if (got <= 0)
            break;
        done += got;
    }
    mSize = static_cast<qint32>(done);
}

void TMemoryStream::LoadFromFile(const QString& path)
{
    TFileStream file(path, TFileStream::OpenReadDenyWrite);
    LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& target) const
{
    // An empty stream writes nothing; a short write throws.
    if (mSize > 0 && target.Write(mMemory, mSize) != mSize)
        throw EWriteError(u"Stream write error"_s);
}

void TMemoryStream::SaveToFile(const QString& path) const
{
    TFileStream file(path, TFileStream::Create);
    SaveToStream(file);
    // Reached only after every byte was written, since a failed write throws first.
    file.Commit();
}
