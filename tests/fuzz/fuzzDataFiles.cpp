// Arbitrary bytes into the readers of the data files that are read by path: the backup, the
// holiday calendar with its date computation, the calendar's readable source, the letter history
// and the settings file with the preferences read from it. The first byte chooses the reader.

#include "app/unitOptions.h"
#include "app/unitPreferences.h"
#include "fuzzInput.h"
#include "infra/unitUsageHistory.h"
#include "model/unitBackupFile.h"
#include "model/unitHoliday.h"
#include "platform/platformError.h"
#include "tools/toolCalendarSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input = FuzzPayload(data, size);
    try {
        switch (data[0] % 5) {
        case 0: {
            // As the restore does: the persons stay usable when the reminder part is damaged.
            TIdentityList persons;
            TReminderList reminders;
            TBackupReader reader(FuzzInputFile(input));
            try {
                reader.ReadPersons(persons);
            } catch (const EPeloraError&) {
            }
            reader.ReadReminders(reminders);
            break;
        }
        case 1: {
            THolidayList holidays;
            LoadHolidayCalendar(holidays, FuzzInputFile(input));
            break;
        }
        case 2: {
            THolidayList holidays;
            QString error;
            if (ParseCalendarSource(input, QStringLiteral("fuzz.tsv"), holidays, error))
                FixHolidayDates(holidays);
            break;
        }
        case 3: {
            TUsageHistory history;
            history.SetFile(FuzzInputFile(input));
            history.Contains("ABC123", 1, 2024);
            break;
        }
        default: {
            TOptionsList settings;
            settings.LoadFromFile(FuzzInputFile(input));
            ReadPreferences(settings);
            IncrementStartCounter(settings);
            break;
        }
        }
    } catch (const EPeloraError&) {
    }
    return 0;
}
