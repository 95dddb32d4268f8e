/*
 * Does the updater's file work on top of zlib and bzip2. FileCrc32 streams a file through crc32 in
 * 32768-byte blocks. CopyUpdateFile copies a downloaded file into a target device, either directly
 * or through the bzip2 stream decompressor, with a bound on the output.
 */
#include "net/unitUpdateFiles.h"


#include <bzlib.h>
#include <zlib.h>

namespace {
constexpr qint64 kBlock = 32768;
} // namespace

std::optional<quint32> FileCrc32(QFile& file)
{
    // The position is saved so it can be restored after reading, whether reading succeeds or
    // fails.
    const qint64 position = file.pos();
    if (!file.seek(0)) return std::nullopt;
    // Calling crc32 with a null buffer returns the initial value that the running checksum must
    // start from.
    uLong crc = crc32(0L, Z_NULL, 0);
    char buffer[kBlock];
    for (;;) {
        const qint64 got = file.read(buffer, kBlock);
        if (got < 0) {
            file.seek(position);
            return std::nullopt;
        }
        if (got == 0) break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(got));
    }
    file.seek(position);
    return static_cast<quint32>(crc);
}

std::optional<quint32> FileCrc32(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return FileCrc32(file);
}

TCopyFailure CopyUpdateFile(QFile& source, QIODevice& target, bool packed, qint64 maxSize)
{
    if (!source.seek(0)) return TCopyFailure::Read;
    char in[kBlock];
    if (!packed) {
        for (;;) {
            const qint64 got = source.read(in, kBlock);
            if (got < 0) return TCopyFailure::Read;
            if (got == 0) return TCopyFailure::None;
            if (target.write(in, got) != got) return TCopyFailure::Write;
        }
    }
    bz_stream bz{};
    // The two zeros ask for no verbose output and the normal algorithm rather than the
    // small-memory one.
    if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) return TCopyFailure::Decompress;
    char out[kBlock];
    qint64 produced = 0;
    TCopyFailure result = TCopyFailure::None;
    bool ended = false;
    while (!ended && result == TCopyFailure::None) {
        // New input is read only once bzip2 has consumed the earlier block; any unconsumed bytes
        // stay at next_in for the next step.
        if (bz.avail_in == 0) {
            const qint64 got = source.read(in, kBlock);
            if (got < 0) {
                result = TCopyFailure::Decompress;
                break;
            }
            // The stream ends before its end mark: a damaged file.
            if (got == 0) {
                result = TCopyFailure::Decompress;
                break;
            }
            bz.next_in = in;
            bz.avail_in = static_cast<unsigned>(got);
        }
        bz.next_out = out;
        bz.avail_out = kBlock;
        const int status = BZ2_bzDecompress(&bz);
        if (status != BZ_OK && status != BZ_STREAM_END) {
            result = TCopyFailure::Decompress;
            break;
        }
        // The output produced by this step is the block size minus what is left: with 1000 bytes
        // still free, 31768 bytes were written.
        const qint64 count = kBlock - bz.avail_out;
        produced += count;
        // More than the index promised: a decompression bomb or a wrong index.
        if (produced > maxSize) {
            result = TCopyFailure::Decompress;
            break;
        }
        if (count > 0 && target.write(out, count) != count) result = TCopyFailure::Write;
        // The loop stops only after the last output of the stream has been counted and written.
        ended = status == BZ_STREAM_END;
    }
    // This runs on every path after a successful init, so the decompressor's memory is released on
    // failure as well.
    BZ2_bzDecompressEnd(&bz);
    return result;
}
