#pragma once
// The program's main window: three pages (contacts, reminders, nearest holidays) with their
// toolbars and filters, the status bar, the menus and actions, the remind-later and clipboard
// menus, the dialog timer, the skin, the tray icon and the activity indicators, closing to the
// tray, and the project it owns for its whole life.

#include "app/unitNotifications.h"
#include "app/unitProject.h"
#include "app/unitProjectServices.h"
#include "ui/unitDlgFeedback.h"
#include "ui/unitImages.h"
#include "ui/unitListPage.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <utility>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QStatusBar;
class QTabWidget;
class TRecordTable;
class TActivityIndicator;
class TContextHelp;
class TFeedbackThread;
class TMultiOptions;
class TdlgNotifications;
class TEditorsMenu;
class THolidaysList;
class TIdentitiesList;
class TListConventions;
class TRecordList;
class TRemindersList;
class TSkinManager;
class TSyncWorker;
class TTrayIcon;

// The facts the actions' enabled rules look at.
struct TActionFacts {
    bool PersonSelected = false;
    bool ReminderSelected = false;
    bool HolidaySelected = false;
    bool HolidayHasPeopleChoice = false; // the selected holiday row is a public holiday
    bool GroupsExist = false;
    bool HasPersonsOrReminders = false;
    bool SyncAccount = false;       // a sync account is set up and no sync runs
    bool SyncNeedsConfirmation = false; // the removal guard stopped the last sync
};
// Whether the rule of the action named name allows it; unknown names are always allowed.
bool ActionRuleAllows(const QByteArray& name, const TActionFacts& facts);

// Whether the program's own update check is due: allowed by "Check For Updates" and the last
// check ("Shortcut", enciphered seconds since 1970 UTC) more than seven days before now.
bool AutomaticUpdateCheckDue(const TStringList& settings, TDateTime now);
// The "Shortcut" value for a moment.
QByteArray LastUpdateCheckValue(TDateTime moment);

// The request parameters of an update check, in the order the updater sends them.
using TUpdateRequest = QList<std::pair<QByteArray, QByteArray>>;
// "build", "plang" = "English", "llang" = the system's language, "cntrs" = the start counter as stored.
TUpdateRequest UpdateCheckRequest(const TStringList& settings);

// The reminder editor on a copy of a reminder; true for "OK".
using TReminderEditor = std::function<bool(TReminder& copy)>;
// The congratulation for a holiday participant; answers its outcome code (TCongratulationResult).
using TCongratulationRunner = std::function<int(THoliminder& participant)>;
// The preferences dialog opened on a page (0 General, 1 Internet, 2 Sound, 3 E-mail, 4 Updates);
// 1 for "OK", 2 cancelled, -1 failed.
using TPreferencesDialog = std::function<int(int page)>;
// Starts program with arguments in folder without waiting; true when it started.
using TProgramStarter = std::function<bool(const QString& program, const QStringList& arguments, const QString& folder)>;

class TfrmMain : public QMainWindow, public IProjectView {
    Q_OBJECT

public:
    static constexpr int kDialogTimerInterval = 50;
    static constexpr qint64 kFirstUpdateCheckDelay = 600000;
    enum TPage { kContactsPage, kRemindersPage, kHolidaysPage, kPageCount };

    // Creates the project (with these options) and loads its data.
    explicit TfrmMain(const TProjectOptions& projectOptions = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    // IProjectView
    void ShowTrayIcon(int index) override;
    bool Confirm(const QString& question) override;
    void RequestReminderEdit(TReminder* reminder) override;
    void RequestCongratulation(THoliminder* participant) override;

    TProject* project() const { return mProject.get(); }
    TdlgNotifications* popup() const { return mPopup.get(); }
    const TDelayMenu& delayMenu() const { return mDelayMenu; }
    int trayIconIndex() const { return mTrayIconIndex; }
    TTrayIcon* trayIcon() const { return mTray.get(); }
    // The skin in force; the dialogs that show or change the skin use this one.
    TSkinManager* skinManager() const { return mSkins.get(); }
    // The indicator frames fitted to the skin in force (ilAnimations).
    const TImageList& animationFrames() const { return mAnimationFrames; }
    // The reminders' check-box pictures in the skin's colours (for the reminders list and the
    // update dialog).
    const TImageList& checkImages() const { return mCheckImages; }
    // The wheel, incremental search and hover hints of the three lists.
    TListConventions* listConventions() const { return mListConventions.get(); }
    // A page's list is there once the page is made (see EnsurePage).
    TIdentitiesList* identitiesList() const { return mIdentities.get(); }
    TRemindersList* remindersList() const { return mReminders.get(); }
    THolidaysList* holidaysList() const { return mHolidays.get(); }
    // Makes the page of tab index with its list unless made: "Reminders" and "Nearest Holidays"
    // wait until they are first opened or needed (unitMainPages.cpp).
    void EnsurePage(int index);
    // The country filter of "Nearest Holidays", also before that page is made.
    int HolidaysCountry() const;

    // Whether the window starts hidden ("Minimize On Startup", only when config.dat existed).
    bool StartsHidden() const { return mStartsHidden; }
    // Shows the window as start-up wants it: hidden in the tray, minimised without a tray, or normal.
    void ShowAtStart();
    // The holiday calendar, the participants' rebuild and the group filter's items, once, just
    // after the first paint.
    void LoadHolidaysNow();
    bool HolidaysLoaded() const { return mHolidaysLoaded; }
    // Layout, autostart on the first run, sorts, columns and filters; once.
    void FirstActivate();
    // Brings the window back from the tray.
    void ShowFromTray();
    // Brings the window back on its "Nearest Holidays" page.
    void ShowNearestHolidays();

    // The project's sending events: the mail indicator and the result balloon.
    void SendingStarted();
    void SendingFinished();
    // "Cancel" of the mail indicator: empties the queue of letters and aborts the sender.
    void CancelCongratulations();
    // Sets ExitRequested and closes the window for good.
    void Exit();
    // The end of the desktop session: store, free the project, let the session end.
    void EndSession();
    // Stores the layout and the settings, frees the pop-up and the project; once.
    void RunDestructionSteps();

    // The dialog timer's work.
    void RequestShowMainForm();
    bool HasPendingWork() const;
    bool isDialogTimerActive() const { return TimerDialogs.isActive(); }
    void TimerDialogsStep();

    // Re-evaluates every action's enabled state.
    void UpdateActions();
    // The status bar's text: the open page's rows listed of all, and the next reminder due.
    void UpdateStatusText();
    QString StatusText() const;
    // The dialogs that come with later parts plug in here; until then their actions stay off.
    void SetActionAvailable(QAction* action, bool available);
    void SetReminderEditor(TReminderEditor editor) { mReminderEditor = std::move(editor); }
    void SetCongratulationRunner(TCongratulationRunner runner) { mCongratulationRunner = std::move(runner); }
    // Starts an update check; byUser when the menu asked (its outcome is then told).
    using TUpdateCheck = std::function<void(const TUpdateRequest&, bool byUser)>;
    void SetUpdateCheck(TUpdateCheck check) { mUpdateCheck = std::move(check); }
    void SetPreferencesDialog(TPreferencesDialog dialog) { mPreferencesDialog = std::move(dialog); }
    // Replaces the starter of the update restart (tests start nothing).
    void SetProgramStarter(TProgramStarter starter) { mProgramStarter = std::move(starter); }
    // Whether a tray host runs; the desktop's answer until replaced.
    void SetTrayAvailable(std::function<bool()> available) { mTrayAvailable = std::move(available); }
    bool TrayAvailable() const;

    // The congratulation dialog for a participant, then its outcome shown: a balloon, or an
    // information dialog when nobody is left to congratulate. Answers the outcome code.
    int Congratulate(THoliminder* participant);
    // The balloon or information dialog of a congratulation's outcome.
    void ReportCongratulation(int result);

    // "Check For Updates...": from the menu it always runs; byProgram only when due.
    void CheckForUpdates(bool byProgram);
    // "Preferences..." from an item whose page is page; after "OK" the proxy settings go to the
    // workers and the settings are written.
    void OpenPreferences(int page);
    // The updater has an installable update: the dialog timer restarts the program into it.
    void NoteUpdateReady();
    bool RestartStarted() const { return mRestartStarted; }
    // Opens the help page of a help number.
    void OpenHelp(int helpNumber) const;

    // The internet workers (unitMainInternet.cpp). "Send Feedback...": the form, the remembered
    // sender, the message queued; the settings written.
    void SendFeedback();
    // The updater's and the feedback sender's events, on this thread.
    void UpdaterStage(qint32 stage);
    bool UpdaterConfirm(TMultiOptions& index);
    void UpdaterFinished(qint32 stage, qint32 installedSections);
    // The log line with the outcome; for a check the user asked for, a balloon tells it too.
    void UpdaterFailed(qint32 errorKind, qint32 errorCode, const QString& outcome, const QString& detail,
                       bool byUser);
    void FeedbackStarted();
    void FeedbackDone();
    void FeedbackFailed(qint32 errorCode);
    TFeedbackThread* feedbackSender() const { return mFeedback; }
    // After a start with "/autoupdate" that installed the update: the success balloon.
    void AnnounceStartupUpdate();
    // Replace the two dialogs (tests answer them).
    void SetFeedbackDialog(std::function<bool(TFeedbackForm&)> dialog) { mFeedbackDialog = std::move(dialog); }
    void SetUpdateDialog(std::function<int(TMultiOptions&)> dialog) { mUpdateDialog = std::move(dialog); }

    // The "Language" submenu: "English" and the language files, the one in force checked.
    void RebuildLanguageMenu();
    // Switches every open window to the language of path (English for an empty path) and
    // stores the choice as "Language".
    void ChooseLanguage(const QString& caption, const QString& path);

    // The sync with the account's server (unitMainSync.cpp); null once the window is destroyed.
    TSyncWorker* syncWorker() const { return mSync.get(); }
    // The tray's tooltip and the indicator follow the sync's state.
    void SyncStateChanged();

    // Writes "Filters" from the four filters; a page not made yet keeps its stored part.
    void StoreFilters();

    bool FirstActivation = true;
    bool ExitRequested = false;
    bool UpdateReady = false;
    bool MailActivity = false;
    bool MailCancelled = false; // the user cancelled this sending run: its end reports nothing
    qint32 PendingEdit = 0;           // the reminder's ID; 0 for none
    qint32 PendingCongratulation = 0; // the participant's ID; 0 for none
    TDateTime PendingNotice = 0;      // its NotifyAt when the notification asked; given back when nothing is sent
    qint64 FirstUpdateCheckTick = 0;

    QTabWidget* pcMain = nullptr;
    // The lists and filters of a page are null until the page is made.
    TRecordTable* vtIdentities = nullptr;
    TRecordTable* vtReminders = nullptr;
    TRecordTable* vtHolidays = nullptr;
    QComboBox* cbIdentityFilter = nullptr;
    QComboBox* cbRemindersFilter = nullptr;
    QComboBox* cbHolidaysLanguage = nullptr;
    QComboBox* cbHolidaysFilter = nullptr;
    QStatusBar* sbMain = nullptr;
    TActivityIndicator* bimCongrat = nullptr;
    TActivityIndicator* bimUpdate = nullptr;
    TActivityIndicator* bimFeedback = nullptr;
    TActivityIndicator* bimSync = nullptr;

    QAction* actAddIdentity = nullptr;
    QAction* actEditIdentity = nullptr;
    QAction* actDeleteIdentity = nullptr;
    QAction* actManageCategories = nullptr;
    QAction* actAddReminder = nullptr;
    QAction* actEditReminder = nullptr;
    QAction* actDeleteReminder = nullptr;
    QAction* actCongratulate = nullptr;
    QAction* actCheckIdentities = nullptr;
    QAction* actImportContacts = nullptr;
    QAction* actImportCalendar = nullptr;
    QAction* actExportCalendar = nullptr;
    QAction* actBackupData = nullptr;
    QAction* actRestoreData = nullptr;
    QAction* actPreferences = nullptr;
    QAction* actFeedback = nullptr;
    QAction* actCheckUpdates = nullptr;
    QAction* actAbout = nullptr;
    QAction* actExit = nullptr;
    QAction* actSyncNow = nullptr;
    QAction* actSyncAllowRemovals = nullptr;
    QAction* mnOnlineHelp = nullptr;
    QAction* mnTrayAddReminder = nullptr;
    // Insert and Ctrl+N: "Add" of the page in view.
    QAction* mAddRecord = nullptr;

    QMenu* mnLanguage = nullptr;
    QMenu* pmDelay = nullptr;
    TEditorsMenu* pmEditors = nullptr;
    QTimer TimerDialogs;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleUpdateActions();
    void scheduleStatusText();
    void createActions();
    QAction* makeAction(const char* name, const QString& caption, const QString& hint,
                        const char* image);
    TListPageLayout pageLayout(int index) const;
    void createPages();
    void fillPage(int index);
    TRecordList* listOfPage(int index) const;
    TRecordTable* viewOfPage(int index) const;
    QList<TRecordTable*> listViews() const;
    void setUpList(int index);
    void applyRowColours(TRecordTable* view);
    // Sort, columns and filter from the settings; false when no columns were stored.
    bool restoreList(int index);
    void restoreFilters(int index);
    void saveListColumns();
    void createMenus();
    // The tray balloon telling what an import or export did.
    void reportTransfer(const QString& text);
    void createStatusBar();
    static TStringList& settingsList();
    void createSkin();
    void createListConventions();
    void applySkinLook();
    void onSkinChanged();
    void createTray();
    void createSync();
    void reportDamagedFiles();
    void layoutStatusBar();
    void createDelayMenu();
    void addDelayItems(QMenu* menu, const QList<TDelayMenuItem>& items);
    void createProject(const TProjectOptions& options);
    void createInternetServices();
    void detachInternetServices();
    void wireSettingsWriters();
    void createLists();
    QList<TRecordList*> recordLists() const;
    void startDialogTimer();
    void loadInterfaceLanguage();
    // Texts the window keeps outside its widgets follow the language.
    void languageChanged();
    void runPendingEdit();
    void runPendingCongratulation();
    bool runUpdateRestart();
    void hideListHint();
    TActionFacts currentFacts() const;

    std::unique_ptr<TdlgNotifications> mPopup;
    std::unique_ptr<TTrayIcon> mTray;
    std::unique_ptr<TSkinManager> mSkins;
    std::unique_ptr<TListConventions> mListConventions;
    std::unique_ptr<TContextHelp> mContextHelp;
    TImageList mAnimationFrames;
    TImageList mCheckImages;
    // The three lists outlive the project: they stop reading its records before it goes.
    std::unique_ptr<TIdentitiesList> mIdentities;
    std::unique_ptr<TRemindersList> mReminders;
    std::unique_ptr<THolidaysList> mHolidays;
    std::array<QWidget*, kPageCount> mPages{};
    std::unique_ptr<TProject> mProject;
    std::unique_ptr<TSyncWorker> mSync; // before the project it syncs
    TDelayMenu mDelayMenu;
    QList<QAction*> mActions;
    QList<QAction*> mUnavailable;
    QActionGroup* mLanguageGroup = nullptr;
    QLabel* mStatusText = nullptr;
    QTimer mFirstUpdateTimer;
    QTimer mHolidaysFallback;
    TReminderEditor mReminderEditor;
    TCongratulationRunner mCongratulationRunner;
    TUpdateCheck mUpdateCheck;
    TFeedbackThread* mFeedback = nullptr; // owned by the project
    std::function<bool(TFeedbackForm&)> mFeedbackDialog;
    std::function<int(TMultiOptions&)> mUpdateDialog;
    TPreferencesDialog mPreferencesDialog;
    TProgramStarter mProgramStarter;
    std::function<bool()> mTrayAvailable;
    bool mStartsHidden = false;
    bool mHolidaysLoaded = false;
    bool mShowRequested = false;
    bool mRestoring = false;
    bool mActionsUpdatePending = false;
    bool mStatusTextPending = false;
    bool mDestroyed = false;
    bool mRestartStarted = false;
    int mPreferencesPage = 0; // the page of the item that triggers actPreferences
    int mTrayIconIndex = 0;
};
