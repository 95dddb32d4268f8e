#pragma once
// Calendar dates as address books and contact files write them: ISO with and without a year
// ("1990-05-17", "19900517", "--05-17", "--0517"), the locale's short format, "DD.MM.YYYY", and
// slashes either way round where only one reading is a real day ("12/24/1990"). A pure function,
// for every reader of outside dates.

#include <QLocale>
#include <QString>

enum class TDateTextKind {
    Date,      // a whole date
    NoYear,    // day and month only
    Ambiguous, // day and month can be read either way round, and the locale does not say which
    NoSuchDay, // the form of a date, but no day of the calendar ("31.02.1990")
    Unknown,   // not a date this reader knows
};

struct TDateText {
    TDateTextKind Kind = TDateTextKind::Unknown;
    int Year = 0; // 0 unless Kind is Date
    int Month = 0;
    int Day = 0;
};

// The date text means, read with the locale's short format first. A time after the date is
// ignored. A two-digit year is the latest year ending in those digits up to thisYear. The year
// 1604 stands for "no year", as some address books write a birthday without one.
TDateText ParseDateText(const QString& text, const QLocale& locale, int thisYear);
