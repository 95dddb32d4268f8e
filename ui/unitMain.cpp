#include "ui/unitMain.h"

#include "app/unitLanguageTexts.h"
#include "app/unitCongratulation.h"
#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "app/unitSyncWorker.h"
#include "infra/unitCrypt.h"
#include "infra/unitFileUtils.h"
#include "infra/unitLog.h"
#include "model/unitIdentity.h"
#include "platform/platformCodePage.h"
#include "platform/platformDateTime.h"
#include "platform/platformMemory.h"
#include "platform/platformShell.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitContextHelp.h"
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
#include "ui/unitTrayIcon.h"
#include "ui/unitRecordTable.h"
#include "ui/unitUnsavedChanges.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The language template lists the main window's texts; the project stays idle.
const bool registered = RegisterTranslatedWindow("frmMain", [] {
    TProjectOptions options;
    options.StartTimer = false;
    auto window = std::make_unique<TfrmMain>(options);
    for (int page = 0; page < TfrmMain::kPageCount; ++page) window->EnsurePage(page);
    return window;
});

} // namespace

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
    createSync();
    reportDamagedFiles();

    mPreferencesDialog = [this](int page) {
        return ShowPreferences(this, page, mSkins.get(), [this] {
            if (mSync) mSync->accountChanged();
        });
    };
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
    for (TActivityIndicator* indicator : {bimCongrat, bimUpdate, bimFeedback, bimSync})
        indicator->SetImages(&mAnimationFrames);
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
    // A sync running ends here, before the project it writes to goes.
    mSync.reset();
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
