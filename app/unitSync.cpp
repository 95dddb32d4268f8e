#include "app/unitSync.h"

#include "app/unitContactSync.h"
#include "app/unitPreferences.h"
#include "app/unitProject.h"
#include "app/unitReminderSync.h"
#include "formats/unitCalendarEvents.h"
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
const QString kReminders = u"reminders"_s;

// The folder of the data files, where the state and the conflicts files go.
QString dataFolderOf(const TProject& project)
{
    return QFileInfo(project.Paths().People).absolutePath();
}

// A data file is written after every change of its list, so its time is the latest any record
// can have changed: a bound taken before this sync writes it.
TDateTime fileChangeTime(const QString& path)
{
    const QFileInfo file(path);
    return file.exists() ? DateTime::FromQDateTime(file.lastModified()) : 0;
}

// The data file's checksum and size stand for every record of its list, while every change is written.
std::function<QByteArray()> fileStamp(TProject& project, const QString& path)
{
    return [&project, path]() -> QByteArray {
        if (project.HasUnsavedChanges()) return QByteArray();
        const QFileInfo file(path);
        if (!file.exists()) return QByteArray();
        QFile checksum(path + u".crc"_s);
        if (!checksum.open(QIODevice::ReadOnly)) return QByteArray();
        return checksum.read(32).trimmed() + '/' + QByteArray::number(file.size());
    };
}

// One sync of kind with collection: the account's state and the server's bodies are read before
// and written after, under stateKey.
TSyncReport runSync(ISyncKind& kind, TSyncCollection& collection, const QString& folder, const QString& account,
                    const QString& stateKey, const TSyncOptions& options)
{
    TSyncReport report;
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
    TSyncBodyCache cache;
    TSyncEngine engine(kind, collection, state.Collections[stateKey], cache, cachePath, folder);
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
    const QString path = project.Paths().People;
    const TDateTime changed = fileChangeTime(path);
    TContactSyncKind kind(project.Persons, anniversaryKey, [&project] { return project.SavePersons(); },
                          [changed] { return changed; }, fileStamp(project, path));
    return runSync(kind, addressBook, dataFolderOf(project), account, kContacts, options);
}

TSyncReport SyncReminders(TProject& project, TSyncCollection& calendar, const QString& account,
                          const TSyncOptions& options)
{
    const QString path = project.Paths().Reminders;
    const TDateTime changed = fileChangeTime(path);
    TReminderSyncKind kind(project.Reminders, SystemZoneId(), DefaultSoundText(project.SettingsList()),
                           [&project] { return project.SaveReminders(); }, [changed] { return changed; },
                           fileStamp(project, path));
    return runSync(kind, calendar, dataFolderOf(project), account, kReminders, options);
}
