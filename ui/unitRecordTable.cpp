/*
 * Sets up the table that shows a record list and keeps its column captions readable. The
 * constructor gives whole-row selection, fixed row heights and a last column that takes the width
 * left over. setModel connects the model's header changes to FitSectionsToCaptions, which widens
 * each visible, non-stretched column to the width CaptionWidth measures through the header's
 * style. ColumnHeader finds the caption header of a table or a tree view.
 */
#include "ui/unitRecordTable.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTreeView>

TRecordTable::TRecordTable(QWidget* parent) : QTableView(parent)
{
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab leaves the list as it leaves any other control; the arrow keys move inside it.
    setTabKeyNavigation(false);
    setSelectionBehavior(SelectRows);
    setHorizontalScrollMode(ScrollPerPixel);
    QHeaderView* rows = verticalHeader();
    rows->hide();
    // A minimum of 1 keeps the header's own minimum from raising the height SetRowHeight gives
    // every row.
    rows->setMinimumSectionSize(1);
    // Fixed: rows can't be dragged taller, so each row keeps the one default height.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* columns = horizontalHeader();
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setStretchLastSection(true);
}

void TRecordTable::SetRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
}

void TRecordTable::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    // A null model gets no connection. Otherwise, each header change, such as captions set in a
    // new language, widens columns that became too narrow.
    if (model)
        connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { FitSectionsToCaptions(header()); });
}

int CaptionWidth(const QHeaderView* header, int section)
{
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = section;
    option.orientation = header->orientation();
    option.text = header->model()->headerData(section, header->orientation(), Qt::DisplayRole).toString();
    option.textAlignment = Qt::Alignment(
        header->model()->headerData(section, header->orientation(), Qt::TextAlignmentRole).toInt());
    // Every sortable caption may carry the mark; room is kept for it whatever the sort now.
    option.sortIndicator = QStyleOptionHeader::SortDown;
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

void FitSectionsToCaptions(QHeaderView* header)
{
    // A view without a model has no captions to measure.
    if (!header || !header->model()) return;
    for (int section = 0; section < header->count(); ++section) {
        // A stretched column already takes the width left over, and resizing it would fight the
        // stretch.
        if (header->isSectionHidden(section) || header->sectionResizeMode(section) == QHeaderView::Stretch) continue;
        const int needed = CaptionWidth(header, section);
        // Columns are only ever widened: one 120 wide whose caption needs 90 stays 120.
        if (header->sectionSize(section) < needed) header->resizeSection(section, needed);
    }
}

QHeaderView* ColumnHeader(const QAbstractItemView* view)
{
    if (const auto* table = qobject_cast<const QTableView*>(view)) return table->horizontalHeader();
    if (const auto* tree = qobject_cast<const QTreeView*>(view)) return tree->header();
    return nullptr;
}
