#include "app/unitBackupRestore.h"

#include "app/unitProject.h"
#include "model/unitBackupFile.h"

#include <QHash>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A backed-up record matches the record with its stored key. The run-time ID would not do: it is
// unique only within one run, so it would match an unrelated record of a later run.
template <class T>
void mergeRecords(TTypedList<T>& target, const TTypedList<T>& read, const QString& questionKey,
                  const TOverwriteQuestion& ask, TMergeCounts& counts)
{
    if (read.Count() == 0) return;
    // The first record of each key, as the list's own search finds it, in one pass.
    QHash<QByteArray, T*> byKey;
    for (int i = target.Count() - 1; i >= 0; --i) byKey.insert(target.Item(i)->Name, target.Item(i));
    std::optional<bool> overwrite;
    target.BeginUpdate();
    try {
        for (int i = 0; i < read.Count(); ++i) {
            const T* source = read.Item(i);
            T* existing = source->Name.isEmpty() ? nullptr : byKey.value(source->Name);
            if (existing) {
                if (!overwrite) overwrite = ask ? ask(questionKey) : false;
                if (!*overwrite) {
                    ++counts.Kept;
                    continue;
                }
                // The existing record keeps its place in the list, its run-time ID and its row.
                TNamedObjectList* owner = existing->Owner;
                const qint32 id = existing->ID;
                const quintptr data = existing->Data;
                existing->Assign(source);
                existing->Owner = owner;
                existing->ID = id;
                existing->Data = data;
                target.Notify(existing, leChanged);
                ++counts.Replaced;
                continue;
            }
            auto* fresh = new T;
            fresh->Assign(source);
            fresh->Owner = nullptr;
            fresh->Data = 0;
            if (fresh->Name.isEmpty()) fresh->Name = MakeRecordKey();
            if (target.Add(fresh)) {
                byKey.insert(fresh->Name, fresh);
                ++counts.Added;
            } else {
                delete fresh;
            }
        }
    } catch (...) {
        target.EndUpdate();
        throw;
    }
    target.EndUpdate();
}

} // namespace

void BackupProjectData(const TProject& project, const QString& path)
{
    WriteBackupFile(path, project.Persons, project.Reminders);
}

void RestoreProjectData(TProject& project, const QString& path, const TOverwriteQuestion& ask,
                        TRestoreCounts& counts)
{
    TBackupReader reader(path);
    // The records read before a damaged one are merged before the error is passed on.
    const auto readAndMerge = [&](auto& readList, auto& target, auto readPart, const QString& key,
                                  TMergeCounts& merged) {
        try {
            (reader.*readPart)(readList);
        } catch (...) {
            mergeRecords(target, readList, key, ask, merged);
            throw;
        }
        mergeRecords(target, readList, key, ask, merged);
    };
    TIdentityList persons;
    readAndMerge(persons, project.Persons, &TBackupReader::ReadPersons, u"msgIdentitiesExists"_s,
                 counts.Persons);
    TReminderList reminders;
    readAndMerge(reminders, project.Reminders, &TBackupReader::ReadReminders, u"msgRemindersExists"_s,
                 counts.Reminders);
}
