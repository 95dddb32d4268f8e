/*
 * Builds the status bar's line from message templates: the listed count, and then, when some
 * reminder has a next time, its shortened text and when it is due.
 */
#include "ui/unitStatusText.h"

#include "app/unitMessages.h"
#include "ui/unitRemindersList.h"

using namespace Qt::StringLiterals;

const TReminder* NextDueReminder(const TReminderList& reminders)
{
    const TReminder* next = nullptr;
    for (int i = 0; i < reminders.Count(); ++i) {
        const TReminder* reminder = reminders.Item(i);
        // Null entries, disabled reminders and those whose NextDue is zero are never candidates.
        if (!reminder || reminder->Enabled == 0 || reminder->NextDue == 0) continue;
        // The comparison is strict, so when two reminders share the earliest time the one earlier
        // in the list wins.
        if (!next || reminder->NextDue < next->NextDue) next = reminder;
    }
    return next;
}

QString StatusBarText(int shown, int total, const TReminder* next, TDateTime now)
{
    QString text = FormatMessage(LoadMessage("msgStatusListed"_ba), {QString::number(shown), QString::number(total)});
    if (next) {
        // A long text would push the time out of sight.
        QString what = OneLineText(next->Text);
        // Text longer than 40 characters is cut to 39 plus an ellipsis, so 45 characters become
        // 40.
        if (what.size() > 40) what = what.left(39) + u'…';
        text += u"    "_s + FormatMessage(LoadMessage("msgStatusNextReminder"_ba),
                                         {what, ReminderDateText(next->NextDue, now)});
    }
    return text;
}
