// Arbitrary bytes as an address book's export file, through the contact import: the text's
// encoding, its separator and records, and the merge into a person list. The import runs twice,
// so the second run meets the persons the first one added. The first byte chooses the locale the
// dates are read in.

#include "app/unitContactImport.h"
#include "fuzzInput.h"
#include "platform/platformError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input = FuzzPayload(data, size);
    static const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::German, QLocale::Germany),
                                      QLocale(QLocale::Russian, QLocale::Russia), QLocale::c()};
    const QLocale& locale = locales[data[0] % 4];
    try {
        const QString text = DecodeImportText(input);
        const QString header = text.section(QLatin1Char('\n'), 0, 0);
        SplitDelimitedText(text, ChooseSeparator(header));
        TIdentityList persons;
        ImportContacts(persons, input, locale);
        ImportContacts(persons, input, locale);
    } catch (const EPeloraError&) {
    }
    return 0;
}
