#pragma once
// What the calendar export takes from the program around it: the events' texts in the user's
// language, and the countries whose holidays it writes unless told otherwise: the country chosen
// for the holiday list (stored with the list's filters), every country while that is "All countries".

#include "data/unitOptionsList.h"
#include "formats/unitCalendarEvents.h"
#include "model/unitHoliday.h"

#include <QList>
#include <QString>
#include <QStringList>

// The texts of the events, from the message table.
TCalendarTexts LoadCalendarTexts();

// The countries the calendar names, in the order of their first holiday.
QStringList CalendarCountries(const THolidayList& holidays);

// The holiday list's country items in English: "All countries" first, then the countries.
const QStringList& HolidayCountryItems();
// The fields of the stored "Filters" setting: the reminders filter | the country | the holidays
// period | the group filter (the rest of the value, bars included).
QList<QByteArray> StoredListFilters(const TStringList& settings);
// The stored item of the field of count items; -1 when there is none or it is out of range.
int StoredFilterItem(const QList<QByteArray>& fields, int field, int count);
// The stored country item, or the one for the interface language when none is stored.
int StoredHolidayCountry(const TStringList& settings, const QString& language);

// The export's countries when none are named: the holiday list's country, or every country of
// the calendar (known) for "All countries".
QStringList DefaultExportCountries(const TStringList& settings, const QString& language,
                                   const QStringList& known);
