#include "model/unitDateText.h"

#include <QDate>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Some address books write a birthday without a year in this year.
constexpr int kNoYear = 1604;
// A year-less day is checked in a leap year, so 29 February stands.
constexpr int kLeapYear = 2000;

TDateText noYear(int month, int day)
{
    if (!QDate(kLeapYear, month, day).isValid()) return {TDateTextKind::NoSuchDay};
    return {TDateTextKind::NoYear, 0, month, day};
}

TDateText dated(int year, int month, int day)
{
    if (year == kNoYear) return noYear(month, day);
    if (year < 1 || !QDate(year, month, day).isValid()) return {TDateTextKind::NoSuchDay};
    return {TDateTextKind::Date, year, month, day};
}

// A year of four digits as written; of one or two, the latest such year up to thisYear.
int fullYear(const QString& digits, int thisYear)
{
    if (digits.size() == 4) return digits.toInt();
    if (digits.size() > 2) return -1;
    return thisYear - ((thisYear - digits.toInt()) % 100 + 100) % 100;
}

// How the locale's short format orders its numbers, and what separates them.
struct TLocaleOrder {
    bool DayFirst = true;
    bool YearFirst = false;
    QChar Separator;
};

TLocaleOrder localeOrder(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(u'd');
    const qsizetype month = format.indexOf(u'M');
    const qsizetype year = format.indexOf(u'y');
    TLocaleOrder order;
    if (day < 0 || month < 0) return order;
    order.DayFirst = day < month;
    order.YearFirst = year >= 0 && year < day && year < month;
    const qsizetype first = std::min({day, month, year < 0 ? day : year});
    for (qsizetype i = first; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != format.at(first)) {
            if (!c.isLetter()) order.Separator = c;
            break;
        }
    }
    return order;
}

// Three numbers with one separator: the order comes from the year's place, the separator and
// the locale; slashes and dashes are read either way round where only one way gives a day.
TDateText numericDate(const QRegularExpressionMatch& match, const QLocale& locale, int thisYear)
{
    const QString first = match.captured(1);
    const QChar separator = match.captured(2).at(0);
    const QString second = match.captured(3);
    const QString third = match.captured(4);
    if (first.size() == 4) {
        if (third.size() > 2) return {};
        return dated(first.toInt(), second.toInt(), third.toInt());
    }
    const TLocaleOrder order = localeOrder(locale);
    if (order.YearFirst && separator == order.Separator && third.size() <= 2)
        return dated(fullYear(first, thisYear), second.toInt(), third.toInt());
    const int year = fullYear(third, thisYear);
    if (year < 0 || first.size() > 2) return {};
    const TDateText dayFirst = dated(year, second.toInt(), first.toInt());
    const TDateText monthFirst = dated(year, first.toInt(), second.toInt());
    if (separator == u'.') return dayFirst;
    const bool dayFirstReal = dayFirst.Kind != TDateTextKind::NoSuchDay;
    const bool monthFirstReal = monthFirst.Kind != TDateTextKind::NoSuchDay;
    if (separator == order.Separator && !order.YearFirst) {
        // The locale's own reading, unless only the other one is a real day.
        const TDateText& own = order.DayFirst ? dayFirst : monthFirst;
        const TDateText& other = order.DayFirst ? monthFirst : dayFirst;
        return own.Kind == TDateTextKind::NoSuchDay && other.Kind != TDateTextKind::NoSuchDay ? other : own;
    }
    if (dayFirstReal && monthFirstReal && first != second) return {TDateTextKind::Ambiguous};
    return dayFirstReal ? dayFirst : monthFirst;
}

// Month names: the locale's long and short formats, then the English forms exports use.
TDateText namedDate(const QString& text, const QLocale& locale)
{
    QDate date = locale.toDate(text, QLocale::LongFormat);
    if (!date.isValid()) date = locale.toDate(text, QLocale::ShortFormat);
    for (const QString& format : {u"MMMM d, yyyy"_s, u"MMM d, yyyy"_s, u"d MMMM yyyy"_s, u"d MMM yyyy"_s}) {
        if (date.isValid()) break;
        date = QLocale::c().toDate(text, format);
    }
    if (!date.isValid()) return {};
    return dated(date.year(), date.month(), date.day());
}

} // namespace

TDateText ParseDateText(const QString& text, const QLocale& locale, int thisYear)
{
    const QString value = text.trimmed();
    static const QRegularExpression withoutYear(u"^--(\\d\\d)-?(\\d\\d)$"_s);
    static const QRegularExpression isoBasic(u"^(\\d{4})(\\d\\d)(\\d\\d)(?:T.*)?$"_s);
    static const QRegularExpression numbers(
        u"^(\\d{1,4})\\s*([./-])\\s*(\\d{1,2})\\s*\\2\\s*(\\d{1,4})\\.?(?:[T\\s].*)?$"_s);
    if (const auto match = withoutYear.match(value); match.hasMatch())
        return noYear(match.captured(1).toInt(), match.captured(2).toInt());
    if (const auto match = isoBasic.match(value); match.hasMatch())
        return dated(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (const auto match = numbers.match(value); match.hasMatch()) return numericDate(match, locale, thisYear);
    return namedDate(value, locale);
}
