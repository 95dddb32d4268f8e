#include "app/unitSync.h"

#include "app/unitCardImport.h"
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

namespace {

// The persons file's checksum and size stand for every person, while every change is written.
QByteArray personsStamp(const TProject& project)
{
    if (project.HasUnsavedChanges()) return QByteArray();
    const QString path = project.Paths().People;
    const QFileInfo file(path);
    if (!file.exists()) return QByteArray();
    QFile checksum(path + u".crc"_s);
    if (!checksum.open(QIODevice::ReadOnly)) return QByteArray();
    return checksum.read(32).trimmed() + '/' + QByteArray::number(file.size());
}

// The persons file is written after every change, so its time is the latest any person can
// have changed: a bound taken before a sync writes it.
TDateTime personsChangeBound(const TProject& project)
{
    const QFileInfo people(project.Paths().People);
    return people.exists() ? DateTime::FromQDateTime(people.lastModified()) : 0;
}

QString dataFolderOf(const TProject& project)
{
    return QFileInfo(project.Paths().People).absolutePath();
}

// A kind over its own copy of the persons.
class TPersonsCopy {
protected:
    TIdentityList mCopy;
};

class TSnapshotContactKind : private TPersonsCopy, public TContactSyncKind {
public:
    TSnapshotContactKind(const TIdentityList& persons, const QByteArray& anniversaryKey, TDateTime changed)
        : TContactSyncKind(mCopy, anniversaryKey, {}, [changed] { return changed; })
    {
        for (int i = 0; i < persons.Count(); ++i) {
            auto person = std::make_unique<TIdentity>();
            person->Assign(persons.Item(i));
            person->Owner = nullptr;
            if (mCopy.Add(person.get())) person.release();
        }
    }
};

} // namespace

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
    const TDateTime changed = personsChangeBound(project);
    TContactSyncKind kind(project.Persons, anniversaryKey, [&project] { return project.SavePersons(); },
                          [changed] { return changed; }, [&project] { return personsStamp(project); });
    return SyncKind(kind, addressBook, dataFolderOf(project), account, kContacts, options);
}

TSyncSide ContactSyncSide(TProject& project, TSyncCollection& addressBook)
{
    TSyncSide side;
    side.Collection = kContacts;
    side.Server = &addressBook;
    side.Stamp = [&project] { return personsStamp(project); };
    side.Snapshot = [&project]() -> std::unique_ptr<ISyncKind> {
        return std::make_unique<TSnapshotContactKind>(project.Persons, WeddingAnniversaryKey(project.Holidays),
                                                      personsChangeBound(project));
    };
    side.Live = [&project]() -> std::unique_ptr<ISyncKind> {
        const TDateTime changed = personsChangeBound(project);
        return std::make_unique<TContactSyncKind>(
            project.Persons, WeddingAnniversaryKey(project.Holidays), [&project] { return project.SavePersons(); },
            [changed] { return changed; }, [&project] { return personsStamp(project); });
    };
    return side;
}

QList<TSyncSide> SyncSides(TProject& project, TOpenSyncAccount& account)
{
    QList<TSyncSide> sides;
    if (account.AddressBook) sides.append(ContactSyncSide(project, *account.AddressBook));
    return sides;
}

QList<TNamedObjectList*> SyncedLists(TProject& project)
{
    return {&project.Persons};
}
