/*
 * Builds a temporary data folder with a common subfolder and opens a project on it without its
 * timer, then loads the project's persons and reminders.
 */
#include "support/testProjectFolder.h"

#include <QDir>

TProjectFolder::TProjectFolder()
{
    QDir(dir.path()).mkpath(QStringLiteral("common"));
    open();
}

void TProjectFolder::open()
{
    project.reset();
    TProjectOptions options;
    options.StartTimer = false;
    options.Settings = &settings;
    project = std::make_unique<TProject>(
        TProjectPaths::InFolders(dir.path(), dir.filePath(QStringLiteral("common"))), options);
    project->LoadPersons();
    project->LoadReminders();
}
