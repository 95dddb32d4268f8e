#include "model/unitBackupFile.h"

#include "platform/platformFileStream.h"

#include <QtEndian>

namespace {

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
    file.Commit();
}

void ReadBackupFile(const QString& path, TIdentityList& persons, TReminderList& reminders)
{
    TFileStream file(path, TFileStream::OpenReadDenyWrite);
    const qint32 personCount = readCount(file);
    if (personCount > 0)
        persons.LoadFromStream(&file, personCount);
    const qint32 reminderCount = readCount(file);
    if (reminderCount > 0)
        reminders.LoadFromStream(&file, reminderCount);
}
