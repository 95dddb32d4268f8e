#pragma once
// The program's own growable memory stream: sized once, optionally capped, with a soft error code.

#include "platform/platformStream.h"

#include <QByteArray>
#include <QString>

class TMemoryStream : public TStream {
public:
    enum Error { NoError = 0, CapacityLimited = -50, GrowthForbidden = -54, AllocationFailed = -55 };

    // Negative initialCapacity or maxCapacity count as 0. growBy: > 0 grow this much beyond the
    // need; 0 grow by half the need (at least 8192); < 0 never grow. maxCapacity 0 = no limit.
    explicit TMemoryStream(qint32 initialCapacity = 0, qint32 growBy = 0, qint32 maxCapacity = 0);
    ~TMemoryStream() override;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

    qint64 Read(void* buffer, qint64 count) override;
    qint64 Write(const void* buffer, qint64 count) override;
    qint64 Seek(qint64 offset, int origin) override;
    qint64 GetSize() override;
    void SetSize(qint64 size) override;

    void Clear();
    QByteArray AsString() const;
    void SetAsString(const QByteArray& text);
    QString AsWideString() const;

    void LoadFromStream(TStream& source);
    void LoadFromFile(const QString& path);
    void SaveToStream(TStream& target) const;
    void SaveToFile(const QString& path) const;

    // The next count bytes, and the position moved past them; null (and the position kept) when
    // fewer are left. The value readers of a list load take thousands of small values this way
    // instead of with a call through the stream each.
    const char* Take(qint64 count)
    {
        if (count < 0 || mPosition < 0 || count > qint64(mSize) - mPosition) return nullptr;
        const char* at = mMemory + mPosition;
        mPosition += static_cast<qint32>(count);
        return at;
    }
    // Bytes from the position to the end (negative past the end).
    qint64 Left() const { return qint64(mSize) - mPosition; }
    const char* Memory() const { return mMemory; }
    qint32 Size() const { return mSize; }
    qint32 Capacity() const { return mCapacity; }
    qint32 InitialCapacity() const { return mInitialCapacity; }
    qint32 LastError() const { return mLastError; }
    qint32 GrowBy() const { return mGrowBy; }
    void SetGrowBy(qint32 growBy) { mGrowBy = growBy; }
    qint32 MaxCapacity() const { return mMaxCapacity; }
    void SetMaxCapacity(qint32 maxCapacity) { mMaxCapacity = qMax(0, maxCapacity); }

private:
    bool reserve(qint64 size);

    char* mMemory = nullptr;
    qint32 mSize = 0;
    qint32 mPosition = 0;
    qint32 mLastError = NoError;
    qint32 mCapacity = 0;
    qint32 mInitialCapacity = 0;
    qint32 mGrowBy = 0;
    qint32 mMaxCapacity = 0;
};
