/*
 * Builds the program's notification-area icon and the balloons it reports with. Free functions
 * turn each occasion into a TBalloon through MakeBalloon, which cuts title and text to the limits.
 * TTrayIcon sends every balloon through queueBalloon: present shows one and starts mBalloonHold
 * for the read time, and showNextBalloon drains mPending once that hold ends, so balloons follow
 * each other instead of replacing one another. A balloon goes to the tray's own message when the
 * platform supports one, else to the desktop notifier, whose failure turns the route into Log and
 * releases the queue. Enter and leave events, caught by an application-wide event filter and a
 * polling probe, drive the hover balloon of today's holidays.
 */
#include "ui/unitTrayIcon.h"

#include "app/unitMessages.h"
#include "app/unitNotifications.h"
#include "app/unitProject.h"
#include "infra/unitLog.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitDesktopNotifier.h"
#include "ui/unitImages.h"
#include "ui/unitTaskBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A line of today's holidays longer than this shows the number of persons instead of the names.
constexpr int kHolidayLineLimit = 30;

// Error becomes the tray's Critical icon; Information and any other value become Information.
QSystemTrayIcon::MessageIcon trayIconOf(TBalloonIcon icon)
{
    switch (icon) {
    case TBalloonIcon::Warning:
        return QSystemTrayIcon::Warning;
    case TBalloonIcon::Error:
        return QSystemTrayIcon::Critical;
    case TBalloonIcon::Information:
        break;
    }
    return QSystemTrayIcon::Information;
}

// Names are trimmed only for the emptiness test. Title "Birthday" with names "Ann, Bob" gives
// "Birthday (Ann, Bob)", 19 characters, kept; past 30 characters the names give way to a count of
// commas plus one, so "A, B, C" counts 3.
QString holidayLine(const THoliminder& participant)
{
    const QString names = participant.Names.trimmed();
    if (names.isEmpty())
        return participant.Title;
    const QString line = participant.Title + u" ("_s + names + u')';
    if (line.size() <= kHolidayLineLimit)
        return line;
    return participant.Title + u" ("_s + PersonCountText(static_cast<int>(participant.Names.count(u',')) + 1) + u')';
}

} // namespace

TBalloon MakeBalloon(const QString& title, const QString& text, TBalloonIcon icon, qint32 seconds,
                     TBalloonTarget target)
{
    QString plainText = text;
    // CRLF pairs are joined before the cut, so a pair is never split and counts as one character;
    // a lone CR stays.
    plainText.replace(u"\r\n"_s, u"\n"_s);
    return TBalloon{title.left(kBalloonTitleLimit), plainText.left(kBalloonTextLimit), icon, seconds, target};
}

QString BalloonCaption(TBalloonIcon icon)
{
    switch (icon) {
    case TBalloonIcon::Warning:
        return DialogKindCaption(dkWarning);
    case TBalloonIcon::Error:
        return DialogKindCaption(dkError);
    case TBalloonIcon::Information:
        break;
    }
    return DialogKindCaption(dkInformation);
}

TBalloon UpdateSuccessfulBalloon()
{
    return MakeBalloon(BalloonCaption(TBalloonIcon::Information), LoadMessage("msgUpdateSuccessful"_ba),
                       TBalloonIcon::Information, 10, btNone);
}

TBalloon SendingFinishedBalloon(const QStringList& failures)
{
    if (failures.isEmpty())
        return MakeBalloon(BalloonCaption(TBalloonIcon::Information), LoadMessage("msgSMTPComplete"_ba),
                           TBalloonIcon::Information, 10, btNone);
    // Every %s in the message receives the failure lines, joined by newlines and trimmed.
    QString text = LoadMessage("mgsSMTPFailed"_ba);
    text.replace(u"%s"_s, failures.join(u'\n').trimmed());
    // The title stays "Information" even though the icon warns.
    return MakeBalloon(BalloonCaption(TBalloonIcon::Information), text, TBalloonIcon::Warning, 20, btEmailSettings);
}

TBalloon FeedbackSentBalloon()
{
    return MakeBalloon(BalloonCaption(TBalloonIcon::Information), LoadMessage("msgFeedbackComplete"_ba),
                       TBalloonIcon::Information, 10, btNone);
}

std::optional<TBalloon> FeedbackFailedBalloon(qint32 errorCode)
{
    if (errorCode == -3)
        return std::nullopt;
    return MakeBalloon(BalloonCaption(TBalloonIcon::Error), LoadMessage("msgFeedbackFailed"_ba), TBalloonIcon::Error,
                       10, btConnectionSettings);
}

std::optional<TBalloon> CongratulationBalloon(int result)
{
    switch (result) {
    case 1:
        return MakeBalloon(BalloonCaption(TBalloonIcon::Information), LoadMessage("msgGreetingsQueued"_ba),
                           TBalloonIcon::Information, 10, btNone);
    case 4:
        return MakeBalloon(BalloonCaption(TBalloonIcon::Warning), LoadMessage("msgPartiallyQueued"_ba),
                           TBalloonIcon::Warning, 10, btNone);
    case 5:
        return MakeBalloon(BalloonCaption(TBalloonIcon::Warning), LoadMessage("msgNoTextSpecified"_ba),
                           TBalloonIcon::Warning, 10, btNone);
    default:
        return std::nullopt;
    }
}

TBalloon PausedBalloon()
{
    return MakeBalloon(LoadMessage("msgAttention"_ba), LoadMessage("msgDisableNotifics"_ba), TBalloonIcon::Warning, 10,
                       btNone);
}

QString TodayHolidaysText(const THoliminderList& participants, TDateTime today)
{
    // Both sides are reduced to a date, so a participant's time of day does not matter.
    const TDateTime day = DateTime::DateOf(today);
    QStringList lines;
    for (int i = 0; i < participants.Count(); ++i) {
        const THoliminder* participant = participants.Item(i);
        // Null entries in the list are skipped.
        if (participant && DateTime::DateOf(participant->Date) == day)
            lines.append(holidayLine(*participant));
    }
    // Trimming also removes blank lines at the ends, so entries that give blank lines still leave
    // the text empty for the caller's test.
    return lines.join(u'\n').trimmed();
}

TBalloon HoverBalloon(bool paused, const THoliminderList& participants, TDateTime today)
{
    if (paused)
        return PausedBalloon();
    QString text = TodayHolidaysText(participants, today);
    // Nobody celebrates today: the hover balloon says so instead of staying blank.
    if (text.isEmpty())
        text = LoadMessage("msgNothingCelebrarte"_ba);
    return MakeBalloon(LoadMessage("msgTodayCelebrate"_ba), text, TBalloonIcon::Information, 10, btNearestHolidays);
}

TTrayIcon::TTrayIcon(QAction* addReminder, QAction* exitAction, QObject* parent)
    : QObject(parent), mTray(new QSystemTrayIcon(this)), mMenu(new QMenu()),
      mRestore(new QAction(ActionIcon(u"window_up_24"_s), u"Restore Pelora"_s, mMenu))
{
    mMenu->setObjectName(u"pmTrayIcon"_s);
    mRestore->setObjectName(u"mnRestore"_s);
    mMenu->addAction(mRestore);
    mMenu->setDefaultAction(mRestore);
    if (addReminder)
        mMenu->addAction(addReminder);
    mMenu->addSeparator();
    if (exitAction)
        mMenu->addAction(exitAction);

    mTray->setContextMenu(mMenu);
    mTray->setToolTip(u"Pelora"_s);
    mTray->setIcon(TrayIcon(mIconIndex));

    mHoverTimer.setSingleShot(true);
    mHoverTimer.setInterval(kHoverDelay);
    // The probe repeats every interval until stopped, unlike the single-shot hover timer.
    mProbe.setInterval(kProbeInterval);
    connect(&mHoverTimer, &QTimer::timeout, this, &TTrayIcon::HoverTimeout);
    connect(&mProbe, &QTimer::timeout, this, &TTrayIcon::probe);
    mBalloonHold.setSingleShot(true);
    connect(&mBalloonHold, &QTimer::timeout, this, &TTrayIcon::showNextBalloon);
    connect(mRestore, &QAction::triggered, this, &TTrayIcon::restoreRequested);
    connect(mMenu, &QMenu::aboutToShow, this, &TTrayIcon::PointerLeft);
    connect(mTray, &QSystemTrayIcon::messageClicked, this, &TTrayIcon::BalloonClicked);
    // Double-click and single click (Trigger) both ask for the main window.
    connect(mTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Panels that speak the StatusNotifier protocol report a single click only.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            emit restoreRequested();
    });

    // Installed before any balloon can be presented, since present falls back to mNotifier when
    // the tray has no messages.
    SetDesktopNotifier(new TDesktopNotifier());

    // On X11 the icon is shown also while no area runs: Qt hands it to one that starts later.
    if (IsAvailable() || QGuiApplication::platformName() == u"xcb")
        mTray->show();
    // An icon that is a window of ours gets the pointer's enter and leave events.
    QCoreApplication::instance()->installEventFilter(this);
    // Where no work area is published, the icon tells the pop-up where the panel is.
    TaskBar().TrayIconGeometry = [this] { return mTray->isVisible() ? mTray->geometry() : QRect(); };
}

TTrayIcon::~TTrayIcon()
{
    // Cleared first so the task bar cannot call into an icon being destroyed.
    TaskBar().TrayIconGeometry = nullptr;
    QCoreApplication::instance()->removeEventFilter(this);
    // mTray and the notifier are children of this object and go with it; the parentless menu must
    // be freed by hand.
    delete mMenu;
}

bool TTrayIcon::IsAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayIcon::SetDesktopNotifier(TDesktopNotifier* notifier)
{
    // Deleting the old notifier also drops its connections; the new one becomes a child, so it
    // dies with this object.
    delete mNotifier;
    mNotifier = notifier;
    mNotifier->setParent(this);
    connect(mNotifier, &TDesktopNotifier::clicked, this, &TTrayIcon::BalloonClicked);
    connect(mNotifier, &TDesktopNotifier::failed, this, [this](const TBalloon& balloon) { desktopFailed(balloon); });
}

void TTrayIcon::ShowTrayIcon(int index)
{
    // An index past the list's one picture shows that picture; the hover balloon is what
    // tells the paused state apart.
    mIconIndex = std::max(index, 0);
    mTray->setIcon(TrayIcon(mIconIndex));
}

void TTrayIcon::ShowBalloon(const TBalloon& balloon)
{
    // A report is never a hover balloon, so the pointer leaving does not drop it.
    queueBalloon(balloon, false);
}

void TTrayIcon::queueBalloon(const TBalloon& balloon, bool hover)
{
    // A balloon replaces the one before at once on every route: the newer waits instead.
    if (mBalloonHold.isActive() || !mPending.isEmpty()) {
        // Compared with the newest balloon waiting, or the one on screen when nothing waits, so
        // only an immediate repeat is dropped; with no hold and no queue even a repeat shows
        // again.
        const TBalloon& last = mPending.isEmpty() ? mLastBalloon : mPending.constLast().Balloon;
        if (balloon == last)
            return;
    }
    mPending.append({balloon, hover});
    // Nothing is being read: the balloon shows at once.
    if (!mBalloonHold.isActive())
        showNextBalloon();
}

void TTrayIcon::showNextBalloon()
{
    // Stopped first so a direct call, after a failure or the pointer leaving, cuts the current
    // hold short.
    mBalloonHold.stop();
    // A presentation that starts no hold lets the next balloon follow at once, so with a read time
    // of 0 the whole queue is shown in one pass.
    while (!mBalloonHold.isActive() && !mPending.isEmpty())
        present(mPending.takeFirst());
}

void TTrayIcon::present(const TQueuedBalloon& next)
{
    const TBalloon& balloon = next.Balloon;
    mLastBalloon = balloon;
    mClickTarget = balloon.Target;
    mHoverShown = next.Hover;
    // The shorter of the read time and the balloon's own life: 5000 ms against 10 seconds gives
    // 5000 ms; zero or less starts no hold.
    const int readTime = std::min(mReadTime, balloon.Seconds * 1000);
    if (readTime > 0)
        mBalloonHold.start(readTime);
    // The tray's own balloon is used only when a notification area runs and supports messages; a
    // hidden icon is shown first.
    if (IsAvailable() && QSystemTrayIcon::supportsMessages()) {
        if (!mTray->isVisible())
            mTray->show();
        mTray->showMessage(balloon.Title, balloon.Text, trayIconOf(balloon.Icon), balloon.Seconds * 1000);
        mLastRoute = TBalloonRoute::Tray;
        return;
    }
    showOnDesktop(balloon);
}

void TTrayIcon::showOnDesktop(const TBalloon& balloon)
{
    // The notifier answers later; a failure, even one it knows at once, turns this into Log.
    mLastRoute = TBalloonRoute::Desktop;
    // The route is set before Notify, so a failure reported during the call already finds Desktop
    // and can turn it into Log.
    mNotifier->Notify(balloon);
}

void TTrayIcon::desktopFailed(const TBalloon& balloon)
{
    QString text = balloon.Text;
    text.replace(u'\n', u' ');
    // Only the start of it: a notification may quote the user's own texts.
    constexpr int kLoggedLength = 60;
    // A 100-character text logs its first 60 characters followed by "...".
    if (text.size() > kLoggedLength) text = text.left(kLoggedLength) + u"..."_s;
    LogMessage(u"Balloon: "_s + balloon.Title + u": "_s + text);
    // An older balloon that failed late does not speak for the one shown since.
    if (mLastRoute == TBalloonRoute::Desktop && balloon == mLastBalloon) {
        mLastRoute = TBalloonRoute::Log;
        // Nothing is on screen to read: the next one need not wait.
        showNextBalloon();
    }
}

void TTrayIcon::PointerEntered()
{
    // Repeated Enter events while the pointer is already over the icon do not restart the hover
    // delay.
    if (mPointerOver)
        return;
    mPointerOver = true;
    mHoverTimer.start();
    mProbe.start();
}

void TTrayIcon::PointerLeft()
{
    const bool wasOver = mPointerOver;
    mPointerOver = false;
    mHoverTimer.stop();
    mProbe.stop();
    // A leave without an earlier enter stops the timers but touches neither the queue nor the
    // balloon.
    if (!wasOver)
        return;
    // Hover balloons still waiting are dropped; queued reports stay.
    mPending.removeIf([](const TQueuedBalloon& queued) { return queued.Hover; });
    // The hover balloon goes with the pointer; a report shown meanwhile stays to be read.
    if (mHoverShown) {
        hideBalloon();
        mHoverShown = false;
        // The hidden balloon no longer needs reading, so whatever waits may show at once.
        showNextBalloon();
    }
}

void TTrayIcon::HoverTimeout()
{
    mHoverTimer.stop();
    // Without a project: not paused and an empty list, which gives the nothing-to-celebrate text.
    const bool paused = mProject && mProject->Paused;
    static const THoliminderList kNobody;
    queueBalloon(HoverBalloon(paused, mProject ? mProject->Holiminders : kNobody, Clock::Today()), true);
}

void TTrayIcon::BalloonClicked()
{
    if (mExiting)
        return;
    // mClickTarget belongs to the most recently presented balloon, set in present.
    switch (mClickTarget) {
    case btConnectionSettings:
        emit preferencesRequested(1);
        break;
    case btNearestHolidays:
        emit nearestHolidaysRequested();
        break;
    case btEmailSettings:
        emit preferencesRequested(3);
        break;
    case btNone:
        break;
    }
}

void TTrayIcon::probe()
{
    // Polled every 250 ms while the pointer is over the icon: an icon that is not one of the
    // program's windows sends no Leave, and an empty geometry or a cursor outside it counts as
    // leaving.
    const QRect icon = mTray->geometry();
    if (icon.isEmpty() || !icon.contains(QCursor::pos()))
        PointerLeft();
}

void TTrayIcon::hideBalloon()
{
    // Only a balloon the program draws itself (an icon with a geometry) can be taken back; an
    // empty message does that. A desktop notification goes away on its own.
    if (mLastRoute == TBalloonRoute::Tray && !mTray->geometry().isEmpty())
        mTray->showMessage(QString(), QString(), QSystemTrayIcon::NoIcon, 0);
}

bool TTrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Enter || type == QEvent::Leave) && watched->isWidgetType()) {
        const auto* widget = static_cast<QWidget*>(watched);
        const QRect icon = mTray->geometry();
        // A top-level widget whose global rectangle equals the icon's geometry exactly is taken
        // for the icon's own window.
        if (widget->isWindow() && !icon.isEmpty() && QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()) == icon) {
            if (type == QEvent::Enter)
                PointerEntered();
            else
                PointerLeft();
        }
    }
    // Events are only watched, never consumed: they go on to their targets.
    return QObject::eventFilter(watched, event);
}

void TTrayIcon::SetToolTip(const QString& text)
{
    mTray->setToolTip(text);
}

QString TTrayIcon::ToolTip() const
{
    return mTray->toolTip();
}
