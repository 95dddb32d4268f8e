#include "ui/unitMain.h"

#include "app/unitLanguageTexts.h"
#include "app/unitCongratulation.h"
#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "infra/unitCrypt.h"
#include "infra/unitFileUtils.h"
#include "infra/unitLog.h"
#include "model/unitIdentity.h"
#include "platform/platformCodePage.h"
#include "platform/platformDateTime.h"
#include "platform/platformMemory.h"
#include "platform/platformShell.h"
#include "ui/unitAbout.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitContextHelp.h"
#include "ui/unitDataTransfer.h"
#include "ui/unitDlgChooseGreets.h"
#include "ui/unitdlgCheckIdentities.h"
#include "ui/unitdlgEditIdentity.h"
#include "ui/unitDlgEditReminder.h"
#include "ui/unitDlgNotifications.h"
#include "ui/unitDlgPreferences.h"
#include "ui/unitEditorsMenu.h"
#include "ui/unitHolidaysList.h"
#include "ui/unitIdentitiesList.h"
#include "ui/unitRemindersList.h"
#include "ui/unitListConventions.h"
#include "ui/unitLocalizator.h"
#include "ui/unitListPage.h"
#include "ui/unitImages.h"
#include "ui/unitIndicator.h"
#include "ui/unitLayout.h"
#include "ui/unitSkins.h"
#include "ui/unitSoundPlayer.h"
#include "ui/unitStatusText.h"
#include "ui/unitTrayIcon.h"
#include "ui/unitRecordTable.h"
#include "ui/unitUnsavedChanges.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>

#include <array>
#include <tuple>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStatusBarHeight = 19;
constexpr int kIndicatorOffsets[3] = {2, 26, 50};
constexpr int kStatusReserve = 123;

// The language template lists the main window's texts; the project stays idle.
const bool registered = RegisterTranslatedWindow("frmMain", [] {
    TProjectOptions options;
    options.StartTimer = false;
    auto window = std::make_unique<TfrmMain>(options);
    for (int page = 0; page < TfrmMain::kPageCount; ++page) window->EnsurePage(page);
    return window;
});

} // namespace

bool ActionRuleAllows(const QByteArray& name, const TActionFacts& facts)
{
    if (name == "actEditIdentity" || name == "actDeleteIdentity") return facts.PersonSelected;
    if (name == "actManageCategories") return facts.GroupsExist && facts.PersonSelected;
    if (name == "actEditReminder" || name == "actDeleteReminder") return facts.ReminderSelected;
    if (name == "actCongratulate") return facts.HolidaySelected;
    if (name == "actCheckIdentities") return facts.HolidaySelected && facts.HolidayHasPeopleChoice;
    if (name == "actBackupData") return facts.HasPersonsOrReminders;
    return true;
}

TStringList& TfrmMain::settingsList()
{
    // Tests and the language template may run without stored settings.
    static TOptionsList empty;
    return Settings ? *Settings : empty;
}

TfrmMain::TfrmMain(const TProjectOptions& projectOptions, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(u"frmMain"_s);
    setWindowTitle(u"Pelora"_s);
    resize(719, 585);
    setMinimumSize(640, 300);
    // Centred at first; a stored layout puts it back where the user left it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QFont font(u"Tahoma"_s);
    font.setPixelSize(13);
    setFont(font);

    mContextHelp = std::make_unique<TContextHelp>([this](int number) { OpenHelp(number); });
    // The skin's style comes before the widgets, so each is polished once, in it.
    createSkin();
    // New reminders ring with the shipped chime until the user chooses another sound.
    OfferShippedDefaultSound(settingsList());
    createActions();
    createPages();
    createMenus();
    createStatusBar();
    pmEditors = new TEditorsMenu(this);

    // 1–3: state, start hidden, the first update check.
    FirstActivation = true;
    ExitRequested = UpdateReady = MailActivity = false;
    pcMain->setCurrentIndex(0);
    mStartsHidden = !ConfigMissing && GetBool(settingsList(), SettingKeys::MinimizeOnStartup);
    FirstUpdateCheckTick = Clock::TickCount() + kFirstUpdateCheckDelay;
    // The check is due once; the dialog timer does it, so nothing runs in between.
    mFirstUpdateTimer.setSingleShot(true);
    mFirstUpdateTimer.setInterval(static_cast<int>(kFirstUpdateCheckDelay));
    connect(&mFirstUpdateTimer, &QTimer::timeout, this, &TfrmMain::startDialogTimer);
    mFirstUpdateTimer.start();

    // 4: the remind-later menu.
    createDelayMenu();

    // 5: hints. The window filters the whole program's events: "Show Hints" is looked at whenever
    // a tooltip is due (a change takes effect at once), the status bar's size and the clipboard
    // menu of marked fields are handled there too (see eventFilter).
    setToolTipDuration(-1);
    qApp->installEventFilter(this);
    createListConventions();

    // 6: the pop-up.
    mPopup = std::make_unique<TdlgNotifications>();
    setWindowIcon(AppIcon());

    // 7: the lists and indicators fitted to the skin.
    applySkinLook();

    // 8, 9: the project, its lists, the remind-later menu.
    createProject(projectOptions);
    createTray();
    reportDamagedFiles();

    mPreferencesDialog = [this](int page) { return ShowPreferences(this, page, mSkins.get()); };
    AnnounceStartupUpdate();

    TimerDialogs.setInterval(kDialogTimerInterval);
    connect(&TimerDialogs, &QTimer::timeout, this, &TfrmMain::TimerDialogsStep);

    UpdateActions();

    // A window that is neither painted nor started hidden still gets its calendar.
    mHolidaysFallback.setSingleShot(true);
    connect(&mHolidaysFallback, &QTimer::timeout, this, &TfrmMain::LoadHolidaysNow);
    mHolidaysFallback.start(1000);

    // 11: the interface language.
    loadInterfaceLanguage();

    // 14: one more start.
    IncrementStartCounter(settingsList());
}

TfrmMain::~TfrmMain()
{
    RunDestructionSteps();
}

void TfrmMain::createProject(const TProjectOptions& options)
{
    mProject = std::make_unique<TProject>(TProjectPaths::FromOptions(), options);
    mProject->SetView(this);
    WatchSaveFailures(*mProject, [this](const TBalloon& balloon) {
        if (mTray) mTray->ShowBalloon(balloon);
    });
    // "Edit..." of a notification; tests may put another editor in its place.
    mReminderEditor = [this](TReminder& copy) {
        return mProject && RunReminderEditor(this, *mProject, copy, true) == 1;
    };
    mProject->SetNotificationSink(mPopup.get());
    TProject* project = mProject.get();
    mPopup->SetActionHandler([project](qint32 id, qint32 code) { return project->HandleNotificationAction(id, code); });
    mProject->OnSendingStarted = [this] { SendingStarted(); };
    mProject->OnSendingFinished = [this] { SendingFinished(); };
    mProject->OnDayChanged = [this] {
        for (TRecordList* list : recordLists()) list->NewDay();
        scheduleStatusText();
    };
    createLists();
    mProject->LoadPersons();
    mProject->LoadReminders();
    mProject->LoadHoliminders();
    // The calendar and the rebuild of the participants wait until the window has been painted
    // (LoadHolidaysNow): with thousands of persons they cost more than the rest of the start.
    // Shown once loaded: one sort and one filter pass instead of one per record.
    for (TRecordList* list : recordLists()) list->Attach();
    mProject->DelayMenu = &mDelayMenu;
    createInternetServices();
    mProject->ApplyProxySettings();
}

void TfrmMain::reportDamagedFiles()
{
    // Said once, at start: the log has the same lines with the reasons.
    QStringList lines;
    for (const TDamagedFile& damage : mProject->damagedFiles()) {
        const QString name = QFileInfo(damage.Path).fileName();
        lines.append(damage.Copy.isEmpty()
                         ? LoadMessage("msgDamagedFileNotCopied"_ba).arg(name, QString::number(damage.Recovered))
                         : LoadMessage("msgDamagedFileRecovered"_ba)
                               .arg(name, QString::number(damage.Recovered), damage.Copy));
    }
    lines += UnreadableFileLines(*mProject);
    if (lines.isEmpty() || !mTray) return;
    mTray->ShowBalloon(MakeBalloon(LoadMessage("msgDamagedFileTitle"_ba), lines.join(u'\n'),
                                   TBalloonIcon::Warning, 30, btNone));
}

void TfrmMain::scheduleUpdateActions()
{
    // A load adds records one by one; the rules are looked at once, after the events settle.
    if (mActionsUpdatePending) return;
    mActionsUpdatePending = true;
    QMetaObject::invokeMethod(this, [this] {
        mActionsUpdatePending = false;
        UpdateActions();
    }, Qt::QueuedConnection);
}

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

    // The keys a desktop program answers to. "Add" of the page in view: one window-wide action,
    // as the two pages' own "Add" actions cannot share a key.
    actPreferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    actExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    mAddRecord = new QAction(this);
    mAddRecord->setObjectName(u"actAddRecord"_s);
    mAddRecord->setShortcuts({QKeySequence(Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_N)});
    addAction(mAddRecord);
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
        if (!mProject || MayExitWithUnsavedChanges(*mProject, [this](const QString& q) { return Confirm(q); })) Exit();
    });
    connect(actImportContacts, &QAction::triggered, this, [this] {
        // A card's anniversary is kept under the calendar's private holiday.
        LoadHolidaysNow();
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
    connect(actCheckUpdates, &QAction::triggered, this, [this] { CheckForUpdates(false); });
    // The toolbar buttons and the plain menu item stand for page 0; the settings items and the
    // tray's balloons name their page just before they trigger the action.
    connect(actPreferences, &QAction::triggered, this,
            [this] { OpenPreferences(std::exchange(mPreferencesPage, 0)); });
}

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
    file->addAction(actExit);

    QMenu* options = menuBar()->addMenu(u"&Options"_s);
    options->setObjectName(u"mnOptions"_s);
    options->addAction(actPreferences);
    options->addSeparator();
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
        item->setData(page);
        item->setEnabled(actPreferences->isEnabled());
        connect(actPreferences, &QAction::enabledChanged, item, &QAction::setEnabled);
        connect(item, &QAction::triggered, this, [this, page] {
            mPreferencesPage = page;
            actPreferences->trigger();
            mPreferencesPage = 0;
        });
    }
    options->addSeparator();
    mnLanguage = options->addMenu(u"&Language"_s);
    mnLanguage->setObjectName(u"mnLanguage"_s);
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
    sbMain->setFixedHeight(kStatusBarHeight);
    sbMain->setSizeGripEnabled(false);
    mStatusText = new QLabel(sbMain);
    mStatusText->setObjectName(u"StatusPanel0"_s);
    sbMain->addWidget(mStatusText, 1);
    // Each is hidden and still until its work starts; the frames come with the skin.
    bimCongrat = new TActivityIndicator(u"bimCongrat"_s, u"pmCongrat"_s, sbMain);
    bimUpdate = new TActivityIndicator(u"bimUpdate"_s, u"pmUpdate"_s, sbMain);
    bimFeedback = new TActivityIndicator(u"bimFeedback"_s, u"pmFeedback"_s, sbMain);
    connect(bimCongrat, &TActivityIndicator::cancelRequested, this, &TfrmMain::CancelCongratulations);
    // Their cancel items are wired with the workers (createInternetServices).
    layoutStatusBar();
}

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
    const TRecordList* list = listOfPage(pcMain->currentIndex());
    if (!list) {
        mStatusText->clear();
        return;
    }
    TRecordListView& view = const_cast<TRecordList*>(list)->ListView();
    const int shown = view.Proxy() ? view.Proxy()->rowCount() : 0;
    const int total = view.Model() ? view.Model()->rowCount() : 0;
    mStatusText->setText(StatusBarText(shown, total, NextDueReminder(mProject->Reminders), Clock::Now()));
}

QString TfrmMain::StatusText() const
{
    return mStatusText->text();
}

void TfrmMain::createSkin()
{
    TStringList& settings = settingsList();
    mSkins = std::make_unique<TSkinManager>(SkinsFolder);
    mSkins->SetExtendedBorders(GetBool(settings, "ExtendedBorders"));
    // A skin that is gone or unreadable gives the built-in one.
    mSkins->SetSkin(CodePage::wideFromAnsi(GetOption(settings, SettingKeys::Skin)));
    // Later changes come from the preferences; those are stored.
    connect(mSkins.get(), &TSkinManager::skinChanged, this, &TfrmMain::onSkinChanged);
}

void TfrmMain::createListConventions()
{
    // The lists join as their pages are made.
    mListConventions = std::make_unique<TListConventions>(this);
    mListConventions->SetActiveView([this]() -> QAbstractItemView* { return viewOfPage(pcMain->currentIndex()); });
    mListConventions->SetHintsAllowed([] { return GetBool(settingsList(), SettingKeys::ShowHints); });
}

void TfrmMain::applySkinLook()
{
    for (TRecordTable* view : listViews()) {
        applyRowColours(view);
        // Another skin may draw the captions wider.
        FitSectionsToCaptions(view->header());
    }
    // The pop-up's text lies on the window colour, so it takes the window's text colour too.
    mPopup->SetTextColours(mSkins->WindowColor(), mSkins->Colours().WindowText);
    // The indicators keep a pointer to the list, so it is refilled in place and handed on again.
    mAnimationFrames = AnimationFrames(mSkins->BorderColor());
    for (TActivityIndicator* indicator : {bimCongrat, bimUpdate, bimFeedback}) indicator->SetImages(&mAnimationFrames);
    mCheckImages = CheckBoxImages(mSkins->Colours());
    if (vtReminders) vtReminders->viewport()->update();
    layoutStatusBar();
}

void TfrmMain::onSkinChanged()
{
    if (mDestroyed) return;
    mListConventions->NoteSkinChanged();
    applySkinLook();
    SetOption(settingsList(), SettingKeys::Skin, CodePage::ansiFromWide(mSkins->SkinName()));
    SaveSettings();
}

void TfrmMain::createTray()
{
    // The tray's own caption for adding a reminder; it follows the action it runs.
    mnTrayAddReminder = new QAction(u"Add reminder..."_s, this);
    mnTrayAddReminder->setObjectName(u"mnTrayAddReminder"_s);
    mnTrayAddReminder->setEnabled(actAddReminder->isEnabled());
    connect(actAddReminder, &QAction::enabledChanged, mnTrayAddReminder, &QAction::setEnabled);
    connect(mnTrayAddReminder, &QAction::triggered, actAddReminder, &QAction::trigger);

    mTray = std::make_unique<TTrayIcon>(mnTrayAddReminder, actExit);
    mTray->SetProject(mProject.get());
    mTray->ShowTrayIcon(mTrayIconIndex);
    connect(mTray.get(), &TTrayIcon::restoreRequested, this, &TfrmMain::ShowFromTray);
    connect(mTray.get(), &TTrayIcon::nearestHolidaysRequested, this, &TfrmMain::ShowNearestHolidays);
    connect(mTray.get(), &TTrayIcon::preferencesRequested, this, [this](int page) {
        // A balloon's settings target opens the preferences on its page.
        mPreferencesPage = page;
        actPreferences->trigger();
        mPreferencesPage = 0;
    });
}

void TfrmMain::layoutStatusBar()
{
    const int panel0 = sbMain->width() - kStatusReserve;
    mStatusText->setMaximumWidth(std::max(0, panel0));
    QWidget* indicators[] = {bimCongrat, bimUpdate, bimFeedback};
    for (int i = 0; i < 3; ++i)
        indicators[i]->move(panel0 + kIndicatorOffsets[i], (sbMain->height() - indicators[i]->height()) / 2);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (!mHolidaysLoaded && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this)
        QMetaObject::invokeMethod(this, &TfrmMain::LoadHolidaysNow, Qt::QueuedConnection);
    if (event->type() == QEvent::ToolTip && !GetBool(settingsList(), SettingKeys::ShowHints)) return true;
    if (watched == sbMain && event->type() == QEvent::Resize) layoutStatusBar();
    if (event->type() == QEvent::ContextMenu && HasEditorsMenu(watched)) {
        pmEditors->PopupFor(static_cast<QWidget*>(watched), static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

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
    if (!mProject || mDestroyed) return facts;
    facts.PersonSelected = !mIdentities->SelectedPersons().isEmpty();
    facts.ReminderSelected = mReminders && mReminders->SelectedReminder() != nullptr;
    const THoliminder* participant = mHolidays ? mHolidays->SelectedParticipant() : nullptr;
    facts.HolidaySelected = participant != nullptr;
    facts.HolidayHasPeopleChoice = participant && HolidayHasPeopleChoice(*participant);
    facts.GroupsExist = mIdentities->HasGroups();
    facts.HasPersonsOrReminders = mProject->Persons.Count() > 0 || mProject->Reminders.Count() > 0;
    return facts;
}

void TfrmMain::UpdateActions()
{
    const TActionFacts facts = currentFacts();
    for (QAction* action : std::as_const(mActions)) {
        action->setEnabled(!mUnavailable.contains(action) && ActionRuleAllows(action->objectName().toLatin1(), facts));
    }
}

void TfrmMain::SetActionAvailable(QAction* action, bool available)
{
    if (available) mUnavailable.removeAll(action);
    else if (!mUnavailable.contains(action)) mUnavailable.append(action);
    UpdateActions();
}

bool TfrmMain::TrayAvailable() const
{
    return mTrayAvailable ? mTrayAvailable() : TTrayIcon::IsAvailable();
}

void TfrmMain::ShowTrayIcon(int index)
{
    mTrayIconIndex = index;
    if (mTray) mTray->ShowTrayIcon(index);
}

bool TfrmMain::Confirm(const QString& question)
{
    return ShowConfirmation(question, "Yes"_ba, "No"_ba);
}

void TfrmMain::RequestReminderEdit(TReminder* reminder)
{
    if (!reminder) return;
    PendingEdit = reminder->ID;
    startDialogTimer();
}

void TfrmMain::RequestCongratulation(THoliminder* participant)
{
    if (!participant) return;
    PendingCongratulation = participant->ID;
    PendingNotice = participant->NotifyAt;
    startDialogTimer();
}

void TfrmMain::RequestShowMainForm()
{
    mShowRequested = true;
    startDialogTimer();
}

bool TfrmMain::HasPendingWork() const
{
    return mShowRequested || UpdateReady || PendingEdit != 0 || PendingCongratulation != 0 ||
           (FirstUpdateCheckTick != 0 && Clock::TickCount() >= FirstUpdateCheckTick);
}

void TfrmMain::startDialogTimer()
{
    if (!mDestroyed && !mRestartStarted && HasPendingWork() && !TimerDialogs.isActive()) TimerDialogs.start();
}

void TfrmMain::TimerDialogsStep()
{
    // Stopped while it works, so a dialog it opens never meets a second step.
    TimerDialogs.stop();
    if (mDestroyed) return;
    if (mShowRequested) {
        mShowRequested = false;
        ShowFromTray();
    }
    // Once the restart has started the timer stays stopped.
    if (UpdateReady && runUpdateRestart()) return;
    if (PendingEdit != 0) runPendingEdit();
    if (PendingCongratulation != 0) runPendingCongratulation();
    if (FirstUpdateCheckTick != 0 && Clock::TickCount() >= FirstUpdateCheckTick) {
        FirstUpdateCheckTick = 0;
        CheckForUpdates(true);
    }
    startDialogTimer();
}

void TfrmMain::hideListHint()
{
    if (mListConventions) mListConventions->HideHint();
}

void TfrmMain::runPendingEdit()
{
    const qint32 id = PendingEdit;
    PendingEdit = 0;
    // The reminder may have gone since the request; it is looked up again.
    TReminder* reminder = mProject ? mProject->Reminders.ById(id) : nullptr;
    if (!reminder) return;
    hideListHint();
    ShowFromTray();
    if (!mReminderEditor) return;
    TReminder copy;
    copy.Assign(reminder);
    if (mReminderEditor(copy)) {
        // The editor ran modally; the list may have changed meanwhile.
        reminder = mProject ? mProject->Reminders.ById(id) : nullptr;
        if (!reminder) return;
        reminder->Assign(&copy);
        mProject->Reminders.Notify(reminder, leChanged);
    }
}

void TfrmMain::runPendingCongratulation()
{
    const qint32 id = PendingCongratulation;
    const TDateTime notice = std::exchange(PendingNotice, 0);
    PendingCongratulation = 0;
    THoliminder* participant =
        mProject ? mProject->Holiminders.ById(id) : nullptr;
    if (!participant) return;
    hideListHint();
    ShowFromTray();
    const int result = mCongratulationRunner ? mCongratulationRunner(*participant) : Congratulate(participant);
    // Nothing sent although somebody waits for a letter: the notice comes back instead of being
    // lost. The participant is looked up again, as the list may have been rebuilt meanwhile.
    if (CongratulationSettlesNotice(result) || notice == 0 || !mProject) return;
    participant = mProject->Holiminders.ById(id);
    if (participant && participant->NotifyAt == 0) {
        participant->NotifyAt = notice;
        mProject->Holiminders.Notify(participant, leChanged);
    }
}

int TfrmMain::Congratulate(THoliminder* participant)
{
    if (!participant || !mProject) return crFailed;
    hideListHint();
    const int result = ChooseGreets(this, *mProject, participant);
    ReportCongratulation(result);
    return result;
}

void TfrmMain::ReportCongratulation(int result)
{
    if (const std::optional<TBalloon> balloon = CongratulationBalloon(result)) {
        if (mTray) mTray->ShowBalloon(*balloon);
    } else if (result == crNobodyToCongratulate) {
        ShowInformation(LoadMessage("msgNobodyToCongrat"_ba), "OK"_ba);
    } else if (result == crEverybodyCongratulated) {
        ShowInformation(LoadMessage("msgEverybodyCongrat"_ba), "OK"_ba);
    }
}

void TfrmMain::OpenPreferences(int page)
{
    if (!mPreferencesDialog || mPreferencesDialog(page) != 1) return;
    if (mProject) mProject->ApplyProxySettings();
    SaveSettings();
}

void TfrmMain::OpenHelp(int helpNumber) const
{
    const QString language = CodePage::wideFromAnsi(GetOption(settingsList(), "Language"_ba));
    const QString address = HelpAddress(helpNumber, language);
    if (address.isEmpty() || Shell::ShellOpen(address)) return;
    // No opener for web pages: the address is shown, and can be copied from the box.
    LogMessage(u"The help page could not be opened: "_s + address);
    ShowError(LoadMessage("msgHelpNotOpened"_ba).arg(address), "OK"_ba);
}

void TfrmMain::LoadHolidaysNow()
{
    if (mHolidaysLoaded || !mProject || mDestroyed) return;
    mHolidaysLoaded = true;
    mHolidaysFallback.stop();
    mProject->LoadHolidays();
    // The group filter's items are not needed for the first picture either.
    mIdentities->RebuildFilterItems();
    UpdateActions();
    // Reading the lists and the calendar and building the window freed megabytes the start does
    // not need again; they go back once the work queued behind the first paint has run too.
    QTimer::singleShot(0, this, [] { ReleaseFreeMemory(); });
}

void TfrmMain::ShowAtStart()
{
    if (!mStartsHidden) {
        show();
        return;
    }
    // Nothing is painted while hidden: the calendar comes as soon as the loop runs.
    QTimer::singleShot(0, this, &TfrmMain::LoadHolidaysNow);
    // Minimising goes to the tray; without a tray host the window stays on the task bar.
    if (!TrayAvailable()) showMinimized();
}

void TfrmMain::ShowNearestHolidays()
{
    ShowFromTray();
    pcMain->setCurrentIndex(2);
}

void TfrmMain::SendingStarted()
{
    if (MailActivity) return;
    MailActivity = true;
    MailCancelled = false;
    if (mProject) mProject->SendFailures.clear();
    bimCongrat->Start(TIndicatorRole::Mail);
}

void TfrmMain::SendingFinished()
{
    if (!MailActivity) return;
    MailActivity = false;
    bimCongrat->Stop();
    // A cancelled run did not send what was left; "sent" would be untrue.
    if (std::exchange(MailCancelled, false)) return;
    if (mTray) mTray->ShowBalloon(SendingFinishedBalloon(mProject ? mProject->SendFailures : QStringList()));
}

void TfrmMain::CancelCongratulations()
{
    // The indicator stops when the sender reports the end of its run.
    if (!mProject) return;
    if (MailActivity) MailCancelled = true;
    mProject->Greetings.Clear();
    if (mProject->CongratulationSender) mProject->CongratulationSender->Abort();
}

void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && !mDestroyed) languageChanged();
    // Minimising hides the window in the tray; without a tray host it stays on the task bar.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && !mDestroyed && TrayAvailable()) {
        QMetaObject::invokeMethod(this, [this] {
            if (isMinimized()) hide();
        }, Qt::QueuedConnection);
    }
}

void TfrmMain::loadInterfaceLanguage()
{
    // The tray's menu lives outside the window, yet it is the window's to translate.
    AddToWindowTexts(this, mTray->Menu());
    TLocalizator& localizator = Localizator();
    localizator.Key = FixedCipherKey();
    localizator.SetBuiltInMessages(BuiltInMessagesText());
    QString name = CodePage::wideFromAnsi(GetOption(settingsList(), "Language"));
    if (name.isEmpty()) name = LanguageName;
    const QString path = LanguageFilePath(LanguagesFolder(), name);
    // Without the file the built-in English texts stay.
    localizator.LoadLanguage(QFileInfo(path).isFile() ? path : QString());
    localizator.LoadQtTranslations(localizator.LoadedFile.isEmpty() ? QString() : name);
    localizator.TranslateWindow(this, true);
    languageChanged();
}

void TfrmMain::RebuildLanguageMenu()
{
    mnLanguage->clear();
    delete mLanguageGroup;
    mLanguageGroup = new QActionGroup(mnLanguage);
    const TLocalizator& localizator = Localizator();
    const auto addItem = [&](const QString& caption, const QString& path) {
        QAction* item = mnLanguage->addAction(caption);
        item->setCheckable(true);
        item->setActionGroup(mLanguageGroup);
        item->setChecked(path.isEmpty() ? localizator.LoadedFile.isEmpty() : localizator.SameLanguageFile(path));
        connect(item, &QAction::triggered, this, [this, caption, path] { ChooseLanguage(caption, path); });
    };
    addItem(u"English"_s, QString());
    QStringList files;
    FindFiles(LanguagesFolder() + u"*.lng"_s, files, 0, true, false);
    files.sort(Qt::CaseInsensitive);
    for (const QString& file : std::as_const(files)) addItem(LanguageOfFile(file), file);
}

void TfrmMain::ChooseLanguage(const QString& caption, const QString& path)
{
    // English has no file: the failed load brings the built-in texts back.
    Localizator().SwitchLanguage(path);
    SetOption(settingsList(), "Language", CodePage::ansiFromWide(QString(caption).remove(u'&')));
    SaveSettings();
}

void TfrmMain::languageChanged()
{
    // The pop-up builds its remind-later menu from the data, so the data takes the menu's texts.
    const std::function<void(QList<TDelayMenuItem>&)> follow = [&](QList<TDelayMenuItem>& items) {
        for (TDelayMenuItem& item : items) {
            if (const QAction* action = pmDelay->findChild<QAction*>(QString::fromLatin1(item.Name)))
                item.Caption = action->text();
            follow(item.Items);
        }
    };
    follow(mDelayMenu.Items);
    for (TRecordTable* view : listViews()) view->viewport()->update();
}

void TfrmMain::ShowFromTray()
{
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FirstActivation) FirstActivate();
}

void TfrmMain::FirstActivate()
{
    if (!FirstActivation) return;
    FirstActivation = false;
    TStringList& settings = settingsList();
    mRestoring = true;
    // Only a missing or empty value is a first run: a stored value that cannot be applied must
    // not switch the start with the system on again.
    const bool firstRun = GetOption(settings, "Layout"_ba).trimmed().isEmpty();
    RestoreWindowLayout(settings, "Layout"_ba, *this);
    if (firstRun) {
        SetAutorun(true);
        setWindowState(windowState() | Qt::WindowMaximized);
        SaveWindowLayout(settings, "Layout"_ba, *this);
    }
    bool columnsMissing = false;
    for (int page = 0; page < kPageCount; ++page)
        if (listOfPage(page) && !restoreList(page)) columnsMissing = true;
    mRestoring = false;
    if (firstRun || columnsMissing) SaveSettings();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    bool quitChosen = false;
    if (!ExitRequested && GetBool(settingsList(), SettingKeys::CloseToTray)) {
        if (TrayAvailable()) {
            event->ignore();
            hide();
            return;
        }
        // Without a tray host the window could not come back from hiding, and some desktops
        // ignore a request to minimise: the user chooses between quitting and minimising.
        if (!ShowConfirmation(LoadMessage("msgQuitWithoutTray"_ba), "Yes"_ba, "No"_ba)) {
            event->ignore();
            showMinimized();
            return;
        }
        quitChosen = true;
    }
    // Quitting here, not through "Exit" (which asked already): unsaved changes are asked about too.
    if (!ExitRequested && mProject &&
        !MayExitWithUnsavedChanges(*mProject, [this](const QString& q) { return Confirm(q); })) {
        event->ignore();
        return;
    }
    if (quitChosen) {
        ExitRequested = true;
        if (mTray) mTray->SetExiting(true);
    }
    event->accept();
    QCoreApplication::quit();
}

void TfrmMain::Exit()
{
    ExitRequested = true;
    if (mTray) mTray->SetExiting(true);
    close();
    QCoreApplication::quit();
}

void TfrmMain::EndSession()
{
    if (Settings && !mDestroyed && !FirstActivation) {
        SaveWindowLayout(*Settings, "Layout"_ba, *this);
        SaveSettings();
    }
    RunDestructionSteps();
    ExitRequested = true;
}

void TfrmMain::RunDestructionSteps()
{
    if (mDestroyed) return;
    mDestroyed = true;
    TimerDialogs.stop();
    mFirstUpdateTimer.stop();
    mHolidaysFallback.stop();
    qApp->removeEventFilter(this);
    try {
        if (Settings) {
            // A window that was never shown (started hidden) never restored its layout: storing
            // its design layout would overwrite the user's.
            if (!FirstActivation) {
                SaveWindowLayout(*Settings, "Layout"_ba, *this);
                saveListColumns();
            }
            SaveSettings();
        }
    } catch (...) {
        // A failed store skips the rest of the stores, never the freeing below.
    }
    // Freeing the lists must not write them: every change was saved when it happened, but for
    // the participants' last one, which waits for the event loop. The list views stop reading
    // the records before they go.
    if (mProject) {
        mProject->SavePendingHoliminders();
        mProject->SaveUnsaved(); // a last try for changes a full disk refused
    }
    for (TRecordList* list : recordLists())
        if (list) list->Detach();
    detachInternetServices();
    if (mProject) {
        mProject->SetNotificationSink(nullptr);
        // Stopping the senders may still report the end of a run; the window no longer listens.
        mProject->OnSendingStarted = nullptr;
        mProject->OnSendingFinished = nullptr;
    }
    if (mTray) {
        mTray->SetExiting(true);
        mTray->SetProject(nullptr);
    }
    mListConventions.reset();
    mPopup.reset();
    mProject.reset();
}
