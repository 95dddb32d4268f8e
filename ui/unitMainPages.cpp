// The main window's three list pages. "Contacts" is made with the window; "Reminders" and
// "Nearest Holidays" are made when first opened (or first needed): with thousands of records their
// lists cost start-up time and memory that many sessions never use. A page's list restores its
// sort, columns and filter from the settings when it is made after the window's first showing.

#include "ui/unitMain.h"

#include "app/unitCalendarExport.h"
#include "app/unitOptions.h"
#include "infra/unitUserText.h"
#include "model/unitIdentity.h"
#include "ui/unitdlgCheckIdentities.h"
#include "ui/unitdlgEditIdentity.h"
#include "ui/unitDlgEditReminder.h"
#include "ui/unitHolidaysList.h"
#include "ui/unitIdentitiesList.h"
#include "ui/unitImages.h"
#include "ui/unitLayout.h"
#include "ui/unitListConventions.h"
#include "ui/unitListPage.h"
#include "ui/unitLocalizator.h"
#include "ui/unitRecordTable.h"
#include "ui/unitRemindersList.h"
#include "ui/unitSkins.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace {

// The holidays view's column that restoreList marks as sorted ascending before any stored sort is
// read, so a stored sort still wins.
constexpr int kHolidayDaysColumn = 3;

// The settings keys of each page's list.
struct TListKeys {
    // Settings key of the column order, passed with Width to RestoreColumns and SaveColumns.
    const char* Order;
    const char* Width;
    // Settings key of the sort column and order, read by RestoreSort and written by SaveSort after
    // each user sort.
    const char* Sort;
};
// Indexed by the page index, like mPages, so each row must sit at the position of its page's
// constant.
constexpr TListKeys kListKeys[TfrmMain::kPageCount] = {
    {"Identities Order", "Identities Width", "Identities Sort"},
    {"Reminders Order", "Reminders Width", "Reminders Sort"},
    {"Holidays Order", "Holidays Width", "Holidays Sort"},
};

// "Filters": the reminders filter | the country | the holidays period | the group filter (the
// rest of the value, bars included).
enum TFilterField { ffReminders, ffCountry, ffPeriod, ffGroups };

// A filter drop-down of a list page, made in its panel.
template <class Box = QComboBox>
Box* makeFilter(QWidget* panel, const QString& name, const QStringList& items)
{
    // The box is parented to the panel, so the panel's widget tree owns it.
    auto* box = new Box(panel);
    box->setObjectName(name);
    box->setMaxVisibleItems(16);
    box->addItems(items);
    return box;
}

} // namespace

// Describes each page for AddListPage and FillListPage; every index other than the contacts and
// reminders pages gets the holidays layout.
TListPageLayout TfrmMain::pageLayout(int index) const
{
    switch (index) {
    case kContactsPage:
        return {"tsIdentities", ActionIcon(u"clients_24"_s), u"&Contacts"_s,
                {actAddIdentity, actEditIdentity, actDeleteIdentity, nullptr, actManageCategories, nullptr,
                 actPreferences, nullptr, actFeedback},
                266, u"vtIdentities"_s, 10};
    case kRemindersPage:
        return {"tsReminders", ActionIcon(u"clock_24"_s), u"&Reminders"_s,
                {actAddReminder, actEditReminder, actDeleteReminder, nullptr, actPreferences, nullptr, actFeedback},
                266, u"vtReminders"_s, 20};
    default:
        return {"tsHoliminders", ActionIcon(u"internet_24"_s), u"&Nearest Holidays"_s,
                {actCongratulate, nullptr, actCheckIdentities, nullptr, actPreferences, nullptr, actFeedback},
                428, u"vtHolidays"_s, 30};
    }
}

void TfrmMain::createPages()
{
    pcMain = new QTabWidget(this);
    setCentralWidget(pcMain);
    // Every tab is made now so the tab bar is complete, but only the contacts page gets its list
    // widgets here; the others stay empty shells until EnsurePage fills them.
    for (int index = 0; index < kPageCount; ++index) mPages[index] = AddListPage(pcMain, pageLayout(index));
    fillPage(kContactsPage);
    // Qt calls slots in the order they were connected, so a newly opened page is filled before its
    // status text is scheduled.
    connect(pcMain, &QTabWidget::currentChanged, this, &TfrmMain::EnsurePage);
    connect(pcMain, &QTabWidget::currentChanged, this, &TfrmMain::scheduleStatusText);
    // "Add reminder..." of the tray works before the Reminders page was ever opened.
    // The list connects to the action when made, too late for the click that makes it.
    connect(actAddReminder, &QAction::triggered, this, [this] {
        // Once the list exists it answers the action through its own connection, so this handler
        // steps aside.
        if (mReminders) return;
        EnsurePage(kRemindersPage);
        // EnsurePage may refuse, with no project or a window being destroyed, so the list is
        // checked again before Add.
        if (mReminders) mReminders->Add();
    });
}

// Builds a page's table and filter boxes inside the shell made by createPages and stores them in
// the window's members; the list objects that use these widgets are made afterwards by createLists
// or EnsurePage.
void TfrmMain::fillPage(int index)
{
    QWidget* page = mPages[index];
    const TListPageLayout layout = pageLayout(index);
    switch (index) {
    case kContactsPage:
        vtIdentities = FillListPage(page, layout, [this](QWidget* panel) -> QList<QComboBox*> {
            // One empty item: the group filter starts with no text and takes typed text, which
            // StoreFilters saves whole.
            cbIdentityFilter = makeFilter<TGroupFilterBox>(panel, u"cbIdentityFilter"_s, {QString()});
            cbIdentityFilter->setEditable(true);
            return {cbIdentityFilter};
        });
        break;
    case kRemindersPage:
        vtReminders = FillListPage(page, layout, [this](QWidget* panel) -> QList<QComboBox*> {
            cbRemindersFilter = makeFilter(panel, u"cbRemindersFilter"_s,
                                           {u"All"_s, u"Todays"_s, u"For the week ahead"_s, u"For the month ahead"_s,
                                            u"Only active"_s});
            return {cbRemindersFilter};
        });
        break;
    default:
        vtHolidays = FillListPage(page, layout, [this](QWidget* panel) -> QList<QComboBox*> {
            cbHolidaysLanguage = makeFilter(panel, u"cbHolidaysLanguage"_s, HolidayCountryItems());
            cbHolidaysFilter = makeFilter(panel, u"cbHolidaysFilter"_s,
                                          {u"Todays"_s, u"For the week ahead"_s, u"For the month ahead"_s});
            // Starts on the third item, the month ahead; restoreFilters replaces it when a stored
            // choice is valid.
            cbHolidaysFilter->setCurrentIndex(2);
            return {cbHolidaysLanguage, cbHolidaysFilter};
        });
        break;
    }
}

// Makes the contacts list over the widgets fillPage made, so the contacts page must be filled
// first; the other pages' lists come later from EnsurePage, which is why the congratulate and
// check handlers test mHolidays before acting.
void TfrmMain::createLists()
{
    mIdentities = std::make_unique<TIdentitiesList>(
        *mProject, TIdentitiesWidgets{vtIdentities, cbIdentityFilter, actAddIdentity, actEditIdentity,
                                      actDeleteIdentity, actManageCategories});
    mIdentities->SetEditor(&EditIdentity);
    setUpList(kContactsPage);
    // The selected occurrence's dialogs; the congratulation, like the pop-up's, through the dialog timer.
    connect(actCongratulate, &QAction::triggered, this, [this] {
        if (mHolidays) RequestCongratulation(mHolidays->SelectedParticipant());
    });
    connect(actCheckIdentities, &QAction::triggered, this, [this] {
        if (THoliminder* participant = mHolidays ? mHolidays->SelectedParticipant() : nullptr)
            CheckIdentities(this, *mProject, participant);
    });
    // Adding or removing records changes what the actions allow.
    for (TNamedObjectList* list : {static_cast<TNamedObjectList*>(&mProject->Persons),
                                   static_cast<TNamedObjectList*>(&mProject->Reminders)})
        list->Subscribe(this, [this](TNamedObject*, int) {
            // Records can change while the window is being torn down; after that no update is
            // scheduled.
            if (!mDestroyed) {
                scheduleUpdateActions();
                scheduleStatusText();
            }
            return quint8(eaContinue);
        });
}

// Makes a reminders or holidays page on first need: fills its widgets, builds its list over them,
// wires it, attaches it and, after the first showing, restores its settings. The contacts page,
// unknown indexes, an already made page, a missing project and a window being destroyed all return
// at once, so repeated tab changes cost nothing.
void TfrmMain::EnsurePage(int index)
{
    if (index <= kContactsPage || index >= kPageCount || listOfPage(index) || !mProject || mDestroyed) return;
    // The widgets must exist before the list is built, since the list takes them in its widgets
    // struct.
    fillPage(index);
    if (index == kRemindersPage) {
        mReminders = std::make_unique<TRemindersList>(
            *mProject,
            TRemindersWidgets{vtReminders, cbRemindersFilter, actAddReminder, actEditReminder, actDeleteReminder});
        mReminders->SetEditor(&EditReminder);
        mReminders->SetCheckImages(&mCheckImages);
    } else {
        mHolidays = std::make_unique<THolidaysList>(
            *mProject,
            THolidaysWidgets{vtHolidays, cbHolidaysLanguage, cbHolidaysFilter, actCongratulate, actCheckIdentities});
    }
    // Wiring comes before Attach, so the rows Attach loads into the proxy already reach the status
    // text handler.
    setUpList(index);
    listOfPage(index)->Attach();
    // Before the first showing, that showing restores every page made by then.
    if (!FirstActivation) restoreList(index);
    // The newly made widgets did not exist at the window's earlier translation, so they are
    // translated here.
    Localizator().TranslateWindowPart(this, mPages[index]);
    UpdateActions();
}

// Null for a page whose list is not made yet and for any index outside the three pages.
TRecordList* TfrmMain::listOfPage(int index) const
{
    switch (index) {
    case kContactsPage: return mIdentities.get();
    case kRemindersPage: return mReminders.get();
    case kHolidaysPage: return mHolidays.get();
    default: return nullptr;
    }
}

// Null until fillPage has made the page's table, and for unknown indexes.
TRecordTable* TfrmMain::viewOfPage(int index) const
{
    switch (index) {
    case kContactsPage: return vtIdentities;
    case kRemindersPage: return vtReminders;
    case kHolidaysPage: return vtHolidays;
    default: return nullptr;
    }
}

// Only lists already made, in page order; callers must not assume all three.
QList<TRecordList*> TfrmMain::recordLists() const
{
    QList<TRecordList*> lists;
    for (int index = 0; index < kPageCount; ++index)
        if (TRecordList* list = listOfPage(index)) lists.append(list);
    return lists;
}

QList<TRecordTable*> TfrmMain::listViews() const
{
    QList<TRecordTable*> views;
    for (int index = 0; index < kPageCount; ++index)
        if (TRecordTable* view = viewOfPage(index)) views.append(view);
    return views;
}

// Connects a freshly made list to the window: conventions, row colours, saving of filter and sort,
// action updates and the status bar's row count.
void TfrmMain::setUpList(int index)
{
    TRecordList* list = listOfPage(index);
    TRecordTable* view = viewOfPage(index);
    mListConventions->AddView(view);
    applyRowColours(view);
    list->UseConventions(*mListConventions);
    connect(list, &TRecordList::filterChanged, this, [this] {
        // While restoreList sets the boxes one at a time, nothing is written back to the settings.
        if (mRestoring) return;
        StoreFilters();
        SaveSettings();
    });
    connect(list, &TRecordList::selectionChanged, this, &TfrmMain::UpdateActions);
    // The status bar counts the rows the page lists.
    const QAbstractItemModel* shown = list->ListView().Proxy();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(shown, signal, this, &TfrmMain::scheduleStatusText);
    connect(shown, &QAbstractItemModel::modelReset, this, &TfrmMain::scheduleStatusText);
    // A refilter arrives as a layout change, so that signal is watched as well as row inserts,
    // removals and resets.
    connect(shown, &QAbstractItemModel::layoutChanged, this, &TfrmMain::scheduleStatusText);
    connect(list, &TRecordList::menuOpening, this, &TfrmMain::hideListHint);
    connect(&list->ListView(), &TRecordListView::sorted, this, [this, view, index] {
        // Sorts applied by restoreList are not saved back.
        if (mRestoring) return;
        SaveSort(settingsList(), kListKeys[index].Sort, *view->header());
        SaveSettings();
    });
}

// Colours come from the current skin; even rows use Base and odd rows AlternateBase, which
// alternating colours switch on.
void TfrmMain::applyRowColours(TRecordTable* view)
{
    const TRowColours rows = mSkins->RowColours();
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, rows.Even);
    palette.setColor(QPalette::AlternateBase, rows.Odd);
    palette.setColor(QPalette::Text, rows.Text);
    palette.setColor(QPalette::Highlight, rows.Selected);
    palette.setColor(QPalette::HighlightedText, rows.SelectedText);
    view->setPalette(palette);
    view->setAlternatingRowColors(true);
}

// Applies a page's stored sort, columns and filters to its already attached list and answers
// whether column order and widths were stored. mRestoring is set for the whole run so the sort and
// filter handlers of setUpList save nothing.
bool TfrmMain::restoreList(int index)
{
    TRecordTable* view = viewOfPage(index);
    const TListKeys& keys = kListKeys[index];
    TStringList& settings = settingsList();
    // The previous value is kept and put back at the end, so a restore run inside another leaves
    // mRestoring set for the outer one.
    const bool restoring = std::exchange(mRestoring, true);
    // The nearest holidays come first until the user sorts otherwise.
    if (index == kHolidaysPage) view->header()->setSortIndicator(kHolidayDaysColumn, Qt::AscendingOrder);
    RestoreSort(settings, keys.Sort, *view->header());
    const bool columnsStored = RestoreColumns(settings, keys.Order, keys.Width, *view->header());
    // Widths stored under another language or font may be too narrow for today's captions.
    FitSectionsToCaptions(view->header());
    // Filters are restored after the columns, then applied once for the whole page.
    restoreFilters(index);
    listOfPage(index)->ApplyFilter();
    mRestoring = restoring;
    return columnsStored;
}

// Pages never made have no view and are skipped, so their stored columns stay as they were.
void TfrmMain::saveListColumns()
{
    for (int index = 0; index < kPageCount; ++index) {
        if (TRecordTable* view = viewOfPage(index))
            SaveColumns(settingsList(), kListKeys[index].Order, kListKeys[index].Width, *view->header());
    }
}

// Writes the one Filters value shared by all pages. For example, reminders box at 1, country 4,
// period 2 and group text "a|b" give "1|4|2|a|b".
void TfrmMain::StoreFilters()
{
    // A page not made yet keeps what was stored for it.
    const QList<QByteArray> stored = StoredListFilters(settingsList());
    const auto field = [&stored](const QComboBox* box, TFilterField index) {
        // A box not made yet keeps the stored field; a missing stored field gives an empty one.
        return box ? QByteArray::number(box->currentIndex()) : stored.value(index);
    };
    // The group text may itself hold bars, so every stored field from ffGroups on is joined back:
    // stored "1|4|2|a|b" gives "a|b".
    const QByteArray groups = cbIdentityFilter ? cbIdentityFilter->currentText().toUtf8()
                                               : stored.mid(ffGroups).join('|');
    UserText::Write(settingsList(), u"Filters"_s,
                    QString::fromUtf8(field(cbRemindersFilter, ffReminders) + '|' + field(cbHolidaysLanguage, ffCountry) +
                                      '|' + field(cbHolidaysFilter, ffPeriod) + '|' + groups));
}

// Works before the holidays page exists by reading the stored country for the current language.
int TfrmMain::HolidaysCountry() const
{
    return cbHolidaysLanguage ? cbHolidaysLanguage->currentIndex() : StoredHolidayCountry(settingsList(), LanguageName);
}

// Sets one page's filter boxes from the stored Filters value; the page must be filled, as each
// case uses its boxes directly.
void TfrmMain::restoreFilters(int index)
{
    const QList<QByteArray> fields = StoredListFilters(settingsList());
    switch (index) {
    case kContactsPage:
        // Everything after the third bar is the group text, joined back as StoreFilters split it.
        cbIdentityFilter->setEditText(QString::fromUtf8(fields.mid(ffGroups).join('|')));
        break;
    case kRemindersPage:
        // A negative item leaves the box on the choice it was made with.
        if (const int item = StoredFilterItem(fields, ffReminders, cbRemindersFilter->count()); item >= 0)
            cbRemindersFilter->setCurrentIndex(item);
        break;
    case kHolidaysPage: {
        // The country comes from StoredHolidayCountry, the same source HolidaysCountry uses before
        // the page exists, not from the Filters field.
        cbHolidaysLanguage->setCurrentIndex(StoredHolidayCountry(settingsList(), LanguageName));
        if (const int item = StoredFilterItem(fields, ffPeriod, cbHolidaysFilter->count()); item >= 0)
            cbHolidaysFilter->setCurrentIndex(item);
        break;
    }
    }
}
