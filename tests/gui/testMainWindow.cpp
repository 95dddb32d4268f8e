// The main window: closing to the tray, "Exit" and the session's end; the dialog timer running
// only while it has work; notification actions handed on through it; the actions' enabled rules;
// the remind-later menu's codes; the first activation; the lists saved after changes; the start
// counter; the lists' help numbers and the clipboard menu's rules.

#include "ui/unitHolidaysList.h"
#include "ui/unitMain.h"
#include "ui/unitRecordTable.h"
#include "ui/unitRecordListModel.h"
#include "ui/unitRemindersList.h"

#include "app/unitMessages.h"
#include "model/unitIdentity.h"
#include "ui/unitdlgEditIdentity.h"
#include "ui/unitDlgEditReminder.h"
#include "app/unitOptions.h"
#include "app/unitPreferences.h"
#include "net/unitProgramUpdater.h"
#include "support/testSupport.h"
#include "ui/unitAbout.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitContextHelp.h"
#include "ui/unitListConventions.h"
#include "ui/unitTrayIcon.h"
#include "ui/unitEditorsMenu.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMap>
#include <QMenuBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Builds project options with StartTimer off for every window these tests make; the tests then run
// the dialog timer's work themselves by calling TimerDialogsStep, so each step happens at a known
// point.
TProjectOptions quietProject()
{
    TProjectOptions options;
    options.StartTimer = false;
    return options;
}

// A menu entry reduced to its object name and integer code. The defaulted equality compares both
// fields, so QCOMPARE on two lists checks names, codes and order together.
struct TMenuCode {
    QString Name;
    qint32 Code;
    bool operator==(const TMenuCode&) const = default;
};

// Flattens a QMenu depth first: each non-separator action adds its name and data, then its
// submenu's entries follow at once. Separators are skipped, so they never appear as entries.
void collectCodes(const QMenu* menu, QList<TMenuCode>& codes)
{
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        codes.append({action->objectName(), action->data().toInt()});
        if (action->menu()) collectCodes(action->menu(), codes);
    }
}

// Flattens the core's delay items in the same order as the QMenu walk above, so the two resulting
// lists can be compared element by element. Names are read as Latin-1.
void collectCodes(const QList<TDelayMenuItem>& items, QList<TMenuCode>& codes)
{
    for (const TDelayMenuItem& item : items) {
        codes.append({QString::fromLatin1(item.Name), item.Tag});
        collectCodes(item.Items, codes);
    }
}

} // namespace

// Registers TActionFacts with the meta-type system, which QTest::addColumn and QFETCH need to
// carry it as a data column in actionRules.
Q_DECLARE_METATYPE(TActionFacts)

namespace {

// Counts the events of one type that reach a control (after the application's filters).
struct TEventCounter : QObject {
    // Installs itself as an event filter on the target, so it sees each event before the target's
    // own handler does.
    TEventCounter(QObject* target, QEvent::Type type) : Type(type) { target->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == Type) ++Count;
        // Returning false lets every event go on to the target, so counting never changes what the
        // control does.
        return false;
    }
    QEvent::Type Type;
    int Count = 0;
};

// Stands in for the updater's proxy consumer and only counts SetProxy calls; the settings passed
// in are ignored.
struct TProxyRecorder : IProxyConsumer {
    int Calls = 0;
    void SetProxy(const TProxySettings&) override { ++Calls; }
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private:
    // Owns the temporary profile folder. cleanup resets it after FinalizeOptions, which deletes
    // the folder and everything the test wrote there.
    std::unique_ptr<QTemporaryDir> mProfile;

    // A fresh profile; config.dat holds lines when given.
    void startProfile(const QByteArray& config = {})
    {
        mProfile = std::make_unique<QTemporaryDir>();
        QVERIFY(mProfile->isValid());
        // HOME and both XDG variables point into the temporary folder before InitializeOptions
        // runs, so the user folder it works out lies inside the profile; the QVERIFY below checks
        // exactly that.
        qputenv("HOME", mProfile->path().toUtf8());
        qputenv("XDG_DATA_HOME", mProfile->filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", mProfile->filePath(u"config"_s).toUtf8());
        // With no lines given, no config file is written at all;
        // firstRunStoresLayoutAndTurnsAutostartOn relies on this to see ConfigMissing set.
        if (!config.isEmpty()) {
            QDir().mkpath(mProfile->filePath(u"data/quorel/Pelora"_s));
            TestSupport::writeFile(mProfile->filePath(u"data/quorel/Pelora/config.dat"_s), config);
        }
        InitializeOptions();
        QVERIFY(UserFolder.startsWith(mProfile->path()));
    }

    TReminder* addReminder(TfrmMain& window, const QString& text)
    {
        // Makes an enabled reminder due one clock unit from now. Clock values are in days, as the
        // hour (1.0 / 24) offsets in the status bar test show, so this is one day ahead. Adding
        // through the list lets its subscribers react, which saves the reminders file.
        auto* reminder = new TReminder;
        reminder->Text = text;
        reminder->Enabled = 1;
        reminder->NextDue = Clock::Now() + 1;
        window.project()->Reminders.Add(reminder);
        return reminder;
    }

private slots:
    void init()
    {
        // Pins the clock to one fixed moment before each test, so due times, day counts and the
        // update check's seven-day rule never depend on when the run happens.
        Clock::setNow(DateTime::EncodeDate(2024, 3, 10) + DateTime::EncodeTime(12, 0, 0));
    }

    void cleanup()
    {
        // FinalizeOptions runs while the profile folder still exists; the folder is then deleted,
        // the real clock restored and any queued dialog answers a test left unused are dropped so
        // they cannot answer the next test's questions.
        FinalizeOptions();
        mProfile.reset();
        Clock::useSystemClock();
        ClearDialogAnswers();
    }

    void closingHidesOrEnds_data()
    {
        QTest::addColumn<QByteArray>("closeToTray");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("minimized");
        // Three cases: with a tray host, closing only hides the window; without one the window
        // asks, and the queued "No" keeps the program running minimised; with Close To Tray off,
        // the close is accepted.
        QTest::newRow("to the tray") << "TRUE"_ba << true << false << false;
        QTest::newRow("no tray host") << "TRUE"_ba << false << false << true;
        QTest::newRow("close to tray off") << "FALSE"_ba << true << true << false;
    }

    void closingHidesOrEnds()
    {
        QFETCH(QByteArray, closeToTray);
        QFETCH(bool, tray);
        QFETCH(bool, closed);
        QFETCH(bool, minimized);
        startProfile();
        SetOption(*Settings, "Close To Tray", closeToTray);
        TfrmMain window(quietProject());
        window.SetTrayAvailable([tray] { return tray; });
        window.show();
        if (!tray) QueueDialogAnswer("No"_ba); // keep running, minimised
        // QWidget::close returns whether the close was accepted, which is the "closed" column.
        QCOMPARE(window.close(), closed);
        QCOMPARE(window.isMinimized(), minimized);
        QCOMPARE(window.isVisible(), minimized);
        // In every row the project survives a close; only EndSession frees it.
        QVERIFY(window.project());
    }

    void damagedPeopleFileIsReportedOnce()
    {
        startProfile();
        // Two contacts, the second cut short by one byte: the first is recovered.
        const QByteArray record = TestSupport::fixture("person-record.bin");
        // Two copies of one stored contact with the last byte removed: the first record is whole
        // and the second is one byte short, so exactly one contact can be read.
        const QByteArray damaged = (record + record).chopped(1);
        TestSupport::writeFile(UserFolder + u"people.dat"_s, damaged);
        TfrmMain window(quietProject());
        QCOMPARE(window.project()->Persons.Count(), 1);
        // The damaged file is kept as one copy named people.dat.damaged-*, byte for byte as it was
        // found, and the balloon names that copy.
        const QStringList copies = QDir(UserFolder).entryList({u"people.dat.damaged-*"_s}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(TestSupport::readFile(UserFolder + copies.first()), damaged);
        const TBalloon balloon = window.trayIcon()->LastBalloon();
        QCOMPARE(balloon.Title, u"Damaged data file"_s);
        QCOMPARE(balloon.Icon, TBalloonIcon::Warning);
        QVERIFY2(balloon.Text.startsWith(u"people.dat was damaged. 1 records could be read and were kept"_s),
                 qPrintable(balloon.Text));
        QVERIFY2(balloon.Text.contains(copies.first()), qPrintable(balloon.Text));
    }

    void exitEndsEvenWithCloseToTray()
    {
        startProfile();
        TfrmMain window(quietProject());
        window.SetTrayAvailable([] { return true; });
        window.show();
        // The Exit action ends the program even with a tray host present: ExitRequested is set and
        // the window is hidden rather than minimised.
        window.actExit->trigger();
        QVERIFY(window.ExitRequested);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.isMinimized());
    }

    void sessionEndStoresAndFreesProject()
    {
        startProfile();
        auto window = std::make_unique<TfrmMain>(quietProject());
        window->show();
        // EndSession stores the settings, including the layout and this first start's counter
        // 0001, and frees the project and the pop-up before any close.
        window->EndSession();
        QVERIFY(window->ExitRequested);
        QVERIFY(!window->project());
        QVERIFY(!window->popup());
        const QByteArray config = TestSupport::readFile(ConfigFile());
        QVERIFY(config.contains("Layout="));
        QVERIFY(config.contains("Shortcut5=0001"));
        // Closing and destroying afterwards does nothing more.
        QVERIFY(window->close());
        window.reset();
    }

    void dialogTimerRunsOnlyWithWork()
    {
        startProfile();
        TfrmMain window(quietProject());
        QVERIFY(!window.HasPendingWork());
        QVERIFY(!window.isDialogTimerActive());

        // Queuing the main form's display is work, so the timer starts; one step shows the window
        // and, with nothing left to do, stops the timer again.
        window.RequestShowMainForm();
        QVERIFY(window.isDialogTimerActive());
        window.TimerDialogsStep();
        QVERIFY(window.isVisible());
        QVERIFY(!window.HasPendingWork());
        QVERIFY(!window.isDialogTimerActive());
    }

    void firstUpdateCheckRunsOnceWhenDue()
    {
        startProfile();
        TfrmMain window(quietProject());
        int checks = 0;
        TUpdateRequest request;
        bool byUser = true;
        window.SetUpdateCheck([&checks, &request, &byUser](const TUpdateRequest& given, bool asked) {
            ++checks;
            request = given;
            byUser = asked;
        });
        QVERIFY(!window.HasPendingWork());
        // Moves the clock just past the first check's delay, converted from milliseconds to days,
        // the unit Clock::advance takes; before that no work is pending.
        Clock::advance((TfrmMain::kFirstUpdateCheckDelay + 1) / DateTime::kMSecsPerDay);
        QVERIFY(window.HasPendingWork());
        window.TimerDialogsStep();
        QCOMPARE(checks, 1);
        QVERIFY(!byUser);
        // The request carries the build text, the program's language, the local language name and
        // the start counter, which is 0001 on a fresh profile.
        const TUpdateRequest expected{{"build"_ba, BuildText.toLatin1()},
                                      {"plang"_ba, "English"_ba},
                                      {"llang"_ba, LanguageName.toLatin1()},
                                      {"cntrs"_ba, "0001"_ba}};
        QCOMPARE(request, expected);
        // The tick is cleared, so the first check cannot run a second time, and the time of the
        // check is stored in the settings.
        QCOMPARE(window.FirstUpdateCheckTick, 0);
        QVERIFY(!window.isDialogTimerActive());
        QVERIFY(!GetOption(*Settings, SettingKeys::LastUpdateCheck).isEmpty());
        // A check the program asks for again within seven days does not run; one from the menu does.
        window.CheckForUpdates(true);
        QCOMPARE(checks, 1);
        window.CheckForUpdates(false);
        QCOMPARE(checks, 2);
        QVERIFY(byUser);
    }

    void automaticUpdateCheckDue_data()
    {
        QTest::addColumn<QByteArray>("allowed");
        QTest::addColumn<double>("daysSinceLast");
        QTest::addColumn<bool>("due");
        // A check is due only when checks are allowed and either none was ever stored (a negative
        // day count stores none) or the last one is older than the limit: eight days is due, six
        // days is not.
        QTest::newRow("never checked") << "TRUE"_ba << -1.0 << true;
        QTest::newRow("eight days") << "TRUE"_ba << 8.0 << true;
        QTest::newRow("six days") << "TRUE"_ba << 6.0 << false;
        QTest::newRow("checks off") << "FALSE"_ba << 8.0 << false;
    }

    void automaticUpdateCheckDue()
    {
        QFETCH(QByteArray, allowed);
        QFETCH(double, daysSinceLast);
        QFETCH(bool, due);
        TOptionsList settings;
        SetOption(settings, SettingKeys::CheckForUpdates, allowed);
        if (daysSinceLast >= 0)
            SetOption(settings, SettingKeys::LastUpdateCheck, LastUpdateCheckValue(Clock::Now() - daysSinceLast));
        QCOMPARE(AutomaticUpdateCheckDue(settings, Clock::Now()), due);
    }

    void editFromNotificationGoesThroughDialogTimer()
    {
        startProfile();
        TfrmMain window(quietProject());
        TReminder* reminder = addReminder(window, u"Call Anna"_s);
        const qint32 id = reminder->ID;
        int edits = 0;
        window.SetReminderEditor([&edits](TReminder& copy) {
            ++edits;
            copy.Text = u"Call Anna at six"_s;
            return true;
        });

        // The notification's edit request is only queued: it returns true, stores the reminder's
        // ID as PendingEdit and starts the dialog timer, because no dialog may open inside the
        // pop-up's handler.
        QVERIFY(window.project()->HandleNotificationAction(id, naEdit));
        // Nothing opens inside the pop-up's handler.
        QCOMPARE(edits, 0);
        QCOMPARE(window.PendingEdit, id);
        QVERIFY(window.isDialogTimerActive());

        // The reminders file is removed before the step, so finding it again afterwards proves
        // that the accepted edit, and not an earlier change, saved the list.
        QFile::remove(RemindersFile());
        window.TimerDialogsStep();
        QCOMPARE(edits, 1);
        QCOMPARE(window.project()->Reminders.ById(id)->Text, u"Call Anna at six"_s);
        QCOMPARE(window.PendingEdit, 0);
        QVERIFY(!window.isDialogTimerActive());
        // The change reached the list's subscribers, which saved the file.
        QVERIFY(QFile::exists(RemindersFile()));
    }

    void editOfRemovedReminderOpensNothing()
    {
        startProfile();
        TfrmMain window(quietProject());
        const qint32 id = addReminder(window, u"Gone soon"_s)->ID;
        int edits = 0;
        window.SetReminderEditor([&edits](TReminder&) { return ++edits > 0; });
        QVERIFY(window.project()->HandleNotificationAction(id, naEdit));
        window.project()->Reminders.DeleteById(id);
        window.TimerDialogsStep();
        QCOMPARE(edits, 0);
        QCOMPARE(window.PendingEdit, 0);
    }

    void removeFromNotificationAsksFirst_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("removed");
        // Removing from a notification asks first: "Yes" removes the reminder and the call returns
        // true; "No" keeps it and returns false. Exactly one question is asked in each row.
        QTest::newRow("yes") << "Yes"_ba << true;
        QTest::newRow("no") << "No"_ba << false;
    }

    void removeFromNotificationAsksFirst()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, removed);
        startProfile();
        TfrmMain window(quietProject());
        const qint32 id = addReminder(window, u"Maybe"_s)->ID;
        QueueDialogAnswer(answer);
        QCOMPARE(window.project()->HandleNotificationAction(id, naDelete), removed);
        QCOMPARE(window.project()->Reminders.ById(id) == nullptr, removed);
        QCOMPARE(AnsweredDialogs().size(), 1);
    }

    void listsSaveAfterChangesAndAtEndOfBulkUpdate()
    {
        startProfile();
        TfrmMain window(quietProject());
        QVERIFY(!QFile::exists(RemindersFile()));
        // A single change outside a bulk update saves the reminders file at once.
        addReminder(window, u"one"_s);
        const QByteArray afterOne = TestSupport::readFile(RemindersFile());
        QVERIFY(!afterOne.isEmpty());

        TReminderList& reminders = window.project()->Reminders;
        // Between BeginUpdate and EndUpdate a change leaves the file byte for byte as it was;
        // EndUpdate then saves once with the new reminder included.
        reminders.BeginUpdate();
        addReminder(window, u"two"_s);
        QCOMPARE(TestSupport::readFile(RemindersFile()), afterOne);
        reminders.EndUpdate();
        QVERIFY(TestSupport::readFile(RemindersFile()) != afterOne);
    }

    // A start that finds everything as the last run left it writes no data file: no new inode
    // (a save replaces the file) and no new time stamp. The log is appended to by design.
    void laterStartWritesNothing()
    {
        startProfile();
        {
            // The first start creates a contact with a birthday and holidays and a reminder, then
            // waits for the holidays to load; leaving the scope destroys the window, which writes
            // its files.
            TfrmMain window(quietProject());
            auto* person = new TIdentity;
            person->Name = MakeRecordKey();
            person->DisplayName = u"Anna"_s;
            person->Birthday = DateTime::EncodeDate(1980, 3, 20);
            person->Holidays = "3=+\r\n";
            window.project()->Persons.Add(person);
            addReminder(window, u"Call Anna"_s);
            window.show();
            QTRY_VERIFY(window.HolidaysLoaded());
            QTest::qWait(20); // the participants' save waits for the event loop
        }
        // Settings are finalised before each snapshot so the files are in their closed state when
        // measured.
        FinalizeOptions();
        // Maps each file under the user folder, hidden ones and subfolders included, to its inode,
        // modification time to the nanosecond and size. The appended log is left out, and a file
        // stat cannot read is skipped.
        const auto snapshot = [] {
            QMap<QString, QString> files;
            QDirIterator it(UserFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path.endsWith(u"assertions.dat"_s)) continue;
                struct stat info {};
                if (::stat(QFile::encodeName(path).constData(), &info) != 0) continue;
                files.insert(path, u"inode %1, %2.%3 s, %4 bytes"_s.arg(info.st_ino)
                                       .arg(info.st_mtim.tv_sec)
                                       .arg(info.st_mtim.tv_nsec)
                                       .arg(info.st_size));
            }
            return files;
        };
        // The second start finds the files a running program wrote; the third, those its start
        // and end wrote. Neither writes a file on its way to the first paint and the calendar.
        for (int start = 2; start <= 3; ++start) {
            // The files from the first run must exist before each further start is measured.
            const QMap<QString, QString> before = snapshot();
            QVERIFY(before.contains(PeopleFile()));
            QVERIFY(before.contains(SoundsFile()));
            QVERIFY(before.contains(ConfigFile()));
            // Reopens the settings as a new start would; FinalizeOptions at the end of the loop
            // balances it.
            InitializeOptions();
            {
                TfrmMain window(quietProject());
                window.show();
                QTRY_VERIFY(window.HolidaysLoaded());
                QTest::qWait(20);
                QCOMPARE(window.project()->Persons.Count(), 1);
                QVERIFY(window.project()->Holiminders.Count() > 0);
                const QMap<QString, QString> after = snapshot();
                QStringList written;
                // Collects the names of files whose inode, time or size changed, or which are new.
                for (auto it = after.cbegin(); it != after.cend(); ++it)
                    if (before.value(it.key()) != it.value()) written.append(QFileInfo(it.key()).fileName());
                // On the third start nothing may be written at all; on the second only the sounds
                // and config files must stay as they were.
                if (start == 3)
                    QVERIFY2(written.isEmpty(), qPrintable(u"written at the start: "_s + written.join(u", "_s)));
                else
                    QVERIFY2(!written.contains(u"sounds.dat"_s) && !written.contains(u"config.dat"_s),
                             qPrintable(u"written at the start: "_s + written.join(u", "_s)));
                // The set of files is unchanged, so no file was created or deleted.
                QCOMPARE(after.keys(), before.keys());
            }
            FinalizeOptions();
        }
    }

    void damagedFileIsNotRewrittenByItsLoad()
    {
        startProfile();
        QDir().mkpath(UserFolder);
        // A file that is not a list at all loads nothing and is left exactly as found; loading it
        // does not save over it.
        TestSupport::writeFile(PeopleFile(), "not a list file");
        TfrmMain window(quietProject());
        QCOMPARE(window.project()->Persons.Count(), 0);
        QCOMPARE(TestSupport::readFile(PeopleFile()), "not a list file"_ba);
    }

    void actionRules_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<TActionFacts>("facts");
        QTest::addColumn<bool>("allowed");
        // Facts are built up step by step: nothing selected, a person selected, a person with
        // groups existing, a holiday selected, a holiday offering a choice of people, and persons
        // or reminders present. ActionRuleAllows needs no window.
        TActionFacts none;
        TActionFacts person;
        person.PersonSelected = true;
        TActionFacts personAndGroups = person;
        personAndGroups.GroupsExist = true;
        TActionFacts holiday;
        holiday.HolidaySelected = true;
        TActionFacts publicHoliday = holiday;
        publicHoliday.HolidayHasPeopleChoice = true;
        TActionFacts data;
        data.HasPersonsOrReminders = true;
        QTest::newRow("add person") << "actAddIdentity"_ba << none << true;
        QTest::newRow("edit person, none selected") << "actEditIdentity"_ba << none << false;
        QTest::newRow("edit person") << "actEditIdentity"_ba << person << true;
        QTest::newRow("remove person") << "actDeleteIdentity"_ba << person << true;
        QTest::newRow("groups, none exist") << "actManageCategories"_ba << person << false;
        QTest::newRow("groups") << "actManageCategories"_ba << personAndGroups << true;
        QTest::newRow("edit reminder, person selected") << "actEditReminder"_ba << person << false;
        QTest::newRow("congratulate") << "actCongratulate"_ba << holiday << true;
        QTest::newRow("people, private holiday") << "actCheckIdentities"_ba << holiday << false;
        QTest::newRow("people") << "actCheckIdentities"_ba << publicHoliday << true;
        QTest::newRow("backup, nothing to save") << "actBackupData"_ba << none << false;
        QTest::newRow("backup") << "actBackupData"_ba << data << true;
        QTest::newRow("exit") << "actExit"_ba << none << true;
    }

    void actionRules()
    {
        QFETCH(QByteArray, action);
        QFETCH(TActionFacts, facts);
        QFETCH(bool, allowed);
        // Each row checks one action's rule against one set of facts.
        QCOMPARE(ActionRuleAllows(action, facts), allowed);
    }

    void actionsWithoutTheirDialogsStayOff()
    {
        startProfile();
        TfrmMain window(quietProject());
        QVERIFY(window.actAbout->isEnabled());
        QVERIFY(window.actExit->isEnabled());
        QVERIFY(window.actPreferences->isEnabled());
        QVERIFY(window.actAddIdentity->isEnabled());
        QVERIFY(window.actAddReminder->isEnabled());
        // The feedback sender and its form exist; the update check needs the settings unit's updater.
        QVERIFY(window.actFeedback->isEnabled());
        // The update check is enabled only when the settings unit has an updater.
        QCOMPARE(window.actCheckUpdates->isEnabled(), AutoUpdater != nullptr);
        // Nothing is selected in the holiday list.
        for (QAction* action : {window.actCongratulate, window.actCheckIdentities})
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        QVERIFY(window.actImportContacts->isEnabled());
        QVERIFY(window.actRestoreData->isEnabled());

        // The rule decides: a backup needs a person or a reminder.
        QVERIFY(!window.actBackupData->isEnabled());
        addReminder(window, u"keep me"_s);
        QCoreApplication::processEvents(); // the rules are looked at once the list events settle
        QVERIFY(window.actBackupData->isEnabled());
    }

    void delayMenuCarriesTheCoresCodes()
    {
        startProfile();
        TfrmMain window(quietProject());
        QList<TMenuCode> shown;
        // The window's delay menu and the core's default delay tree are flattened the same way, so
        // an equal result means the menu was built from the core's items in order with their
        // codes.
        collectCodes(window.pmDelay, shown);
        QList<TMenuCode> core;
        collectCodes(DefaultDelayMenu().Items, core);
        QCOMPARE(shown, core);
        // The eighteen entries as they appear in menu order, each with the code carried in its
        // data.
        const QList<TMenuCode> expected{
            {u"mnDelayLater"_s, 100},       {u"mnDelay10Min"_s, 110},      {u"mnDelay30Min"_s, 130},
            {u"mnDelayHour"_s, 160},        {u"mnDelayAfternoon"_s, 170},  {u"mnDelayEvening"_s, 180},
            {u"mnDelayTomorrow"_s, 200},    {u"mnDelayTSameTime"_s, 220},  {u"mnDelayTMorning"_s, 240},
            {u"mnDelayTAfternoon"_s, 260},  {u"mnDelayTEvening"_s, 280},   {u"mnDelayATomorrow"_s, 300},
            {u"mnDelayATSameTime"_s, 320},  {u"mnDelayATMorning"_s, 340},  {u"mnDelayATAfternoon"_s, 360},
            {u"mnDelayATEvening"_s, 380},   {u"mnDelayWeek"_s, 500},       {u"mnDelayMonth"_s, 800},
        };
        QCOMPARE(shown, expected);
        // The project and the window share one delay menu object, not a copy.
        QCOMPARE(window.project()->DelayMenu, &window.delayMenu());
    }

    void firstRunStoresLayoutAndTurnsAutostartOn()
    {
        startProfile();
        // A fresh profile has no config file, so this start counts as the first run and autostart
        // is still off.
        QVERIFY(ConfigMissing);
        QVERIFY(!IsAutorunOn());
        TfrmMain window(quietProject());
        QVERIFY(!window.StartsHidden());
        window.show();
        // The first show ends the first activation: autostart is switched on, the window is
        // maximised and the layout is stored with the M| prefix both in the settings and in the
        // file.
        QVERIFY(!window.FirstActivation);
        QVERIFY(IsAutorunOn());
        QVERIFY(window.isMaximized());
        QVERIFY(GetOption(*Settings, "Layout").startsWith("M|"));
        QVERIFY(TestSupport::readFile(ConfigFile()).contains("Layout=M|"));
    }

    void laterRunRestoresLayoutAndFilters()
    {
        // The stored layout gives left, top, right and bottom: 100, 100, 800, 600 becomes a
        // rectangle at 100, 100 with width 800 − 100 = 700 and height 600 − 100 = 500.
        startProfile("Layout=|100|100|800|600\r\nFilters=7|12|1|friends\r\nMinimize On Startup=TRUE\r\n");
        QVERIFY(!ConfigMissing);
        LanguageName = u"English"_s;
        TfrmMain window(quietProject());
        // Minimize On Startup makes the window start hidden, and FirstActivate is called directly
        // because nothing is shown; with a config present, autostart is left off.
        QVERIFY(window.StartsHidden());
        window.FirstActivate();
        QVERIFY(!IsAutorunOn());
        QCOMPARE(window.geometry(), QRect(100, 100, 700, 500));
        QCOMPARE(window.cbIdentityFilter->currentText(), u"friends"_s);
        // The other pages are made when first opened; until then their stored filters stay as
        // they are and the person editor still learns the country.
        QVERIFY(!window.cbRemindersFilter && !window.cbHolidaysLanguage);
        QCOMPARE(window.HolidaysCountry(), 7);
        // With the other pages not yet made, storing the filters writes the stored values back
        // unchanged.
        window.StoreFilters();
        QCOMPARE(GetOption(*Settings, "Filters"), "7|12|1|friends"_ba);
        // Opening the two later pages creates their controls, which then take the stored filter
        // values.
        window.pcMain->setCurrentIndex(TfrmMain::kRemindersPage);
        window.pcMain->setCurrentIndex(TfrmMain::kHolidaysPage);
        QCOMPARE(window.cbRemindersFilter->currentIndex(), 0);
        QCOMPARE(window.cbHolidaysLanguage->currentText(), u"USA"_s);
        QCOMPARE(window.cbHolidaysFilter->currentText(), u"For the week ahead"_s);
        QCOMPARE(window.vtHolidays->header()->sortIndicatorSection(), THolidaysModel::ColumnDays);

        // A filter change is stored at once.
        window.cbRemindersFilter->setCurrentIndex(4);
        QVERIFY(TestSupport::readFile(ConfigFile()).contains("Filters=4|7|1|friends"));
    }

    void unusableStoredLayoutIsNoFirstRun()
    {
        // A config with a layout, even one the window cannot use, is no first run: autostart stays
        // off and the stored layout is kept as it is.
        startProfile("Layout=M|500|500|100|100\r\n");
        TfrmMain window(quietProject());
        window.FirstActivate();
        QVERIFY(!IsAutorunOn());
        QCOMPARE(GetOption(*Settings, "Layout"), "M|500|500|100|100"_ba);
    }

    void hiddenStartKeepsTheStoredLayout_data()
    {
        QTest::addColumn<bool>("sessionEnd");
        QTest::newRow("exit") << false;
        QTest::newRow("session end") << true;
    }

    // A window that started hidden and was never shown stores no layout of its own at the end.
    void hiddenStartKeepsTheStoredLayout()
    {
        QFETCH(bool, sessionEnd);
        // The stored layout and column order must come through the end unchanged, while the start
        // counter is still written.
        startProfile("Layout=|100|100|800|600\r\nIdentities Order=2,-1\r\nMinimize On Startup=TRUE\r\n");
        {
            TfrmMain window(quietProject());
            window.SetTrayAvailable([] { return true; });
            QVERIFY(window.StartsHidden());
            // With a tray host and Minimize On Startup, ShowAtStart leaves the window hidden.
            window.ShowAtStart();
            QVERIFY(!window.isVisible());
            if (sessionEnd) window.EndSession();
            else window.Exit();
        }
        const QByteArray config = TestSupport::readFile(ConfigFile());
        QVERIFY(config.contains("Layout=|100|100|800|600\r\n"));
        QVERIFY(config.contains("Identities Order=2,-1\r\n"));
        QVERIFY(config.contains("Shortcut5=0001\r\n"));
    }

    void pagesCarryTheirImages()
    {
        startProfile();
        TfrmMain window(quietProject());
        // Each of the three pages must carry the tab icon built from the same named image,
        // compared pixel for pixel at 24 pixels.
        const char* images[] = {"clients_24", "clock_24", "internet_24"};
        QCOMPARE(window.pcMain->count(), 3);
        for (int page = 0; page < 3; ++page) {
            const QIcon icon = window.pcMain->tabIcon(page);
            QVERIFY2(!icon.isNull(), images[page]);
            QCOMPARE(icon.pixmap(24).toImage(), ActionIcon(QString::fromLatin1(images[page])).pixmap(24).toImage());
        }
    }

    void showHintsSwitchesTooltips()
    {
        startProfile();
        TfrmMain window(quietProject());
        window.show();
        QToolButton* button = nullptr;
        // Finds the first page's tool button that runs the groups action.
        for (QToolButton* candidate : window.pcMain->widget(0)->findChildren<QToolButton*>())
            if (candidate->defaultAction() == window.actManageCategories) button = candidate;
        QVERIFY(button);
        // Counts tooltip events that actually reach the button, so a blocked request shows up as
        // an unchanged count.
        TEventCounter reached(button, QEvent::ToolTip);
        const auto askForTooltip = [button] {
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(button, &help);
        };
        askForTooltip();
        QCOMPARE(reached.Count, 1);
        QCOMPARE(QToolTip::text(), u"Manage the selected contacts groups..."_s);
        // Switched off later (as the preferences do), no tooltip request reaches a control.
        SetBool(*Settings, SettingKeys::ShowHints, false);
        askForTooltip();
        QCOMPARE(reached.Count, 1);
        SetBool(*Settings, SettingKeys::ShowHints, true);
        askForTooltip();
        QCOMPARE(reached.Count, 2);
        // Hides the shown tooltip so it does not carry over into later tests.
        QToolTip::hideText();
    }

    // Each settings item of "Options" opens the preferences on its own page; the toolbar
    // buttons and the plain item on the first; a balloon on its page, which does not stick.
    void preferencesOpenOnTheInvokingItemsPage()
    {
        startProfile();
        TfrmMain window(quietProject());
        TProxyRecorder proxy;
        window.project()->UpdaterProxy = &proxy;
        QList<int> pages;
        int result = 1;
        window.SetPreferencesDialog([&pages, &result](int page) {
            pages.append(page);
            return result;
        });
        // Forces the preferences action on, so the menu items and the toolbar button can be
        // triggered.
        window.SetActionAvailable(window.actPreferences, true);

        QMenu* options = nullptr;
        for (QAction* item : window.menuBar()->actions())
            if (item->text() == u"&Options"_s) options = item->menu();
        QVERIFY(options);
        for (const QString& caption : {u"View and Appearance..."_s, u"Internet Settings..."_s, u"Sound Settings..."_s,
                                       u"E-mail Settings..."_s, u"Automatic Updates..."_s, u"Preferences..."_s}) {
            QAction* item = nullptr;
            for (QAction* candidate : options->actions())
                if (QString(candidate->text()).remove(u'&') == caption) item = candidate;
            QVERIFY2(item && item->isEnabled(), qPrintable(caption));
            item->trigger();
        }
        // A balloon tagged for the e-mail settings opens page 3 when clicked; the toolbar button
        // after it opens page 0 again, so the balloon's page does not stick. That gives the pages
        // 0 to 4, then 0, 3 and 0.
        window.trayIcon()->ShowBalloon(MakeBalloon(u"Mail"_s, u"Failed"_s, TBalloonIcon::Warning, 20, btEmailSettings));
        window.trayIcon()->BalloonClicked();
        window.actPreferences->trigger(); // a toolbar button
        QCOMPARE(pages, (QList<int>{0, 1, 2, 3, 4, 0, 3, 0}));
        // Every "OK" hands the proxy settings on and writes the settings.
        QCOMPARE(proxy.Calls, 8);
        QVERIFY(QFile::exists(ConfigFile()));

        QFile::remove(ConfigFile());
        result = 2;
        window.actPreferences->trigger();
        QCOMPARE(proxy.Calls, 8);
        QVERIFY(!QFile::exists(ConfigFile()));
    }

    void updateRestart_data()
    {
        QTest::addColumn<QByteArray>("onUpdate");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("restarted"); // on the first step
        // The Notify option asks before restarting; with no option stored the install runs without
        // asking, but only once the window is hidden. A starter that fails leaves the program
        // running.
        QTest::newRow("notify") << "Notify"_ba << false << true << true << true;
        QTest::newRow("install, hidden") << QByteArray() << false << true << false << true;
        QTest::newRow("install, shown") << QByteArray() << true << true << false << false;
        QTest::newRow("cannot start") << QByteArray() << false << false << false << false;
    }

    void updateRestart()
    {
        QFETCH(QByteArray, onUpdate);
        QFETCH(bool, visible);
        QFETCH(bool, starts);
        QFETCH(bool, asked);
        QFETCH(bool, restarted);
        startProfile(onUpdate.isEmpty() ? QByteArray() : "On Update Action=" + onUpdate + "\r\n");
        TfrmMain window(quietProject());
        window.SetTrayAvailable([] { return true; });
        if (visible) window.show();
        QStringList started;
        // Records the program, its arguments and its folder in one list and reports success or
        // failure as the row says.
        window.SetProgramStarter([&started, starts](const QString& program, const QStringList& arguments,
                                                    const QString& folder) {
            started << program << arguments << folder;
            return starts;
        });
        int edits = 0;
        window.SetReminderEditor([&edits](TReminder&) { return ++edits < 0; });
        if (asked) QueueDialogAnswer("msgRestart"_ba);

        window.NoteUpdateReady();
        QVERIFY(window.isDialogTimerActive());
        // A pending edit shows whether the normal work ran on the same step.
        QVERIFY(window.project()->HandleNotificationAction(addReminder(window, u"Edit me"_s)->ID, naEdit));
        window.TimerDialogsStep();

        // The restart runs the program's own executable with /autoupdate in the program folder.
        const QStringList expected{QCoreApplication::applicationFilePath(), u"/autoupdate"_s, ProgramFolder};
        QCOMPARE(AnsweredDialogs().size(), asked ? 1 : 0);
        if (asked) QCOMPARE(AnsweredDialogs().first().Text, u"You need to restart Pelora in order to install this update"_s);
        QCOMPARE(window.RestartStarted(), restarted);
        QCOMPARE(window.ExitRequested, restarted);
        QCOMPARE(edits, restarted ? 0 : 1);
        if (restarted) {
            QCOMPARE(started, expected);
            QVERIFY(!window.isVisible());
            QVERIFY(!window.isDialogTimerActive());
            // After the restart has started, a new request to show the form does not start the
            // timer again.
            window.RequestShowMainForm(); // the timer stays stopped
            QVERIFY(!window.isDialogTimerActive());
        } else if (!starts) {
            // The program goes on; the update waits for another start.
            QCOMPARE(started, expected);
            // A failed start clears UpdateReady and stops the timer, so the update waits for a
            // later start.
            QVERIFY(!window.UpdateReady);
            QVERIFY(!window.isDialogTimerActive());
        } else {
            // The restart waits until the window is hidden.
            QVERIFY(started.isEmpty());
            QVERIFY(window.isDialogTimerActive());
            window.hide();
            // Once the window is hidden, the next step starts the restart and ends the program.
            window.TimerDialogsStep();
            QCOMPARE(started, expected);
            QVERIFY(window.ExitRequested);
            QVERIFY(!window.isDialogTimerActive());
        }
    }

    void dialogTimerHidesTheListHint()
    {
        startProfile();
        TfrmMain window(quietProject());
        window.pcMain->setCurrentIndex(1);
        window.show();
        QCoreApplication::processEvents();
        // The text is repeated eight times so it cannot fit its column, which is what lets the
        // list show a hint for it.
        TReminder* reminder = addReminder(window, u"A rather long text that cannot fit the column at all "_s.repeated(8));
        TRecordListView& list = window.remindersList()->ListView();
        // The view works through a proxy, so the source row is mapped into the view's index before
        // its rectangle is taken.
        const QModelIndex row = list.Proxy()->mapFromSource(list.Model()->index(list.Model()->RowOf(reminder), 0));
        // Hovering 30 pixels into the row shows the hint; the dialog timer's step that runs an
        // edit must hide it first.
        window.listConventions()->HoverAt(window.vtReminders, window.vtReminders->visualRect(row).topLeft() + QPoint(30, 2));
        QVERIFY(window.listConventions()->HintShown());
        window.SetReminderEditor([](TReminder&) { return false; });
        QVERIFY(window.project()->HandleNotificationAction(reminder->ID, naEdit));
        window.TimerDialogsStep();
        QVERIFY(!window.listConventions()->HintShown());
    }

    void aboutBoxTexts()
    {
        // The two %s marks are filled in order, the version first and the build second.
        QCOMPARE(AboutVersionLine(u"Version: %s (Build %s)"_s, u"2.1"_s, u"345"_s), u"Version: 2.1 (Build 345)"_s);
        TDlgAbout about(u"2.1"_s, u"345"_s);
        QCOMPARE(about.windowTitle(), u"About"_s);
        QCOMPARE(about.versionLine(), u"Version: 2.1 (Build 345)"_s);
        about.show();
        about.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        // Ctrl+Return accepts the box and closes it.
        QTest::keyClick(&about, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(about.result(), int(QDialog::Accepted));
        QVERIFY(!about.isVisible());
    }

    void startCounter_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // The counter is four hex digits and goes up by one on each window start: no stored value
        // gives 0001, 000f carries to 0010 and ffff wraps to 0000.
        QTest::newRow("empty") << ""_ba << "0001"_ba;
        QTest::newRow("carry") << "000f"_ba << "0010"_ba;
        QTest::newRow("wrap") << "ffff"_ba << "0000"_ba;
    }

    void startCounter()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        // The counter is stored under the Shortcut5 key, as the StartCounter setting reads it.
        startProfile(before.isEmpty() ? QByteArray() : "Shortcut5=" + before + "\r\n");
        TfrmMain window(quietProject());
        QCOMPARE(GetOption(*Settings, SettingKeys::StartCounter), after);
    }

    void listsCarryTheirHelpNumbers()
    {
        startProfile();
        TfrmMain window(quietProject());
        // The later pages are only made when opened, so they are forced into being before their
        // controls are asked for their numbers.
        window.EnsurePage(TfrmMain::kRemindersPage);
        window.EnsurePage(TfrmMain::kHolidaysPage);
        // Each page's list and filter share that page's number (10, 20, 30), while the page
        // control itself has none.
        QCOMPARE(HelpNumberOf(window.vtIdentities), 10);
        QCOMPARE(HelpNumberOf(window.cbIdentityFilter), 10);
        QCOMPARE(HelpNumberOf(window.vtReminders), 20);
        QCOMPARE(HelpNumberOf(window.cbHolidaysFilter), 30);
        QCOMPARE(HelpNumberOf(window.pcMain), 0);
    }

    void editorsMenuOpensOnMarkedFieldsOnly()
    {
        startProfile();
        TfrmMain window(quietProject());
        // Fields of another window (a dialog's) get the menu once attached.
        QWidget dialog;
        auto* marked = new QLineEdit(&dialog);
        auto* plain = new QLineEdit(&dialog);
        // Only the field passed to AttachEditorsMenu gets the window's menu, even though it lies
        // in a different window; the plain field's context menu request leaves the menu hidden.
        AttachEditorsMenu(marked);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QContextMenuEvent onPlain(QContextMenuEvent::Mouse, QPoint(2, 2), plain->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(plain, &onPlain);
        QVERIFY(!window.pmEditors->isVisible());

        QContextMenuEvent onMarked(QContextMenuEvent::Mouse, QPoint(2, 2), marked->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(marked, &onMarked);
        // The check is polled, so the menu may open a little after the event is sent.
        QTRY_VERIFY(window.pmEditors->isVisible());
        window.pmEditors->hide();
    }

    void editorsMenuRules()
    {
        // Text on the clipboard is what lets Paste be on for editable fields.
        QGuiApplication::clipboard()->setText(u"pasted"_s);
        QLineEdit plain(u"hello"_s);
        plain.setSelection(0, 2);
        TEditorsMenuState state = EditorsMenuStateFor(&plain);
        // An editable line with a selection enables every entry.
        QVERIFY(state.UndoVisible && state.Cut && state.Copy && state.Paste && state.Delete && state.SelectAll);

        QLineEdit readOnly(u"hello"_s);
        readOnly.setReadOnly(true);
        readOnly.setSelection(0, 2);
        state = EditorsMenuStateFor(&readOnly);
        // A read-only line keeps only Copy and Select All.
        QVERIFY(!state.UndoVisible && !state.Cut && state.Copy && !state.Paste && !state.Delete && state.SelectAll);

        QComboBox fixed;
        fixed.addItem(u"a"_s);
        state = EditorsMenuStateFor(&fixed);
        // A combo box that cannot be edited enables none of undo, cut, copy, paste or select all.
        QVERIFY(!state.UndoVisible && !state.Cut && !state.Copy && !state.Paste && !state.SelectAll);

        QDateEdit date;
        state = EditorsMenuStateFor(&date);
        // A date field allows cut, paste and select all but not delete; a time field allows cut
        // and delete; a widget that is no editor gets nothing.
        QVERIFY(!state.UndoVisible && state.Cut && state.Paste && state.SelectAll && !state.Delete);

        QTimeEdit time;
        state = EditorsMenuStateFor(&time);
        QVERIFY(!state.UndoVisible && state.Cut && state.Delete);

        QWidget other;
        state = EditorsMenuStateFor(&other);
        QVERIFY(!state.UndoVisible && !state.Copy && !state.Paste && !state.SelectAll);
    }

    // A desktop program's keys: Alt and a letter opens a menu, Insert or Ctrl+N adds a record on
    // the page in view, Ctrl+, opens the preferences and Ctrl+Q ends the program.
    void keyboardReachesMenusAndCommands()
    {
        startProfile();
        TfrmMain window(quietProject());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QMenu* file = window.menuBar()->findChild<QMenu*>(u"mnFile"_s);
        QVERIFY(file);
        // Alt+F opens the File menu and Escape closes it; both are polled because menus open and
        // close through the event loop.
        QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(file->isVisible());
        QTest::keyClick(file, Qt::Key_Escape);
        QTRY_VERIFY(!file->isVisible());

        QCOMPARE(window.actExit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        QCOMPARE(window.actPreferences->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        int preferences = 0;
        window.SetPreferencesDialog([&preferences](int) {
            ++preferences;
            return 2;
        });
        window.vtIdentities->setFocus();
        QTest::keyClick(window.vtIdentities, Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(preferences, 1);

        int persons = 0;
        // The hooks count each editor opened and reject it, so no dialog stays open.
        SetIdentityEditorHook([&persons](TdlgEditIdentity& dialog) {
            ++persons;
            dialog.reject();
        });
        int reminders = 0;
        SetReminderEditorHook([&reminders](TdlgEditReminder& dialog) {
            ++reminders;
            dialog.reject();
        });
        // On the contacts page, Insert and Ctrl+N each open the person editor; on the reminders
        // page, Insert opens the reminder editor and leaves the person count at 2.
        QTest::keyClick(window.vtIdentities, Qt::Key_Insert);
        QTest::keyClick(window.vtIdentities, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(persons, 2);
        window.pcMain->setCurrentIndex(TfrmMain::kRemindersPage);
        window.vtReminders->setFocus();
        QTest::keyClick(window.vtReminders, Qt::Key_Insert);
        QCOMPARE(reminders, 1);
        QCOMPARE(persons, 2);
        // Clearing the hooks lets later tests open the real dialogs.
        SetIdentityEditorHook({});
        SetReminderEditorHook({});
    }

    // Tab runs from the list to the page's toolbar buttons and filters and back to the list.
    void tabReachesTheToolbar()
    {
        startProfile();
        TfrmMain window(quietProject());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        window.vtIdentities->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), window.vtIdentities);
        QStringList reached;
        // At most twelve Tab presses. A tool button is recorded by its action's name and any other
        // widget by its own name, and the run must pass the add button and the filter.
        for (int step = 0; step < 12 && reached.size() < 12; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (auto* button = qobject_cast<QToolButton*>(focus); button && button->defaultAction())
                reached.append(button->defaultAction()->objectName());
            else if (focus)
                reached.append(focus->objectName());
        }
        QVERIFY2(reached.contains(u"actAddIdentity"_s), qPrintable(reached.join(u", "_s)));
        QVERIFY2(reached.contains(u"cbIdentityFilter"_s), qPrintable(reached.join(u", "_s)));
    }

    // The status bar tells how many rows the open page lists of how many, and the next reminder.
    void statusBarCountsAndNextReminder()
    {
        startProfile();
        TfrmMain window(quietProject());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const QString& name : {u"Anna"_s, u"Boris"_s, u"Clara"_s}) {
            auto* person = new TIdentity;
            person->DisplayName = name;
            // Boris is put in "work" and the others in "family", so filtering by "family" lists 2
            // of 3.
            person->Groups = name == u"Boris"_s ? u"work"_s : u"family"_s;
            window.project()->Persons.Add(person);
        }
        QTRY_COMPARE(window.StatusText(), FormatMessage(LoadMessage("msgStatusListed"_ba), {u"3"_s, u"3"_s}));
        window.cbIdentityFilter->setEditText(u"family"_s);
        QTRY_COMPARE(window.StatusText(), FormatMessage(LoadMessage("msgStatusListed"_ba), {u"2"_s, u"3"_s}));

        TReminder* later = addReminder(window, u"Later"_s);
        // Later is due in two days, Dentist in one hour, and the switched-off one in half an hour;
        // since the switched-off one is skipped although it is the earliest, Dentist is named
        // next.
        later->NextDue = Clock::Now() + 2;
        TReminder* soon = addReminder(window, u"Dentist"_s);
        soon->NextDue = Clock::Now() + 1.0 / 24;
        TReminder* off = addReminder(window, u"Switched off"_s);
        off->Enabled = 0;
        off->NextDue = Clock::Now() + 1.0 / 48;
        // Its fields were changed after adding, so the list is told of the change explicitly.
        window.project()->Reminders.Notify(off, leChanged);
        const QString next = FormatMessage(LoadMessage("msgStatusNextReminder"_ba),
                                           {u"Dentist"_s, ReminderDateText(soon->NextDue, Clock::Now())});
        QTRY_VERIFY2(window.StatusText().endsWith(next), qPrintable(window.StatusText()));
        window.pcMain->setCurrentIndex(TfrmMain::kRemindersPage);
        // On the reminders page the count covers the three reminders, the switched-off one
        // included.
        QTRY_VERIFY2(window.StatusText().startsWith(FormatMessage(LoadMessage("msgStatusListed"_ba), {u"3"_s, u"3"_s})),
                     qPrintable(window.StatusText()));
    }

    // The tab of the open page, and only that one, is drawn as the selected tab.
    void tabBarShowsTheOpenPage()
    {
        startProfile();
        TfrmMain window(quietProject());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTabBar* bar = window.pcMain->tabBar();
        for (int page = 0; page < TfrmMain::kPageCount; ++page) {
            window.pcMain->setCurrentIndex(page);
            // A short wait lets the tab bar repaint before it is grabbed.
            QTest::qWait(1);
            QCOMPARE(bar->currentIndex(), page);
            const QImage image = bar->grab().toImage();
            // When the environment variable names a folder, each grab is saved there to look at.
            if (qEnvironmentVariableIsSet("PELORA_SCREENSHOTS"))
                image.save(qEnvironmentVariable("PELORA_SCREENSHOTS") + u"/tabs-%1.png"_s.arg(page));
            QList<QRgb> grounds;
            for (int tab = 0; tab < bar->count(); ++tab) {
                const QRect rect = bar->tabRect(tab);
                // Samples each tab's background 4 pixels in from the left, a quarter of the tab's
                // height below its middle, away from the text.
                grounds.append(image.pixel(rect.left() + 4, rect.center().y() + rect.height() / 4));
            }
            for (int tab = 0; tab < bar->count(); ++tab) {
                if (tab == page) continue;
                // Told apart at a glance, not by a shade.
                QVERIFY2(std::abs(qGray(grounds[tab]) - qGray(grounds[page])) >= 12,
                         qPrintable(u"page %1, tab %2"_s.arg(page).arg(tab)));
            }
        }
    }

    // New reminders ring with the shipped chime until the user chooses a sound; a choice stays.
    void shippedSoundIsTheDefault_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("installedIn"); // a folder the chime is copied to; empty: as built
        QTest::addColumn<bool>("chime");
        // With no sound chosen the shipped chime becomes the default, written as 1|1|10| followed
        // by its path; a stored choice is kept as it is; a folder name outside the code page still
        // ends up in the path in full.
        QTest::newRow("nothing chosen") << QByteArray() << QString() << true;
        QTest::newRow("chosen before") << "DefaultSound=1|3|20|\r\n"_ba << QString() << false;
        // A folder name the code page cannot hold is stored in full.
        QTest::newRow("installed beyond the code page") << QByteArray() << u"Звуки"_s << true;
    }

    void shippedSoundIsTheDefault()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, installedIn);
        QFETCH(bool, chime);
        startProfile(config);
        if (!installedIn.isEmpty()) {
            const QString folder = mProfile->filePath(installedIn) + u'/';
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::copy(MediaFolder + u"Chime.wav"_s, folder + u"Chime.wav"_s));
            // The chime is copied into the new folder and the media folder redirected there, so
            // the default must name the copy.
            MediaFolder = folder;
        }
        const QString path = MediaFolder + u"Chime.wav"_s;
        // A real wave file, as the sound player needs.
        QVERIFY2(TestSupport::readFile(path).startsWith("RIFF"), qPrintable(path));
        TfrmMain window(quietProject());
        QCOMPARE(DefaultSoundText(*Settings), chime ? u"1|1|10|"_s + path : u"1|3|20|"_s);
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test, with init before
// and cleanup after every one.
QTEST_MAIN(TestMainWindow)
#include "testMainWindow.moc"
