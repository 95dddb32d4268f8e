#pragma once
// The readable source of the shipped holiday calendar: a UTF-8 text of tab-separated rows.
//
// Blank lines and lines starting with "#" are skipped. The first other line names the columns:
// ID, Title, Rule, Category, Countries, Sex and Hidden, in any order, optionally Note and Extra.
// Every following line is one holiday with exactly that many fields; fields are trimmed.

#include "model/unitHoliday.h"

#include <QString>
#include <QStringList>

// The country names the calendar uses, as the program's filters spell them.
const QStringList& CalendarCountries();

// Appends the source's holidays to list (Name = ID in decimal, Date 0). On the first error
// answers false with "path:line: what" in error and leaves list as it was.
bool ReadCalendarSource(const QString& path, THolidayList& list, QString& error);

// The same for a source already in memory; origin names it in error messages.
bool ParseCalendarSource(const QByteArray& source, const QString& origin, THolidayList& list, QString& error);
