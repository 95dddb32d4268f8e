/*
 * Shows the project's reminders in the window's reminder list. TRemindersModel turns each reminder
 * into three columns (one-line text with a check box, next due date and time, icon letters), along
 * with sort keys, search text and the combo's filter. TRemindersList connects that model, the list
 * view, the icon delegate, the actions and the menu to the project's reminder list, whose events
 * pass through onRemindersEvent until Detach stops them. Attach belongs after the load: it shows
 * the rows and applies the filter once.
 */
#include "ui/unitRemindersList.h"

#include "app/unitMessages.h"
#include "app/unitProject.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitIconCellDelegate.h"
#include "ui/unitImages.h"
#include "ui/unitListConventions.h"
#include "ui/unitRecordTable.h"

#include <QAction>
#include <QComboBox>
#include <QLocale>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

// At most four letters are made (kind, sound mark, L, E), so the fifth is always padding.
constexpr int kIconLetters = 5;

// The system's long time format without the time zone, which the desktop's own clocks leave out.
QString longTimeFormat()
{
    // Built once on first use: a later change of the system's time format isn't seen.
    static const QString format = [] {
        const QString system = QLocale::system().timeFormat(QLocale::LongFormat);
        // Drop each run of "t" with the spaces before it.
        QString text;
        for (const QChar c : system) {
            if (c != u't') {
                text += c;
                continue;
            }
            // Every t is dropped, and at the first of a run the spaces before it go too, so
            // "h:mm:ss AP t" becomes "h:mm:ss AP".
            while (!text.isEmpty() && text.back().isSpace())
                text.chop(1);
        }
        // A leading run of t leaves a leading space ("t HH:mm" gives " HH:mm"), which trimming
        // removes.
        return text.trimmed();
    }();
    return format;
}

} // namespace

// Line feeds are dropped, and each run of carriage returns becomes one space, never at the start:
// "a\r\nb" gives "a b", "\r\nb" gives "b", and "a\nb" gives "ab".
QString OneLineText(const QString& text)
{
    QString line;
    line.reserve(text.size());
    bool inBreak = false;
    for (const QChar c : text) {
        if (c == u'\n') continue;
        if (c == u'\r') {
            inBreak = true;
            continue;
        }
        if (inBreak && !line.isEmpty()) line += u' ';
        inBreak = false;
        line += c;
    }
    // A break at the end still leaves a trailing space: "a\r\n" gives "a ".
    if (inBreak && !line.isEmpty()) line += u' ';
    return line;
}

QString ReminderDateText(TDateTime nextDue, TDateTime now)
{
    if (nextDue == 0) return {};
    const QLocale locale = QLocale::system();
    const QDateTime moment = DateTime::ToQDateTime(nextDue);
    const QString time = locale.toString(moment.time(), longTimeFormat());
    // A reminder due today shows only its time; any other day shows the short date, a space and
    // the time.
    if (DateTime::DateOf(nextDue) == DateTime::DateOf(now)) return time;
    return locale.toString(moment.date(), QLocale::ShortFormat) + u' ' + time;
}

QByteArray ReminderIconLetters(const TReminder& reminder)
{
    static constexpr char kKinds[] = {'o', 'd', 'w', 'm', 'y'};
    QByteArray letters;
    // The kind picks its letter by position in kKinds; a kind outside once to yearly adds no
    // letter.
    if (reminder.Kind >= rkOnce && reminder.Kind <= rkYearly) letters += kKinds[reminder.Kind];
    const bool launch = reminder.optionFlag(ReminderOptions::EnableLaunch);
    const bool email = reminder.optionFlag(ReminderOptions::SendEmail);
    const QList<QByteArray> sound = reminder.Sound.text().split('|');
    // Silent mode counts only when launch or email is on. Otherwise a sound text starting with 1
    // gives S, or R when its second field is "0": "1|0" gives R, while "1|3" and plain "1" give S.
    if (reminder.optionFlag(ReminderOptions::SilentMode) && (launch || email))
        letters += 's';
    else if (reminder.Sound.text().startsWith('1'))
        letters += sound.value(1) != "0" ? 'S' : 'R';
    if (launch) letters += 'L';
    if (email) letters += 'E';
    // Padded with spaces or cut to five letters. A weekly reminder with sound "1|2" and email
    // gives "wSE  ".
    return letters.leftJustified(kIconLetters, ' ', true);
}

QString ReminderIconHint(const TReminder& reminder, char letter)
{
    switch (letter) {
    case 'o': return LoadMessage("msgRemindOnce"_ba);
    case 'd': return LoadMessage("msgRemindDaily"_ba);
    case 'w': {
        static const char* const kDays[] = {"dayMonday", "dayTuesday", "dayWednesday", "dayThursday",
                                            "dayFriday", "daySaturday", "daySunday"};
        QStringList names;
        // The digits 1 to 7 in Days stand for Monday to Sunday: "135" lists Monday, Wednesday and
        // Friday.
        for (int day = 1; day <= 7; ++day)
            if (reminder.Days.text().contains(char('0' + day))) names.append(LoadMessage(QByteArray(kDays[day - 1])));
        QString hint = LoadMessage("msgRemindDaysOfWeek"_ba);
        // Only the first %s is replaced; a message without one is shown as it is.
        const qsizetype at = hint.indexOf(u"%s"_s);
        if (at >= 0) hint.replace(at, 2, names.join(u", "_s));
        return hint;
    }
    case 'm': return LoadMessage("msgRemindMonthly"_ba);
    case 'y': return LoadMessage("msgRemindYear"_ba);
    case 's': return LoadMessage("msgSilentMode"_ba);
    case 'S': return LoadMessage("msgPlaySound"_ba);
    case 'R': return LoadMessage("msgPlaySoundInfinite"_ba);
    case 'L': return LoadMessage("msgLaunchApp"_ba);
    case 'E': return LoadMessage("msgSendEmail"_ba);
    default: return {};
    }
}

bool ReminderPassesFilter(const TReminder& reminder, int filter, TDateTime today)
{
    const TDateTime day = DateTime::DateOf(reminder.NextDue);
    switch (filter) {
    // today is a date, and the due moment is cut to its date before comparing. With today at
    // 45000, a reminder due on 45006 passes the week filter and one due on 45007 doesn't.
    case rfToday: return day == today;
    // Only the upper bound: past reminders and those never due are listed too.
    case rfWeek: return day < today + 7;
    case rfMonth: return day < today + 31;
    // Active means enabled and having a due time; any other filter value lets every reminder
    // through.
    case rfActive: return reminder.Enabled != 0 && reminder.NextDue != 0;
    default: return true;
    }
}

TRemindersModel::TRemindersModel(TReminderList& reminders, QObject* parent)
    : TRecordListModel(reminders,
                       {{u"Reminder text "_s, 485, Qt::AlignLeft, TSortKind::Text, true},
                        {u"Date"_s, 120, Qt::AlignRight, TSortKind::NonZero, true,
                         DateColumnSamples([](TDateTime nextDue) { return ReminderDateText(nextDue, 0); })},
                        {QString(), 96, Qt::AlignLeft, TSortKind::None, false}},
                       parent)
{
}

QVariant TRemindersModel::CellData(const TNamedObject& record, int column, int role) const
{
    const auto& reminder = static_cast<const TReminder&>(record);
    switch (role) {
    case Qt::DisplayRole:
        // Line breaks in the text are collapsed so each row stays one line.
        if (column == ColumnText) return OneLineText(reminder.Text);
        // Computed against the current moment on each request, so whether the date part appears
        // depends on when the cell is asked.
        if (column == ColumnDate) return ReminderDateText(reminder.NextDue, Clock::Now());
        return {};
    case Qt::CheckStateRole:
        // The check state gives the text column its box, which reflects Enabled.
        if (column == ColumnText) return reminder.Enabled != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case RecordIconsRole:
        // The letters are made from the reminder each time; StatusIcons, which the hints read, is
        // filled only through setting this role.
        if (column == ColumnIcons) return ReminderIconLetters(reminder);
        return {};
    default:
        return {};
    }
}

bool TRemindersModel::SetCellData(TNamedObject& record, int column, const QVariant& value, int role)
{
    auto& reminder = static_cast<TReminder&>(record);
    if (role == RecordIconsRole && column == ColumnIcons) {
        // Stored at five letters, the same width ReminderIconLetters produces.
        reminder.StatusIcons = value.toByteArray().leftJustified(kIconLetters, ' ', true);
        return true;
    }
    if (role == Qt::CheckStateRole && column == ColumnText) {
        // A click on the box: the list hears the change, the project saves it.
        reminder.Enabled = value.toInt() == Qt::Checked ? 1 : 0;
        // Returns true after the notice, so the model takes the change as done.
        List().Notify(&reminder, leChanged);
        return true;
    }
    return false;
}

QByteArray TRemindersModel::SortText(const TNamedObject& record, int) const
{
    // Only the text column sorts by text, so the column is not looked at.
    return AnsiSortText(static_cast<const TReminder&>(record).Text);
}

double TRemindersModel::SortNumber(const TNamedObject& record, int) const
{
    // Only the date column sorts by number; its NonZero kind puts reminders never due (0) last.
    return static_cast<const TReminder&>(record).NextDue;
}

QString TRemindersModel::SearchText(const TNamedObject& record) const
{
    const auto& reminder = static_cast<const TReminder&>(record);
    // The search matches the start date in short form, not the next due moment the Date column
    // shows.
    return AnsiLowerText(reminder.Text) + u'\n' + ShortDateText(reminder.Start).toLower();
}

bool TRemindersModel::Accepts(const TNamedObject& record, const QStringList&) const
{
    // The terms aren't read: the stored filter index and day decide alone.
    return ReminderPassesFilter(static_cast<const TReminder&>(record), mFilter, mToday);
}

TRemindersList::TRemindersList(TProject& project, const TRemindersWidgets& widgets, QObject* parent)
    : TRecordList(parent), mProject(project), mWidgets(widgets), mModel(project.Reminders, this),
      mListView(widgets.View, &mModel, false, this)
{
    // Draws each letter of the icon column as the matching icon; a space or any unknown letter
    // draws nothing.
    mDelegate = new TIconCellDelegate({TRemindersModel::ColumnIcons}, [](char letter) {
        switch (letter) {
        case 'o': return ActionIcon(u"clock_24"_s);
        case 'd': return ActionIcon(u"clock_refresh_24"_s);
        case 'w': return ActionIcon(u"clock_ok_24"_s);
        case 'm': return ActionIcon(u"calendar_refresh_24"_s);
        case 'y': return ActionIcon(u"calendar_favorites_24"_s);
        case 's': return ActionIcon(u"music_close_24"_s);
        case 'S': return ActionIcon(u"music_24"_s);
        case 'R': return ActionIcon(u"music_refresh_24"_s);
        case 'L': return ActionIcon(u"window_24"_s);
        case 'E': return ActionIcon(u"mail_24"_s);
        default: return QIcon();
        }
    }, this);
    widgets.View->setItemDelegate(mDelegate);
    widgets.View->setAccessibleName(u"Reminders"_s);
    widgets.Filter->setAccessibleName(u"Reminders filter"_s);
    // The reminder list's events reach the model only through onRemindersEvent.
    mProject.Reminders.Subscribe(this, [this](TNamedObject* record, int event) {
        return onRemindersEvent(record, event);
    });

    connect(widgets.Add, &QAction::triggered, this, &TRemindersList::Add);
    connect(widgets.Edit, &QAction::triggered, this, &TRemindersList::Edit);
    connect(widgets.Delete, &QAction::triggered, this, &TRemindersList::Remove);
    // Enter and double-click edit the selected reminder; the Delete key removes it.
    mListView.SetRowActions(widgets.Edit, widgets.Delete);
    connect(&mListView, &TRecordListView::selectionChanged, this, &TRecordList::selectionChanged);
    // A new choice in the combo is applied at once, and filterChanged lets the window store it.
    connect(widgets.Filter, &QComboBox::currentIndexChanged, this, [this] {
        ApplyFilter();
        emit filterChanged();
    });

    pmReminders = new QMenu(widgets.View);
    pmReminders->setObjectName(u"pmReminders"_s);
    pmReminders->addAction(widgets.Add);
    pmReminders->addSeparator();
    pmReminders->addAction(widgets.Edit);
    pmReminders->setDefaultAction(widgets.Edit);
    pmReminders->addAction(widgets.Delete);
    connect(pmReminders, &QMenu::aboutToShow, this, &TRecordList::menuOpening);
    mListView.SetContextMenu(pmReminders);
}

TRemindersList::~TRemindersList()
{
    // Detach is guarded by mEnding, so a call here after an earlier Detach does nothing.
    Detach();
}

void TRemindersList::SetCheckImages(const TImageList* images)
{
    mDelegate->SetCheckImages(images);
    // Cells already drawn are repainted with the new images.
    mWidgets.View->viewport()->update();
}

void TRemindersList::UseConventions(TListConventions& conventions)
{
    conventions.SetIconColumns(mWidgets.View, {TRemindersModel::ColumnIcons},
                               [this](const QModelIndex& index, int icon) -> QString {
                                   const auto* reminder = static_cast<const TReminder*>(mListView.RecordAt(index));
                                   // An icon position beyond the stored letters, or a row without
                                   // a record, gives no hint.
                                   if (!reminder || icon < 0 || icon >= reminder->StatusIcons.size()) return {};
                                   return ReminderIconHint(*reminder, reminder->StatusIcons.text().at(icon));
                               });
    // The check box takes its room from the text column.
    conventions.SetTextReserve(mWidgets.View, TRemindersModel::ColumnText, 20);
}

void TRemindersList::Attach()
{
    // The view is attached first, so the filter then runs over the loaded rows in one pass.
    mListView.Attach();
    ApplyFilter();
}

void TRemindersList::Detach()
{
    // Once ending, every later list event is ignored, and the model no longer holds the records.
    if (mEnding) return;
    mEnding = true;
    mModel.Detach();
}

TReminder* TRemindersList::SelectedReminder() const
{
    return static_cast<TReminder*>(mListView.FirstSelected());
}

quint8 TRemindersList::onRemindersEvent(TNamedObject* record, int event)
{
    // After Detach the records may be about to be freed, so the model must not touch them.
    if (mEnding) return eaContinue;
    const bool updating = mProject.Reminders.IsUpdating();
    switch (event) {
    case leAdded:
        mModel.ListEvent(record, event);
        // During an update, such as a load of many reminders, new rows aren't selected one by one.
        if (!updating) mListView.SelectAndShow(record);
        break;
    case leRemoving:
    case leClear:
        mModel.ListEvent(record, event);
        break;
    case leChanged:
        mModel.ListEvent(record, event);
        break;
    case leBeginUpdate:
        // A save's own update changes no row.
        if (!mProject.Reminders.Saving) mWidgets.View->setUpdatesEnabled(false);
        break;
    case leEndUpdate:
        // A save's update turned nothing off at its start, so there is nothing to turn back on.
        if (mProject.Reminders.Saving) break;
        mWidgets.View->setUpdatesEnabled(true);
        // Reminders added or changed during the update are filtered again against today's date.
        if (mListView.Attached()) ApplyFilter();
        break;
    default:
        break;
    }
    return eaContinue;
}

void TRemindersList::ApplyFilter()
{
    // The combo's index and today's date are stored first; Refilter then checks every row in one
    // layout change.
    mModel.SetFilter(mWidgets.Filter->currentIndex(), Clock::Today());
    mListView.Refilter();
}

void TRemindersList::Add()
{
    // Without an editor nothing happens; a null reminder asks for a new one.
    if (mEditor) mEditor(mWidgets.View->window(), mProject, nullptr);
}

void TRemindersList::Edit()
{
    TReminder* reminder = SelectedReminder();
    if (reminder && mEditor) mEditor(mWidgets.View->window(), mProject, reminder);
}

void TRemindersList::Remove()
{
    TReminder* reminder = SelectedReminder();
    if (!reminder) return;
    // Nothing is removed unless the user confirms.
    if (!ShowConfirmation(LoadMessage("msgDeleteReminder"_ba), "Yes"_ba, "No"_ba)) return;
    // The question was modal: the reminder may have gone meanwhile.
    if (mProject.Reminders.IndexOf(reminder) >= 0) mProject.Reminders.Remove(reminder);
}
