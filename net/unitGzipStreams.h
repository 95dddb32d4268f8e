#pragma once
// gzip as streams: a writer that compresses into another stream and a reader that decompresses
// from one. The HTTP client compresses request bodies and decompresses responses through them.

#include "platform/platformStream.h"

#include <memory>

// Compressed bytes go to target (not owned) as they are written; Finish (or destruction) writes
// the end of the gzip data. Raises EStreamError when zlib fails or target takes fewer bytes.
class TGzipWriter : public TStream {
public:
    explicit TGzipWriter(TStream& target);
    ~TGzipWriter() override;
    TGzipWriter(const TGzipWriter&) = delete;
    TGzipWriter& operator=(const TGzipWriter&) = delete;

    void Finish();

    qint64 Read(void* buffer, qint64 count) override;
    qint64 Write(const void* buffer, qint64 count) override;
    qint64 Seek(qint64 offset, int origin) override;
    qint64 GetSize() override;
    void SetSize(qint64 size) override;

private:
    struct TState;
    void deflateInto(int flush);
    std::unique_ptr<TState> mState;
    TStream& mTarget;
    qint64 mWritten = 0;
    bool mFinished = false;
};

// Reads gzip data from source (not owned, from its current position) and answers the
// decompressed bytes. Raises EReadError on damaged data.
class TGzipReader : public TStream {
public:
    explicit TGzipReader(TStream& source);
    ~TGzipReader() override;
    TGzipReader(const TGzipReader&) = delete;
    TGzipReader& operator=(const TGzipReader&) = delete;

    qint64 Read(void* buffer, qint64 count) override;
    qint64 Write(const void* buffer, qint64 count) override;
    qint64 Seek(qint64 offset, int origin) override;
    qint64 GetSize() override;
    void SetSize(qint64 size) override;

private:
    struct TState;
    std::unique_ptr<TState> mState;
    TStream& mSource;
    qint64 mRead = 0;
};

// The most the program unpacks from packedSize bytes of gzip data: 50 times as much, and at
// least 1 MiB. Data that unpacks to more is taken for a decompression bomb.
qint64 GzipUnpackLimit(qint64 packedSize);

// Unpacks the gzip data of source (from its current position) into target, at most limit bytes.
// False when the data holds more than limit bytes or target takes fewer than given; target then
// holds what was written. Raises EReadError on damaged data.
bool GunzipInto(TStream& source, TStream& target, qint64 limit);
