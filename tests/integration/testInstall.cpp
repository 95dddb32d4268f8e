// Pelora installed as a desktop program: `cmake --install` into a staging folder (DESTDIR) puts
// everything under the prefix, the desktop files validate, and the installed programs find their
// calendar and the rest of the all-users data from their own place.

#include "support/testSupport.h"
#include "tools/toolHelp.h"
#include "ui/unitSoundPlayer.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLibrary>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLimit = 60000;
const QString kPrefix = u"/opt/pelora-check"_s;
const QString kBuild = QStringLiteral(PELORA_BINARY_DIR);

struct TRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

TRun run(const QString& program, const QStringList& arguments,
         const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(kLimit) || process.exitStatus() != QProcess::NormalExit)
        return {-1, {}, "did not end: " + process.errorString().toUtf8()};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Every file below folder, as paths relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(mStage.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DESTDIR"_s, mStage.path());
        const TRun install =
            run(QStringLiteral(PELORA_CMAKE), {u"--install"_s, kBuild, u"--prefix"_s, kPrefix}, env);
        QVERIFY2(install.status == 0, install.out.constData());
        mRoot = mStage.path() + kPrefix + u'/';
    }

    // Nothing is written outside the prefix.
    void everythingUnderPrefix()
    {
        const QStringList files = filesBelow(mStage.path());
        QVERIFY(!files.isEmpty());
        for (const QString& file : files)
            QVERIFY2(u'/' + file.section(u'/', 0, 1) == kPrefix, qPrintable(file));
    }

    void installedFiles_data()
    {
        QTest::addColumn<QString>("path");
        for (const char* path :
             {"bin/pelora", "bin/pelora-tool", "share/quorel/Pelora/holidays.dat",
              "share/applications/com.quorel.Pelora.desktop", "share/metainfo/com.quorel.Pelora.metainfo.xml",
              "share/icons/hicolor/scalable/apps/com.quorel.Pelora.svg",
              "share/icons/hicolor/symbolic/apps/com.quorel.Pelora-symbolic.svg",
              "share/man/man1/pelora-tool.1"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }

    void installedFiles()
    {
        QFETCH(QString, path);
        const QFileInfo file(mRoot + path);
        QVERIFY2(file.isFile() && file.size() > 0, qPrintable(path));
        if (path.startsWith(u"bin/"_s)) QVERIFY(file.isExecutable());
    }

    // The program loads its sound player on the first sound, from beside itself.
    void soundModuleWhereTheProgramLooks()
    {
        QLibrary module(mRoot + u"bin/"_s + QStringLiteral(PELORA_SOUND_MODULE));
        const auto factory = reinterpret_cast<TSoundPlayerFactory>(module.resolve(kSoundPlayerFactoryName));
        QVERIFY2(factory, qPrintable(module.errorString()));
        const std::unique_ptr<ISoundPlayer> player(factory());
        QVERIFY(player);
        // No audio device and no such file here: the player plays nothing and nothing fails.
        player->Play(mStage.path() + u"/missing.wav"_s);
        player->Stop();
    }

    // Outside /usr and /usr/local the menu entry starts the installed program by its full path.
    void menuEntryStartsInstalledProgram()
    {
        const QByteArray entry =
            TestSupport::readFile(mRoot + u"share/applications/com.quorel.Pelora.desktop"_s);
        QVERIFY2(entry.contains("\nExec=\"" + kPrefix.toUtf8() + "/bin/pelora\"\n"), entry.constData());
        QVERIFY(entry.contains("\nIcon=com.quorel.Pelora\n"));
        QVERIFY(entry.contains("\nStartupWMClass=Pelora\n"));
    }

    // The icon theme's sizes, drawn at build time, each a picture of its size.
    void icons()
    {
        for (const int side : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
            const QString path = mRoot + u"share/icons/hicolor/%1x%1/apps/com.quorel.Pelora.png"_s.arg(side);
            const QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(path));
            QCOMPARE(image.size(), QSize(side, side));
            // Not an empty canvas: the middle of the picture is drawn.
            QVERIFY(qAlpha(image.pixel(side / 2, side / 2)) > 0);
        }
    }

    // Whatever the build stages as all-users data (calendar, skins, languages, sounds) is
    // installed, byte for byte.
    void stagedDataInstalled()
    {
        const QString staged = kBuild + u"/share/quorel"_s;
        const QStringList files = filesBelow(staged);
        QVERIFY(files.contains(u"Pelora/holidays.dat"_s));
        QCOMPARE(filesBelow(mRoot + u"share/quorel"_s), files);
        for (const QString& file : files)
            QVERIFY2(TestSupport::readFile(staged + u'/' + file) ==
                         TestSupport::readFile(mRoot + u"share/quorel/"_s + file),
                     qPrintable(file));
        const QStringList languages =
            QDir(staged + u"/Pelora/languages"_s).entryList({u"*.lng"_s}, QDir::Files);
        if (languages.isEmpty()) qInfo("no language files staged by this build");
        for (const QString& language : languages)
            QVERIFY(QFileInfo::exists(mRoot + u"share/quorel/Pelora/languages/"_s + language));
    }

    void desktopFilesValidate_data()
    {
        QTest::addColumn<QString>("validator");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("desktop entry")
            << u"desktop-file-validate"_s << QStringList{u"share/applications/com.quorel.Pelora.desktop"_s};
        QTest::newRow("metainfo") << u"appstreamcli"_s
                                  << QStringList{u"validate"_s, u"--no-net"_s,
                                                 u"share/metainfo/com.quorel.Pelora.metainfo.xml"_s};
    }

    void desktopFilesValidate()
    {
        QFETCH(QString, validator);
        QFETCH(QStringList, arguments);
        const QString program = QStandardPaths::findExecutable(validator);
        QVERIFY2(!program.isEmpty(),
                 qPrintable(validator + u" is missing: tools/install-deps.sh installs it"_s));
        arguments.last().prepend(mRoot);
        const TRun check = run(program, arguments);
        QVERIFY2(check.status == 0, (check.out + check.err).constData());
    }

    // The installed tool's help, its commands' help and the manual page tell of every command.
    void toolHelpAndManual()
    {
        const QString tool = mRoot + u"bin/pelora-tool"_s;
        const TRun help = run(tool, {u"--help"_s});
        QCOMPARE(help.status, 0);
        const QByteArray manual = TestSupport::readFile(mRoot + u"share/man/man1/pelora-tool.1"_s);
        QVERIFY(manual.startsWith(".TH PELORA\\-TOOL 1"));
        QVERIFY(manual.contains(".SH EXIT STATUS"));
        for (const TToolCommand& command : ToolCommands()) {
            const QByteArray name(command.Name);
            QVERIFY2(help.out.contains("\n  " + name), command.Name);
            const TRun commandHelp = run(tool, {QString::fromLatin1(name), u"--help"_s});
            QCOMPARE(commandHelp.status, 0);
            QVERIFY2(commandHelp.out.startsWith("usage: pelora-tool " + name), commandHelp.out.constData());
            QVERIFY2(manual.contains(".SS " + QByteArray(name).replace("-", "\\-")), command.Name);
        }
        QCOMPARE(run(tool, {u"no-such-command"_s}).status, 2);
        // The page is clean man(7) markup: groff warns of nothing.
        const QString groff = QStandardPaths::findExecutable(u"groff"_s);
        QVERIFY2(!groff.isEmpty(), "groff is missing: tools/install-deps.sh installs it");
        const TRun render = run(groff, {u"-man"_s, u"-Tutf8"_s, u"-z"_s, u"-ww"_s,
                                        mRoot + u"share/man/man1/pelora-tool.1"_s});
        QCOMPARE(render.status, 0);
        QCOMPARE(render.err, QByteArray());
    }

    // The installed program starts with a profile of its own, reads the installed calendar
    // (its holidays of the next days become participants) and, on its first run, starts with
    // the session through the installed program.
    void installedProgramStarts()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QDir(home.path()).mkpath(u"run"_s);
        QFile::setPermissions(home.filePath(u"run"_s),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"run"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"PELORA_INSTANCE_NAME"_s, u"install%1"_s.arg(QCoreApplication::applicationPid()));
        env.insert(u"PELORA_QUIT_AFTER_START_MS"_s, u"300"_s);
        const QString program = mRoot + u"bin/pelora"_s;
        const TRun start = run(program, {}, env);
        QVERIFY2(start.status == 0, start.err.constData());

        const TRun participants = run(mRoot + u"bin/pelora-tool"_s,
                                      {u"dump"_s, home.filePath(u"data/quorel/Pelora/holidays.tmp"_s)});
        QCOMPARE(participants.status, 0);
        // Without persons every participant comes from the calendar.
        QVERIFY2(!QJsonDocument::fromJson(participants.out).array().isEmpty(), participants.out.constData());

        const QByteArray autostart =
            TestSupport::readFile(home.filePath(u"config/autostart/Pelora.desktop"_s));
        QVERIFY2(autostart.contains("\nExec=\"" + program.toUtf8() + "\"\n"), autostart.constData());
        QVERIFY(autostart.contains("\nIcon=com.quorel.Pelora\n"));
    }

    // The installed tool reads the installed calendar, the same as the build's; once that file is
    // gone it finds none, so it looked nowhere else. Last: it changes the installation.
    void installedToolFindsItsCalendar()
    {
        const QString tool = mRoot + u"bin/pelora-tool"_s;
        const TRun installed = run(tool, {u"calendar"_s, u"--year"_s, u"2027"_s});
        QCOMPARE(installed.status, 0);
        QVERIFY(QJsonDocument::fromJson(installed.out).array().size() > 10);
        const TRun built = run(kBuild + u"/tools/pelora-tool"_s, {u"calendar"_s, u"--year"_s, u"2027"_s});
        QCOMPARE(installed.out, built.out);

        QVERIFY(QFile::remove(mRoot + u"share/quorel/Pelora/holidays.dat"_s));
        const TRun missing = run(tool, {u"calendar"_s});
        QCOMPARE(missing.status, 1);
        QVERIFY2(missing.err.contains(QString(mRoot + u"share/quorel/Pelora/holidays.dat"_s).toUtf8()),
                 missing.err.constData());
    }

private:
    QTemporaryDir mStage;
    QString mRoot; // the prefix inside the staging folder, with "/"
};

QTEST_GUILESS_MAIN(TestInstall)
#include "testInstall.moc"
