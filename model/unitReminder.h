#pragma once
// The user's own reminders, their sound and action settings, and the list that reads
// "reminders.dat" by its own, simpler load.

#include "data/unitCompactText.h"
#include "data/unitNamedObject.h"
#include "platform/platformDateTime.h"

#include <QByteArray>
#include <QString>

enum TReminderKind : qint32 { rkOnce = 0, rkDaily = 1, rkDaysOfWeek = 2, rkMonthly = 3, rkYearly = 4 };

// The four "|"-separated fields of a reminder's Sound (and of the "DefaultSound" setting).
struct TReminderSound {
    bool enabled = false; // field 1 is "1"
    qint32 count = 1;     // number of plays; 0 plays for ever
    qint32 pause = 10;    // seconds between plays
    QString file;

    // A missing or non-numeric count reads as 1, a missing or non-numeric pause as 10.
    static TReminderSound fromText(const QString& text);
    QString toText() const;
};

class TReminder : public TNamedObject {
public:
    TReminder();

    void Clear() override;
    void Assign(const TNamedObject* source) override;
    qint32 DataSize() const override;
    void SaveToStream(TStream& stream) const override;
    void LoadFromStream(TStream& stream) override;
    void ShareTexts(TTextPool& pool) override;

    // The action settings kept in Options; keys the program does not know stay as they are.
    QByteArray optionValue(const QByteArray& key) const;
    void setOptionValue(const QByteArray& key, const QByteArray& value);
    // A setting the user typed (a path to launch): kept in full beside its code-page form.
    QString optionText(const QString& key) const;
    void setOptionText(const QString& key, const QString& value);
    // The Sound settings in full. Sound keeps their code-page form, the one older builds read;
    // a sound file beyond ASCII also gets the full text in Options beside it.
    QString soundText() const;
    void setSoundText(const QString& text);
    bool optionFlag(const QByteArray& key) const;
    void setOptionFlag(const QByteArray& key, bool flag);
    // Fires without pop-up and sound: silent mode with a launch or an e-mail switched on.
    bool isSilent() const;

    qint32 Enabled = 0; // first: it fits beside the record's ID
    TCompactWide Text;
    TDateTime Start = 0;
    TDateTime NextDue = 0; // 0: never
    qint32 Kind = rkOnce;
    qint32 ReservedNumber = 0;
    TCompactAnsi Days; // for rkDaysOfWeek: "1" Monday … "7" Sunday, ascending
    TCompactAnsi Sound; // read and written through soundText
    TCompactAnsi StatusIcons;
    TCompactAnsi Options;
};

namespace ReminderOptions {
inline const QByteArray EnableLaunch = QByteArrayLiteral("EnableLaunch");
inline const QByteArray LaunchFile = QByteArrayLiteral("LaunchFile");
inline const QByteArray SendEmail = QByteArrayLiteral("SendEmail");
inline const QByteArray Recipient = QByteArrayLiteral("Recipient");
inline const QByteArray SilentMode = QByteArrayLiteral("SilentMode");
} // namespace ReminderOptions

// Saved like every guarded list (with ".crc" and ".bkp"), but read straight from its file: the
// load appends, sends only the add events of each record and ignores the busy flags.
class TReminderList : public TTypedList<TReminder> {
public:
    // Reads to the end, or count records when count > 0. A record that fails is dropped and the
    // error passes on; the records before it stay. Answers how many were read.
    int LoadFromStream(TStream* stream, int count) override;
    // Opens path with other writers denied and reads all its records.
    void LoadFromFile(const QString& path) override;
};
