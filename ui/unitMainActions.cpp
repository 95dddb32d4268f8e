// The main window's actions, menus, remind-later menu and status bar, and the rules that enable
// the actions.

#include "ui/unitMain.h"

#include "app/unitNotifications.h"
#include "app/unitOptions.h"
#include "app/unitSyncWorker.h"
#include "platform/platformDateTime.h"
#include "ui/unitAbout.h"
#include "ui/unitContextHelp.h"
#include "ui/unitDataTransfer.h"
#include "ui/unitHolidaysList.h"
#include "ui/unitIdentitiesList.h"
#include "ui/unitImages.h"
#include "ui/unitIndicator.h"
#include "ui/unitRecordListModel.h"
#include "ui/unitRemindersList.h"
#include "ui/unitStatusText.h"
#include "ui/unitTrayIcon.h"
#include "ui/unitUnsavedChanges.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <array>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStatusBarHeight = 19;
constexpr int kIndicatorOffsets[4] = {2, 26, 50, 74};
constexpr int kStatusReserve = 123;

} // namespace

bool ActionRuleAllows(const QByteArray& name, const TActionFacts& facts)
{
    // Deleting has the same rule as editing. Both act on the persons selected in the identities
    // list, so each needs at least one of them.
    if (name == "actEditIdentity" || name == "actDeleteIdentity") return facts.PersonSelected;
    if (name == "actManageCategories") return facts.GroupsExist && facts.PersonSelected;
    if (name == "actEditReminder" || name == "actDeleteReminder") return facts.ReminderSelected;
    if (name == "actCongratulate") return facts.HolidaySelected;
    if (name == "actCheckIdentities") return facts.HolidaySelected && facts.HolidayHasPeopleChoice;
    if (name == "actBackupData") return facts.HasPersonsOrReminders;
    if (name == "actSyncNow") return facts.SyncAccount;
    // `SyncAccount` is already false while a sync runs. So this item needs an idle account and
    // also a worker that is waiting for the user to confirm removals.
    if (name == "actSyncAllowRemovals") return facts.SyncAccount && facts.SyncNeedsConfirmation;
    return true;
}

// Creates an action owned by the window and registers it in `mActions`, so `UpdateActions`
// re-evaluates it. The object name doubles as the key `ActionRuleAllows` looks up, so it must
// match the names there byte for byte. An empty hint gives a tooltip equal to the caption and an
// empty status tip.
QAction* TfrmMain::makeAction(const char* name, const QString& caption, const QString& hint, const char* image)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    action->setIcon(ActionIcon(QString::fromLatin1(image)));
    mActions.append(action);
    return action;
}

void TfrmMain::createActions()
{
    actAddIdentity = makeAction("actAddIdentity", u"Add"_s, {}, "user_add_24");
    actEditIdentity = makeAction("actEditIdentity", u"Edit"_s, {}, "user_edit_24");
    actDeleteIdentity = makeAction("actDeleteIdentity", u"Remove"_s, {}, "user_del_24");
    actManageCategories = makeAction("actManageCategories", u"Manage Groups"_s,
                                     u"Manage the selected contacts groups..."_s, "clients_edit_24");
    actAddReminder = makeAction("actAddReminder", u"Add"_s, {}, "clock_add_24");
    actEditReminder = makeAction("actEditReminder", u"Edit"_s, {}, "clock_edit_24");
    actDeleteReminder = makeAction("actDeleteReminder", u"Remove"_s, {}, "clock_del_24");
    actCongratulate = makeAction("actCongratulate", u"Congratulate..."_s, u"Congratulate..."_s, "mail_next_24");
    actCheckIdentities = makeAction("actCheckIdentities", u"People..."_s, {}, "clients_ok_24");
    actImportContacts = makeAction("actImportContacts", u"&Import Contacts..."_s, {}, "clients_back_24");
    actImportCalendar = makeAction("actImportCalendar", u"Import &Calendar..."_s, {}, "calendar_24");
    actExportCalendar = makeAction("actExportCalendar", u"&Export Calendar..."_s, {}, "calendar_refresh_24");
    actBackupData = makeAction("actBackupData", u"&Backup Data..."_s, {}, "diskette_24");
    actRestoreData = makeAction("actRestoreData", u"&Restore Data..."_s, {}, "filesystem_24");
    actPreferences = makeAction("actPreferences", u"&Preferences..."_s, u"Preferences..."_s, "config_24");
    actFeedback = makeAction("actFeedback", u"Send &Feedback..."_s, u"Send feedback..."_s, "contact_24");
    actCheckUpdates = makeAction("actCheckUpdates", u"Check For &Updates..."_s, u"Check for updates..."_s,
                                 "web_download_24");
    actAbout = makeAction("actAbout", u"&About..."_s, u"About..."_s, "help_24");
    actExit = makeAction("actExit", u"E&xit"_s, u"Exit"_s, "door_24");
    actSyncNow = makeAction("actSyncNow", u"&Sync Now"_s, u"Sync with the server now"_s, "web_download_24");
    actSyncAllowRemovals = makeAction("actSyncAllowRemovals", u"Sync Now and &Allow Removals"_s,
                                      u"Sync now and remove the records removed on the other side"_s, "web_download_24");

    // The keys a desktop program answers to. "Add" of the page in view: one window-wide action,
    // as the two pages' own "Add" actions cannot share a key.
    actPreferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    actExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // This action is built by hand rather than through `makeAction`, so it is not in `mActions`
    // and `UpdateActions` never disables it. Its handler checks the target action's enabled state
    // instead.
    mAddRecord = new QAction(this);
    mAddRecord->setObjectName(u"actAddRecord"_s);
    mAddRecord->setShortcuts({QKeySequence(Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_N)});
    addAction(mAddRecord);
    // Only the contacts and reminders pages have an "Add". On any other page the keys do nothing.
    // A disabled page action is skipped, so the shortcut obeys the same rules as the buttons.
    connect(mAddRecord, &QAction::triggered, this, [this] {
        QAction* add = pcMain->currentIndex() == kContactsPage    ? actAddIdentity
                       : pcMain->currentIndex() == kRemindersPage ? actAddReminder
                                                                 : nullptr;
        if (add && add->isEnabled()) add->trigger();
    });

    // The internet services wait for their workers.
    for (QAction* action : {actFeedback, actCheckUpdates})
        mUnavailable.append(action);

    connect(actAbout, &QAction::triggered, this, [this] { ShowAbout(this); });
    connect(actExit, &QAction::triggered, this, [this] {
        // The window exits when no project is loaded, or when `MayExitWithUnsavedChanges` lets it.
        // `Confirm` is handed in so that check can ask the user.
        if (!mProject || MayExitWithUnsavedChanges(*mProject, [this](const QString& q) { return Confirm(q); })) Exit();
    });
    connect(actImportContacts, &QAction::triggered, this, [this] {
        // A card's anniversary is kept under the calendar's private holiday.
        LoadHolidaysNow();
        // The outcome text from the import reaches the user only through the tray balloon in
        // `reportTransfer`.
        ImportContactsFromFile(this, *mProject, [this](const QString& text) { reportTransfer(text); });
    });
    connect(actImportCalendar, &QAction::triggered, this, [this] {
        ImportCalendarFromFile(this, *mProject, settingsList(), [this](const QString& text) { reportTransfer(text); });
    });
    connect(actExportCalendar, &QAction::triggered, this, [this] {
        // The holidays are written too, also when asked for before the calendar came.
        LoadHolidaysNow();
        ExportCalendarToFile(this, *mProject, settingsList(), [this](const QString& text) { reportTransfer(text); });
    });
    connect(actBackupData, &QAction::triggered, this, [this] { BackupDataToFile(this, *mProject); });
    connect(actRestoreData, &QAction::triggered, this, [this] { RestoreDataFromFile(this, *mProject); });
    // `false` marks the check as asked for by the user. `CheckForUpdates` then skips the weekly
    // due test and tells the updater to report the outcome.
    connect(actCheckUpdates, &QAction::triggered, this, [this] { CheckForUpdates(false); });
    // The toolbar buttons and the plain menu item stand for page 0; the settings items and the
    // tray's balloons name their page just before they trigger the action.
    connect(actPreferences, &QAction::triggered, this,
            [this] { OpenPreferences(std::exchange(mPreferencesPage, 0)); });
}

// Shows a transfer outcome as an information balloon, with a timeout argument of 10 and no button.
// Without a tray icon the text is silently dropped.
void TfrmMain::reportTransfer(const QString& text)
{
    if (mTray)
        mTray->ShowBalloon(
            MakeBalloon(BalloonCaption(TBalloonIcon::Information), text, TBalloonIcon::Information, 10, btNone));
}

void TfrmMain::createMenus()
{
    QMenu* file = menuBar()->addMenu(u"&File"_s);
    file->setObjectName(u"mnFile"_s);
    file->addAction(actImportContacts);
    file->addAction(actImportCalendar);
    file->addAction(actExportCalendar);
    file->addSeparator();
    file->addAction(actBackupData);
    file->addAction(actRestoreData);
    file->addSeparator();
    file->addAction(actSyncNow);
    file->addAction(actSyncAllowRemovals);
    file->addSeparator();
    file->addAction(actExit);

    QMenu* options = menuBar()->addMenu(u"&Options"_s);
    options->setObjectName(u"mnOptions"_s);
    options->addAction(actPreferences);
    options->addSeparator();
    // A row's index in this table is the preferences page it opens. Reordering the rows changes
    // which page each item shows.
    const std::array<std::tuple<const char*, QString, QString>, 5> pages{{
        {"mnPrefGeneral", u"&View and Appearance..."_s, u"View and appearance..."_s},
        {"mnPrefInternet", u"&Internet Settings..."_s, u"Internet connection settings..."_s},
        {"mnPrefSounds", u"&Sound Settings..."_s, u"Sound settings..."_s},
        {"mnPrefEmail", u"&E-mail Settings..."_s, u"E-mail settings..."_s},
        {"mnPrefUpdates", u"&Automatic Updates..."_s, u"Automatic updates settings..."_s},
    }};
    for (int page = 0; page < int(pages.size()); ++page) {
        // Each executes actPreferences on its own page, so it follows that action's state.
        const auto& [name, caption, hint] = pages[page];
        QAction* item = options->addAction(caption);
        item->setObjectName(QString::fromLatin1(name));
        item->setToolTip(hint);
        item->setStatusTip(hint);
        // The page number is also stored on the item, so it can be read back from the action
        // itself.
        item->setData(page);
        item->setEnabled(actPreferences->isEnabled());
        // These items are not in `mActions`, so `UpdateActions` never touches them. They mirror
        // `actPreferences` through this connection instead.
        connect(actPreferences, &QAction::enabledChanged, item, &QAction::setEnabled);
        connect(item, &QAction::triggered, this, [this, page] {
            mPreferencesPage = page;
            actPreferences->trigger();
            // `QAction::trigger` does nothing on a disabled action, so the exchange in the handler
            // would never reset the page. This reset keeps a stale page from leaking into the next
            // toolbar click.
            mPreferencesPage = 0;
        });
    }
    options->addSeparator();
    mnLanguage = options->addMenu(u"&Language"_s);
    mnLanguage->setObjectName(u"mnLanguage"_s);
    // The language submenu is left empty here and refilled each time the Options menu is about to
    // open.
    connect(options, &QMenu::aboutToShow, this, &TfrmMain::RebuildLanguageMenu);

    QMenu* help = menuBar()->addMenu(u"&Help"_s);
    help->setObjectName(u"mnHelp"_s);
    mnOnlineHelp = help->addAction(u"On-line &Help..."_s);
    mnOnlineHelp->setObjectName(u"mnOnlineHelp"_s);
    connect(mnOnlineHelp, &QAction::triggered, this, [this] { OpenHelp(0); });
    // Desktops here draw no help button in the title bar; this item starts the same
    // click-for-help mode.
    help->addAction(mContextHelp->WhatsThisAction());
    help->addAction(actFeedback);
    help->addSeparator();
    help->addAction(actCheckUpdates);
    help->addSeparator();
    help->addAction(actAbout);
}

void TfrmMain::createStatusBar()
{
    sbMain = statusBar();
    // The indicators are centred vertically in this fixed height by `layoutStatusBar`.
    sbMain->setFixedHeight(kStatusBarHeight);
    sbMain->setSizeGripEnabled(false);
    mStatusText = new QLabel(sbMain);
    mStatusText->setObjectName(u"StatusPanel0"_s);
    // Stretch 1 lets the text panel take whatever width the indicators leave.
    sbMain->addWidget(mStatusText, 1);
    // Each is hidden and still until its work starts; the frames come with the skin.
    bimCongrat = new TActivityIndicator(u"bimCongrat"_s, u"pmCongrat"_s, sbMain);
    bimUpdate = new TActivityIndicator(u"bimUpdate"_s, u"pmUpdate"_s, sbMain);
    bimFeedback = new TActivityIndicator(u"bimFeedback"_s, u"pmFeedback"_s, sbMain);
    bimSync = new TActivityIndicator(u"bimSync"_s, u"pmSync"_s, sbMain);
    // Cancelling congratulations needs no worker, so it is wired here, unlike the other
    // indicators.
    connect(bimCongrat, &TActivityIndicator::cancelRequested, this, &TfrmMain::CancelCongratulations);
    // Their cancel items are wired with the workers (createInternetServices).
    layoutStatusBar();
}

// Coalesces bursts of calls into one update. While a call is pending, further requests return at
// once. The queued lambda runs after the current events are handled and clears the flag before
// rebuilding. It is tied to `this`, so Qt drops it if the window is deleted first.
void TfrmMain::scheduleStatusText()
{
    // Rows come and go one by one during a load; the text is made once they settle.
    if (mStatusTextPending || mDestroyed) return;
    mStatusTextPending = true;
    QMetaObject::invokeMethod(this, [this] {
        mStatusTextPending = false;
        UpdateStatusText();
    }, Qt::QueuedConnection);
}

void TfrmMain::UpdateStatusText()
{
    if (!mProject || mDestroyed) return;
    // Pages without a record list leave the status text empty.
    const TRecordList* list = listOfPage(pcMain->currentIndex());
    if (!list) {
        mStatusText->clear();
        return;
    }
    // `ListView` is reached through a non-const reference, so the const of the list is cast away.
    // The view is only read here.
    TRecordListView& view = const_cast<TRecordList*>(list)->ListView();
    // Shown rows come from the filtering proxy and the total from the source model. A missing one
    // counts as 0. For example, a filter matching 3 of 10 records gives shown 3 and total 10.
    const int shown = view.Proxy() ? view.Proxy()->rowCount() : 0;
    const int total = view.Model() ? view.Model()->rowCount() : 0;
    mStatusText->setText(StatusBarText(shown, total, NextDueReminder(mProject->Reminders), Clock::Now()));
}

QString TfrmMain::StatusText() const
{
    // Returns the label as last set. After `scheduleStatusText` it stays stale until the queued
    // update runs.
    return mStatusText->text();
}

void TfrmMain::layoutStatusBar()
{
    // The text panel takes the bar width minus the indicators' reserve. For example, a 500-pixel
    // bar gives `panel0` 377, and the indicators land at x 379, 403, 427 and 451, 24 pixels apart.
    const int panel0 = sbMain->width() - kStatusReserve;
    // Clamped so a bar narrower than the reserve does not produce a negative maximum width.
    mStatusText->setMaximumWidth(std::max(0, panel0));
    QWidget* indicators[] = {bimCongrat, bimUpdate, bimFeedback, bimSync};
    for (int i = 0; i < 4; ++i)
        indicators[i]->move(panel0 + kIndicatorOffsets[i], (sbMain->height() - indicators[i]->height()) / 2);
}

// Builds the menu recursively. An item with no children becomes a plain action whose data is its
// `Tag`. An item with children becomes a submenu, and both the menu and its menu action carry the
// name and `Tag`. A separator may follow either kind.
void TfrmMain::addDelayItems(QMenu* menu, const QList<TDelayMenuItem>& items)
{
    for (const TDelayMenuItem& item : items) {
        if (item.Items.isEmpty()) {
            QAction* action = menu->addAction(item.Caption);
            action->setObjectName(QString::fromLatin1(item.Name));
            action->setData(item.Tag);
        } else {
            QMenu* sub = menu->addMenu(item.Caption);
            sub->setObjectName(QString::fromLatin1(item.Name));
            sub->menuAction()->setObjectName(QString::fromLatin1(item.Name));
            sub->menuAction()->setData(item.Tag);
            addDelayItems(sub, item.Items);
        }
        if (item.SeparatorAfter) menu->addSeparator();
    }
}

void TfrmMain::createDelayMenu()
{
    // The project's data and this menu carry the same items and codes; the pop-up builds its own
    // menu from the data each time it shows a reminder.
    mDelayMenu = DefaultDelayMenu();
    pmDelay = new QMenu(this);
    pmDelay->setObjectName(u"pmDelay"_s);
    addDelayItems(pmDelay, mDelayMenu.Items);
}

TActionFacts TfrmMain::currentFacts() const
{
    TActionFacts facts;
    // Without a project, or after teardown, the facts are returned as `TActionFacts` constructs
    // them.
    if (!mProject || mDestroyed) return facts;
    facts.PersonSelected = !mIdentities->SelectedPersons().isEmpty();
    // A missing reminders list or holidays view counts as nothing selected.
    facts.ReminderSelected = mReminders && mReminders->SelectedReminder() != nullptr;
    const THoliminder* participant = mHolidays ? mHolidays->SelectedParticipant() : nullptr;
    facts.HolidaySelected = participant != nullptr;
    // Short-circuits on a null participant, so `HolidayHasPeopleChoice` is only called on a
    // selected row.
    facts.HolidayHasPeopleChoice = participant && HolidayHasPeopleChoice(*participant);
    facts.GroupsExist = mIdentities->HasGroups();
    facts.HasPersonsOrReminders = mProject->Persons.Count() > 0 || mProject->Reminders.Count() > 0;
    // A missing sync worker, an account-less one or one mid-sync all disable syncing.
    facts.SyncAccount = mSync && mSync->hasAccount() && !mSync->isSyncing();
    facts.SyncNeedsConfirmation = mSync && mSync->state() == TSyncWorker::TState::NeedsConfirmation;
    return facts;
}

void TfrmMain::UpdateActions()
{
    const TActionFacts facts = currentFacts();
    for (QAction* action : std::as_const(mActions)) {
        // An action is enabled only when it is not marked unavailable and its rule allows it.
        // Facts are gathered once per pass, not once per action.
        action->setEnabled(!mUnavailable.contains(action) && ActionRuleAllows(action->objectName().toLatin1(), facts));
    }
}

void TfrmMain::SetActionAvailable(QAction* action, bool available)
{
    // `removeAll` clears every copy, and the append is guarded, so the list holds each action at
    // most once. Every change re-runs `UpdateActions` so the action's state follows at once.
    if (available) mUnavailable.removeAll(action);
    else if (!mUnavailable.contains(action)) mUnavailable.append(action);
    UpdateActions();
}
