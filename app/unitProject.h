#pragma once
// The one model object of the program: it owns every data list, the worker threads and the usage
// history, reads and writes the data files, runs the timer that finds what is due, and carries
// out what the user chooses in a notification.

#include "app/unitHoliminderRebuild.h"
#include "app/unitNotifications.h"
#include "app/unitProjectServices.h"
#include "app/unitScheduler.h"
#include "model/unitGreeting.h"
#include "model/unitHoliday.h"
#include "model/unitHoliminder.h"
#include "model/unitIdentity.h"
#include "model/unitReminder.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class TUsageHistory;

// What a mail sender thread calls, on the user-interface thread, before each attempt.
using TMailExchange = std::function<void(TGreeting& letter, TSmtpSettings& settings)>;
// Makes a mail sender thread that runs exchange on context's thread.
using TMailSenderFactory = std::function<std::unique_ptr<IMailSender>(TMailExchange exchange, QObject* context)>;

// The data files the project reads and writes.
struct TProjectPaths {
    QString People;      // people.dat (with .crc and .bkp)
    QString OldPeople;   // users.dat, read only
    QString Reminders;   // reminders.dat (with .crc and .bkp)
    QString Holiminders; // holidays.tmp
    QString Calendar;    // holidays.dat, read only
    QString History;     // history.dat
    QString Log;         // assertions.dat, for the feedback sender

    // The paths the settings unit composed at start-up.
    static TProjectPaths FromOptions();
    // The same file names in a user data folder and a common data folder.
    static TProjectPaths InFolders(const QString& userFolder, const QString& commonFolder);
};

struct TProjectOptions {
    // False: the timer is set up but never runs, so only explicit calls do anything.
    bool StartTimer = true;
    // True: the save operations write nothing and answer false, sent letters are not recorded
    // in the usage history; the project then never writes a file.
    bool ReadOnly = false;
    // True: reminders and holiday participants are written after each change, as the program
    // needs; false: only by explicit saves, as the command-line tool writes all or nothing at its end.
    bool SaveChanges = true;
    // The settings list read for mail and proxy settings; null means the program's Settings.
    const TStringList* Settings = nullptr;
    // Set: the project starts its two mail sender threads with it (the program does; tests that
    // need no network leave them out).
    TMailSenderFactory MailSenders;
};

// A data file found damaged at start: how many records could be read and were kept, and where
// the damaged file's bytes were copied before anything could write over them (empty when the
// copy failed: the file is then never written in this run).
struct TDamagedFile {
    QString Path;
    QString Copy;
    int Recovered = 0;
    QString Reason;
};

// A data file that exists but cannot be read: the project never writes over it in this run.
struct TUnreadableFile {
    QString Path;
    QString Reason; // names the file and why it cannot be read
};

class TProject : public QObject {
    Q_OBJECT

public:
    static constexpr int kFirstTickInterval = 5000;
    static constexpr int kTickInterval = 15000;
    // While the pop-up fades out to make room for a gathered showing, the next ticks come sooner.
    static constexpr int kGatherRetryInterval = 1000;
    static constexpr int kGatherRetries = 5;

    TProject(const TProjectPaths& paths, const TProjectOptions& options, QObject* parent = nullptr);
    // Stops the timer and the workers, then frees the lists without saving anything.
    ~TProject() override;
    TProject(const TProject&) = delete;
    TProject& operator=(const TProject&) = delete;

    // Each answers true on success; none raises or shows anything.
    // people.dat, or when that gives no person the persons of users.dat carried over (false only
    // when users.dat cannot be read).
    bool LoadPersons();
    bool SavePersons();
    bool LoadReminders();
    bool SaveReminders();
    bool LoadHoliminders();
    bool SaveHoliminders();
    // Participants changed since the last write are written now, not when the loop runs next:
    // the program is ending.
    void SavePendingHoliminders();
    // holidays.dat with this year's (or next year's) dates, then the rebuild of the participants.
    // A busy calendar list is left alone and nothing is rebuilt.
    bool LoadHolidays();

    // Hands the proxy settings to the updater's downloader and to the feedback sender.
    void ApplyProxySettings();
    // While paused no notification starts; the tray shows icon 1.
    void SetPaused(bool paused);

    // The timer's tick: silent reminders run, then at most one notification is shown. After the
    // wall clock jumped forward (the machine slept, the clock or the zone was changed) everything
    // due is shown together instead, in one gathered showing.
    void OnTimer();
    // What OnTimer would do at now, without doing any of it. popupFree stands for the pop-up's
    // state (the tick itself asks the sink); Paused is taken into account.
    TTickPlan PlanTick(TDateTime now, bool popupFree) const;
    // The scheduler's NextDueTime at the clock's now.
    TDateTime NextDueTime(const TReminder* reminder, qint32 code) const;
    // False when it was skipped (persons in a bulk update) or failed.
    bool RebuildHoliminders();
    void CollectPrivateHoliminders(const QByteArray& key, const QString& title);

    // 0 when handed to the pop-up, its busy answer (254) when it was not shown, -501 for null.
    int ShowReminderNotification(TReminder* reminder);
    int ShowHolidayNotification(THoliminder* participant);
    // The pop-up's answer: true lets it close, false keeps it open.
    bool HandleNotificationAction(qint32 id, qint32 code);
    // options: the reminder's Options read into a list.
    void RunReminderActions(TReminder* reminder, const TStringList& options);

    // The project's side of the two mail sender threads: takes the result of the letter the
    // thread holds and gives it the next one (an empty Name when there is none).
    void ExchangeCongratulation(TGreeting& letter, TSmtpSettings& settings);
    void ExchangeReminderMail(TGreeting& letter, TSmtpSettings& settings);
    TMailExchange CongratulationExchange();
    TMailExchange ReminderMailExchange();

    // The first person whose NameHash(DisplayName) is value; null when none.
    TIdentity* FindPersonByNameHash(quint32 value) const;

    // The list subscribers; each answers 0. Reminders and participants are written after each
    // change whether or not a window shows them (persons by the contacts list, which always exists).
    quint8 OnPersonsEvent(TNamedObject* record, int event);
    quint8 OnRemindersEvent(TNamedObject* record, int event);
    quint8 OnHolimindersEvent(TNamedObject* record, int event);
    quint8 OnGreetingsEvent(TNamedObject* record, int event);

    // The next run-time record identifier; the first of a run is 1.
    qint32 NextId() { return ++IdCounter; }

    // The user interface's parts; not owned, null until set.
    void SetNotificationSink(INotificationSink* sink) { mNotificationSink = sink; }
    INotificationSink* NotificationSink() const { return mNotificationSink; }
    void SetView(IProjectView* view) { mView = view; }
    // Takes the feedback sender and gives it the log file's path.
    void SetFeedbackSender(std::unique_ptr<IFeedbackSender> sender);

    // The data files LoadPersons and LoadReminders found damaged, in the order met.
    const QList<TDamagedFile>& damagedFiles() const { return mDamagedFiles; }
    // The data files LoadPersons and LoadReminders found but could not read.
    const QList<TUnreadableFile>& unreadableFiles() const { return mUnreadableFiles; }

    // Whether a change of some list could not be written (a full disk, a file that must not be
    // written over); such a list is tried again with every later save and by SaveUnsaved.
    bool HasUnsavedChanges() const { return !mUnsaved.isEmpty(); }
    // Why the last of those saves failed.
    QString UnsavedReason() const;
    // Tries every list whose change is not written yet; answers whether all of them are now.
    bool SaveUnsaved();
    // Told once when changes stop being written (reason: why), and once when they are again.
    std::function<void(const QString& reason)> OnSaveFailed;
    std::function<void()> OnSavesResumed;

    const TProjectPaths& Paths() const { return mPaths; }
    const TProjectOptions& Options() const { return mOptions; }
    // The settings list the project reads (an empty one when the program has none).
    const TStringList& SettingsList() const;

private:
    // Declared before the lists so they outlive them: freeing a list still reaches the
    // project's subscribers.
    TProjectPaths mPaths;
    TProjectOptions mOptions;
    INotificationSink* mNotificationSink = nullptr;
    mutable std::optional<TDateTime> mEarliestReminderDue; // unknown after any reminder list event
    mutable std::optional<TDateTime> mEarliestSilentDue;   // the same for the silent reminders
    mutable std::optional<TDateTime> mEarliestHoliminderDue; // unknown after any participant list event
    std::optional<TClockCheck> mLastClockCheck; // the previous tick's look at the clock
    bool mGatherPending = false;                 // the clock jumped forward; the next free tick gathers
    qint32 mShownSourceId = -1;                  // what the project last handed to the pop-up
    QList<qint32> mShownIds;                     // the records in it
    QList<qint32> mCarriedOver; // shown before the jump and closed for the gathering: their actions ran
    int mGatherRetries = 0;     // sooner ticks left while the pop-up closes for the gathering
    QHash<qint32, TDateTime> mFired;             // by reminder ID: the latest NextDue that fired
    IProjectView* mView = nullptr;
    QList<TDamagedFile> mDamagedFiles;
    QList<TUnreadableFile> mUnreadableFiles;
    QStringList mUnsafeToSave; // damaged or unreadable files, or backups that could not be kept aside
    struct TUnsavedList {
        TNamedObjectList* List = nullptr;
        QString Reason;
    };
    QHash<QString, TUnsavedList> mUnsaved; // by path
    QString mLastSaveFailure;
    bool mRetrying = false;
    TDateTime mCalendarDay = 0; // the day the calendar's dates and the participants were made for
    THoliminderIndex mHoliminderIndex; // who is in which participant, for the change of one person
    bool mIndexing = false;            // the index is changing the participants
    bool mHolimindersSavePending = false;

public:
    QTimer Timer;
    bool Paused = false;
    std::unique_ptr<IMailSender> CongratulationSender;
    std::unique_ptr<IMailSender> ReminderMailSender;
    std::unique_ptr<IFeedbackSender> FeedbackSender;
    std::unique_ptr<TUsageHistory> UsageHistory;
    QStringList SendFailures;               // one line per failed letter of the current sending run
    const TDelayMenu* DelayMenu = nullptr;  // the main window's remind-later menu, not owned
    IProxyConsumer* UpdaterProxy = nullptr; // the updater's downloader, not owned
    qint32 IdCounter = 0;
    std::function<void()> OnSendingStarted;
    std::function<void()> OnSendingFinished;
    // The first tick of a new day: the calendar's dates and the participants were renewed.
    std::function<void()> OnDayChanged;

    // Last, so they are freed first once the destructor has stopped everything else, in the
    // reverse order of their creation.
    TIdentityList Persons;
    TReminderList Reminders;
    THolidayList Holidays;
    THoliminderList Holiminders;
    TGreetingList Greetings;
    TGreetingList ReminderMails;

private:
    // A list without backup: a file that fails to decode keeps the records before the damage.
    bool loadList(TNamedObjectList& list, const QString& path);
    // A list with ".crc" and ".bkp": the guarded load, then what it met is reported and every
    // file a save would replace while it holds records the list lacks is copied aside first.
    bool loadGuardedList(TNamedObjectList& list, const QString& path);
    void noteDamage(const QString& path, int recovered, const QString& reason);
    void keepBackupAside(const QString& path);
    bool saveList(TNamedObjectList& list, const QString& path);
    void noteSaveFailure(TNamedObjectList& list, const QString& path, const QString& reason);
    void noteSaved(const QString& path);
    // A rebuild adds and changes participants one by one: they are written once, after it.
    void saveHolimindersLater();
    // One person added, changed (listed) or removed: only its participants are refilled; the whole
    // rebuild when the index cannot tell.
    void updateHoliminders(const TNamedObject* record, bool listed);
    void runTick(TDateTime now);
    void checkClock(const TClockReading& reading, qint64 tick);
    // The pop-up is free for the gathered showing; what it still shows from before is closed.
    bool freeForGathering();
    void runGathered(TDateTime now);
    void runSilent(TReminder* reminder, TDateTime now);
    void noteFired(const TReminder& reminder);
    bool popupFree() const;
    void closeNotificationOf(const TNamedObject* record);
    bool handleReminderAction(TReminder* reminder, qint32 code);
    bool handleHoliminderAction(qint32 id, qint32 code);
};
