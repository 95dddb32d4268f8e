#pragma once
// The ".pbk" backup of persons and reminders: a 4-byte count and the person records, then a
// 4-byte count and the reminder records, no header and no checksum.

#include "model/unitIdentity.h"
#include "model/unitReminder.h"

#include <QString>

// Replaces path with the backup of both lists. Raises the stream and file errors.
void WriteBackupFile(const QString& path, const TIdentityList& persons, const TReminderList& reminders);

// Appends the backup's records to the two lists (up to each count; reading stops early at the end
// of the file). Raises the stream and file errors; records read before an error stay.
void ReadBackupFile(const QString& path, TIdentityList& persons, TReminderList& reminders);
