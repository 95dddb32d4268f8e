// Saving and loading 100,000 base records as a guarded list file (main file, ".crc", ".bkp"),
// beside writing and reading the same number of bytes with plain file calls.
//
//   build/tests/bench/benchListFiles [--benchmark_repetitions=5]

#include "data/unitCRC32.h"
#include "data/unitNamedObject.h"
#include "data/unitStreams.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Also the count BM_LoadBackupMode checks the reloaded list against.
constexpr int kRecords = 100000;

// IDs run 0 to 99,999; each name is the hex text of a fixed offset plus i, eight hex digits for
// every i here (930f0000 up to 9310869f), so names differ and share one length.
void fill(TNamedObjectList& list)
{
    for (int i = 0; i < kRecords; ++i) {
        auto* record = new TNamedObject;
        record->ID = i;
        record->Name = QByteArray::number(0x0930f0000LL + i, 16);
        list.Add(record);
    }
}

// The list's own stream encoding of the same 100,000 records, written to disk by the plain and raw
// measures so they move the same bytes as a list save.
QByteArray listBytes()
{
    TNamedObjectList list;
    fill(list);
    TMemoryStream stream;
    list.SaveToStream(stream);
    return stream.AsString();
}

void BM_SaveBackupMode(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("people.dat"));
    TNamedObjectList list;
    // With KeepBackup each save writes the main file, its ".crc" and its ".bkp", all three inside
    // the timed loop.
    list.KeepBackup = true;
    fill(list);
    for (auto _ : state)
        list.SaveToFile(path);
    // Only the list's DataSize counts per round, not the three files, the same measure BM_RawWrite
    // reports for its main file.
    state.SetBytesProcessed(state.iterations() * list.DataSize());
}

void BM_LoadBackupMode(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("people.dat"));
    {
        TNamedObjectList list;
        list.KeepBackup = true;
        fill(list);
        list.SaveToFile(path);
    }
    // One list is reloaded every round, so each load must replace what the previous one read.
    TNamedObjectList list;
    list.KeepBackup = true;
    for (auto _ : state) {
        list.LoadFromFile(path);
        benchmark::DoNotOptimize(list.Count());
    }
    // Any count other than 100,000 after the last load, fewer or more, marks the run as failed.
    if (list.Count() != kRecords)
        state.SkipWithError("the load lost records");
}

// The records' encoding alone, without any file.
void BM_SerializeToMemory(benchmark::State& state)
{
    TNamedObjectList list;
    fill(list);
    for (auto _ : state) {
        // A new stream each round, created with the list's DataSize, so no round writes after the
        // previous round's bytes.
        TMemoryStream stream(list.DataSize());
        list.SaveToStream(stream);
        benchmark::DoNotOptimize(stream.Size());
    }
}

// The same values written and read field by field with buffered stdio calls: what the list
// files would cost written by hand, with no list, events or safety.
void BM_PlainCallsWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("plain.dat")).toLocal8Bit();
    TNamedObjectList list;
    fill(list);
    for (auto _ : state) {
        FILE* file = std::fopen(path.constData(), "wb");
        for (int i = 0; i < list.Count(); ++i) {
            const TNamedObject* record = list.Items(i);
            // Per record: tag 1, the 4-byte size 4, the ID, tag 5, the name's 4-byte length and
            // its bytes, 22 bytes for an eight-character name; integers go in host byte order.
            const char intTag = 1, strTag = 5;
            const qint32 four = 4, length = static_cast<qint32>(record->Name.size());
            std::fwrite(&intTag, 1, 1, file);
            std::fwrite(&four, 4, 1, file);
            std::fwrite(&record->ID, 4, 1, file);
            std::fwrite(&strTag, 1, 1, file);
            std::fwrite(&length, 4, 1, file);
            std::fwrite(record->Name.text().constData(), 1, static_cast<size_t>(length), file);
        }
        std::fclose(file);
    }
}

void BM_PlainCallsRead(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("plain.dat")).toLocal8Bit();
    const QByteArray bytes = listBytes();
    FILE* out = std::fopen(path.constData(), "wb");
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
    std::fclose(out);
    for (auto _ : state) {
        std::vector<std::pair<qint32, QByteArray>> records;
        FILE* file = std::fopen(path.constData(), "rb");
        char tag;
        qint32 size, id;
        // The same layout read back: the loop stops at the first short read, the tags are read but
        // not compared, and the second size read becomes the name's length.
        while (std::fread(&tag, 1, 1, file) == 1 && std::fread(&size, 4, 1, file) == 1 &&
               std::fread(&id, 4, 1, file) == 1 && std::fread(&tag, 1, 1, file) == 1 &&
               std::fread(&size, 4, 1, file) == 1) {
            // Left uninitialized because fread fills it.
            QByteArray name(size, Qt::Uninitialized);
            std::fread(name.data(), 1, static_cast<size_t>(size), file);
            records.emplace_back(id, std::move(name));
        }
        std::fclose(file);
        benchmark::DoNotOptimize(records.size());
    }
}

// A file replaced the way every save replaces one: a temporary file beside it, written, synced,
// renamed over the old one, and the folder synced.
void rawReplace(const QByteArray& folder, const QByteArray& path, const char* bytes, size_t count)
{
    // Written beside the target so rename replaces it in one step; the fsync before the rename
    // makes the contents durable before the name points at them, and the folder's fsync makes the
    // rename itself durable.
    const QByteArray temporary = path + ".tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    benchmark::DoNotOptimize(::write(fd, bytes, count));
    ::fsync(fd);
    ::close(fd);
    ::rename(temporary.constData(), path.constData());
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(folderFd);
    ::close(folderFd);
}

// The guarded save's files (main file, ".crc", ".bkp") written raw, with the same syncs and
// renames: the yardstick BM_SaveBackupMode is compared with.
void BM_RawWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray folder = dir.path().toLocal8Bit();
    const QByteArray path = dir.filePath(QStringLiteral("raw.dat")).toLocal8Bit();
    const QByteArray bytes = listBytes();
    // The CRC of the encoded bytes as decimal text, the ".crc" file's contents.
    const QByteArray crc = QByteArray::number(Crc32Buffer(bytes.constData(), bytes.size()));
    for (auto _ : state) {
        // Three replaces per round, so six fsyncs and three renames are timed.
        rawReplace(folder, path, bytes.constData(), static_cast<size_t>(bytes.size()));
        rawReplace(folder, path + ".crc", crc.constData(), static_cast<size_t>(crc.size()));
        rawReplace(folder, path + ".bkp", bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    // Counts only the main file's bytes per round, as BM_SaveBackupMode counts DataSize.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_RawRead(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("raw.dat")).toLocal8Bit();
    const QByteArray bytes = listBytes();
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())));
        ::close(fd);
    }
    // Allocated once outside the loop, so each round times only open, one read of the whole size,
    // and close.
    QByteArray buffer(bytes.size(), Qt::Uninitialized);
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDONLY);
        benchmark::DoNotOptimize(::read(fd, buffer.data(), static_cast<size_t>(buffer.size())));
        ::close(fd);
    }
}

} // namespace

// Run in this order: the save side (encoding, guarded save, plain and raw writes), then the load
// side.
BENCHMARK(BM_SerializeToMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveBackupMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCallsWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBackupMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCallsRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
