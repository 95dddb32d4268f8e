#include "infra/unitUsageHistory.h"

#include "platform/platformCodePage.h"

#include <QFileInfo>

void TUsageHistory::SetFile(const QString& path)
{
    mFileName = path;
    mEntries.Clear();
    if (!QFileInfo::exists(path))
        return;
    try {
        mEntries.LoadFromFile(path);
    } catch (const std::exception&) {
        mEntries.Clear();
    }
}

void TUsageHistory::Record(const QByteArray& personKey, qint32 holidayId, qint32 year)
{
    mEntries.Add(entry(personKey, holidayId, year));
    if (mFileName.isEmpty())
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
        if (CodePage::wideFromAnsi(line).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray TUsageHistory::entry(const QByteArray& personKey, qint32 holidayId, qint32 year)
{
    return personKey + ';' + QByteArray::number(holidayId) + ';' + QByteArray::number(year);
}
