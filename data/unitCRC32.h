#pragma once
// CRC-32 as zlib and PKZIP compute it (reflected 0xEDB88320, start all ones, final inversion).

#include "platform/platformStream.h"

#include <QByteArray>

quint32 Crc32Buffer(const void* bytes, qint64 count);
quint32 Crc32Text(const QByteArray& text);
// count bytes from start (start < 0: the current position; count < 0: up to the end), read in
// blocks of 256 bytes. A missing stream gives all ones.
quint32 Crc32Stream(TStream* stream, qint64 start, qint64 count);
