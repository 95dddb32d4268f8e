#pragma once
// The holiday calendar: one record per holiday with the rule that gives its date in any year,
// the date rule language, the two Easter tables, and loading the shipped calendar file.

#include "data/unitNamedObject.h"
#include "platform/platformDateTime.h"

#include <QByteArray>
#include <QString>

class THoliday : public TNamedObject {
public:
    THoliday();

    void Clear() override;
    // Copies every stored field from another holiday; from any other record only the base part.
    void Assign(const TNamedObject* source) override;
    qint32 DataSize() const override;
    void SaveToStream(TStream& stream) const override;
    void LoadFromStream(TStream& stream) override;

    QString Title;
    QByteArray Rule;
    TDateTime Date = 0; // computed from Rule at every load
    QByteArray Category;
    qint32 Hidden = 0;
    QByteArray Sex;
    QByteArray Countries;
    QString Note;
    QByteArray Extra;

    // The person editor's row for this holiday: not stored; Clear and Assign leave it alone.
    int mEditorIndex = -1;
    quintptr mEditorRow = 0;
};

class THolidayList : public TTypedList<THoliday> {};

// The category words; a holiday is private only when its Category is exactly "Private".
namespace HolidayCategory {
inline constexpr char Private[] = "Private";
inline constexpr char State[] = "State";
inline constexpr char Professional[] = "Professional";
inline constexpr char Religion[] = "Religion";
inline constexpr char Other[] = "Other";
} // namespace HolidayCategory

bool IsPrivateHoliday(const THoliday& holiday);

// The holiday's date in year (the current year when year is negative), -1 when the rule gives
// none. The n-th weekday form yields NthWeekdayOfMonth's 0 for a missing weekday.
TDateTime HolidayDate(const QByteArray& rule, int year);

// The n-th weekday (1 Monday … 7 Sunday) of month; n = 0 is the last one. 0 when there is none.
TDateTime NthWeekdayOfMonth(int n, int weekday, int month, int year);

// Easter Sunday at midnight for the years 2008 to 2050; -1 for every other year.
TDateTime WesternEaster(int year);
TDateTime OrthodoxEaster(int year);

inline constexpr int kFirstEasterYear = 2008;
inline constexpr int kLastEasterYear = 2050;

// Sets every holiday's Date to this year's date, or next year's when this year's has passed.
void FixHolidayDates(THolidayList& list);

// Loads the calendar file into list (not in backup mode) and fixes the dates. Answers whether
// the file was read completely; a busy list is left alone, a missing file leaves it empty, and
// the holidays read before a damaged record keep their freshly computed dates.
bool LoadHolidayCalendar(THolidayList& list, const QString& path);
