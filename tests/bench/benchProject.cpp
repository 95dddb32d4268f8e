// The project at start-up and at its tick, with 10,000 persons and 10,000 reminders on the
// shipped calendar; and one person changed the way the person editor does it, with the contacts
// and holidays lists of the window listening, at 10,000 and 50,000 persons and reminders.
//
//   build/tests/bench/benchProject
//   build/tests/bench/benchProject --benchmark_filter=BM_ChangePerson   (Time: wall, CPU: the process's)

#include "app/unitProject.h"
#include "benchProfile.h"
#include "model/unitIdentity.h"
#include "model/unitReminder.h"
#include "platform/platformDateTime.h"
#include "platform/platformFileStream.h"
#include "ui/unitHolidaysList.h"
#include "ui/unitIdentitiesList.h"
#include "ui/unitRecordTable.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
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

// A window's contacts and holidays lists over a project that saves into a folder of its own.
struct TEditDesk {
    QTemporaryDir dir;
    std::unique_ptr<TProject> project;
    QWidget window;
    TRecordTable* persons = new TRecordTable(&window);
    TRecordTable* participants = new TRecordTable(&window);
    TGroupFilterBox* groupFilter = new TGroupFilterBox(&window);
    QComboBox* country = new QComboBox(&window);
    QComboBox* period = new QComboBox(&window);
    QAction add{&window}, edit{&window}, remove{&window}, groups{&window}, congratulate{&window},
        people{&window};
    std::unique_ptr<TIdentitiesList> personList;
    std::unique_ptr<THolidaysList> holidayList;

    TEditDesk(int records, bool saving)
    {
        Clock::setNow(kNow);
        WriteBenchProfile(dir.path(), records, records);
        TProjectOptions options;
        options.StartTimer = false;
        options.ReadOnly = !saving;
        TProjectPaths paths = TProjectPaths::InFolders(dir.path(), dir.path());
        paths.Calendar = profile().calendar;
        project = std::make_unique<TProject>(paths, options);
        groupFilter->setEditable(true);
        personList = std::make_unique<TIdentitiesList>(
            *project, TIdentitiesWidgets{persons, groupFilter, &add, &edit, &remove, &groups});
        holidayList = std::make_unique<THolidaysList>(
            *project, THolidaysWidgets{participants, country, period, &congratulate, &people});
        project->LoadPersons();
        project->LoadReminders();
        project->LoadHoliminders();
        project->LoadHolidays();
        personList->Attach();
        holidayList->Attach();
        personList->RebuildFilterItems();
        window.resize(719, 900);
        persons->setGeometry(0, 0, 719, 450);
        participants->setGeometry(0, 450, 719, 450);
        window.show();
        QCoreApplication::processEvents();
    }
};

std::map<std::pair<int, bool>, std::unique_ptr<TEditDesk>> gDesks;

TEditDesk& desk(int records, bool saving)
{
    auto& slot = gDesks[{records, saving}];
    if (!slot) slot = std::make_unique<TEditDesk>(records, saving);
    return *slot;
}

// One person changed as the person editor changes it (its copy edited, assigned back, the list
// told), then the queued write of holidays.tmp: birthday, groups, holidays chosen and name in
// turn, on persons spread over the list. Argument 1 is 0 when nothing is written (the project is
// read-only): the difference is the cost of the saves.
void BM_ChangePersonSaveAndRebuild(benchmark::State& state)
{
    TEditDesk& d = desk(static_cast<int>(state.range(0)), state.range(1) != 0);
    TIdentityList& persons = d.project->Persons;
    int next = 0;
    for (auto _ : state) {
        TIdentity* listed = persons.Item(static_cast<int>((next * 7919LL) % persons.Count()));
        TIdentity copy;
        copy.Assign(listed);
        switch (next % 4) {
        case 0:
            copy.Birthday = DateTime::DateOf(kNow) + 5 + next % 20 - 365.0 * 30;
            break;
        case 1:
            copy.Groups = QString(copy.Groups).isEmpty() ? QStringLiteral("Choir") : QString();
            break;
        case 2:
            copy.Holidays = QByteArray(copy.Holidays).isEmpty() ? QByteArray("3=+\r\n5=+\r\n") : QByteArray();
            break;
        default:
            copy.DisplayName = QStringLiteral("Changed %1").arg(next);
            break;
        }
        ++next;
        listed->Assign(&copy);
        persons.Notify(listed, leChanged);
        QCoreApplication::processEvents();
    }
    state.counters["participants"] = d.project->Holiminders.Count();
}

} // namespace

BENCHMARK(BM_ChangePersonSaveAndRebuild)
    ->ArgsProduct({{10000, 50000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_StartupLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildHoliminders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickNothingDue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickNothingDuePopupFree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveRefusedWhileReading)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gDesks.clear();
    return 0;
}
