/*
 * Builds the sync kinds over the project's persons and reminders and runs one sync of a kind
 * against a server collection, reading and writing the account's state file and body cache beside
 * the data files. A live kind works on the project's own list and saves it through the project. A
 * snapshot kind works on a copy and saves nothing, so a sync elsewhere can read records while the
 * project goes on. Both kinds take the data file's modification time as the change bound of every
 * record. The live kind and the sides use the file's checksum and size as the local stamp.
 */
#include "app/unitSync.h"

#include "app/unitCardImport.h"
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

// A function-local static, so the registered opener exists on first use whatever the order of
// static initialisation; SetSyncAccountOpener replaces it and SyncAccountOpener hands out a
// reference to it.
TSyncAccountOpener& opener()
{
    static TSyncAccountOpener registered;
    return registered;
}

// Both kinds keep their part under these names in the same state file of an account, since
// SyncKind derives the file from folder and account alone.
const QString kContacts = u"contacts"_s;
const QString kReminders = u"reminders"_s;

// The folder of the data files, where the state and the conflicts files go.
QString dataFolderOf(const TProject& project)
{
    // The reminders' state and conflicts also go into the folder of the persons file.
    return QFileInfo(project.Paths().People).absolutePath();
}

// A data file is written after every change of its list, so its time is the latest any record
// can have changed: a bound taken before a sync writes it.
TDateTime fileChangeTime(const QString& path)
{
    // A missing file gives 0. The time is read once when a kind is built and captured by value, so
    // every record of that kind shares one bound.
    const QFileInfo file(path);
    return file.exists() ? DateTime::FromQDateTime(file.lastModified()) : 0;
}

// The data file's checksum and size stand for every record of its list, while every change is written.
QByteArray fileStamp(const TProject& project, const QString& path)
{
    // Any empty result makes run skip its first shortcut, which needs a non-empty stamp: unsaved
    // changes, a missing data file or an unreadable ".crc" all give one. Otherwise a checksum text
    // "abc" and a 4096-byte file give "abc/4096".
    if (project.HasUnsavedChanges()) return QByteArray();
    const QFileInfo file(path);
    if (!file.exists()) return QByteArray();
    QFile checksum(path + u".crc"_s);
    if (!checksum.open(QIODevice::ReadOnly)) return QByteArray();
    return checksum.read(32).trimmed() + '/' + QByteArray::number(file.size());
}

// A list of records copied, for a kind over the copy.
template <typename TList, typename TRecord>
class TListCopy {
protected:
    // Each record is copied with Assign and its Owner cleared, so the copy does not point back
    // into the project's list. The pointer is released only once Add accepts it; otherwise the
    // unique_ptr deletes it.
    explicit TListCopy(const TList& records)
    {
        for (int i = 0; i < records.Count(); ++i) {
            auto record = std::make_unique<TRecord>();
            record->Assign(records.Item(i));
            record->Owner = nullptr;
            if (mCopy.Add(record.get())) record.release();
        }
    }
    TList mCopy;
};

// TListCopy is named first among the bases, so it is built first and mCopy is ready when
// TContactSyncKind receives it; the empty save function makes the kind write nothing.
class TSnapshotContactKind : private TListCopy<TIdentityList, TIdentity>, public TContactSyncKind {
public:
    TSnapshotContactKind(const TIdentityList& persons, const QByteArray& anniversaryKey, TDateTime changed)
        : TListCopy(persons), TContactSyncKind(mCopy, anniversaryKey, {}, [changed] { return changed; })
    {
    }
};

class TSnapshotReminderKind : private TListCopy<TReminderList, TReminder>, public TReminderSyncKind {
public:
    TSnapshotReminderKind(const TReminderList& reminders, const QString& defaultSound, TDateTime changed)
        : TListCopy(reminders),
          TReminderSyncKind(mCopy, SystemZoneId(), defaultSound, {}, [changed] { return changed; })
    {
    }
};

// The returned kind holds project by reference, so the project must outlive it; the change bound
// is taken now, before the sync writes the file.
std::unique_ptr<TContactSyncKind> liveContactKind(TProject& project, const QByteArray& anniversaryKey)
{
    const QString path = project.Paths().People;
    const TDateTime changed = fileChangeTime(path);
    return std::make_unique<TContactSyncKind>(
        project.Persons, anniversaryKey, [&project] { return project.SavePersons(); },
        [changed] { return changed; }, [&project, path] { return fileStamp(project, path); });
}

std::unique_ptr<TReminderSyncKind> liveReminderKind(TProject& project)
{
    const QString path = project.Paths().Reminders;
    const TDateTime changed = fileChangeTime(path);
    return std::make_unique<TReminderSyncKind>(
        project.Reminders, SystemZoneId(), DefaultSoundText(project.SettingsList()),
        [&project] { return project.SaveReminders(); }, [changed] { return changed; },
        [&project, path] { return fileStamp(project, path); });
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

// A state that cannot be read ends the sync as Refused before the server is asked anything.
// Indexing Collections by collection hands the engine a part to fill, an empty one on the first
// sync of that collection.
TSyncReport SyncKind(ISyncKind& kind, TSyncCollection& server, const QString& folder, const QString& account,
                     const QString& collection, const TSyncOptions& options)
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
    TSyncEngine engine(kind, server, state.Collections[collection], cache, cachePath, folder);
    report = engine.run(options);
    // A dry run and a sync the removal guard stopped leave every file as it was.
    if (options.DryRun || report.Stopped || !engine.stateWorthSaving()) return report;
    try {
        // The bodies first: a state that names a body the cache lacks would write without a base.
        if (cache.Modified()) cache.Save(cachePath);
        // Only the first error is reported: a save failure does not replace the error the sync
        // itself already gave.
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

TSyncReport SyncContacts(TProject& project, TSyncCollection& addressBook, const QString& account,
                         const QByteArray& anniversaryKey, const TSyncOptions& options)
{
    const auto kind = liveContactKind(project, anniversaryKey);
    return SyncKind(*kind, addressBook, dataFolderOf(project), account, kContacts, options);
}

TSyncReport SyncReminders(TProject& project, TSyncCollection& calendar, const QString& account,
                          const TSyncOptions& options)
{
    const auto kind = liveReminderKind(project);
    return SyncKind(*kind, calendar, dataFolderOf(project), account, kReminders, options);
}

// The lambdas hold project by reference and read its paths and holidays when called, not when the
// side is made.
TSyncSide ContactSyncSide(TProject& project, TSyncCollection& addressBook)
{
    TSyncSide side;
    side.Collection = kContacts;
    side.Server = &addressBook;
    side.Stamp = [&project] { return fileStamp(project, project.Paths().People); };
    side.Snapshot = [&project]() -> std::unique_ptr<ISyncKind> {
        return std::make_unique<TSnapshotContactKind>(project.Persons, WeddingAnniversaryKey(project.Holidays),
                                                      fileChangeTime(project.Paths().People));
    };
    side.Live = [&project]() -> std::unique_ptr<ISyncKind> {
        return liveContactKind(project, WeddingAnniversaryKey(project.Holidays));
    };
    return side;
}

TSyncSide ReminderSyncSide(TProject& project, TSyncCollection& calendar)
{
    TSyncSide side;
    side.Collection = kReminders;
    side.Server = &calendar;
    side.Stamp = [&project] { return fileStamp(project, project.Paths().Reminders); };
    side.Snapshot = [&project]() -> std::unique_ptr<ISyncKind> {
        return std::make_unique<TSnapshotReminderKind>(project.Reminders, DefaultSoundText(project.SettingsList()),
                                                       fileChangeTime(project.Paths().Reminders));
    };
    side.Live = [&project]() -> std::unique_ptr<ISyncKind> { return liveReminderKind(project); };
    return side;
}

// Contacts come before reminders whenever both collections are open.
QList<TSyncSide> SyncSides(TProject& project, TOpenSyncAccount& account)
{
    QList<TSyncSide> sides;
    if (account.AddressBook) sides.append(ContactSyncSide(project, *account.AddressBook));
    if (account.Calendar) sides.append(ReminderSyncSide(project, *account.Calendar));
    return sides;
}

QList<TNamedObjectList*> SyncedLists(TProject& project)
{
    return {&project.Persons, &project.Reminders};
}
