#pragma once
// The "Contacts" page's list: every person of the project with name, birthday, age and icons,
// filtered by groups, and the work on the selected persons (add, edit, remove, the group menus).

#include "model/unitGroupFilter.h"
#include "model/unitIdentity.h"
#include "ui/unitRecordListModel.h"

#include <QComboBox>
#include <QObject>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class TRecordTable;
class TIconCellDelegate;
class TListConventions;
class TProject;

// The letters of a person's icons as the cell draws them: "M", "W" or "U" for the sex, then "E"
// when it has an e-mail address; five characters, blanks after the letters.
QByteArray IdentityIconLetters(const TIdentity& person);
// The hint of an icon letter of that person; empty for none.
QString IdentityIconHint(const TIdentity& person, char letter);
// The whole part of the days between now and birthday (taken positive) / 365.25; empty for 0.
QString AgeText(TDateTime birthday, TDateTime now);
// The person's birthday in the system's short date format, without the year when it is unknown;
// empty for none.
QString BirthdayText(const TIdentity& person);

class TIdentitiesModel : public TRecordListModel {
    Q_OBJECT

public:
    enum Column { ColumnName, ColumnBirthday, ColumnAge, ColumnIcons };

    explicit TIdentitiesModel(TIdentityList& persons, QObject* parent = nullptr);
    void SetFilter(const TGroupFilter& filter) { mFilter = filter; }
    TIdentity* Person(int row) const { return static_cast<TIdentity*>(Record(row)); }

protected:
    QVariant CellData(const TNamedObject& record, int column, int role) const override;
    bool SetCellData(TNamedObject& record, int column, const QVariant& value, int role) override;
    QByteArray SortText(const TNamedObject& record, int column) const override;
    double SortNumber(const TNamedObject& record, int column) const override;
    QString SearchText(const TNamedObject& record) const override;
    QStringList FilterTerms(const TNamedObject& record) const override;
    bool FilterUsesTerms() const override { return !mFilter.IsEmpty(); }
    bool Accepts(const TNamedObject& record, const QStringList& terms) const override;

private:
    TGroupFilter mFilter;
};

// The group filter's drop-down: its items are rebuilt each time it opens.
class TGroupFilterBox : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;
    void showPopup() override;

signals:
    void aboutToShowPopup();
};

// The person editor: creates a person when person is null; true when the list was changed.
using TIdentityEditor = std::function<bool(QWidget* parent, TProject& project, TIdentity* person)>;

struct TIdentitiesWidgets {
    TRecordTable* View = nullptr;
    QComboBox* Filter = nullptr;
    QAction* Add = nullptr;
    QAction* Edit = nullptr;
    QAction* Delete = nullptr;
    QAction* ManageGroups = nullptr;
};

class TIdentitiesList : public TRecordList {
    Q_OBJECT

public:
    // Subscribes to the project's persons; the rows are shown once Attach is called.
    TIdentitiesList(TProject& project, const TIdentitiesWidgets& widgets, QObject* parent = nullptr);
    ~TIdentitiesList() override;
    TIdentitiesList(const TIdentitiesList&) = delete;
    TIdentitiesList& operator=(const TIdentitiesList&) = delete;

    void Attach() override;
    void Detach() override;
    void SetEditor(TIdentityEditor editor) { mEditor = std::move(editor); }
    bool HasEditor() const { return static_cast<bool>(mEditor); }
    // Hover hints of the icon column, incremental search of name and birthday.
    void UseConventions(TListConventions& conventions) override;

    TRecordListView& ListView() override { return mListView; }
    TIdentitiesModel& Model() { return mModel; }
    QList<TIdentity*> SelectedPersons() const;
    // The group names the filter offers (without the empty first item).
    QStringList FilterGroups() const { return mGroups; }
    bool HasGroups() const { return !mGroups.isEmpty(); }

    void Add();
    void Edit();
    void Remove();
    void ApplyFilter() override;
    void RebuildFilterItems();
    // The chosen group added to or removed from every selected person, in one bulk update.
    void AddToGroup(const QString& group);
    void RemoveFromGroup(const QString& group);
    // Fills the two group submenus for the current selection.
    void FillGroupMenus();

    QMenu* pmIdentities = nullptr;
    QMenu* pmManageCategories = nullptr;
    QMenu* mnAddToGroup = nullptr;
    QMenu* mnRemoveFromGroup = nullptr;

private:
    quint8 onPersonsEvent(TNamedObject* record, int event);
    void refresh();
    void save();
    void changeGroups(const QString& group, bool add);
    void createMenus();
    void fillGroupMenu(QMenu* menu, const QStringList& groups, bool add);
    void showManageMenu();

    TProject& mProject;
    TIdentitiesWidgets mWidgets;
    TIdentitiesModel mModel;
    TRecordListView mListView;
    TIconCellDelegate* mDelegate = nullptr;
    TIdentityEditor mEditor;
    QStringList mGroups;
    TGroupIndex mGroupIndex; // the groups of all persons, followed one change at a time
    QMenu* mnGroups = nullptr;
    bool mEnding = false;
    bool mRebuilding = false;
};
