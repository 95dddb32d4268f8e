#pragma once
// What the window does about changes the project could not write: a balloon when saving stops
// working, and a question before an exit would throw the unsaved changes away.

#include "ui/unitTrayIcon.h"

#include <QString>

#include <functional>

class TProject;

// Hands every start of a saving failure to show as one balloon (once until saving works again).
void WatchSaveFailures(TProject& project, std::function<void(const TBalloon&)> show);
// Tries every unsaved list again; when some still cannot be written, asks confirm whether to
// quit all the same. True: the program may end.
bool MayExitWithUnsavedChanges(TProject& project, const std::function<bool(const QString&)>& confirm);
// The lines the start reports for data files that exist but cannot be read.
QStringList UnreadableFileLines(const TProject& project);
