#pragma once
// The text of the main window's status bar: how many rows the open page lists of how many, and
// the reminder that is due next.

#include "model/unitReminder.h"
#include "platform/platformDateTime.h"

#include <QString>

// The enabled reminder with the earliest next time; null when none is due at all.
const TReminder* NextDueReminder(const TReminderList& reminders);
// "shown of total listed", then the next reminder (its text on one line and when it is due).
QString StatusBarText(int shown, int total, const TReminder* next, TDateTime now);
