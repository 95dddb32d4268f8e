#pragma once
// What the main window's three lists share: an item model that reads the records of one project
// list in place (one row per record, in list order), follows the list's events, sorts in forward
// order with empty values last and hides rows by a filter, all through one proxy; and the view
// side of it: the selection dropped whole when a selected row is hidden, a new row selected and
// shown, the selected records.

#include "data/unitNamedObject.h"
#include "platform/platformDateTime.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class TRecordTable;

// Roles the lists add to Qt's.
enum TRecordRole : int {
    // The row's searched texts in lower case, joined by line feeds (incremental search).
    RecordSearchRole = Qt::UserRole + 1,
    // The letters of the icons a cell draws; setting it stores them in the record.
    RecordIconsRole,
};

// A text lower-cased in the ANSI code page: the sort key of text columns, and (back in Unicode)
// what the incremental search compares with.
QByteArray AnsiSortText(const QString& text);
QString AnsiLowerText(const QString& text);
// A date in the system's short date format; empty for 0.
QString ShortDateText(TDateTime value);
// The texts a date column can show, one for each month of a year, so the column can be made wide
// enough for the longest in the user's language and font.
QStringList DateColumnSamples(const std::function<QString(TDateTime)>& text);

enum class TSortKind {
    None,     // not sortable
    Text,     // lower-cased in the ANSI code page, A to Z, empty texts last
    Number,   // smallest first
    NonZero,  // smallest first, 0 (no date) last
};

struct TRecordColumn {
    TRecordColumn(QString caption, int width, Qt::Alignment alignment, TSortKind sort, bool resizable,
                  QStringList samples = {})
        : Caption(std::move(caption)), Width(width), Alignment(alignment), Sort(sort), Resizable(resizable),
          Samples(std::move(samples))
    {
    }

    QString Caption;
    int Width = 100;
    Qt::Alignment Alignment = Qt::AlignLeft;
    TSortKind Sort = TSortKind::None;
    bool Resizable = true;
    QStringList Samples; // texts the column widens to fit, whatever the font
};

class TRecordListModel : public QAbstractItemModel {
    Q_OBJECT

public:
    static constexpr int kMaxColumns = 5;

    TRecordListModel(TNamedObjectList& list, QList<TRecordColumn> columns, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A column's caption (display role), as the interface language sets it.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Takes the list's records as they are now and from then on mirrors its events. Before, the
    // rows stay empty and events are ignored: a load of 10,000 records costs no row work.
    void Follow();
    bool Following() const { return mFollowing; }
    // Mirrors one event of the list (added, removing, changed, cleared) in the rows.
    void ListEvent(TNamedObject* record, int event);
    // Empties the rows (the records are about to be freed) and stops following the list.
    void Detach();

    TNamedObjectList& List() const { return mList; }
    const QList<TRecordColumn>& Columns() const { return mColumns; }
    TNamedObject* Record(int row) const;
    TNamedObject* Record(const QModelIndex& index) const { return index.isValid() ? Record(index.row()) : nullptr; }
    int RowOf(const TNamedObject* record) const;
    // Whether row left comes before row right in forward order of column.
    bool LessThan(int left, int right, int column) const;
    // Whether the row passes the list's filter.
    bool AcceptsRow(int row) const;
    // Texts and sort keys computed again (the day changed, the language changed).
    void RecomputeAll();

protected:
    virtual QVariant CellData(const TNamedObject& record, int column, int role) const = 0;
    virtual bool SetCellData(TNamedObject& record, int column, const QVariant& value, int role);
    // Sort keys of the columns that sort so.
    virtual QByteArray SortText(const TNamedObject& record, int column) const;
    virtual double SortNumber(const TNamedObject& record, int column) const;
    // The searched texts, lower case.
    virtual QString SearchText(const TNamedObject& record) const = 0;
    // What the filter looks at, prepared once per record and change; and the filter itself.
    virtual QStringList FilterTerms(const TNamedObject& record) const;
    // Whether the filter in force looks at the terms; they are prepared only then.
    virtual bool FilterUsesTerms() const { return false; }
    virtual bool Accepts(const TNamedObject& record, const QStringList& terms) const;

    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    // Computed once per record and change: sorting and searching 10,000 rows must not convert
    // 10,000 texts again for every comparison or key press.
    // Each part is prepared when first needed: showing the rows costs none of it.
    // A row's sort key: the sorted column's text or number, made on first use. Only the sorted
    // column's: a list of 50,000 rows is sorted by one column at a time, and keys for every column
    // would hold each row's texts a second and third time. Kept in one array, not a block per row.
    struct TSortKey {
        QByteArray Text;
        double Number = 0;
        int Column = -1; // the column Text or Number belongs to; -1: none yet
    };
    // What a search or a filter by terms reads of a row, made on first use (most lists are never
    // searched: no row then has any).
    struct TSearchKeys {
        bool SearchValid = false;
        bool TermsValid = false;
        QString Search;
        QStringList Terms;
    };
    TSearchKeys& searchKeys(int row) const;
    const TSortKey& sortKey(int row, int column) const;
    void forgetKeys(int row);
    const QString& searchText(int row) const;
    const QStringList& filterTerms(int row) const;
    void setRecordRow(int row);

    TNamedObjectList& mList;
    QList<TRecordColumn> mColumns;
    std::vector<TNamedObject*> mRows;
    mutable std::vector<TSortKey> mSortKeys;                     // empty until the first sort
    mutable std::vector<std::unique_ptr<TSearchKeys>> mSearchKeys; // empty until the first search
    bool mFollowing = false;
    bool mDetached = false;
};

// Sorting and hiding for a record model: its rows in forward or reverse order of the sort column,
// rows that fail the model's filter left out.
class TRecordListProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit TRecordListProxy(TRecordListModel* model, QObject* parent = nullptr);
    TRecordListModel* Model() const { return mModel; }
    // The filter's settings changed: every row is looked at again, as one layout change. Removing
    // the rows that go range by range would make a table's row header walk all its rows each time
    // (50 ms for a filter change over 10,000 rows).
    void Refilter() { invalidate(); }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    TRecordListModel* mModel;
};

class TListConventions;
class TRecordListView;

// What the window sees of each of its lists.
class TRecordList : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual TRecordListView& ListView() = 0;
    // After the load: the rows shown, sorted and filtered.
    virtual void Attach() = 0;
    // The program is ending: every list event is ignored, the rows are dropped.
    virtual void Detach() = 0;
    // The filters' settings as they stand now applied to every row.
    virtual void ApplyFilter() = 0;
    // Hover hints and incremental search.
    virtual void UseConventions(TListConventions& conventions) = 0;
    // A new day: ages, days ahead, dates and the date filters follow it.
    void NewDay();

signals:
    // The user changed a filter (the window stores it).
    void filterChanged();
    void selectionChanged();
    // A menu of the list opens: the list hint goes.
    void menuOpening();
};

// A record model shown in a tree view, with the selection rules the lists share.
class TRecordListView : public QObject {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 26;
    static constexpr int kCellMargins = 12; // the text's margins in a cell

    // Sets up view's columns, header and selection; the model is shown by Attach.
    TRecordListView(TRecordTable* view, TRecordListModel* model, bool multiSelection, QObject* parent = nullptr);

    // Shows the model in the view (after the records were loaded: one sort, no row-by-row work).
    void Attach();
    bool Attached() const { return mAttached; }
    TRecordTable* View() const { return mView; }
    TRecordListModel* Model() const { return mModel; }
    TRecordListProxy* Proxy() const { return mProxy; }

    // The records of the selected rows, in display order.
    QList<TNamedObject*> SelectedRecords() const;
    // The first selected record in display order; null when none.
    TNamedObject* FirstSelected() const;
    TNamedObject* RecordAt(const QModelIndex& viewIndex) const;
    // When the record's row is shown: it becomes the only selected and the focused row, scrolled
    // into view.
    void SelectAndShow(const TNamedObject* record);
    // Every row looked at again by the filter.
    void Refilter();
    // Enter and a double-click on a row run open; the Delete key runs remove (each when enabled
    // and given).
    void SetRowActions(QAction* open, QAction* remove);
    // The menu a right click (or the menu key) on the list opens.
    void SetContextMenu(QMenu* menu);

signals:
    void selectionChanged();
    // The user (or a restored setting) chose a sort column or direction.
    void sorted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchSelection();
    void rowsLeaving(const QModelIndex& parent, int first, int last);

    TRecordTable* mView;
    TRecordListModel* mModel;
    TRecordListProxy* mProxy;
    bool mAttached = false;
    bool mDropSelection = false;
    QPersistentModelIndex mScrollWhenShown; // a row to scroll to once the hidden view is shown
};
