// Opening a reminder's launch file: an executable file runs as a program with its arguments in
// its own folder, a document or an address goes to the desktop's opener.

#include "platform/platformShell.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A failed QVERIFY here records the failure and returns from the helper only. Without the
// executable bits a file is opened by the desktop opener rather than run.
void writeFile(const QString& path, const QByteArray& bytes, bool executable)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable) file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

} // namespace

class TestShell : public QObject {
    Q_OBJECT

private slots:
    // The folder name has a blank so path quoting gets tested. notes.sh has a script header but no
    // executable bit, and letter.txt stands for a document.
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        QVERIFY(QDir(mDir.path()).mkpath(u"My Scripts"_s));
        // The script writes its arguments and its working folder where the test can read them.
        const QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$@\" \"$(pwd)\" > \"" +
                                  QFile::encodeName(mDir.filePath(u"ran.txt"_s)) + "\"\n";
        writeFile(mDir.filePath(u"My Scripts/run.sh"_s), script, true);
        writeFile(mDir.filePath(u"notes.sh"_s), "#!/bin/sh\necho not to be run\n", false);
        writeFile(mDir.filePath(u"letter.txt"_s), "Dear Anna", false);
    }

    // Folder is filled only for an executable given by path (its own folder). A program found on
    // PATH gets no folder, everything else goes to xdg-open with the target as its only argument,
    // and a blank target gives no program.
    void launchFor_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("folder");
        const QString script = mDir.filePath(u"My Scripts/run.sh"_s);
        const QString scripts = mDir.filePath(u"My Scripts"_s);
        QTest::newRow("executable alone, blanks in its path")
            << script << script << QStringList{} << scripts;
        // Blanks around the target are trimmed before the file is looked up.
        QTest::newRow("executable with blanks around")
            << u"  "_s + script + u" "_s << script << QStringList{} << scripts;
        // Quotes let the program path hold blanks, and a quoted argument ("two words") stays one
        // argument.
        QTest::newRow("quoted executable with arguments")
            << u"\""_s + script + u"\" --quiet \"two words\""_s << script
            << QStringList{u"--quiet"_s, u"two words"_s} << scripts;
        // A bare program name is resolved to its full path through PATH.
        QTest::newRow("program on the PATH with an argument")
            << u"sh -c true"_s << QStandardPaths::findExecutable(u"sh"_s)
            << QStringList{u"-c"_s, u"true"_s} << QString();
        QTest::newRow("script that is not executable is opened, not run")
            << mDir.filePath(u"notes.sh"_s) << u"xdg-open"_s << QStringList{mDir.filePath(u"notes.sh"_s)}
            << QString();
        QTest::newRow("document")
            << mDir.filePath(u"letter.txt"_s) << u"xdg-open"_s << QStringList{mDir.filePath(u"letter.txt"_s)}
            << QString();
        QTest::newRow("address") << u"https://example.com/a b"_s << u"xdg-open"_s
                                 << QStringList{u"https://example.com/a b"_s} << QString();
        QTest::newRow("mail address") << u"mailto:ann@example.com"_s << u"xdg-open"_s
                                      << QStringList{u"mailto:ann@example.com"_s} << QString();
        // A file that does not exist is still handed to the opener rather than rejected.
        QTest::newRow("missing file") << u"/nowhere/at all.doc"_s << u"xdg-open"_s
                                      << QStringList{u"/nowhere/at all.doc"_s} << QString();
        QTest::newRow("folder") << mDir.path() << u"xdg-open"_s << QStringList{mDir.path()} << QString();
        QTest::newRow("blank") << u"  "_s << QString() << QStringList{} << QString();
    }

    void launchFor()
    {
        QFETCH(QString, target);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, folder);
        const Shell::TLaunch launch = Shell::LaunchFor(target);
        QCOMPARE(launch.Program, program);
        QCOMPARE(launch.Arguments, arguments);
        QCOMPARE(launch.Folder, folder);
    }

    // The earlier result is deleted so a leftover file cannot pass. ShellOpen returns once the
    // process has started, so the test polls for up to ten seconds for the script's output.
    void executableRunsWithItsArguments()
    {
        const QString result = mDir.filePath(u"ran.txt"_s);
        QFile::remove(result);
        QVERIFY(Shell::ShellOpen(u"\""_s + mDir.filePath(u"My Scripts/run.sh"_s) + u"\" first \"second one\""_s));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(result).size() > 0, 10000);
        QFile file(result);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The script prints each argument on its own line and then its working folder, compared
        // here in canonical form with the scripts folder.
        QCOMPARE(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{u"first"_s, u"second one"_s, QDir(mDir.filePath(u"My Scripts"_s)).canonicalPath()}));
    }

private:
    // All test files live in this folder, which QTemporaryDir deletes when the test object is
    // destroyed.
    QTemporaryDir mDir;
};

QTEST_GUILESS_MAIN(TestShell)
#include "testShell.moc"
