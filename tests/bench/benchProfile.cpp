/*
 * Writes people.dat and then reminders.dat into folder, creating it first, from records built from
 * their index alone, so the same counts always give the same files. Persons cycle through the five
 * group strings, leave every tenth birthday at 0, and get holidays on every fifth and private
 * dates on every seventh; reminder kinds cycle through 0 to 4.
 */
#include "benchProfile.h"

#include "model/unitIdentity.h"
#include "model/unitReminder.h"

#include <QDir>

void WriteBenchProfile(const QString& folder, int personCount, int reminderCount)
{
    QDir().mkpath(folder);
    static const char16_t* const kGroups[] = {u"Friends, Work", u"Family", u"Work", u"", u"Choir, Family"};
    TIdentityList persons;
    persons.KeepBackup = true;
    for (int i = 0; i < personCount; ++i) {
        auto* person = new TIdentity;
        person->ID = i + 1;
        person->Name = QByteArray::number(0x930f0000 + i, 16);
        person->DisplayName = QStringLiteral("Person %1").arg(i);
        person->Sex = i % 2;
        // Days stop at 28 so every month accepts them: i = 13 gives 1963-02-14.
        person->Birthday = i % 10 == 0 ? 0 : DateTime::EncodeDate(1950 + i % 50, 1 + i % 12, 1 + i % 28);
        if (i % 5 == 0) person->Holidays = "3=+\r\n5=+\r\n";
        if (i % 7 == 0) person->PrivateDates = "140=+|" + QByteArray::number(40000 + i % 365) + "\r\n";
        person->Email = "person" + QByteArray::number(i) + "@example.org";
        person->Groups = QString::fromUtf16(kGroups[i % 5]);
        persons.Add(person);
    }
    persons.SaveToFile(folder + QStringLiteral("/people.dat"));
    TReminderList reminders;
    reminders.KeepBackup = true;
    for (int i = 0; i < reminderCount; ++i) {
        auto* reminder = new TReminder;
        reminder->ID = i + 1;
        reminder->Name = "r" + QByteArray::number(i);
        reminder->Text = QStringLiteral("Reminder %1").arg(i);
        reminder->Kind = i % 5;
        reminder->Days = "135";
        reminder->Enabled = 1;
        // Start lies 1 to 300 past kBenchNow, and NextDue copies it.
        reminder->Start = kBenchNow + 1 + i % 300;
        reminder->NextDue = reminder->Start;
        reminder->Sound = "1|1|10|";
        reminders.Add(reminder);
    }
    reminders.SaveToFile(folder + QStringLiteral("/reminders.dat"));
}
