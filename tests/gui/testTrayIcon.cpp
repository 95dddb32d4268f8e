// The tray icon: every balloon's title, text, icon, time and click target; the hover balloon of
// today's holidays and of paused notifications; the hover timer that runs only while the pointer
// is on the icon; the menu; and, without a notification area (as offscreen) or session bus, balloons
// that go to the log. The desktop notification service has its own test.

#include "ui/unitTrayIcon.h"

#include "app/unitMessages.h"
#include "app/unitProject.h"
#include "infra/unitLog.h"
#include "ui/unitImages.h"

#include <QAction>
#include <QFile>
#include <QHash>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The English texts of the message table the balloons use, as the localisation hands them out
// (escapes resolved).
const QHash<QByteArray, QString>& englishTexts()
{
    // Built once, on first call, and shared by every lookup the tests install; a key not in the
    // table gives an empty QString from value().
    static const QHash<QByteArray, QString> texts = {
        {"msgInfoDialogCaption"_ba, u"Information"_s},
        {"msgWarningDialogCaption"_ba, u"Warning"_s},
        {"msgErrorDialogCaption"_ba, u"Error"_s},
        {"msgUpdateSuccessful"_ba, u"The program has been successfully updated"_s},
        {"msgSMTPComplete"_ba, u"Message(s) has been sent"_s},
        {"mgsSMTPFailed"_ba, u"Failed to send some messages: \r\n\r\n%s\r\n\r\nClick here to check the settings"_s},
        {"msgFeedbackComplete"_ba, u"Thank you! Your message has been sent."_s},
        {"msgFeedbackFailed"_ba, u"Error sending the message. Click here to check the connection settings"_s},
        {"msgAttention"_ba, u"Attention"_s},
        {"msgDisableNotifics"_ba, u"No new reminders will appear until you close the dialog"_s},
        {"msgNothingCelebrarte"_ba, u"<No holidays today>"_s},
        {"msgTodayCelebrate"_ba, u"Today's holidays:"_s},
        {"msgGreetingsQueued"_ba, u"Letters queued"_s},
        {"msgPartiallyQueued"_ba, u"Some letters queued"_s},
        {"msgNoTextSpecified"_ba, u"No greeting text"_s},
    };
    return texts;
}

// Holds the lines the log writer receives; it is static so that captureLog, a plain function with
// no captured state, can reach it.
QStringList& loggedLines()
{
    static QStringList lines;
    return lines;
}

// Has no captures, so it can be handed to SetLogWriter and later swapped for nullptr in cleanup.
void captureLog(const QString& text)
{
    loggedLines().append(text);
}

// 2024-03-08 10:00, a Friday.
const TDateTime kToday = 45359 + 10.0 / 24;

// One holiday row for fill; DaysFromToday counts whole days from the test's today, and a fraction
// puts a time on that day.
struct TParticipant {
    QString Title;
    QString Names;
    double DaysFromToday = 0;
};

// Gives each record a distinct Name as its key, counting up from 100 (100, 101, ...). Its Date is
// the start of kToday's day plus the offset, so 0.75 falls at 18:00 today and 1 falls on the next
// day.
void fill(THoliminderList& list, const QList<TParticipant>& participants)
{
    int key = 100;
    for (const TParticipant& p : participants) {
        auto* record = new THoliminder();
        record->Name = QByteArray::number(key++);
        record->Title = p.Title;
        record->Names = p.Names;
        record->Date = DateTime::DateOf(kToday) + p.DaysFromToday;
        // A failing QVERIFY here returns only from fill; the failure is recorded, but the calling
        // test goes on.
        QVERIFY(list.Add(record));
    }
}

} // namespace

// Lets QTest data columns carry TBalloon values and participant lists.
Q_DECLARE_METATYPE(TBalloon)
Q_DECLARE_METATYPE(QList<TParticipant>)

class TestTrayIcon : public QObject {
    Q_OBJECT

private:
    // Where the session bus would be: nothing listens there, so no balloon reaches a real desktop.
    QTemporaryDir mNoBus;
    // The test creates these and passes them to the tray's menu; menu() checks that they are still
    // the test's own objects.
    std::unique_ptr<QAction> mAddReminder;
    std::unique_ptr<QAction> mExit;
    // Rebuilt for each test in init, so the last balloon, click target and route start fresh every
    // time.
    std::unique_ptr<TTrayIcon> mTray;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void balloons_data();
    void balloons();
    void noBalloonForCancelledOrDialogResults();
    void captionsFallBackToEnglish();
    void balloonLimits();

    void todayHolidays_data();
    void todayHolidays();
    void hoverBalloonWhilePaused();

    void menu();
    void trayPictures();
    void fallbackWithoutNotificationArea();
    void hoverTimerOnlyWhilePointerOnIcon();
    void hoverShowsProjectHolidays();
    void balloonClickOpensTarget_data();
    void balloonClickOpensTarget();
};

// The bus address points at a path inside an empty temporary folder, so any connection attempt
// fails. The English lookup and the frozen clock make titles and "today" fixed for every test. All
// of this runs before the first init builds a tray.
void TestTrayIcon::initTestCase()
{
    QVERIFY(mNoBus.isValid());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(mNoBus.filePath(u"bus"_s)));
    SetMessageLookup([](const QByteArray& key) { return englishTexts().value(key); });
    Clock::setNow(kToday);
}

// Removes the lookup and gives the clock back to the system, so later code sees neither.
void TestTrayIcon::cleanupTestCase()
{
    SetMessageLookup({});
    Clock::useSystemClock();
}

// The log writer is installed after the tray is built and the lines are cleared, so only what the
// test body logs gets captured.
void TestTrayIcon::init()
{
    mAddReminder = std::make_unique<QAction>(u"Add reminder..."_s);
    mExit = std::make_unique<QAction>(u"Exit"_s);
    mTray = std::make_unique<TTrayIcon>(mAddReminder.get(), mExit.get());
    loggedLines().clear();
    SetLogWriter(captureLog);
}

// The writer is detached first, then the tray is destroyed before the actions its menu lists.
void TestTrayIcon::cleanup()
{
    SetLogWriter(nullptr);
    mTray.reset();
    mAddReminder.reset();
    mExit.reset();
}

// Each row names an occasion, which the test maps to a factory call, and the complete balloon
// expected from it: title, text, icon, seconds and click target.
void TestTrayIcon::balloons_data()
{
    QTest::addColumn<QString>("occasion");
    QTest::addColumn<TBalloon>("expected");

    QTest::newRow("update installed")
        << u"update"_s
        << TBalloon{u"Information"_s, u"The program has been successfully updated"_s, TBalloonIcon::Information, 10, btNone};
    QTest::newRow("letters sent") << u"sent"_s
                                  << TBalloon{u"Information"_s, u"Message(s) has been sent"_s,
                                              TBalloonIcon::Information, 10, btNone};
    // Two letters queued, one failing: a warning titled "Information", the one failure line.
    QTest::newRow("one letter failed")
        << u"failed one"_s
        << TBalloon{u"Information"_s,
                    u"Failed to send some messages: \n\nanna@example.com: 550 Mailbox unavailable\n\nClick here to check the settings"_s,
                    TBalloonIcon::Warning, 20, btEmailSettings};
    // Two failures are joined by a single newline where the message has %s, and the message's CRLF
    // pairs become plain newlines. The spaces at the outer ends of the list are trimmed away.
    QTest::newRow("two letters failed")
        << u"failed two"_s
        << TBalloon{u"Information"_s,
                    u"Failed to send some messages: \n\nanna@example.com: 550 Mailbox unavailable\nbob@example.com: "
                    u"Connection refused\n\nClick here to check the settings"_s,
                    TBalloonIcon::Warning, 20, btEmailSettings};
    QTest::newRow("feedback sent") << u"feedback sent"_s
                                   << TBalloon{u"Information"_s, u"Thank you! Your message has been sent."_s,
                                               TBalloonIcon::Information, 10, btNone};
    QTest::newRow("feedback failed")
        << u"feedback failed"_s
        << TBalloon{u"Error"_s, u"Error sending the message. Click here to check the connection settings"_s,
                    TBalloonIcon::Error, 10, btConnectionSettings};
    // The number after "congratulation " is the result code passed to CongratulationBalloon; these
    // rows tie codes 1, 4 and 5 to their balloons.
    QTest::newRow("letters queued")
        << u"congratulation 1"_s
        << TBalloon{u"Information"_s, u"Letters queued"_s, TBalloonIcon::Information, 10, btNone};
    QTest::newRow("some letters queued")
        << u"congratulation 4"_s << TBalloon{u"Warning"_s, u"Some letters queued"_s, TBalloonIcon::Warning, 10, btNone};
    QTest::newRow("no greeting texts")
        << u"congratulation 5"_s << TBalloon{u"Warning"_s, u"No greeting text"_s, TBalloonIcon::Warning, 10, btNone};
    QTest::newRow("paused") << u"paused"_s
                            << TBalloon{u"Attention"_s, u"No new reminders will appear until you close the dialog"_s,
                                        TBalloonIcon::Warning, 10, btNone};
}

void TestTrayIcon::balloons()
{
    QFETCH(QString, occasion);
    QFETCH(TBalloon, expected);

    // The failure lines come as the project collects them, the whole trimmed.
    const QStringList oneFailure{u"anna@example.com: 550 Mailbox unavailable"_s};
    const QStringList twoFailures{u"  anna@example.com: 550 Mailbox unavailable"_s, u"bob@example.com: Connection refused  "_s};
    TBalloon balloon;
    // For "congratulation 4", mid(15) skips the 15 characters of "congratulation " and toInt gives
    // 4.
    if (occasion == u"update")
        balloon = UpdateSuccessfulBalloon();
    else if (occasion == u"sent")
        balloon = SendingFinishedBalloon({});
    else if (occasion == u"failed one")
        balloon = SendingFinishedBalloon(oneFailure);
    else if (occasion == u"failed two")
        balloon = SendingFinishedBalloon(twoFailures);
    else if (occasion == u"feedback sent")
        balloon = FeedbackSentBalloon();
    else if (occasion == u"feedback failed")
        balloon = FeedbackFailedBalloon(-1).value();
    else if (occasion.startsWith(u"congratulation "))
        balloon = CongratulationBalloon(occasion.mid(15).toInt()).value();
    else if (occasion == u"paused")
        balloon = PausedBalloon();
    else
        QFAIL("unknown occasion");

    // The fields are compared one at a time so that a failure names the field that differs; the
    // whole value is then compared through TBalloon's equality.
    QCOMPARE(balloon.Title, expected.Title);
    QCOMPARE(balloon.Text, expected.Text);
    QCOMPARE(balloon.Icon, expected.Icon);
    QCOMPARE(balloon.Seconds, expected.Seconds);
    QCOMPARE(balloon.Target, expected.Target);

    // Shown, it becomes the last balloon and its target the one a click opens.
    mTray->ShowBalloon(balloon);
    QCOMPARE(mTray->LastBalloon(), expected);
    QCOMPARE(mTray->ClickTarget(), expected.Target);
}

// For feedback, -3 gives no balloon while 3101, 404 and -1 (above) do. Every congratulation code
// listed gives none, -1 included. QVERIFY2 prints the code that failed.
void TestTrayIcon::noBalloonForCancelledOrDialogResults()
{
    QVERIFY(!FeedbackFailedBalloon(-3).has_value());
    QVERIFY(FeedbackFailedBalloon(3101).has_value());
    QVERIFY(FeedbackFailedBalloon(404).has_value());
    for (const int result : {0, 2, 3, 6, 7, 8, -1})
        QVERIFY2(!CongratulationBalloon(result).has_value(), qPrintable(QString::number(result)));
}

// With the DialogCaption keys blanked, BalloonCaption must still return the English word for each
// icon, and the feedback failure title must follow it.
void TestTrayIcon::captionsFallBackToEnglish()
{
    // A language without the caption messages.
    SetMessageLookup([](const QByteArray& key) {
        return key.endsWith("DialogCaption") ? QString() : englishTexts().value(key);
    });
    // Puts the full table back even if a QCOMPARE below returns early, so later tests keep their
    // English captions.
    const auto restore = qScopeGuard([] { SetMessageLookup([](const QByteArray& key) { return englishTexts().value(key); }); });
    QCOMPARE(BalloonCaption(TBalloonIcon::Information), u"Information"_s);
    QCOMPARE(BalloonCaption(TBalloonIcon::Warning), u"Warning"_s);
    QCOMPARE(BalloonCaption(TBalloonIcon::Error), u"Error"_s);
    QCOMPARE(FeedbackFailedBalloon(-1)->Title, u"Error"_s);

    // A language that has them.
    SetMessageLookup([](const QByteArray& key) {
        // Only the information caption is translated. A balloon listing a failure carries a
        // Warning icon, yet it still takes its title from that caption.
        return key == "msgInfoDialogCaption" ? u"Informationen"_s : englishTexts().value(key);
    });
    QCOMPARE(SendingFinishedBalloon({u"x"_s}).Title, u"Informationen"_s);
}

// Passes if MakeBalloon cuts an 80-character title to kBalloonTitleLimit characters and 400
// characters of text to kBalloonTextLimit, which the comparisons require to be below those
// lengths; CRLF becomes LF.
void TestTrayIcon::balloonLimits()
{
    const QString longTitle(80, u'T');
    const QString longText(400, u'x');
    const TBalloon balloon = MakeBalloon(longTitle, longText, TBalloonIcon::Error, 10, btNone);
    QCOMPARE(balloon.Title, QString(kBalloonTitleLimit, u'T'));
    QCOMPARE(balloon.Text, QString(kBalloonTextLimit, u'x'));
    QCOMPARE(MakeBalloon(u"t"_s, u"a\r\nb"_s, TBalloonIcon::Error, 10, btNone).Text, u"a\nb"_s);

    // Many failure lines are cut at the text limit, the title kept.
    QStringList failures;
    // Twenty lines of 44 or 45 characters each, roughly 900 characters in all, before the
    // message's own text is added.
    for (int i = 0; i < 20; ++i)
        failures.append(u"person%1@example.com: 550 Mailbox unavailable"_s.arg(i));
    const TBalloon failed = SendingFinishedBalloon(failures);
    QCOMPARE(failed.Text.size(), kBalloonTextLimit);
    // The first failure line survives the cut, so the text is cut at its end and its start is
    // kept.
    QVERIFY(failed.Text.contains(u"person0@example.com"_s));
    QCOMPARE(failed.Title, u"Information"_s);
}

void TestTrayIcon::todayHolidays_data()
{
    QTest::addColumn<QList<TParticipant>>("participants");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nobody") << QList<TParticipant>{} << QString();
    QTest::newRow("only other days") << QList<TParticipant>{{u"Birthday"_s, u"Anna"_s, 1}, {u"Easter"_s, u"Bob"_s, -1}}
                                     << QString();
    QTest::newRow("one") << QList<TParticipant>{{u"Birthday"_s, u"Anna"_s, 0}} << u"Birthday (Anna)"_s;
    // "Teachers' Day (Ann, Bob, Carla)" is 31 characters long.
    QTest::newRow("31 characters: the persons counted")
        << QList<TParticipant>{{u"Teachers' Day"_s, u"Ann, Bob, Carla"_s, 0}} << u"Teachers' Day (3 persons)"_s;
    // At 30 characters the names stay, while 31 (the row above) switches to a count of the
    // comma-separated names: 30 is the largest length shown keeping them.
    QTest::newRow("30 characters: the names")
        << QList<TParticipant>{{u"Teachers' Day"_s, u"Ann, Bob, Carl"_s, 0}} << u"Teachers' Day (Ann, Bob, Carl)"_s;
    // "Birthday (Alexandra Konstantinopolskaya)" is 40 characters, so the single name is counted,
    // in the singular.
    QTest::newRow("one long name") << QList<TParticipant>{{u"Birthday"_s, u"Alexandra Konstantinopolskaya"_s, 0}}
                                   << u"Birthday (1 person)"_s;
    // An empty Names gives the title alone, with no parentheses.
    QTest::newRow("no names: title alone") << QList<TParticipant>{{u"Women's Day"_s, QString(), 0}} << u"Women's Day"_s;
    QTest::newRow("names trimmed") << QList<TParticipant>{{u"Birthday"_s, u"  Anna  "_s, 0}} << u"Birthday (Anna)"_s;
    // 0.75 lands at 18:00 on the same date, and that still counts as today.
    QTest::newRow("a time on the day counts")
        << QList<TParticipant>{{u"Birthday"_s, u"Anna"_s, 0.75}} << u"Birthday (Anna)"_s;
    // Entries are joined by newlines in list order; the one two days ahead is dropped.
    QTest::newRow("in list order, other days left out")
        << QList<TParticipant>{{u"Women's Day"_s, QString(), 0},
                               {u"Birthday"_s, u"Bob"_s, 2},
                               {u"Birthday"_s, u"Anna"_s, 0}}
        << u"Women's Day\nBirthday (Anna)"_s;
}

// The same list goes through two routes. TodayHolidaysText gives the bare text. The hover balloon
// puts the no-holidays message in its place when that text is empty, and its click target is the
// nearest holidays.
void TestTrayIcon::todayHolidays()
{
    QFETCH(QList<TParticipant>, participants);
    QFETCH(QString, expected);

    THoliminderList list;
    fill(list, participants);
    QCOMPARE(TodayHolidaysText(list, kToday), expected);

    const TBalloon balloon = HoverBalloon(false, list, kToday);
    QCOMPARE(balloon.Title, u"Today's holidays:"_s);
    QCOMPARE(balloon.Text, expected.isEmpty() ? u"<No holidays today>"_s : expected);
    QCOMPARE(balloon.Icon, TBalloonIcon::Information);
    QCOMPARE(balloon.Seconds, 10);
    QCOMPARE(balloon.Target, btNearestHolidays);
}

// Even with a holiday today, the paused state gives exactly the paused balloon, and a click on it
// opens nothing.
void TestTrayIcon::hoverBalloonWhilePaused()
{
    THoliminderList list;
    fill(list, {{u"Birthday"_s, u"Anna"_s, 0}});
    QCOMPARE(HoverBalloon(true, list, kToday), PausedBalloon());
    QCOMPARE(HoverBalloon(true, list, kToday).Target, btNone);
}

void TestTrayIcon::menu()
{
    QMenu* menu = mTray->Menu();
    QCOMPARE(menu->objectName(), u"pmTrayIcon"_s);
    const QList<QAction*> items = menu->actions();
    // Four entries: the tray's restore action, the owner's add action, a separator and the owner's
    // exit action.
    QCOMPARE(items.size(), 4);
    QCOMPARE(items[0], mTray->RestoreAction());
    QCOMPARE(items[0]->text(), u"Restore Pelora"_s);
    QCOMPARE(menu->defaultAction(), items[0]);
    QVERIFY(!items[0]->icon().isNull());
    QCOMPARE(items[1], mAddReminder.get());
    QVERIFY(items[2]->isSeparator());
    QCOMPARE(items[3], mExit.get());

    // restoreRequested is counted both from the restore action and from activations of the icon.
    QSignalSpy restore(mTray.get(), &TTrayIcon::restoreRequested);
    mTray->RestoreAction()->trigger();
    QCOMPARE(restore.size(), 1);
    // A click or a double click on the icon brings the window back; the menu and the middle
    // button do not.
    emit mTray->SystemTrayIcon()->activated(QSystemTrayIcon::Context);
    emit mTray->SystemTrayIcon()->activated(QSystemTrayIcon::MiddleClick);
    // Still 1: neither the context activation nor the middle-button activation restored the
    // window.
    QCOMPARE(restore.size(), 1);
    emit mTray->SystemTrayIcon()->activated(QSystemTrayIcon::DoubleClick);
    emit mTray->SystemTrayIcon()->activated(QSystemTrayIcon::Trigger);
    // 3 = 1 from the restore action + 1 from the double click + 1 from the trigger.
    QCOMPARE(restore.size(), 3);
    // The shared actions stay the owner's.
    QSignalSpy exit(mExit.get(), &QAction::triggered);
    // Exit fires on the test's own action, and restore stays at 3.
    items[3]->trigger();
    QCOMPARE(exit.size(), 1);
    QCOMPARE(restore.size(), 3);
}

// IconIndex keeps whatever index it was given, even one past the list, while the picture shown
// stays the same.
void TestTrayIcon::trayPictures()
{
    QCOMPARE(mTray->IconIndex(), 0);
    QVERIFY(!mTray->SystemTrayIcon()->icon().isNull());
    // This 16x16 snapshot is the reference every later index is compared against.
    const QImage normal = mTray->SystemTrayIcon()->icon().pixmap(16, 16).toImage();

    // The list holds one picture: the paused index, and any past it, show that one.
    mTray->ShowTrayIcon(1);
    QCOMPARE(mTray->IconIndex(), 1);
    QCOMPARE(mTray->SystemTrayIcon()->icon().pixmap(16, 16).toImage(), normal);
    mTray->ShowTrayIcon(7);
    QCOMPARE(mTray->IconIndex(), 7);
    QCOMPARE(mTray->SystemTrayIcon()->icon().pixmap(16, 16).toImage(), normal);
    mTray->ShowTrayIcon(0);
    QCOMPARE(mTray->IconIndex(), 0);
    QCOMPARE(mTray->SystemTrayIcon()->icon().pixmap(16, 16).toImage(), normal);

    // The list's count has to equal kTrayIconCount, at 16x16 pixels.
    const TImageList list = TrayIcons();
    QCOMPARE(list.Count(), kTrayIconCount);
    QCOMPARE(list.Size(), QSize(16, 16));
    QVERIFY(!list.Image(0).isNull());
}

void TestTrayIcon::fallbackWithoutNotificationArea()
{
    // Offscreen there is no notification area: closing to it must minimise instead.
    QVERIFY(!TTrayIcon::IsAvailable());
    // With no notification area, hiding to the tray is refused, and no balloon has been routed
    // yet.
    QVERIFY(!mTray->CanHideToTray());
    QCOMPARE(mTray->LastRoute(), TBalloonRoute::None);

    // No session bus either: the balloon becomes a log line at once.
    mTray->ShowBalloon(SendingFinishedBalloon({u"anna@example.com: 550"_s, u"bob@example.com: 421"_s}));
    QCOMPARE(mTray->LastRoute(), TBalloonRoute::Log);
    // Exactly one log line for one balloon.
    QCOMPARE(loggedLines().size(), 1);
    // Only the start of the text: it may quote the user's own data.
    QCOMPARE(loggedLines().constFirst(),
             u"Balloon: Information: Failed to send some messages:   anna@example.com: 550 bob@ex..."_s);
    // The click target is set all the same.
    QCOMPARE(mTray->ClickTarget(), btEmailSettings);
}

void TestTrayIcon::hoverTimerOnlyWhilePointerOnIcon()
{
    // Idle: nothing runs.
    QVERIFY(!mTray->isHoverTimerActive());
    QVERIFY(!mTray->isProbeActive());

    // Entering starts both the hover timer and the probe that watches where the pointer is.
    mTray->PointerEntered();
    QVERIFY(mTray->IsPointerOver());
    QVERIFY(mTray->isHoverTimerActive());
    QVERIFY(mTray->isProbeActive());

    // Leaving before 1500 ms shows nothing and stops both timers.
    mTray->PointerLeft();
    QVERIFY(!mTray->isHoverTimerActive());
    QVERIFY(!mTray->isProbeActive());
    QCOMPARE(mTray->LastRoute(), TBalloonRoute::None);

    // Opening the menu counts as leaving.
    mTray->PointerEntered();
    // Emitting aboutToShow directly does what opening the menu would do.
    emit mTray->Menu()->aboutToShow();
    QVERIFY(!mTray->IsPointerOver());
    QVERIFY(!mTray->isHoverTimerActive());
    QVERIFY(!mTray->isProbeActive());
    QCOMPARE(mTray->LastRoute(), TBalloonRoute::None);

    // TimerBaloon fires once and stops itself.
    mTray->PointerEntered();
    // Calling HoverTimeout directly runs what the timer would run when it fires; with no project
    // set, the balloon reports no holidays.
    mTray->HoverTimeout();
    QVERIFY(!mTray->isHoverTimerActive());
    QCOMPARE(mTray->LastBalloon().Text, u"<No holidays today>"_s);

    // Where the platform reports no icon geometry the watch ends at its first look.
    QVERIFY(mTray->SystemTrayIcon()->geometry().isEmpty());
    // QTRY keeps processing events for up to 5000 ms, which lets the probe fire; when it does, the
    // pointer counts as gone.
    QTRY_VERIFY_WITH_TIMEOUT(!mTray->isProbeActive(), 5000);
    QVERIFY(!mTray->IsPointerOver());
}

// The project lives in a temporary folder, is read-only and has no timer of its own, so only the
// hover path shows balloons.
void TestTrayIcon::hoverShowsProjectHolidays()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    TProjectOptions options;
    options.StartTimer = false;
    options.ReadOnly = true;
    TProject project(TProjectPaths::InFolders(folder.path() + u'/', folder.path() + u'/'), options);
    fill(project.Holiminders, {{u"Birthday"_s, u"Anna"_s, 0}, {u"Teachers' Day"_s, u"Ann, Bob, Carla"_s, 0}});
    // Once attached, the hover balloon takes its holidays from the project's list.
    mTray->SetProject(&project);

    mTray->PointerEntered();
    mTray->HoverTimeout();
    QCOMPARE(mTray->LastBalloon().Title, u"Today's holidays:"_s);
    // The second entry is 31 characters long, so its names are counted, as in todayHolidays.
    QCOMPARE(mTray->LastBalloon().Text, u"Birthday (Anna)\nTeachers' Day (3 persons)"_s);
    QCOMPARE(mTray->ClickTarget(), btNearestHolidays);
    // Leaving stops both timers before the next enter.
    mTray->PointerLeft();

    // While a dialog pauses the notifications.
    project.SetPaused(true);
    mTray->PointerEntered();
    mTray->HoverTimeout();
    QCOMPARE(mTray->LastBalloon(), PausedBalloon());
    QCOMPARE(mTray->ClickTarget(), btNone);
    // Detached before the local project goes out of scope, while the tray itself lives on until
    // cleanup.
    mTray->SetProject(nullptr);
}

void TestTrayIcon::balloonClickOpensTarget_data()
{
    QTest::addColumn<int>("target");
    // The page is the argument preferencesRequested carries; -1 means no such signal is expected.
    QTest::addColumn<int>("page");     // -1: no preferences
    QTest::addColumn<bool>("holidays"); // the nearest holidays page

    QTest::newRow("none") << int(btNone) << -1 << false;
    QTest::newRow("connection settings") << int(btConnectionSettings) << 1 << false;
    QTest::newRow("nearest holidays") << int(btNearestHolidays) << -1 << true;
    QTest::newRow("e-mail settings") << int(btEmailSettings) << 3 << false;
}

// Emitting messageClicked, as the platform does on a click, opens whatever the last balloon
// targets.
void TestTrayIcon::balloonClickOpensTarget()
{
    QFETCH(int, target);
    QFETCH(int, page);
    QFETCH(bool, holidays);

    QSignalSpy preferences(mTray.get(), &TTrayIcon::preferencesRequested);
    QSignalSpy nearest(mTray.get(), &TTrayIcon::nearestHolidaysRequested);
    mTray->ShowBalloon(MakeBalloon(u"t"_s, u"x"_s, TBalloonIcon::Information, 10, TBalloonTarget(target)));
    emit mTray->SystemTrayIcon()->messageClicked();
    QCOMPARE(preferences.size(), page < 0 ? 0 : 1);
    if (page >= 0)
        QCOMPARE(preferences.constFirst().constFirst().toInt(), page);
    QCOMPARE(nearest.size(), holidays ? 1 : 0);

    // While the program ends a click does nothing.
    mTray->SetExiting(true);
    mTray->BalloonClicked();
    QCOMPARE(preferences.size(), page < 0 ? 0 : 1);
    QCOMPARE(nearest.size(), holidays ? 1 : 0);
}

QTEST_MAIN(TestTrayIcon)
#include "testTrayIcon.moc"
