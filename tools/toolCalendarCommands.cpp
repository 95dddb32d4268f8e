// holiday-date, calendar and build-calendar: the date rule language and the computed calendar.

#include "app/unitOptions.h"
#include "model/unitHoliday.h"
#include "platform/platformDateTime.h"
#include "tools/toolCalendarSource.h"
#include "tools/toolCommands.h"
#include "tools/toolJsonWriter.h"
#include "tools/toolRecordTypes.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Holds three holiday commands. holiday-date evaluates one rule, passing the year or -1 when only
// a rule is given, and prints the numeric result and, when that is a day, its ISO date on a second
// line. calendar loads a compiled calendar file, by default the shipped holidays.dat, and can
// recompute every date for --year. It prints each holiday with the fields of the "holiday" record
// type plus DateText. build-calendar compiles a tab-separated source with ReadCalendarSource and
// saves the resulting list. parseYear accepts only whole numbers from 1 to 9999, so "2026x" and
// "0" are both rejected.
bool parseYear(const QString& text, int& year)
{
    bool ok = false;
    year = text.toInt(&ok);
    return ok && year >= 1 && year <= 9999;
}

// -1 is the rule language's "no date"; every other value is a day, even one in 1899.
QString dateText(TDateTime value)
{
    return value == -1 ? QString() : DateTime::ToQDate(value).toString(Qt::ISODate);
}

} // namespace

QString ShippedCalendarPath()
{
    return DefaultCommonFolder() + u"holidays.dat"_s;
}

int RunHolidayDate(const QStringList& arguments)
{
    if (arguments.isEmpty() || arguments.size() > 2)
        return UsageError(u"holiday-date takes a rule and an optional year"_s);
    int year = -1;
    if (arguments.size() == 2 && !parseYear(arguments[1], year))
        return UsageError(u"\"%1\" is not a year"_s.arg(arguments[1]));
    const TDateTime value = HolidayDate(arguments[0].toLatin1(), year);
    TJsonWriter number;
    number.value(value);
    QByteArray out = number.text() + '\n';
    const QString date = dateText(value);
    if (!date.isEmpty())
        out += date.toLatin1() + '\n';
    PrintOut(out);
    return 0;
}

int RunCalendar(const QStringList& arguments)
{
    // A value of 0 means no --year was given, since parseYear never accepts a year below 1.
    int year = 0;
    QString path;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--year"_s) {
            if (++i >= arguments.size() || !parseYear(arguments[i], year))
                return UsageError(u"--year needs a year"_s);
        } else if (arguments[i].startsWith(u"--"_s) || !path.isEmpty()) {
            return UsageError(u"unexpected argument \"%1\""_s.arg(arguments[i]));
        } else {
            path = arguments[i];
        }
    }
    if (path.isEmpty())
        path = ShippedCalendarPath();
    if (!QFileInfo::exists(path))
        return Fail(u"%1: no such calendar file"_s.arg(path));

    THolidayList holidays;
    const bool complete = LoadHolidayCalendar(holidays, path);
    // With --year, each loaded Date is overwritten by its rule's date in that year, so the printed
    // dates follow the rules rather than the file.
    if (year > 0)
        for (int i = 0; i < holidays.Count(); ++i)
            holidays.Item(i)->Date = HolidayDate(holidays.Item(i)->Rule, year);

    const TRecordType& type = *RecordTypeByName(u"holiday"_s);
    TJsonWriter out;
    out.beginArray();
    for (int i = 0; i < holidays.Count(); ++i) {
        const THoliday& holiday = *holidays.Item(i);
        out.beginObject();
        // Keys and values come from the record type's field table, so the output follows that
        // table's order and names.
        for (const TFieldSpec& field : type.fields) {
            out.key(field.name);
            field.write(holiday, out);
        }
        out.key(u"DateText"_s);
        out.value(dateText(holiday.Date));
        out.endObject();
    }
    out.endArray();
    PrintOut(out.text());
    // The list is printed before the failure, so a damaged file still gives every holiday that was
    // read, followed by an error that states how many there were.
    return complete ? 0 : Fail(u"%1: the calendar is damaged; %2 holidays were read"_s.arg(path).arg(
                                   holidays.Count()));
}

int RunBuildCalendar(const QStringList& arguments)
{
    if (arguments.size() != 2)
        return UsageError(u"build-calendar takes a source file and an output file"_s);
    THolidayList holidays;
    QString error;
    if (!ReadCalendarSource(arguments[0], holidays, error))
        return Fail(error);
    try {
        // Save errors come back as exceptions and are reported as an ordinary failure.
        holidays.SaveToFile(arguments[1]);
    } catch (const EPeloraError& failure) {
        return Fail(failure.message());
    }
    return 0;
}
