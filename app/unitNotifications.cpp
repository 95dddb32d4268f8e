/*
 * Builds the data the notification pop-up shows for one due reminder, one holiday participant, or
 * a gathered list of both. Every visible text comes from LoadMessage, so it follows the current
 * language. The remind-later menu is a tree of TDelayMenuItem, and the helpers walk it recursively
 * to find, test, list, show or hide items by tag. PrepareDelayMenu first makes every item visible
 * and then hides by hour and reminder kind, so a menu prepared before keeps no stale hidden items.
 * Each notification and each line prepares its own copy of the caller's menu, leaving the caller's
 * untouched.
 */
#include "app/unitNotifications.h"

#include "app/unitMessages.h"
#include "app/unitScheduler.h"

using namespace Qt::StringLiterals;

namespace {

// Empty or non-numeric text fails toInt and reads as -1.
int numberOrMinusOne(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : -1;
}

TDelayMenuItem item(const char* name, const QString& caption, qint32 tag, QList<TDelayMenuItem> items = {})
{
    TDelayMenuItem result;
    result.Name = name;
    result.Caption = caption;
    result.Tag = tag;
    result.Items = std::move(items);
    return result;
}

TDelayMenuItem separatedItem(TDelayMenuItem base)
{
    base.SeparatorAfter = true;
    return base;
}

// The search is depth-first with an item tested before its sub-items, and it ignores Visible. The
// first match in that order wins.
const TDelayMenuItem* findIn(const QList<TDelayMenuItem>& items, qint32 tag)
{
    for (const TDelayMenuItem& entry : items) {
        if (entry.Tag == tag) return &entry;
        if (const TDelayMenuItem* found = findIn(entry.Items, tag)) return found;
    }
    return nullptr;
}

// A hidden item hides its whole subtree: a visible sub-item under a hidden parent is not offered.
bool offeredIn(const QList<TDelayMenuItem>& items, qint32 tag)
{
    for (const TDelayMenuItem& entry : items) {
        if (!entry.Visible) continue;
        if (entry.Tag == tag || offeredIn(entry.Items, tag)) return true;
    }
    return false;
}

// Only items without sub-items contribute codes. A visible "Tomorrow" adds its four sub-items'
// codes, never its own tag.
void collectOffered(const QList<TDelayMenuItem>& items, QList<qint32>& codes)
{
    for (const TDelayMenuItem& entry : items) {
        if (!entry.Visible) continue;
        if (entry.Items.isEmpty())
            codes.append(entry.Tag);
        else
            collectOffered(entry.Items, codes);
    }
}

void showAll(QList<TDelayMenuItem>& items)
{
    for (TDelayMenuItem& entry : items) {
        entry.Visible = true;
        showAll(entry.Items);
    }
}

// The walk continues below a match, so every item carrying the tag is hidden at any depth. In the
// default menu dcAfternoon tags only the top-level "Afternoon"; the sub-items use their own tags,
// such as dcTomorrowAfternoon.
void hideTagged(QList<TDelayMenuItem>& items, qint32 tag)
{
    for (TDelayMenuItem& entry : items) {
        if (entry.Tag == tag) entry.Visible = false;
        hideTagged(entry.Items, tag);
    }
}

} // namespace

// Fields are split on "|", and the hint takes everything from the third field on. For example,
// "12|3|Open|now" gives Code 12, ImageIndex 3 and Hint "Open|now". "abc" gives -1, -1 and an empty
// hint.
TActionSpec TActionSpec::Parse(const QString& text)
{
    TActionSpec action;
    if (text.isEmpty()) return action;
    action.Code = numberOrMinusOne(text.section(u'|', 0, 0));
    action.ImageIndex = numberOrMinusOne(text.section(u'|', 1, 1));
    action.Hint = text.section(u'|', 2);
    return action;
}

const TDelayMenuItem* TDelayMenu::FindByTag(qint32 tag) const
{
    return findIn(Items, tag);
}

bool TDelayMenu::IsOffered(qint32 tag) const
{
    return offeredIn(Items, tag);
}

QList<qint32> TDelayMenu::OfferedCodes() const
{
    QList<qint32> codes;
    collectOffered(Items, codes);
    return codes;
}

TDelayMenu DefaultDelayMenu()
{
    TDelayMenu menu;
    // "Tomorrow" and "After tomorrow" carry sub-items, so they send no code themselves. In each of
    // them a separator follows the "Same time" item.
    menu.Items = {
        item("mnDelayLater", u"Later"_s, dcLater),
        item("mnDelay10Min", u"In 10 minutes"_s, dc10Minutes),
        item("mnDelay30Min", u"In 30 minutes"_s, dc30Minutes),
        item("mnDelayHour", u"In an hour"_s, dcHour),
        item("mnDelayAfternoon", u"Afternoon"_s, dcAfternoon),
        item("mnDelayEvening", u"In the evening"_s, dcEvening),
        item("mnDelayTomorrow", u"Tomorrow"_s, dcTomorrow,
             {separatedItem(item("mnDelayTSameTime", u"Same time"_s, dcTomorrowSameTime)),
              item("mnDelayTMorning", u"In the morning"_s, dcTomorrowMorning),
              item("mnDelayTAfternoon", u"Afternoon"_s, dcTomorrowAfternoon),
              item("mnDelayTEvening", u"In the evening"_s, dcTomorrowEvening)}),
        item("mnDelayATomorrow", u"After tomorrow"_s, dcAfterTomorrow,
             {separatedItem(item("mnDelayATSameTime", u"Same time"_s, dcAfterTomorrowSameTime)),
              item("mnDelayATMorning", u"In the morning"_s, dcAfterTomorrowMorning),
              item("mnDelayATAfternoon", u"Afternoon"_s, dcAfterTomorrowAfternoon),
              item("mnDelayATEvening", u"In the evening"_s, dcAfterTomorrowEvening)}),
        item("mnDelayWeek", u"In a week"_s, dcWeek),
        item("mnDelayMonth", u"In a month"_s, dcMonth),
    };
    return menu;
}

void PrepareDelayMenu(TDelayMenu& menu, TDateTime now, qint32 kind)
{
    showAll(menu.Items);
    int hour = 0, minute = 0, second = 0, msec = 0;
    DateTime::DecodeTime(now, hour, minute, second, msec);
    // Only the hour of now counts. At 15:30 the afternoon item is hidden while the evening item
    // still shows; from 16:00 both are hidden.
    if (hour >= 14) hideTagged(menu.Items, dcAfternoon);
    if (hour >= 16) hideTagged(menu.Items, dcEvening);
    // Any other kind keeps every top-level choice.
    if (kind == rkDaily || kind == rkDaysOfWeek) {
        for (qint32 tag : {dcTomorrow, dcAfterTomorrow, dcWeek, dcMonth})
            hideTagged(menu.Items, tag);
    } else if (kind == rkMonthly) {
        hideTagged(menu.Items, dcMonth);
    }
}

TNotification ReminderNotification(const TReminder& reminder, const TDelayMenu* menu, TDateTime now)
{
    TNotification notification;
    notification.SourceId = reminder.ID;
    notification.Caption = LoadMessage("msgReminder"_ba);
    // Only slots 0 to 2 are filled; slots 3 and 4 stay empty, so their buttons are hidden.
    notification.Actions[0] = LoadMessage("msgActionComplete"_ba);
    notification.Actions[1] = LoadMessage("msgActionEdit"_ba);
    notification.Actions[2] = LoadMessage("msgActionDelete"_ba);
    notification.MenuAction = LoadMessage("msgActionMenu"_ba);
    if (menu) {
        notification.Menu = *menu;
        // The copy is prepared, not the caller's menu.
        PrepareDelayMenu(*notification.Menu, now, reminder.Kind);
    }
    notification.Sound = reminder.soundText();
    notification.CloseCode = naComplete;
    // The text is the user's own and goes in as it is, markup included.
    notification.Html = u"<font size=+1>"_s + reminder.Text + u"</font>"_s;
    return notification;
}

TNotification HolidayNotification(const THoliminder& participant, TDateTime now)
{
    // Both sides are cut to their dates, so the difference counts calendar days. A participant
    // dated tomorrow at 23:00, seen today at 09:00, gives 1.
    const TDateTime today = DateTime::DateOf(now);
    const TDateTime day = DateTime::DateOf(participant.Date);
    TNotification notification;
    notification.SourceId = participant.ID;
    notification.Caption = LoadMessage("msgHoliday"_ba);
    notification.CloseCode = naHolidayComplete;
    notification.Html =
        u"<font size=2><center>%1:</center></font><font size=3><center><b>%2</b></center></font>"
        u"<br><font size=2><center>%3</center><font><font size=2><center><b>%4</b></center></font>"_s.arg(
            DayWord(static_cast<int>(day - today)), participant.Title, LoadMessage("msgDontForget"_ba),
            participant.Names);
    // Before the day only slot 0 is set. From the day on, congratulating takes slot 0 and the
    // completing action moves to slot 1.
    if (today < day) {
        notification.Actions[0] = LoadMessage("msgActionHolComplete"_ba);
    } else {
        notification.Actions[0] = LoadMessage("msgActionHolCongrat"_ba);
        notification.Actions[1] = LoadMessage("msgActionHolComplete"_ba);
    }
    return notification;
}

namespace {

// "08:00" for today, else "Yesterday, 22:30" and the like.
QString dueText(TDateTime due, TDateTime now)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    DateTime::DecodeTime(due, hour, minute, second, msec);
    const QString time = u"%1:%2"_s.arg(hour, 2, 10, QChar(u'0')).arg(minute, 2, 10, QChar(u'0'));
    // Dates, not times, decide the day word. A time due at 23:59 yesterday, seen at 00:01, gives
    // -1.
    const int days = static_cast<int>(DateTime::DateOf(due) - DateTime::DateOf(now));
    return days == 0 ? time : DayWord(days) + u", "_s + time;
}

} // namespace

TNotification GatheredNotification(const QList<TReminder*>& reminders, const QList<THoliminder*>& holiminders,
                                   const TDelayMenu* menu, TDateTime now)
{
    TNotification notification;
    // The showing as a whole has the gathered ID; each line carries its record's own ID.
    notification.SourceId = kGatheredSourceId;
    notification.Caption = LoadMessage("msgWhileAway"_ba);
    for (const TReminder* reminder : reminders) {
        // Null entries are skipped without leaving a line.
        if (!reminder) continue;
        TNotificationLine line;
        line.SourceId = reminder->ID;
        // The text is the user's own and goes in as it is, markup included.
        line.Html = u"<b>%1</b> "_s.arg(dueText(reminder->NextDue, now)) + reminder->Text;
        if (menu) {
            line.Menu = *menu;
            PrepareDelayMenu(*line.Menu, now, reminder->Kind);
            line.MenuAction = LoadMessage("msgActionMenu"_ba);
        }
        // Slot 0 stays empty for reminder lines, so only the remind-later button and this one
        // show.
        line.Actions[1] = LoadMessage("msgActionComplete"_ba);
        line.CloseCode = naComplete;
        // The first reminder whose sound is enabled sets the sound, and later ones never replace
        // it. The sound stays empty when none is enabled.
        if (notification.Sound.isEmpty() && TReminderSound::fromText(reminder->soundText()).enabled)
            notification.Sound = reminder->soundText();
        notification.Lines.append(std::move(line));
    }
    const TDateTime today = DateTime::DateOf(now);
    for (const THoliminder* participant : holiminders) {
        if (!participant) continue;
        const TDateTime day = DateTime::DateOf(participant->Date);
        TNotificationLine line;
        line.SourceId = participant->ID;
        line.Html = u"<b>%1:</b> %2 \u2014 %3"_s.arg(DayWord(static_cast<int>(day - today)), participant->Title,
                                                    participant->Names);
        // This is the same day rule as HolidayNotification, but the completing action always sits
        // in slot 1 here.
        if (!(today < day)) line.Actions[0] = LoadMessage("msgActionHolCongrat"_ba);
        line.Actions[1] = LoadMessage("msgActionHolComplete"_ba);
        line.CloseCode = naHolidayComplete;
        notification.Lines.append(std::move(line));
    }
    return notification;
}

QString DayWord(int days)
{
    switch (days) {
    case 0:
        return LoadMessage("msgToday"_ba);
    case 1:
        return LoadMessage("msgTomorrow"_ba);
    case 2:
        return LoadMessage("msgAfterTomorrow"_ba);
    case -1:
        return LoadMessage("msgYesterday"_ba);
    case -2:
        return LoadMessage("msgBeforeYesterday"_ba);
    default:
        break;
    }
    // The magnitude is taken as qint64, so negating the most negative int cannot overflow.
    const qint64 magnitude = days < 0 ? -static_cast<qint64>(days) : days;
    const QString unit =
        LoadMessage(QByteArray::number(magnitude).endsWith('1') ? "msgDay"_ba : "msgDays"_ba);
    if (days > 0) return u"%1 %2 %3"_s.arg(LoadMessage("msgDaysIn"_ba), QString::number(days), unit);
    return u"%1 %2 %3"_s.arg(QString::number(magnitude), unit, LoadMessage("msgDaysAgo"_ba));
}

QString PersonCountText(int count)
{
    if (count <= 0) return {};
    // Only exactly 1 takes the singular; unlike DayWord, 21 gives "msgPersons".
    return QString::number(count) + u' ' + LoadMessage(count == 1 ? "msgPerson"_ba : "msgPersons"_ba);
}

QString WeekdayName(int day)
{
    static const char* const keys[] = {"dayMonday", "dayTuesday",  "dayWednesday", "dayThursday",
                                       "dayFriday", "daySaturday", "daySunday"};
    if (day < 1 || day > 7) return {};
    // Day 1 maps to the first key, so keys run Monday to Sunday.
    return LoadMessage(QByteArray(keys[day - 1]));
}
