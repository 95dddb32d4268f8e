#pragma once
// A holiday, birthday or private holiday of the coming days with the persons who celebrate it
// and the state of its reminder; kept in "holidays.tmp" so that state survives a restart.

#include "data/unitNamedObject.h"
#include "platform/platformDateTime.h"

#include <QByteArray>
#include <QString>

class THoliminder : public TNamedObject {
public:
    THoliminder();

    void Clear() override;
    void Assign(const TNamedObject* source) override;
    qint32 DataSize() const override;
    void SaveToStream(TStream& stream) const override;
    void LoadFromStream(TStream& stream) override;

    QString Title;
    TDateTime Date = 0;
    TDateTime NotifyAt = 0; // 0: no further reminder
    QByteArray Countries;
    QByteArray Category;
    QByteArray Participants; // option-list text: person key = display name in UTF-8
    QString Names;           // the participants' display names joined by ", "
    QByteArray Icons;
    QByteArray ReservedText;
};

// The key that stands for birthdays.
inline const QByteArray kBirthdayKey = QByteArrayLiteral("1");

class THoliminderList : public TTypedList<THoliminder> {};
