/*
 * Turns each holiday's Rule into a date for a given year and stores holiday records in one fixed
 * field order. HolidayDate tries the rule forms in turn: a bare day number, a list of full dates,
 * "day.month" or "n.weekday.month", and an Easter offset. NthWeekdayOfMonth and the two Easter
 * functions supply the calculated dates. FixHolidayDates gives each record its next coming date.
 * LoadHolidayCalendar runs it after every load, so the dates read from the file are replaced.
 */
#include "model/unitHoliday.h"

#include "data/unitDataStreaming.h"
#include "platform/platformError.h"

#include <QFileInfo>

#include <climits>
#include <exception>

namespace {

// This is the "no date" answer of the rule functions. It lies before every real date, so
// FixHolidayDates goes on to the next year when it gets it.
constexpr TDateTime kNoDate = -1;

bool isBlank(char c)
{
    // The unsigned cast keeps bytes above 127 from counting as blank; the space and every control
    // byte do count.
    return static_cast<quint8>(c) <= ' ';
}

QByteArray trimBlanks(const QByteArray& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QByteArray asciiLower(QByteArray text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Decimal digits with an optional sign and nothing else, within 32 bits.
bool parseInteger(const QByteArray& text, int& value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // An empty text, or a sign with no digits after it, is not a number. A blank anywhere also
    // fails, because blanks are not digits.
    if (i == text.size()) return false;
    qint64 result = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        result = result * 10 + (c - '0');
        // The magnitude may reach INT_MAX + 1 so that "-2147483648" parses; the check after the
        // sign turns away "2147483648".
        if (result > qint64(INT_MAX) + 1) return false;
    }
    if (negative) result = -result;
    if (result > INT_MAX) return false;
    value = static_cast<int>(result);
    return true;
}

bool parseBlankedInteger(const QByteArray& text, int& value)
{
    // Only the blanks around the number are dropped, so "1 2" still fails.
    return parseInteger(trimBlanks(text), value);
}

TDateTime encodeOrNoDate(int year, int month, int day)
{
    // Returns whatever TryEncodeDate leaves in result, which starts as kNoDate.
    TDateTime result = kNoDate;
    DateTime::TryEncodeDate(year, month, day, result);
    return result;
}

// 1 Monday … 7 Sunday.
int isoWeekday(TDateTime day)
{
    const int fromSunday = DateTime::DayOfWeek(day); // 1 Sunday … 7 Saturday
    // DayOfWeek 1 (Sunday) becomes 7 and 2 (Monday) becomes 1. This is the numbering that
    // NthWeekdayOfMonth's weekday uses.
    return fromSunday == 1 ? 7 : fromSunday - 1;
}

// "n": the n-th day of the year, running on into the next years.
bool tryDayOfYear(const QByteArray& rule, int year, TDateTime& result)
{
    int n = 0;
    // The whole rule must be digits. Zero, negatives and anything with blanks, dots or words
    // answer false, so HolidayDate goes on to try the other forms.
    if (!parseInteger(rule, n) || n <= 0) return false;
    TDateTime newYear = 0;
    // Day n is New Year's Day plus n - 1, so "32" in 2024 gives 1 February and "400" runs into
    // 2025. True is answered even when the year cannot be encoded; result is then kNoDate.
    result = DateTime::TryEncodeDate(year, 1, 1, newYear) ? newYear + (n - 1) : kNoDate;
    return true;
}

// "dd.mm.yyyy, dd.mm.yyyy, …": the first well-formed item of the year decides.
TDateTime dateFromList(const QByteArray& rule, int year)
{
    const QList<QByteArray> items = rule.split(',');
    for (const QByteArray& raw : items) {
        const QByteArray item = trimBlanks(raw);
        // Only items of exactly the "dd.mm.yyyy" shape are looked at, so "1.5.2025" is skipped.
        if (item.size() != 10 || item[2] != '.' || item[5] != '.') continue;
        int itemYear = 0;
        // For "24.12.2024, 25.12.2025" in 2025, the first item is skipped for its year and the
        // second gives 25 December.
        if (!parseInteger(item.mid(6), itemYear) || itemYear != year) continue;
        int day = 0;
        int month = 0;
        // The first item of the year decides even when its day or month is malformed; later items
        // of that year are never tried.
        if (!parseInteger(item.left(2), day) || !parseInteger(item.mid(3, 2), month)) return kNoDate;
        return encodeOrNoDate(year, month, day);
    }
    return kNoDate;
}

// "a.b.c" (the a-th weekday b of month c) or "d.m".
TDateTime dateFromDots(const QByteArray& rule, int year)
{
    // HolidayDate calls this only when rule holds a dot, so first is never negative.
    const qsizetype first = rule.indexOf('.');
    const qsizetype second = rule.indexOf('.', first + 1);
    if (second < 0) {
        int day = 0;
        int month = 0;
        // With one dot, "24 . 12" gives 24 December, because blanks around each number are
        // allowed.
        if (!parseBlankedInteger(rule.left(first), day) || !parseBlankedInteger(rule.mid(first + 1), month))
            return kNoDate;
        return encodeOrNoDate(year, month, day);
    }
    int n = 0;
    int weekday = 0;
    int month = 0;
    if (!parseBlankedInteger(rule.left(first), n) ||
        !parseBlankedInteger(rule.mid(first + 1, second - first - 1), weekday) ||
        !parseBlankedInteger(rule.mid(second + 1), month))
        return kNoDate;
    TDateTime firstDay = 0;
    // This check answers kNoDate for an invalid month, where NthWeekdayOfMonth would answer 0. For
    // example, "4.4.11" goes on to give the fourth Thursday of November.
    if (!DateTime::TryEncodeDate(year, month, 1, firstDay)) return kNoDate;
    return NthWeekdayOfMonth(n, weekday, month, year);
}

// "easter [w] [+ n | - n]"; the base date stands even when the offset is not a number.
bool tryEaster(const QByteArray& rule, int year, TDateTime& result)
{
    const QByteArray lower = asciiLower(rule);
    // The rule is compared in lower case, so "Easter" and "EASTER W" both match.
    if (!lower.contains("easter")) return false;
    // A 'w' anywhere in the rule picks the Western date ("easter" itself has none); otherwise the
    // Orthodox date is used.
    result = lower.contains('w') ? WesternEaster(year) : OrthodoxEaster(year);
    int offset = 0;
    // A minus takes precedence over a plus, and the offset is the number after the sign. So
    // "easter w + 49" is Western Easter plus 49 days, and "easter - 2" is Orthodox Easter minus
    // two days.
    if (const qsizetype minus = lower.indexOf('-'); minus >= 0) {
        if (parseBlankedInteger(lower.mid(minus + 1), offset)) result -= offset;
    } else if (const qsizetype plus = lower.indexOf('+'); plus >= 0) {
        if (parseBlankedInteger(lower.mid(plus + 1), offset)) result += offset;
    }
    return true;
}

} // namespace

THoliday::THoliday()
{
    Clear();
}

void THoliday::Clear()
{
    TNamedObject::Clear();
    Title.clear();
    Rule.clear();
    Date = 0;
    Category.clear();
    Hidden = 0;
    Sex.clear();
    Countries.clear();
    Note.clear();
    Extra.clear();
}

void THoliday::Assign(const TNamedObject* source)
{
    TNamedObject::Assign(source);
    const auto* holiday = dynamic_cast<const THoliday*>(source);
    if (!holiday) return;
    Title = holiday->Title;
    Rule = holiday->Rule;
    Date = holiday->Date;
    Category = holiday->Category;
    Hidden = holiday->Hidden;
    Sex = holiday->Sex;
    Countries = holiday->Countries;
    Note = holiday->Note;
    Extra = holiday->Extra;
}

qint32 THoliday::DataSize() const
{
    // The sum must match what SaveToStream writes, field by field. Title and Note are wide, Date
    // is a double, Hidden is an integer, and the rest are ANSI.
    return TNamedObject::DataSize() + WideSize(Title) + AnsiSize(Rule) + DoubleSize() + AnsiSize(Category) +
           IntegerSize() + AnsiSize(Sex) + AnsiSize(Countries) + WideSize(Note) + AnsiSize(Extra);
}

void THoliday::SaveToStream(TStream& stream) const
{
    TNamedObject::SaveToStream(stream);
    // This write order is the stored format. LoadFromStream reads in exactly this order, so a
    // change here needs the same change there and in DataSize.
    WriteWide(stream, Title);
    WriteAnsi(stream, Rule);
    WriteDouble(stream, Date);
    WriteAnsi(stream, Category);
    WriteInteger(stream, Hidden);
    WriteAnsi(stream, Sex);
    WriteAnsi(stream, Countries);
    WriteWide(stream, Note);
    WriteAnsi(stream, Extra);
}

void THoliday::LoadFromStream(TStream& stream)
{
    TNamedObject::LoadFromStream(stream);
    Title = ReadWide(stream);
    Rule = ReadAnsi(stream);
    Date = ReadDouble(stream);
    Category = ReadAnsi(stream);
    Hidden = ReadInteger(stream);
    Sex = ReadAnsi(stream);
    Countries = ReadAnsi(stream);
    Note = ReadWide(stream);
    Extra = ReadAnsi(stream);
}

bool IsPrivateHoliday(const THoliday& holiday)
{
    return holiday.Category == HolidayCategory::Private;
}

TDateTime HolidayDate(const QByteArray& rule, int year)
{
    if (year < 0) year = DateTime::YearOf(Clock::Now());
    TDateTime result = kNoDate;
    // The order of the tries decides the form. A rule with a comma is a date list even though its
    // items hold dots, and an Easter rule holding a comma or dot is read as one of those forms.
    if (tryDayOfYear(rule, year, result)) return result;
    if (rule.contains(',')) return dateFromList(rule, year);
    if (rule.contains('.')) return dateFromDots(rule, year);
    if (tryEaster(rule, year, result)) return result;
    return kNoDate;
}

TDateTime NthWeekdayOfMonth(int n, int weekday, int month, int year)
{
    TDateTime firstDay = 0;
    // An invalid month or year gives 0, not kNoDate.
    if (!DateTime::TryEncodeDate(year, month, 1, firstDay)) return 0;
    const int days = DateTime::DaysInMonth(year, month);
    int count = 0;
    TDateTime last = 0;
    // Counts matching weekdays from the 1st. In November 2024 the 1st is a Friday, so the
    // Thursdays are the 7th, 14th, 21st and 28th: n = 4 and n = 0 both give the 28th, while n = 5
    // or a negative n gives 0.
    for (int day = 0; day < days; ++day) {
        const TDateTime value = firstDay + day;
        if (isoWeekday(value) != weekday) continue;
        ++count;
        last = value;
        if (count == n) return value;
    }
    return n == 0 ? last : 0;
}

// The anonymous Gregorian algorithm (Meeus, Jones, Butcher).
TDateTime WesternEaster(int year)
{
    if (year < kFirstEasterYear || year > kLastEasterYear) return kNoDate;
    // Worked for 2024: a = 10, b = 20, c = 24, d = 5, e = 0, f = 1, g = 6, h = 4, i = 6, k = 0, l
    // = 5 and m = 0. So month = 123 / 31 = 3 and day = 123 % 31 + 1 = 31, which is 31 March.
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return DateTime::EncodeDate(year, month, day);
}

// Meeus' Julian algorithm; between 1900 and 2099 the Julian calendar runs 13 days behind.
TDateTime OrthodoxEaster(int year)
{
    if (year < kFirstEasterYear || year > kLastEasterYear) return kNoDate;
    const int a = year % 4;
    const int b = year % 7;
    const int c = year % 19;
    const int d = (19 * c + 15) % 30;
    // Since d is at most 29, the + 34 keeps the operand non-negative. For 2024: a = 0, b = 1, c =
    // 10, d = 25 and e = 6, which gives 22 April in the Julian calendar and, 13 days later, 5 May.
    const int e = (2 * a + 4 * b - d + 34) % 7;
    const int month = (d + e + 114) / 31;
    const int day = (d + e + 114) % 31 + 1;
    return DateTime::EncodeDate(year, month, day) + 13;
}

void FixHolidayDates(THolidayList& list)
{
    const TDateTime now = Clock::Now();
    const int year = DateTime::YearOf(now);
    const TDateTime today = DateTime::DateOf(now);
    for (int i = 0; i < list.Count(); ++i) {
        THoliday* holiday = list.Item(i);
        if (!holiday) continue;
        holiday->Date = HolidayDate(holiday->Rule, year);
        // A rule with no date this year gives kNoDate, which also lies before today, so a list
        // holding only next year's date still finds it. A holiday falling today keeps this year's
        // date.
        if (DateTime::DateOf(holiday->Date) < today) holiday->Date = HolidayDate(holiday->Rule, year + 1);
    }
}

bool LoadHolidayCalendar(THolidayList& list, const QString& path)
{
    // A list that is loading or saving is not touched, and the answer is false.
    if (list.Loading || list.Saving) return false;
    bool loaded = false;
    if (!QFileInfo::exists(path)) {
        list.Clear();
    } else {
        const bool keepBackup = list.KeepBackup;
        // Backup mode is switched off for this load only, and it is restored after the load, also
        // when the load throws a std::exception.
        list.KeepBackup = false;
        try {
            list.LoadFromFile(path);
            loaded = true;
        } catch (const std::exception&) {
            // The holidays read before the damage stay; they get their dates below.
        }
        list.KeepBackup = keepBackup;
    }
    // Dates stored in the file are never trusted, also after a partial read.
    FixHolidayDates(list);
    return loaded;
}
