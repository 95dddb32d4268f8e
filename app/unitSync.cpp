#include "app/unitSync.h"

#include "app/unitContactSync.h"
#include "app/unitProject.h"
#include "infra/unitLog.h"
#include "platform/platformError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

TSyncAccountOpener& opener()
{
    static TSyncAccountOpener registered;
    return registered;
}

const QString kContacts = u"contacts"_s;

} // namespace

void SetSyncAccountOpener(TSyncAccountOpener value)
{
    opener() = std::move(value);
}

const TSyncAccountOpener& SyncAccountOpener()
{
    return opener();
}

TSyncReport SyncContacts(TProject& project, TSyncCollection& addressBook, const QString& account,
                         const QByteArray& anniversaryKey, const TSyncOptions& options)
{
    TSyncReport report;
    const QFileInfo people(project.Paths().People);
    const QString folder = people.absolutePath();
    const QString statePath = TSyncState::PathFor(folder, account);
    const QString cachePath = TSyncBodyCache::PathFor(statePath);
    TSyncState state;
    try {
        state.Load(statePath);
    } catch (const EPeloraError& error) {
        report.Status = TSyncStatus::Refused;
        report.Error = error.message();
        return report;
    }
    // The persons file is written after every change, so its time is the latest any person can
    // have changed: a bound taken before this sync writes it.
    const TDateTime changed = people.exists() ? DateTime::FromQDateTime(people.lastModified()) : 0;
    // The persons file's checksum and size stand for every person, while every change is written.
    auto stamp = [&project]() -> QByteArray {
        if (project.HasUnsavedChanges()) return QByteArray();
        const QString path = project.Paths().People;
        const QFileInfo file(path);
        if (!file.exists()) return QByteArray();
        QFile checksum(path + u".crc"_s);
        if (!checksum.open(QIODevice::ReadOnly)) return QByteArray();
        return checksum.read(32).trimmed() + '/' + QByteArray::number(file.size());
    };
    TContactSyncKind kind(project.Persons, anniversaryKey, [&project] { return project.SavePersons(); },
                          [changed] { return changed; }, stamp);
    TSyncBodyCache cache;
    TSyncEngine engine(kind, addressBook, state.Collections[kContacts], cache, cachePath, folder);
    report = engine.run(options);
    // A dry run and a sync the removal guard stopped leave every file as it was.
    if (options.DryRun || report.Stopped || !engine.stateWorthSaving()) return report;
    try {
        // The bodies first: a state that names a body the cache lacks would write without a base.
        if (cache.Modified()) cache.Save(cachePath);
        state.Save(statePath);
    } catch (const EPeloraError& error) {
        // What was written stays written; the next sync finds it again by its content.
        if (report.Error.isEmpty()) {
            report.Status = TSyncStatus::Refused;
            report.Error = error.message();
        }
        LogMessage(u"Sync: the state cannot be written: %1"_s.arg(error.message()));
    }
    return report;
}
