// Backup and restore of persons and reminders: the file's byte layout, the merge by stored key
// with one question per list, and what a damaged or unwritable file leaves behind.

#include "app/unitBackupRestore.h"
#include "app/unitProject.h"
#include "platform/platformError.h"
#include "platform/platformFileStream.h"
#include "support/testSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// The project is opened without loading persons or reminders, so its lists hold only what a test
// adds.
struct Profile {
    QTemporaryDir dir;
    TOptionsList settings;
    std::unique_ptr<TProject> project;

    Profile()
    {
        QDir(dir.path()).mkpath(u"common"_s);
        TProjectOptions options;
        options.StartTimer = false;
        options.Settings = &settings;
        project = std::make_unique<TProject>(
            TProjectPaths::InFolders(dir.path(), dir.filePath(u"common"_s)), options);
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // The key goes into Name, the stored key that the restore matches records by.
    TIdentity* addPerson(const QByteArray& key, const QString& name)
    {
        auto* person = new TIdentity;
        person->Name = key;
        person->DisplayName = name;
        project->Persons.Add(person);
        return person;
    }
    TReminder* addReminder(const QByteArray& key, const QString& text)
    {
        auto* reminder = new TReminder;
        reminder->Name = key;
        reminder->Text = text;
        project->Reminders.Add(reminder);
        return reminder;
    }
};

// Reads a 32-bit little-endian list count at a byte offset of the backup file.
qint32 countAt(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

// Answers every question with answer and records the keys asked.
struct Questions {
    bool answer = false;
    QStringList asked;
    // The callback captures this, so the Questions object must outlive the restore call.
    TOverwriteQuestion ask()
    {
        return [this](const QString& key) {
            asked.append(key);
            return answer;
        };
    }
};

} // namespace

class TestBackupRestore : public QObject {
    Q_OBJECT

private slots:
    void layoutIsCountsAndRecords()
    {
        Profile profile;
        const QList<TIdentity*> persons = {profile.addPerson("k1", u"Ann"_s), profile.addPerson("k2", u"Bob"_s),
                                           profile.addPerson("k3", u"Cid"_s)};
        const QString file = profile.path(u"data.pbk"_s);
        BackupProjectData(*profile.project, file);
        const QByteArray bytes = TestSupport::readFile(file);
        QByteArray records;
        for (const TIdentity* person : persons) records += TestSupport::saved(*person);
        // The layout is the person count, the person records exactly as each saves itself, then
        // the reminder count. With no reminders that count is 0 and ends the file, so the size is
        // 4 + records + 4.
        QCOMPARE(countAt(bytes, 0), 3);
        QCOMPARE(TestSupport::toHex(bytes.mid(4, records.size())), TestSupport::toHex(records));
        QCOMPARE(bytes.size(), 4 + records.size() + 4);
        QCOMPARE(countAt(bytes, 4 + records.size()), 0);
    }

    void restoreIntoEmptyProgramAddsAllAndAsksNothing()
    {
        Profile source;
        source.addPerson("k1", u"Ann"_s);
        source.addReminder("r1", u"Dentist"_s);
        const QString file = source.path(u"data.pbk"_s);
        BackupProjectData(*source.project, file);

        Profile target;
        Questions questions;
        TRestoreCounts counts;
        RestoreProjectData(*target.project, file, questions.ask(), counts);
        QVERIFY(questions.asked.isEmpty());
        QCOMPARE(counts.Persons.Added, 1);
        QCOMPARE(counts.Reminders.Added, 1);
        QCOMPARE(target.project->Persons.Item(0)->DisplayName, u"Ann"_s);
        QCOMPARE(target.project->Reminders.Item(0)->Text, u"Dentist"_s);
        // The restored person gets a run-time ID of its own, above 0.
        QVERIFY(target.project->Persons.Item(0)->ID > 0);
    }

    // The same data: every record matches, one question per list, and the answer holds for all.
    void restoreOverSameData_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void restoreOverSameData()
    {
        QFETCH(bool, overwrite);
        Profile profile;
        profile.addPerson("k1", u"Ann"_s);
        profile.addPerson("k2", u"Bob"_s);
        profile.addReminder("r1", u"Dentist"_s);
        const QString file = profile.path(u"data.pbk"_s);
        BackupProjectData(*profile.project, file);
        // Ann was added first; changing her after the backup shows whether the restore overwrote
        // her.
        TIdentity* ann = profile.project->Persons.Item(0);
        const qint32 annId = ann->ID;
        ann->DisplayName = u"Ann Changed"_s;

        Questions questions{overwrite, {}};
        TRestoreCounts counts;
        RestoreProjectData(*profile.project, file, questions.ask(), counts);
        // The keys asked are message names, one per list with matches, not one per record.
        QCOMPARE(questions.asked, (QStringList{u"msgIdentitiesExists"_s, u"msgRemindersExists"_s}));
        QCOMPARE(profile.project->Persons.Count(), 2);
        QCOMPARE(profile.project->Reminders.Count(), 1);
        QCOMPARE(counts.Persons.Replaced, overwrite ? 2 : 0);
        QCOMPARE(counts.Persons.Kept, overwrite ? 0 : 2);
        QCOMPARE(ann->DisplayName, overwrite ? u"Ann"_s : u"Ann Changed"_s);
        // Overwriting updates the same object in place: its ID and owner stay as they were.
        QCOMPARE(ann->ID, annId);
        QCOMPARE(ann->Owner, &profile.project->Persons);
    }

    // A record of another run that happens to get a backed-up record's run-time ID is not that
    // record: the stored key decides.
    void matchesByKeyNotById()
    {
        Profile source;
        source.addPerson("k1", u"Ann"_s);
        const QString file = source.path(u"data.pbk"_s);
        BackupProjectData(*source.project, file);

        Profile target;
        TIdentity* other = target.addPerson("other", u"Zed"_s);
        // Both projects gave their first person the same run-time ID, so an ID match would wrongly
        // hit Zed.
        QCOMPARE(other->ID, source.project->Persons.Item(0)->ID);
        // The answer is yes, so an unchanged Zed and a count of 2 show that no match was made.
        Questions questions{true, {}};
        TRestoreCounts counts;
        RestoreProjectData(*target.project, file, questions.ask(), counts);
        QVERIFY(questions.asked.isEmpty());
        QCOMPARE(other->DisplayName, u"Zed"_s);
        QCOMPARE(target.project->Persons.Count(), 2);
    }

    // Cut inside the reminder count: the persons are merged, then the error is reported.
    void fileCutShortKeepsWhatWasRead()
    {
        Profile source;
        source.addPerson("k1", u"Ann"_s);
        source.addReminder("r1", u"Dentist"_s);
        const QString file = source.path(u"data.pbk"_s);
        BackupProjectData(*source.project, file);
        const QByteArray bytes = TestSupport::readFile(file);
        // personsEnd lies past the person count and the one person record. Keeping two more bytes
        // cuts the 4-byte reminder count in half.
        const qsizetype personsEnd = 4 + TestSupport::saved(*source.project->Persons.Item(0)).size();
        TestSupport::writeFile(file, bytes.left(personsEnd + 2));

        Profile target;
        Questions questions;
        TRestoreCounts counts;
        QVERIFY_THROWS_EXCEPTION(EPeloraError, RestoreProjectData(*target.project, file, questions.ask(), counts));
        QCOMPARE(target.project->Persons.Count(), 1);
        QCOMPARE(counts.Persons.Added, 1);
        QCOMPARE(target.project->Reminders.Count(), 0);

        // Only two bytes, so even the person count is incomplete and nothing is added before the
        // error.
        TestSupport::writeFile(file, QByteArray("\x01\x00", 2));
        Profile empty;
        QVERIFY_THROWS_EXCEPTION(EPeloraError, RestoreProjectData(*empty.project, file, questions.ask(), counts));
        QCOMPARE(empty.project->Persons.Count(), 0);
    }

    // A backup that cannot be written leaves the older backup whole; a new one leaves no trace
    // of a larger old file.
    void failedBackupKeepsOldFile()
    {
        Profile profile;
        for (int i = 0; i < 20; ++i) profile.addPerson(QByteArray::number(i), u"Person %1"_s.arg(i));
        const QString file = profile.path(u"data.pbk"_s);
        BackupProjectData(*profile.project, file);
        const QByteArray good = TestSupport::readFile(file);
        {
            // The file is held open for reading with writing denied, so the new backup cannot
            // replace it.
            TFileStream reader(file, TFileStream::OpenReadDenyWrite);
            // With one person fewer, a backup that got through would change the bytes, so the
            // comparison below shows nothing was written.
            profile.project->Persons.Delete(0);
            QVERIFY_THROWS_EXCEPTION(EPeloraError, BackupProjectData(*profile.project, file));
        }
        QCOMPARE(TestSupport::readFile(file), good);
        while (profile.project->Persons.Count() > 1) profile.project->Persons.Delete(0);
        BackupProjectData(*profile.project, file);
        // 8 bytes are the two counts around the one remaining record, with no leftover bytes of
        // the larger old file.
        QCOMPARE(TestSupport::readFile(file).size(),
                 8 + TestSupport::saved(*profile.project->Persons.Item(0)).size());
    }
};

QTEST_GUILESS_MAIN(TestBackupRestore)
#include "testBackupRestore.moc"
