// The project at start-up and at its tick, with 10,000 persons and 10,000 reminders on the
// shipped calendar.
//
//   build/tests/bench/benchProject

#include "app/unitProject.h"
#include "model/unitIdentity.h"
#include "model/unitReminder.h"
#include "platform/platformDateTime.h"
#include "platform/platformFileStream.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kPersons = 10000;
constexpr int kReminders = 10000;
const TDateTime kNow = DateTime::EncodeDate(2026, 12, 12) + 0.5;

// A data folder as a long-time user has it: persons with birthdays all over the year, some with
// chosen holidays and private dates; reminders of every kind, none due at kNow.
struct TProfile {
    QTemporaryDir dir;
    QString calendar = QStringLiteral(PELORA_BINARY_DIR "/share/quorel/Pelora/holidays.dat");

    TProfile()
    {
        TIdentityList persons;
        persons.KeepBackup = true;
        for (int i = 0; i < kPersons; ++i) {
            auto* person = new TIdentity;
            person->ID = i + 1;
            person->Name = QByteArray::number(0x930f0000 + i, 16);
            person->DisplayName = QStringLiteral("Person %1").arg(i);
            person->Sex = i % 2;
            person->Birthday = DateTime::EncodeDate(1950 + i % 50, 1 + i % 12, 1 + i % 28);
            if (i % 5 == 0)
                person->Holidays = "3=+\r\n5=+\r\n";
            if (i % 7 == 0)
                person->PrivateDates = "140=+|" + QByteArray::number(40000 + i % 365) + "\r\n";
            person->Email = "person" + QByteArray::number(i) + "@example.org";
            person->Groups = QStringLiteral("Friends, Work");
            persons.Add(person);
        }
        persons.SaveToFile(dir.filePath(QStringLiteral("people.dat")));
        TReminderList reminders;
        reminders.KeepBackup = true;
        for (int i = 0; i < kReminders; ++i) {
            auto* reminder = new TReminder;
            reminder->ID = i + 1;
            reminder->Name = "r" + QByteArray::number(i);
            reminder->Text = QStringLiteral("Reminder %1").arg(i);
            reminder->Kind = i % 5;
            reminder->Days = "135";
            reminder->Enabled = 1;
            reminder->Start = kNow + 1 + i % 300;
            reminder->NextDue = reminder->Start;
            reminder->Sound = "1|1|10|";
            reminders.Add(reminder);
        }
        reminders.SaveToFile(dir.filePath(QStringLiteral("reminders.dat")));
    }

    TProjectPaths paths() const
    {
        TProjectPaths result = TProjectPaths::InFolders(dir.path(), dir.path());
        result.Calendar = calendar;
        return result;
    }
};

TProfile& profile()
{
    static TProfile instance;
    return instance;
}

TProjectOptions quietOptions()
{
    TProjectOptions options;
    options.StartTimer = false;
    options.ReadOnly = true;
    return options;
}

void BM_StartupLoad(benchmark::State& state)
{
    Clock::setNow(kNow);
    for (auto _ : state) {
        auto project = std::make_unique<TProject>(profile().paths(), quietOptions());
        project->LoadPersons();
        project->LoadReminders();
        project->LoadHoliminders();
        project->LoadHolidays();
        benchmark::DoNotOptimize(project->Holiminders.Count());
        state.PauseTiming(); // freeing the project is shutdown, not start-up
        project.reset();
        state.ResumeTiming();
    }
}

void BM_RebuildHoliminders(benchmark::State& state)
{
    Clock::setNow(kNow);
    TProject project(profile().paths(), quietOptions());
    project.LoadPersons();
    project.LoadHolidays();
    for (auto _ : state)
        benchmark::DoNotOptimize(project.RebuildHoliminders());
    state.counters["participants"] = project.Holiminders.Count();
}

void BM_TickNothingDue(benchmark::State& state)
{
    Clock::setNow(kNow);
    TProject project(profile().paths(), quietOptions());
    project.LoadPersons();
    project.LoadReminders();
    project.LoadHolidays();
    for (auto _ : state)
        project.OnTimer();
}

// A pop-up that is always free: the tick then also looks for a participant to show.
class TFreeSink : public INotificationSink {
public:
    bool IsFree() const override { return true; }
    int ShowNotification(const TNotification&) override { return kNotificationShown; }
    void CloseNotification(qint32) override {}
};

// Nothing due while the pop-up is free: the cost must not grow with the records.
void BM_TickNothingDuePopupFree(benchmark::State& state)
{
    Clock::setNow(kNow);
    TFreeSink sink;
    TProject project(profile().paths(), quietOptions());
    project.SetNotificationSink(&sink);
    project.LoadPersons();
    project.LoadReminders();
    project.LoadHolidays();
    // Every participant is told about already: none is due at kNow.
    for (int i = 0; i < project.Holiminders.Count(); ++i) project.Holiminders.Item(i)->NotifyAt = kNow + 1;
    project.Holiminders.Notify(nullptr, leRefresh);
    for (auto _ : state)
        project.OnTimer();
    state.counters["participants"] = project.Holiminders.Count();
}

// A save while the list is being read is refused at once: it must cost nothing.
void BM_SaveRefusedWhileReading(benchmark::State& state)
{
    TProjectOptions options;
    options.StartTimer = false;
    TProject project(profile().paths(), options);
    project.LoadReminders();
    TFileStream reader(profile().paths().Reminders, TFileStream::OpenReadDenyWrite);
    for (auto _ : state)
        benchmark::DoNotOptimize(project.SaveReminders());
}

} // namespace

BENCHMARK(BM_StartupLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildHoliminders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickNothingDue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickNothingDuePopupFree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveRefusedWhileReading)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
