// What the program's background sync costs the window's thread with a long-time user's 10,000
// persons: the copy the sync reads (taken on that thread, once per sync that finds a change), and
// a whole sync through the worker with nothing changed, where the window's thread only answers
// the stamp.
//
//   build/tests/bench/benchSyncWorker

#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "app/unitSync.h"
#include "app/unitSyncWorker.h"
#include "benchProfile.h"
#include "data/unitOptionsList.h"
#include "support/testSyncCollection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace {

// Opens the profile's project with its timer off and loads its persons. The worker benchmark
// passes its account settings here, while the snapshot benchmark passes none.
std::unique_ptr<TProject> openProject(const QString& folder, const TStringList* settings = nullptr)
{
    TProjectOptions options;
    options.StartTimer = false;
    options.Settings = settings;
    auto project = std::make_unique<TProject>(
        TProjectPaths::InFolders(folder, QDir(folder).filePath(QStringLiteral("common"))), options);
    project->LoadPersons();
    return project;
}

// Times what the window's thread pays before a sync that finds a change: taking the copy and
// reading the stamp. Each pass checks that the copy holds all kBenchPersons persons of the default
// profile.
void BM_SnapshotOfPersons(benchmark::State& state)
{
    QTemporaryDir dir;
    WriteBenchProfile(dir.path());
    auto project = openProject(dir.path());
    TMemorySyncCollection server;
    const TSyncSide side = ContactSyncSide(*project, server);
    for (auto _ : state) {
        std::unique_ptr<ISyncKind> copy = side.Snapshot();
        benchmark::DoNotOptimize(side.Stamp());
        if (copy->localKeys().size() != kBenchPersons) state.SkipWithError("the copy lacks persons");
        // Freeing the copy is left out of the timing because the worker frees it in the program,
        // not the window's thread.
        state.PauseTiming();
        copy.reset(); // freed on the worker in the program
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SnapshotOfPersons)->Unit(benchmark::kMillisecond);

// The memory collection as the worker reaches it.
class TForward : public TSyncCollection {
public:
    explicit TForward(TMemorySyncCollection& server) : mServer(server) {}
    TSyncOutcome currentToken(QByteArray& token) override { return mServer.currentToken(token); }
    TSyncOutcome changesSince(const QByteArray& token, TSyncListing& listing) override
    {
        return mServer.changesSince(token, listing);
    }
    TSyncOutcome fetch(const QStringList& hrefs, QList<TSyncItem>& items) override { return mServer.fetch(hrefs, items); }
    TSyncOutcome put(const QString& href, const QByteArray& body, const QByteArray& ifMatch, QByteArray& tag) override
    {
        return mServer.put(href, body, ifMatch, tag);
    }
    TSyncOutcome remove(const QString& href, const QByteArray& ifMatch) override { return mServer.remove(href, ifMatch); }
    QString hrefFor(const QString& fileName) const override { return mServer.hrefFor(fileName); }

private:
    TMemorySyncCollection& mServer;
};

// The window's thread's processor time for one sync through the worker with nothing changed.
void BM_WorkerSyncNothingChanged(benchmark::State& state)
{
    QTemporaryDir dir;
    WriteBenchProfile(dir.path());
    TOptionsList settings;
    SetOption(settings, SettingKeys::SyncUrl, "https://dav.example.org/");
    SetOption(settings, SettingKeys::SyncUser, "bench");
    SetOption(settings, SettingKeys::SyncAddressBook, "https://dav.example.org/bench/book/");
    auto project = openProject(dir.path(), &settings);
    TMemorySyncCollection server;
    // The opener ignores its argument and gives each opened account a fresh forwarding collection
    // over the same server. The stamp and cards written by one sync are therefore what the next
    // sync finds.
    SetSyncAccountOpener([&server](const QString&) {
        TOpenSyncAccount account;
        account.Name = QStringLiteral("bench");
        account.AddressBook = std::make_unique<TForward>(server);
        return account;
    });
    TSyncWorker worker(*project);
    worker.setDelays(0, 3600000, 3600000, 3600000);
    // Waits for the worker's finished-sync count to move. Events are pumped in 5 ms slices so the
    // worker's messages reach this thread, which is the share being measured.
    auto syncOnce = [&] {
        const int before = worker.finishedSyncs();
        worker.syncNow();
        while (worker.finishedSyncs() == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    };
    // The first sync uploads every person, so only the syncs after the next one find nothing
    // changed.
    syncOnce();
    syncOnce(); // takes up its own writes
    double mainThreadMs = 0;
    for (auto _ : state) {
        // The thread clock counts only this thread's processor time: the worker's work is
        // excluded, and time spent blocked waiting for events costs little. For example, 20
        // iterations totalling 30 ms give a counter of 1.5.
        timespec start{}, end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        syncOnce();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        mainThreadMs += (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
        if (worker.state() != TSyncWorker::TState::Synced) state.SkipWithError("the sync failed");
    }
    state.counters["window_thread_cpu_ms"] = benchmark::Counter(mainThreadMs / double(state.iterations()));
    // The opener captures the local server by reference, so it is cleared before that server goes
    // out of scope.
    SetSyncAccountOpener({});
}
BENCHMARK(BM_WorkerSyncNothingChanged)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

// A hand-written main replaces BENCHMARK_MAIN so that a QCoreApplication exists for the event
// processing the worker benchmark relies on.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
