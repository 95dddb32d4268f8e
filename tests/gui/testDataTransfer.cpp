// The main window's import, backup and restore, driven through their actions as a user would:
// the file dialogs and questions answered through the seams, the data files checked on disk.

#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "platform/platformDateTime.h"
#include "support/testSupport.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitDlgExportCalendar.h"
#include "ui/unitFileDialogs.h"
#include "ui/unitMain.h"
#include "ui/unitModalRun.h"
#include "ui/unitTrayIcon.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

TProjectOptions quietProject()
{
    TProjectOptions options;
    options.StartTimer = false;
    return options;
}

// Reads the persons file from disk rather than the window's list, so each check shows what was
// actually saved; the names come back in file order, which the comparisons rely on (after a
// restore the returned person comes last).
QStringList storedNames(const QString& path)
{
    TIdentityList persons;
    persons.LoadFromFile(path);
    QStringList names;
    for (int i = 0; i < persons.Count(); ++i) names.append(persons.Item(i)->DisplayName);
    return names;
}

} // namespace

// Every test runs against a fresh temporary profile and a fixed clock set up in init and torn down
// in cleanup, with the seams' queued answers checked and cleared between tests.
class TestDataTransfer : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> mProfile;

    // The environment variables are set before InitializeOptions runs, so whatever it reads from
    // them points into the temporary folder instead of the user's real profile.
    void startProfile()
    {
        mProfile = std::make_unique<QTemporaryDir>();
        qputenv("HOME", mProfile->path().toUtf8());
        qputenv("XDG_DATA_HOME", mProfile->filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", mProfile->filePath(u"config"_s).toUtf8());
        InitializeOptions();
    }
    // UserFolder is read on every call, so the path follows the profile that the current test's
    // init set up.
    QString peopleFile() const { return UserFolder + u"people.dat"_s; }

private slots:
    void init()
    {
        // The fixed date decides which calendar events count as past, such as the one-time event
        // the calendar import skips.
        Clock::setNow(DateTime::EncodeDate(2024, 3, 10) + DateTime::EncodeTime(12, 0, 0));
        startProfile();
    }
    void cleanup()
    {
        // The options are finalized while the temporary folder still exists; only then is the
        // folder removed.
        FinalizeOptions();
        mProfile.reset();
        Clock::useSystemClock();
        ClearDialogAnswers();
        // The leftover count is taken before clearing and compared only afterwards, so a test that
        // queued a file answer its action never used fails, while the next test still starts with
        // an empty queue.
        const qsizetype unused = QueuedFileDialogAnswers();
        ClearFileDialogAnswers();
        QCOMPARE(unused, 0);
    }

    void importAddsPersonsSavesAndReports()
    {
        TfrmMain window(quietProject());
        QueueFileDialogAnswer(QStringLiteral(PELORA_TEST_DATA "/import/google.csv"));
        window.actImportContacts->trigger();
        QCOMPARE(storedNames(peopleFile()), (QStringList{u"Jürgen Müller"_s, u"Ольга Иванова"_s}));
        QVERIFY(window.trayIcon());
        QVERIFY2(window.trayIcon()->LastBalloon().Text.contains(u"2 added"_s),
                 qPrintable(window.trayIcon()->LastBalloon().Text));

        // Again: nothing new, nothing added twice.
        QueueFileDialogAnswer(QStringLiteral(PELORA_TEST_DATA "/import/google.csv"));
        window.actImportContacts->trigger();
        // The second import finds the same two persons and adds no duplicates.
        QCOMPARE(window.project()->Persons.Count(), 2);
        QVERIFY(window.trayIcon()->LastBalloon().Text.contains(u"2 unchanged"_s));
    }

    // A birthday the import cannot read is named in the report, not hidden behind "0 skipped";
    // one without a year is kept.
    void importReportNamesValuesNotTaken()
    {
        TfrmMain window(quietProject());
        QueueFileDialogAnswer(QStringLiteral(PELORA_TEST_DATA "/import/birthdays.csv"));
        window.actImportContacts->trigger();
        QCOMPARE(window.project()->Persons.Count(), 4);
        const QString text = window.trayIcon()->LastBalloon().Text;
        QVERIFY2(text.contains(u"0 skipped"_s) && text.contains(u"Values not taken: 1"_s), qPrintable(text));
        QVERIFY2(text.contains(u"Dora Fox, Birthday \"im Mai\": not a date in a form the program reads"_s),
                 qPrintable(text));
        QVERIFY2(!text.contains(u"Anna Berg"_s), qPrintable(text));
        const TIdentityList& persons = window.project()->Persons;
        // Only Anna Berg, whose birthday has no year, has yearUnknown set; every other person's is
        // clear.
        for (int i = 0; i < persons.Count(); ++i)
            QCOMPARE(persons.Item(i)->yearUnknown(), QString(persons.Item(i)->DisplayName) == u"Anna Berg"_s);
    }

    void importOfUnreadableFileShowsError()
    {
        TfrmMain window(quietProject());
        const QString missing = mProfile->filePath(u"missing.csv"_s);
        QueueFileDialogAnswer(missing);
        // The single OK answer is for the error message; a count of one shows no other question
        // was asked.
        QueueDialogAnswer("OK"_ba);
        window.actImportContacts->trigger();
        QCOMPARE(AnsweredDialogs().size(), 1);
        QVERIFY(AnsweredDialogs().first().Text.contains(missing));
        QCOMPARE(window.project()->Persons.Count(), 0);
    }

    // Backup, delete a person, restore: exactly that person comes back; the others are asked
    // about once and kept.
    void backupDeleteRestoreBringsPersonBack()
    {
        TfrmMain window(quietProject());
        TProject& project = *window.project();
        for (const QString& name : {u"Ann"_s, u"Bob"_s, u"Cid"_s}) {
            // Persons go straight into the project's list, without the user interface; the stored
            // file is read back below to see what was saved.
            auto* person = new TIdentity;
            person->Name = MakeRecordKey() + name.toLatin1();
            person->DisplayName = name;
            project.Persons.Add(person);
        }
        QCoreApplication::processEvents(); // the actions' rules are looked at once the events settle
        const QString backup = mProfile->filePath(u"people.pbk"_s);
        QueueFileDialogAnswer(backup);
        window.actBackupData->trigger();
        QVERIFY(QFileInfo::exists(backup));

        // Index 1 is Bob. The file on disk already lacks him, with no explicit save in between.
        project.Persons.Delete(1);
        QCOMPARE(storedNames(peopleFile()), (QStringList{u"Ann"_s, u"Cid"_s}));

        QueueFileDialogAnswer(backup);
        QueueDialogAnswer("No"_ba);
        window.actRestoreData->trigger();
        QCOMPARE(AnsweredDialogs().size(), 1);
        QCOMPARE(storedNames(peopleFile()), (QStringList{u"Ann"_s, u"Cid"_s, u"Bob"_s}));
    }

    void restoreOfDamagedFileShowsError()
    {
        TfrmMain window(quietProject());
        const QString damaged = mProfile->filePath(u"short.pbk"_s);
        // Two bytes are too short to be a backup, so the restore must fail with a message.
        TestSupport::writeFile(damaged, QByteArray("\x01\x00", 2));
        QueueFileDialogAnswer(damaged);
        QueueDialogAnswer("OK"_ba);
        window.actRestoreData->trigger();
        QCOMPARE(AnsweredDialogs().size(), 1);
        // The error offers only an OK button.
        QCOMPARE(AnsweredDialogs().first().ButtonKeys, QList<QByteArray>{"OK"_ba});
        QCOMPARE(window.project()->Persons.Count(), 0);
    }

    void cancelledDialogsDoNothing()
    {
        TfrmMain window(quietProject());
        for (QAction* action : {window.actImportContacts, window.actRestoreData}) {
            // An empty answer stands for a cancelled file dialog: no message follows, and the
            // persons file is never created.
            QueueFileDialogAnswer(QString());
            action->trigger();
        }
        QVERIFY(AnsweredDialogs().isEmpty());
        QVERIFY(!QFileInfo::exists(peopleFile()));
    }

    // The file menu's import and export items, as the user finds them: there, enabled, working.
    void fileMenuHasTheCalendarItems()
    {
        TfrmMain window(quietProject());
        // The menu is looked up by object name, so renaming it breaks this test.
        QMenu* file = window.menuBar()->findChild<QMenu*>(u"mnFile"_s);
        QVERIFY(file);
        for (QAction* action : {window.actImportContacts, window.actImportCalendar, window.actExportCalendar}) {
            QVERIFY2(file->actions().contains(action), qPrintable(action->objectName()));
            QVERIFY(action->isEnabled());
        }
    }

    void importContactsTakesVCards()
    {
        TfrmMain window(quietProject());
        QueueFileDialogAnswer(QStringLiteral(PELORA_TEST_DATA "/vcard/contacts-4.0.vcf"));
        window.actImportContacts->trigger();
        QCOMPARE(storedNames(peopleFile()).size(), 2);
        // constLast is the filter list of the most recent file dialog, the one the import just
        // opened.
        QVERIFY(AskedFileFilters().constLast().contains(u"*.vcf"_s));
        const QString text = window.trayIcon()->LastBalloon().Text;
        QVERIFY2(text.contains(u"2 added"_s), qPrintable(text));
        QueueFileDialogAnswer(QStringLiteral(PELORA_TEST_DATA "/vcard/contacts-4.0.vcf"));
        window.actImportContacts->trigger();
        QCOMPARE(window.project()->Persons.Count(), 2);
    }

    void importCalendarAddsRemindersAndReports()
    {
        TfrmMain window(quietProject());
        QueueFileDialogAnswer(QStringLiteral(PELORA_TEST_DATA "/calendar/phone.ics"));
        window.actImportCalendar->trigger();
        TReminderList stored;
        stored.LoadFromFile(UserFolder + u"reminders.dat"_s);
        QCOMPARE(stored.Count(), 3);
        QString text = window.trayIcon()->LastBalloon().Text;
        // Of the six events, three are added and three skipped; the past one is judged against the
        // fixed clock from init.
        QVERIFY2(text.contains(u"3 added, 0 updated, 0 unchanged, 3 skipped"_s), qPrintable(text));
        QVERIFY2(text.contains(u"1 skipped: a one-time event in the past"_s), qPrintable(text));

        QueueFileDialogAnswer(QStringLiteral(PELORA_TEST_DATA "/calendar/phone.ics"));
        window.actImportCalendar->trigger();
        QCOMPARE(window.project()->Reminders.Count(), 3);
        text = window.trayIcon()->LastBalloon().Text;
        QVERIFY2(text.contains(u"0 added, 0 updated, 3 unchanged"_s), qPrintable(text));
    }

    void importCalendarRefusesOtherFiles()
    {
        TfrmMain window(quietProject());
        QueueFileDialogAnswer(QStringLiteral(PELORA_TEST_DATA "/vcard/web-3.0.vcf"));
        QueueDialogAnswer("OK"_ba);
        window.actImportCalendar->trigger();
        QCOMPARE(AnsweredDialogs().size(), 1);
        QCOMPARE(AnsweredDialogs().first().Text, u"web-3.0.vcf is not an iCalendar file."_s);
        QCOMPARE(window.project()->Reminders.Count(), 0);
    }

    // The choices start at the holiday list's country; the file holds what was chosen.
    void exportCalendarWritesTheChosenHolidays()
    {
        // The setting is written before the window is built so the window reads it at start; the
        // expectation below that only Germany is offered depends on it.
        SetOption(*Settings, "Filters"_ba, "0|2|0|"_ba);
        TfrmMain window(quietProject());
        QStringList offered;
        // The runner stands in for the modal dialog's exec: it rejects any dialog other than the
        // export choices and accepts those with a span of one year.
        SetModalRunner([&offered](QDialog& dialog) {
            auto* choices = dynamic_cast<TdlgExportCalendar*>(&dialog);
            if (!choices) return int(QDialog::Rejected);
            offered = choices->countries();
            choices->seYears->setValue(1);
            return int(QDialog::Accepted);
        });
        const QString path = mProfile->filePath(u"pelora.ics"_s);
        QueueFileDialogAnswer(path);
        window.actExportCalendar->trigger();
        // The runner is cleared straight after the trigger so that later dialogs run the normal
        // way.
        SetModalRunner({});
        QCOMPARE(offered, QStringList{u"Germany"_s});
        QByteArray text = TestSupport::readFile(path);
        // iCalendar folds long lines with a CRLF followed by a space; removing those pairs joins
        // the lines back so a whole SUMMARY line can be matched.
        text.replace("\r\n ", "");
        QVERIFY(text.startsWith("BEGIN:VCALENDAR\r\n"));
        QVERIFY(text.contains("SUMMARY:German Unity Day\r\n"));
        QVERIFY(!text.contains("SUMMARY:Juneteenth\r\n"));
        QVERIFY2(window.trayIcon()->LastBalloon().Text.startsWith(u"The calendar was written to pelora.ics"_s),
                 qPrintable(window.trayIcon()->LastBalloon().Text));

        // A folder that does not exist: the user is told, nothing is written.
        SetModalRunner([](QDialog&) { return int(QDialog::Accepted); });
        const QString nowhere = mProfile->filePath(u"missing/pelora.ics"_s);
        QueueFileDialogAnswer(nowhere);
        QueueDialogAnswer("OK"_ba);
        window.actExportCalendar->trigger();
        SetModalRunner({});
        QCOMPARE(AnsweredDialogs().size(), 1);
        QVERIFY2(AnsweredDialogs().first().Text.startsWith(u"The calendar could not be written to "_s + nowhere),
                 qPrintable(AnsweredDialogs().first().Text));
    }
};

// QTEST_MAIN creates a full application object, which the windows, menus and dialogs in these
// tests need.
QTEST_MAIN(TestDataTransfer)
#include "testDataTransfer.moc"
