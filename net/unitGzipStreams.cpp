/*
 * Wraps zlib's deflate and inflate in TStream objects with a gzip header and trailer. The writer
 * compresses each Write straight into a target stream. The reader pulls 16 KiB blocks from its
 * source and inflates them into the caller's buffer. Neither stream can be read back or seeked.
 * Seek answers only a position query, with the count of uncompressed bytes so far. GunzipInto and
 * GzipUnpackLimit build on the reader to cap how much a given input may unpack to.
 */
#include "net/unitGzipStreams.h"

#include <QString>

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {
// zlib's largest window (15) plus 16 selects the gzip wrapper instead of zlib's own.
constexpr int kGzipWindow = 15 + 16;
constexpr qint64 kBlock = 16384;
constexpr qint64 kMaxExpansion = 50;
constexpr qint64 kMinUnpackLimit = 1 << 20;
} // namespace

// The zlib state and the 16 KiB output buffer live on the heap behind a pointer, so the header
// needs no zlib include.
struct TGzipWriter::TState {
    z_stream Zip{};
    char Out[kBlock];
};

TGzipWriter::TGzipWriter(TStream& target) : mState(std::make_unique<TState>()), mTarget(target)
{
    if (deflateInit2(&mState->Zip, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EStreamError(u"Compression error"_s);
}

TGzipWriter::~TGzipWriter()
{
    try {
        Finish();
    } catch (...) {
        // The caller who cared has called Finish itself.
    }
    // deflateEnd runs even when Finish failed, so zlib's memory is always freed.
    deflateEnd(&mState->Zip);
}

void TGzipWriter::deflateInto(int flush)
{
    z_stream& zip = mState->Zip;
    int status = Z_OK;
    // Each turn gives zlib a fresh buffer and writes out what it produced. A full buffer means
    // more may be pending; with Z_FINISH the loop goes on until zlib reports the stream's end.
    do {
        zip.next_out = reinterpret_cast<Bytef*>(mState->Out);
        zip.avail_out = kBlock;
        status = deflate(&zip, flush);
        if (status == Z_STREAM_ERROR) throw EStreamError(u"Compression error"_s);
        const qint64 produced = kBlock - zip.avail_out;
        if (produced > 0 && mTarget.Write(mState->Out, produced) != produced)
            throw EStreamError(u"Compression error"_s);
    } while (zip.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
}

void TGzipWriter::Finish()
{
    if (mFinished) return;
    // The flag is set before deflating, so if Finish throws, the destructor's own Finish returns
    // at once.
    mFinished = true;
    mState->Zip.next_in = nullptr;
    mState->Zip.avail_in = 0;
    deflateInto(Z_FINISH);
}

qint64 TGzipWriter::Read(void*, qint64)
{
    return 0;
}

qint64 TGzipWriter::Write(const void* buffer, qint64 count)
{
    if (mFinished || count <= 0) return 0;
    const auto* bytes = static_cast<const Bytef*>(buffer);
    qint64 left = count;
    while (left > 0) {
        // avail_in is an unsigned int, so large writes go in pieces of at most 1 GiB; 3 GiB passes
        // as three pieces.
        const uInt piece = static_cast<uInt>(qMin<qint64>(left, 1 << 30));
        mState->Zip.next_in = const_cast<Bytef*>(bytes);
        mState->Zip.avail_in = piece;
        deflateInto(Z_NO_FLUSH);
        bytes += piece;
        left -= piece;
    }
    mWritten += count;
    return count;
}

qint64 TGzipWriter::Seek(qint64 offset, int origin)
{
    // Only the position query (offset 0, not from the beginning) is answered, with the
    // uncompressed bytes written; every real move answers -1.
    return offset == 0 && origin != FromBeginning ? mWritten : -1;
}

qint64 TGzipWriter::GetSize()
{
    return mWritten;
}

void TGzipWriter::SetSize(qint64)
{
    throw EStreamError(u"A compressing stream cannot change its size"_s);
}

struct TGzipReader::TState {
    z_stream Zip{};
    char In[kBlock];
    bool Ended = false;
};

TGzipReader::TGzipReader(TStream& source) : mState(std::make_unique<TState>()), mSource(source)
{
    if (inflateInit2(&mState->Zip, kGzipWindow) != Z_OK) throw EReadError(u"Decompression error"_s);
}

TGzipReader::~TGzipReader()
{
    inflateEnd(&mState->Zip);
}

qint64 TGzipReader::Read(void* buffer, qint64 count)
{
    z_stream& zip = mState->Zip;
    // After the gzip end has been seen, every Read returns 0.
    if (mState->Ended || count <= 0) return 0;
    zip.next_out = static_cast<Bytef*>(buffer);
    zip.avail_out = static_cast<uInt>(qMin<qint64>(count, 1 << 30));
    const uInt wanted = zip.avail_out;
    // Keeps inflating until the caller's buffer is full or the data ends. A source that runs dry
    // before the end is damaged data, not a short read.
    while (zip.avail_out > 0) {
        if (zip.avail_in == 0) {
            const qint64 got = mSource.Read(mState->In, kBlock);
            if (got <= 0) throw EReadError(u"Decompression error: the gzip data ends early"_s);
            zip.next_in = reinterpret_cast<Bytef*>(mState->In);
            zip.avail_in = static_cast<uInt>(got);
        }
        const int status = inflate(&zip, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            mState->Ended = true;
            break;
        }
        // Z_BUF_ERROR only means no progress with the present buffers; the loop then reads more
        // input.
        if (status != Z_OK && status != Z_BUF_ERROR) throw EReadError(u"Decompression error"_s);
    }
    const qint64 produced = wanted - zip.avail_out;
    mRead += produced;
    return produced;
}

qint64 TGzipReader::Write(const void*, qint64)
{
    return 0;
}

qint64 TGzipReader::Seek(qint64 offset, int origin)
{
    return offset == 0 && origin != FromBeginning ? mRead : -1;
}

qint64 TGzipReader::GetSize()
{
    // The decompressed size is not known ahead, so -1.
    return -1;
}

void TGzipReader::SetSize(qint64)
{
    throw EStreamError(u"A decompressing stream cannot change its size"_s);
}

qint64 GzipUnpackLimit(qint64 packedSize)
{
    // 100000 packed bytes give 5000000; 1000 give 50000, raised to 1048576. A negative size counts
    // as 0.
    return qMax(kMaxExpansion * qMax<qint64>(packedSize, 0), kMinUnpackLimit);
}

bool GunzipInto(TStream& source, TStream& target, qint64 limit)
{
    TGzipReader reader(source);
    char block[kBlock];
    qint64 total = 0;
    for (;;) {
        const qint64 got = reader.Read(block, kBlock);
        if (got <= 0) return true;
        // With limit 20000 and two full 16384-byte blocks, the second write takes 3616 bytes. That
        // is fewer than were read, so the data is too large and the result is false. Data of
        // exactly limit bytes ends with a 0 read and gives true.
        const qint64 taken = qMin(got, limit - total);
        if (taken > 0 && target.Write(block, taken) != taken) return false;
        total += taken;
        if (taken < got) return false;
    }
}
