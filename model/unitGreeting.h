#pragma once
// A letter waiting to be sent: a congratulation to one person or a reminder's e-mail. Letters
// live only in memory; the queue and the mail sender threads exchange them by Assign.

#include "data/unitNamedObject.h"
#include "platform/platformDateTime.h"

#include <QByteArray>
#include <QString>

enum TGreetingStatus : qint32 { gsQueued = 0, gsSending = 1, gsSent = 2, gsFailed = 3 };

class TGreeting : public TNamedObject {
public:
    TGreeting();

    void Clear() override;
    void Assign(const TNamedObject* source) override;
    qint32 DataSize() const override;
    void SaveToStream(TStream& stream) const override;
    void LoadFromStream(TStream& stream) override;

    qint32 ReservedNumber = 0;
    qint32 HolidayId = 0; // the occurrence's key as a number (-1 when not one); 0 for reminder mail
    QByteArray PersonKey;
    QString Body;
    QString Subject;
    QByteArray Recipient;
    QByteArray Sender;
    qint32 Held = 0; // non-zero: the queue passes the letter by
    qint32 Status = gsQueued;
    qint32 ReservedFlag = 0;
    TDateTime OccurrenceDate = 0;
    QByteArray ErrorText;
    QByteArray ReservedText;
};

class TGreetingList : public TTypedList<TGreeting> {};
