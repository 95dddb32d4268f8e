#pragma once
// One data folder in a temporary directory with its project open, as the program has it.

#include "app/unitProject.h"
#include "data/unitOptionsList.h"

#include <QTemporaryDir>

#include <memory>

struct TProjectFolder {
    QTemporaryDir dir;
    TOptionsList settings;
    std::unique_ptr<TProject> project;

    TProjectFolder();
    // Opens the project again (anew from the files), its persons and reminders loaded.
    void open();
    QString path(const QString& name) const { return dir.filePath(name); }
};
