// Arbitrary bytes into the language file readers: the enciphered file as the program loads it,
// and the readable form translators edit, each followed by the checks against a template. The
// first byte chooses the reader.

#include "app/unitLanguageFile.h"
#include "data/unitMultiOptions.h"
#include "fuzzInput.h"
#include "infra/unitCrypt.h"
#include "platform/platformError.h"

namespace {

// What the tool does with a translation: every text's placeholders, and the problems against
// a template (here a copy of its first half, so both missing and unknown entries turn up).
void examine(TMultiOptions& texts)
{
    TMultiOptions halfCopy;
    for (int s = 0; s < texts.Count(); ++s) {
        TOptionsList* section = texts.Section(s);
        for (int i = 0; i < section->Count(); ++i)
            FormatPlaceholders(QString::fromUtf8(section->ValueFromIndex(i)));
        if (2 * s < texts.Count()) {
            TOptionsList* copy = halfCopy.AddSection();
            copy->Assign(*section);
            copy->Name = section->Name;
        }
    }
    LanguageFileProblems(texts, halfCopy);
    ReadableLanguageText(texts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input = FuzzPayload(data, size);
    try {
        TMultiOptions texts;
        switch (data[0] % 3) {
        case 0:
            if (DecipherLanguageText(input, FixedCipherKey(), texts))
                examine(texts);
            break;
        case 1:
            if (ParseReadableLanguageText(input, texts).isEmpty())
                examine(texts);
            break;
        default: {
            // A window section text and message table, as the template is built from them.
            const qsizetype half = input.size() / 2;
            BuildLanguageTemplate(input.left(half), input.mid(half), texts);
            StoredValue(input);
            break;
        }
        }
    } catch (const EPeloraError&) {
    }
    return 0;
}
