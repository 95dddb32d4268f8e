/*
 * Builds the nearest-holidays list: a record model over the project's holiminder list, with title,
 * people, date, days-ahead and icon columns, and a controller that wires the view, the two filter
 * boxes, the context menu and the list's events together. ApplyFilter reads the period box, the
 * country box and today's date, stores them in the model through SetFilters and asks the view to
 * refilter, and the model's Accepts then decides each row from those stored values. Icon cells get
 * their letters from HolidayIconLetters; the delegate writes back the letters it actually drew
 * through SetCellData, and the hover hint reads them from the record. List events reach the model
 * only until Detach sets mEnding.
 */
#include "ui/unitHolidaysList.h"

#include "app/unitMessages.h"
#include "app/unitProject.h"
#include "ui/unitIconCellDelegate.h"
#include "ui/unitImages.h"
#include "ui/unitListConventions.h"
#include "ui/unitRecordTable.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// At most five icon letters are kept on a record for the hover hints.
constexpr int kIconLetters = 5;

// One country's icon: the text looked for in Countries, its letter, its flag picture and its hint
// message name. HolidayIconLetters indexes this table by country filter item minus one, so its
// order matches kCountryNames.
struct TCountryIcon {
    const char* Part; // what Countries contains
    char Letter;
    TCountryFlag Flag;
    const char* Hint;
};
constexpr TCountryIcon kCountryIcons[] = {
    {"Fra", 'F', cfFrance, "msgHolidayInFrance"},   {"Ger", 'G', cfGermany, "msgHolidayInGermany"},
    {"Ita", 'I', cfItaly, "msgHolidayInItaly"},     {"Rus", 'R', cfRussia, "msgHolidayInRussia"},
    {"Ukr", 'U', cfUkraine, "msgHolidayInUkraine"}, {"Uni", 'B', cfBritain, "msgHolidayInUK"},
    {"USA", 'A', cfUSA, "msgHolidayInUSA"},
};
// The country filter's items after "All countries", tested in English whatever the language.
constexpr const char* kCountryNames[] = {"France", "Germany", "Italy", "Russia", "Ukraine", "United Kingdom", "USA"};

} // namespace

// Example: Countries holding "Ger" and "Rus" with country 4 (Russia) puts R first, then the loop
// adds G and skips R, giving "RG"; a "Private" category then appends P. The category tests are
// independent, so one category can add more than one of P, s and p.
QByteArray HolidayIconLetters(const THoliminder& participant, int country)
{
    QByteArray letters;
    // The flag of the country the list is narrowed to leads, so a narrow cell still shows it.
    const bool filtered = country >= 1 && country <= int(std::size(kCountryIcons));
    if (filtered && participant.Countries.contains(kCountryIcons[country - 1].Part))
        letters += kCountryIcons[country - 1].Letter;
    for (const TCountryIcon& icon : kCountryIcons)
        if (participant.Countries.contains(icon.Part) && !letters.contains(icon.Letter)) letters += icon.Letter;
    if (participant.Category == "Private") letters += 'P';
    if (participant.Category.contains("State")) letters += 's';
    if (participant.Category.contains("Prof")) letters += 'p';
    return letters;
}

// Country letters are tried first, then the category letters; the case matters, since P and p give
// different hints. Any other letter, a padding space included, gives an empty hint.
QString HolidayIconHint(char letter)
{
    for (const TCountryIcon& country : kCountryIcons)
        if (country.Letter == letter) return LoadMessage(QByteArray(country.Hint));
    switch (letter) {
    case 'P': return LoadMessage("msgHolidayPrivate"_ba);
    case 's': return LoadMessage("msgHolidayState"_ba);
    case 'p': return LoadMessage("msgHolidayProfession"_ba);
    default: return {};
    }
}

// Both sides are cut to their date parts, so the time of day never changes the count: a holiday on
// the day after today gives 1, one on the day before gives -1.
int HolidayDaysAhead(TDateTime date, TDateTime today)
{
    return static_cast<int>(DateTime::DateOf(date) - DateTime::DateOf(today));
}

// The holiday's name text is read as a decimal key; text that is not a number fails the conversion
// and gives false, as do keys 0, 1 and 2 and any "Private" category.
bool HolidayHasPeopleChoice(const THoliminder& participant)
{
    bool ok = false;
    const int key = participant.Name.text().toInt(&ok);
    return participant.Category != "Private" && ok && key > 2;
}

// Period hpToday needs exactly 0 days; hpWeek admits fewer than 7; any other period value admits
// fewer than 31. There is no lower bound, so a negative day count passes every period. Country
// items 1 to 7 then require that English name in Countries; 0 or a later item passes every row.
bool HolidayPassesFilters(const THoliminder& participant, int period, int country, TDateTime today)
{
    const int days = HolidayDaysAhead(participant.Date, today);
    switch (period) {
    case hpToday:
        if (days != 0) return false;
        break;
    case hpWeek:
        if (days >= 7) return false;
        break;
    default:
        if (days >= 31) return false;
        break;
    }
    if (country >= 1 && country <= int(std::size(kCountryNames)))
        return participant.Countries.contains(kCountryNames[country - 1]);
    return true;
}

// Five columns in the order of the Column enum; the icon column is six icons wide, one more than
// the letters a record keeps.
THolidaysModel::THolidaysModel(THoliminderList& participants, QObject* parent)
    : TRecordListModel(participants,
                       {{u"Holiday name "_s, 375, Qt::AlignLeft, TSortKind::Text, true},
                        {u"People "_s, 120, Qt::AlignLeft, TSortKind::Text, true},
                        {u"Date"_s, 80, Qt::AlignRight, TSortKind::Number, true, DateColumnSamples(ShortDateText)},
                        {u"Days"_s, 50, Qt::AlignRight, TSortKind::Number, true},
                        // Room for a holiday of five countries and its category; wider at will.
                        {QString(), 6 * TIconCellDelegate::kIconSize, Qt::AlignLeft, TSortKind::None, true}},
                       parent)
{
}

// The icon column answers only RecordIconsRole, with letters led by the current country filter;
// every other column answers only the display role. "Days" is computed against Clock::Today at the
// time of the call, not against the day stored by SetFilters.
QVariant THolidaysModel::CellData(const TNamedObject& record, int column, int role) const
{
    const auto& participant = static_cast<const THoliminder&>(record);
    if (role == RecordIconsRole && column == ColumnIcons) return HolidayIconLetters(participant, mCountry);
    if (role != Qt::DisplayRole) return {};
    switch (column) {
    case ColumnTitle: return participant.Title;
    case ColumnPeople: return participant.Names;
    case ColumnDate: return ShortDateText(DateTime::DateOf(participant.Date));
    case ColumnDays: return QString::number(HolidayDaysAhead(participant.Date, Clock::Today()));
    default: return {};
    }
}

// Only an icon-role write to the icon column is stored. leftJustified with truncation pads "RG" to
// "RG" plus three spaces and cuts seven letters down to five.
bool THolidaysModel::SetCellData(TNamedObject& record, int column, const QVariant& value, int role)
{
    if (role != RecordIconsRole || column != ColumnIcons) return false;
    // The first five icons drawn keep their letters.
    static_cast<THoliminder&>(record).Icons = value.toByteArray().leftJustified(kIconLetters, ' ', true);
    return true;
}

// Any column other than "People" sorts by the title.
QByteArray THolidaysModel::SortText(const TNamedObject& record, int column) const
{
    const auto& participant = static_cast<const THoliminder&>(record);
    return AnsiSortText(column == ColumnPeople ? participant.Names : participant.Title);
}

// The column is ignored: "Days" is the date minus today, so sorting by the date gives the same
// order.
double THolidaysModel::SortNumber(const TNamedObject& record, int) const
{
    // "Date" and "Days" both compare whole days.
    return DateTime::DateOf(static_cast<const THoliminder&>(record).Date);
}

QString THolidaysModel::SearchText(const TNamedObject& record) const
{
    const auto& participant = static_cast<const THoliminder&>(record);
    // Search sees the lower-cased title, then the lower-cased names on the next line.
    return AnsiLowerText(participant.Title) + u'\n' + AnsiLowerText(participant.Names);
}

// The search terms are ignored; only the period, country and day stored by SetFilters decide.
bool THolidaysModel::Accepts(const TNamedObject& record, const QStringList&) const
{
    return HolidayPassesFilters(static_cast<const THoliminder&>(record), mPeriod, mCountry, mToday);
}

// mListView is built from &mModel, which works only because mModel is declared before it and so is
// constructed first.
THolidaysList::THolidaysList(TProject& project, const THolidaysWidgets& widgets, QObject* parent)
    : TRecordList(parent), mProject(project), mWidgets(widgets), mModel(project.Holiminders, this),
      mListView(widgets.View, &mModel, false, this)
{
    // Country letters become flags and P, s and p become action icons; any other letter gets a
    // null icon, which draws nothing but keeps its place.
    mDelegate = new TIconCellDelegate({THolidaysModel::ColumnIcons}, [](char letter) {
        for (const TCountryIcon& country : kCountryIcons)
            if (country.Letter == letter) return FlagIcon(country.Flag);
        switch (letter) {
        case 'P': return ActionIcon(u"user_favorites_24"_s);
        case 's': return ActionIcon(u"calendar_favorites_24"_s);
        case 'p': return ActionIcon(u"briefcase_favorites_24"_s);
        default: return QIcon();
        }
    }, this);
    widgets.View->setItemDelegate(mDelegate);
    widgets.View->setAccessibleName(u"Nearest holidays"_s);
    widgets.Country->setAccessibleName(u"Country filter"_s);
    widgets.Period->setAccessibleName(u"Period filter"_s);
    // Every change to the project's holiminder list comes through onHolimindersEvent.
    mProject.Holiminders.Subscribe(this, [this](TNamedObject* record, int event) {
        return onHolimindersEvent(record, event);
    });
    mListView.SetRowActions(widgets.Congratulate, nullptr);
    connect(&mListView, &TRecordListView::selectionChanged, this, &TRecordList::selectionChanged);
    // Either box changing refilters first and only then tells listeners the filter changed.
    for (QComboBox* filter : {widgets.Country, widgets.Period}) {
        connect(filter, &QComboBox::currentIndexChanged, this, [this] {
            ApplyFilter();
            emit filterChanged();
        });
    }
    // The menu is a child of the view, so the view owns it; Congratulate is both its first item
    // and its default action.
    pmHoliminders = new QMenu(widgets.View);
    pmHoliminders->setObjectName(u"pmHoliminders"_s);
    pmHoliminders->addAction(widgets.Congratulate);
    pmHoliminders->setDefaultAction(widgets.Congratulate);
    pmHoliminders->addAction(widgets.People);
    connect(pmHoliminders, &QMenu::aboutToShow, this, &TRecordList::menuOpening);
    mListView.SetContextMenu(pmHoliminders);
}

THolidaysList::~THolidaysList()
{
    // The model stops following the list before the members go; a Detach that has already run
    // makes this call do nothing.
    Detach();
}

void THolidaysList::UseConventions(TListConventions& conventions)
{
    // Hover hints for the icon column: a missing record, an index past the fifth icon or one past
    // the letters stored on the record gives no hint.
    conventions.SetIconColumns(mWidgets.View, {THolidaysModel::ColumnIcons},
                               [this](const QModelIndex& index, int icon) -> QString {
                                   const auto* participant = static_cast<const THoliminder*>(mListView.RecordAt(index));
                                   // Past the fifth icon there is no letter and no hint.
                                   if (!participant || icon < 0 || icon >= kIconLetters ||
                                       icon >= participant->Icons.size())
                                       return {};
                                   return HolidayIconHint(participant->Icons.at(icon));
                               });
}

// Filtering right after attaching makes the rows match what the two boxes show now.
void THolidaysList::Attach()
{
    mListView.Attach();
    ApplyFilter();
}

// mEnding makes Detach run once and makes every later list event a no-op.
void THolidaysList::Detach()
{
    if (mEnding) return;
    mEnding = true;
    mModel.Detach();
}

THoliminder* THolidaysList::SelectedParticipant() const
{
    return static_cast<THoliminder*>(mListView.FirstSelected());
}

// Added, removing, clear and changed events go to the model; begin and end of an update switch the
// view's painting off and on. During a save of the holiminder list both are skipped, and a save's
// update is not followed by a refilter.
quint8 THolidaysList::onHolimindersEvent(TNamedObject* record, int event)
{
    if (mEnding) return eaContinue;
    switch (event) {
    case leAdded:
        mModel.ListEvent(record, event);
        // A new row is selected and scrolled into view unless the project's Holidays list is
        // updating.
        if (!mProject.Holidays.IsUpdating()) mListView.SelectAndShow(record);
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
        if (!mProject.Holiminders.Saving) mWidgets.View->setUpdatesEnabled(false);
        break;
    case leEndUpdate:
        if (mProject.Holiminders.Saving) break;
        mWidgets.View->setUpdatesEnabled(true);
        // The end of an update refilters only an attached list.
        if (mListView.Attached()) ApplyFilter();
        break;
    default:
        break;
    }
    return eaContinue;
}

void THolidaysList::ApplyFilter()
{
    // Today is taken at this call, and rows are accepted against that day until the next
    // ApplyFilter.
    mModel.SetFilters(mWidgets.Period->currentIndex(), mWidgets.Country->currentIndex(), Clock::Today());
    mListView.Refilter();
}
