/*
 * Runs the contacts list: a record model over the project's persons with name, birthday, age and
 * icon columns, an editable combo box that filters by groups, and menus to add, edit, delete
 * persons and move them between groups. A cached group index is updated person by person for
 * single changes; it is invalidated during loads, bulk updates and clears and rebuilt only when
 * the filter items or the group menus need it. After a change, save writes the persons file unless
 * the list is loading or saving. Deleting and regrouping run inside BeginUpdate and EndUpdate, so
 * the end-of-update event saves, refilters and rebuilds the filter items once.
 */
#include "ui/unitIdentitiesList.h"

#include "app/unitMessages.h"
#include "app/unitProject.h"
#include "platform/platformCodePage.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitDateField.h"
#include "ui/unitIconCellDelegate.h"
#include "ui/unitImages.h"
#include "ui/unitListConventions.h"
#include "ui/unitRecordTable.h"

#include <QAction>
#include <QHeaderView>
#include <QLocale>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolBar>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// At most five icon letters are kept on a record.
constexpr int kIconLetters = 5;

// Pads with spaces to five letters and cuts anything longer.
QByteArray padLetters(QByteArray letters)
{
    return letters.leftJustified(kIconLetters, ' ', true);
}

} // namespace

// The sex letter always comes first (M, W or U), then E when there is an email. Example: a woman
// with an email gives "WE" plus three spaces.
QByteArray IdentityIconLetters(const TIdentity& person)
{
    QByteArray letters;
    letters += person.Sex == psMale ? 'M' : person.Sex == psFemale ? 'W' : 'U';
    if (!person.Email.isEmpty()) letters += 'E';
    return padLetters(letters);
}

// The person is needed only for E, whose hint is the email converted from the ANSI code page.
QString IdentityIconHint(const TIdentity& person, char letter)
{
    switch (letter) {
    case 'M': return LoadMessage("msgMen"_ba);
    case 'W': return LoadMessage("msgWomen"_ba);
    case 'U': return LoadMessage("msgUnknown"_ba);
    case 'E': return CodePage::wideFromAnsi(person.Email);
    default: return {};
    }
}

// A zero birthday means none and gives an empty text. The day difference is taken without its sign
// and divided by 365.25, then rounded down: 3652 days gives 9.998, shown as 9.
QString AgeText(TDateTime birthday, TDateTime now)
{
    if (birthday == 0) return {};
    return QString::number(static_cast<qint64>(std::floor(std::fabs(now - birthday) / 365.25)));
}

// When the year is unknown, only the day and month are shown, in the system's short date format
// reduced by DayMonthFormat.
QString BirthdayText(const TIdentity& person)
{
    if (!person.yearUnknown()) return ShortDateText(person.Birthday);
    const QLocale locale = QLocale::system();
    return locale.toString(DateTime::ToQDate(person.Birthday), DayMonthFormat(locale.dateFormat(QLocale::ShortFormat)));
}

// The 48-pixel icon column holds the two icons that IdentityIconLetters can give.
TIdentitiesModel::TIdentitiesModel(TIdentityList& persons, QObject* parent)
    : TRecordListModel(persons,
                       {{u"Name "_s, 488, Qt::AlignLeft, TSortKind::Text, true},
                        {u"Birthday"_s, 120, Qt::AlignRight, TSortKind::NonZero, true, DateColumnSamples(ShortDateText)},
                        {u"Age"_s, 45, Qt::AlignRight, TSortKind::NonZero, true},
                        {QString(), 48, Qt::AlignLeft, TSortKind::None, false}},
                       parent)
{
}

QVariant TIdentitiesModel::CellData(const TNamedObject& record, int column, int role) const
{
    const auto& person = static_cast<const TIdentity&>(record);
    // Only the icon column answers RecordIconsRole; every other role except display gives nothing.
    if (role == RecordIconsRole && column == ColumnIcons) return IdentityIconLetters(person);
    if (role != Qt::DisplayRole) return {};
    switch (column) {
    case ColumnName: return person.DisplayName.text();
    case ColumnBirthday: return BirthdayText(person);
    // Nobody knows the age of a person whose birth year is unknown.
    case ColumnAge: return person.yearUnknown() ? QString() : AgeText(person.Birthday, Clock::Now());
    default: return {};
    }
}

// Stores the letters the delegate drew, padded to five.
bool TIdentitiesModel::SetCellData(TNamedObject& record, int column, const QVariant& value, int role)
{
    if (role != RecordIconsRole || column != ColumnIcons) return false;
    static_cast<TIdentity&>(record).StatusIcons = padLetters(value.toByteArray());
    return true;
}

// The column is ignored; the display name is the only text sort key.
QByteArray TIdentitiesModel::SortText(const TNamedObject& record, int) const
{
    return AnsiSortText(static_cast<const TIdentity&>(record).DisplayName);
}

double TIdentitiesModel::SortNumber(const TNamedObject& record, int column) const
{
    // Both the birthday and the age sort by the birthday: forward "Age" lists the oldest first,
    // and those without an age last, as those without a birthday.
    const auto& person = static_cast<const TIdentity&>(record);
    // Example: with an unknown year, "Age" sorts on 0 while "Birthday" still sorts on the stored
    // date.
    if (column == ColumnAge && person.yearUnknown()) return 0;
    return person.Birthday;
}

QString TIdentitiesModel::SearchText(const TNamedObject& record) const
{
    const auto& person = static_cast<const TIdentity&>(record);
    // Search covers the birthday as displayed, so typing part of a shown date finds the person.
    return AnsiLowerText(person.DisplayName) + u'\n' + BirthdayText(person).toLower();
}

QStringList TIdentitiesModel::FilterTerms(const TNamedObject& record) const
{
    // The terms are the person's groups, lower-cased and split by SplitGroups; Accepts tests them.
    return SplitGroups(static_cast<const TIdentity&>(record).Groups.text().toLower());
}

// Any excluded group among the terms rejects the person, and every required group must be present;
// an empty filter accepts everyone.
bool TIdentitiesModel::Accepts(const TNamedObject&, const QStringList& terms) const
{
    for (const QString& excluded : mFilter.Excluded)
        if (terms.contains(excluded)) return false;
    for (const QString& required : mFilter.Required)
        if (!terms.contains(required)) return false;
    return true;
}

void TGroupFilterBox::showPopup()
{
    // The signal fires before the popup opens, so the list can rebuild its items first.
    emit aboutToShowPopup();
    QComboBox::showPopup();
}

TIdentitiesList::TIdentitiesList(TProject& project, const TIdentitiesWidgets& widgets, QObject* parent)
    : TRecordList(parent), mProject(project), mWidgets(widgets), mModel(project.Persons, this),
      mListView(widgets.View, &mModel, true, this)
{
    mDelegate = new TIconCellDelegate({TIdentitiesModel::ColumnIcons}, [](char letter) {
        switch (letter) {
        case 'M': return ActionIcon(u"user_24"_s);
        case 'W': return ActionIcon(u"women_24"_s);
        case 'U': return ActionIcon(u"help_24"_s);
        case 'E': return ActionIcon(u"mail_24"_s);
        default: return QIcon();
        }
    }, this);
    widgets.View->setItemDelegate(mDelegate);
    widgets.View->setAccessibleName(u"Contacts"_s);
    widgets.Filter->setAccessibleName(u"Group filter"_s);
    mProject.Persons.Subscribe(this, [this](TNamedObject* record, int event) { return onPersonsEvent(record, event); });

    connect(widgets.Add, &QAction::triggered, this, &TIdentitiesList::Add);
    connect(widgets.Edit, &QAction::triggered, this, &TIdentitiesList::Edit);
    connect(widgets.Delete, &QAction::triggered, this, &TIdentitiesList::Remove);
    connect(widgets.ManageGroups, &QAction::triggered, this, &TIdentitiesList::showManageMenu);
    mListView.SetRowActions(widgets.Edit, widgets.Delete);
    connect(&mListView, &TRecordListView::selectionChanged, this, &TRecordList::selectionChanged);
    // While RebuildFilterItems replaces the items, mRebuilding keeps the text changes from
    // refiltering.
    connect(widgets.Filter, &QComboBox::editTextChanged, this, [this] {
        if (mRebuilding) return;
        ApplyFilter();
        emit filterChanged();
    });
    // Only a TGroupFilterBox rebuilds its items on opening; a plain combo box keeps the items it
    // has.
    if (auto* box = qobject_cast<TGroupFilterBox*>(widgets.Filter))
        connect(box, &TGroupFilterBox::aboutToShowPopup, this, &TIdentitiesList::RebuildFilterItems);
    createMenus();
}

TIdentitiesList::~TIdentitiesList()
{
    Detach();
}

// The context menu and the manage menu share the two group submenus; both menus belong to the
// view.
void TIdentitiesList::createMenus()
{
    TRecordTable* view = mWidgets.View;
    pmIdentities = new QMenu(view);
    pmIdentities->setObjectName(u"pmIdentities"_s);
    pmIdentities->addAction(mWidgets.Add);
    pmIdentities->addSeparator();
    pmIdentities->addAction(mWidgets.Edit);
    pmIdentities->setDefaultAction(mWidgets.Edit);
    pmIdentities->addAction(mWidgets.Delete);
    pmIdentities->addSeparator();
    mnGroups = pmIdentities->addMenu(ActionIcon(u"clients_edit_24"_s), u"Groups"_s);
    mnGroups->setObjectName(u"mnGroups"_s);
    mnAddToGroup = mnGroups->addMenu(ActionIcon(u"clients_add_24"_s), u"Add To Group"_s);
    mnAddToGroup->setObjectName(u"mnAddToGroup"_s);
    mnRemoveFromGroup = mnGroups->addMenu(ActionIcon(u"clients_del_24"_s), u"Remove From Group"_s);
    mnRemoveFromGroup->setObjectName(u"mnRemoveFromGroup"_s);
    connect(mnGroups, &QMenu::aboutToShow, this, &TIdentitiesList::FillGroupMenus);
    connect(pmIdentities, &QMenu::aboutToShow, this, [this] {
        emit menuOpening();
        // The Groups submenu is hidden when no group exists.
        mnGroups->menuAction()->setVisible(HasGroups());
    });

    pmManageCategories = new QMenu(view);
    pmManageCategories->setObjectName(u"pmManageCategories"_s);
    pmManageCategories->addAction(mnAddToGroup->menuAction());
    pmManageCategories->addAction(mnRemoveFromGroup->menuAction());
    // The manage menu fills the group submenus each time it opens, since the Groups submenu's own
    // aboutToShow does not run here.
    connect(pmManageCategories, &QMenu::aboutToShow, this, [this] {
        emit menuOpening();
        FillGroupMenus();
    });

    mListView.SetContextMenu(pmIdentities);
}

void TIdentitiesList::UseConventions(TListConventions& conventions)
{
    conventions.SetIconColumns(mWidgets.View, {TIdentitiesModel::ColumnIcons},
                               [this](const QModelIndex& index, int icon) -> QString {
                                   const auto* person = static_cast<const TIdentity*>(mListView.RecordAt(index));
                                   if (!person || icon < 0 || icon >= person->StatusIcons.size()) return {};
                                   return IdentityIconHint(*person, person->StatusIcons.text().at(icon));
                               });
}

void TIdentitiesList::Attach()
{
    mListView.Attach();
    ApplyFilter();
    // The filter's items (the groups of every person) are collected by the window after its
    // first paint, or when the drop-down opens.
}

void TIdentitiesList::Detach()
{
    if (mEnding) return;
    mEnding = true;
    mModel.Detach();
}

QList<TIdentity*> TIdentitiesList::SelectedPersons() const
{
    QList<TIdentity*> persons;
    // The records are cast to TIdentity on the assumption that the list holds only persons.
    for (TNamedObject* record : mListView.SelectedRecords()) persons.append(static_cast<TIdentity*>(record));
    return persons;
}

quint8 TIdentitiesList::onPersonsEvent(TNamedObject* record, int event)
{
    if (mEnding) return eaContinue;
    TIdentityList& persons = mProject.Persons;
    const auto* person = static_cast<const TIdentity*>(record);
    // A save's own update changes no person.
    if (persons.Saving && (event == leBeginUpdate || event == leEndUpdate)) return eaContinue;
    // Changes inside a load or a bulk update are not followed: the groups are collected again.
    if (persons.Loading || persons.IsUpdating() || event == leEndUpdate || event == leClear)
        mGroupIndex.Invalidate();
    switch (event) {
    case leAdded:
        mModel.ListEvent(record, event);
        // A single add selects the person, adds their groups to the index, saves and rebuilds the
        // filter items; inside an update all of this waits for the end.
        if (!persons.IsUpdating()) {
            mListView.SelectAndShow(record);
            mGroupIndex.UpdatePerson(persons, person, true);
            refresh();
        }
        break;
    case leRemoving:
    case leClear:
        mModel.ListEvent(record, event);
        break;
    // The model already dropped the row at leRemoving; here only the index, the file and the
    // filter items follow.
    case leRemoved:
        if (!persons.IsUpdating()) {
            mGroupIndex.UpdatePerson(persons, person, false);
            refresh();
        }
        break;
    case leChanged:
        // The proxy looks at the row again: it is refiltered, resorted and repainted.
        mModel.ListEvent(record, event);
        if (!persons.IsUpdating()) {
            mGroupIndex.UpdatePerson(persons, person, true);
            refresh();
        }
        break;
    case leBeginUpdate:
        mWidgets.View->setUpdatesEnabled(false);
        break;
    // The end of an update repaints, saves once, and refilters and collects the groups again if
    // the list is attached.
    case leEndUpdate:
        mWidgets.View->setUpdatesEnabled(true);
        save();
        if (mListView.Attached()) {
            ApplyFilter();
            RebuildFilterItems();
        }
        break;
    default:
        break;
    }
    return eaContinue;
}

void TIdentitiesList::save()
{
    // A load or a save of the list itself never writes the file again (persons carried over
    // from the old file are saved, though).
    if (mProject.Persons.Loading || mProject.Persons.Saving) return;
    mProject.SavePersons();
}

void TIdentitiesList::refresh()
{
    // Saving comes first, so the file holds the change even when the list is not attached.
    save();
    if (mListView.Attached()) RebuildFilterItems();
}

void TIdentitiesList::ApplyFilter()
{
    mModel.SetFilter(ParseGroupFilter(mWidgets.Filter->currentText()));
    mListView.Refilter();
}

void TIdentitiesList::RebuildFilterItems()
{
    // Items are not rebuilt mid-update; the end-of-update event rebuilds them.
    if (mProject.Persons.IsUpdating()) return;
    if (!mGroupIndex.IsValid()) mGroupIndex.Rebuild(mProject.Persons);
    mGroups = mGroupIndex.Groups();
    QComboBox* filter = mWidgets.Filter;
    const QString shown = filter->currentText();
    // The first item is empty, so the filter can be cleared from the drop-down; the groups follow
    // it.
    QStringList items{QString()};
    items += mGroups;
    QStringList current;
    for (int i = 0; i < filter->count(); ++i) current.append(filter->itemText(i));
    // Unchanged items keep the box untouched, so opening the drop-down costs nothing.
    if (current == items) return;
    // Neither a refilter nor a store: the text stays what it was.
    mRebuilding = true;
    {
        const QSignalBlocker block(filter);
        filter->clear();
        filter->addItems(items);
        // A matching item is selected, then setEditText restores the typed text exactly, even when
        // no item matches it.
        const int same = items.indexOf(shown);
        if (same >= 0) filter->setCurrentIndex(same);
        filter->setEditText(shown);
    }
    mRebuilding = false;
}

void TIdentitiesList::Add()
{
    if (mEditor) mEditor(mWidgets.View->window(), mProject, nullptr);
}

void TIdentitiesList::Edit()
{
    auto* person = static_cast<TIdentity*>(mListView.FirstSelected());
    if (person && mEditor) mEditor(mWidgets.View->window(), mProject, person);
}

// Nothing happens without a selection or without the user's confirmation; the single update makes
// one save and one refilter at its end.
void TIdentitiesList::Remove()
{
    const QList<TIdentity*> selected = SelectedPersons();
    if (selected.isEmpty()) return;
    if (!ShowConfirmation(LoadMessage("msgDeleteIdentities"_ba), "Yes"_ba, "No"_ba)) return;
    TIdentityList& persons = mProject.Persons;
    persons.BeginUpdate();
    try {
        for (TIdentity* person : selected) persons.Remove(person);
    } catch (...) {
        // The ones removed so far stay removed; the update ends all the same.
    }
    persons.EndUpdate();
}

void TIdentitiesList::AddToGroup(const QString& group)
{
    changeGroups(group, true);
}

void TIdentitiesList::RemoveFromGroup(const QString& group)
{
    changeGroups(group, false);
}

// An empty or blank group is ignored. Persons whose groups would not change are skipped, so only
// real changes send leChanged, and those are saved together when the update ends.
void TIdentitiesList::changeGroups(const QString& group, bool add)
{
    const QList<TIdentity*> selected = SelectedPersons();
    if (selected.isEmpty() || group.trimmed().isEmpty()) return;
    TIdentityList& persons = mProject.Persons;
    persons.BeginUpdate();
    try {
        for (TIdentity* person : selected) {
            const QString groups = add ? GroupsWithAdded(person->Groups, group) : GroupsWithRemoved(person->Groups, group);
            if (groups == person->Groups) continue;
            person->Groups = groups;
            persons.Notify(person, leChanged);
        }
    } catch (...) {
        // What was changed stays; the end of the update saves it.
    }
    persons.EndUpdate();
}

// Each item keeps its own group and direction, so the menu works even after the selection changes.
void TIdentitiesList::fillGroupMenu(QMenu* menu, const QStringList& groups, bool add)
{
    menu->clear();
    for (const QString& group : groups) {
        QAction* item = menu->addAction(group);
        connect(item, &QAction::triggered, this, [this, group, add] { add ? AddToGroup(group) : RemoveFromGroup(group); });
    }
}

// The add menu offers every known group; the remove menu offers only the groups of the selected
// persons, deduplicated and sorted without regard to case, and it is hidden when they have none.
void TIdentitiesList::FillGroupMenus()
{
    if (!mGroupIndex.IsValid()) mGroupIndex.Rebuild(mProject.Persons);
    fillGroupMenu(mnAddToGroup, mGroupIndex.Groups(), true);
    // The groups found on the selected persons, collected the same way.
    QStringList own;
    for (const TIdentity* person : SelectedPersons())
        for (const QString& name : SplitGroups(person->Groups))
            if (!own.contains(name, Qt::CaseInsensitive)) own.append(name);
    std::sort(own.begin(), own.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    fillGroupMenu(mnRemoveFromGroup, own, false);
    mnRemoveFromGroup->menuAction()->setVisible(!own.isEmpty());
}

void TIdentitiesList::showManageMenu()
{
    // The menu opens just below the toolbar button for ManageGroups; without one it opens at the
    // view's top-left corner.
    QWidget* button = nullptr;
    if (QWidget* page = mWidgets.View->parentWidget())
        if (auto* toolbar = page->findChild<QToolBar*>()) button = toolbar->widgetForAction(mWidgets.ManageGroups);
    const QPoint at = button ? button->mapToGlobal(QPoint(0, button->height()))
                             : mWidgets.View->mapToGlobal(QPoint(0, 0));
    pmManageCategories->popup(at);
}
