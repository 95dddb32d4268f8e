// The whole road through the real main window and the real program, with the maker's server
// address pointing at a local server that publishes a newer build and takes feedback:
// "Check For Updates..." shows the components, installs them and restarts into "/autoupdate";
// the restarted program installs the rest before its window; "Send Feedback..." delivers the
// message with its log excerpt.

#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "infra/unitLog.h"
#include "net/unitAutoUpdater2.h"
#include "net/unitProgramUpdater.h"
#include "net/unitUpdateFiles.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitMain.h"
#include "ui/unitTrayIcon.h"

#include "httpPeers.h"
#include "peerSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestUpdateThroughWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void checkInstallRestartAndFeedback();
    void manualCheckTellsTheOutcome();

private:
    QTemporaryDir mProfile;
    QTemporaryDir mSite;
    PeerSupport::TPythonPeer mServer;
    QStringList mExpected;
};

void TestUpdateThroughWindow::initTestCase()
{
    QProcess generator;
    generator.start(u"/usr/bin/python3"_s, {QStringLiteral(PELORA_SOURCE_DIR "/tests/integration/makeUpdateSite.py"),
                                            mSite.path(), u"--restart"_s, u"--user-paths"_s});
    QVERIFY(generator.waitForFinished(30000));
    for (const QByteArray& line : generator.readAllStandardOutput().split('\n')) {
        if (line.startsWith("user|")) mExpected.append(QString::fromUtf8(line));
    }
    QCOMPARE(mExpected.size(), 4);
    // A second site whose index offers only the running build.
    QProcess older;
    older.start(u"/usr/bin/python3"_s,
                {QStringLiteral(PELORA_SOURCE_DIR "/tests/integration/makeUpdateSite.py"),
                 mSite.filePath(u"older"_s), u"--build"_s, u"1"_s});
    QVERIFY(older.waitForFinished(30000));
    QVERIFY(mServer.start(u"feedbackPeer.py"_s, {mProfile.filePath(u"records.jsonl"_s), mSite.path()}));

    // This process is the program: its profile, its server.
    QDir(mProfile.path()).mkpath(u"run"_s);
    QFile::setPermissions(mProfile.filePath(u"run"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(mProfile.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(mProfile.filePath(u"config"_s)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(mProfile.filePath(u"data"_s)));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(mProfile.filePath(u"run"_s)));
    qputenv("PELORA_SERVER_URL", "http://127.0.0.1:" + mServer.port() + '/');
    InitializeOptions();
    CreateProgramUpdater();
    QVERIFY(AutoUpdater);
    SetOption(*Settings, "On Update Action", "Notify");
}

void TestUpdateThroughWindow::cleanupTestCase()
{
    DestroyProgramUpdater();
    FinalizeOptions();
}

void TestUpdateThroughWindow::checkInstallRestartAndFeedback()
{
    const QString user = UserDataBase;
    auto window = std::make_unique<TfrmMain>();
    QStringList shownComponents;
    window->SetUpdateDialog([&shownComponents](TMultiOptions& index) {
        for (int i = 0; i < index.Count(); ++i) shownComponents.append(QString::fromLatin1(index.Section(i)->Name));
        return 1; // "Install"
    });
    QStringList restartArguments;
    window->SetProgramStarter([&restartArguments](const QString&, const QStringList& arguments, const QString&) {
        restartArguments = arguments;
        return true;
    });
    QueueDialogAnswer("msgRestart"); // "You need to restart Pelora in order to install this update"

    QVERIFY(window->actCheckUpdates->isEnabled());
    window->actCheckUpdates->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(window->RestartStarted(), 60000);
    QCOMPARE(restartArguments, QStringList{u"/autoupdate"_s});
    QVERIFY(shownComponents.contains(u"Section_Main"_s));
    QVERIFY(shownComponents.contains(u"Section_Languages"_s));
    // The restart component is in place; the other waits for the restarted program.
    QCOMPARE(FileCrc32(user + u"quorel/Pelora/apptest/readme.txt"_s).value_or(0),
             mExpected[0].split(u'|')[3].toUInt());
    QVERIFY(!QFileInfo::exists(user + u"quorel/Pelora/apptest/languages/de.lng"_s));

    // "Send Feedback..." from the same window, with the log excerpt.
    LogMessage(u"feedback marker line"_s);
    window->SetFeedbackDialog([](TFeedbackForm& form) {
        form.Text = u"Hello from the update test"_s;
        form.SenderName = "Ann";
        form.SenderEmail = "ann@example.org";
        form.SaveSenderInfo = true;
        form.AttachDebug = true;
        return true;
    });
    window->SendFeedback();
    QFile records(mProfile.filePath(u"records.jsonl"_s));
    QTRY_VERIFY_WITH_TIMEOUT(records.exists() && records.size() > 0, 20000);
    QVERIFY(records.open(QIODevice::ReadOnly));
    const QJsonObject record = QJsonDocument::fromJson(records.readAll().split('\n').first()).object();
    QCOMPARE(record[u"message"_s].toString(), u"Hello from the update test\r\n\r\n--\r\nAnn"_s);
    QVERIFY(record[u"log"_s].toString().contains(u"feedback marker line"_s));
    QCOMPARE(GetOption(*Settings, "SenderName"), "Ann"_ba);
    // The user's language, for the balloon of the restarted program and the checks below.
    SetOption(*Settings, "Language", "German");
    QVERIFY(SaveSettings());
    window.reset();
    DestroyProgramUpdater();
    FinalizeOptions();

    // The real program, restarted with "/autoupdate": the rest is installed before its window.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"PELORA_QUIT_AFTER_START_MS"_s, u"300"_s);
    env.insert(u"PELORA_INSTANCE_NAME"_s, u"updatetest%1"_s.arg(QCoreApplication::applicationPid()));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(PELORA_PROGRAM), {u"/autoupdate"_s});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 0);
    for (const QString& expected : std::as_const(mExpected)) {
        const QStringList fields = expected.split(u'|');
        QCOMPARE(FileCrc32(user + fields[1]).value_or(0), fields[3].toUInt());
    }
    QFile log(user + u"quorel/Pelora/assertions.dat"_s);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    const qsizetype updating = text.lastIndexOf("Updating program files...");
    QVERIFY(updating >= 0);
    QVERIFY(text.indexOf(" (0)\r\n", updating) > updating);
    // With no notification area the balloon goes to the log, in the user's language.
    QVERIFY2(text.indexOf("Das Programm wurde erfolgreich aktualisiert", updating) > updating,
             text.constData());
    QVERIFY(!QFileInfo::exists(user + u"quorel/Pelora/update/index.dat"_s));
    // For the tests after this one and cleanupTestCase.
    InitializeOptions();
    CreateProgramUpdater();
}

void TestUpdateThroughWindow::manualCheckTellsTheOutcome()
{
    // A language name with a blank goes into the query; the server must still understand it.
    LanguageName = u"Norwegian Bokm\u00e5l"_s;
    AutoUpdater->ServerBase = "http://127.0.0.1:" + mServer.port() + "/older/update2/";
    auto window = std::make_unique<TfrmMain>();
    const QString log = UserDataBase + u"quorel/Pelora/assertions.dat"_s;
    window->actCheckUpdates->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(window->trayIcon()->LastBalloon().Text,
                              u"Es sind keine Aktualisierungen verfügbar"_s, 30000);
    QFile queries(mProfile.filePath(u"records.jsonl.queries"_s));
    QVERIFY(queries.open(QIODevice::ReadOnly));
    QVERIFY(queries.readAll().contains("&llang=Norwegian%20Bokm%"));

    // No server at all: the failure and its reason, within the check's limit.
    AutoUpdater->ServerBase = "http://127.0.0.1:" + HttpPeers::freePort() + "/update2/";
    AutoUpdater->Limits.IndexFetch = 1500;
    AutoUpdater->Limits.IndexRetryPause = 200;
    window->actCheckUpdates->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(window->trayIcon()->LastBalloon().Icon == TBalloonIcon::Error, 10000);
    const TBalloon failed = window->trayIcon()->LastBalloon();
    QVERIFY2(failed.Text.startsWith(LoadMessage("msgUpdateCheckFailed"_ba).section(u"%s"_s, 0, 0)),
             qPrintable(failed.Text));
    QVERIFY2(failed.Text.contains(u"Das Zeitlimit wurde erreicht (Connection refused"_s),
             qPrintable(failed.Text));
    QCOMPARE(failed.Target, btConnectionSettings);
    window.reset();
    QFile logFile(log);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QByteArray text = logFile.readAll();
    QVERIFY(text.contains("AutoUpdater: There are no updates available ["));
    QVERIFY(text.contains("AutoUpdater: The time limit was reached (Connection refused"));
}

QTEST_MAIN(TestUpdateThroughWindow)
#include "testUpdateThroughWindow.moc"
