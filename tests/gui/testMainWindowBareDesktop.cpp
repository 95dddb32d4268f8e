// The main window on a desktop that lacks what it would use: closing it where no notification
// area runs asks whether to quit (or minimises), never nothing; "On-line Help..." where no program
// opens web pages says so and shows the page's address.

#include "ui/unitMain.h"

#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "platform/platformFileStream.h"
#include "platform/platformShell.h"
#include "ui/unitAlphaDialogs.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Every test builds its window from these options, with StartTimer turned off.
TProjectOptions quietProject()
{
    TProjectOptions options;
    options.StartTimer = false;
    return options;
}

// The list is a function-local static so that noOpener, a plain function passed by pointer with no
// captures, has somewhere to record what it was asked to open. cleanup clears it after each test.
QStringList& openedTargets()
{
    static QStringList targets;
    return targets;
}

// Stands in for a desktop where nothing can open a link. It records the target and then reports
// failure by returning false.
bool noOpener(const QString& target)
{
    openedTargets().append(target);
    return false;
}

} // namespace

class TestMainWindowBareDesktop : public QObject {
    Q_OBJECT

private:
    // Each test gets its own profile folder, which is removed when the pointer is reset in
    // cleanup.
    std::unique_ptr<QTemporaryDir> mProfile;

private slots:
    void init()
    {
        mProfile = std::make_unique<QTemporaryDir>();
        QVERIFY(mProfile->isValid());
        // HOME and the XDG folders point into the temporary folder, so InitializeOptions reads and
        // writes only there. The check below confirms that UserFolder really landed inside it.
        qputenv("HOME", mProfile->path().toUtf8());
        qputenv("XDG_DATA_HOME", mProfile->filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", mProfile->filePath(u"config"_s).toUtf8());
        InitializeOptions();
        QVERIFY(UserFolder.startsWith(mProfile->path()));
    }

    void cleanup()
    {
        // FinalizeOptions runs while the profile folder still exists, because resetting mProfile
        // deletes the folder.
        FinalizeOptions();
        mProfile.reset();
        // Undoes every hook a test may have set: queued dialog answers, the zero write limit from
        // the unsaved-changes test, and the open function from the help tests.
        ClearDialogAnswers();
        FileIO::SetWriteLimit(-1);
        Shell::setOpenFunction(nullptr);
        openedTargets().clear();
    }

    void closeWithoutTrayAsks_data()
    {
        // Each row gives the button key queued for the close question and the expected result. The
        // close either goes through, or the window stays but is minimised.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("minimized");
        QTest::newRow("quit") << "Yes"_ba << true << false;
        QTest::newRow("keep running") << "No"_ba << false << true;
        // An empty answer stands for dismissing the box with Esc, which must act like "No".
        QTest::newRow("Esc keeps running") << QByteArray() << false << true;
    }

    void closeWithoutTrayAsks()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, closed);
        QFETCH(bool, minimized);
        TfrmMain window(quietProject());
        // The tray is reported as missing, so closing cannot simply hide the window.
        window.SetTrayAvailable([] { return false; });
        window.show();
        QueueDialogAnswer(answer);
        // close() returns true only when the window really goes away. For "No" and Esc it stays
        // open and returns false.
        QCOMPARE(window.close(), closed);
        const QList<TMessageDialogRequest> asked = AnsweredDialogs();
        // Exactly one question is asked, offering "Yes" then "No". ExitRequested, the minimised
        // state and visibility must all agree with the answer.
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().Text.contains(u"no notification area"_s), qPrintable(asked.first().Text));
        QCOMPARE(asked.first().ButtonKeys, (QList<QByteArray>{"Yes"_ba, "No"_ba}));
        QCOMPARE(window.ExitRequested, closed);
        QCOMPARE(window.isMinimized(), minimized);
        QCOMPARE(window.isVisible(), !closed);
    }

    void quitWithoutTrayAsksAboutUnsavedChanges()
    {
        // "Quit" to the missing tray's question must not skip the question about changes a full
        // disk refused.
        TfrmMain window(quietProject());
        window.SetTrayAvailable([] { return false; });
        window.show();
        // A write limit of 0 makes saving fail. The reminder added next therefore stays unsaved,
        // and the quit path has to ask about it.
        FileIO::SetWriteLimit(0);
        auto* reminder = new TReminder;
        reminder->Name = "unsaved";
        window.project()->Reminders.Add(reminder);
        // Answers are consumed in the order the boxes appear: the tray question first, then the
        // unsaved-changes question.
        QueueDialogAnswer("Yes"_ba); // quit
        QueueDialogAnswer("No"_ba);  // but do not lose the change
        QVERIFY(!window.close());
        const QList<TMessageDialogRequest> asked = AnsweredDialogs();
        QCOMPARE(asked.size(), 2);
        QVERIFY2(asked.at(1).Text.contains(u"could not be saved"_s), qPrintable(asked.at(1).Text));
        QVERIFY(!window.ExitRequested);
        QVERIFY(window.isVisible());
    }

    void closeWithTrayAsksNothing()
    {
        TfrmMain window(quietProject());
        window.SetTrayAvailable([] { return true; });
        window.show();
        // With a tray the close is refused, but the window is hidden and no question is asked. The
        // program keeps running, so ExitRequested stays false.
        QVERIFY(!window.close());
        QVERIFY(AnsweredDialogs().isEmpty());
        QVERIFY(!window.isVisible());
        QVERIFY(!window.ExitRequested);
    }

    void helpWithoutOpenerShowsTheAddress()
    {
        TfrmMain window(quietProject());
        // The window is never shown; the help action is found by its object name and triggered
        // directly.
        Shell::setOpenFunction(&noOpener);
        auto* help = window.findChild<QAction*>(u"mnOnlineHelp"_s);
        QVERIFY(help);
        // The queued "OK" answers the error box that reports the failed open.
        QueueDialogAnswer("OK"_ba);
        help->trigger();
        // Exactly one open was attempted, and its target is the help address. The error box must
        // end with that same address, so the user can still reach it by hand.
        QCOMPARE(openedTargets().size(), 1);
        const QString address = openedTargets().first();
        QVERIFY2(address.startsWith(u"http"_s) && address.endsWith(u"help"_s), qPrintable(address));
        const QList<TMessageDialogRequest> shown = AnsweredDialogs();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().Kind, int(dkError));
        QVERIFY2(shown.first().Text.contains(u"could not be opened"_s), qPrintable(shown.first().Text));
        QVERIFY2(shown.first().Text.endsWith(address), qPrintable(shown.first().Text));

        // The box's text can be selected, so the address can be copied.
        TAlphaDialog box(u"Error"_s, shown.first().Text, dkError, "OK"_ba, "OK"_ba);
        // A separate box is built from the same text, kind and keys to check that its label
        // accepts mouse selection.
        QVERIFY(box.TextLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    void helpWithOpenerShowsNothing()
    {
        TfrmMain window(quietProject());
        // When the opener reports success, no box may appear at all.
        Shell::setOpenFunction([](const QString& target) {
            openedTargets().append(target);
            return true;
        });
        window.findChild<QAction*>(u"mnOnlineHelp"_s)->trigger();
        QCOMPARE(openedTargets().size(), 1);
        QVERIFY(AnsweredDialogs().isEmpty());
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestMainWindowBareDesktop)
#include "testMainWindowBareDesktop.moc"
