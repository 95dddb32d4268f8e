#include "ui/unitDesktopNotifier.h"

#include <QDBusAbstractInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
constexpr char kInterface[] = "org.freedesktop.Notifications";
const QString kInterfaceName = QString::fromLatin1(kInterface);
const QString kDefaultAction = u"default"_s;
// A service that does not answer within this time counts as absent; D-Bus would wait 25 s.
constexpr int kAnswerTimeout = 10000;

enum TUrgency : uchar { uNormal = 1, uCritical = 2 };

QString iconName(TBalloonIcon icon)
{
    switch (icon) {
    case TBalloonIcon::Warning:
        return u"dialog-warning"_s;
    case TBalloonIcon::Error:
        return u"dialog-error"_s;
    case TBalloonIcon::Information:
        break;
    }
    return u"dialog-information"_s;
}

// A service that reads markup would take "<No holidays today>" for a tag.
QString markupEscaped(QString text)
{
    text.replace(u'&', u"&amp;"_s);
    text.replace(u'<', u"&lt;"_s);
    text.replace(u'>', u"&gt;"_s);
    return text;
}

} // namespace

// The service's signals as typed Qt signals. No service name: the signals are taken from
// whichever connection sends them (asking who owns the name would block), and the ids tell ours.
class TNotificationSignals : public QDBusAbstractInterface {
    Q_OBJECT

public:
    TNotificationSignals(const QDBusConnection& connection, QObject* parent)
        : QDBusAbstractInterface(QString(), kPath, kInterface, connection, parent)
    {
    }

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};

QVariantList NotificationArguments(const TBalloon& balloon, quint32 replacesId, bool bodyMarkup)
{
    QStringList actions;
    if (balloon.Target != btNone)
        actions = {kDefaultAction, balloon.Title};
    const QVariantMap hints{
        {u"urgency"_s, QVariant::fromValue(uchar(balloon.Icon == TBalloonIcon::Error ? uCritical : uNormal))}};
    return {u"Pelora"_s,
            QVariant::fromValue(replacesId),
            iconName(balloon.Icon),
            balloon.Title,
            bodyMarkup ? markupEscaped(balloon.Text) : balloon.Text,
            actions,
            hints,
            QVariant::fromValue(qint32(balloon.Seconds * 1000))};
}

TDesktopNotifier::TDesktopNotifier(QObject* parent) : QObject(parent) {}

TDesktopNotifier::TDesktopNotifier(const QDBusConnection& connection, QObject* parent)
    : QObject(parent), mConnection(connection)
{
}

TDesktopNotifier::~TDesktopNotifier() = default;

void TDesktopNotifier::Notify(const TBalloon& balloon)
{
    mWaiting = balloon;
    sendNext();
}

bool TDesktopNotifier::connectBus()
{
    // The first connection to the session bus waits for it; that happens on the first balloon,
    // not at start-up.
    if (!mConnection)
        mConnection = QDBusConnection::sessionBus();
    if (!mConnection->isConnected())
        return false;
    if (!mSignals) {
        mSignals = new TNotificationSignals(*mConnection, this);
        connect(mSignals, &TNotificationSignals::ActionInvoked, this, &TDesktopNotifier::actionInvoked);
        connect(mSignals, &TNotificationSignals::NotificationClosed, this,
                [this](uint id, uint) { notificationClosed(id); });
    }
    return true;
}

void TDesktopNotifier::sendNext()
{
    // One call at a time, so that each balloon knows the id it replaces.
    if (!mWaiting || mBusy)
        return;
    if (!connectBus()) {
        const QDBusError error = mConnection->lastError();
        failWaiting(error.isValid() ? error.message() : u"No session bus"_s);
        return;
    }
    mBusy = true;
    if (!mCapabilitiesKnown) {
        const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterfaceName, u"GetCapabilities"_s);
        auto* watcher = new QDBusPendingCallWatcher(mConnection->asyncCall(call, kAnswerTimeout), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, &TDesktopNotifier::capabilitiesAnswered);
        return;
    }
    const TBalloon balloon = *std::exchange(mWaiting, std::nullopt);
    sendNotify(balloon);
}

void TDesktopNotifier::sendNotify(const TBalloon& balloon)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterfaceName, u"Notify"_s);
    call.setArguments(NotificationArguments(balloon, mCurrentId, mBodyMarkup));
    auto* watcher = new QDBusPendingCallWatcher(mConnection->asyncCall(call, kAnswerTimeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, balloon](QDBusPendingCallWatcher* answer) { notifyAnswered(answer, balloon); });
}

void TDesktopNotifier::capabilitiesAnswered(QDBusPendingCallWatcher* watcher)
{
    watcher->deleteLater();
    mBusy = false;
    const QDBusPendingReply<QStringList> reply = *watcher;
    if (reply.isError()) {
        // Asked again with the next balloon: the service may start later.
        failWaiting(reply.error().message());
        return;
    }
    mCapabilitiesKnown = true;
    mBodyMarkup = reply.value().contains(u"body-markup"_s);
    sendNext();
}

void TDesktopNotifier::notifyAnswered(QDBusPendingCallWatcher* watcher, const TBalloon& balloon)
{
    watcher->deleteLater();
    mBusy = false;
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        // The service may be gone, or another take its place: start afresh with the next balloon.
        mCurrentId = 0;
        mCapabilitiesKnown = false;
        emit failed(balloon, reply.error().message());
    } else {
        mCurrentId = reply.value();
    }
    sendNext();
}

void TDesktopNotifier::failWaiting(const QString& reason)
{
    if (!mWaiting)
        return;
    const TBalloon balloon = *std::exchange(mWaiting, std::nullopt);
    emit failed(balloon, reason);
}

void TDesktopNotifier::actionInvoked(quint32 id, const QString& actionKey)
{
    if (id != 0 && id == mCurrentId && actionKey == kDefaultAction)
        emit clicked();
}

void TDesktopNotifier::notificationClosed(quint32 id)
{
    if (id == mCurrentId)
        mCurrentId = 0;
}

#include "unitDesktopNotifier.moc"
