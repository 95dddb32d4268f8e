#include "app/unitProject.h"

#include "app/unitHoliminderRebuild.h"
#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "app/unitReminderActions.h"
#include "infra/unitLog.h"
#include "infra/unitUsageHistory.h"
#include "model/unitOldIdentity.h"
#include "platform/platformCodePage.h"
#include "platform/platformFileStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Whether a list event is written at once: each change on its own, those of a bulk update once,
// at its end. A load's or a save's own events never are (a save's bulk update would loop).
bool changeIsSaved(const TNamedObjectList& list, int event, bool inBulkUpdate)
{
    if (list.Loading || list.Saving) return false;
    switch (event) {
    case leAdded:
    case leChanged:
    case leRemoved:
        return !inBulkUpdate;
    case leEndUpdate:
        return true;
    default:
        return false;
    }
}

// Handlers the main window installs may raise; that must not reach a mail sender's exchange.
void fire(const std::function<void()>& handler)
{
    try {
        if (handler) handler();
    } catch (...) {
    }
}

// Copies the thread's letter into the queued one, which stays the list's record.
void takeResult(TGreeting& queued, const TGreeting& letter)
{
    TNamedObjectList* owner = queued.Owner;
    const quintptr data = queued.Data;
    queued.Assign(&letter);
    queued.Owner = owner;
    queued.Data = data;
}

// Copies a queued letter into the thread's own, which belongs to no list.
void handOver(TGreeting& letter, const TGreeting& queued)
{
    letter.Assign(&queued);
    letter.Owner = nullptr;
    letter.Data = 0;
}

template <class Operation> bool succeeds(Operation operation)
{
    try {
        operation();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

TProjectPaths TProjectPaths::FromOptions()
{
    TProjectPaths paths;
    paths.People = PeopleFile();
    paths.OldPeople = OldPeopleFile();
    paths.Reminders = RemindersFile();
    paths.Holiminders = HoliminderFile();
    paths.Calendar = CalendarFile();
    paths.History = HistoryFile();
    paths.Log = LogFile();
    return paths;
}

TProjectPaths TProjectPaths::InFolders(const QString& userFolder, const QString& commonFolder)
{
    const QDir user(userFolder);
    const QDir common(commonFolder);
    TProjectPaths paths;
    paths.People = user.filePath(u"people.dat"_s);
    paths.OldPeople = user.filePath(u"users.dat"_s);
    paths.Reminders = user.filePath(u"reminders.dat"_s);
    paths.Holiminders = user.filePath(u"holidays.tmp"_s);
    paths.Calendar = common.filePath(u"holidays.dat"_s);
    paths.History = user.filePath(u"history.dat"_s);
    paths.Log = user.filePath(u"assertions.dat"_s);
    return paths;
}

TProject::TProject(const TProjectPaths& paths, const TProjectOptions& options, QObject* parent)
    : QObject(parent), mPaths(paths), mOptions(options)
{
    Persons.Subscribe(this,
                      [this](TNamedObject* record, int event) { return OnPersonsEvent(record, event); });
    Persons.KeepBackup = true;
    Reminders.Subscribe(this,
                        [this](TNamedObject* record, int event) { return OnRemindersEvent(record, event); });
    Reminders.KeepBackup = true;
    Holiminders.Subscribe(this, [this](TNamedObject* record, int event) {
        // Participants that come or go other than through the index: only a whole rebuild knows
        // what they hold.
        const bool structural =
            event == leAdded || event == leRemoved || event == leClear || Holiminders.Loading;
        if (structural && !mIndexing) mHoliminderIndex.Invalidate();
        return OnHolimindersEvent(record, event);
    });
    // The calendar decides which participants there are: its changes need the whole rebuild.
    Holidays.Subscribe(this, [this](TNamedObject*, int) {
        mHoliminderIndex.Invalidate();
        return eaContinue;
    });
    Greetings.Subscribe(this,
                        [this](TNamedObject* record, int event) { return OnGreetingsEvent(record, event); });

    if (mOptions.MailSenders) {
        CongratulationSender = mOptions.MailSenders(CongratulationExchange(), this);
        ReminderMailSender = mOptions.MailSenders(ReminderMailExchange(), this);
    }
    // The feedback sender is attached by its owner once it exists.
    UsageHistory = std::make_unique<TUsageHistory>();
    UsageHistory->SetFile(mPaths.History);

    Timer.setInterval(kFirstTickInterval);
    connect(&Timer, &QTimer::timeout, this, &TProject::OnTimer);
    if (mOptions.StartTimer) Timer.start();
}

TProject::~TProject()
{
    // The pop-up and the main window may already be gone.
    mNotificationSink = nullptr;
    mView = nullptr;
    Timer.stop();
    SendFailures.clear();
    UsageHistory.reset();
    // Each worker ends and is freed before the next one is stopped.
    const auto stop = [](auto& worker) {
        if (worker) worker->Stop();
        worker.reset();
    };
    stop(FeedbackSender);
    stop(ReminderMailSender);
    stop(CongratulationSender);
    // The lists go last, in the reverse order of their creation (the order of the members).
}

const TStringList& TProject::SettingsList() const
{
    static const TStringList empty;
    if (mOptions.Settings) return *mOptions.Settings;
    return ::Settings ? *::Settings : empty;
}

void TProject::SetFeedbackSender(std::unique_ptr<IFeedbackSender> sender)
{
    if (FeedbackSender) FeedbackSender->Stop();
    FeedbackSender = std::move(sender);
    if (FeedbackSender) FeedbackSender->SetLogFile(mPaths.Log);
}

bool TProject::LoadPersons()
{
    loadGuardedList(Persons, mPaths.People);
    // A people.dat that exists but cannot be read is not replaced by the old persons.
    if (!Persons.loadReport().UnreadablePath.isEmpty()) return false;
    if (Persons.Count() > 0) return true;
    TOldIdentityList old;
    bool read = false;
    succeeds([this, &old, &read] { read = LoadOldPersons(mPaths.OldPeople, old); });
    if (!read) return false;
    // One bulk update and one save: people.dat then holds every carried-over person or none,
    // so a start killed meanwhile carries them all over again the next time.
    Persons.BeginUpdate();
    succeeds([this, &old] { CarryOverOldPersons(old, Persons); });
    if (mOptions.SaveChanges && Persons.Count() > 0) SavePersons();
    Persons.EndUpdate();
    return true;
}

bool TProject::loadList(TNamedObjectList& list, const QString& path)
{
    try {
        list.LoadRecovering(path);
    } catch (const EPeloraError& error) {
        // A missing file is a fresh profile; one that cannot be read is never written over.
        if (!QFileInfo::exists(path)) return false;
        mUnsafeToSave.append(path);
        mUnreadableFiles.append({path, error.message()});
        LogMessage(u"Reading %1 failed: %2. It is not written in this run."_s.arg(path, error.message()));
        return false;
    } catch (...) {
        LogMessage(u"Reading %1 failed"_s.arg(path));
        return false;
    }
    const TLoadReport& report = list.loadReport();
    if (report.DamageReason.isEmpty()) return true;
    LogMessage(u"Reading %1 failed: %2. %3 records were read; %4 damaged stretches were passed over."_s.arg(
        path, report.DamageReason, QString::number(list.Count()), QString::number(report.Skipped.size())));
    return false;
}

bool TProject::loadGuardedList(TNamedObjectList& list, const QString& path)
{
    list.LoadGuarded(path);
    const TLoadReport& report = list.loadReport();
    if (!report.UnreadablePath.isEmpty()) {
        // What a restore run as another user leaves: an error, not an empty list, and a save
        // would put the empty list in its place.
        mUnsafeToSave.append(path);
        mUnreadableFiles.append({report.UnreadablePath, report.UnreadableReason});
        LogMessage(u"Reading %1 failed: %2. %3 is not written in this run."_s.arg(report.UnreadablePath,
                                                                                 report.UnreadableReason, path));
        return false;
    }
    if (!report.DamageReason.isEmpty()) noteDamage(path, list.Count(), report.DamageReason);
    // Before any save can replace it.
    if (report.BackupLacking) keepBackupAside(path);
    return report.FileFound && report.DamageReason.isEmpty();
}

void TProject::noteDamage(const QString& path, int recovered, const QString& reason)
{
    // The copy comes before any save can replace the damaged file.
    TDamagedFile damage{path, QString(), recovered, reason};
    try {
        damage.Copy = FileIO::KeepDamagedCopy(path, DateTime::ToQDateTime(Clock::Now()));
        LogMessage(u"%1 is damaged (%2): %3 records were recovered; the damaged file is kept as %4"_s.arg(
            path, reason, QString::number(recovered), damage.Copy));
    } catch (const EPeloraError& error) {
        mUnsafeToSave.append(path);
        LogMessage(u"%1 is damaged (%2): %3 records were recovered; it could not be copied aside (%4) and is "
                   "not written in this run"_s.arg(path, reason, QString::number(recovered), error.message()));
    }
    mDamagedFiles.append(damage);
}

void TProject::keepBackupAside(const QString& path)
{
    const QString backup = path + u".bkp"_s;
    try {
        const QString copy = FileIO::KeepCopyAside(backup, u"kept"_s, DateTime::ToQDateTime(Clock::Now()));
        LogMessage(u"%1 holds records the loaded list lacks; it is kept as %2"_s.arg(backup, copy));
    } catch (const EPeloraError& error) {
        if (!mUnsafeToSave.contains(path)) mUnsafeToSave.append(path);
        LogMessage(u"%1 holds records the loaded list lacks and could not be copied aside (%2); %3 is not "
                   "written in this run"_s.arg(backup, error.message(), path));
    }
}

bool TProject::saveList(TNamedObjectList& list, const QString& path)
{
    // A file this process is reading refuses every write. Answer at once, without the list's
    // events and an exception.
    if (mOptions.ReadOnly || list.Loading || list.Saving || FileIO::IsBeingReadHere(path)) return false;
    if (mUnsafeToSave.contains(path)) {
        noteSaveFailure(list, path, LoadMessage("msgFileNotWrittenThisRun"_ba).arg(QFileInfo(path).fileName()));
        return false;
    }
    try {
        // Bytes the files already hold are not written again (a rebuild at start that changed nothing).
        list.SaveToFileIfChanged(path);
        noteSaved(path);
        return true;
    } catch (const EPeloraError& error) {
        // The change stays in memory; the next save writes it. The log keeps the reason.
        LogMessage(u"Saving %1 failed: %2"_s.arg(path, error.message()));
        noteSaveFailure(list, path, error.message());
    } catch (...) {
        LogMessage(u"Saving %1 failed"_s.arg(path));
        noteSaveFailure(list, path, u"Error writing data to stream"_s);
    }
    return false;
}

void TProject::noteSaveFailure(TNamedObjectList& list, const QString& path, const QString& reason)
{
    const bool first = mUnsaved.isEmpty();
    mUnsaved.insert(path, {&list, reason});
    mLastSaveFailure = reason;
    if (first && OnSaveFailed) {
        try {
            OnSaveFailed(reason);
        } catch (...) {
        }
    }
}

void TProject::noteSaved(const QString& path)
{
    if (!mUnsaved.remove(path)) {
        // Another list's change may wait for a disk that has room again.
        if (!mUnsaved.isEmpty()) SaveUnsaved();
        return;
    }
    if (mUnsaved.isEmpty()) {
        fire(OnSavesResumed);
        return;
    }
    SaveUnsaved();
}

QString TProject::UnsavedReason() const
{
    return mUnsaved.isEmpty() ? QString() : mLastSaveFailure;
}

bool TProject::SaveUnsaved()
{
    if (mRetrying) return mUnsaved.isEmpty();
    mRetrying = true;
    const auto pending = mUnsaved; // a copy: each save changes it
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) saveList(*it->List, it.key());
    mRetrying = false;
    return mUnsaved.isEmpty();
}

bool TProject::SavePersons()
{
    return saveList(Persons, mPaths.People);
}

bool TProject::LoadReminders()
{
    return loadGuardedList(Reminders, mPaths.Reminders);
}

bool TProject::SaveReminders()
{
    return saveList(Reminders, mPaths.Reminders);
}

bool TProject::LoadHoliminders()
{
    return loadList(Holiminders, mPaths.Holiminders);
}

bool TProject::SaveHoliminders()
{
    return saveList(Holiminders, mPaths.Holiminders);
}

void TProject::saveHolimindersLater()
{
    if (mHolimindersSavePending) return;
    mHolimindersSavePending = true;
    QMetaObject::invokeMethod(this, &TProject::SavePendingHoliminders, Qt::QueuedConnection);
}

void TProject::SavePendingHoliminders()
{
    // A bulk update still running writes them at its end.
    if (std::exchange(mHolimindersSavePending, false) && !Holiminders.IsUpdating()) SaveHoliminders();
}

bool TProject::LoadHolidays()
{
    if (Holidays.Loading || Holidays.Saving) return false;
    bool loaded = false;
    succeeds([this, &loaded] { loaded = LoadHolidayCalendar(Holidays, mPaths.Calendar); });
    mCalendarDay = Clock::Today();
    RebuildHoliminders();
    return loaded;
}

void TProject::ApplyProxySettings()
{
    const TProxySettings proxy = ReadProxySettings(SettingsList());
    if (UpdaterProxy) UpdaterProxy->SetProxy(proxy);
    if (FeedbackSender) FeedbackSender->SetProxy(proxy);
}

void TProject::SetPaused(bool paused)
{
    Paused = paused;
    if (mView) mView->ShowTrayIcon(paused ? 1 : 0);
}

TDateTime TProject::NextDueTime(const TReminder* reminder, qint32 code) const
{
    return ::NextDueTime(reminder, code, Clock::Now());
}

bool TProject::RebuildHoliminders()
{
    bool rebuilt = false;
    const bool indexing = std::exchange(mIndexing, true);
    if (!succeeds([this, &rebuilt] {
            rebuilt = mHoliminderIndex.Rebuild(Holiminders, Persons, Holidays, Clock::Now());
        }))
        mHoliminderIndex.Invalidate();
    mIndexing = indexing;
    return rebuilt;
}

void TProject::updateHoliminders(const TNamedObject* record, bool listed)
{
    bool updated = false;
    const bool indexing = std::exchange(mIndexing, true);
    succeeds([this, record, listed, &updated] {
        updated = mHoliminderIndex.UpdatePerson(Holiminders, Persons, dynamic_cast<const TIdentity*>(record),
                                                listed, Clock::Now());
    });
    mIndexing = indexing;
    // Also after a failure halfway: the whole rebuild starts again from the persons.
    if (!updated) RebuildHoliminders();
}

void TProject::CollectPrivateHoliminders(const QByteArray& key, const QString& title)
{
    ::CollectPrivateHoliminders(Holiminders, Persons, key, title, Clock::Now());
    mHoliminderIndex.Invalidate();
}

TIdentity* TProject::FindPersonByNameHash(quint32 value) const
{
    for (int i = 0; i < Persons.Count(); ++i) {
        TIdentity* person = Persons.Item(i);
        if (person && NameHash(person->DisplayName) == value) return person;
    }
    return nullptr;
}

quint8 TProject::OnPersonsEvent(TNamedObject* record, int event)
{
    if (Persons.Loading) {
        // The records read are not followed one by one: the rebuild after the load takes them all.
        mHoliminderIndex.Invalidate();
        return eaContinue;
    }
    switch (event) {
    case leAdded:
        if (record) record->ID = NextId();
        updateHoliminders(record, true);
        break;
    case leChanged:
        updateHoliminders(record, true);
        break;
    case leRemoved:
        updateHoliminders(record, false);
        break;
    case leEndUpdate:
        // The changes of a bulk update were skipped one by one; a save's own update changed nothing.
        if (!Persons.Saving) RebuildHoliminders();
        break;
    case leClear:
    case leRefresh:
        mHoliminderIndex.Invalidate();
        break;
    default:
        break;
    }
    return eaContinue;
}

quint8 TProject::OnRemindersEvent(TNamedObject* record, int event)
{
    // Every change of the list may change what is due when; a save changes nothing.
    if (!Reminders.Saving) {
        mEarliestReminderDue.reset();
        mEarliestSilentDue.reset();
    }
    if (record && event == leAdded) record->ID = NextId();
    if (record && (event == leAdded || event == leChanged)) {
        // A reminder saved with its start in the past moves on to its next occurrence.
        if (auto* reminder = dynamic_cast<TReminder*>(record)) {
            const TDateTime now = Clock::Now();
            if (now >= reminder->NextDue && reminder->NextDue == reminder->Start)
                reminder->NextDue = ::NextDueTime(reminder, kNextOccurrence, now);
        }
    } else if (record && event == leRemoved) {
        mFired.remove(record->ID);
        closeNotificationOf(record);
    }
    if (mOptions.SaveChanges && changeIsSaved(Reminders, event, Reminders.IsUpdating())) SaveReminders();
    return eaContinue;
}

quint8 TProject::OnHolimindersEvent(TNamedObject* record, int event)
{
    mEarliestHoliminderDue.reset();
    if (record && event == leAdded)
        record->ID = NextId();
    else if (record && event == leRemoved)
        closeNotificationOf(record);
    // A rebuild follows the calendar's or the persons' bulk update: written once, after it.
    const bool inBulkUpdate = event == leRemoved ? Persons.IsUpdating() : Holidays.IsUpdating();
    if (mOptions.SaveChanges && changeIsSaved(Holiminders, event, inBulkUpdate)) saveHolimindersLater();
    return eaContinue;
}

quint8 TProject::OnGreetingsEvent(TNamedObject* record, int event)
{
    // The sender idles until told: a letter added, or one given back to the queue, is work.
    const auto* letter = static_cast<const TGreeting*>(record);
    const bool sendable = letter && letter->Status == gsQueued && letter->Held == 0;
    if (sendable && (event == leAdded || event == leChanged) && CongratulationSender) CongratulationSender->Wake();
    return OnHolimindersEvent(record, event);
}

void TProject::closeNotificationOf(const TNamedObject* record)
{
    if (mNotificationSink && record) mNotificationSink->CloseNotification(record->ID);
}

bool TProject::popupFree() const
{
    return mNotificationSink && mNotificationSink->IsFree();
}

void TProject::OnTimer()
{
    Timer.stop();
    Timer.setInterval(kTickInterval);
    try {
        // The same one look at the clock a tick always took, and the monotonic count beside it.
        const TClockReading reading = Clock::Read();
        checkClock(reading, Clock::TickCount());
        runTick(reading.Local);
    } catch (...) {
        // Whatever failed, the next tick comes.
    }
    // A pop-up closed for the gathering may take a moment to go (it fades out): looked at again
    // within a second, a few times after each jump.
    if (mGatherPending && !mCarriedOver.isEmpty() && mGatherRetries > 0) {
        --mGatherRetries;
        Timer.setInterval(kGatherRetryInterval);
    }
    if (mOptions.StartTimer) Timer.start();
}

TTickPlan TProject::PlanTick(TDateTime now, bool popupFree) const
{
    // A tick with nothing due must not walk every reminder: the earliest due moment is kept until
    // the reminder list reports a change.
    if (!mEarliestReminderDue)
        mEarliestReminderDue = EarliestReminderDue(Reminders);
    if (!mEarliestSilentDue)
        mEarliestSilentDue = EarliestReminderDue(Reminders, true);
    if (!mEarliestHoliminderDue)
        mEarliestHoliminderDue = EarliestHoliminderDue(Holiminders);
    return ::PlanTick(Reminders, Holiminders, now, popupFree && !Paused, *mEarliestReminderDue,
                      *mEarliestHoliminderDue, *mEarliestSilentDue);
}

void TProject::runTick(TDateTime now)
{
    // A program left running for days: the next 31 days move on, and this year's holidays that
    // have passed take next year's dates.
    if (mCalendarDay != 0 && DateTime::DateOf(now) != mCalendarDay) {
        LoadHolidays(); // a busy calendar is tried again at the next tick
        if (mCalendarDay == DateTime::DateOf(now)) fire(OnDayChanged);
    }
    if (mGatherPending && freeForGathering()) {
        runGathered(now);
        return;
    }
    const TTickPlan plan = PlanTick(now, popupFree());
    for (TReminder* reminder : plan.SilentReminders)
        runSilent(reminder, now);
    if (plan.Reminder) {
        if (Reminders.IndexOf(plan.Reminder) < 0) return;
        TStringList options;
        options.SetText(plan.Reminder->Options);
        RunReminderActions(plan.Reminder, options);
        noteFired(*plan.Reminder);
        // It keeps its NextDue until the user answers the notification.
        if (ShowReminderNotification(plan.Reminder) == kNotificationShown) {
            mShownSourceId = plan.Reminder->ID;
            mShownIds = {plan.Reminder->ID};
        }
    } else if (plan.Holiminder && Holiminders.IndexOf(plan.Holiminder) >= 0) {
        if (ShowHolidayNotification(plan.Holiminder) == kNotificationShown) {
            mShownSourceId = plan.Holiminder->ID;
            mShownIds = {plan.Holiminder->ID};
        }
    }
}

void TProject::checkClock(const TClockReading& reading, qint64 tick)
{
    const TClockCheck check{reading, tick};
    if (mLastClockCheck) {
        // More than two ticks' worth: a late tick of a busy loop is never taken for a jump.
        const qint64 jump = ClockJumpMSecs(*mLastClockCheck, check, 2 * qint64(kTickInterval));
        if (jump > 0) {
            mGatherPending = true;
            mCarriedOver.clear();
            mGatherRetries = kGatherRetries;
            LogMessage(u"The clock moved forward by %1 minutes; what came due meanwhile is shown together"_s.arg(
                jump / 60000));
        } else if (jump < 0) {
            // Nothing to undo: every reminder that fired has its next time past that firing.
            LogMessage(u"The clock moved back by %1 minutes"_s.arg(-jump / 60000));
        }
    }
    mLastClockCheck = check;
}

bool TProject::freeForGathering()
{
    if (!mNotificationSink || Paused) return false;
    // What the pop-up still shows from before the jump is due all the same and joins the list.
    if (!mNotificationSink->IsFree() && mShownSourceId >= 0) {
        mCarriedOver = mShownIds;
        mNotificationSink->CloseNotification(mShownSourceId);
    }
    return mNotificationSink->IsFree();
}

void TProject::runGathered(TDateTime now)
{
    mGatherPending = false;
    mGatherRetries = 0;
    const TAwayPlan plan = PlanAway(Reminders, Holiminders, now);
    for (TReminder* reminder : plan.SilentReminders)
        runSilent(reminder, now);
    QList<TReminder*> reminders;
    for (TReminder* reminder : plan.Reminders) {
        if (Reminders.IndexOf(reminder) < 0) continue;
        // One the pop-up showed before the jump has run its actions already.
        if (!mCarriedOver.contains(reminder->ID)) {
            TStringList options;
            options.SetText(reminder->Options);
            RunReminderActions(reminder, options);
        }
        if (Reminders.IndexOf(reminder) < 0) continue;
        noteFired(*reminder);
        reminders.append(reminder);
    }
    QList<THoliminder*> participants;
    for (THoliminder* participant : plan.Holiminders)
        if (Holiminders.IndexOf(participant) >= 0) participants.append(participant);
    mCarriedOver.clear();
    mShownIds.clear();
    mShownSourceId = -1;
    if (reminders.isEmpty() && participants.isEmpty()) return;
    const TNotification notification = GatheredNotification(reminders, participants, DelayMenu, now);
    if (mNotificationSink->ShowNotification(notification) != kNotificationShown) return;
    mShownSourceId = kGatheredSourceId;
    for (const TNotificationLine& line : notification.Lines)
        mShownIds.append(line.SourceId);
    LogMessage(u"While you were away: %1 reminders and %2 holiday notices shown together"_s.arg(reminders.size())
                   .arg(participants.size()));
}

void TProject::runSilent(TReminder* reminder, TDateTime now)
{
    // A subscriber may have removed it while an earlier one was handled.
    if (Reminders.IndexOf(reminder) < 0) return;
    TStringList options;
    options.SetText(reminder->Options);
    RunReminderActions(reminder, options);
    noteFired(*reminder);
    reminder->NextDue = reminder->Kind != rkOnce ? NextOccurrenceAfter(*reminder, mFired.value(reminder->ID), now) : 0;
    Reminders.Notify(reminder, leChanged);
}

void TProject::noteFired(const TReminder& reminder)
{
    TDateTime& fired = mFired[reminder.ID];
    fired = std::max(fired, reminder.NextDue);
}

int TProject::ShowReminderNotification(TReminder* reminder)
{
    if (!reminder) return kNoRecordToShow;
    if (!mNotificationSink) return kNotificationBusy;
    return mNotificationSink->ShowNotification(ReminderNotification(*reminder, DelayMenu, Clock::Now()));
}

int TProject::ShowHolidayNotification(THoliminder* participant)
{
    if (!participant) return kNoRecordToShow;
    if (!mNotificationSink) return kNotificationBusy;
    return mNotificationSink->ShowNotification(HolidayNotification(*participant, Clock::Now()));
}

void TProject::RunReminderActions(TReminder* reminder, const TStringList& options)
{
    if (!reminder) return;
    const int queued = ReminderMails.Count();
    ::RunReminderActions(*reminder, options, GetOption(SettingsList(), SettingKeys::Sender), ReminderMails);
    if (ReminderMails.Count() > queued && ReminderMailSender) ReminderMailSender->Wake();
}

bool TProject::HandleNotificationAction(qint32 id, qint32 code)
{
    if (TReminder* reminder = Reminders.ById(id)) return handleReminderAction(reminder, code);
    return handleHoliminderAction(id, code);
}

bool TProject::handleReminderAction(TReminder* reminder, qint32 code)
{
    switch (code) {
    case naComplete:
        // Past the occurrence that fired, also when the clock has been set back since.
        reminder->NextDue =
            reminder->Kind != rkOnce ? NextOccurrenceAfter(*reminder, mFired.value(reminder->ID), Clock::Now()) : 0;
        break;
    case naEdit:
        if (mView) mView->RequestReminderEdit(reminder);
        return true;
    case naDisable:
        reminder->Enabled = 0;
        break;
    case naDelete: {
        const qint32 id = reminder->ID;
        // Without a window to ask, nothing is removed.
        if (!mView || !mView->Confirm(LoadMessage("msgDeleteReminder"_ba))) return false;
        Reminders.DeleteById(id);
        return true;
    }
    default:
        reminder->NextDue = NextDueTime(reminder, code);
        break;
    }
    Reminders.Notify(reminder, leChanged);
    return true;
}

bool TProject::handleHoliminderAction(qint32 id, qint32 code)
{
    if (code != naHolidayComplete && code != naHolidayCongratulate) return false;
    THoliminder* participant = Holiminders.ById(id);
    if (!participant) return true;
    if (code == naHolidayComplete) {
        const TDateTime today = Clock::Today();
        const TDateTime day = DateTime::DateOf(participant->Date);
        // Acknowledged before the day: it comes back on the day itself, from 00:00.
        participant->NotifyAt =
            DateTime::DateOf(participant->NotifyAt) < day && today < day ? participant->Date : 0;
        Holiminders.Notify(participant, leChanged);
    } else {
        // The window is told first, while the notice still stands: a congratulation that sends
        // nothing gives it back.
        if (mView) mView->RequestCongratulation(participant);
        participant->NotifyAt = 0;
        Holiminders.Notify(participant, leChanged);
    }
    return true;
}

void TProject::ExchangeCongratulation(TGreeting& letter, TSmtpSettings& settings)
{
    settings = ReadSmtpSettings(SettingsList());
    const auto recordSent = [this](const TGreeting& sent) {
        if (UsageHistory && !mOptions.ReadOnly)
            UsageHistory->Record(sent.PersonKey, sent.HolidayId, DateTime::YearOf(sent.OccurrenceDate));
    };
    if (!letter.Name.isEmpty()) {
        TGreeting* queued = Greetings.ByName(letter.Name);
        // Cancelled while the server took it: the letter went out all the same.
        if (!queued && letter.Status == gsSent) recordSent(letter);
        if (queued) {
            takeResult(*queued, letter);
            if (queued->Status == gsSent) {
                recordSent(*queued);
            } else {
                SendFailures.append(CodePage::wideFromAnsi(queued->ErrorText));
            }
            // There is no second attempt.
            Greetings.Remove(queued);
        }
    }

    int held = 0;
    TGreeting* next = nullptr;
    for (int i = 0; i < Greetings.Count(); ++i) {
        TGreeting* queued = Greetings.Item(i);
        if (!queued) continue;
        if (queued->Held != 0)
            ++held;
        else if (!next && queued->Status == gsQueued)
            next = queued;
    }
    if (next) {
        handOver(letter, *next);
        next->Status = gsSending;
        Greetings.Notify(next, leChanged);
        fire(OnSendingStarted);
        return;
    }
    if (held == 0) fire(OnSendingFinished);
    letter.Name.clear();
}

void TProject::ExchangeReminderMail(TGreeting& letter, TSmtpSettings& settings)
{
    settings = ReadSmtpSettings(SettingsList());
    // Sent or failed, the letter is done with; a failure reaches only the log.
    if (!letter.Name.isEmpty()) {
        if (TGreeting* queued = ReminderMails.ByName(letter.Name)) ReminderMails.Remove(queued);
    }
    if (const TGreeting* first = ReminderMails.Item(0))
        handOver(letter, *first);
    else
        letter.Name.clear();
}

TMailExchange TProject::CongratulationExchange()
{
    return [this](TGreeting& letter, TSmtpSettings& settings) { ExchangeCongratulation(letter, settings); };
}

TMailExchange TProject::ReminderMailExchange()
{
    return [this](TGreeting& letter, TSmtpSettings& settings) { ExchangeReminderMail(letter, settings); };
}
