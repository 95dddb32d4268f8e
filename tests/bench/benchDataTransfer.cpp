// Import, backup, restore and the carry-over of the old person file at the size of a long-time
// user's data: 10,000 persons and 10,000 reminders. Each measure includes the saves the window
// makes afterwards.
//
//   build/tests/bench/benchDataTransfer

#include "app/unitBackupRestore.h"
#include "app/unitContactImport.h"
#include "app/unitProject.h"
#include "model/unitOldIdentity.h"
#include "platform/platformDateTime.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRecords = 10000;

// "Name,E-mail,Birthday" lines for persons first to first + count - 1.
QByteArray exportFile(int first, int count, const char* domain)
{
    QByteArray text = "Name,E-mail,Birthday,Groups\n";
    for (int i = first; i < first + count; ++i)
        text += "Person " + QByteArray::number(i) + ",p" + QByteArray::number(i) + '@' + domain + ",19"
              + QByteArray::number(50 + i % 50) + '-' + QByteArray::number(10 + i % 3) + "-1"
              + QByteArray::number(i % 9) + ",\"family, work\"\n";
    return text;
}

struct TFilledProject {
    QTemporaryDir dir;
    std::unique_ptr<TProject> project;

    TFilledProject()
    {
        TProjectOptions options;
        options.StartTimer = false;
        project = std::make_unique<TProject>(TProjectPaths::InFolders(dir.path(), dir.path()), options);
        ImportContacts(project->Persons, exportFile(0, kRecords, "example.org"));
        // One bulk update: the reminders are written once, at its end, not after each of them.
        project->Reminders.BeginUpdate();
        for (int i = 0; i < kRecords; ++i) {
            auto* reminder = new TReminder;
            reminder->Name = "r" + QByteArray::number(i);
            reminder->Text = QStringLiteral("Reminder %1").arg(i);
            reminder->Kind = i % 5;
            reminder->Start = DateTime::EncodeDate(2027, 1, 1) + i % 300;
            reminder->NextDue = reminder->Start;
            project->Reminders.Add(reminder);
        }
        project->Reminders.EndUpdate();
        project->SavePersons();
        project->SaveReminders();
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// Half the lines match existing persons (with a new address), half are new.
void BM_ImportHalfMatched(benchmark::State& state)
{
    const QByteArray file = exportFile(kRecords / 2, kRecords, "example.net");
    for (auto _ : state) {
        state.PauseTiming();
        auto data = std::make_unique<TFilledProject>();
        state.ResumeTiming();
        const TImportCounts counts = ImportContacts(data->project->Persons, file);
        data->project->SavePersons();
        benchmark::DoNotOptimize(counts.Added);
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
}

void BM_Backup(benchmark::State& state)
{
    TFilledProject data;
    for (auto _ : state) BackupProjectData(*data.project, data.path("all.pbk"));
}

// Every record matches and is written over, then both lists are saved.
void BM_RestoreOverwriting(benchmark::State& state)
{
    TFilledProject data;
    BackupProjectData(*data.project, data.path("all.pbk"));
    for (auto _ : state) {
        TRestoreCounts counts;
        RestoreProjectData(*data.project, data.path("all.pbk"), [](const QString&) { return true; }, counts);
        data.project->SavePersons();
        data.project->SaveReminders();
        benchmark::DoNotOptimize(counts.Persons.Replaced);
    }
}

// What every measure above pays for its saves.
void BM_SaveBothLists(benchmark::State& state)
{
    TFilledProject data;
    for (auto _ : state) {
        data.project->SavePersons();
        data.project->SaveReminders();
    }
}

// The first start of a user of the old format: 10,000 persons of users.dat carried over, with
// the contacts list's saves (each change outside a bulk update, and a bulk update at its end).
void BM_CarryOverOldPersons(benchmark::State& state)
{
    QTemporaryDir dir;
    {
        TOldIdentityList old;
        for (int i = 0; i < kRecords; ++i) {
            auto* person = new TOldIdentity;
            person->Name = "old" + QByteArray::number(i);
            person->DisplayName = QStringLiteral("Old person %1").arg(i);
            person->Birthday = DateTime::EncodeDate(1950 + i % 50, 1 + i % 12, 1 + i % 28);
            old.Add(person);
        }
        old.SaveToFile(dir.filePath(QStringLiteral("users.dat")));
    }
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(dir.filePath(QStringLiteral("people.dat")));
        TProjectOptions options;
        options.StartTimer = false;
        TProject project(TProjectPaths::InFolders(dir.path(), dir.path()), options);
        TIdentityList& persons = project.Persons;
        persons.Subscribe(&persons, [&project, &persons](TNamedObject*, int event) -> quint8 {
            if (persons.Loading || persons.Saving) return eaContinue;
            if ((event == leAdded && !persons.IsUpdating()) || event == leEndUpdate) project.SavePersons();
            return eaContinue;
        });
        state.ResumeTiming();
        project.LoadPersons();
        benchmark::DoNotOptimize(persons.Count());
    }
}

} // namespace

BENCHMARK(BM_CarryOverOldPersons)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportHalfMatched)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreOverwriting)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveBothLists)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
