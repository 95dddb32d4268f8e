#pragma once
// The reminders as a sync sees them: one VEVENT each, read and written by the calendar import's
// and export's mapping. An event another client made becomes a reminder where one of Pelora's
// kinds can hold it; any other stays on the server untouched.

#include "app/unitSyncEngine.h"
#include "model/unitReminder.h"

#include <QHash>

#include <functional>

class TReminderSyncKind : public ISyncKind {
public:
    // zoneId: the zone times are written in and read into (the system's). defaultSound: what a
    // reminder made from another client's event rings with. save, changeTime, stamp: as for the
    // persons, of the reminders file.
    TReminderSyncKind(TReminderList& reminders, const QByteArray& zoneId, const QString& defaultSound,
                      std::function<bool()> save, std::function<TDateTime()> changeTime,
                      std::function<QByteArray()> stamp = {});

    QByteArray localStamp() const override { return mStamp ? mStamp() : QByteArray(); }

    QList<QByteArray> localKeys() const override;
    QString localName(const QByteArray& key) const override;
    QByteArray localFingerprint(const QByteArray& key) const override;
    TDateTime localChangeTime(const QByteArray& key) const override;
    bool readBody(const QByteArray& body, TSyncRemoteRecord& remote) const override;
    QByteArray matchLocal(const TSyncRemoteRecord& remote,
                          const QList<QByteArray>& candidates) const override;
    QByteArray bodyFor(const QByteArray& key, const QByteArray& base, TDateTime changed) const override;
    QString fileNameFor(const QByteArray& key) const override;
    void beginChanges() override;
    bool endChanges() override;
    QByteArray applyBody(const QByteArray& key, const QByteArray& body) override;
    void removeLocal(const QByteArray& key) override;
    QString conflictsFileName() const override { return QStringLiteral("sync-conflicts.ics"); }

private:
    TReminder* reminder(const QByteArray& key) const;
    // Sets reminder from the body; fresh: a reminder new from it. False for an event no kind holds.
    bool takeBody(const QByteArray& body, TReminder& target, bool fresh, QByteArray* keyHint = nullptr,
                  QString* uid = nullptr) const;

    TReminderList& mReminders;
    QByteArray mZoneId;
    QString mDefaultSound;
    std::function<bool()> mSave;
    std::function<TDateTime()> mChangeTime;
    std::function<QByteArray()> mStamp;
    bool mChanged = false;
    mutable QHash<QByteArray, TReminder*> mIndex;
    mutable bool mIndexValid = false;
};

// What the sync carries of a reminder, hashed: equal for a reminder and the event written from it.
QByteArray ReminderSyncFingerprint(const TReminder& reminder);
// The UID of the reminder's event: the one it was imported with, else the export's.
QString ReminderEventUid(const TReminder& reminder);
