/*
 * Lists the calendar's visible holidays with a tick and, for private holidays, a date, reading and
 * writing both straight through the two string lists it holds by reference, so they must outlive
 * the model. A non-private holiday counts as ticked when any value is stored under its key in
 * holidays. A private one stores "flag|day" under its key in privateDates, and only the flag "+"
 * means ticked. Rows are fixed at construction. The free functions filter holidays by title, sex,
 * category and country and collect the keys of the other sex's holidays.
 */
#include "ui/unitHolidayChoiceModel.h"

#include "app/unitMessages.h"
#include "infra/unitStrUtils.h"
#include "model/unitIdentity.h"
#include "ui/unitDateField.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// First field of a private entry "flag|day".
QByteArray flagOf(const QByteArray& entry)
{
    return GetField(entry, 0, '|');
}

// Second field of a private entry "flag|day".
QByteArray dayOf(const QByteArray& entry)
{
    return GetField(entry, 1, '|');
}

} // namespace

bool TitleMatches(const QString& title, const QString& text)
{
    const QString lower = title.toLower();
    // Case-insensitive substring match, tried on the text as given and again after
    // LatinToCyrillicLayout.
    return lower.contains(text.toLower()) || lower.contains(LatinToCyrillicLayout(text).toLower());
}

bool HolidayPassesFilter(const THolidayChoice& holiday, const THolidayFilter& filter)
{
    // "Female" holidays drop out only for a male filter; "Male" ones drop out unless the filter is
    // male; any other sex value passes. Example: filter psFemale, holiday "Male" gives false.
    if (holiday.Sex == "Female" && filter.Sex == psMale) return false;
    if (holiday.Sex == "Male" && filter.Sex != psMale) return false;
    if (!filter.Name.isEmpty() && !TitleMatches(holiday.Title, filter.Name)) return false;
    // Category and country are substring tests on the holiday's text.
    if (!filter.Category.isEmpty() && !holiday.Category.contains(filter.Category)) return false;
    if (!filter.Country.isEmpty() && !holiday.Countries.contains(filter.Country)) return false;
    return true;
}

QList<QByteArray> OtherSexHolidayKeys(const THolidayList& calendar, qint32 sex)
{
    QByteArray otherSex;
    // A sex that is neither male nor female gives an empty list.
    if (sex == psMale) otherSex = "Female";
    else if (sex == psFemale) otherSex = "Male";
    else return {};
    QList<QByteArray> keys;
    for (int i = 0; i < calendar.Count(); ++i) {
        const THoliday* holiday = calendar.Item(i);
        // Null and hidden holidays are skipped, as in the model's rows.
        if (holiday && holiday->Hidden == 0 && holiday->Sex == otherSex) keys.append(holiday->Name);
    }
    return keys;
}

THolidayChoiceModel::THolidayChoiceModel(const THolidayList& calendar, TStringList& privateDates,
                                         TStringList& holidays, QObject* parent)
    : QAbstractTableModel(parent), mCalendar(calendar), mPrivateDates(privateDates), mHolidays(holidays)
{
    for (int i = 0; i < calendar.Count(); ++i) {
        const THoliday* holiday = calendar.Item(i);
        // Skipped holidays leave gaps, so a row number is not a calendar index.
        if (!holiday || holiday->Hidden != 0) continue;
        mRows.append({holiday->Name, holiday->Title, IsPrivateHoliday(*holiday), holiday->Sex, holiday->Category,
                      holiday->Countries});
    }
}

int THolidayChoiceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(mRows.size());
}

int THolidayChoiceModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

bool THolidayChoiceModel::IsChecked(int row) const
{
    const THolidayChoice& holiday = mRows.at(row);
    // Only the flag "+" ticks; a missing entry or an empty flag reads as unticked.
    if (holiday.Private) return flagOf(GetOption(mPrivateDates, holiday.Key)) == "+";
    // Any non-empty value ticks the holiday.
    return !GetOption(mHolidays, holiday.Key).isEmpty();
}

void THolidayChoiceModel::SetChecked(int row, bool checked)
{
    const THolidayChoice& holiday = mRows.at(row);
    if (holiday.Private) {
        // The date stays when the tick goes, so ticking again brings it back.
        const QByteArray day = dayOf(GetOption(mPrivateDates, holiday.Key));
        // Example: "+|123" unticked becomes "|123", and ticked again becomes "+|123".
        SetOption(mPrivateDates, holiday.Key, (checked ? "+|"_ba : "|"_ba) + day);
    } else {
        // An empty value unticks.
        SetOption(mHolidays, holiday.Key, checked ? "+"_ba : QByteArray());
    }
    // Both cells of the row are reported changed.
    emit dataChanged(index(row, colName), index(row, colDate));
}

TDateTime THolidayChoiceModel::PrivateDay(int row) const
{
    // 0 means no day: the row is not private, or the stored day is missing or not a number.
    if (!mRows.at(row).Private) return 0;
    bool ok = false;
    const int day = dayOf(GetOption(mPrivateDates, mRows.at(row).Key)).toInt(&ok);
    return ok ? day : 0;
}

void THolidayChoiceModel::SetPrivateDay(int row, TDateTime day)
{
    const THolidayChoice& holiday = mRows.at(row);
    if (!holiday.Private) return;
    const QByteArray flag = flagOf(GetOption(mPrivateDates, holiday.Key));
    // Keeps the existing flag; with no entry yet the flag is empty, so a day set first is stored
    // unticked as "|day".
    SetOption(mPrivateDates, holiday.Key,
              flag + '|' + QByteArray::number(static_cast<qint64>(DateTime::DateOf(day))));
    emit dataChanged(index(row, colDate), index(row, colDate));
}

QVariant THolidayChoiceModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const THolidayChoice& holiday = mRows.at(index.row());
    if (index.column() == colName) {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return holiday.Title;
        if (role == Qt::CheckStateRole) return IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    // Date cells are right-aligned in every row, private or not.
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (!holiday.Private) return {};
    const TDateTime day = PrivateDay(index.row());
    if (role == Qt::DisplayRole) {
        // An unset day shows the msgNotSet message instead of a date.
        if (day == 0) return LoadMessage("msgNotSet"_ba);
        // As the date field shows and reads it.
        const QLocale locale = QLocale::system();
        return locale.toString(DateTime::ToQDate(day), DateFieldFormat(locale));
    }
    // No day yet: the field opens empty, not on the first day of the time base.
    if (role == Qt::EditRole) return day == 0 ? QDate() : DateTime::ToQDate(day);
    return {};
}

bool THolidayChoiceModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return false;
    if (index.column() == colName && role == Qt::CheckStateRole) {
        SetChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
        return true;
    }
    if (index.column() == colDate && role == Qt::EditRole && mRows.at(index.row()).Private) {
        const QDate date = value.toDate();
        // An invalid date is refused, so the editor cannot clear a stored day.
        if (!date.isValid()) return false;
        SetPrivateDay(index.row(), DateTime::FromQDate(date));
        return true;
    }
    return false;
}

Qt::ItemFlags THolidayChoiceModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Names are always tickable; a date is editable only in private rows.
    if (index.column() == colName) result |= Qt::ItemIsUserCheckable;
    else if (mRows.at(index.row()).Private) result |= Qt::ItemIsEditable;
    return result;
}

bool THolidayChoiceModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    // Only horizontal display captions of the two columns are kept; headerData shows them, empty
    // until set here.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || (section != colName && section != colDate)) return false;
    (section == colName ? mNameCaption : mDateCaption) = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

QVariant THolidayChoiceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return section == colName ? mNameCaption : mDateCaption;
    if (role == Qt::TextAlignmentRole && section == colDate)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}
