// Changes a full disk refuses: one balloon says so, and the exit asks (through the program's own
// confirmation dialog) before it throws them away.

#include "ui/unitUnsavedChanges.h"

#include "app/unitMessages.h"
#include "app/unitProject.h"
#include "data/unitOptionsList.h"
#include "platform/platformFileStream.h"
#include "ui/unitAlphaDialogs.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestUnsavedChanges : public QObject {
    Q_OBJECT

    std::unique_ptr<TProject> projectIn(const QString& folder)
    {
        TProjectOptions options;
        options.StartTimer = false;
        static const TOptionsList settings;
        options.Settings = &settings;
        return std::make_unique<TProject>(TProjectPaths::InFolders(folder, folder), options);
    }

    // The list takes a reminder created on the heap; the key alone tells the two apart.
    static void addReminder(TProject& project, const char* key)
    {
        auto* reminder = new TReminder;
        reminder->Name = key;
        project.Reminders.Add(reminder); // written at once
    }

private slots:
    // The limit is lifted and queued answers are dropped, so the next row starts with a writable
    // disk and no answers.
    void cleanup()
    {
        FileIO::SetWriteLimit(-1);
        ClearDialogAnswers();
    }

    void exitAsksBeforeLosingUnsavedChanges_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("mayExit");
        QTest::newRow("quit anyway") << "Yes"_ba << true;
        QTest::newRow("stay") << "No"_ba << false;
    }

    void exitAsksBeforeLosingUnsavedChanges()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, mayExit);
        QTemporaryDir dir;
        auto project = projectIn(dir.path());
        QList<TBalloon> balloons;
        WatchSaveFailures(*project, [&balloons](const TBalloon& balloon) { balloons.append(balloon); });
        const auto confirm = [](const QString& question) { return ShowConfirmation(question, "Yes"_ba, "No"_ba); };

        // A write limit of 0 makes every write fail; two failed adds still give only one balloon.
        FileIO::SetWriteLimit(0);
        addReminder(*project, "a");
        addReminder(*project, "b");
        QCOMPARE(balloons.size(), 1);
        QCOMPARE(balloons[0].Title, LoadMessage("msgChangesNotSavedTitle"_ba));
        QCOMPARE(balloons[0].Icon, TBalloonIcon::Warning);
        QVERIFY2(balloons[0].Text.contains(u"No space left on device"_s), qPrintable(balloons[0].Text));

        // ShowConfirmation takes the queued answer in place of the user's, and AnsweredDialogs
        // records the question it was asked.
        QueueDialogAnswer(answer);
        QCOMPARE(MayExitWithUnsavedChanges(*project, confirm), mayExit);
        QCOMPARE(AnsweredDialogs().size(), 1);
        QVERIFY(AnsweredDialogs()[0].Text.contains(u"No space left on device"_s));

        // Room again: the exit writes the changes and asks nothing.
        FileIO::SetWriteLimit(-1);
        // With room again, the pending changes are written: no question is asked, and a second
        // balloon appears.
        QVERIFY(MayExitWithUnsavedChanges(*project, confirm));
        QCOMPARE(AnsweredDialogs().size(), 1);
        QCOMPARE(balloons.size(), 2); // "saved again"
        // A fresh project in the same folder reads both reminders back from disk.
        auto again = projectIn(dir.path());
        again->LoadReminders();
        QCOMPARE(again->Reminders.Count(), 2);
    }
};

QTEST_MAIN(TestUnsavedChanges)
#include "testUnsavedChanges.moc"
