// Balloons as desktop notifications: the arguments of the service's Notify call; then, against a
// notification service of the test's own on a private session bus, what arrives there, the
// replacing of the last notification, clicks that reach the tray icon's targets, and the log line
// when no service or no bus answers.

#include "ui/unitDesktopNotifier.h"

#include "infra/unitLog.h"
#include "ui/unitTrayIcon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The well-known name that notification services own on a session bus. The test server claims it
// in init and gives it up in the tests that need it gone, so a notifier finds the service or not
// only through this name.
const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
// The skip message shared by every test that needs the private bus. It is used when initTestCase
// found no dbus-daemon executable and left mBus false.
const char* const kNoDaemon = "dbus-daemon is not installed (Debian package dbus-daemon): no private bus to test on";

// A function-local static, so the list exists before captureLog first writes to it and lives
// across all tests. init empties it before each test so a test sees only its own lines.
QStringList& loggedLines()
{
    static QStringList lines;
    return lines;
}

// Installed as the log writer in init and removed in cleanup. Each line the code under test logs
// is appended whole, so tests can compare the exact text, newlines already folded.
void captureLog(const QString& text)
{
    loggedLines().append(text);
}

// A bus of its own: no service files, so nothing is started on demand and an unowned name is absent.
const char kBusConfig[] =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:dir=%1</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

// One Notify call as the service received it.
struct TReceived {
    // The fields follow the eight Notify arguments in order, so Notify can fill one from a brace
    // list in a single append.
    QString AppName;
    uint ReplacesId = 0;
    QString Icon;
    QString Summary;
    QString Body;
    QStringList Actions;
    QVariantMap Hints;
    int Timeout = 0;
};

} // namespace

// A notification service that records its calls and sends its signals when told to.
class TNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Filled in arrival order, one entry per Notify call. Calls come in asynchronously over the
    // bus, so tests poll its size with QTRY_COMPARE rather than reading it right after a Notify.
    QList<TReceived> Received;
    // Ids passed to CloseNotification, emptied by Reset before each test.
    QList<uint> CloseRequests;
    // The answer to GetCapabilities. Removing "body-markup" makes the notifier send the body
    // unescaped, as argumentsReachService and serviceLeavesAndComesBack show.
    QStringList Capabilities;

    // Called from initTestCase and from init, so every test starts with markup and actions offered
    // and with no calls recorded. mLastId is not reset, so ids keep growing across tests.
    void Reset()
    {
        Received.clear();
        CloseRequests.clear();
        Capabilities = {u"body"_s, u"body-markup"_s, u"actions"_s};
    }

public slots:
    // Exported through ExportAllSlots, so QtDBus derives the call's signature from these parameter
    // types: uint for the replaced id and int for the timeout. Ids go 1001, 1002 and so on for new
    // notifications. A call with replacesId 1001 returns 1001, which the notifier keeps as its
    // current id.
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        Received.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        // As the real services do: a replaced notification keeps its id.
        return replacesId != 0 ? replacesId : ++mLastId;
    }
    // Records the id and answers with NotificationClosed, reason 3, the reason the notification
    // spec gives for closing by a CloseNotification call.
    void CloseNotification(uint id)
    {
        CloseRequests.append(id);
        emit NotificationClosed(id, 3);
    }
    QStringList GetCapabilities() { return Capabilities; }
    // In QtDBus the non-const reference parameters become extra output arguments after the return
    // value. A caller therefore receives the name first, then vendor, version and spec version.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = u"Pelora tests"_s;
        version = u"1"_s;
        specVersion = u"1.2"_s;
        return u"test notifications"_s;
    }

signals:
    // Exported through ExportAllSignals. Tests emit these directly on mServer to play a user's
    // click or a dismissal. The notifier receives them over the bus, so their effect shows only
    // after the event loop runs.
    void ActionInvoked(uint id, const QString& actionKey);
    // Tests send reason 2, dismissed by the user. CloseNotification sends reason 3.
    void NotificationClosed(uint id, uint reason);

private:
    // Ids far from 1, so a foreign id of 1 or 2 is never one of ours by chance.
    uint mLastId = 1000;
};

// Pure argument tests run without a bus. The others share one private dbus-daemon started in
// initTestCase, with mServer on one connection and the notifiers under test on another.
class TestDesktopNotifier : public QObject {
    Q_OBJECT

private:
    // Holds bus.conf and the directory in which the daemon creates its listening socket.
    QTemporaryDir mBusDir;
    // Started with --nofork, so the daemon stays this process's child and terminate() in
    // cleanupTestCase reaches it.
    QProcess mDaemon;
    // The address the daemon prints as its first line on stdout.
    QString mAddress;
    // True only when initTestCase got through every step. Each bus test skips on false, and
    // cleanupTestCase then has nothing to tear down.
    bool mBus = false;
    TNotificationServer mServer;

    // Both connections are created by name in initTestCase, and QDBusConnection(name) returns that
    // existing connection. Two connections make the notifier a separate peer, so its calls really
    // travel through the daemon.
    QDBusConnection server() const { return QDBusConnection(u"server"_s); }
    QDBusConnection client() const { return QDBusConnection(u"client"_s); }
    // Asks the bus daemon whether any connection currently owns the notifications name.
    bool serviceRegistered() const { return server().interface()->isServiceRegistered(kService); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void notificationArguments_data();
    void notificationArguments();
    void noBusFailsAtOnce();

    void argumentsReachService_data();
    void argumentsReachService();
    void nextBalloonReplacesLast();
    void clickReachesTarget_data();
    void clickReachesTarget();
    void noServiceEndsInLog();
    void serviceLeavesAndComesBack();
    void trayIconUsesSessionBus();
    void balloonsWaitTheirTurn();
};

// Starts a private bus, points the session bus address at it and exports mServer there. The name
// itself is claimed later in init.
void TestDesktopNotifier::initTestCase()
{
    mServer.Reset();
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    // Returning without a failure lets notificationArguments and noBusFailsAtOnce still run while
    // every test that needs the bus skips.
    if (daemon.isEmpty())
        return; // the tests that need the bus skip
    QVERIFY(mBusDir.isValid());
    const QString config = mBusDir.filePath(u"bus.conf"_s);
    {
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The socket directory replaces %1. It is HTML-escaped because it lands inside XML, where
        // a & or < in the path would break the config.
        file.write(QString::fromLatin1(kBusConfig).arg(mBusDir.path().toHtmlEscaped()).toUtf8());
    }
    // --print-address makes the daemon write its address on stdout, and the loop below reads it
    // from there.
    mDaemon.start(daemon, {u"--config-file="_s + config, u"--print-address"_s, u"--nofork"_s});
    QVERIFY2(mDaemon.waitForStarted(), qPrintable(mDaemon.errorString()));
    // Waits until a whole line is buffered, up to 10 s per wait. On a timeout the daemon's stderr
    // becomes the failure message.
    while (!mDaemon.canReadLine())
        QVERIFY2(mDaemon.waitForReadyRead(10000), mDaemon.readAllStandardError().constData());
    mAddress = QString::fromUtf8(mDaemon.readLine()).trimmed();
    QVERIFY(!mAddress.isEmpty());
    // The tray icon's own notifier connects to the session bus on its first balloon: this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", mAddress.toUtf8());

    // Named connections, so server() and client() can fetch them later and cleanupTestCase can
    // drop them by name.
    QVERIFY(QDBusConnection::connectToBus(mAddress, u"server"_s).isConnected());
    QVERIFY(QDBusConnection::connectToBus(mAddress, u"client"_s).isConnected());
    // Exports the object at the standard path. Ownership of kService is handled separately in
    // init, so tests can drop the name while the object stays.
    QVERIFY(server().registerObject(kPath, &mServer, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    mBus = true;
}

// The connections are dropped before the daemon is terminated.
void TestDesktopNotifier::cleanupTestCase()
{
    if (!mBus)
        return;
    QDBusConnection::disconnectFromBus(u"client"_s);
    QDBusConnection::disconnectFromBus(u"server"_s);
    mDaemon.terminate();
    mDaemon.waitForFinished();
}

// Reclaims the name when a previous test unregistered it, so each test starts with a service
// present.
void TestDesktopNotifier::init()
{
    mServer.Reset();
    loggedLines().clear();
    SetLogWriter(captureLog);
    if (mBus && !serviceRegistered())
        QVERIFY(server().registerService(kService));
}

// Detaches captureLog, so nothing logged outside a test goes into loggedLines.
void TestDesktopNotifier::cleanup()
{
    SetLogWriter(nullptr);
}

// Expected results of the pure argument builder. Urgency is 1 for information and warning and 2
// for error. The timeout is the balloon's seconds times 1000, so 20 gives 20000. Actions appear
// only with a click target, as "default" plus the title.
void TestDesktopNotifier::notificationArguments_data()
{
    QTest::addColumn<TBalloon>("balloon");
    QTest::addColumn<uint>("replacesId");
    QTest::addColumn<bool>("markup");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("urgency");
    QTest::addColumn<int>("timeout");

    QTest::newRow("information, no target")
        << MakeBalloon(u"Information"_s, u"Letters queued"_s, TBalloonIcon::Information, 10, btNone) << 0u << true
        << u"dialog-information"_s << u"Letters queued"_s << QStringList() << 1 << 10000;
    QTest::newRow("warning with a target, replacing")
        << MakeBalloon(u"Information"_s, u"Failed:\n\nanna"_s, TBalloonIcon::Warning, 20, btEmailSettings) << 7u
        << true << u"dialog-warning"_s << u"Failed:\n\nanna"_s << QStringList{u"default"_s, u"Information"_s} << 1
        << 20000;
    QTest::newRow("error: critical")
        << MakeBalloon(u"Error"_s, u"Error sending"_s, TBalloonIcon::Error, 10, btConnectionSettings) << 0u << true
        << u"dialog-error"_s << u"Error sending"_s << QStringList{u"default"_s, u"Error"_s} << 2 << 10000;
    // With markup on, &, < and > become entities in the body while the title row value stays as
    // given.
    QTest::newRow("markup escaped")
        << MakeBalloon(u"Today's holidays:"_s, u"<No holidays today> & <b>x</b>"_s, TBalloonIcon::Information, 10,
                       btNearestHolidays)
        << 0u << true << u"dialog-information"_s << u"&lt;No holidays today&gt; &amp; &lt;b&gt;x&lt;/b&gt;"_s
        << QStringList{u"default"_s, u"Today's holidays:"_s} << 1 << 10000;
    QTest::newRow("plain text service: as it is")
        << MakeBalloon(u"Today's holidays:"_s, u"<No holidays today> & x"_s, TBalloonIcon::Information, 10, btNone)
        << 0u << false << u"dialog-information"_s << u"<No holidays today> & x"_s << QStringList() << 1 << 10000;
}

// Checks the exact variant types as well as the values. The D-Bus signature follows the types:
// uint for the replaced id, a byte for urgency, int for the timeout.
void TestDesktopNotifier::notificationArguments()
{
    QFETCH(TBalloon, balloon);
    QFETCH(uint, replacesId);
    QFETCH(bool, markup);
    QFETCH(QString, icon);
    QFETCH(QString, body);
    QFETCH(QStringList, actions);
    QFETCH(int, urgency);
    QFETCH(int, timeout);

    const QVariantList arguments = NotificationArguments(balloon, replacesId, markup);
    QCOMPARE(arguments.size(), 8);
    QCOMPARE(arguments[0].toString(), u"Pelora"_s);
    QCOMPARE(arguments[1].metaType(), QMetaType::fromType<uint>());
    QCOMPARE(arguments[1].toUInt(), replacesId);
    QCOMPARE(arguments[2].toString(), icon);
    // The summary is never markup.
    QCOMPARE(arguments[3].toString(), balloon.Title);
    QCOMPARE(arguments[4].toString(), body);
    QCOMPARE(arguments[5].toStringList(), actions);
    const QVariantMap hints = arguments[6].toMap();
    QCOMPARE(hints.keys(), QStringList{u"urgency"_s});
    QCOMPARE(hints.value(u"urgency"_s).metaType(), QMetaType::fromType<uchar>());
    QCOMPARE(int(hints.value(u"urgency"_s).value<uchar>()), urgency);
    QCOMPARE(arguments[7].metaType(), QMetaType::fromType<int>());
    QCOMPARE(arguments[7].toInt(), timeout);
}

// The address names a socket in an empty temporary directory, so the connection cannot be made.
// failed is counted right after Notify without waiting, so the failure has to be reported before
// Notify returns. It carries the balloon and a non-empty message, and no id is kept.
void TestDesktopNotifier::noBusFailsAtOnce()
{
    QTemporaryDir nowhere;
    QVERIFY(nowhere.isValid());
    const QString address = u"unix:path="_s + nowhere.filePath(u"bus"_s);
    // The guard removes the named connection even when a QCOMPARE below returns early.
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"nowhere"_s); });
    TDesktopNotifier notifier(QDBusConnection::connectToBus(address, u"nowhere"_s));
    QSignalSpy failed(&notifier, &TDesktopNotifier::failed);
    const TBalloon balloon = MakeBalloon(u"t"_s, u"x"_s, TBalloonIcon::Information, 10, btNone);
    notifier.Notify(balloon);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.constFirst().constFirst().value<TBalloon>(), balloon);
    QVERIFY(!failed.constFirst().at(1).toString().isEmpty());
    QCOMPARE(notifier.CurrentId(), 0u);
}

void TestDesktopNotifier::argumentsReachService_data()
{
    QTest::addColumn<bool>("markup");
    QTest::newRow("service reads markup") << true;
    QTest::newRow("service shows plain text") << false;
}

// Run once with a service that reads markup and once without. "a < b & c" is sent as "a &lt; b
// &amp; c" only when "body-markup" is listed.
void TestDesktopNotifier::argumentsReachService()
{
    if (!mBus)
        QSKIP(kNoDaemon);
    QFETCH(bool, markup);
    if (!markup)
        mServer.Capabilities = {u"body"_s, u"actions"_s};

    TDesktopNotifier notifier(client());
    QSignalSpy failed(&notifier, &TDesktopNotifier::failed);
    notifier.Notify(MakeBalloon(u"Error"_s, u"a < b & c"_s, TBalloonIcon::Error, 15, btConnectionSettings));
    QTRY_COMPARE(mServer.Received.size(), 1);
    const TReceived& call = mServer.Received.constFirst();
    QCOMPARE(call.AppName, u"Pelora"_s);
    QCOMPARE(call.ReplacesId, 0u);
    QCOMPARE(call.Icon, u"dialog-error"_s);
    QCOMPARE(call.Summary, u"Error"_s);
    QCOMPARE(call.Body, markup ? u"a &lt; b &amp; c"_s : u"a < b & c"_s);
    QCOMPARE(call.Actions, (QStringList{u"default"_s, u"Error"_s}));
    // The urgency travels as a byte, as the service expects it.
    QCOMPARE(call.Hints.keys(), QStringList{u"urgency"_s});
    QCOMPARE(call.Hints.value(u"urgency"_s).metaType(), QMetaType::fromType<uchar>());
    QCOMPARE(int(call.Hints.value(u"urgency"_s).value<uchar>()), 2);
    QCOMPARE(call.Timeout, 15000);
    // The id comes from Notify's reply, which arrives later over the bus, hence QTRY_VERIFY.
    QTRY_VERIFY(notifier.CurrentId() != 0);

    // Without a click target no action is offered.
    notifier.Notify(MakeBalloon(u"Information"_s, u"Sent"_s, TBalloonIcon::Information, 10, btNone));
    QTRY_COMPARE(mServer.Received.size(), 2);
    QVERIFY(mServer.Received.last().Actions.isEmpty());
    QCOMPARE(int(mServer.Received.last().Hints.value(u"urgency"_s).value<uchar>()), 1);
    QCOMPARE(failed.size(), 0);
}

// The first balloon gets a fresh id, and later balloons pass that id as ReplacesId until the
// service reports the notification closed.
void TestDesktopNotifier::nextBalloonReplacesLast()
{
    if (!mBus)
        QSKIP(kNoDaemon);
    TDesktopNotifier notifier(client());
    const auto balloon = [](const QString& title) {
        return MakeBalloon(title, u"x"_s, TBalloonIcon::Information, 10, btNone);
    };

    notifier.Notify(balloon(u"A"_s));
    QTRY_VERIFY(notifier.CurrentId() != 0);
    const uint first = notifier.CurrentId();
    QCOMPARE(mServer.Received.constFirst().ReplacesId, 0u);

    notifier.Notify(balloon(u"B"_s));
    QTRY_COMPARE(mServer.Received.size(), 2);
    QCOMPARE(mServer.Received[1].ReplacesId, first);

    // Balloons in a row while a call still waits for its answer (B's, or else C's): only the
    // newest waiting one goes out when the answer is in, so D, overtaken by E, never shows.
    notifier.Notify(balloon(u"C"_s));
    notifier.Notify(balloon(u"D"_s));
    notifier.Notify(balloon(u"E"_s));
    QTRY_COMPARE(mServer.Received.last().Summary, u"E"_s);
    // From the third call on, every call must replace the first id, because the server hands the
    // same id back for each replacement.
    QStringList later;
    for (qsizetype i = 2; i < mServer.Received.size(); ++i) {
        later.append(mServer.Received[i].Summary);
        QCOMPARE(mServer.Received[i].ReplacesId, first);
    }
    // Which list comes out depends on whether B's reply arrived before C was queued. D must be
    // absent in either case.
    QVERIFY2(later == QStringList{u"E"_s} || later == (QStringList{u"C"_s, u"E"_s}), qPrintable(later.join(u',')));
    const qsizetype received = mServer.Received.size();

    // Closed by the user (or the service): the next balloon is a new notification.
    emit mServer.NotificationClosed(first, 2);
    // A NotificationClosed carrying the current id clears it.
    QTRY_COMPARE(notifier.CurrentId(), 0u);
    notifier.Notify(balloon(u"F"_s));
    QTRY_COMPARE(mServer.Received.size(), received + 1);
    QCOMPARE(mServer.Received.last().ReplacesId, 0u);
    QTRY_VERIFY(notifier.CurrentId() != 0);
    // The server's ids only grow, so F's new notification cannot reuse the first id.
    QVERIFY(notifier.CurrentId() != first);
}

void TestDesktopNotifier::clickReachesTarget_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("page"); // -1: the nearest holidays page

    QTest::newRow("connection settings") << int(btConnectionSettings) << 1;
    QTest::newRow("nearest holidays") << int(btNearestHolidays) << -1;
    QTest::newRow("e-mail settings") << int(btEmailSettings) << 3;
}

// Plays a click on a tray balloon's desktop notification and expects exactly one request to the
// tray icon's matching target.
void TestDesktopNotifier::clickReachesTarget()
{
    if (!mBus)
        QSKIP(kNoDaemon);
    QFETCH(int, target);
    QFETCH(int, page);

    TTrayIcon tray(nullptr, nullptr);
    auto* notifier = new TDesktopNotifier(client());
    tray.SetDesktopNotifier(notifier);
    QCOMPARE(tray.DesktopNotifier(), notifier);
    QSignalSpy preferences(&tray, &TTrayIcon::preferencesRequested);
    QSignalSpy holidays(&tray, &TTrayIcon::nearestHolidaysRequested);

    tray.ShowBalloon(MakeBalloon(u"Title"_s, u"Text"_s, TBalloonIcon::Warning, 10, TBalloonTarget(target)));
    QCOMPARE(tray.LastRoute(), TBalloonRoute::Desktop);
    QTRY_VERIFY(notifier->CurrentId() != 0);
    const uint id = notifier->CurrentId();
    QCOMPARE(mServer.Received.constFirst().Actions, (QStringList{u"default"_s, u"Title"_s}));

    // Another program's notification and an action we never offered around our click. The bus
    // keeps the order: once the closing that follows has been seen, all of them have been handled.
    emit mServer.ActionInvoked(id + 1, u"default"_s);
    emit mServer.ActionInvoked(id, u"snooze"_s);
    emit mServer.ActionInvoked(id, u"default"_s);
    emit mServer.ActionInvoked(id + 1, u"default"_s);
    emit mServer.NotificationClosed(id, 2);
    QTRY_COMPARE(notifier->CurrentId(), 0u);
    // Only one of the five events counts: "default" on our id. The foreign id and the "snooze" key
    // must not fire a second request.
    QCOMPARE(preferences.size() + holidays.size(), 1);
    if (page < 0) {
        QCOMPARE(holidays.size(), 1);
    } else {
        QCOMPARE(preferences.size(), 1);
        QCOMPARE(preferences.constFirst().constFirst().toInt(), page);
    }
    QCOMPARE(tray.LastRoute(), TBalloonRoute::Desktop);
    // An empty log shows the balloon went to the desktop and the click raised no complaint.
    QVERIFY(loggedLines().isEmpty());
}

// With the name unowned on a bus without service files, the call fails and the balloon goes to the
// log instead. Title and text are joined with ": " and the newline becomes a space: "Error
// sending.\nClick here" ends as "Error sending. Click here". The click target is kept anyway.
void TestDesktopNotifier::noServiceEndsInLog()
{
    if (!mBus)
        QSKIP(kNoDaemon);
    QVERIFY(server().unregisterService(kService));
    QVERIFY(!serviceRegistered());

    TTrayIcon tray(nullptr, nullptr);
    auto* notifier = new TDesktopNotifier(client());
    tray.SetDesktopNotifier(notifier);
    QSignalSpy failed(notifier, &TDesktopNotifier::failed);
    const TBalloon balloon =
        MakeBalloon(u"Error"_s, u"Error sending.\nClick here"_s, TBalloonIcon::Error, 10, btConnectionSettings);
    tray.ShowBalloon(balloon);
    QTRY_COMPARE(tray.LastRoute(), TBalloonRoute::Log);
    QCOMPARE(loggedLines(), QStringList{u"Balloon: Error: Error sending. Click here"_s});
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.constFirst().constFirst().value<TBalloon>(), balloon);
    QCOMPARE(tray.ClickTarget(), btConnectionSettings);

    // The service starts later: the next balloon finds it.
    QVERIFY(server().registerService(kService));
    tray.ShowBalloon(MakeBalloon(u"Information"_s, u"Sent"_s, TBalloonIcon::Information, 10, btNone));
    QTRY_COMPARE(mServer.Received.size(), 1);
    QCOMPARE(mServer.Received.constFirst().Summary, u"Information"_s);
    QTRY_VERIFY(notifier->CurrentId() != 0);
    QCOMPARE(tray.LastRoute(), TBalloonRoute::Desktop);
    // Still one line: the second balloon reached the desktop and logged nothing.
    QCOMPARE(loggedLines().size(), 1);
}

// SetBalloonReadTime(0) lets each balloon go out at once, so each step below sees its own call.
void TestDesktopNotifier::serviceLeavesAndComesBack()
{
    if (!mBus)
        QSKIP(kNoDaemon);
    TTrayIcon tray(nullptr, nullptr);
    tray.SetBalloonReadTime(0); // each balloon at once: what the service does with them is tested here
    auto* notifier = new TDesktopNotifier(client());
    tray.SetDesktopNotifier(notifier);
    tray.ShowBalloon(MakeBalloon(u"A"_s, u"a & b"_s, TBalloonIcon::Information, 10, btNone));
    QTRY_VERIFY(notifier->CurrentId() != 0);
    QCOMPARE(mServer.Received.constFirst().Body, u"a &amp; b"_s);

    // Gone between two balloons: the call itself fails.
    QVERIFY(server().unregisterService(kService));
    tray.ShowBalloon(MakeBalloon(u"B"_s, u"b\nc"_s, TBalloonIcon::Warning, 10, btNone));
    QTRY_COMPARE(tray.LastRoute(), TBalloonRoute::Log);
    QCOMPARE(loggedLines(), QStringList{u"Balloon: B: b c"_s});
    // The failed call clears the current id, so nothing stale is replaced later.
    QCOMPARE(notifier->CurrentId(), 0u);

    // Another service takes its place, one without markup: asked afresh, and nothing to replace.
    mServer.Capabilities = {u"body"_s};
    QVERIFY(server().registerService(kService));
    tray.ShowBalloon(MakeBalloon(u"C"_s, u"c & d"_s, TBalloonIcon::Information, 10, btNone));
    // The reregistered service is asked for its capabilities again: without "body-markup" the &
    // goes out unescaped, and the replaced id is 0 because the earlier notification is gone.
    QTRY_COMPARE(mServer.Received.size(), 2);
    QCOMPARE(mServer.Received[1].ReplacesId, 0u);
    QCOMPARE(mServer.Received[1].Body, u"c & d"_s);
    QCOMPARE(tray.LastRoute(), TBalloonRoute::Desktop);
}

// No notifier is set, so the tray icon makes its own on the session bus. It reaches the private
// bus only because initTestCase set DBUS_SESSION_BUS_ADDRESS before any balloon.
void TestDesktopNotifier::trayIconUsesSessionBus()
{
    if (!mBus)
        QSKIP(kNoDaemon);
    // The tray icon's own notifier, on the session bus (the private bus here).
    TTrayIcon tray(nullptr, nullptr);
    QSignalSpy holidays(&tray, &TTrayIcon::nearestHolidaysRequested);
    tray.ShowBalloon(MakeBalloon(u"Today's holidays:"_s, u"Birthday (Anna)"_s, TBalloonIcon::Information, 10,
                                 btNearestHolidays));
    QTRY_COMPARE(mServer.Received.size(), 1);
    QCOMPARE(mServer.Received.constFirst().Body, u"Birthday (Anna)"_s);
    QTRY_VERIFY(tray.DesktopNotifier()->CurrentId() != 0);
    emit mServer.ActionInvoked(tray.DesktopNotifier()->CurrentId(), u"default"_s);
    // Waits up to 10 s, because the click crosses the bus before the tray icon can emit.
    QVERIFY(holidays.wait(10000));
    QCOMPARE(tray.LastRoute(), TBalloonRoute::Desktop);
}

// The congratulation dialog's "some letters queued" warning and the send result that follows
// at once: the result waits until the warning has been up for the read time, and the same
// balloon twice in a row shows once. A pending hover balloon goes when the pointer leaves.
void TestDesktopNotifier::balloonsWaitTheirTurn()
{
    if (!mBus)
        QSKIP(kNoDaemon);
    TTrayIcon tray(nullptr, nullptr);
    auto* notifier = new TDesktopNotifier(client());
    tray.SetDesktopNotifier(notifier);
    constexpr int kReadTime = 1500;
    tray.SetBalloonReadTime(kReadTime);
    const TBalloon warning = MakeBalloon(u"Warning"_s, u"Some letters queued"_s, TBalloonIcon::Warning, 10, btNone);
    const TBalloon result =
        MakeBalloon(u"Information"_s, u"Failed to send some messages"_s, TBalloonIcon::Warning, 20, btEmailSettings);
    tray.ShowBalloon(warning);
    tray.ShowBalloon(result);
    tray.ShowBalloon(result);
    // The warning is out, the identical second result was dropped, and one result waits behind the
    // warning.
    QCOMPARE(tray.PendingBalloons(), 1);
    QTRY_COMPARE(mServer.Received.size(), 1);
    // Half the read time on, the result must still be held back.
    QTest::qWait(kReadTime / 2);
    QCOMPARE(mServer.Received.size(), 1);
    QCOMPARE(mServer.Received.constFirst().Summary, u"Warning"_s);
    QCOMPARE(tray.LastBalloon(), warning);
    QCOMPARE(tray.ClickTarget(), btNone);
    // Allows four read times so a slow machine does not fail while the result waits its turn.
    QTRY_COMPARE_WITH_TIMEOUT(mServer.Received.size(), 2, kReadTime * 4);
    QCOMPARE(mServer.Received[1].Summary, u"Information"_s);
    QCOMPARE(tray.LastBalloon(), result);
    QCOMPARE(tray.ClickTarget(), btEmailSettings);
    // Another full read time passes with no third call, so the duplicate never shows.
    QTest::qWait(kReadTime + 500);
    QCOMPARE(mServer.Received.size(), 2);

    // The hover balloon waits too, and does not come once the pointer has left.
    tray.ShowBalloon(warning);
    QTRY_COMPARE(mServer.Received.size(), 3);
    // Pointer entry and the hover timeout queue a hover balloon behind the warning just shown.
    // Leaving drops it before it can go out.
    tray.PointerEntered();
    tray.HoverTimeout();
    QCOMPARE(tray.PendingBalloons(), 1);
    tray.PointerLeft();
    QCOMPARE(tray.PendingBalloons(), 0);
    QTest::qWait(kReadTime + 500);
    QCOMPARE(mServer.Received.size(), 3);
}

// QTEST_MAIN builds the application and runs each private slot in order. The moc include is needed
// because both Q_OBJECT classes are defined in this .cpp.
QTEST_MAIN(TestDesktopNotifier)
#include "testDesktopNotifier.moc"
