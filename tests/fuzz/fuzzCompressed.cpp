// Arbitrary bytes into the decompressors: gzip as the HTTP client reads a compressed response,
// and bzip2 as the updater unpacks a downloaded file into place. Both stop at a bound of output,
// here 50 times the input, as the callers bound them. The first byte chooses the decompressor.

#include "data/unitStreams.h"
#include "fuzzInput.h"
#include "net/unitGzipStreams.h"
#include "net/unitUpdateFiles.h"
#include "platform/platformError.h"

namespace {
constexpr qint64 kExpansion = 50;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input = FuzzPayload(data, size);
    const qint64 limit = kExpansion * input.size();
    if (data[0] % 2 == 0) {
        try {
            TMemoryStream source;
            source.SetAsString(input);
            source.Seek(0, TStream::FromBeginning);
            TGzipReader reader(source);
            char block[1024];
            qint64 total = 0;
            for (;;) {
                const qint64 got = reader.Read(block, sizeof block);
                if (got <= 0 || (total += got) > limit)
                    break;
            }
        } catch (const EPeloraError&) {
        }
    } else {
        QFile source(FuzzInputFile(input));
        QFile target(QStringLiteral("/dev/null"));
        if (source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly))
            CopyUpdateFile(source, target, true, limit);
    }
    return 0;
}
