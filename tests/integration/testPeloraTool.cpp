// pelora-tool as its users run it: dump and pack round trips, damaged files, the date rules and
// the calendar.

#include "support/testSupport.h"

#include <QDate>
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using TestSupport::fromHex;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Runs pelora-tool as a child process, sometimes with extra environment variables, on temporary
// folders filled from fixtures under PELORA_TEST_DATA or from inline bytes. The tests check the
// exit status (0 for success, 1 for failure on the data, 2 for a usage error, as the rows show),
// standard output (JSON, counts or iCalendar) and standard error. A data file's name chooses the
// record type unless --type is given. Several tests chain commands: dump and pack back to compare
// bytes, import then backup and restore, and pack then agenda. The locking test holds the folder's
// lock with an external flock, and the unreadable-file test drops to uid 65534 through setpriv
// when run as root.
struct TRun {
    int status = -1;
    QByteArray out;
    QString err;
};

// Each entry is "NAME=value", split at the first '=', so "A=b=c" sets A to "b=c". These entries
// override the inherited environment; an empty list leaves the process environment untouched.
TRun tool(const QStringList& arguments, const QStringList& environment = {})
{
    QProcess process;
    if (!environment.isEmpty()) {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const QString& pair : environment) variables.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        process.setProcessEnvironment(variables);
    }
    process.start(QStringLiteral(PELORA_BINARY_DIR "/tools/pelora-tool"), arguments);
    // On timeout the default TRun (status -1) is returned, so every status comparison fails.
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), QString::fromLocal8Bit(process.readAllStandardError())};
}

QString fixture(const char* name)
{
    // Fixture names are relative to the test data folder fixed at build time.
    return QStringLiteral(PELORA_TEST_DATA "/") + QString::fromLatin1(name);
}

} // namespace

class TestPeloraTool : public QObject {
    Q_OBJECT

private slots:
    // Every record fixture, copied under the file name that tells its type, dumps to JSON that
    // packs back to the very same bytes.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("fixtureFile");
        QTest::addColumn<QString>("dataFile");
        // Each row pairs a fixture with the data file name that makes the tool read it as that
        // record type. Because the name alone decides, the same bytes can be tested under their
        // proper file name.
        QTest::newRow("person") << fixture("person-record.bin") << u"people.dat"_s;
        QTest::newRow("old person") << fixture("old-person-record.bin") << u"users.dat"_s;
        QTest::newRow("reminder") << fixture("reminder-record.bin") << u"reminders.dat"_s;
        QTest::newRow("holiday") << fixture("holiday-record.bin") << u"holidays.dat"_s;
        QTest::newRow("holiday participant") << fixture("holiminder-record.bin") << u"holidays.tmp"_s;
    }

    void roundTrip()
    {
        QFETCH(QString, fixtureFile);
        QFETCH(QString, dataFile);
        QTemporaryDir dir;
        const QByteArray bytes = readFile(fixtureFile);
        QVERIFY(!bytes.isEmpty());
        const QString original = dir.filePath(dataFile);
        // Two copies back to back check that records follow one another with nothing between them;
        // the dump must show an array of exactly two.
        writeFile(original, bytes + bytes); // two records
        const TRun dump = tool({u"dump"_s, original});
        QCOMPARE(dump.status, 0);
        QCOMPARE(QJsonDocument::fromJson(dump.out).array().size(), 2);
        const QString json = dir.filePath(u"records.json"_s);
        writeFile(json, dump.out);
        const QString packed = dir.filePath(u"out/"_s + dataFile);
        // Packing into a subfolder keeps the file name, and with it the type, while leaving the
        // original in place for the comparison.
        QDir(dir.path()).mkdir(u"out"_s);
        const TRun pack = tool({u"pack"_s, json, packed});
        // Standard error is checked before the status, so a failing pack shows its message.
        QCOMPARE(pack.err, QString());
        QCOMPARE(pack.status, 0);
        // The bytes are compared as hex so that a mismatch prints readable text.
        QCOMPARE(TestSupport::toHex(readFile(packed)), TestSupport::toHex(bytes + bytes));
    }

    void baseObjectsAndBackupMode()
    {
        QTemporaryDir dir;
        const QString json = dir.filePath(u"in.json"_s);
        writeFile(json, R"([{"ID": 7, "Name": "seven"}, {"Name": "no id"}])");
        const QString out = dir.filePath(u"list.bin"_s);
        QCOMPARE(tool({u"pack"_s, u"--type"_s, u"object"_s, u"--keep-backup"_s, json, out}).status, 0);
        // The second object has no ID and is written with FFFFFFFF where the first has 07000000;
        // everything else follows the same layout.
        const QByteArray expected = fromHex("01 04000000 07000000 05 05000000 736576656E"
                                            "01 04000000 FFFFFFFF 05 05000000 6E6F206964");
        QCOMPARE(readFile(out), expected);
        // With --keep-backup, pack writes a .bkp copy equal to the main file plus a non-empty .crc
        // file beside it.
        QCOMPARE(readFile(out + u".bkp"_s), expected);
        QVERIFY(!readFile(out + u".crc"_s).isEmpty());

        // The backup copy wins over a damaged main file when asked to load in backup mode.
        writeFile(out, "\x01\x04"_ba);
        // The main file is now two bytes long; the dump succeeds only because --keep-backup lets
        // the tool load the intact .bkp copy.
        const TRun backup = tool({u"dump"_s, u"--type"_s, u"object"_s, u"--keep-backup"_s, out});
        QCOMPARE(backup.status, 0);
        QCOMPARE(QJsonDocument::fromJson(backup.out).array().at(0)[u"Name"_s].toString(), u"seven"_s);

        // Packed again without the option over the guarded file: the guard follows the new
        // content, so a guarded read finds the new records, not the old backup copy.
        writeFile(json, R"([{"ID": 8, "Name": "eight"}])");
        QCOMPARE(tool({u"pack"_s, u"--type"_s, u"object"_s, json, out}).status, 0);
        QCOMPARE(readFile(out + u".bkp"_s), readFile(out));
        const TRun repacked = tool({u"dump"_s, u"--type"_s, u"object"_s, u"--keep-backup"_s, out});
        QCOMPARE(repacked.status, 0);
        QCOMPARE(QJsonDocument::fromJson(repacked.out).array().at(0)[u"Name"_s].toString(), u"eight"_s);
    }

    void damagedFileReportsTheErrorAndWhatWasRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"people.dat"_s);
        const QByteArray bytes = readFile(fixture("person-record.bin"));
        // The second record is cut 3 bytes short, so the stream ends in the middle of it.
        writeFile(path, bytes + bytes.left(bytes.size() - 3));
        const TRun dump = tool({u"dump"_s, path});
        QCOMPARE(dump.status, 1);
        QVERIFY2(dump.err.contains(u"Error reading data from stream"_s), qPrintable(dump.err));
        QVERIFY2(dump.err.contains(u"1 records read"_s), qPrintable(dump.err));
        // Even on failure, standard output carries the one complete record as valid JSON.
        QCOMPARE(QJsonDocument::fromJson(dump.out).array().size(), 1);
    }

    // A damaged stretch in the middle: every record after it is printed too, and standard error
    // says what was passed over.
    void dumpPassesOverDamageInTheMiddle()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"people.dat"_s);
        const QByteArray record = readFile(fixture("person-record.bin"));
        QByteArray bytes = record.repeated(5);
        // Zeroes record.size()-6 bytes starting 3 bytes into the third record, keeping its first
        // and last 3 bytes. For a 100-byte record, bytes 203 to 296 become zero, and the tool must
        // report "skipped 100 bytes at offset 200".
        bytes.replace(2 * record.size() + 3, record.size() - 6, QByteArray(record.size() - 6, '\0'));
        writeFile(path, bytes);
        const TRun dump = tool({u"dump"_s, path});
        // Status 1 marks the damage even though every other record was read.
        QCOMPARE(dump.status, 1);
        QCOMPARE(QJsonDocument::fromJson(dump.out).array().size(), 4);
        QVERIFY2(dump.err.contains(u"skipped %1 bytes at offset %2"_s.arg(record.size()).arg(2 * record.size())),
                 qPrintable(dump.err));
        QVERIFY2(dump.err.contains(u"4 records read"_s), qPrintable(dump.err));
    }

    // A data file that exists but cannot be read (what a restore run as another user leaves):
    // the tool says which file and why, fails, and writes nothing over it.
    void unreadableDataFileIsAnError()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"data"_s);
        QVERIFY(QDir().mkpath(folder));
        // The import creates people.dat with its .crc and .bkp companions, all three of which are
        // locked below.
        QCOMPARE(tool({u"import"_s, fixture("import/google.csv"), folder}).status, 0);
        const QString people = folder + u"/people.dat"_s;
        const QByteArray before = readFile(people);
        QStringList command = {QStringLiteral(PELORA_BINARY_DIR "/tools/pelora-tool")};
        const bool root = ::getuid() == 0;
        for (const QString& name : {u"people.dat"_s, u"people.dat.crc"_s, u"people.dat.bkp"_s})
            QVERIFY(QFile::setPermissions(folder + u'/' + name, root ? QFile::ReadOwner : QFileDevice::Permissions()));
        if (root) {
            // Root reads any file: the tool runs as nobody in a folder nobody owns, as a user
            // meets files a restore with sudo left.
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                          QFile::ExeGroup | QFile::ExeOther));
            for (const QString& owned : {folder, folder + u"/pelora.lock"_s})
                QVERIFY(!QFile::exists(owned) || ::chown(QFile::encodeName(owned).constData(), 65534, 65534) == 0);
            command = QStringList{u"/usr/bin/setpriv"_s, u"--reuid=65534"_s, u"--regid=65534"_s,
                                  u"--clear-groups"_s, u"--"_s} + command;
        }
        const QString csv = dir.filePath(u"more.csv"_s);
        writeFile(csv, "Name,E-mail\nNew Person,new@example.org\n");
        // The CSV must be readable by others, or uid 65534 would fail on it rather than on
        // people.dat.
        QFile::setPermissions(csv, QFile::ReadOwner | QFile::ReadOther);
        for (const QStringList& arguments : {QStringList{u"import"_s, csv, folder},
                                            QStringList{u"dump"_s, u"--keep-backup"_s, people}}) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // Config, data and home all point into the temporary folder, so the tool touches no
            // real profile.
            environment.insert(u"XDG_CONFIG_HOME"_s, folder);
            environment.insert(u"XDG_DATA_HOME"_s, folder);
            environment.insert(u"HOME"_s, folder);
            process.setProcessEnvironment(environment);
            process.start(command.first(), command.mid(1) + arguments);
            QVERIFY(process.waitForFinished(30000));
            const QString err = QString::fromLocal8Bit(process.readAllStandardError());
            QCOMPARE(process.exitCode(), 1);
            QVERIFY2(err.contains(people) && err.contains(u"Permission denied"_s), qPrintable(err));
        }
        QFile::setPermissions(people, QFile::ReadOwner | QFile::WriteOwner);
        // Owner rights are restored only so the test can read the file, which must be unchanged by
        // both refused runs.
        QCOMPARE(readFile(people), before);
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Status 2 is for a bad command line, and status 1 for a valid command whose file is
        // missing.
        QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << 2 << u"unknown command"_s;
        QTest::newRow("untyped file") << QStringList{u"dump"_s, u"/tmp/whatever.bin"_s} << 2
                                      << u"cannot tell the type"_s;
        QTest::newRow("unknown type") << QStringList{u"dump"_s, u"--type"_s, u"cat"_s, u"x"_s} << 2
                                      << u"unknown type \"cat\""_s;
        QTest::newRow("missing file") << QStringList{u"dump"_s, u"/nonexistent/people.dat"_s} << 1
                                      << u"no such file"_s;
        QTest::newRow("bad year") << QStringList{u"holiday-date"_s, u"1.1"_s, u"soon"_s} << 2
                                  << u"is not a year"_s;
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        const TRun run = tool(arguments);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

    void packRejectsWrongValues()
    {
        QTemporaryDir dir;
        const QString json = dir.filePath(u"in.json"_s);
        writeFile(json, R"([{"ID": "seven"}])");
        const TRun run = tool({u"pack"_s, json, dir.filePath(u"people.dat"_s)});
        QCOMPARE(run.status, 1);
        // Records are counted from 1 in the message. A rejected JSON file leaves no data file
        // behind.
        QVERIFY2(run.err.contains(u"record 1: ID: expected a 32-bit integer"_s), qPrintable(run.err));
        QVERIFY(!QFile::exists(dir.filePath(u"people.dat"_s)));
    }

    // pack, import and restore write into a data folder: while a running Pelora holds it they
    // refuse and write nothing; backup only reads and works at any time.
    void writersRefuseADataFolderPeloraHolds_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("status");
        QTest::newRow("pack") << QStringList{u"pack"_s, u"{dir}/in.json"_s, u"{dir}/people.dat"_s} << 1;
        QTest::newRow("import") << QStringList{u"import"_s, fixture("import/google.csv"), u"{dir}"_s} << 1;
        QTest::newRow("import-ics") << QStringList{u"import-ics"_s, fixture("calendar/phone.ics"), u"{dir}"_s} << 1;
        QTest::newRow("restore") << QStringList{u"restore"_s, u"{dir}/in.pbk"_s, u"{dir}"_s} << 1;
        // backup only reads the folder, so it must succeed while the lock is held.
        QTest::newRow("backup") << QStringList{u"backup"_s, u"{dir}/out.pbk"_s, u"{dir}"_s} << 0;
    }
    void writersRefuseADataFolderPeloraHolds()
    {
        QFETCH(QStringList, command);
        QFETCH(int, status);
        QTemporaryDir dir;
        writeFile(dir.filePath(u"in.json"_s), R"([{"ID": 1, "Name": "k"}])");
        // in.pbk is eight zero bytes. The final run after the lock is released shows that restore
        // accepts it.
        writeFile(dir.filePath(u"in.pbk"_s), QByteArray(8, '\0'));
        // The {dir} placeholders in the row's arguments become the temporary folder's path.
        command.replaceInStrings(u"{dir}"_s, dir.path());
        const QString lock = dir.filePath(u"pelora.lock"_s);
        writeFile(lock, QByteArray());
        // A running Pelora: another process holding the data folder's lock.
        QProcess holder;
        holder.start(u"/usr/bin/flock"_s, {u"-o"_s, u"-x"_s, lock, u"sleep"_s, u"10"_s}); // -o: the lock dies with flock
        QVERIFY(holder.waitForStarted());
        // qWaitFor polls for up to 5 seconds, by default, until a non-blocking flock on the same
        // file fails, which means the holder has the lock.
        QVERIFY(QTest::qWaitFor([&] {
            QProcess probe;
            probe.start(u"/usr/bin/flock"_s, {u"-n"_s, lock, u"true"_s});
            probe.waitForFinished();
            return probe.exitCode() != 0;
        }));
        const TRun run = tool(command);
        QCOMPARE(run.status, status);
        if (status != 0) {
            QVERIFY2(run.err.contains(u"in use by a running Pelora"_s), qPrintable(run.err));
            // A refused command leaves no people.dat, whichever command it was.
            QVERIFY(!QFile::exists(dir.filePath(u"people.dat"_s)));
        }
        holder.kill();
        holder.waitForFinished();
        // Once the holder is killed, the same command succeeds, so the earlier refusal came from
        // the lock alone.
        QCOMPARE(tool(command).status, 0);
    }

    void options()
    {
        QTemporaryDir dir;
        const QString config = dir.filePath(u"config.dat"_s);
        // Keys match without regard to case: smtphost and SMTPHost become one key, spelled as it
        // first appears, with the last value. Sender, having no '=', is dropped, which leaves 3
        // keys. %F6 is a percent-encoded byte that reads as ö.
        writeFile(config, "Skin=Dark\r\nSender\r\nsmtphost=a%0Ab\r\nSMTPHost=mail.example.org\r\nCity=K%F6ln\r\n");
        const TRun dump = tool({u"dump"_s, config});
        QCOMPARE(dump.status, 0);
        const QJsonObject object = QJsonDocument::fromJson(dump.out).object();
        QCOMPARE(object.keys().size(), 3);
        QCOMPARE(object[u"smtphost"_s].toString(), u"mail.example.org"_s); // the last line wins
        QCOMPARE(object[u"City"_s].toString(), u"K\u00F6ln"_s);

        const QString json = dir.filePath(u"options.json"_s);
        writeFile(json, R"({"Skin": "Dark", "Note": "50%\r\n", "Empty": ""})");
        const QString out = dir.filePath(u"new/config.dat"_s);
        QDir(dir.path()).mkdir(u"new"_s);
        QCOMPARE(tool({u"pack"_s, json, out}).status, 0);
        const QByteArray written = readFile(out);
        // When writing, % becomes %25, CR becomes %0D and LF becomes %0A; each line ends in CR LF,
        // and an empty value is left out.
        QVERIFY(written.contains("Note=50%25%0D%0A\r\n"));
        QVERIFY(written.contains("Skin=Dark\r\n"));
        QVERIFY(!written.contains("Empty"));
    }

    void backupFiles()
    {
        QTemporaryDir dir;
        const QByteArray person = readFile(fixture("person-record.bin"));
        const QByteArray reminder = readFile(fixture("reminder-record.bin"));
        const QString path = dir.filePath(u"saved.pbk"_s);
        // The backup holds a four-byte count before each group, written here for two persons
        // followed by one reminder.
        writeFile(path, fromHex("02000000") + person + person + fromHex("01000000") + reminder);
        const TRun dump = tool({u"dump"_s, path});
        QCOMPARE(dump.status, 0);
        const QJsonObject object = QJsonDocument::fromJson(dump.out).object();
        QCOMPARE(object[u"persons"_s].toArray().size(), 2);
        QCOMPARE(object[u"reminders"_s].toArray().size(), 1);
        const QString json = dir.filePath(u"backup.json"_s);
        writeFile(json, dump.out);
        const QString again = dir.filePath(u"again.pbk"_s);
        QCOMPARE(tool({u"pack"_s, json, again}).status, 0);
        QCOMPARE(readFile(again), readFile(path));

        // Two bytes are too few for even the first count, so the dump fails with a read error.
        writeFile(path, fromHex("0300"));
        const TRun shortFile = tool({u"dump"_s, path});
        QCOMPARE(shortFile.status, 1);
        QVERIFY2(shortFile.err.contains(u"read error"_s), qPrintable(shortFile.err));
    }

    void holidayDates_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QByteArray>("output");
        // The output is a day number counted from 1899-12-30, with ".0", followed by the ISO date.
        // 8 March 2009 is day 39880.
        QTest::newRow("fixed day") << u"8.3"_s << u"2009"_s << "39880.0\n2009-03-08\n"_ba;
        // 29 February does not exist in 2009, so only -1.0 is printed and no date line follows.
        QTest::newRow("no date") << u"29.2"_s << u"2009"_s << "-1.0\n"_ba;
        // A rule with no matching day prints day 0, which is 1899-12-30 itself.
        QTest::newRow("missing fifth Monday") << u"5.1.2"_s << u"2010"_s << "0.0\n1899-12-30\n"_ba;
        // Western Easter 2024 fell on 31 March, and 49 days later is 19 May.
        QTest::newRow("Western Pentecost") << u"easter w + 49"_s << u"2024"_s << "45431.0\n2024-05-19\n"_ba;
    }

    void holidayDates()
    {
        QFETCH(QString, rule);
        QFETCH(QString, year);
        QFETCH(QByteArray, output);
        const TRun run = tool({u"holiday-date"_s, rule, year});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, output);
    }

    // import, backup and restore on data folders, as a script would chain them.
    void importBackupRestoreOnDataFolders()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(u"first"_s);
        const QString second = dir.filePath(u"second"_s);
        QVERIFY(QDir().mkpath(first) && QDir().mkpath(second));
        TRun run = tool({u"import"_s, fixture("import/google.csv"), first});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, "2 added, 0 updated, 0 unchanged, 0 skipped\n"_ba);
        run = tool({u"import"_s, fixture("import/google.csv"), first});
        // The second import matches both contacts to the records it already made, so nothing is
        // added twice.
        QCOMPARE(run.out, "0 added, 0 updated, 2 unchanged, 0 skipped\n"_ba);

        const QString backup = dir.filePath(u"all.pbk"_s);
        QCOMPARE(tool({u"backup"_s, backup, first}).status, 0);
        run = tool({u"restore"_s, backup, second});
        QCOMPARE(run.status, 0);
        // Restoring into the empty second folder adds both persons; with --overwrite, the same
        // backup overwrites them.
        QCOMPARE(run.out, "persons: 2 added, 0 overwritten, 0 kept; reminders: 0 added, 0 overwritten, 0 kept\n"_ba);
        const QJsonArray persons = QJsonDocument::fromJson(tool({u"dump"_s, second + u"/people.dat"_s}).out).array();
        QCOMPARE(persons.size(), 2);
        // The Cyrillic display name survives import, backup, restore and dump.
        QCOMPARE(persons.at(1).toObject()[u"DisplayName"_s].toString(), u"Ольга Иванова"_s);
        run = tool({u"restore"_s, u"--overwrite"_s, backup, second});
        QCOMPARE(run.out, "persons: 0 added, 2 overwritten, 0 kept; reminders: 0 added, 0 overwritten, 0 kept\n"_ba);

        // Failures say why and change nothing.
        const QByteArray before = readFile(second + u"/people.dat"_s);
        run = tool({u"restore"_s, dir.filePath(u"missing.pbk"_s), second});
        QCOMPARE(run.status, 1);
        QVERIFY(run.err.contains(u"missing.pbk"_s));
        QCOMPARE(readFile(second + u"/people.dat"_s), before);
        // A data folder that does not exist is not created; the import fails with status 1.
        QCOMPARE(tool({u"import"_s, fixture("import/google.csv"), dir.filePath(u"nowhere"_s)}).status, 1);
        // --overwrite and --keep together are contradictory, which is a usage error.
        QCOMPARE(tool({u"restore"_s, u"--overwrite"_s, u"--keep"_s, backup, second}).status, 2);
    }

    // A phone's vCard export in, an iCalendar file out.
    void importsCardsAndExportsCalendars()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"data"_s);
        QVERIFY(QDir().mkpath(folder));
        TRun run = tool({u"import"_s, fixture("vcard/contacts-4.0.vcf"), folder});
        QCOMPARE(run.err, QString());
        // Tom Baker's birthday has no year: it is kept so, not named as left out.
        QCOMPARE(QString::fromUtf8(run.out), u"2 added, 0 updated, 0 unchanged, 0 skipped\n"_s);
        run = tool({u"import"_s, fixture("vcard/web-3.0.vcf"), folder});
        QCOMPARE(QString::fromUtf8(run.out), u"3 added, 0 updated, 0 unchanged, 0 skipped\nnot taken: 1\n"
                                             u"Jonas Peter Schmidt, BDAY \"circa 1990\": not a date in a form the program reads\n"_s);
        run = tool({u"import"_s, fixture("vcard/contacts-4.0.vcf"), folder});
        QCOMPARE(QString::fromUtf8(run.out), u"0 added, 0 updated, 2 unchanged, 0 skipped\n"_s);

        const QString ics = dir.filePath(u"out.ics"_s);
        run = tool({u"export-ics"_s, u"--countries"_s, u"Germany"_s, u"--years"_s, u"1"_s, u"-o"_s, ics, folder});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.startsWith("0 reminders, 4 birthdays, 2 private holidays, "), run.out.constData());
        // Folded lines continue after CR LF and a space; removing that pair joins them, so the
        // searches see whole lines.
        const QString text = QString::fromUtf8(readFile(ics)).replace(u"\r\n "_s, QString());
        QVERIFY(text.startsWith(u"BEGIN:VCALENDAR\r\n"_s));
        QVERIFY(text.contains(u"SUMMARY:Birthday: Sophie Martin\r\n"_s));
        QVERIFY(text.contains(u"DESCRIPTION:Born in 1985\r\n"_s));
        QVERIFY(text.contains(u"SUMMARY:Birthday: Tom Baker\r\n"_s));
        // The year-unknown birthday gets no "Born in" description.
        QVERIFY(!text.contains(u"Born in 1904"_s));
        QVERIFY(text.contains(u"SUMMARY:Wedding Anniversary: Sophie Martin\r\n"_s));
        QVERIFY(text.contains(u"DTSTART;VALUE=DATE:20100918\r\n"_s));
        QVERIFY(text.contains(u"SUMMARY:Christmas Day\r\n"_s));

        // Standard output without -o; a country the calendar does not know is refused.
        run = tool({u"export-ics"_s, u"--years"_s, u"0"_s, folder});
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.startsWith("BEGIN:VCALENDAR\r\n"));
        run = tool({u"export-ics"_s, u"--countries"_s, u"Atlantis"_s, folder});
        // An unknown country is a usage error, and the message names it.
        QCOMPARE(run.status, 2);
        QVERIFY(run.err.contains(u"Atlantis"_s));
    }

    // A phone's calendar in as reminders, twice; the export's countries follow the holiday list's.
    void importsCalendarsAndExportsTheChosenCountry()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"data"_s);
        QVERIFY(QDir().mkpath(folder));
        // A fixed time zone makes the times of the imported events the same on any machine.
        const QStringList berlin{u"TZ=Europe/Berlin"_s};
        TRun run = tool({u"import-ics"_s, fixture("calendar/phone.ics"), folder}, berlin);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        const QString skipped = u"skipped 1: a one-time event in the past\n"
                                u"skipped 1: it repeats at longer intervals (every second day, week, ...)\n"
                                u"skipped 1: an all-day event without an alarm has no time to remind at\n"_s;
        QCOMPARE(QString::fromUtf8(run.out), u"3 added, 0 updated, 0 unchanged, 3 skipped\n"_s + skipped);
        run = tool({u"import-ics"_s, fixture("calendar/phone.ics"), folder}, berlin);
        // The second import of the same file finds all three reminders unchanged, and the same
        // three events are skipped for the same reasons.
        QCOMPARE(QString::fromUtf8(run.out), u"0 added, 0 updated, 3 unchanged, 3 skipped\n"_s + skipped);
        run = tool({u"dump"_s, QDir(folder).filePath(u"reminders.dat"_s)});
        const QJsonArray reminders = QJsonDocument::fromJson(run.out).array();
        QCOMPARE(reminders.size(), 3);
        QCOMPARE(reminders.at(0).toObject().value(u"Text"_s).toString(), u"Dentist"_s);
        QCOMPARE(reminders.at(1).toObject().value(u"Days"_s).toString(), u"13"_s);

        // Not a calendar, no such file, no file at all.
        run = tool({u"import-ics"_s, fixture("vcard/web-3.0.vcf"), folder});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"not an iCalendar file"_s), qPrintable(run.err));
        QCOMPARE(tool({u"import-ics"_s, dir.filePath(u"missing.ics"_s), folder}).status, 1);
        QCOMPARE(tool({u"import-ics"_s}).status, 2);

        // The holiday list shows Germany: without --countries, German holidays alone.
        writeFile(QDir(folder).filePath(u"config.dat"_s), "Filters=0|2|0|\r\n"_ba);
        run = tool({u"export-ics"_s, u"--years"_s, u"1"_s, folder});
        QCOMPARE(run.status, 0);
        QByteArray text = run.out;
        text.replace("\r\n ", "");
        QVERIFY(text.contains("SUMMARY:German Unity Day\r\n"));
        QVERIFY(!text.contains("SUMMARY:Juneteenth\r\n"));
        // "All countries": every country's.
        writeFile(QDir(folder).filePath(u"config.dat"_s), "Filters=0|0|0|\r\n"_ba);
        text = tool({u"export-ics"_s, u"--years"_s, u"1"_s, folder}).out;
        text.replace("\r\n ", "");
        QVERIFY(text.contains("SUMMARY:German Unity Day\r\n") && text.contains("SUMMARY:Juneteenth\r\n"));
    }

    // A birthday without a year is kept with the year unknown, and dump and pack keep it so;
    // Cyrillic groups imported under the Western code page read back under the Cyrillic one.
    void importKeepsBirthdaysWithoutAYear()
    {
        QTemporaryDir dir;
        const TRun run = tool({u"import"_s, fixture("import/birthdays.csv"), dir.path()},
                              {u"LC_ALL=de_DE.UTF-8"_s, u"PELORA_CODEPAGE=1252"_s});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QCOMPARE(QString::fromUtf8(run.out),
                 u"4 added, 0 updated, 0 unchanged, 0 skipped\nnot taken: 1\n"
                 u"Dora Fox, Birthday \"im Mai\": not a date in a form the program reads\n"_s);
        const TRun dump = tool({u"dump"_s, dir.filePath(u"people.dat"_s)}, {u"PELORA_CODEPAGE=1251"_s});
        QCOMPARE(dump.status, 0);
        QHash<QString, QJsonObject> persons;
        for (const QJsonValue& person : QJsonDocument::fromJson(dump.out).array())
            persons.insert(person[u"DisplayName"_s].toString(), person.toObject());
        QCOMPARE(persons.size(), 4);
        // Converts a date to the tool's day number, counted from 1899-12-30, so day(1899, 12, 31)
        // is 1.
        const auto day = [](int year, int month, int day) { return double(QDate(1899, 12, 30).daysTo(QDate(year, month, day))); };
        // A birthday without a year is stored in 1904 and marked with BirthYearUnknown=1 in Extra.
        QCOMPARE(persons[u"Anna Berg"_s][u"Birthday"_s].toDouble(), day(1904, 5, 17));
        QVERIFY(persons[u"Anna Berg"_s][u"Extra"_s].toString().contains(u"BirthYearUnknown=1\r\n"_s));
        QCOMPARE(persons[u"Bob Lee"_s][u"Birthday"_s].toDouble(), day(1990, 12, 24));
        QVERIFY(!persons[u"Bob Lee"_s][u"Extra"_s].toString().contains(u"BirthYearUnknown"_s));
        QCOMPARE(persons[u"Carl Roe"_s][u"Birthday"_s].toDouble(), day(1985, 7, 14));
        QCOMPARE(persons[u"Anna Berg"_s][u"Groups"_s].toString(), u"Семья"_s);
        QCOMPARE(persons[u"Bob Lee"_s][u"Groups"_s].toString(), u"Школа"_s);

        // Packed from the dump, the file is the same bytes: the mark lives in Extra alone.
        const QString json = dir.filePath(u"people.json"_s);
        writeFile(json, dump.out);
        const QString repacked = dir.filePath(u"repacked.dat"_s);
        // Packing under the same code page as the dump gives back the imported file byte for byte.
        QCOMPARE(tool({u"pack"_s, u"--type"_s, u"person"_s, json, repacked}, {u"PELORA_CODEPAGE=1251"_s}).status, 0);
        QCOMPARE(readFile(repacked), readFile(dir.filePath(u"people.dat"_s)));
        // The same file again adds nobody.
        const TRun again = tool({u"import"_s, fixture("import/birthdays.csv"), dir.path()},
                                {u"LC_ALL=de_DE.UTF-8"_s, u"PELORA_CODEPAGE=1252"_s});
        // The repeated import matches all four persons, including the one whose year is unknown.
        QVERIFY2(again.out.startsWith("0 added, 0 updated, 4 unchanged, 0 skipped\n"), again.out.constData());
    }

    void agendaShowsWhatIsComingAndWritesNothing()
    {
        QTemporaryDir dir;
        const auto pack = [&](const char* json, const QString& file) {
            writeFile(dir.filePath(u"in.json"_s), json);
            // Each call overwrites in.json, then packs it with --keep-backup into the named data
            // file.
            QCOMPARE(tool({u"pack"_s, u"--keep-backup"_s, dir.filePath(u"in.json"_s), dir.filePath(file)}).status, 0);
        };
        // Anna's birthday is 2 January; the one-time reminder is overdue, the daily one due at 18:00.
        pack(R"([{"ID": 1, "Name": "p1", "DisplayName": "Anna", "Sex": 1, "Birthday": 33240.0}])", u"people.dat"_s);
        // The fraction is the time of day. 46378.4 is 2026-12-22 09:36, overdue by "now". 46370.75
        // is 2026-12-14 18:00, so the daily reminder is next due at 18:00 on the 30th.
        pack(R"([{"ID": 1, "Name": "r1", "Text": "Dentist", "Start": 46378.4, "NextDue": 46378.4, "Enabled": 1},
                 {"ID": 2, "Name": "r2", "Text": "Plants", "Start": 46370.75, "NextDue": 46370.75, "Enabled": 1,
                  "Kind": 1}])",
             u"reminders.dat"_s);
        QFile::remove(dir.filePath(u"in.json"_s));
        // Hidden files are listed too, so a lock, backup or checksum file written by agenda would
        // also show up as a difference.
        const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);

        // --now fixes the clock, and --calendar names the built holidays.dat.
        const TRun run = tool({u"agenda"_s, u"--now"_s, u"2026-12-30 10:00:00"_s, u"--calendar"_s,
                               QStringLiteral(PELORA_BINARY_DIR "/share/quorel/Pelora/holidays.dat"), dir.path()});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        const QJsonObject agenda = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(agenda[u"Now"_s].toString(), u"2026-12-30 10:00:00"_s);
        const QJsonArray reminders = agenda[u"Reminders"_s].toArray();
        QCOMPARE(reminders.size(), 2);
        QCOMPARE(reminders[0][u"AtNow"_s].toString(), u"shows its notification"_s);
        QCOMPARE(reminders[1][u"NextDueText"_s].toString(), u"2026-12-30 18:00:00"_s);
        QCOMPARE(reminders[1][u"AtNow"_s].toString(), u"not due"_s);
        bool birthday = false;
        for (const QJsonValue& participant : agenda[u"Holiminders"_s].toArray()) {
            // A participant's Name is the person's ID, so "1" is Anna.
            if (participant[u"Name"_s].toString() == u"1"_s) {
                birthday = true;
                QCOMPARE(participant[u"Names"_s].toString(), u"Anna"_s);
                QCOMPARE(participant[u"DateText"_s].toString(), u"2027-01-02 00:00:00"_s);
                // Notice starts on 30 December, three days before the birthday on 2 January.
                QCOMPARE(participant[u"NotifyAtText"_s].toString(), u"2026-12-30 00:00:00"_s);
                // Due, but the overdue reminder goes first.
                QCOMPARE(participant[u"AtNow"_s].toString(), u"due; waits for a later tick"_s);
            }
        }
        QVERIFY(birthday);
        // The folder's file list must be identical after the run: agenda writes nothing.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
    }

    void shippedCalendar()
    {
        // No data folder is given; only the shipped calendar is listed, for 2026.
        const TRun run = tool({u"calendar"_s, u"--year"_s, u"2026"_s});
        QCOMPARE(run.status, 0);
        const QJsonArray holidays = QJsonDocument::fromJson(run.out).array();
        // More than 100 entries for the year shows the calendar is the full shipped one.
        QVERIFY(holidays.size() > 100);
        bool found = false;
        for (const QJsonValue& holiday : holidays) {
            if (holiday[u"Title"_s].toString() == u"Independence Day"_s &&
                holiday[u"Countries"_s].toString() == u"USA"_s) {
                QCOMPARE(holiday[u"DateText"_s].toString(), u"2026-07-04"_s);
                found = true;
            }
        }
        QVERIFY(found);
    }
};

// No GUI application is created; each check runs pelora-tool as its own process.
QTEST_GUILESS_MAIN(TestPeloraTool)
#include "testPeloraTool.moc"
