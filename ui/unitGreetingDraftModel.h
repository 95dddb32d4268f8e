#pragma once
// The persons of the congratulation dialog: one row per draft letter with its state picture (or
// its check box while it is still to be sent), an e-mail picture and the name.

#include "app/unitCongratulation.h"

#include <QAbstractTableModel>
#include <QList>

class TGreetingDraftModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn { colStatus = 0, colEmail = 1, colName = 2, colCount = 3 };
    // The hint of a status or e-mail cell; the list shows it itself (no tooltip of the view).
    static constexpr int HintRole = Qt::UserRole + 1;

    explicit TGreetingDraftModel(QList<TGreetingDraft> drafts, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const QList<TGreetingDraft>& Drafts() const { return mDrafts; }
    const TGreetingDraft& Draft(int row) const { return mDrafts.at(row); }
    void SetLetter(int row, const QString& subject, const QString& text);
    // The same subject and text in every draft.
    void SetLetterForAll(const QString& subject, const QString& text);

    // The hint of a status or e-mail cell.
    static QString StatusHint(const TGreetingDraft& draft);

private:
    QList<TGreetingDraft> mDrafts;
};
