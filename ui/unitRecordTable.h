#pragma once
// The view of a flat list of records: columns with a sortable header, whole rows selected, no
// grid and no row numbers. A table rather than a tree because a tree view keeps a layout item for
// every row (half a megabyte for 10,000 records); a table keeps only the row heights.

#include <QTableView>

class QHeaderView;

class TRecordTable : public QTableView {
    Q_OBJECT

public:
    explicit TRecordTable(QWidget* parent = nullptr);

    // The column captions, under the name every list view uses for them.
    QHeaderView* header() const { return horizontalHeader(); }
    // All rows share one height.
    void SetRowHeight(int height);
    // Captions set later (a language) widen their columns where they need it.
    void setModel(QAbstractItemModel* model) override;
};

// Widens every column of header that is too narrow for its caption and the sort mark (in the
// header's font and style); the column that takes the width left over is left alone.
void FitSectionsToCaptions(QHeaderView* header);
// The width the caption of section needs, the sort mark included.
int CaptionWidth(const QHeaderView* header, int section);

// The column captions of a tree or a table view; nullptr for other views.
QHeaderView* ColumnHeader(const QAbstractItemView* view);
