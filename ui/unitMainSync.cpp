// The main window's side of the sync: "Sync Now" in the File and tray menus, the tray's tooltip
// and the status bar's indicator following the sync's state.

#include "ui/unitMain.h"

#include "app/unitSyncWorker.h"
#include "ui/unitIndicator.h"
#include "ui/unitTrayIcon.h"

#include <QAction>
#include <QMenu>

using namespace Qt::StringLiterals;

void TfrmMain::createSync()
{
    mSync = std::make_unique<TSyncWorker>(*mProject);
    connect(mSync.get(), &TSyncWorker::stateChanged, this, &TfrmMain::SyncStateChanged);
    connect(actSyncNow, &QAction::triggered, mSync.get(), &TSyncWorker::syncNow);
    connect(actSyncAllowRemovals, &QAction::triggered, mSync.get(), &TSyncWorker::syncAllowingRemovals);
    if (mTray) {
        // Above the separator before "Exit".
        QMenu* menu = mTray->Menu();
        const QList<QAction*> items = menu->actions();
        QAction* before = items.size() >= 2 ? items.at(items.size() - 2) : nullptr;
        menu->insertActions(before, {actSyncNow, actSyncAllowRemovals});
    }
    SyncStateChanged();
}

void TfrmMain::SyncStateChanged()
{
    if (!mSync || mDestroyed) return;
    const QString line = mSync->stateText();
    if (mTray) mTray->SetToolTip(line.isEmpty() ? u"Pelora"_s : u"Pelora\n"_s + line);
    if (mSync->isSyncing())
        bimSync->Start(TIndicatorRole::Sync);
    else
        bimSync->Stop();
    // The sync's actions follow its state; a synced change of the persons changes the rest.
    scheduleUpdateActions();
}
