#pragma once
// The abstract byte stream every reader and writer of the program works on.

#include "platform/platformError.h"

#include <QtGlobal>

class TStream {
public:
    enum Origin { FromBeginning = 0, FromCurrent = 1, FromEnd = 2 };

    virtual ~TStream() = default;

    // Copy up to count bytes; answer how many were copied.
    virtual qint64 Read(void* buffer, qint64 count) = 0;
    virtual qint64 Write(const void* buffer, qint64 count) = 0;
    // Answer the new position, or -1 for a bad origin or a negative result.
    virtual qint64 Seek(qint64 offset, int origin) = 0;
    virtual qint64 GetSize() = 0;
    virtual void SetSize(qint64 size) = 0;

    qint64 Position() { return Seek(0, FromCurrent); }
    void SetPosition(qint64 position) { Seek(position, FromBeginning); }

    // Read or write exactly count bytes or raise the stream's read or write error.
    void ReadBuffer(void* buffer, qint64 count);
    void WriteBuffer(const void* buffer, qint64 count);
    // Copy count bytes from source (all of it from its start when count is 0).
    qint64 CopyFrom(TStream& source, qint64 count);
};
