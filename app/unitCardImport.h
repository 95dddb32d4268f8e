#pragma once
// Contact import from vCard files, through the same merge as the delimited-text import, and the
// choice between the two readers by the file's content.

#include "app/unitContactImport.h"
#include "model/unitHoliday.h"
#include "model/unitIdentity.h"

#include <QByteArray>
#include <QLocale>

struct TContactFileCounts {
    TImportCounts Persons;
    bool VCard = false;           // the file was read as vCard
    int BirthdaysWithoutYear = 0; // month and day only: kept with the year unknown
    int BirthdaysUnreadable = 0;  // BDAY as text, or a date that does not parse
    // Dated anniversaries the calendar has no private holiday for; those without a year or
    // unreadable are listed in Persons.NotTaken, as are the unreadable birthdays.
    int AnniversariesNotTaken = 0;
    int DamagedCards = 0;         // a card without its END
};

// The key of the private holiday "Wedding Anniversary" of the calendar; empty when it has none.
QByteArray WeddingAnniversaryKey(const THolidayList& holidays);

// Merges the cards of a vCard file into persons: a card matches the person imported from a card
// of the same UID, else a person of its display name. The anniversary becomes the private date
// of the holiday anniversaryKey names (not taken when that key is empty).
TContactFileCounts ImportCards(TIdentityList& persons, const QByteArray& fileBytes,
                               const QByteArray& anniversaryKey);

// A vCard file through ImportCards, anything else through the delimited-text import.
TContactFileCounts ImportContactFile(TIdentityList& persons, const QByteArray& fileBytes,
                                     const QByteArray& anniversaryKey,
                                     const QLocale& locale = QLocale::system());
