// The calendar world's file formats at a long-time user's size: the iCalendar export of 10,000
// persons and 10,000 reminders with two years of the shipped calendar's holidays (every country),
// the import of a 10,000-card vCard file with its one save of people.dat, and that export's
// reminders imported back from it.
//
//   build/tests/bench/benchCalendarFormats

#include "app/unitCalendarExport.h"
#include "app/unitCalendarImport.h"
#include "app/unitCardImport.h"
#include "benchProfile.h"
#include "formats/unitCalendarEvents.h"
#include "model/unitHoliday.h"
#include "platform/platformFileStream.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct TData {
    QTemporaryDir dir;
    TIdentityList persons;
    TReminderList reminders;
    THolidayList holidays;

    TData()
    {
        WriteBenchProfile(dir.path());
        persons.LoadFromFile(dir.filePath(QStringLiteral("people.dat")));
        reminders.LoadFromFile(dir.filePath(QStringLiteral("reminders.dat")));
        LoadHolidayCalendar(holidays, QStringLiteral(PELORA_BINARY_DIR "/share/quorel/Pelora/holidays.dat"));
    }
};

TData& data()
{
    static TData instance;
    return instance;
}

const QStringList kCountries = {QStringLiteral("France"),  QStringLiteral("Germany"), QStringLiteral("Italy"),
                                QStringLiteral("Russia"),  QStringLiteral("Ukraine"),
                                QStringLiteral("United Kingdom"), QStringLiteral("USA")};

void BM_ExportCalendar(benchmark::State& state)
{
    TData& d = data();
    const QString path = d.dir.filePath(QStringLiteral("export.ics"));
    TCalendarCounts counts;
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray text =
            ExportCalendar(d.persons, d.reminders, d.holidays, kCountries, 2, kBenchNow, "Europe/Berlin",
                           LoadCalendarTexts(), &counts);
        FileIO::WriteWholeFile(path, text);
        bytes = text.size();
    }
    state.counters["events"] = counts.Reminders + counts.Birthdays + counts.PrivateHolidays + counts.Holidays;
    state.counters["holidays"] = counts.Holidays;
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_ExportCalendar)->Unit(benchmark::kMillisecond)->Iterations(5);

// The export's 10,000 reminders read back: into an empty list (all added, as from another
// program) and into the list they came from (each finds its own reminder, nothing changes).
void BM_ImportCalendar(benchmark::State& state)
{
    TData& d = data();
    const QByteArray file = ExportCalendar(TIdentityList(), d.reminders, THolidayList(), {}, 0, kBenchNow, "Europe/Berlin",
                                           LoadCalendarTexts());
    const bool intoOwn = state.range(0) != 0;
    TCalendarImportCounts counts;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<TReminderList>();
        state.ResumeTiming();
        ImportCalendarFile(intoOwn ? d.reminders : *fresh, file, "Europe/Berlin", kBenchNow, {}, counts);
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["added"] = counts.Added;
    state.counters["unchanged"] = counts.Unchanged;
    state.counters["skipped"] = counts.skippedTotal();
    state.counters["MB"] = double(file.size()) / 1e6;
}
BENCHMARK(BM_ImportCalendar)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Cards as a phone exports them: folded names, a phone number, a photo line, grouped e-mails.
QByteArray cardFile(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Fam" + n + ";Given;;;\r\nFN:Given Fam" + n
              + " mit einem recht langen Namen, der über die Zeile hinausgeht und gefalte\r\n t wird\r\n"
                "BDAY:" + QByteArray::number(1950 + i % 50) + "-" + QByteArray::number(1 + i % 12).rightJustified(2, '0') + "-"
              + QByteArray::number(1 + i % 28).rightJustified(2, '0') + "\r\n"
                "item1.EMAIL;TYPE=INTERNET;TYPE=pref:card" + n + "@example.org\r\n"
                "TEL;TYPE=CELL:+49 151 " + n + "\r\nCATEGORIES:myContacts,Friends\r\n"
                "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8U\r\n"
                " HRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA\r\n"
                "UID:card-" + n + "\r\nEND:VCARD\r\n";
    }
    return text;
}

void BM_ImportCards(benchmark::State& state)
{
    const QByteArray file = cardFile(kBenchPersons);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("people.dat"));
    TContactFileCounts counts;
    for (auto _ : state) {
        state.PauseTiming();
        auto persons = std::make_unique<TIdentityList>();
        persons->KeepBackup = true;
        state.ResumeTiming();
        counts = ImportCards(*persons, file, "143");
        persons->SaveToFile(path);
        state.PauseTiming();
        persons.reset();
        state.ResumeTiming();
    }
    state.counters["added"] = counts.Persons.Added;
    state.counters["MB"] = double(file.size()) / 1e6;
}
BENCHMARK(BM_ImportCards)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same file again into the persons it made: every card matched by its UID, nothing new.
void BM_ImportCardsAgain(benchmark::State& state)
{
    const QByteArray file = cardFile(kBenchPersons);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("people.dat"));
    TIdentityList persons;
    persons.KeepBackup = true;
    ImportCards(persons, file, "143");
    TContactFileCounts counts;
    for (auto _ : state) {
        counts = ImportCards(persons, file, "143");
        persons.SaveToFile(path);
    }
    state.counters["unchanged"] = counts.Persons.Unchanged;
}
BENCHMARK(BM_ImportCardsAgain)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
