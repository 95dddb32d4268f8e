/*
 * Shows a TNamedObjectList as a flat table: TRecordListModel keeps its own vector of the list's
 * records, fed by ListEvent once Follow has taken a snapshot, and caches sort and search keys per
 * row on first use. TRecordListProxy sorts and filters by asking the model's LessThan and
 * AcceptsRow. TRecordListView joins a TRecordTable to the proxy: Attach starts following, sets the
 * models and sizes the columns, and afterwards the view keeps the sort indicator, the selection
 * across removals and refilters, and deferred scrolling in step. Each record's Data field holds
 * its row for quick lookup.
 */
#include "ui/unitRecordListModel.h"

#include "platform/platformCodePage.h"
#include "ui/unitRecordTable.h"

#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSize>

#include <algorithm>
#include <utility>

// Maps text to the ANSI code page and lower-cases it there, so sorting compares these bytes rather
// than Unicode.
QByteArray AnsiSortText(const QString& text)
{
    return CodePage::ansiLowerCase(CodePage::ansiFromWide(text));
}

// The same lower-cased form as AnsiSortText, given back as a QString.
QString AnsiLowerText(const QString& text)
{
    return CodePage::wideFromAnsi(AnsiSortText(text));
}

QString ShortDateText(TDateTime value)
{
    // A zero value gives an empty cell.
    if (value == 0) return {};
    return QLocale::system().toString(DateTime::ToQDate(value), QLocale::ShortFormat);
}

// Day 28 exists in every month; Attach widens a column to the widest of these texts plus its
// margins.
QStringList DateColumnSamples(const std::function<QString(TDateTime)>& text)
{
    QStringList samples;
    for (int month = 1; month <= 12; ++month)
        samples.append(text(DateTime::FromQDateTime(QDateTime(QDate(2000, month, 28), QTime(23, 59, 59)))));
    return samples;
}

TRecordListModel::TRecordListModel(TNamedObjectList& list, QList<TRecordColumn> columns, QObject* parent)
    : QAbstractItemModel(parent), mList(list), mColumns(std::move(columns))
{
    // The column count is bounded by kMaxColumns; the check runs only in debug builds.
    Q_ASSERT(mColumns.size() <= kMaxColumns);
}

// Takes a snapshot of the list's records and starts taking ListEvent calls; it runs once, and
// never after Detach.
void TRecordListModel::Follow()
{
    if (mFollowing || mDetached) return;
    beginResetModel();
    mRows.clear();
    mRows.reserve(static_cast<size_t>(mList.Count()));
    for (int i = 0; i < mList.Count(); ++i) {
        mRows.push_back(mList.Items(i));
        setRecordRow(i);
    }
    // Sort and search keys are made on first use: a list never sorted or searched has none.
    mSortKeys.clear();
    mSearchKeys.clear();
    mFollowing = true;
    endResetModel();
}

TRecordListModel::TSearchKeys& TRecordListModel::searchKeys(int row) const
{
    // The key vectors stay empty until first used, then get one slot per row, which ListEvent
    // keeps in step.
    if (mSearchKeys.empty()) mSearchKeys.resize(mRows.size());
    std::unique_ptr<TSearchKeys>& keys = mSearchKeys[static_cast<size_t>(row)];
    if (!keys) keys = std::make_unique<TSearchKeys>();
    return *keys;
}

void TRecordListModel::forgetKeys(int row)
{
    const auto at = static_cast<size_t>(row);
    // Column -1 marks a sort key as stale, so the next sortKey call rebuilds it.
    if (at < mSortKeys.size()) mSortKeys[at].Column = -1;
    if (at < mSearchKeys.size()) mSearchKeys[at].reset();
}

QModelIndex TRecordListModel::index(int row, int column, const QModelIndex& parent) const
{
    // Rows and columns only at the top level; any parent gives an invalid index.
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return {};
    return createIndex(row, column);
}

QModelIndex TRecordListModel::parent(const QModelIndex&) const
{
    return {};
}

int TRecordListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(mRows.size());
}

int TRecordListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(mColumns.size());
}

QVariant TRecordListModel::data(const QModelIndex& index, int role) const
{
    const TNamedObject* record = Record(index);
    if (!record) return {};
    // Alignment, size hint and the search text are answered here for every column; other roles go
    // to CellData for the record.
    switch (role) {
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(mColumns[index.column()].Alignment | Qt::AlignVCenter);
    case Qt::SizeHintRole:
        return QSize(mColumns[index.column()].Width, TRecordListView::kRowHeight);
    case RecordSearchRole:
        return searchText(index.row());
    default:
        return CellData(*record, index.column(), role);
    }
}

bool TRecordListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    // Only horizontal display captions can be set; the new caption is kept in the column and
    // announced.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return false;
    mColumns[section].Caption = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

QVariant TRecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return mColumns[section].Caption;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(mColumns[section].Alignment | Qt::AlignVCenter);
    case Qt::SizeHintRole:
        return QSize(mColumns[section].Width, TRecordListView::kRowHeight);
    case Qt::InitialSortOrderRole:
        // A first click sorts forward.
        return int(Qt::AscendingOrder);
    default:
        return {};
    }
}

Qt::ItemFlags TRecordListModel::flags(const QModelIndex& index) const
{
    const TNamedObject* record = Record(index);
    if (!record) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A cell is checkable whenever CellData answers the check-state role for it.
    if (CellData(*record, index.column(), Qt::CheckStateRole).isValid()) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool TRecordListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TNamedObject* record = Record(index);
    return record && SetCellData(*record, index.column(), value, role);
}

// The defaults here allow no edits, give empty sort keys and accept every record, with no filter
// terms.
bool TRecordListModel::SetCellData(TNamedObject&, int, const QVariant&, int)
{
    return false;
}

QByteArray TRecordListModel::SortText(const TNamedObject&, int) const
{
    return {};
}

double TRecordListModel::SortNumber(const TNamedObject&, int) const
{
    return 0;
}

QStringList TRecordListModel::FilterTerms(const TNamedObject&) const
{
    return {};
}

bool TRecordListModel::Accepts(const TNamedObject&, const QStringList&) const
{
    return true;
}

bool TRecordListModel::AcceptsRow(int row) const
{
    const TNamedObject* record = Record(row);
    if (!record) return false;
    static const QStringList kNoTerms;
    // Filter terms are built, and cached, only when FilterUsesTerms asks for them; otherwise
    // Accepts gets an empty list.
    return Accepts(*record, FilterUsesTerms() ? filterTerms(row) : kNoTerms);
}

TNamedObject* TRecordListModel::Record(int row) const
{
    // Null outside the rows, including every row after Detach.
    return row >= 0 && row < rowCount() ? mRows[static_cast<size_t>(row)] : nullptr;
}

void TRecordListModel::setRecordRow(int row)
{
    // The record remembers its row; the slot holds the row + 1 so 0 stays "none".
    mRows[static_cast<size_t>(row)]->Data = static_cast<quintptr>(row) + 1;
}

// Tries the row stored in the record's Data first and checks that slot really holds the record; if
// not, it searches the rows one by one. A record at row 4 has Data 5, read back as 4.
int TRecordListModel::RowOf(const TNamedObject* record) const
{
    if (!record) return -1;
    const int row = static_cast<int>(record->Data) - 1;
    if (row >= 0 && row < rowCount() && mRows[static_cast<size_t>(row)] == record) return row;
    const auto found = std::find(mRows.begin(), mRows.end(), record);
    return found == mRows.end() ? -1 : static_cast<int>(found - mRows.begin());
}

// Each row caches a key for one column only: sorting by column 2 fills keys for column 2, and a
// later sort by column 1 rebuilds each key as it is compared.
const TRecordListModel::TSortKey& TRecordListModel::sortKey(int row, int column) const
{
    if (mSortKeys.empty()) mSortKeys.resize(mRows.size());
    TSortKey& key = mSortKeys[static_cast<size_t>(row)];
    if (key.Column == column) return key;
    const TNamedObject& record = *mRows[static_cast<size_t>(row)];
    // Both parts are cleared so a kind that fills one leaves the other at its empty value.
    key.Text.clear();
    key.Number = 0;
    switch (mColumns[column].Sort) {
    case TSortKind::Text:
        key.Text = SortText(record, column);
        break;
    case TSortKind::Number:
    case TSortKind::NonZero:
        key.Number = SortNumber(record, column);
        break;
    case TSortKind::None:
        break;
    }
    key.Column = column;
    return key;
}

// Built on first request and kept until forgetKeys or RecomputeAll drops the row's keys.
const QString& TRecordListModel::searchText(int row) const
{
    TSearchKeys& keys = searchKeys(row);
    if (!keys.SearchValid) {
        keys.Search = SearchText(*mRows[static_cast<size_t>(row)]);
        keys.SearchValid = true;
    }
    return keys.Search;
}

const QStringList& TRecordListModel::filterTerms(int row) const
{
    TSearchKeys& keys = searchKeys(row);
    if (!keys.TermsValid) {
        keys.Terms = FilterTerms(*mRows[static_cast<size_t>(row)]);
        keys.TermsValid = true;
    }
    return keys.Terms;
}

// Compares source rows. Empty texts and, for NonZero, zero values sort after all others in
// ascending order; for example 0, 3 and 1 ascend as 1, 3, 0. In descending order the proxy
// reverses the comparison, so they come first.
bool TRecordListModel::LessThan(int left, int right, int column) const
{
    // Out-of-range columns compare equal, leaving those rows in their order.
    if (column < 0 || column >= columnCount()) return false;
    const TSortKey& a = sortKey(left, column);
    const TSortKey& b = sortKey(right, column);
    switch (mColumns[column].Sort) {
    case TSortKind::Text:
        // An empty text comes after every other one.
        if (a.Text.isEmpty() != b.Text.isEmpty()) return b.Text.isEmpty();
        return a.Text < b.Text;
    case TSortKind::NonZero:
        if ((a.Number == 0) != (b.Number == 0)) return b.Number == 0;
        return a.Number < b.Number;
    case TSortKind::Number:
        return a.Number < b.Number;
    case TSortKind::None:
        break;
    }
    return false;
}

// Drops every cached key and marks every cell changed, so texts and keys are all rebuilt on next
// use.
void TRecordListModel::RecomputeAll()
{
    for (TSortKey& key : mSortKeys) key.Column = -1;
    for (std::unique_ptr<TSearchKeys>& keys : mSearchKeys) keys.reset();
    if (!mRows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TRecordList::NewDay()
{
    // Only an attached list's model has rows and keys to redo.
    if (!ListView().Attached()) return;
    ListView().Model()->RecomputeAll();
    // Keys are dropped before filtering, so the filter sees fresh terms.
    ApplyFilter();
}

void TRecordListModel::ListEvent(TNamedObject* record, int event)
{
    // Events before Follow are ignored, since Follow's snapshot will include their result; after
    // Detach they are ignored for good.
    if (!mFollowing || mDetached) return;
    switch (event) {
    case leAdded: {
        if (!record) return;
        const int row = rowCount();
        beginInsertRows({}, row, row);
        mRows.push_back(record);
        // Key vectors grow only when already in use, keeping their size equal to the row count.
        if (!mSortKeys.empty()) mSortKeys.emplace_back();
        if (!mSearchKeys.empty()) mSearchKeys.emplace_back();
        setRecordRow(row);
        endInsertRows();
        break;
    }
    case leRemoving: {
        const int row = RowOf(record);
        if (row < 0) return;
        beginRemoveRows({}, row, row);
        mRows.erase(mRows.begin() + row);
        if (!mSortKeys.empty()) mSortKeys.erase(mSortKeys.begin() + row);
        if (!mSearchKeys.empty()) mSearchKeys.erase(mSearchKeys.begin() + row);
        // Rows after the removed one move up, so their records' stored rows are renewed: removing
        // row 2 of 5 renumbers the new rows 2 and 3.
        for (int i = row; i < rowCount(); ++i) setRecordRow(i);
        endRemoveRows();
        break;
    }
    case leChanged: {
        const int row = RowOf(record);
        if (row < 0) return;
        // The row's cached keys may be stale, so they are dropped and the whole row marked
        // changed.
        forgetKeys(row);
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        break;
    }
    case leClear:
        // The records are freed already: the rows are dropped without being looked at.
        beginResetModel();
        mRows.clear();
        mSortKeys.clear();
        mSearchKeys.clear();
        endResetModel();
        break;
    default:
        break;
    }
}

// Empties the model for good: Follow and ListEvent refuse to run afterwards, so the view shows no
// rows.
void TRecordListModel::Detach()
{
    beginResetModel();
    mRows.clear();
    mSortKeys.clear();
    mSearchKeys.clear();
    mDetached = true;
    endResetModel();
}

TRecordListProxy::TRecordListProxy(TRecordListModel* model, QObject* parent)
    : QSortFilterProxyModel(parent), mModel(model)
{
    // Changes in the source re-sort and refilter the rows at once.
    setDynamicSortFilter(true);
}

bool TRecordListProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // The proxy hands over source indexes, so their rows index the model's own vectors directly.
    return mModel->LessThan(left.row(), right.row(), left.column());
}

bool TRecordListProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    return mModel->AcceptsRow(sourceRow);
}

TRecordListView::TRecordListView(TRecordTable* view, TRecordListModel* model, bool multiSelection, QObject* parent)
    : QObject(parent), mView(view), mModel(model), mProxy(new TRecordListProxy(model, this))
{
    view->SetRowHeight(kRowHeight);
    view->setSelectionMode(multiSelection ? QAbstractItemView::ExtendedSelection
                                          : QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The proxy sorts; the view's own sorting would ask for every non-sortable column too.
    view->setSortingEnabled(false);
    QHeaderView* header = view->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(false);
    header->setFixedHeight(kRowHeight);
    // Starts with no sort column until restoreList or the user picks one.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        const QList<TRecordColumn>& columns = mModel->Columns();
        if (column >= 0 && column < columns.size() && columns[column].Sort == TSortKind::None) {
            // Not sortable: the indicator goes back to the column that sorts.
            QSignalBlocker block(mView->header());
            mView->header()->setSortIndicator(mProxy->sortColumn(), mProxy->sortOrder());
            mView->header()->viewport()->update();
            return;
        }
        mProxy->sort(column, order);
        // Emitted only for sorts that took place; the window saves the header on it.
        emit sorted();
    });
    // The selection is checked before rows go, while their indexes still exist; the clear waits
    // for rowsRemoved.
    connect(mProxy, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TRecordListView::rowsLeaving);
    connect(mProxy, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (!std::exchange(mDropSelection, false)) return;
        if (QItemSelectionModel* selection = mView->selectionModel()) selection->clearSelection();
    });
}

// Runs once per view. Follow fills the model before the proxy and view see it, so they start with
// every row; the selection is watched only after setModel, which gives the view its selection
// model.
void TRecordListView::Attach()
{
    if (mAttached) return;
    mAttached = true;
    mModel->Follow();
    mProxy->setSourceModel(mModel);
    mView->setModel(mProxy);
    QHeaderView* header = mView->header();
    const QList<TRecordColumn>& columns = mModel->Columns();
    const QFontMetrics metrics(mView->font());
    // A hidden view told of new widths lays out all its rows at once; it does so anyway when shown.
    const QSignalBlocker quietWhileHidden(mView->isVisible() ? nullptr : header);
    for (int column = 0; column < columns.size(); ++column) {
        int width = columns[column].Width;
        for (const QString& sample : columns[column].Samples)
            width = std::max(width, metrics.horizontalAdvance(sample) + kCellMargins);
        header->resizeSection(column, width);
        // The first column takes the width that is left.
        header->setSectionResizeMode(column, column == 0 ? QHeaderView::Stretch
                                             : columns[column].Resizable ? QHeaderView::Interactive
                                                                         : QHeaderView::Fixed);
    }
    FitSectionsToCaptions(header);
    // A sort indicator set before attaching is applied to the proxy now.
    if (const int column = header->sortIndicatorSection(); column >= 0 && column < columns.size())
        mProxy->sort(column, header->sortIndicatorOrder());
    watchSelection();
}

void TRecordListView::watchSelection()
{
    if (QItemSelectionModel* selection = mView->selectionModel())
        connect(selection, &QItemSelectionModel::selectionChanged, this, &TRecordListView::selectionChanged);
}

void TRecordListView::rowsLeaving(const QModelIndex& parent, int first, int last)
{
    const QItemSelectionModel* selection = mView->selectionModel();
    // Only a selection over this proxy is looked at; first and last are proxy rows about to go.
    if (!selection || mView->model() != mProxy || !selection->hasSelection()) return;
    for (int row = first; row <= last; ++row) {
        if (selection->isRowSelected(row, parent)) {
            // A selected row that goes away takes the whole selection with it.
            mDropSelection = true;
            return;
        }
    }
}

TNamedObject* TRecordListView::RecordAt(const QModelIndex& viewIndex) const
{
    // Indexes of another model, such as before Attach, give null.
    if (!viewIndex.isValid() || viewIndex.model() != mProxy) return nullptr;
    return mModel->Record(mProxy->mapToSource(viewIndex));
}

QList<TNamedObject*> TRecordListView::SelectedRecords() const
{
    QList<TNamedObject*> records;
    const QItemSelectionModel* selection = mView->selectionModel();
    if (!selection || mView->model() != mProxy) return records;
    QModelIndexList rows = selection->selectedRows();
    // Sorted by shown row, so the records come in the order the view lists them.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& row : std::as_const(rows))
        if (TNamedObject* record = RecordAt(row)) records.append(record);
    return records;
}

TNamedObject* TRecordListView::FirstSelected() const
{
    const QList<TNamedObject*> records = SelectedRecords();
    return records.isEmpty() ? nullptr : records.first();
}

void TRecordListView::SelectAndShow(const TNamedObject* record)
{
    // Does nothing before Attach, for a record not in the model, or for one the filter hides.
    if (!mAttached || mView->model() != mProxy) return;
    const int row = mModel->RowOf(record);
    if (row < 0) return;
    const QModelIndex shown = mProxy->mapFromSource(mModel->index(row, 0));
    if (!shown.isValid()) return;
    mView->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (mView->isVisible()) {
        mView->scrollTo(shown);
        return;
    }
    // A hidden view may not have its size yet: scrolled now, it would open scrolled past the top rows.
    if (!mScrollWhenShown.isValid()) mView->installEventFilter(this);
    // A persistent index follows the row through sorting and filtering until the show.
    mScrollWhenShown = shown;
}

bool TRecordListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mView && event->type() == QEvent::Show) {
        mView->removeEventFilter(this);
        // After the show, once the page's layout has given the view its size.
        QMetaObject::invokeMethod(this, [this] {
            // The row may have gone meanwhile; an invalid index is skipped.
            if (mScrollWhenShown.isValid()) mView->scrollTo(mScrollWhenShown);
            mScrollWhenShown = QPersistentModelIndex();
        }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void TRecordListView::Refilter()
{
    QItemSelectionModel* selection = mView->model() == mProxy ? mView->selectionModel() : nullptr;
    // Comparing the count of selected rows before and after the refilter tells whether the filter
    // hid any of them.
    const qsizetype selected = selection ? selection->selectedRows().size() : 0;
    mProxy->Refilter();
    if (!selection || selection->selectedRows().size() == selected) return;
    // A selected row that the filter hid takes the whole selection with it. The refilter is a
    // layout change, after which the selection model says nothing of the rows it lost.
    {
        // Blocked so the clear is announced once, by the emit below.
        const QSignalBlocker quiet(selection);
        selection->clearSelection();
    }
    emit selectionChanged();
}

void TRecordListView::SetRowActions(QAction* open, QAction* remove)
{
    // Runs an action only when it is enabled.
    const auto run = [](QAction* action) {
        if (action && action->isEnabled()) action->trigger();
    };
    // The action is the connection's context, so the connection ends with the action.
    if (open) connect(mView, &QAbstractItemView::activated, open, [open, run] { run(open); });
    if (remove) {
        // A widget shortcut: Delete works only while the table has focus.
        auto* shortcut = new QShortcut(QKeySequence::Delete, mView, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, remove, [remove, run] { run(remove); });
    }
}

void TRecordListView::SetContextMenu(QMenu* menu)
{
    mView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position comes in viewport coordinates and is mapped to the screen for the popup.
    connect(mView, &QWidget::customContextMenuRequested, menu, [this, menu](const QPoint& pos) {
        menu->popup(mView->viewport()->mapToGlobal(pos));
    });
}

