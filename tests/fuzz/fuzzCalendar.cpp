// Arbitrary bytes as an iCalendar file: the events read as reminders in two zones, and the merge
// of the whole file into a reminder list, twice (the second merge must find every reminder again).

#include "app/unitCalendarImport.h"
#include "formats/unitCalendarReading.h"
#include "fuzzInput.h"
#include "platform/platformError.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const QByteArray input = FuzzPayload(data, size);
    const TDateTime now = 46369.5; // 13 December 2026, noon
    try {
        ReadCalendarEvents(input, QByteArrayLiteral("America/New_York"));
        TReminderList reminders;
        TCalendarImportCounts first;
        TCalendarImportCounts second;
        ImportCalendarFile(reminders, input, QByteArrayLiteral("Europe/Berlin"), now, {}, first);
        ImportCalendarFile(reminders, input, QByteArrayLiteral("Europe/Berlin"), now, {}, second);
        if (second.Added != 0 || second.Updated > first.Added + first.Updated) abort();
    } catch (const EPeloraError&) {
    }
    return 0;
}
