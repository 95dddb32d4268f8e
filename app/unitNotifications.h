#pragma once
// What a due reminder or holiday participant looks like in the notification pop-up: caption,
// HTML body, action buttons, the remind-later menu as data, sound and close code; and the small
// text builders shown with it. The pop-up itself belongs to the user interface, reached through
// INotificationSink.

#include "model/unitHoliminder.h"
#include "model/unitReminder.h"
#include "platform/platformDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// The notification action codes; the remind-later codes (100 … 800) come on top.
enum TNotificationAction : qint32 {
    naMenu = 1,
    naComplete = 2,
    naEdit = 3,
    naDisable = 4,
    naDelete = 5,
    naHelp = 6,
    naHolidayComplete = 7,
    naHolidayCongratulate = 8,
    naHolidayHelp = 9,
};

// The three "|"-separated fields of a button's action text: code, image index, hint. A missing or
// non-numeric number reads as -1.
struct TActionSpec {
    qint32 Code = -1;
    qint32 ImageIndex = -1;
    QString Hint;

    static TActionSpec Parse(const QString& text);
};

// One item of the remind-later menu; an item with sub-items sends no code itself.
struct TDelayMenuItem {
    QByteArray Name; // the menu item's component name, such as "mnDelay10Min"
    QString Caption;
    qint32 Tag = 0; // the remind-later code
    bool Visible = true;
    bool SeparatorAfter = false;
    QList<TDelayMenuItem> Items;
};

struct TDelayMenu {
    QList<TDelayMenuItem> Items;

    // The item tagged tag, at any depth; null when none is.
    const TDelayMenuItem* FindByTag(qint32 tag) const;
    // Whether the item tagged tag can be chosen: it and every item above it are visible.
    bool IsOffered(qint32 tag) const;
    // The codes a user can choose, depth first: visible items without sub-items under visible items.
    QList<qint32> OfferedCodes() const;
};

// The remind-later menu with its built-in English captions.
TDelayMenu DefaultDelayMenu();

// Shows every item, then hides what does not fit the hour of now and the reminder's kind: from
// 14:00 the afternoon (170), from 16:00 the evening (180); for daily and weekday reminders
// tomorrow, after tomorrow, a week and a month (200, 300, 500, 800); for monthly ones a month.
void PrepareDelayMenu(TDelayMenu& menu, TDateTime now, qint32 kind);

// One record of a gathered showing: its text and its own buttons.
struct TNotificationLine {
    qint32 SourceId = -1;
    QString Html;
    QString MenuAction; // the remind-later button, shown only with a menu
    std::optional<TDelayMenu> Menu;
    std::array<QString, 2> Actions; // left to right; an empty action text hides its button
    qint32 CloseCode = 0;           // what closing the whole pop-up answers for this line
};

// The source ID of a gathered showing; no record has it (run-time IDs start at 1).
inline constexpr qint32 kGatheredSourceId = 0;

struct TNotification {
    qint32 SourceId = -1; // the ID of the reminder or participant shown
    QString Caption;
    std::array<QString, 5> Actions; // the buttons, left to right; an empty action text hides its button
    QString MenuAction;             // the drop-down button, shown only with a menu
    std::optional<TDelayMenu> Menu;
    QString Sound; // the reminder's sound settings in full (soundText); empty for holidays
    qint32 CloseCode = 0;
    QString Html;
    // A gathered showing lists its records here, each answered on its own; the pop-up closes
    // once every line is answered, and closing it answers each open line with its CloseCode.
    QList<TNotificationLine> Lines;
};

// What the pop-up answers when asked to show.
inline constexpr int kNotificationShown = 0;
inline constexpr int kNotificationBusy = 254;
// What the project's show operations answer for a null record.
inline constexpr int kNoRecordToShow = -501;

// The notification pop-up as the project sees it. The user interface implements it; its answers
// to the user's choices come back through TProject::HandleNotificationAction.
class INotificationSink {
public:
    virtual ~INotificationSink() = default;
    // No notification is shown.
    virtual bool IsFree() const = 0;
    // kNotificationShown, or kNotificationBusy (nothing changes) while another one is shown.
    virtual int ShowNotification(const TNotification& notification) = 0;
    // Closes the pop-up when it shows the record sourceId; a gathered showing drops that line
    // (closing once none is left) or, for kGatheredSourceId, closes.
    virtual void CloseNotification(qint32 sourceId) = 0;
};

// The notification of a due reminder; menu is the remind-later menu (none when null), prepared
// for now and the reminder's kind.
TNotification ReminderNotification(const TReminder& reminder, const TDelayMenu* menu, TDateTime now);
// The notification of a due holiday participant: before its day only "OK", from the day on
// "Congratulate..." and "OK".
TNotification HolidayNotification(const THoliminder& participant, TDateTime now);

// After the clock jumped forward: one showing titled "While you were away" with a line per due
// reminder (remind-later and OK) and per due participant (congratulate from its day on, and OK).
// The sound is the first reminder's that has one.
TNotification GatheredNotification(const QList<TReminder*>& reminders, const QList<THoliminder*>& holiminders,
                                   const TDelayMenu* menu, TDateTime now);

// "Today", "Tomorrow", "In 5 days", "3 days ago" …; days = the event's day minus today.
QString DayWord(int days);
// "1 person", "3 persons"; empty for 0 or less.
QString PersonCountText(int count);
// 1 Monday … 7 Sunday; empty for any other value.
QString WeekdayName(int day);
