// A list file that is damaged, unreadable or cannot be written loses no record: the backup is
// used when it holds more and is kept aside before a save replaces it, damaged stretches are
// passed over, a file that cannot be read is never written over, the carry-over of old persons
// is written whole or not at all, and a save that fails is told once and tried again.

#include "app/unitProject.h"
#include "data/unitCRC32.h"
#include "data/unitStreams.h"
#include "infra/unitLog.h"
#include "model/unitOldIdentity.h"
#include "platform/platformFileStream.h"
#include "support/testSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// The stored bytes of count records (keys "key0" ...) of a person or reminder list, and where
// each record ends.
QByteArray listFile(bool reminders, int count, QList<qsizetype>* ends = nullptr, int first = 0)
{
    TMemoryStream bytes;
    for (int i = first; i < first + count; ++i) {
        std::unique_ptr<TNamedObject> record;
        if (reminders) {
            auto* reminder = new TReminder;
            reminder->Text = u"Reminder %1"_s.arg(i);
            reminder->Kind = rkYearly;
            reminder->Start = reminder->NextDue = 60000 + i;
            record.reset(reminder);
        } else {
            auto* person = new TIdentity;
            person->DisplayName = u"Person %1"_s.arg(i);
            record.reset(person);
        }
        record->ID = i + 1;
        record->Name = "key" + QByteArray::number(i);
        record->SaveToStream(bytes);
        if (ends) ends->append(bytes.Size());
    }
    return bytes.AsString();
}

std::unique_ptr<TProject> projectIn(const QString& folder, bool saveChanges = true)
{
    TProjectOptions options;
    options.StartTimer = false;
    options.SaveChanges = saveChanges;
    static const TOptionsList settings;
    options.Settings = &settings;
    return std::make_unique<TProject>(TProjectPaths::InFolders(folder, folder), options);
}

bool loadList(TProject& project, bool reminders)
{
    return reminders ? project.LoadReminders() : project.LoadPersons();
}

TNamedObjectList& listOf(TProject& project, bool reminders)
{
    if (reminders) return project.Reminders;
    return project.Persons;
}

QSet<QByteArray> keysOf(const TNamedObjectList& list)
{
    QSet<QByteArray> keys;
    for (int i = 0; i < list.Count(); ++i) keys.insert(list.Items(i)->Name);
    return keys;
}

QSet<QByteArray> keys(int first, int count)
{
    QSet<QByteArray> result;
    for (int i = first; i < first + count; ++i) result.insert("key" + QByteArray::number(i));
    return result;
}

QStringList filesLike(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden);
}

int checksumWaits = 0;
void countWait(int)
{
    ++checksumWaits;
}

int peopleCommits = 0;
void countCommits(FileIO::TSaveStep step, const QString& path)
{
    if (step == FileIO::TSaveStep::Renamed && path.endsWith(u"/people.dat"_s)) ++peopleCommits;
}

} // namespace

class TestListRecovery : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        FileIO::SetWriteLimit(-1);
        FileIO::SetSaveStepHook(nullptr);
        TNamedObjectList::SetChecksumWait(nullptr);
        SetLogWriter(nullptr);
    }

    // Both guarded lists: a main file cut in half next to an intact backup loads the backup's
    // 200 records, and the first save writes all of them back.
    void cutMainFileLoadsTheIntactBackup_data()
    {
        QTest::addColumn<bool>("reminders");
        QTest::newRow("persons") << false;
        QTest::newRow("reminders") << true;
    }

    void cutMainFileLoadsTheIntactBackup()
    {
        QFETCH(bool, reminders);
        QTemporaryDir dir;
        const QString path = dir.filePath(reminders ? u"reminders.dat"_s : u"people.dat"_s);
        const QByteArray whole = listFile(reminders, 200);
        writeFile(path, whole.left(whole.size() / 2));
        writeFile(path + u".bkp"_s, whole);
        writeFile(path + u".crc"_s, QByteArray::number(Crc32Buffer(whole.constData(), whole.size())));

        auto project = projectIn(dir.path());
        loadList(*project, reminders);
        QCOMPARE(listOf(*project, reminders).Count(), 200);
        QVERIFY(reminders ? project->SaveReminders() : project->SavePersons());
        auto again = projectIn(dir.path());
        loadList(*again, reminders);
        QCOMPARE(keysOf(listOf(*again, reminders)), keys(0, 200));
        QCOMPARE(readFile(path + u".bkp"_s).size(), whole.size());
    }

    // The main file wins (it holds more), but the older backup holds records the main file lost
    // to its damage: the backup is copied aside before the first save replaces it.
    void backupWithRecordsTheListLacksIsKeptAside_data()
    {
        QTest::addColumn<bool>("reminders");
        QTest::newRow("persons") << false;
        QTest::newRow("reminders") << true;
    }

    void backupWithRecordsTheListLacksIsKeptAside()
    {
        QFETCH(bool, reminders);
        QTemporaryDir dir;
        const QString path = dir.filePath(reminders ? u"reminders.dat"_s : u"people.dat"_s);
        QList<qsizetype> ends;
        QByteArray main = listFile(reminders, 200, &ends);
        // Records 50 to 52 zeroed; no checksum (a save was interrupted before it).
        main.replace(ends[49], ends[52] - ends[49], QByteArray(ends[52] - ends[49], '\0'));
        writeFile(path, main);
        const QByteArray backup = listFile(reminders, 100);
        writeFile(path + u".bkp"_s, backup);

        auto project = projectIn(dir.path());
        loadList(*project, reminders);
        QCOMPARE(keysOf(listOf(*project, reminders)), keys(0, 200) - keys(50, 3));
        QVERIFY(reminders ? project->SaveReminders() : project->SavePersons());
        const QStringList kept = filesLike(dir.path(), QFileInfo(path).fileName() + u".bkp.kept-*"_s);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readFile(dir.filePath(kept[0])), backup);
        QCOMPARE(project->damagedFiles().size(), 1);
        QCOMPARE(readFile(project->damagedFiles()[0].Copy), main);
    }

    // A backup the list holds in full is not kept; one that could not be read whole is.
    void backupIsKeptAsideOnlyWhenItHoldsMore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"people.dat"_s);
        const QByteArray whole = listFile(false, 20);
        writeFile(path, whole);
        writeFile(path + u".bkp"_s, whole.left(whole.size() / 2) + "\x01");
        writeFile(path + u".crc"_s, "1");
        auto project = projectIn(dir.path());
        project->LoadPersons();
        QCOMPARE(project->Persons.Count(), 20);
        // The backup's readable records are all in the list, but it could not be read whole.
        QCOMPARE(filesLike(dir.path(), u"people.dat.bkp.kept-*"_s).size(), 1);

        writeFile(path + u".bkp"_s, listFile(false, 10));
        auto again = projectIn(dir.path());
        again->LoadPersons();
        QCOMPARE(again->Persons.Count(), 20);
        QCOMPARE(filesLike(dir.path(), u"people.dat.bkp.kept-*"_s).size(), 1);
    }

    // A zeroed block or a lying size field in the middle: every record after the damage that
    // reads whole is loaded as well.
    void damageInTheMiddleKeepsTheRecordsAfterIt_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("reminders");
        QTest::addColumn<int>("lost");
        for (const bool reminders : {false, true}) {
            const char* kind = reminders ? "reminders" : "persons";
            QTest::addRow("%s, zeroed block", kind) << u"zeros"_s << reminders << 3;
            QTest::addRow("%s, size field too large", kind) << u"large size"_s << reminders << 1;
            QTest::addRow("%s, size field too small", kind) << u"small size"_s << reminders << 1;
            QTest::addRow("%s, bytes cut out", kind) << u"cut"_s << reminders << 1;
        }
    }

    void damageInTheMiddleKeepsTheRecordsAfterIt()
    {
        QFETCH(QString, damage);
        QFETCH(bool, reminders);
        QFETCH(int, lost);
        QTemporaryDir dir;
        const QString path = dir.filePath(reminders ? u"reminders.dat"_s : u"people.dat"_s);
        QList<qsizetype> ends;
        QByteArray bytes = listFile(reminders, 195, &ends);
        const qsizetype start = ends[99]; // record 100 begins here
        // The Name field's size sits after the ID field (9 bytes) and the Name's tag.
        if (damage == u"zeros"_s) {
            bytes.replace(start + 7, ends[102] - start - 14, QByteArray(ends[102] - start - 14, '\0'));
        } else if (damage == u"large size"_s) {
            bytes[start + 10] = '\x7f';
        } else if (damage == u"small size"_s) {
            bytes[start + 10] = '\x01';
        } else {
            bytes.remove(start + 20, 6);
        }
        writeFile(path, bytes);

        auto project = projectIn(dir.path());
        loadList(*project, reminders);
        const QSet<QByteArray> loaded = keysOf(listOf(*project, reminders));
        QVERIFY2(loaded.contains(keys(0, 100)) && loaded.contains(keys(100 + lost, 95 - lost)),
                 qPrintable(u"%1 loaded"_s.arg(loaded.size())));
        QVERIFY(loaded.size() <= 195);
        QCOMPARE(project->damagedFiles().size(), 1);
        QCOMPARE(listOf(*project, reminders).loadReport().Skipped.size(), 1);
        QCOMPARE(listOf(*project, reminders).loadReport().Skipped[0].Offset, start);
    }

    // What a restore run as another user leaves, or a folder in the file's place: the list is
    // not taken as empty, the user is told which file and why, and nothing writes over it.
    void unreadableFileIsNeverWrittenOver_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("reminders");
        QTest::newRow("people.dat") << u"people.dat"_s << false;
        QTest::newRow("people.dat.bkp") << u"people.dat.bkp"_s << false;
        QTest::newRow("reminders.dat") << u"reminders.dat"_s << true;
    }

    void unreadableFileIsNeverWrittenOver()
    {
        QFETCH(QString, name);
        QFETCH(bool, reminders);
        QTemporaryDir dir;
        const QString path = dir.filePath(reminders ? u"reminders.dat"_s : u"people.dat"_s);
        const QByteArray whole = listFile(reminders, 19);
        writeFile(path, whole);
        writeFile(path + u".bkp"_s, whole);
        QFile::remove(dir.filePath(name));
        QVERIFY(QDir(dir.path()).mkdir(name));
        // old persons that must not be carried over in the unreadable list's place
        TOldIdentityList old;
        auto* oldPerson = new TOldIdentity;
        oldPerson->Name = "old";
        old.Add(oldPerson);
        old.SaveToFile(dir.filePath(u"users.dat"_s));

        auto project = projectIn(dir.path());
        QVERIFY(!loadList(*project, reminders));
        QCOMPARE(project->unreadableFiles().size(), 1);
        QCOMPARE(project->unreadableFiles()[0].Path, dir.filePath(name));
        QVERIFY2(project->unreadableFiles()[0].Reason.contains(dir.filePath(name)) &&
                     project->unreadableFiles()[0].Reason.contains(u"Is a directory"_s),
                 qPrintable(project->unreadableFiles()[0].Reason));
        QVERIFY(!keysOf(listOf(*project, reminders)).contains("old"));
        QVERIFY(!(reminders ? project->SaveReminders() : project->SavePersons()));
        QVERIFY(project->HasUnsavedChanges());
        QVERIFY(QFileInfo(dir.filePath(name)).isDir());
        if (name != QFileInfo(path).fileName()) QCOMPARE(readFile(path), whole);
    }

    // The first start carries the old persons over in one save: killed (here: a full disk)
    // before it ends, people.dat holds none of them and the next start carries them all.
    void carryOverIsWrittenWholeOrNotAtAll()
    {
        QTemporaryDir dir;
        TOldIdentityList old;
        for (int i = 0; i < 300; ++i) {
            auto* person = new TOldIdentity;
            person->Name = "old" + QByteArray::number(i);
            person->DisplayName = u"Old person %1"_s.arg(i);
            old.Add(person);
        }
        old.SaveToFile(dir.filePath(u"users.dat"_s));
        const auto contactsList = [](TProject& project) {
            // What the window's contacts list does: each change saved, a bulk update at its end.
            project.Persons.Subscribe(&project, [&project](TNamedObject*, int event) -> quint8 {
                if ((event == leAdded && !project.Persons.IsUpdating()) || event == leEndUpdate)
                    if (!project.Persons.Loading && !project.Persons.Saving) project.SavePersons();
                return eaContinue;
            });
        };

        FileIO::SetSaveStepHook(&countCommits);
        peopleCommits = 0;
        {
            auto project = projectIn(dir.path());
            contactsList(*project);
            FileIO::SetWriteLimit(10000); // room for a few persons, not for all of them
            QVERIFY(project->LoadPersons());
            FileIO::SetWriteLimit(-1);
            QCOMPARE(project->Persons.Count(), 300);
        }
        QCOMPARE(peopleCommits, 0);
        QVERIFY(!QFile::exists(dir.filePath(u"people.dat"_s)));

        auto project = projectIn(dir.path());
        contactsList(*project);
        QVERIFY(project->LoadPersons());
        QVERIFY2(peopleCommits >= 1 && peopleCommits <= 2, qPrintable(QString::number(peopleCommits)));
        auto again = projectIn(dir.path());
        again->LoadPersons();
        QCOMPARE(again->Persons.Count(), 300);
    }

    // A deletion the full disk refuses: told once, kept in memory, written with the next change
    // (of any list) once there is room, and told again when it is.
    void failedSaveIsToldOnceAndTriedAgain()
    {
        QTemporaryDir dir;
        auto project = projectIn(dir.path());
        QStringList told;
        int resumed = 0;
        project->OnSaveFailed = [&told](const QString& reason) { told.append(reason); };
        project->OnSavesResumed = [&resumed] { ++resumed; };
        for (int i = 0; i < 3; ++i) {
            auto* person = new TIdentity;
            person->Name = "p" + QByteArray::number(i);
            project->Persons.Add(person);
        }
        QVERIFY(project->SavePersons());

        FileIO::SetWriteLimit(0);
        project->Persons.Delete(0);
        QVERIFY(!project->SavePersons());
        QVERIFY(!project->SavePersons());
        auto* reminder = new TReminder;
        reminder->Name = "r";
        project->Reminders.Add(reminder); // saved at once, and refused as well
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains(u"No space left on device"_s), qPrintable(told[0]));
        QVERIFY(project->HasUnsavedChanges());
        QVERIFY(!project->SaveUnsaved());

        FileIO::SetWriteLimit(-1);
        project->Reminders.Item(0)->Text = u"changed"_s;
        project->Reminders.Notify(project->Reminders.Item(0), leChanged);
        QVERIFY(!project->HasUnsavedChanges());
        QCOMPARE(resumed, 1);
        auto again = projectIn(dir.path());
        again->LoadPersons();
        again->LoadReminders();
        QCOMPARE(keysOf(again->Persons), (QSet<QByteArray>{"p1", "p2"}));
        QCOMPARE(again->Reminders.Count(), 1);
    }

    // The wait for the checksum of another process's save is made only where a save can be
    // going on: with neither the list nor its checksum there is nobody to wait for.
    void checksumWaitOnlyWhereASaveCanBeGoingOn_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("waits");
        QTest::newRow("new folder") << QStringList{} << 0;
        QTest::newRow("complete list") << QStringList{u"people.dat"_s, u"people.dat.crc"_s, u"people.dat.bkp"_s} << 0;
        QTest::newRow("list written, no checksum yet") << QStringList{u"people.dat"_s} << 1;
    }

    void checksumWaitOnlyWhereASaveCanBeGoingOn()
    {
        QFETCH(QStringList, files);
        QFETCH(int, waits);
        QTemporaryDir dir;
        const QByteArray bytes = listFile(false, 2);
        for (const QString& name : files)
            writeFile(dir.filePath(name), name.endsWith(u".crc"_s)
                                              ? QByteArray::number(Crc32Buffer(bytes.constData(), bytes.size()))
                                              : bytes);
        TNamedObjectList::SetChecksumWait(&countWait);
        checksumWaits = 0;
        auto project = projectIn(dir.path());
        project->LoadPersons();
        project->LoadReminders();
        QCOMPARE(checksumWaits, waits);
        QCOMPARE(project->Persons.Count(), files.isEmpty() ? 0 : 2);
    }
};

QTEST_GUILESS_MAIN(TestListRecovery)
#include "testListRecovery.moc"
