#pragma once
// The program's icon in the desktop's notification area: its menu, its picture, the balloons
// that report the outcome of background work, and the balloon of today's holidays when the
// pointer rests on the icon. Where no notification area runs, balloons become
// desktop notifications (or log lines), and closing the main window asks whether to quit
// instead of hiding it there (or minimises it).

#include "model/unitHoliminder.h"
#include "platform/platformDateTime.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class TDesktopNotifier;
class TProject;

// What a click on the balloon opens.
enum TBalloonTarget : qint32 {
    btNone = 0,
    btConnectionSettings = 1, // the preferences on their "Internet" page
    btNearestHolidays = 2,    // the main window's "Nearest Holidays" page
    btEmailSettings = 3,      // the preferences on their "E-mail" page
};

enum class TBalloonIcon { Information, Warning, Error };

inline constexpr int kBalloonTitleLimit = 63;
inline constexpr int kBalloonTextLimit = 255;

struct TBalloon {
    QString Title;
    QString Text;
    TBalloonIcon Icon = TBalloonIcon::Information;
    qint32 Seconds = 10;
    TBalloonTarget Target = btNone;

    bool operator==(const TBalloon&) const = default;
};

// A balloon with its title and text cut to the limits a notification area takes, and Windows line
// breaks made plain.
TBalloon MakeBalloon(const QString& title, const QString& text, TBalloonIcon icon, qint32 seconds,
                     TBalloonTarget target);
// The message dialogs' caption of a kind: "msgInfoDialogCaption", "msgWarningDialogCaption" or
// "msgErrorDialogCaption", else "Information", "Warning" or "Error".
QString BalloonCaption(TBalloonIcon icon);

// The balloons of the program, each as its occasion asks.
TBalloon UpdateSuccessfulBalloon();
// Congratulation sending ended: success, or the failure lines (the project's SendFailures).
TBalloon SendingFinishedBalloon(const QStringList& failures);
TBalloon FeedbackSentBalloon();
// Feedback sending failed; nothing when the user cancelled it (code -3).
std::optional<TBalloon> FeedbackFailedBalloon(qint32 errorCode);
// The congratulation dialog's result: 1 queued, 4 partly queued, 5 no greeting texts; nothing
// for the results that show a dialog or nothing at all.
std::optional<TBalloon> CongratulationBalloon(int result);
// The pointer rests on the icon while notifications are paused.
TBalloon PausedBalloon();
// One line per holiday participant of today, in list order: the title and the names in
// parentheses, or the number of persons when that line would be longer than 30 characters.
// Empty when nobody celebrates today.
QString TodayHolidaysText(const THoliminderList& participants, TDateTime today);
// The pointer rests on the icon: the paused balloon, else today's holidays.
TBalloon HoverBalloon(bool paused, const THoliminderList& participants, TDateTime today);

// Where the last balloon went.
enum class TBalloonRoute { None, Tray, Desktop, Log };

class TTrayIcon : public QObject {
    Q_OBJECT

public:
    // TimerBaloon: how long the pointer rests on the icon before the balloon shows.
    static constexpr int kHoverDelay = 1500;
    // While the pointer is on the icon, how often it is looked for.
    static constexpr int kProbeInterval = 250;

    // The menu runs addReminder and exitAction, the main window's own actions (not owned).
    TTrayIcon(QAction* addReminder, QAction* exitAction, QObject* parent = nullptr);
    ~TTrayIcon() override;
    TTrayIcon(const TTrayIcon&) = delete;
    TTrayIcon& operator=(const TTrayIcon&) = delete;

    // A notification area runs; without one the window cannot hide in it: it quits or minimises.
    static bool IsAvailable();
    bool CanHideToTray() const { return IsAvailable(); }

    // The project's tray icon index: 0 normal, 1 paused. The list holds one picture and an index
    // past the last shows the last, so both look the same.
    void ShowTrayIcon(int index);
    int IconIndex() const { return mIconIndex; }

    // How long (ms) a balloon stays before the next may take its place: long enough to read it.
    static constexpr int kBalloonReadTime = 5000;

    // Shows a balloon and makes its target the one a click opens. While the balloon before it
    // has not been up for the read time (or its own time, when shorter), it waits its turn; the
    // same balloon twice in a row shows once. A balloon that went to the log holds nothing up.
    void ShowBalloon(const TBalloon& balloon);
    int PendingBalloons() const { return int(mPending.size()); }
    // Tests: another read time.
    void SetBalloonReadTime(int milliseconds) { mReadTime = milliseconds; }
    const TBalloon& LastBalloon() const { return mLastBalloon; }
    TBalloonRoute LastRoute() const { return mLastRoute; }
    TBalloonTarget ClickTarget() const { return mClickTarget; }
    // Where balloons go without a notification area: the session bus's notifier unless another
    // (not null) is set; the tray icon owns it and frees the one it had.
    TDesktopNotifier* DesktopNotifier() const { return mNotifier; }
    void SetDesktopNotifier(TDesktopNotifier* notifier);

    // The project the hover balloon reads (Paused, Holiminders); not owned, may be null.
    void SetProject(const TProject* project) { mProject = project; }
    // Once the program is ending, balloon clicks do nothing.
    void SetExiting(bool exiting) { mExiting = exiting; }

    // The text shown while the pointer rests on the icon.
    void SetToolTip(const QString& text);
    QString ToolTip() const;
    // pmTrayIcon and its "Restore Pelora" item.
    QMenu* Menu() const { return mMenu; }
    QAction* RestoreAction() const { return mRestore; }
    QSystemTrayIcon* SystemTrayIcon() const { return mTray; }

    // The pointer came onto the icon: TimerBaloon starts, and the pointer is watched until it
    // leaves. Leaving, or opening the menu, stops both and hides the balloon.
    void PointerEntered();
    void PointerLeft();
    bool IsPointerOver() const { return mPointerOver; }
    bool isHoverTimerActive() const { return mHoverTimer.isActive(); }
    bool isProbeActive() const { return mProbe.isActive(); }
    // TimerBaloon fired: the hover balloon.
    void HoverTimeout();
    // A click on the last balloon.
    void BalloonClicked();

signals:
    // A double-click on the icon or "Restore Pelora".
    void restoreRequested();
    // A balloon click: the preferences dialog on page (1 Internet, 3 E-mail).
    void preferencesRequested(int page);
    // A balloon click: the "Nearest Holidays" page.
    void nearestHolidaysRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TQueuedBalloon {
        TBalloon Balloon;
        bool Hover = false; // the hover balloon: gone when the pointer leaves before it shows
    };

    void queueBalloon(const TBalloon& balloon, bool hover);
    void present(const TQueuedBalloon& next);
    void showNextBalloon();
    void probe();
    void hideBalloon();
    void showOnDesktop(const TBalloon& balloon);
    void desktopFailed(const TBalloon& balloon);

    QSystemTrayIcon* mTray = nullptr;
    QMenu* mMenu = nullptr;
    QAction* mRestore = nullptr;
    QTimer mHoverTimer; // TimerBaloon
    QTimer mProbe;
    QTimer mBalloonHold; // runs while the balloon on screen is being read
    QList<TQueuedBalloon> mPending;
    int mReadTime = kBalloonReadTime;
    bool mHoverShown = false;
    TDesktopNotifier* mNotifier = nullptr;
    const TProject* mProject = nullptr;
    int mIconIndex = 0;
    bool mPointerOver = false;
    bool mExiting = false;
    TBalloon mLastBalloon;
    TBalloonRoute mLastRoute = TBalloonRoute::None;
    TBalloonTarget mClickTarget = btNone;
};
