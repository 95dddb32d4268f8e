// The automatic updater against nginx serving generated update sites: plain and bzip2 files,
// optional and restart components, resume, refusals and failures.

#include "net/unitAutoUpdater2.h"

#include "net/unitUpdateFiles.h"

#include "httpPeers.h"
#include "peerSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

// One line of the site generator's output, "root|path|size|crc"; place() uses Root to choose the
// folder.
struct TExpectedFile {
    QString Root; // "app" or "common"
    QString Path;
    qint64 Size;
    quint32 Crc;
};

} // namespace

// Every case gets fresh app, common and user folders from init, while all update sites share the
// one folder that the single nginx serves, so cases must give their sites different names.
class TestAutoUpdater : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fullUpdateThenNothingLeft();
    void optionalComponentChosen();
    void restartComponentsThenInstallAtStart();
    void declinedConfirmation();
    void refusesNamesOutsideTheFolder();
    void bzip2BeyondTheStatedSize();
    void serverFailures_data();
    void serverFailures();
    void resumesAPartialDownload();
    void resumeFailingOnTheLastAttempt_data();
    void resumeFailingOnTheLastAttempt();
    void cancelDuringTheDownload();
    void hostileIndexServer_data();
    void hostileIndexServer();
    void hostileFileServer_data();
    void hostileFileServer();
    void staysInsideTheProgramFolders();
    void olderBuildReplacesNothing();
    void newProgramsAreExecutable();

private:
    QList<TExpectedFile> makeSite(const QString& name, const QStringList& flags);
    void configure(TAutoUpdater& updater, const QString& site);
    // Runs a check (and the install that follows) to its end, answering the confirmation.
    void runCheck(TAutoUpdater& updater, bool confirm = true, bool optional = false);
    QString place(const TExpectedFile& file) const;

    // The folder nginx serves; makeSite writes each site into a subfolder of it.
    QTemporaryDir mSites;
    // Holds one numbered subfolder per case, made by init.
    QTemporaryDir mWork;
    HttpPeers::TNginx mNginx;
    // Serves broken HTTP answers; the first segment of the URL path picks the kind.
    PeerSupport::TPythonPeer mHostile;
    QString mApp;
    QString mCommon;
    QString mUser;
    int mRun = 0;
    // Stage values in the order OnStage reported them; init empties the list so each case sees
    // only its own.
    QList<qint32> mStagesSeen;
};

void TestAutoUpdater::initTestCase()
{
    // Nginx starts before any site exists; each case writes its site later into the folder nginx
    // already serves.
    QVERIFY(mNginx.start(mSites.path()));
    QVERIFY(mHostile.start(u"hostileHttpPeer.py"_s, {}));
}

void TestAutoUpdater::init()
{
    // Fresh folders for every case.
    const QString run = mWork.filePath(QString::number(++mRun)) + u'/';
    mApp = run + u"app/"_s;
    mCommon = run + u"common/"_s;
    mUser = run + u"user/"_s;
    for (const QString& folder : {mApp, mCommon, mUser}) QVERIFY(QDir().mkpath(folder));
    mStagesSeen.clear();
}

QList<TExpectedFile> TestAutoUpdater::makeSite(const QString& name, const QStringList& flags)
{
    QProcess generator;
    // The generator script gets the site folder and the flags, builds the site there and prints
    // one line for each file it expects to be installed.
    generator.start(u"/usr/bin/python3"_s,
                    QStringList{QStringLiteral(PELORA_SOURCE_DIR "/tests/integration/makeUpdateSite.py"),
                                mSites.filePath(name)} + flags);
    generator.waitForFinished(30000);
    QList<TExpectedFile> files;
    for (const QByteArray& line : generator.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split('|');
        // Lines that do not split into exactly four fields are skipped, such as the empty one
        // after the last newline.
        if (fields.size() != 4) continue;
        files.append({QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]), fields[2].toLongLong(),
                      static_cast<quint32>(fields[3].toULongLong())});
    }
    return files;
}

void TestAutoUpdater::configure(TAutoUpdater& updater, const QString& site)
{
    updater.AppFolder = mApp;
    updater.CommonRoot = mCommon;
    updater.UserRoot = mUser;
    // The local download folder lies inside this case's user root, so nothing is left for later
    // cases.
    updater.LocalFolder = mUser + u"quorel/Pelora/update/"_s;
    updater.ServerBase = mNginx.url() + QFile::encodeName(site) + "/update2/";
    // Short limits and pauses keep the failing cases well within the test timeouts.
    updater.Limits.IndexFetch = 3000;
    updater.Limits.IndexRetryPause = 200;
    updater.Limits.OpenRetryPause = 100;
    updater.Limits.PrunePause = 0;
    updater.Limits.InstallRetryPause = 100;
    updater.Downloader.RetryDelay = 100;
    updater.OnStage = [this](TAutoUpdater* sender) { mStagesSeen.append(sender->Stage.load()); };
}

void TestAutoUpdater::runCheck(TAutoUpdater& updater, bool confirm, bool optional)
{
    // Sets Checked to the value of optional on every optional section of the index, then accepts
    // or declines the whole update by returning confirm.
    updater.OnConfirm = [confirm, optional](TAutoUpdater*, TMultiOptions& index) {
        for (int i = 0; i < index.Count(); ++i) {
            TOptionsList* section = index.Section(i);
            if (section && IsOptional(*section)) SetBool(*section, "Checked", optional);
        }
        return confirm;
    };
    updater.StartCheck(false);
    // The callbacks come to this thread: its events run while waiting.
    QTRY_VERIFY_WITH_TIMEOUT(updater.IsIdle(), 30000);
}

QString TestAutoUpdater::place(const TExpectedFile& file) const
{
    // "app" maps to the app folder and any other root maps to the common folder.
    return (file.Root == u"app"_s ? mApp : mCommon) + file.Path;
}

void TestAutoUpdater::fullUpdateThenNothingLeft()
{
    const QList<TExpectedFile> files = makeSite(u"full"_s, {});
    TAutoUpdater updater;
    configure(updater, u"full"_s);
    qint32 finishedAt = -1;
    updater.OnFinish = [&finishedAt](TAutoUpdater* sender) { finishedAt = sender->Stage.load(); };
    runCheck(updater);
    QCOMPARE(updater.ErrorKind, 0);
    QCOMPARE(finishedAt, TAutoUpdater::kStageFinished);
    // Only these two stage values reach OnStage during a complete check and install.
    QCOMPARE(mStagesSeen, (QList<qint32>{1, 3}));
    QCOMPARE(updater.InstalledSections.load(), 2); // the optional one was not chosen
    for (const TExpectedFile& file : files) {
        // runCheck left the optional section unchecked, and this case expects every common-root
        // file to belong to it, so none may exist.
        if (file.Root == u"common"_s) {
            QVERIFY(!QFileInfo::exists(place(file)));
            continue;
        }
        QCOMPARE(QFileInfo(place(file)).size(), file.Size);
        // value_or(0) turns an unreadable file into CRC 0, which fails the comparison unless the
        // expected CRC is 0.
        QCOMPARE(FileCrc32(place(file)).value_or(0), file.Crc);
    }
    // After a complete install the local index and the downloaded copies are gone.
    QVERIFY(!QFileInfo::exists(updater.LocalFolder + u"index.dat"_s));
    QVERIFY(!QFileInfo::exists(updater.LocalFolder + u"appdir/readme.txt"_s)); // deleted once installed

    // Everything is current now: the next check finds nothing to do.
    runCheck(updater);
    // The second check ends with an error of kind 100 that only reports that there was nothing to
    // do.
    QCOMPARE(updater.ErrorKind, 100);
    QCOMPARE(updater.ErrorCode, UpdateErrors::NoUpdates);
    QCOMPARE(updater.ErrorText(), u"There are no updates available"_s);
}

void TestAutoUpdater::optionalComponentChosen()
{
    const QList<TExpectedFile> files = makeSite(u"optional"_s, {});
    TAutoUpdater updater;
    configure(updater, u"optional"_s);
    // Both confirmed and with the optional section checked, so all three sections are installed,
    // and the loop below checks files of every root.
    runCheck(updater, true, true);
    QCOMPARE(updater.ErrorKind, 0);
    QCOMPARE(updater.InstalledSections.load(), 3);
    for (const TExpectedFile& file : files) QCOMPARE(FileCrc32(place(file)).value_or(0), file.Crc);
}

void TestAutoUpdater::restartComponentsThenInstallAtStart()
{
    const QList<TExpectedFile> files = makeSite(u"restart"_s, {u"--restart"_s});
    QFile old(mApp + u"readme.txt"_s);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // 14 bytes; the .bak of this size below shows that the old file was kept before being
    // replaced.
    old.write("the old readme");
    old.close();

    TAutoUpdater updater;
    configure(updater, u"restart"_s);
    qint32 finishedAt = -1;
    updater.OnFinish = [&finishedAt](TAutoUpdater* sender) { finishedAt = sender->Stage.load(); };
    runCheck(updater);
    // The check stops at the restart stage: files still waiting are not installed, and the local
    // index stays for the next start.
    QCOMPARE(finishedAt, TAutoUpdater::kStageRestartNeeded);
    QCOMPARE(QFile(mApp + u"readme.txt.bak"_s).size(), qint64(14));
    QVERIFY(!QFileInfo::exists(mApp + u"languages/de.lng"_s)); // waits for the restart
    QVERIFY(QFileInfo::exists(updater.LocalFolder + u"index.dat"_s));

    // The restarted program: a new updater installs the rest, with no callbacks, before any window.
    TAutoUpdater restarted;
    configure(restarted, u"restart"_s);
    bool called = false;
    // Replaces the stage recorder from configure, so only whether any callback came is recorded.
    restarted.OnStage = [&called](TAutoUpdater*) { called = true; };
    restarted.StartInstall(true, false);
    // Blocks without running this thread's events, which is why the callback has to run in the
    // updater's thread.
    QVERIFY(restarted.WaitUntilIdle(30000));
    QCOMPARE(restarted.ErrorKind, 0);
    QVERIFY(called); // direct callbacks run in the updater's thread, without an event loop
    for (const TExpectedFile& file : files) {
        // Only the app-root files are checked here.
        if (file.Root == u"app"_s) QCOMPARE(FileCrc32(place(file)).value_or(0), file.Crc);
    }
    QVERIFY(!QFileInfo::exists(restarted.LocalFolder + u"index.dat"_s));
}

void TestAutoUpdater::declinedConfirmation()
{
    makeSite(u"declined"_s, {});
    TAutoUpdater updater;
    configure(updater, u"declined"_s);
    runCheck(updater, false);
    QCOMPARE(updater.ErrorKind, 100);
    QCOMPARE(updater.ErrorCode, UpdateErrors::Cancelled);
    // A declined update neither installs nor downloads anything.
    QVERIFY(!QFileInfo::exists(mApp + u"readme.txt"_s));
    QVERIFY(!QFileInfo::exists(updater.LocalFolder + u"appdir"_s)); // nothing downloaded
}

void TestAutoUpdater::refusesNamesOutsideTheFolder()
{
    // The site's index names a file with a path that climbs out of the target folder; the error
    // text quotes that name as written in the index.
    makeSite(u"evil"_s, {u"--evil"_s});
    TAutoUpdater updater;
    configure(updater, u"evil"_s);
    runCheck(updater);
    QCOMPARE(updater.ErrorKind, 100);
    QCOMPARE(updater.ErrorCode, UpdateErrors::UnsafeFileName);
    QVERIFY(updater.ErrorText().contains(u"..\\..\\evil.txt"_s));
    // Nothing anywhere: not the evil file, not the honest files of the same update.
    QVERIFY(!QFileInfo::exists(QDir::cleanPath(mApp + u"../../evil.txt"_s)));
    // cleanPath resolves the "..", so these look at the real places one and two levels above the
    // app folder.
    QVERIFY(!QFileInfo::exists(QDir::cleanPath(mApp + u"../evil.txt"_s)));
    QVERIFY(!QFileInfo::exists(mApp + u"readme.txt"_s));
}

void TestAutoUpdater::bzip2BeyondTheStatedSize()
{
    // The bzip2 file expands to more than the size the index states.
    makeSite(u"bomb"_s, {u"--bomb"_s});
    TAutoUpdater updater;
    configure(updater, u"bomb"_s);
    runCheck(updater);
    QCOMPARE(updater.ErrorKind, 100);
    QCOMPARE(updater.ErrorCode, UpdateErrors::DecompressionError);
    QVERIFY(!QFileInfo::exists(mApp + u"languages/de.lng"_s)); // no half-written file either
}

void TestAutoUpdater::serverFailures_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QByteArray>("base"); // empty: the site's own update2/
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    // Each row names the error kind and code the updater must report; "busy/" paths make nginx
    // answer 503 on every try until the updater gives up.
    QTest::newRow("index missing") << QStringList() << "nosuchsite/update2/"_ba << 2 << 404;
    QTest::newRow("server busy until the limit") << QStringList() << "busy/update2/"_ba << 100 << -4;
    // The error page's body reaches the downloader, which stops at the server's answer.
    QTest::newRow("file missing") << QStringList{u"--missing"_s} << QByteArray() << 2 << 404;
    QTest::newRow("wrong CRC") << QStringList{u"--bad-crc"_s} << QByteArray() << 100 << -551;
}

void TestAutoUpdater::serverFailures()
{
    QFETCH(QStringList, flags);
    QFETCH(QByteArray, base);
    // Each data row runs with its own mRun, so each row's site gets its own folder.
    const QString site = u"failure%1"_s.arg(mRun);
    makeSite(site, flags);
    TAutoUpdater updater;
    configure(updater, site);
    // A non-empty base points the updater at a path of nginx's root other than the generated
    // site's, such as a site that does not exist.
    if (!base.isEmpty()) updater.ServerBase = mNginx.url() + base;
    bool errorReported = false;
    // Checks that the failure also reaches OnError, not only the error fields.
    updater.OnError = [&errorReported](TAutoUpdater*, bool) { errorReported = true; };
    runCheck(updater);
    QVERIFY(errorReported);
    QTEST(int(updater.ErrorKind), "kind");
    QTEST(int(updater.ErrorCode), "code");
    QVERIFY(!QFileInfo::exists(mApp + u"readme.txt"_s)); // nothing installed before all is downloaded
}

void TestAutoUpdater::resumesAPartialDownload()
{
    makeSite(u"resume"_s, {});
    const QString source = mSites.filePath(u"resume/update2/appdir/doc/guide.txt"_s);
    QFile full(source);
    QVERIFY(full.open(QIODevice::ReadOnly));
    const QByteArray bytes = full.readAll();
    TDownloader downloader;
    const QString target = mUser + u"guide.txt"_s;
    QFile partial(target);
    QVERIFY(partial.open(QIODevice::WriteOnly));
    // Only the first half of the real file is on disk, as if an earlier download had broken off.
    partial.write(bytes.left(bytes.size() / 2));
    partial.close();
    downloader.Download(mNginx.url() + "resume/update2/appdir/doc/guide.txt", target,
                        FileCrc32(source).value_or(0), bytes.size());
    QCOMPARE(downloader.ErrorKind, 0);
    // The request resumed where the partial file ended: for a 1001-byte file, half is 500, so the
    // range starts at 500 and 501 bytes arrive.
    QCOMPARE(downloader.LastRangeStart, bytes.size() / 2);
    QCOMPARE(downloader.TotalReceived, bytes.size() - bytes.size() / 2);
    // Different fallbacks (0 and 1) keep two unreadable files from comparing equal.
    QCOMPARE(FileCrc32(target).value_or(0), FileCrc32(source).value_or(1));

    // A wrong first half: the resumed file fails its CRC and the next attempt starts afresh.
    QVERIFY(partial.open(QIODevice::WriteOnly));
    // The same length as the real half but wrong bytes: the resumed file is complete in size but
    // fails its CRC.
    partial.write(QByteArray(bytes.size() / 2, 'x'));
    partial.close();
    TDownloader again;
    again.RetryDelay = 100;
    again.Download(mNginx.url() + "resume/update2/appdir/doc/guide.txt", target, FileCrc32(source).value_or(0),
                   bytes.size());
    QCOMPARE(again.ErrorKind, 0);
    // The successful attempt started from byte 0.
    QCOMPARE(again.LastRangeStart, 0);
    QCOMPARE(FileCrc32(target).value_or(0), FileCrc32(source).value_or(1));
}

void TestAutoUpdater::cancelDuringTheDownload()
{
    TDownloader downloader;
    downloader.TimeLimit = 20000;
    const QString target = mUser + u"never.bin"_s;
    // Nobody listens there: the attempt fails and a long pause follows, which the cancel cuts short.
    downloader.RetryDelay = 15000;
    // A port with no listener, so every connection attempt fails at once.
    const QByteArray url = "http://127.0.0.1:" + HttpPeers::freePort() + "/x.bin";
    QElapsedTimer timer;
    timer.start();
    // This timer fires on this thread's event loop, which the QTRY below keeps running, while the
    // download blocks on the worker thread.
    QTimer::singleShot(300, [&downloader] { downloader.Cancel(); });
    // The worker captures by reference; join comes before any check, so downloader and target
    // still exist while it runs.
    std::thread worker([&] { downloader.Download(url, target, 1, 100); });
    // Keeps events running for more than 400 ms, so the 300 ms cancel fires during the 15 s retry
    // pause.
    QTRY_VERIFY_WITH_TIMEOUT(timer.elapsed() > 400, 2000);
    worker.join();
    QCOMPARE(downloader.ErrorKind, 100);
    QCOMPARE(downloader.ErrorCode, -3);
    // Well under the 15 s pause, so the cancel cut it short.
    QVERIFY(timer.elapsed() < 5000);
}

void TestAutoUpdater::resumeFailingOnTheLastAttempt_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    // A wrong first half with one attempt only: the retry from scratch is still owed.
    QTest::newRow("right file") << QStringList() << 0 << 0;
    // The file is wrong on the server too: the CRC's verdict, not a status.
    QTest::newRow("wrong on the server") << QStringList{u"--bad-crc"_s} << 100 << -551;
}

void TestAutoUpdater::resumeFailingOnTheLastAttempt()
{
    QFETCH(QStringList, flags);
    const QString site = u"lastresume%1"_s.arg(mRun);
    makeSite(site, flags);
    const QString source = mSites.filePath(site + u"/update2/appdir/readme.txt"_s);
    QFile full(source);
    QVERIFY(full.open(QIODevice::ReadOnly));
    const QByteArray bytes = full.readAll();
    // The index's CRC of readme.txt: the real one, or the one --bad-crc states.
    const quint32 crc = FileCrc32(source).value_or(0) ^ (flags.isEmpty() ? 0u : 1u);
    const QString target = mUser + u"readme.txt"_s;
    QFile partial(target);
    QVERIFY(partial.open(QIODevice::WriteOnly));
    partial.write(QByteArray(bytes.size() / 2, 'x'));
    partial.close();
    TDownloader downloader;
    // A single attempt: the resume fails its CRC, and the outcome must still come from a full
    // download.
    downloader.Attempts = 1;
    downloader.RetryDelay = 100;
    downloader.Download(mNginx.url() + QFile::encodeName(site) + "/update2/appdir/readme.txt", target, crc,
                        bytes.size());
    QTEST(int(downloader.ErrorKind), "kind");
    QTEST(int(downloader.ErrorCode), "code");
    QCOMPARE(downloader.LastRangeStart, 0); // the last request started from scratch
    // In both rows the final file is complete, even when its CRC is wrong.
    QCOMPARE(QFileInfo(target).size(), bytes.size());
}

void TestAutoUpdater::hostileIndexServer_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fetchLimit");
    // The slow server: the fetch's own limit ends it, however the bytes trickle.
    QTest::newRow("one byte a second")
        << "trickle"_ba << 100 << -4 << u"The time limit was reached"_s << 2000;
    QTest::newRow("header one byte every 0.2 s")
        << "trickle-header"_ba << 100 << -4 << u"The time limit was reached"_s << 2000;
    // Broken answers: at once, with what was wrong, long before the fetch's limit.
    QTest::newRow("huge Content-Length") << "flood-length"_ba << 3 << int(THTTPClient::ErrBodyTooLarge)
                                         << u"larger than allowed: 99999999999999 bytes"_s << 60000;
    QTest::newRow("body without end")
        << "flood-close"_ba << 3 << int(THTTPClient::ErrBodyTooLarge) << u"larger than allowed"_s << 60000;
    QTest::newRow("header line of megabytes")
        << "endless-line"_ba << 3 << int(TBlockSocket::ErrLineTooLong) << u"longer than"_s << 60000;
    QTest::newRow("header lines without end")
        << "endless-headers"_ba << 3 << int(THTTPClient::ErrTooManyHeaderLines) << u"Too many header lines"_s
        << 60000;
    QTest::newRow("lying chunk size") << "lying-chunk"_ba << 3 << int(THTTPClient::ErrIncomplete)
                                      << u"closed before the whole answer"_s << 60000;
    QTest::newRow("chunk size no number")
        << "bad-chunk"_ba << 3 << int(THTTPClient::ErrBadChunk) << u"Malformed chunk size"_s << 60000;
}

void TestAutoUpdater::hostileIndexServer()
{
    QFETCH(QByteArray, mode);
    QFETCH(int, fetchLimit);
    QFETCH(QString, text);
    TAutoUpdater updater;
    configure(updater, u"unused"_s);
    // The mode as the first path segment picks the hostile peer's behaviour.
    updater.ServerBase = "http://127.0.0.1:" + mHostile.port() + '/' + mode + "/update2/";
    // 2 s for the slow rows, 60 s for the broken ones, so finishing under 6 s shows that a broken
    // answer was recognised without waiting for a time limit.
    updater.Limits.IndexFetch = fetchLimit;
    updater.Limits.IndexRetryPause = 30000; // a retry would show as a pause
    QString reported;
    // OutcomeText is taken inside OnError, so it is the text the user would have been shown.
    updater.OnError = [&reported](TAutoUpdater* sender, bool) { reported = sender->OutcomeText(); };
    QElapsedTimer timer;
    timer.start();
    runCheck(updater);
    QVERIFY2(timer.elapsed() < 6000, qPrintable(QString::number(timer.elapsed())));
    QTEST(int(updater.ErrorKind), "kind");
    QTEST(int(updater.ErrorCode), "code");
    QVERIFY2(reported.contains(text), qPrintable(reported));
}

void TestAutoUpdater::hostileFileServer_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("detail");
    QTest::newRow("one byte a second") << "trickle"_ba << -4 << QString();
    QTest::newRow("more than the stated size")
        << "flood-length"_ba << int(DownloadErrors::AttemptsUsedUp) << u"larger than allowed"_s;
    QTest::newRow("chunks beyond the stated size")
        << "flood-chunks"_ba << int(DownloadErrors::FileTooLarge) << QString();
}

void TestAutoUpdater::hostileFileServer()
{
    QFETCH(QByteArray, mode);
    QFETCH(QString, detail);
    TDownloader downloader;
    // The stated size is 100000 bytes and the CRC is 1; the slow peer must be stopped by the 2 s
    // limit.
    downloader.TimeLimit = 2000;
    downloader.RetryDelay = 100;
    const QString target = mUser + u"file.bin"_s;
    QElapsedTimer timer;
    timer.start();
    downloader.Download("http://127.0.0.1:" + mHostile.port() + '/' + mode + "/f.bin", target, 1, 100000);
    // Under 5 s despite the slow server and the retries.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(downloader.ErrorKind, 100);
    QTEST(int(downloader.ErrorCode), "code");
    QVERIFY2(downloader.ErrorDetail.contains(detail), qPrintable(downloader.ErrorDetail));
    // The disk holds no more than the index stated.
    QVERIFY(QFileInfo(target).size() <= 100000);
}

void TestAutoUpdater::staysInsideTheProgramFolders()
{
    // The site asks for a file under {{UserDir}}applications, outside the program's folders; the
    // updater refuses the whole update.
    makeSite(u"desktop"_s, {u"--desktop-entry"_s});
    TAutoUpdater updater;
    configure(updater, u"desktop"_s);
    runCheck(updater);
    QCOMPARE(updater.ErrorKind, 100);
    QCOMPARE(updater.ErrorCode, UpdateErrors::UnsafeFileName);
    QVERIFY(updater.OutcomeText().contains(u"{{UserDir}}applications"_s));
    QVERIFY(!QFileInfo::exists(mUser + u"applications/pelora.desktop"_s));
    QVERIFY(!QFileInfo::exists(mApp + u"readme.txt"_s)); // nothing of the same update either
}

void TestAutoUpdater::olderBuildReplacesNothing()
{
    // The running program's build against an index of the same or an older one.
    QVERIFY(TAutoUpdater().CurrentBuild > 0);
    const QString build = QString::number(TAutoUpdater().CurrentBuild);
    makeSite(u"older"_s, {u"--build"_s, build});
    QFile newer(mApp + u"readme.txt"_s);
    QVERIFY(newer.open(QIODevice::WriteOnly));
    // 16 bytes; if the same size remains afterwards, nothing replaced this file.
    newer.write("the newer readme");
    newer.close();
    TAutoUpdater updater;
    configure(updater, u"older"_s);
    runCheck(updater);
    QCOMPARE(updater.ErrorKind, 100);
    QCOMPARE(updater.ErrorCode, UpdateErrors::NoUpdates);
    QCOMPARE(QFile(mApp + u"readme.txt"_s).size(), qint64(16));
}

void TestAutoUpdater::newProgramsAreExecutable()
{
    makeSite(u"programs"_s, {u"--programs"_s});
    // An existing plain file keeps its mode.
    QFile existing(mApp + u"readme.txt"_s);
    // An empty readme with owner read and write only, to show below that replacing a file keeps
    // its mode.
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    QVERIFY(existing.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QFileDevice::Permissions plain = existing.permissions();
    TAutoUpdater updater;
    configure(updater, u"programs"_s);
    runCheck(updater);
    QCOMPARE(updater.ErrorKind, 0);
    const auto executable = [this](const QString& name) {
        // Tests only the owner's execute bit.
        return bool(QFile::permissions(mApp + name) & QFileDevice::ExeOwner);
    };
    // These three names are expected to be made executable, and the next two are not.
    QVERIFY(executable(u"pelora-helper"_s));
    QVERIFY(executable(u"run.sh"_s));
    QVERIFY(executable(u"marked.bin"_s));
    QVERIFY(!executable(u"my file.txt"_s));
    QVERIFY(!executable(u"languages/de.lng"_s));
    QCOMPARE(QFile::permissions(mApp + u"readme.txt"_s), plain);
    // Now 4000 bytes, the site's version, but still with the mode captured before the update.
    QCOMPARE(QFileInfo(mApp + u"readme.txt"_s).size(), qint64(4000)); // replaced, mode kept
}

QTEST_GUILESS_MAIN(TestAutoUpdater)
#include "testAutoUpdater.moc"
