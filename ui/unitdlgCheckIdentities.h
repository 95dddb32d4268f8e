#pragma once
// The holiday's people dialog: every person with a check box, ticked when the person is to be
// congratulated on the holiday; "OK" writes the choice into the persons and rebuilds the
// nearest holidays.

#include <QAbstractListModel>
#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>

class QPushButton;
class QTreeView;
class TIdentityList;
class TListConventions;
class TProject;
class THoliday;
class THoliminder;

// All persons sorted by display name without regard to case (one per name), each checked when
// its Holidays names the holiday.
class TIdentityCheckModel : public QAbstractListModel {
    Q_OBJECT

public:
    struct TRow {
        QByteArray PersonKey;
        QString Name;
        bool Checked = false;
    };

    TIdentityCheckModel(const TIdentityList& persons, const QByteArray& holidayKey, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QList<TRow>& Rows() const { return mRows; }
    void Toggle(int row);

private:
    QList<TRow> mRows;
};

class TdlgCheckIdentities : public QDialog {
    Q_OBJECT

public:
    static constexpr int kHelpNumber = 120;
    // A double click this far or further from the row's left edge toggles it.
    static constexpr int kToggleOffset = 20;

    TdlgCheckIdentities(const TIdentityList& persons, const THoliday& holiday, QWidget* parent = nullptr);

    TIdentityCheckModel* model() const { return mModel; }

    QTreeView* vtIdentities = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TIdentityCheckModel* mModel = nullptr;
    TListConventions* mConventions = nullptr;
};

// Writes the choice: the persons' Holidays entry for the holiday is "+" for a checked row and
// removed for an unchecked one; then the nearest holidays are rebuilt and both lists saved.
void ApplyIdentityChoice(TProject& project, const THoliday& holiday, const QList<TIdentityCheckModel::TRow>& rows);

// The people dialog for a holiday of the calendar: 1 confirmed, 2 cancelled, -1 on failure.
int People(QWidget* parent, TProject& project, THoliday* holiday);
// The same for the holiday of a nearest-holidays row (its key read as the holiday's ID); -1 when
// the row names no holiday of the calendar.
int CheckIdentities(QWidget* parent, TProject& project, THoliminder* participant);
