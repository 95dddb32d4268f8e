// The project at start-up and at its tick, with 10,000 persons and 10,000 reminders on the
// shipped calendar.
//
//   build/tests/bench/benchProject

#include "app/unitProject.h"
#include "benchProfile.h"
#include "model/unitIdentity.h"
#include "model/unitReminder.h"
#include "platform/platformDateTime.h"
#include "platform/platformFileStream.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const TDateTime kNow = kBenchNow;

// The benchmarks' data folder on the shipped calendar.
struct TProfile {
    QTemporaryDir dir;
    QString calendar = QStringLiteral(PELORA_BINARY_DIR "/share/quorel/Pelora/holidays.dat");

    TProfile() { WriteBenchProfile(dir.path()); }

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
