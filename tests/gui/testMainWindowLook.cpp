// The main window's look and its tray: the skin named in the settings (or the built-in one), the
// lists' row colours and the indicator frames that follow the skin, the status-bar indicators and
// the mail indicator's run, the tray menu, the paused tray icon, balloon clicks, minimising to
// the tray, and no timer running while nothing moves.

#include "ui/unitDlgEditReminder.h"
#include "ui/unitMain.h"

#include "app/unitOptions.h"
#include "model/unitGreeting.h"
#include "net/unitProgramUpdater.h"
#include "platform/platformCodePage.h"
#include "support/testSupport.h"
#include "ui/unitIndicator.h"
#include "ui/unitSkins.h"
#include "ui/unitTrayIcon.h"
#include "ui/unitRecordTable.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

TProjectOptions quietProject()
{
    TProjectOptions options;
    options.StartTimer = false;
    return options;
}

// Nothing the window would start (a browser, a mail program) is found on this path.
class TPathScope {
public:
    // Saves PATH, replaces it with the given folder, and puts the saved value back on destruction.
    // Copying is deleted so the old value is restored exactly once.
    explicit TPathScope(const QString& path) : mOld(qgetenv("PATH")) { qputenv("PATH", path.toLocal8Bit()); }
    ~TPathScope() { qputenv("PATH", mOld); }
    TPathScope(const TPathScope&) = delete;
    TPathScope& operator=(const TPathScope&) = delete;

private:
    QByteArray mOld;
};

QList<TActivityIndicator*> indicatorsOf(const TfrmMain& window)
{
    // Returns the three status-bar indicators in a fixed order. indicatorsAreIdleAtStart matches
    // them by index against its name lists.
    return {window.bimCongrat, window.bimUpdate, window.bimFeedback};
}

QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    // Separators are written as "-" so that an order comparison also checks where they sit.
    for (const QAction* action : menu->actions()) texts.append(action->isSeparator() ? u"-"_s : action->text());
    return texts;
}

} // namespace

class TestMainWindowLook : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> mProfile;
    // cleanup resets mPath before mProfile, so PATH is restored before the bin folder it names is
    // deleted.
    std::unique_ptr<TPathScope> mPath;

    // An empty config means no config file is written, as on a first run. Otherwise config.dat is
    // written before InitializeOptions runs, so the window starts with those settings. PATH points
    // at an empty bin folder inside the profile.
    void startProfile(const QByteArray& config = {})
    {
        mProfile = std::make_unique<QTemporaryDir>();
        QVERIFY(mProfile->isValid());
        qputenv("HOME", mProfile->path().toUtf8());
        qputenv("XDG_DATA_HOME", mProfile->filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", mProfile->filePath(u"config"_s).toUtf8());
        QDir().mkpath(mProfile->filePath(u"bin"_s));
        mPath = std::make_unique<TPathScope>(mProfile->filePath(u"bin"_s));
        if (!config.isEmpty()) {
            QDir().mkpath(mProfile->filePath(u"data/quorel/Pelora"_s));
            TestSupport::writeFile(mProfile->filePath(u"data/quorel/Pelora/config.dat"_s), config);
        }
        InitializeOptions();
        QVERIFY(UserFolder.startsWith(mProfile->path()));
    }

    static void requireShippedSkins()
    {
        // Skips the test when the shipped skins are absent, judged by whether "Midnight" is listed
        // in SkinsFolder.
        if (!AvailableSkins(SkinsFolder).contains(u"Midnight"_s))
            QSKIP("The shipped skins are staged by the full build");
    }

    // Pages made later, when first opened, take the colours too.
    static void verifyListColours(TfrmMain& window, const TRowColours& rows)
    {
        // Every page index from 0 to kPageCount-1 is opened first, so pages built on demand are
        // checked as well.
        for (int page = 0; page < TfrmMain::kPageCount; ++page) window.EnsurePage(page);
        for (const TRecordTable* view : {window.vtIdentities, window.vtReminders, window.vtHolidays}) {
            QVERIFY2(view->alternatingRowColors(), qPrintable(view->objectName()));
            // The skin's row colours map onto palette roles: Even to Base, Odd to AlternateBase,
            // Selected to Highlight, and SelectedText to HighlightedText.
            QCOMPARE(view->palette().color(QPalette::Base), rows.Even);
            QCOMPARE(view->palette().color(QPalette::AlternateBase), rows.Odd);
            QCOMPARE(view->palette().color(QPalette::Highlight), rows.Selected);
            QCOMPARE(view->palette().color(QPalette::HighlightedText), rows.SelectedText);
        }
    }

    static void verifyFramesFor(const TfrmMain& window, const QColor& border)
    {
        const TImageList expected = AnimationFrames(border);
        QCOMPARE(window.animationFrames().Count(), kAnimationFrameCount);
        // Only four sample frames are compared against a fresh AnimationFrames(border) set. Every
        // indicator must point at the window's own frame list, not at a copy.
        for (int frame : {8, 39, 62, 75})
            QCOMPARE(window.animationFrames().Image(frame).toImage(), expected.Image(frame).toImage());
        for (const TActivityIndicator* indicator : indicatorsOf(window))
            QCOMPARE(indicator->Images(), &window.animationFrames());
    }

    // The check boxes: a frame in the text colour around a face in the edit colour, the mark
    // (text colour) only on the checked one, nothing outside the frame.
    static void verifyCheckImages(const TfrmMain& window, const TSkinColours& colours)
    {
        QCOMPARE(window.checkImages().Count(), kCheckBoxImageCount);
        // Image 0 is the unchecked box and image 1 the checked one. Both are 16 by 16, and pixel
        // (7,8) is where only the checked box carries the mark.
        const QImage unchecked = window.checkImages().Image(0).toImage();
        const QImage checked = window.checkImages().Image(1).toImage();
        for (const QImage& box : {unchecked, checked}) {
            QCOMPARE(box.size(), QSize(16, 16));
            QCOMPARE(qAlpha(box.pixel(0, 0)), 0);
            QCOMPARE(box.pixelColor(1, 1), colours.Text);
            QCOMPARE(box.pixelColor(3, 3), colours.Base);
        }
        QCOMPARE(unchecked.pixelColor(7, 8), colours.Base);
        QCOMPARE(checked.pixelColor(7, 8), colours.Text);
    }

    static void verifyIdle(const TfrmMain& window)
    {
        // Idle means no dialog timer is running, and each indicator is not busy, hidden and
        // without an animation timer. It also means the tray icon is neither hover-timing nor
        // probing.
        QVERIFY(!window.isDialogTimerActive());
        for (const TActivityIndicator* indicator : indicatorsOf(window)) {
            QVERIFY2(!indicator->IsBusy(), qPrintable(indicator->objectName()));
            QVERIFY(indicator->isHidden());
            QVERIFY(!indicator->isAnimationTimerActive());
        }
        QVERIFY(!window.trayIcon()->isHoverTimerActive());
        QVERIFY(!window.trayIcon()->isProbeActive());
    }

private slots:
    void init()
    {
        // Pins the clock to a fixed moment so date-dependent output is the same on every run.
        // cleanup goes back to the system clock.
        Clock::setNow(DateTime::EncodeDate(2024, 3, 10) + DateTime::EncodeTime(12, 0, 0));
    }

    void cleanup()
    {
        FinalizeOptions();
        // PATH is restored before the profile folder holding the bin directory is removed.
        mPath.reset();
        mProfile.reset();
        Clock::useSystemClock();
    }

    void skinFromSettings_data()
    {
        // Each config is CRLF-separated Key=Value lines. An unknown name, a name that steps out of
        // the skins folder with "..", and no config at all must each give the built-in skin.
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("applied");
        QTest::addColumn<bool>("extended");
        const QString builtIn = QString::fromUtf16(kDefaultSkinName);
        QTest::newRow("shipped") << "Skin=Midnight\r\n"_ba << u"Midnight"_s << false;
        QTest::newRow("shipped, extended borders") << "Skin=Graphite\r\nExtendedBorders=TRUE\r\n"_ba
                                                   << u"Graphite"_s << true;
        QTest::newRow("unknown") << "Skin=No Such Skin\r\n"_ba << builtIn << false;
        QTest::newRow("outside the folder") << "Skin=../Skins/Olive\r\n"_ba << builtIn << false;
        QTest::newRow("first run") << QByteArray() << builtIn << false;
    }

    void skinFromSettings()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, applied);
        QFETCH(bool, extended);
        startProfile(config);
        requireShippedSkins();
        // The stored value is read before the window is built, so the check at the end proves that
        // applying it at start wrote nothing back.
        const QByteArray stored = GetOption(*Settings, SettingKeys::Skin);
        TfrmMain window(quietProject());
        QVERIFY(window.skinManager());
        QCOMPARE(window.skinManager()->SkinName(), applied);
        QCOMPARE(window.skinManager()->ExtendedBorders(), extended);
        QCOMPARE(window.skinManager()->SkinsDirectory(), SkinsFolder);
        verifyListColours(window, window.skinManager()->RowColours());
        verifyFramesFor(window, window.skinManager()->BorderColor());
        verifyCheckImages(window, window.skinManager()->Colours());
        // Applying the stored skin at start leaves the setting as the user left it.
        QCOMPARE(GetOption(*Settings, SettingKeys::Skin), stored);
    }

    void skinChangeRefitsAndIsStored()
    {
        startProfile();
        requireShippedSkins();
        TfrmMain window(quietProject());
        const TRowColours before = window.skinManager()->RowColours();
        const QImage frameBefore = window.animationFrames().Image(62).toImage();

        // SetSkin returns the name actually applied. Switching to Midnight must change the Even
        // colour and derive Odd as Even darkened by 15.
        QCOMPARE(window.skinManager()->SetSkin(u"Midnight"_s), u"Midnight"_s);
        const TRowColours after = window.skinManager()->RowColours();
        QVERIFY(after.Even != before.Even);
        QCOMPARE(after.Odd, DarkenColor(after.Even, 15));
        verifyListColours(window, after);
        verifyFramesFor(window, window.skinManager()->BorderColor());
        // Frame 62 is redrawn from the new border colour, so it must differ from the frame drawn
        // before the switch.
        QVERIFY(window.animationFrames().Image(62).toImage() != frameBefore);
        verifyCheckImages(window, window.skinManager()->Colours());
        QCOMPARE(GetOption(*Settings, SettingKeys::Skin), "Midnight"_ba);
        // The choice reaches both the in-memory setting and the config file on disk.
        QVERIFY(TestSupport::readFile(ConfigFile()).contains("Skin=Midnight"));

        // A skin that cannot be found gives the built-in one, and that is what is stored.
        window.skinManager()->SetSkin(u"Gone"_s);
        QCOMPARE(window.skinManager()->SkinName(), QString::fromUtf16(kDefaultSkinName));
        verifyListColours(window, RowColoursOf(DefaultSkin().Colours));
        // The stored bytes go through CodePage::wideFromAnsi before being compared with the UTF-16
        // built-in name.
        QCOMPARE(CodePage::wideFromAnsi(GetOption(*Settings, SettingKeys::Skin)),
                 QString::fromUtf16(kDefaultSkinName));
    }

    void indicatorsAreIdleAtStart()
    {
        startProfile();
        TfrmMain window(quietProject());
        window.show();
        const QStringList names{u"bimCongrat"_s, u"bimUpdate"_s, u"bimFeedback"_s};
        const QStringList menus{u"pmCongrat"_s, u"pmUpdate"_s, u"pmFeedback"_s};
        for (int i = 0; i < names.size(); ++i) {
            // Each indicator must be a child of the status bar with the expected name, and must be
            // the same object as the window's member. It starts with no role, image index -1 and
            // no menu; its cancel menu is only attached once a run starts.
            auto* indicator = window.statusBar()->findChild<TActivityIndicator*>(names[i]);
            QVERIFY2(indicator, qPrintable(names[i]));
            QCOMPARE(indicator, indicatorsOf(window)[i]);
            QCOMPARE(indicator->CancelMenu()->objectName(), menus[i]);
            QCOMPARE(indicator->Role(), TIndicatorRole::None);
            QCOMPARE(indicator->ImageIndex(), -1);
            QVERIFY(!indicator->Menu());
        }
        // Each worker that reaches the window can be cancelled; the updater only when there is one.
        QVERIFY(window.bimCongrat->CancelAction()->isEnabled());
        // The update indicator's cancel item is enabled exactly when AutoUpdater exists.
        QCOMPARE(window.bimUpdate->CancelAction()->isEnabled(), AutoUpdater != nullptr);
        QVERIFY(window.bimFeedback->CancelAction()->isEnabled());
        verifyIdle(window);
    }

    void indicatorsSitAfterTheStatusText()
    {
        startProfile();
        TfrmMain window(quietProject());
        window.resize(800, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The indicators are placed from a point 123 pixels left of the status bar's right edge,
        // 24 pixels apart. For example, a status bar 800 wide gives 677, so the indicators land at
        // x 679, 703 and 727.
        const int panel0 = window.statusBar()->width() - 123;
        QCOMPARE(window.bimCongrat->x(), panel0 + 2);
        QCOMPARE(window.bimUpdate->x(), panel0 + 26);
        QCOMPARE(window.bimFeedback->x(), panel0 + 50);
        QCOMPARE(window.bimCongrat->size(), QSize(16, 16));
    }

    void mailIndicatorFollowsSending_data()
    {
        QTest::addColumn<QStringList>("failures");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("target");
        // A run with no failures gives an Information balloon with no click target. One failure
        // gives a Warning balloon whose click opens the e-mail settings.
        QTest::newRow("all sent") << QStringList() << int(TBalloonIcon::Information) << int(btNone);
        QTest::newRow("one failed") << QStringList{u"ann@example.org: 550 no such user"_s}
                                    << int(TBalloonIcon::Warning) << int(btEmailSettings);
    }

    void mailIndicatorFollowsSending()
    {
        QFETCH(QStringList, failures);
        QFETCH(int, icon);
        QFETCH(int, target);
        startProfile();
        TfrmMain window(quietProject());
        TProject* project = window.project();
        QVERIFY(project->OnSendingStarted && project->OnSendingFinished);

        // An end without a start shows nothing.
        project->OnSendingFinished();
        // A finish with no matching start must neither show a balloon nor set a click route.
        QCOMPARE(window.trayIcon()->LastRoute(), TBalloonRoute::None);

        // Failures left over from an earlier run are cleared at the run's first start. That start
        // also shows bimCongrat in the Mail role, animating, with its cancel menu and a tooltip,
        // while the other two indicators stay hidden.
        project->SendFailures = {u"left from the last run"_s};
        project->OnSendingStarted();
        QVERIFY(window.MailActivity);
        QVERIFY(project->SendFailures.isEmpty());
        QCOMPARE(window.bimCongrat->Role(), TIndicatorRole::Mail);
        QVERIFY(!window.bimCongrat->isHidden());
        QVERIFY(window.bimCongrat->isAnimationTimerActive());
        QCOMPARE(window.bimCongrat->Menu(), window.bimCongrat->CancelMenu());
        QVERIFY(!window.bimCongrat->toolTip().isEmpty());
        QVERIFY(window.bimUpdate->isHidden() && window.bimFeedback->isHidden());

        // The next letter of the same run keeps the failures collected so far.
        project->SendFailures = failures;
        project->OnSendingStarted();
        QCOMPARE(project->SendFailures, failures);

        // The finish clears MailActivity and the tooltip. The balloon must equal
        // SendingFinishedBalloon for the collected failures, and its text quotes the first
        // failure. Afterwards everything is idle again.
        project->OnSendingFinished();
        QVERIFY(!window.MailActivity);
        QVERIFY(window.bimCongrat->toolTip().isEmpty());
        const TBalloon balloon = window.trayIcon()->LastBalloon();
        QCOMPARE(balloon, SendingFinishedBalloon(failures));
        QCOMPARE(int(balloon.Icon), icon);
        QCOMPARE(int(window.trayIcon()->ClickTarget()), target);
        if (!failures.isEmpty()) QVERIFY(balloon.Text.contains(failures.first()));
        verifyIdle(window);
    }

    void cancelEmptiesTheLetterQueue()
    {
        startProfile();
        TfrmMain window(quietProject());
        TProject* project = window.project();
        // Two letters are queued before the run starts, so the cancel below has something to
        // empty.
        for (const char* name : {"1", "2"}) {
            auto* letter = new TGreeting;
            letter->Name = QByteArray(name);
            QVERIFY(project->Greetings.Add(letter));
        }
        project->OnSendingStarted();
        window.bimCongrat->CancelAction()->trigger();
        QCOMPARE(project->Greetings.Count(), 0);
        // The indicator waits for the sender to report the end of its run.
        QVERIFY(window.MailActivity);
        project->OnSendingFinished();
        QVERIFY(window.bimCongrat->isHidden());
    }

    void trayMenuHoldsItsItemsInOrder()
    {
        startProfile();
        TfrmMain window(quietProject());
        const QMenu* menu = window.trayIcon()->Menu();
        // The tray menu reuses the window's own Sync Now and Exit actions at positions 2 and 5.
        // Restore is the default item.
        QCOMPARE(menuTexts(menu), (QStringList{u"Restore Pelora"_s, u"Add reminder..."_s, u"&Sync Now"_s,
                                               u"Sync Now and &Allow Removals"_s, u"-"_s, u"E&xit"_s}));
        QCOMPARE(menu->defaultAction(), window.trayIcon()->RestoreAction());
        QCOMPARE(menu->actions().at(2), window.actSyncNow);
        QCOMPARE(menu->actions().at(5), window.actExit);
        // No account is set up: neither sync item can run.
        QVERIFY(!window.actSyncNow->isEnabled());
        QVERIFY(!window.actSyncAllowRemovals->isEnabled());

        // "Add reminder..." runs the window's action and follows its enabled state.
        QAction* add = menu->actions().at(1);
        // "Add reminder..." is a separate tray action. It mirrors actAddReminder's enabled state
        // and triggers it when clicked.
        QCOMPARE(add, window.mnTrayAddReminder);
        QCOMPARE(add->isEnabled(), window.actAddReminder->isEnabled());
        window.SetActionAvailable(window.actAddReminder, true);
        QVERIFY(add->isEnabled());
        QSignalSpy added(window.actAddReminder, &QAction::triggered);
        int editorRuns = 0;
        // The hook counts editor runs instead of showing the dialog. It is cleared right after the
        // trigger so it cannot reach other tests.
        SetReminderEditorHook([&editorRuns](TdlgEditReminder&) { ++editorRuns; });
        add->trigger();
        SetReminderEditorHook({});
        QCOMPARE(added.size(), 1);
        QCOMPARE(editorRuns, 1); // the reminder editor opened for a new reminder
        window.SetActionAvailable(window.actAddReminder, false);
        QVERIFY(!add->isEnabled());
    }

    void trayIconShowsPause()
    {
        startProfile();
        TfrmMain window(quietProject());
        QCOMPARE(window.trayIcon()->IconIndex(), 0);
        // Pausing the project switches the tray to icon 1, and the window's trayIconIndex agrees.
        // Resuming goes back to icon 0.
        window.project()->SetPaused(true);
        QCOMPARE(window.trayIconIndex(), 1);
        QCOMPARE(window.trayIcon()->IconIndex(), 1);
        window.project()->SetPaused(false);
        QCOMPARE(window.trayIcon()->IconIndex(), 0);
    }

    void trayBringsTheWindowBack()
    {
        startProfile();
        TfrmMain window(quietProject());
        // A newly built window is hidden. The tray's Restore shows it on page 0.
        QVERIFY(!window.isVisible());
        window.trayIcon()->RestoreAction()->trigger();
        QVERIFY(window.isVisible());
        QCOMPARE(window.pcMain->currentIndex(), 0);

        // A click on the today's-holidays balloon opens the nearest holidays.
        window.hide();
        window.trayIcon()->ShowBalloon(
            MakeBalloon(u"Today"_s, u"Nothing"_s, TBalloonIcon::Information, 10, btNearestHolidays));
        // The balloon's route decides the page. btNearestHolidays brings the window back on page
        // 2.
        window.trayIcon()->BalloonClicked();
        QVERIFY(window.isVisible());
        QCOMPARE(window.pcMain->currentIndex(), 2);

        // A preferences balloon opens the preferences on its page, and the list page stays.
        window.pcMain->setCurrentIndex(0);
        QVERIFY(window.actPreferences->isEnabled());
        QList<int> pages;
        // The stub records which preferences page was asked for. btEmailSettings must open page 3
        // and leave the main tab where it was.
        window.SetPreferencesDialog([&pages](int page) {
            pages.append(page);
            return 2;
        });
        window.trayIcon()->ShowBalloon(MakeBalloon(u"Mail"_s, u"Failed"_s, TBalloonIcon::Warning, 20, btEmailSettings));
        window.trayIcon()->BalloonClicked();
        QCOMPARE(pages, QList<int>{3});
        QCOMPARE(window.pcMain->currentIndex(), 0);
    }

    void balloonClickIgnoredOnceExiting()
    {
        startProfile();
        TfrmMain window(quietProject());
        window.SetTrayAvailable([] { return true; });
        window.show();
        // With a tray present, Exit hides the window. A balloon click afterwards must not bring it
        // back.
        window.actExit->trigger();
        QVERIFY(!window.isVisible());
        window.trayIcon()->ShowBalloon(
            MakeBalloon(u"Today"_s, u"Nothing"_s, TBalloonIcon::Information, 10, btNearestHolidays));
        window.trayIcon()->BalloonClicked();
        QVERIFY(!window.isVisible());
    }

    void minimisingGoesToTheTray_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::newRow("tray host") << true;
        QTest::newRow("no tray host") << false;
    }

    void minimisingGoesToTheTray()
    {
        QFETCH(bool, tray);
        startProfile();
        TfrmMain window(quietProject());
        window.SetTrayAvailable([tray] { return tray; });
        window.show();
        window.showMinimized();
        // processEvents lets the window handle the minimise. With a tray host the window hides;
        // without one it stays visible, since it could not otherwise be brought back.
        QCoreApplication::processEvents();
        // Without a tray host the window could not come back from hiding.
        QCOMPARE(window.isVisible(), !tray);
        // ShowFromTray must leave the window both visible and no longer minimised, whichever path
        // was taken.
        window.ShowFromTray();
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
    }

    void nothingRunsAtIdle()
    {
        startProfile();
        TfrmMain window(quietProject());
        // Idle is checked both right after construction and after showing the window and
        // processing its events.
        verifyIdle(window);
        window.show();
        QCoreApplication::processEvents();
        verifyIdle(window);
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestMainWindowLook)
#include "testMainWindowLook.moc"
