// The sync of a long-time user's 10,000 persons with an address book held in memory: the first
// sync (every card written), and a sync with nothing changed on either side, whose processor time
// is what a sync every few minutes costs the program (the network's share is not in it).
//
//   build/tests/bench/benchSync

#include "app/unitContactSync.h"
#include "app/unitProject.h"
#include "app/unitSync.h"
#include "benchProfile.h"
#include "support/testSyncCollection.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<TProject> openProject(const QString& folder)
{
    TProjectOptions options;
    options.StartTimer = false;
    auto project = std::make_unique<TProject>(TProjectPaths::InFolders(folder, QDir(folder).filePath(QStringLiteral("common"))), options);
    project->LoadPersons();
    return project;
}

void BM_FirstSync(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        WriteBenchProfile(dir.path());
        auto project = openProject(dir.path());
        TMemorySyncCollection server;
        state.ResumeTiming();
        const TSyncReport report = SyncContacts(*project, server, QStringLiteral("bench"), QByteArray(), {});
        if (!report.ok() || report.AddedThere.size() != kBenchPersons) state.SkipWithError("the first sync failed");
    }
}
BENCHMARK(BM_FirstSync)->Unit(benchmark::kMillisecond)->Iterations(2);

// The first sync of an empty data folder with an address book of range(0) cards another client
// wrote: every card read into a new person.
void BM_FirstDownload(benchmark::State& state)
{
    const int cards = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        WriteBenchProfile(dir.path(), 0, 0);
        auto project = openProject(dir.path());
        TMemorySyncCollection server;
        for (int i = 0; i < cards; ++i)
            server.write(QStringLiteral("/book/c%1.vcf").arg(i),
                         QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:c%1\r\nFN:Contact %1\r\n"
                                        "BDAY:1970%2%3\r\nEMAIL:c%1@example.org\r\nEND:VCARD\r\n")
                             .arg(i)
                             .arg(1 + i % 12, 2, 10, QChar(u'0'))
                             .arg(1 + i % 28, 2, 10, QChar(u'0'))
                             .toUtf8());
        state.ResumeTiming();
        const TSyncReport report = SyncContacts(*project, server, QStringLiteral("bench"), QByteArray(), {});
        if (!report.ok() || report.AddedHere.size() != cards) state.SkipWithError("the first download failed");
    }
}
BENCHMARK(BM_FirstDownload)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1000)->Arg(4000)->Arg(10000);

void BM_SyncNothingChanged(benchmark::State& state)
{
    QTemporaryDir dir;
    WriteBenchProfile(dir.path());
    auto project = openProject(dir.path());
    TMemorySyncCollection server;
    SyncContacts(*project, server, QStringLiteral("bench"), QByteArray(), {});
    SyncContacts(*project, server, QStringLiteral("bench"), QByteArray(), {}); // takes up its own writes
    for (auto _ : state) {
        const int before = server.Calls;
        const TSyncReport report = SyncContacts(*project, server, QStringLiteral("bench"), QByteArray(), {});
        if (!report.NothingChanged || server.Calls - before != 1) state.SkipWithError("something changed");
    }
    state.counters["persons"] = project->Persons.Count();
}
BENCHMARK(BM_SyncNothingChanged)->Unit(benchmark::kMillisecond)->Iterations(10);

// The two shares of a sync with changes before any request: every person's fingerprint, and the
// state's records read.
void BM_Fingerprints(benchmark::State& state)
{
    QTemporaryDir dir;
    WriteBenchProfile(dir.path());
    auto project = openProject(dir.path());
    for (auto _ : state) {
        for (int i = 0; i < project->Persons.Count(); ++i)
            benchmark::DoNotOptimize(PersonSyncFingerprint(*project->Persons.Item(i)));
    }
}
BENCHMARK(BM_Fingerprints)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StateLoad(benchmark::State& state)
{
    QTemporaryDir dir;
    WriteBenchProfile(dir.path());
    auto project = openProject(dir.path());
    TMemorySyncCollection server;
    SyncContacts(*project, server, QStringLiteral("bench"), QByteArray(), {});
    for (auto _ : state) {
        TSyncState loaded;
        loaded.Load(TSyncState::PathFor(dir.path(), QStringLiteral("bench")));
        // Every record's line, as a sync with changes reads them (one with none does not).
        for (TSyncCollectionState& collection : loaded.Collections) collection.parseRecords();
        benchmark::DoNotOptimize(loaded.Collections.size());
    }
}
BENCHMARK(BM_StateLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
