#pragma once
// The ".pbk" backup of persons and reminders: a 4-byte count and the person records, then a
// 4-byte count and the reminder records, no header and no checksum.

#include "model/unitIdentity.h"
#include "model/unitReminder.h"
#include "platform/platformFileStream.h"

#include <QString>

// Replaces path with the backup of both lists, through a temporary file renamed over it, so a
// failed backup leaves an older backup as it was. Raises the stream and file errors.
void WriteBackupFile(const QString& path, const TIdentityList& persons, const TReminderList& reminders);

// Reads a backup one list at a time, so that a caller can use the persons before a damaged
// reminder part stops the reading. Each call raises the stream and file errors; the records
// read before an error stay in the list.
class TBackupReader {
public:
    explicit TBackupReader(const QString& path);
    // Appends up to the stored count of persons (reading stops early at the end of the file).
    void ReadPersons(TIdentityList& persons);
    // The same for the reminders; call after ReadPersons.
    void ReadReminders(TReminderList& reminders);

private:
    TFileStream mFile;
};

// Appends the backup's records to the two lists.
void ReadBackupFile(const QString& path, TIdentityList& persons, TReminderList& reminders);
