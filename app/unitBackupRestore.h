#pragma once
// Backup of the project's persons and reminders into one ".pbk" file, and their merge back.
// Restoring never deletes: a backed-up record is added, or written over the record with the same
// stored key when the user agrees.

#include <QString>

#include <functional>

class TProject;

struct TMergeCounts {
    int Added = 0;
    int Replaced = 0; // matched and written over
    int Kept = 0;     // matched and left as it was
};

struct TRestoreCounts {
    TMergeCounts Persons;
    TMergeCounts Reminders;
};

// Asked at most once per list, at its first record that matches an existing one, with the
// message key "msgIdentitiesExists" or "msgRemindersExists"; true writes over every match of
// that list, false keeps them all.
using TOverwriteQuestion = std::function<bool(const QString& messageKey)>;

// Raises the stream and file errors; an existing file at path stays intact when it fails.
void BackupProjectData(const TProject& project, const QString& path);

// Merges the backup at path into the project's lists, each list in one bulk update so that its
// subscribers save it once. counts grows with every record merged. Raises the stream and file
// errors; what was merged before an error stays, and counts tells how far it came.
void RestoreProjectData(TProject& project, const QString& path, const TOverwriteQuestion& ask,
                        TRestoreCounts& counts);
