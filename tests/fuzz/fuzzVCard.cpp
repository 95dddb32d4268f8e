// Arbitrary bytes as a vCard file: the reader (folds, quoted-printable, charsets, parameters),
// the person each card gives, the card written back from that person and read again, and the
// merge of the whole file into a person list, twice. The first byte chooses whether an
// anniversary holiday is known.

#include "app/unitCardImport.h"
#include "formats/unitPersonCard.h"
#include "formats/unitVCard.h"
#include "fuzzInput.h"
#include "platform/platformError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input = FuzzPayload(data, size);
    const QByteArray anniversary = (data[0] & 1) ? QByteArrayLiteral("143") : QByteArray();
    try {
        for (const TVCard& card : ReadVCards(input)) {
            const TCardPerson read = PersonFromCard(card);
            TIdentity person;
            person.Name = "00c0101abcd";
            person.DisplayName = read.Name;
            person.Birthday = read.Birthday;
            person.Groups = read.Groups.join(QStringLiteral(", "));
            ReadVCards(WriteVCard(CardFromPerson(person, anniversary, &card)));
        }
        TIdentityList persons;
        ImportCards(persons, input, anniversary);
        ImportCards(persons, input, anniversary);
    } catch (const EPeloraError&) {
    }
    return 0;
}
