#pragma once
// The "Nearest Holidays" page's list: the holidays and birthdays of the coming days with who
// celebrates them, narrowed to a period and a country.

#include "model/unitHoliminder.h"
#include "ui/unitRecordListModel.h"

#include <QObject>

class QAction;
class QComboBox;
class QMenu;
class TRecordTable;
class TIconCellDelegate;
class TListConventions;
class TProject;

// The letters of a participant's icons in drawing order: the countries' flags (F, G, I, R, U, B,
// A), the flag of country (a country filter item, 0 for all) first, then the category (P private,
// s state, p professional).
QByteArray HolidayIconLetters(const THoliminder& participant, int country = 0);
QString HolidayIconHint(char letter);
// "Days": the day of date minus today's day.
int HolidayDaysAhead(TDateTime date, TDateTime today);
// Whether "People..." can choose who celebrates it: no private holiday, and a key above 2.
bool HolidayHasPeopleChoice(const THoliminder& participant);

enum THolidayPeriod : int { hpToday = 0, hpWeek = 1, hpMonth = 2 };
// Whether a participant is listed under the period and the country item (0 all countries).
bool HolidayPassesFilters(const THoliminder& participant, int period, int country, TDateTime today);

class THolidaysModel : public TRecordListModel {
    Q_OBJECT

public:
    enum Column { ColumnTitle, ColumnPeople, ColumnDate, ColumnDays, ColumnIcons };

    THolidaysModel(THoliminderList& participants, QObject* parent = nullptr);
    void SetFilters(int period, int country, TDateTime today)
    {
        mPeriod = period;
        mCountry = country;
        mToday = today;
    }

protected:
    QVariant CellData(const TNamedObject& record, int column, int role) const override;
    bool SetCellData(TNamedObject& record, int column, const QVariant& value, int role) override;
    QByteArray SortText(const TNamedObject& record, int column) const override;
    double SortNumber(const TNamedObject& record, int column) const override;
    QString SearchText(const TNamedObject& record) const override;
    bool Accepts(const TNamedObject& record, const QStringList& terms) const override;

private:
    int mPeriod = hpMonth;
    int mCountry = 0;
    TDateTime mToday = 0;
};

struct THolidaysWidgets {
    TRecordTable* View = nullptr;
    QComboBox* Country = nullptr;
    QComboBox* Period = nullptr;
    QAction* Congratulate = nullptr;
    QAction* People = nullptr;
};

class THolidaysList : public TRecordList {
    Q_OBJECT

public:
    THolidaysList(TProject& project, const THolidaysWidgets& widgets, QObject* parent = nullptr);
    ~THolidaysList() override;
    THolidaysList(const THolidaysList&) = delete;
    THolidaysList& operator=(const THolidaysList&) = delete;

    void Attach() override;
    void Detach() override;
    void UseConventions(TListConventions& conventions) override;
    // The participant of the first selected row; null when none. The congratulation and the
    // participants dialog work on it.
    THoliminder* SelectedParticipant() const;

    TRecordListView& ListView() override { return mListView; }
    THolidaysModel& Model() { return mModel; }
    // Both filters, the period and the country.
    void ApplyFilter() override;

    QMenu* pmHoliminders = nullptr;

private:
    quint8 onHolimindersEvent(TNamedObject* record, int event);

    TProject& mProject;
    THolidaysWidgets mWidgets;
    THolidaysModel mModel;
    TRecordListView mListView;
    TIconCellDelegate* mDelegate = nullptr;
    bool mEnding = false;
};
