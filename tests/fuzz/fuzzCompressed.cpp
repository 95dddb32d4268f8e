// Arbitrary bytes into the decompressors: gzip as the HTTP client unpacks a compressed response,
// and bzip2 as the updater unpacks a downloaded file into place (here with 50 times the input as
// the size the index promised). The first byte chooses the decompressor.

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
    if (data[0] % 2 == 0) {
        try {
            TMemoryStream source;
            source.SetAsString(input);
            source.Seek(0, TStream::FromBeginning);
            const qint32 start = static_cast<qint32>(2 * input.size());
            TMemoryStream plain(start, start);
            GunzipInto(source, plain, GzipUnpackLimit(input.size()));
        } catch (const EPeloraError&) {
        }
    } else {
        QFile source(FuzzInputFile(input));
        QFile target(QStringLiteral("/dev/null"));
        if (source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly))
            CopyUpdateFile(source, target, true, kExpansion * input.size());
    }
    return 0;
}
