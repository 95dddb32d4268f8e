// The main window's lists with 10,000 persons and 10,000 reminders, offscreen: a group filter
// change, an incremental-search key, a sort by each column, adding and changing one record with
// its save, and scrolling with the repaint of the visible rows.
//
//   build/tests/bench/benchLists

#include "app/unitProject.h"
#include "benchProfile.h"
#include "ui/unitHolidaysList.h"
#include "ui/unitIdentitiesList.h"
#include "ui/unitListConventions.h"
#include "ui/unitRemindersList.h"
#include "ui/unitRecordTable.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The two lists on a window of the usual size, over a project that saves into a folder of its own.
struct TListsDesk {
    QTemporaryDir dir;
    std::unique_ptr<TProject> project;
    QWidget window;
    TRecordTable* persons = new TRecordTable(&window);
    TRecordTable* reminders = new TRecordTable(&window);
    TGroupFilterBox* groupFilter = new TGroupFilterBox(&window);
    QComboBox* reminderFilter = new QComboBox(&window);
    QAction add{&window}, edit{&window}, remove{&window}, groups{&window};
    QAction addReminder{&window}, editReminder{&window}, removeReminder{&window};
    std::unique_ptr<TIdentitiesList> personList;
    std::unique_ptr<TRemindersList> reminderList;
    std::unique_ptr<TListConventions> conventions;

    TListsDesk()
    {
        Clock::setNow(kBenchNow);
        WriteBenchProfile(dir.path());
        TProjectOptions options;
        options.StartTimer = false;
        project = std::make_unique<TProject>(TProjectPaths::InFolders(dir.path(), dir.path()), options);
        groupFilter->setEditable(true);
        reminderFilter->addItems({QStringLiteral("All"), QStringLiteral("Todays"), QStringLiteral("Week"),
                                  QStringLiteral("Month"), QStringLiteral("Active")});
        personList = std::make_unique<TIdentitiesList>(
            *project, TIdentitiesWidgets{persons, groupFilter, &add, &edit, &remove, &groups});
        reminderList = std::make_unique<TRemindersList>(
            *project, TRemindersWidgets{reminders, reminderFilter, &addReminder, &editReminder, &removeReminder});
        project->LoadPersons();
        project->LoadReminders();
        personList->Attach();
        reminderList->Attach();
        conventions = std::make_unique<TListConventions>(&window);
        conventions->AddView(persons);
        personList->UseConventions(*conventions);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(groupFilter);
        layout->addWidget(persons);
        layout->addWidget(reminderFilter);
        layout->addWidget(reminders);
        window.resize(719, 900);
        window.show();
        QApplication::processEvents();
    }
};

// Made on first use, freed before the application object goes.
std::unique_ptr<TListsDesk> gDesk;

TListsDesk& desk()
{
    if (!gDesk) gDesk = std::make_unique<TListsDesk>();
    return *gDesk;
}

void BM_GroupFilterChange(benchmark::State& state)
{
    TListsDesk& d = desk();
    const QString filters[] = {QStringLiteral("family, -work"), QStringLiteral("friends"), QString()};
    int next = 0;
    for (auto _ : state) {
        d.groupFilter->setEditText(filters[next++ % 3]);
        // The view's own delayed layout belongs to the change too.
        QCoreApplication::processEvents();
        d.persons->viewport()->repaint();
    }
    d.groupFilter->setEditText(QString());
}

void BM_ReminderFilterChange(benchmark::State& state)
{
    TListsDesk& d = desk();
    int next = 0;
    for (auto _ : state) {
        d.reminderFilter->setCurrentIndex(++next % 5);
        QCoreApplication::processEvents();
        d.reminders->viewport()->repaint();
    }
    d.reminderFilter->setCurrentIndex(0);
}

// The worst case: no row matches, so every visible row is looked at.
void BM_IncrementalSearchKey(benchmark::State& state)
{
    TListsDesk& d = desk();
    for (auto _ : state) benchmark::DoNotOptimize(d.conventions->FindRow(d.persons, QStringLiteral("no such person")));
}

void BM_SortPersons(benchmark::State& state)
{
    TListsDesk& d = desk();
    const int column = static_cast<int>(state.range(0));
    bool forward = true;
    for (auto _ : state) {
        d.persons->header()->setSortIndicator(column, forward ? Qt::AscendingOrder : Qt::DescendingOrder);
        forward = !forward;
    }
}

void BM_SortReminders(benchmark::State& state)
{
    TListsDesk& d = desk();
    const int column = static_cast<int>(state.range(0));
    bool forward = true;
    for (auto _ : state) {
        d.reminders->header()->setSortIndicator(column, forward ? Qt::AscendingOrder : Qt::DescendingOrder);
        forward = !forward;
    }
}

// A person added, shown, selected and saved (people.dat rewritten).
void BM_AddPersonWithSave(benchmark::State& state)
{
    TListsDesk& d = desk();
    for (auto _ : state) {
        auto* person = new TIdentity;
        person->Name = MakeRecordKey();
        person->DisplayName = QStringLiteral("New person");
        d.project->Persons.Add(person);
        state.PauseTiming();
        d.project->Persons.Remove(person);
        state.ResumeTiming();
    }
}

// A reminder's text changed: resorted, refiltered, repainted and reminders.dat rewritten.
void BM_ChangeReminderWithSave(benchmark::State& state)
{
    TListsDesk& d = desk();
    TReminder* reminder = d.project->Reminders.Item(d.project->Reminders.Count() / 2);
    int next = 0;
    for (auto _ : state) {
        reminder->Text = QStringLiteral("Changed %1").arg(next++);
        d.project->Reminders.Notify(reminder, leChanged);
    }
}

// Scrolling a page down: only the rows that come into view are painted.
void BM_ScrollAndRepaint(benchmark::State& state)
{
    TListsDesk& d = desk();
    QScrollBar* bar = d.persons->verticalScrollBar();
    int next = 0;
    for (auto _ : state) {
        bar->setValue((next += bar->pageStep()) % bar->maximum());
        d.persons->viewport()->repaint();
    }
}

} // namespace

BENCHMARK(BM_GroupFilterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReminderFilterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncrementalSearchKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortPersons)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortReminders)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddPersonWithSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeReminderWithSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollAndRepaint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gDesk.reset();
    return 0;
}
