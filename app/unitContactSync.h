#pragma once
// The persons as a sync sees them: one vCard each. A card is written over the server's last one,
// so everything on it that a person does not hold survives; what only Pelora knows travels in
// X-PELORA- properties.

#include "app/unitSyncEngine.h"
#include "formats/unitVCard.h"
#include "model/unitIdentity.h"

#include <QHash>

#include <functional>

class TContactSyncKind : public ISyncKind {
public:
    // anniversaryKey: the private holiday the card's ANNIVERSARY stands for (empty: none).
    // save: writes the persons through the program's save path. changeTime: the latest moment any
    // person can have been changed (the persons file's last write), as the person has no change
    // time of its own.
    // stamp: what tells that no person changed since (the persons file's checksum); may be empty.
    TContactSyncKind(TIdentityList& persons, const QByteArray& anniversaryKey, std::function<bool()> save,
                     std::function<TDateTime()> changeTime, std::function<QByteArray()> stamp = {});

    QByteArray localStamp() const override { return mStamp ? mStamp() : QByteArray(); }

    QList<QByteArray> localKeys() const override;
    QString localName(const QByteArray& key) const override;
    QByteArray localFingerprint(const QByteArray& key) const override;
    TDateTime localChangeTime(const QByteArray& key) const override;
    bool readBody(const QByteArray& body, TSyncRemoteRecord& remote) const override;
    QByteArray matchLocal(const TSyncRemoteRecord& remote, const QList<QByteArray>& candidates) const override;
    QByteArray bodyFor(const QByteArray& key, const QByteArray& base, TDateTime changed) const override;
    QString fileNameFor(const QByteArray& key) const override;
    void beginChanges() override;
    bool endChanges() override;
    QByteArray applyBody(const QByteArray& key, const QByteArray& body) override;
    void removeLocal(const QByteArray& key) override;
    QString conflictsFileName() const override { return QStringLiteral("sync-conflicts.vcf"); }

private:
    TIdentity* person(const QByteArray& key) const;


    TIdentityList& mPersons;
    QByteArray mAnniversaryKey;
    std::function<bool()> mSave;
    std::function<TDateTime()> mChangeTime;
    std::function<QByteArray()> mStamp;
    bool mChanged = false;
    // The persons by key: the list finds them one by one.
    mutable QHash<QByteArray, TIdentity*> mIndex;
    mutable bool mIndexValid = false;
    mutable bool mIndexHasDuplicates = false; // some key is on two persons
};

// What the sync carries of a person, hashed: equal for a person and the card written from it.
QByteArray PersonSyncFingerprint(const TIdentity& person);
// Sets the person from the card as a sync takes it (fields the card does not hold stay).
void ApplyCardToPerson(TIdentity& person, const TVCard& card, const QByteArray& anniversaryKey);
// A card's REV as the program's date-time (local time); 0 when it has none that reads.
TDateTime CardChangeTime(const TVCard& card);
