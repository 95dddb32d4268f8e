#pragma once
// The file work of the updater: the CRC-32 of a file, and copying a downloaded file into place,
// plain or through bzip2, with a bound on what decompression may produce.

#include <QFile>
#include <QString>

#include <optional>

// The CRC-32 of the whole file from its start; the file position is put back. Nothing when
// reading failed.
std::optional<quint32> FileCrc32(QFile& file);
// The CRC-32 of the file at path; nothing when it cannot be read.
std::optional<quint32> FileCrc32(const QString& path);

enum class TCopyFailure { None, Read, Write, Decompress };
// Copies source (from its start) to target in blocks of 32768 bytes, through a bzip2 decompressor
// when packed. With packed, more than maxSize bytes of output is a decompression failure.
TCopyFailure CopyUpdateFile(QFile& source, QIODevice& target, bool packed, qint64 maxSize);
