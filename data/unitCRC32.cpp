/*
 * Computes zlib's CRC-32 of a buffer, a byte array or a stretch of a stream, chaining crc32 over
 * pieces so that any length gives the same result as a single pass.
 */
#include "data/unitCRC32.h"

#include <zlib.h>

quint32 Crc32Buffer(const void* bytes, qint64 count)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const Bytef* data = static_cast<const Bytef*>(bytes);
    while (count > 0) {
        // zlib's crc32 takes a uInt length, so large buffers go in pieces of at most 1<<30 bytes.
        const uInt piece = static_cast<uInt>(qMin<qint64>(count, 1 << 30));
        crc = crc32(crc, data, piece);
        data += piece;
        count -= piece;
    }
    return static_cast<quint32>(crc);
}

quint32 Crc32Text(const QByteArray& text)
{
    return Crc32Buffer(text.constData(), text.size());
}

quint32 Crc32Stream(TStream* stream, qint64 start, qint64 count)
{
    if (!stream)
        return 0xFFFFFFFFu;
    if (start >= 0)
        stream->Seek(start, TStream::FromBeginning);
    if (count < 0)
        count = stream->GetSize() - qMax<qint64>(start, 0);
    uLong crc = crc32(0L, Z_NULL, 0);
    Bytef block[256];
    while (count > 0) {
        const qint64 got = stream->Read(block, qMin<qint64>(count, sizeof block));
        // A stream that ends early gives the CRC of the bytes actually read.
        if (got <= 0)
            break;
        crc = crc32(crc, block, static_cast<uInt>(got));
        count -= got;
    }
    return static_cast<quint32>(crc);
}
