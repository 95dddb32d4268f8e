/*
 * Derives the calendar export's defaults from the settings and the message table. Event texts come
 * from messages, and the calendar's countries come from the holidays' comma-separated Countries
 * fields. The default country is read from the stored "Filters" setting, or from the interface
 * language when none is stored. StoredHolidayCountry reads the country field through
 * StoredListFilters and StoredFilterItem. DefaultExportCountries turns item 0 into the whole known
 * list.
 */
#include "app/unitCalendarExport.h"

#include "app/unitMessages.h"
#include "infra/unitUserText.h"

using namespace Qt::StringLiterals;

namespace {

// The country is the second bar-separated field of the stored filters, after the reminders filter.
constexpr int kCountryField = 1;

// The country item for an interface language when none was stored.
int countryItemForLanguage(const QString& language)
{
    // Each number is an index into HolidayCountryItems, so "German" gives 2, which is "Germany". A
    // language not listed gives 0, which is "All countries".
    static const std::pair<const char16_t*, int> kCountries[] = {
        {u"French", 1}, {u"German", 2}, {u"Italian", 3}, {u"Russian", 4}, {u"Ukrainian", 5}, {u"English", 7},
    };
    for (const auto& [name, item] : kCountries)
        if (language == QString::fromUtf16(name)) return item;
    return 0;
}

} // namespace

TCalendarTexts LoadCalendarTexts()
{
    TCalendarTexts texts;
    texts.Birthday = LoadMessage("msgCalendarBirthday"_ba);
    texts.BornIn = LoadMessage("msgCalendarBornIn"_ba);
    texts.PrivateHoliday = LoadMessage("msgCalendarPrivateHoliday"_ba);
    return texts;
}

QStringList CalendarCountries(const THolidayList& holidays)
{
    QStringList countries;
    for (int i = 0; i < holidays.Count(); ++i) {
        const QString names = QString::fromLatin1(holidays.Item(i)->Countries);
        // Each name is trimmed before the blank and duplicate tests, so " France" and "France" add
        // one entry, and a part of spaces only is dropped.
        for (const QString& name : names.split(u',', Qt::SkipEmptyParts))
            if (!name.trimmed().isEmpty() && !countries.contains(name.trimmed()))
                countries.append(name.trimmed());
    }
    return countries;
}

const QStringList& HolidayCountryItems()
{
    static const QStringList items{u"All countries"_s, u"France"_s,  u"Germany"_s,        u"Italy"_s,
                                   u"Russia"_s,        u"Ukraine"_s, u"United Kingdom"_s, u"USA"_s};
    return items;
}

QList<QByteArray> StoredListFilters(const TStringList& settings)
{
    // The group filter is the user's text: the value is kept in full beside its code-page form.
    return UserText::Read(settings, u"Filters"_s).toUtf8().split('|');
}

int StoredFilterItem(const QList<QByteArray>& fields, int field, int count)
{
    bool ok = false;
    const int index = fields.value(field).trimmed().toInt(&ok);
    // A missing field, text that is no number, or "9" with count 8 all give -1.
    return ok && index >= 0 && index < count ? index : -1;
}

int StoredHolidayCountry(const TStringList& settings, const QString& language)
{
    const int stored =
        StoredFilterItem(StoredListFilters(settings), kCountryField, int(HolidayCountryItems().size()));
    return stored >= 0 ? stored : countryItemForLanguage(language);
}

QStringList DefaultExportCountries(const TStringList& settings, const QString& language,
                                   const QStringList& known)
{
    const int item = StoredHolidayCountry(settings, language);
    // Item 0 is "All countries", and an unlisted language with nothing stored also lands here, so
    // every country of the calendar is exported.
    if (item <= 0) return known;
    return {HolidayCountryItems().at(item)};
}
