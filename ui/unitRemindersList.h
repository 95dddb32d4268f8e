#pragma once
// The "Reminders" page's list: every reminder with its check box, one-line text, next time and
// icons, filtered by when it is next due, and adding, editing and removing reminders.

#include "model/unitReminder.h"
#include "ui/unitRecordListModel.h"

#include <QObject>

#include <functional>

class QAction;
class QComboBox;
class QMenu;
class TRecordTable;
class TIconCellDelegate;
class TImageList;
class TListConventions;
class TProject;

// The text on one line: line feeds dropped, each run of carriage returns one blank (none at the
// very start).
QString OneLineText(const QString& text);
// "Date": the time alone (long format) when nextDue falls on today's date, else the short date
// and the long time; empty for 0.
QString ReminderDateText(TDateTime nextDue, TDateTime now);
// The letters of the reminder's icons in drawing order (repeat kind, sound, launch, e-mail); five
// characters, blanks after the letters.
QByteArray ReminderIconLetters(const TReminder& reminder);
// The hint of an icon letter of that reminder; empty for none.
QString ReminderIconHint(const TReminder& reminder, char letter);

enum TRemindersFilter : int { rfAll = 0, rfToday = 1, rfWeek = 2, rfMonth = 3, rfActive = 4 };
// Whether a reminder is listed under the filter on the day today.
bool ReminderPassesFilter(const TReminder& reminder, int filter, TDateTime today);

class TRemindersModel : public TRecordListModel {
    Q_OBJECT

public:
    enum Column { ColumnText, ColumnDate, ColumnIcons };

    TRemindersModel(TReminderList& reminders, QObject* parent = nullptr);
    void SetFilter(int filter, TDateTime today)
    {
        mFilter = filter;
        mToday = today;
    }

protected:
    QVariant CellData(const TNamedObject& record, int column, int role) const override;
    bool SetCellData(TNamedObject& record, int column, const QVariant& value, int role) override;
    QByteArray SortText(const TNamedObject& record, int column) const override;
    double SortNumber(const TNamedObject& record, int column) const override;
    QString SearchText(const TNamedObject& record) const override;
    bool Accepts(const TNamedObject& record, const QStringList& terms) const override;

private:
    int mFilter = rfAll;
    TDateTime mToday = 0;
};

// The reminder editor: creates a reminder when reminder is null; true when the list was changed.
using TReminderListEditor = std::function<bool(QWidget* parent, TProject& project, TReminder* reminder)>;

struct TRemindersWidgets {
    TRecordTable* View = nullptr;
    QComboBox* Filter = nullptr;
    QAction* Add = nullptr;
    QAction* Edit = nullptr;
    QAction* Delete = nullptr;
};

class TRemindersList : public TRecordList {
    Q_OBJECT

public:
    TRemindersList(TProject& project, const TRemindersWidgets& widgets, QObject* parent = nullptr);
    ~TRemindersList() override;
    TRemindersList(const TRemindersList&) = delete;
    TRemindersList& operator=(const TRemindersList&) = delete;

    void Attach() override;
    void Detach() override;
    void SetEditor(TReminderListEditor editor) { mEditor = std::move(editor); }
    bool HasEditor() const { return static_cast<bool>(mEditor); }
    // The skin's check-box images (0 unchecked, 1 checked); not owned.
    void SetCheckImages(const TImageList* images);
    void UseConventions(TListConventions& conventions) override;

    TRecordListView& ListView() override { return mListView; }
    TRemindersModel& Model() { return mModel; }
    TReminder* SelectedReminder() const;

    void Add();
    void Edit();
    void Remove();
    void ApplyFilter() override;

    QMenu* pmReminders = nullptr;

private:
    quint8 onRemindersEvent(TNamedObject* record, int event);

    TProject& mProject;
    TRemindersWidgets mWidgets;
    TRemindersModel mModel;
    TRecordListView mListView;
    TIconCellDelegate* mDelegate = nullptr;
    TReminderListEditor mEditor;
    bool mEnding = false;
};
