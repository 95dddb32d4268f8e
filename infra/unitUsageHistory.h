#pragma once
// Which letters of congratulation have been sent: one entry "PersonKey;HolidayId;Year" per
// letter, kept in a text file that is rewritten whole at every new entry.

#include "data/unitOptionsList.h"

#include <QByteArray>
#include <QString>

class TUsageHistory {
public:
    // Takes the file and loads it when it exists. A file that cannot be read gives no entries
    // and is never written over in this run (the reason goes to the log).
    void SetFile(const QString& path);
    // Adds the entry and writes the whole file; a failed write is not reported.
    void Record(const QByteArray& personKey, qint32 holidayId, qint32 year);
    // Letter case does not count.
    bool Contains(const QByteArray& personKey, qint32 holidayId, qint32 year) const;

    const QString& FileName() const { return mFileName; }
    int Count() const { return mEntries.Count(); }
    // False while the file exists but could not be read.
    bool isWritable() const { return mWritable; }

private:
    static QByteArray entry(const QByteArray& personKey, qint32 holidayId, qint32 year);

    QString mFileName;
    bool mWritable = true;
    TStringList mEntries; // in the order of recording; repeats allowed
};
