/*
 * Keeps the list of sent letters in memory and mirrors it to a text file. SetFile must come first:
 * it chooses the file, loads it and sets mWritable. Record appends an entry and rewrites the file
 * only while mWritable holds. Contains scans the in-memory list. Both build their entries through
 * entry, so they share the same format.
 */
#include "infra/unitUsageHistory.h"

#include "infra/unitLog.h"
#include "platform/platformCodePage.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

void TUsageHistory::SetFile(const QString& path)
{
    mFileName = path;
    mEntries.Clear();
    // Reset for each file, so a read failure on an earlier file does not block saving to this one.
    mWritable = true;
    // A missing file is no error: the history starts empty and the first Record creates the file.
    if (!QFileInfo::exists(path))
        return;
    try {
        mEntries.LoadFromFile(path);
    } catch (const std::exception& error) {
        // Writing the new entries alone would erase every letter recorded before.
        mEntries.Clear();
        mWritable = false;
        LogMessage(u"Reading %1 failed: %2. New entries are not saved in this run."_s
                       .arg(path, QString::fromUtf8(error.what())));
    }
}

void TUsageHistory::Record(const QByteArray& personKey, qint32 holidayId, qint32 year)
{
    // Kept in memory even when not saved, so Contains reports it for the rest of the run.
    mEntries.Add(entry(personKey, holidayId, year));
    if (mFileName.isEmpty() || !mWritable)
        return;
    try {
        mEntries.SaveToFile(mFileName);
    } catch (const std::exception&) {
        // The letter was sent all the same; at worst it shows as unsent after a restart.
    }
}

bool TUsageHistory::Contains(const QByteArray& personKey, qint32 holidayId, qint32 year) const
{
    const QString wanted = CodePage::wideFromAnsi(entry(personKey, holidayId, year));
    for (const QByteArray& line : mEntries.Lines()) {
        // Compared as Unicode with case ignored, over every entry in turn.
        if (CodePage::wideFromAnsi(line).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray TUsageHistory::entry(const QByteArray& personKey, qint32 holidayId, qint32 year)
{
    // personKey "AB", holidayId 3 and year 5 give "AB;3;5".
    return personKey + ';' + QByteArray::number(holidayId) + ';' + QByteArray::number(year);
}
