// Kills saves of a 10,000-person list at random moments and starts over after each kill, as the
// program does: stale temporary files are removed, then people.dat is loaded. Every load must
// give the complete old or the complete new list, and no temporary file may survive the start.
// Not a benchmark in the timing sense: it prints its counts.
//
//   benchSaveKills [KILLS] [SEED]      (defaults 1000 kills, seed from the clock)

#include "app/unitProject.h"
#include "data/unitOptionsList.h"
#include "platform/platformFileStream.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPersons = 10000;

// The list must be exactly one of the two the probe writes in turn.
bool isComplete(const TIdentityList& persons)
{
    const int count = persons.Count();
    if (count != kPersons && count != kPersons - 1) return false;
    const QByteArray prefix = count == kPersons ? "a" : "b";
    for (int i = 0; i < count; ++i) {
        if (persons.Items(i)->Name != prefix + QByteArray::number(i)) return false;
    }
    return true;
}

int temporaries(const QString& folder)
{
    int found = 0;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        found += FileIO::IsTemporaryName(name) ? 1 : 0;
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int kills = arguments.size() > 1 ? arguments[1].toInt() : 1000;
    const quint32 seed = arguments.size() > 2 ? arguments[2].toUInt() : quint32(QDateTime::currentMSecsSinceEpoch());
    QRandomGenerator random(seed);
    QTemporaryDir dir;
    const QString probe = QString::fromUtf8(PELORA_SAVE_KILL_PROBE);
    const QString count = QString::number(kPersons);

    QProcess first;
    first.start(probe, {dir.path(), count, u"a"_s, u"0"_s});
    first.waitForFinished(-1);

    int olds = 0, news = 0, broken = 0, leftBehind = 0, survived = 0;
    QElapsedTimer clock;
    clock.start();
    for (int kill = 0; kill < kills; ++kill) {
        QProcess saver;
        saver.start(probe, {dir.path(), count, u"a"_s, u"loop"_s});
        saver.waitForStarted();
        QThread::msleep(5 + random.bounded(400));
        ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
        saver.waitForFinished(-1);

        // The next start: leftovers of the killed save go, then the list is read.
        leftBehind += temporaries(dir.path()) > 0 ? 1 : 0;
        FileIO::RemoveStaleTemporaries(dir.path(), QDateTime::currentDateTime().addSecs(1));
        survived += temporaries(dir.path());
        TProjectOptions options;
        options.StartTimer = false;
        static const TOptionsList settings;
        options.Settings = &settings;
        TProject project(TProjectPaths::InFolders(dir.path(), dir.path()), options);
        project.LoadPersons();
        if (!isComplete(project.Persons)) {
            ++broken;
            std::printf("kill %d: %d persons, not a complete list\n", kill + 1, project.Persons.Count());
        } else if (project.Persons.Count() == kPersons) {
            ++olds;
        } else {
            ++news;
        }
    }
    std::printf("seed %u: %d kills of saves of %d persons in %.1f s\n", seed, kills, kPersons,
                clock.elapsed() / 1000.0);
    std::printf("loads: %d complete 10000-person lists, %d complete 9999-person lists, %d broken\n", olds, news,
                broken);
    std::printf("kills that left a temporary file: %d; temporary files after the next start: %d\n", leftBehind,
                survived);
    return broken == 0 && survived == 0 ? 0 : 1;
}
