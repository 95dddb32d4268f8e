#pragma once
// The person editor's holiday list: one row per holiday of the calendar that is not hidden, with a
// check box for "congratulate on it" and, for private holidays, the person's own date. Ticks and
// dates change only the two working option lists the editor holds until "OK".

#include "data/unitOptionsList.h"
#include "model/unitHoliday.h"
#include "platform/platformDateTime.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QString>

// What a holiday row is filtered by.
struct THolidayFilter {
    qint32 Sex = 2;    // the sex box: 0 Male, 1 Female, 2 Unknown
    QString Name;      // the name filter as typed
    QByteArray Category; // a category word; empty for all
    QByteArray Country;  // a country name; empty for all
};

// The part of a holiday the list needs; copied, so a calendar reload cannot pull it away.
struct THolidayChoice {
    QByteArray Key; // the holiday's identifier in decimal
    QString Title;
    bool Private = false;
    QByteArray Sex;
    QByteArray Category;
    QByteArray Countries;
};

bool HolidayPassesFilter(const THolidayChoice& holiday, const THolidayFilter& filter);

// The keys of the holidays (not hidden) meant only for the other sex of sex: the women's for a
// man, the men's for a woman, none for an unknown sex.
QList<QByteArray> OtherSexHolidayKeys(const THolidayList& calendar, qint32 sex);

class THolidayChoiceModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn : int { colName = 0, colDate = 1 };

    THolidayChoiceModel(const THolidayList& calendar, TStringList& privateDates, TStringList& holidays,
                        QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A column's caption (display role), as the interface language sets it.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;

    const THolidayChoice& Holiday(int row) const { return mRows.at(row); }
    const THolidayList& Calendar() const { return mCalendar; }
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    // The private holiday's stored day; 0 when none.
    TDateTime PrivateDay(int row) const;
    // Keeps the entry's flag; ignored for a holiday that is not private.
    void SetPrivateDay(int row, TDateTime day);
    // The first row whose lower-cased title contains text or its keyboard-layout
    // conversion and that accepted allows; -1 when none.
    template <class TAccept>
    int FindRow(const QString& text, TAccept accepted) const;

private:
    QString mNameCaption = QStringLiteral("Holiday Name");
    QString mDateCaption = QStringLiteral("Date");
    const THolidayList& mCalendar;
    QList<THolidayChoice> mRows;
    TStringList& mPrivateDates;
    TStringList& mHolidays;
};

// The lower-cased title matches the text as typed or as typed with the wrong keyboard layout.
bool TitleMatches(const QString& title, const QString& text);

template <class TAccept>
int THolidayChoiceModel::FindRow(const QString& text, TAccept accepted) const
{
    for (int row = 0; row < mRows.size(); ++row)
        if (accepted(row) && TitleMatches(mRows.at(row).Title, text)) return row;
    return -1;
}
