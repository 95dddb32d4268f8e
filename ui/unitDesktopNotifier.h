#pragma once
// Balloons as desktop notifications, for desktops without a notification area: talks to the
// freedesktop notification service on the session bus without waiting for it, keeps one
// notification on screen (each balloon replaces the last) and reports clicks and failures.

#include "ui/unitTrayIcon.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

class QDBusPendingCallWatcher;
class TNotificationSignals;

// The arguments of the service's Notify call for a balloon: app name, replacesId, icon, summary,
// body (escaped when the service reads markup), the "default" action only for a balloon with a
// click target, urgency hint (critical for errors), expire timeout.
QVariantList NotificationArguments(const TBalloon& balloon, quint32 replacesId, bool bodyMarkup);

class TDesktopNotifier : public QObject {
    Q_OBJECT

public:
    // The session bus, connected on the first notification.
    explicit TDesktopNotifier(QObject* parent = nullptr);
    // A bus of the caller's (a private one in tests).
    explicit TDesktopNotifier(const QDBusConnection& connection, QObject* parent = nullptr);
    ~TDesktopNotifier() override;
    TDesktopNotifier(const TDesktopNotifier&) = delete;
    TDesktopNotifier& operator=(const TDesktopNotifier&) = delete;

    // Hands the balloon to the service and returns at once. While an earlier call waits for its
    // answer only the newest balloon is kept; it goes out, replacing that one, when the answer
    // comes. Without a bus, failed is emitted before this returns.
    void Notify(const TBalloon& balloon);
    // The service's id of the notification on screen; 0 when none is (or it was closed).
    quint32 CurrentId() const { return mCurrentId; }

signals:
    // The notification on screen was clicked.
    void clicked();
    // The balloon was not shown: no bus, no notification service, or an error answer.
    void failed(const TBalloon& balloon, const QString& reason);

private:
    bool connectBus();
    void sendNext();
    void sendNotify(const TBalloon& balloon);
    void capabilitiesAnswered(QDBusPendingCallWatcher* watcher);
    void notifyAnswered(QDBusPendingCallWatcher* watcher, const TBalloon& balloon);
    void failWaiting(const QString& reason);
    void actionInvoked(quint32 id, const QString& actionKey);
    void notificationClosed(quint32 id);

    std::optional<QDBusConnection> mConnection;
    TNotificationSignals* mSignals = nullptr;
    std::optional<TBalloon> mWaiting; // the newest balloon not sent yet
    bool mBusy = false;               // a call waits for its answer
    bool mCapabilitiesKnown = false;
    bool mBodyMarkup = false;
    quint32 mCurrentId = 0;
};
