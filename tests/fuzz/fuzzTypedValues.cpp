// Arbitrary bytes into the readers of outside data: typed values, record lists, option texts.
// The first byte chooses the reader; the rest is its input. Read errors are expected; anything
// else (a crash, a leak, an oversized allocation) is a finding.

#include "data/unitDataStreaming.h"
#include "data/unitMultiOptions.h"
#include "data/unitNamedObject.h"
#include "data/unitStreams.h"
#include "data/unitUtf8.h"
#include "fuzzInput.h"
#include "model/unitHoliday.h"
#include "model/unitHoliminder.h"
#include "model/unitIdentity.h"
#include "model/unitOldIdentity.h"
#include "model/unitReminder.h"

#include <cstddef>
#include <cstdint>

namespace {

void readValues(TMemoryStream& stream)
{
    // Every reader in turn, until one fails.
    for (;;) {
        ReadInteger(stream);
        ReadDouble(stream);
        ReadAnsi(stream);
        ReadWide(stream);
    }
}

template <class L>
void loadList(TMemoryStream& stream, const QByteArray& input)
{
    L list;
    try {
        list.LoadFromStream(&stream, -1);
    } catch (const EPeloraError&) {
    }
    for (int i = 0; i < list.Count(); ++i)
        list.Items(i)->DataSize();
    // The reader that passes over damaged stretches must end, whatever the bytes.
    L recovered;
    recovered.LoadRecovering(FuzzInputFile(input));
    for (int i = 0; i < recovered.Count(); ++i)
        recovered.Items(i)->DataSize();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    TMemoryStream stream;
    stream.SetAsString(input);
    stream.Seek(0, TStream::FromBeginning);
    try {
        switch (data[0] % 9) {
        case 0: readValues(stream); break;
        case 1: loadList<TNamedObjectList>(stream, input); break;
        case 2: loadList<TIdentityList>(stream, input); break;
        case 3: loadList<TReminderList>(stream, input); break;
        case 4: loadList<THolidayList>(stream, input); break;
        case 5: loadList<THoliminderList>(stream, input); break;
        case 6: loadList<TOldIdentityList>(stream, input); break;
        case 7: {
            TMultiOptions sections;
            sections.LoadFromStream(stream);
            TStringList options;
            options.SetText(input);
            for (int i = 0; i < options.Count(); ++i)
                GetOption(options, options.NameOf(i));
            break;
        }
        default: WideFromUtf8(input); break;
        }
    } catch (const EPeloraError&) {
    }
    return 0;
}
