#pragma once
// Turns the birthdays and private dates of the persons and the calendar's holidays of the next
// 31 days into holiday participants, keeping the ones that still match (and so their reminder
// state). Records join and leave the participant list through its ordinary Add and Delete, so its
// subscribers hear of each.

#include "model/unitHoliday.h"
#include "model/unitHoliminder.h"
#include "model/unitIdentity.h"
#include "platform/platformDateTime.h"

#include <QByteArray>
#include <QString>

// How many days ahead occurrences are collected.
inline constexpr int kHoliminderWindowDays = 31;
// How many days before its date a new occurrence comes due.
inline constexpr int kHoliminderNoticeDays = 3;

// The day of the later of (date - 3 days) and now, at 00:00.
TDateTime NewNotifyAt(TDateTime date, TDateTime now);

// The next anniversary of date as seen at now: this year's (the day cut to the month's end),
// or next year's when that day has passed; with date's time of day.
TDateTime NextAnniversary(TDateTime date, TDateTime now);

// The whole rebuild. Does nothing and answers false while the persons are in a bulk update.
// Errors of the clean-up are passed by; later ones propagate.
bool RebuildHoliminders(THoliminderList& holiminders, const TIdentityList& persons,
                        const THolidayList& holidays, TDateTime now);

// The part for birthdays (key "1", title "Birthday") or for one private holiday (its key and
// title): one participant per distinct day of the persons' next anniversaries in the window.
void CollectPrivateHoliminders(THoliminderList& holiminders, const TIdentityList& persons,
                               const QByteArray& key, const QString& title, TDateTime now);
