/*
 * Writes and reads the backup as two counted sections, persons then reminders, each record saved
 * by its own SaveToStream. TBackupReader must read in the same order.
 */
#include "model/unitBackupFile.h"

#include <QtEndian>

namespace {

// Little-endian regardless of the host, so 3 is stored as 03 00 00 00.
void writeCount(TStream& stream, qint32 count)
{
    uchar bytes[4];
    qToLittleEndian(count, bytes);
    stream.WriteBuffer(bytes, 4);
}

qint32 readCount(TStream& stream)
{
    uchar bytes[4];
    stream.ReadBuffer(bytes, 4);
    return qFromLittleEndian<qint32>(bytes);
}

void writeRecords(TStream& stream, const TNamedObjectList& list)
{
    writeCount(stream, list.Count());
    for (int i = 0; i < list.Count(); ++i)
        list.Items(i)->SaveToStream(stream);
}

} // namespace

void WriteBackupFile(const QString& path, const TIdentityList& persons, const TReminderList& reminders)
{
    TFileStream file(path, TFileStream::Create);
    writeRecords(file, persons);
    writeRecords(file, reminders);
    // Called only after both lists are written.
    file.Commit();
}

TBackupReader::TBackupReader(const QString& path)
    : mFile(path, TFileStream::OpenReadDenyWrite)
{
}

void TBackupReader::ReadPersons(TIdentityList& persons)
{
    const qint32 count = readCount(mFile);
    // A zero or negative count reads nothing and leaves the list as it was.
    if (count > 0)
        persons.LoadFromStream(&mFile, count);
}

void TBackupReader::ReadReminders(TReminderList& reminders)
{
    const qint32 count = readCount(mFile);
    if (count > 0)
        reminders.LoadFromStream(&mFile, count);
}

void ReadBackupFile(const QString& path, TIdentityList& persons, TReminderList& reminders)
{
    TBackupReader reader(path);
    reader.ReadPersons(persons);
    reader.ReadReminders(reminders);
}
