#pragma once
// A person as a vCard and back. Reading takes what a person can hold; writing starts from the
// card the person came from, when there is one, and replaces only the properties a person holds,
// so the card's other properties survive unchanged.

#include "formats/unitVCard.h"
#include "model/unitIdentity.h"
#include "platform/platformDateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A date as vCard writes it: 19800517, 1980-05-17, --0214, --02-14, a time after a "T" ignored.
// Year 0 when the card gives month and day only.
struct TVCardDate {
    int Year = 0;
    int Month = 0;
    int Day = 0;

    bool isValid() const { return Month > 0; }
    bool hasYear() const { return Year > 0; }
};
// Invalid for anything else (text, a day alone, a date outside the calendar).
TVCardDate ParseVCardDate(const QString& text);

// What became of a card's date. A birthday without a year is taken with its year unknown
// (YearUnknownBirthday); an anniversary without one is not.
enum class TCardDateState { None, Taken, WithoutYear, Unreadable };

// What a card tells about a person.
struct TCardPerson {
    QString Name;           // FN, else N's given, additional and family names
    TDateTime Birthday = 0; // 0: none taken; month and day in kYearUnknownYear when WithoutYear
    TCardDateState BirthdayState = TCardDateState::None;
    TVCardDate BirthdayDate; // as read, also when it has no year
    QString BirthdayText;    // the BDAY value as written
    qint32 Sex = psUnknown;  // GENDER, X-GENDER or X-WAB-GENDER
    QString Email;           // the preferred EMAIL, else the first
    QStringList Groups;      // CATEGORIES
    TDateTime Anniversary = 0; // ANNIVERSARY, else X-ANNIVERSARY
    TCardDateState AnniversaryState = TCardDateState::None;
    QByteArray AnniversaryProperty; // ANNIVERSARY or X-ANNIVERSARY, when the card has one
    QString AnniversaryText;
    QString Uid;
};
TCardPerson PersonFromCard(const TVCard& card);

// The person's Extra key that keeps the UID of the card the person was imported from.
inline const QByteArray kCardUidKey = QByteArrayLiteral("VCardUID");

// The card of person: base's properties with FN, BDAY, EMAIL, CATEGORIES, GENDER, the anniversary
// and UID set from the person (those whose value is unchanged stay as they were read); the anniversary
// is the person's private date under anniversaryKey. Without a base, a new 4.0 card whose UID is
// the one kept in Extra, else one made from the person's key.
TVCard CardFromPerson(const TIdentity& person, const QByteArray& anniversaryKey, const TVCard* base = nullptr);

// The stable UID of a person's new card: a name-based UUID of the person's key.
QString PersonCardUid(const TIdentity& person);

// What only Pelora knows of a person, kept on its card in X-PELORA- properties so that a second
// Pelora syncing the same address book gets it back. Each Has… says the card holds that property:
// a card made by another program has none, and the person then keeps its own values.
struct TPeloraCardFields {
    bool HasKey = false;
    QByteArray Key; // X-PELORA-KEY: the person's record key
    bool HasHolidays = false;
    QByteArray Holidays; // X-PELORA-HOLIDAYS: the option-list text of the holidays to congratulate on
    bool HasPrivateDates = false;
    QByteArray PrivateDates; // X-PELORA-PRIVATE-DATES: the private holidays with their dates
    bool HasOptions = false;
    QByteArray Options; // X-PELORA-OPTIONS: Extra without what the card holds otherwise
    bool HasStatusIcons = false;
    QByteArray StatusIcons; // X-PELORA-STATUS-ICONS
};
TPeloraCardFields PeloraFieldsFromCard(const TVCard& card);

// The person's Extra without the entries the card holds in its own properties (the groups as
// CATEGORIES, the card's UID as UID).
QByteArray PersonOptionsForCard(const TIdentity& person);

// Sets the card's X-PELORA- properties from the person; one whose value is unchanged keeps its lines.
void WritePeloraFields(TVCard& card, const TIdentity& person);
