/*
 * Connects the project's save-failure and save-resumed callbacks to balloons, decides whether an
 * exit may go ahead while changes are still unwritten, and formats one report line for each
 * unreadable data file.
 */
#include "ui/unitUnsavedChanges.h"

#include "app/unitMessages.h"
#include "app/unitProject.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

void WatchSaveFailures(TProject& project, std::function<void(const TBalloon&)> show)
{
    // Captures show by value, so the callbacks stay usable after the caller's function object is
    // gone; an empty show makes both callbacks do nothing.
    project.OnSaveFailed = [show](const QString& reason) {
        if (show)
            show(MakeBalloon(LoadMessage("msgChangesNotSavedTitle"_ba), LoadMessage("msgChangesNotSaved"_ba).arg(reason),
                             TBalloonIcon::Warning, 30, btNone));
    };
    project.OnSavesResumed = [show] {
        if (show)
            show(MakeBalloon(BalloonCaption(TBalloonIcon::Information), LoadMessage("msgChangesSavedAgain"_ba),
                             TBalloonIcon::Information, 10, btNone));
    };
}

bool MayExitWithUnsavedChanges(TProject& project, const std::function<bool(const QString&)>& confirm)
{
    if (project.SaveUnsaved())
        return true;
    // When SaveUnsaved still fails and no confirm is given, the result is false and the program
    // stays open.
    return confirm && confirm(LoadMessage("msgUnsavedChangesExit"_ba).arg(project.UnsavedReason()));
}

QStringList UnreadableFileLines(const TProject& project)
{
    QStringList lines;
    for (const TUnreadableFile& file : project.unreadableFiles())
        lines.append(LoadMessage("msgUnreadableFile"_ba).arg(QFileInfo(file.Path).fileName(), file.Reason));
    return lines;
}
