// The Debian package as `cpack -G DEB` makes it: what the install rules install, under /usr,
// with the libraries it needs as dependencies, a section and a description, and no maintainer
// scripts.

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Five minutes, since packaging and installing can be slow.
constexpr int kLimit = 300000;
const QString kBuild = QStringLiteral(PELORA_BINARY_DIR);

// status is -1 when the process did not end normally; out then holds the reason.
struct TRun {
    int status = -1;
    QByteArray out;
};

// Merged channels put standard error into out, so failure messages show what the tool said.
TRun run(const QString& program, const QStringList& arguments,
         const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(kLimit) || process.exitStatus() != QProcess::NormalExit)
        return {-1, "did not end: " + process.errorString().toUtf8()};
    return {process.exitCode(), process.readAllStandardOutput()};
}

// The program takes its own directory from the cmake path the build gives it.
QString sibling(const char* name)
{
    // cpack lives beside cmake.
    return QFileInfo(QStringLiteral(PELORA_CMAKE)).absolutePath() + u'/' + QString::fromLatin1(name);
}

} // namespace

class TestDebianPackage : public QObject {
    Q_OBJECT

private slots:
    // The package is built once, into mOut, and every test reads mDeb. The tools are checked first
    // so that a missing one gives a clear message.
    void initTestCase()
    {
        for (const char* program : {"dpkg-deb", "dpkg-shlibdeps", "file"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty(),
                     qPrintable(QString::fromLatin1(program) +
                                u" is missing: tools/install-deps.sh installs it"_s));
        QVERIFY(mOut.isValid());
        const TRun cpack = run(sibling("cpack"), {u"-G"_s, u"DEB"_s, u"--config"_s,
                                                  kBuild + u"/CPackConfig.cmake"_s, u"-B"_s, mOut.path()});
        QVERIFY2(cpack.status == 0, cpack.out.constData());
        const QStringList debs = QDir(mOut.path()).entryList({u"pelora_*.deb"_s}, QDir::Files);
        // Exactly one package must match, so the tests cannot pick up a stale one.
        QCOMPARE(debs.size(), 1);
        mDeb = mOut.filePath(debs.first());
    }

    void control()
    {
        // dpkg-deb -I prints each control field indented by one space, hence the "\n " before each
        // field name.
        const TRun info = run(u"dpkg-deb"_s, {u"-I"_s, mDeb});
        QCOMPARE(info.status, 0);
        const QString text = QString::fromUtf8(info.out);
        QVERIFY(text.contains(u"\n Package: pelora\n"_s));
        QVERIFY(text.contains(u"\n Version: " PELORA_VERSION "\n"_s));
        QVERIFY(text.contains(u"\n Section: utils\n"_s));
        QVERIFY(text.contains(u"\n Description: desktop reminder and birthday program\n"_s));
        // The libraries the programs link, found by dpkg-shlibdeps.
        const QString depends = QRegularExpression(u"\n Depends: ([^\n]*)\n"_s).match(text).captured(1);
        for (const QString& library : {u"libc6"_s, u"libqt6core6"_s, u"libqt6widgets6"_s, u"libqt6svg6"_s,
                                       u"libqt6multimedia6"_s, u"zlib1g"_s})
            QVERIFY2(depends.contains(library + u" ("_s), qPrintable(depends));
        // OpenSSL is loaded, not linked, so the package names it itself.
        QVERIFY2(depends.contains(QRegularExpression(u"(^|, )libssl3"_s)), qPrintable(depends));
        // No maintainer scripts: dpkg's triggers refresh the menu, icon and manual caches.
        for (const QString& script : {u"preinst"_s, u"postinst"_s, u"prerm"_s, u"postrm"_s})
            QVERIFY2(!text.contains(u" "_s + script + u" "_s), qPrintable(script));
    }

    // The package holds exactly what the install rules install under /usr.
    void contents()
    {
        // dpkg-deb -c lists the archive in ls style; lines that start with 'd' are directories and
        // are skipped.
        const TRun listing = run(u"dpkg-deb"_s, {u"-c"_s, mDeb});
        QCOMPARE(listing.status, 0);
        QStringList packaged;
        for (const QByteArray& line : listing.out.split('\n')) {
            if (line.isEmpty() || line.startsWith('d')) continue;
            packaged.append(QString::fromUtf8(line).section(u' ', -1).mid(1)); // "./usr/…" → "/usr/…"
        }
        packaged.sort();

        QTemporaryDir stage;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DESTDIR"_s, stage.path());
        // DESTDIR with the /usr prefix builds the same tree the package holds, under the stage
        // folder.
        const TRun install =
            run(QStringLiteral(PELORA_CMAKE), {u"--install"_s, kBuild, u"--prefix"_s, u"/usr"_s}, env);
        QVERIFY2(install.status == 0, install.out.constData());
        QStringList installed;
        QDirIterator it(stage.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            installed.append(it.next().mid(stage.path().size()));
        installed.sort();

        // Both lists are sorted, so equality means nothing is missing and nothing extra.
        QCOMPARE(packaged, installed);
        // A few key files are named as well, so an install that installed nothing cannot make both
        // lists equally empty.
        for (const char* path :
             {"/usr/bin/pelora", "/usr/bin/pelora-tool", "/usr/share/quorel/Pelora/holidays.dat",
              "/usr/share/applications/com.quorel.Pelora.desktop",
              "/usr/share/icons/hicolor/48x48/apps/com.quorel.Pelora.png",
              "/usr/share/man/man1/pelora-tool.1"})
            QVERIFY2(packaged.contains(QString::fromLatin1(path)), path);
    }

    // Under /usr the menu entry names the program plainly.
    void menuEntry()
    {
        QTemporaryDir unpacked;
        QCOMPARE(run(u"dpkg-deb"_s, {u"-x"_s, mDeb, unpacked.path()}).status, 0);
        QFile entry(unpacked.filePath(u"usr/share/applications/com.quorel.Pelora.desktop"_s));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The Exec line must be exactly the bare program name, with no path or arguments.
        QVERIFY(entry.readAll().contains("\nExec=pelora\n"));
    }

private:
    // mOut lives as long as the test object, so the package stays in place for all the tests.
    QTemporaryDir mOut;
    QString mDeb;
};

QTEST_GUILESS_MAIN(TestDebianPackage)
#include "testDebianPackage.moc"
