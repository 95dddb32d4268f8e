// The main window's import, backup and restore, driven through their actions as a user would:
// the file dialogs and questions answered through the seams, the data files checked on disk.

#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "platform/platformDateTime.h"
#include "support/testSupport.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitFileDialogs.h"
#include "ui/unitMain.h"
#include "ui/unitTrayIcon.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

TProjectOptions quietProject()
{
    TProjectOptions options;
    options.StartTimer = false;
    return options;
}

QStringList storedNames(const QString& path)
{
    TIdentityList persons;
    persons.LoadFromFile(path);
    QStringList names;
    for (int i = 0; i < persons.Count(); ++i) names.append(persons.Item(i)->DisplayName);
    return names;
}

} // namespace

class TestDataTransfer : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> mProfile;

    void startProfile()
    {
        mProfile = std::make_unique<QTemporaryDir>();
        qputenv("HOME", mProfile->path().toUtf8());
        qputenv("XDG_DATA_HOME", mProfile->filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", mProfile->filePath(u"config"_s).toUtf8());
        InitializeOptions();
    }
    QString peopleFile() const { return UserFolder + u"people.dat"_s; }

private slots:
    void init()
    {
        Clock::setNow(DateTime::EncodeDate(2024, 3, 10) + DateTime::EncodeTime(12, 0, 0));
        startProfile();
    }
    void cleanup()
    {
        FinalizeOptions();
        mProfile.reset();
        Clock::useSystemClock();
        ClearDialogAnswers();
        const qsizetype unused = QueuedFileDialogAnswers();
        ClearFileDialogAnswers();
        QCOMPARE(unused, 0);
    }

    void importAddsPersonsSavesAndReports()
    {
        TfrmMain window(quietProject());
        QueueFileDialogAnswer(QStringLiteral(PELORA_TEST_DATA "/import/google.csv"));
        window.actImportContacts->trigger();
        QCOMPARE(storedNames(peopleFile()), (QStringList{u"Jürgen Müller"_s, u"Ольга Иванова"_s}));
        QVERIFY(window.trayIcon());
        QVERIFY2(window.trayIcon()->LastBalloon().Text.contains(u"2 added"_s),
                 qPrintable(window.trayIcon()->LastBalloon().Text));

        // Again: nothing new, nothing added twice.
        QueueFileDialogAnswer(QStringLiteral(PELORA_TEST_DATA "/import/google.csv"));
        window.actImportContacts->trigger();
        QCOMPARE(window.project()->Persons.Count(), 2);
        QVERIFY(window.trayIcon()->LastBalloon().Text.contains(u"2 unchanged"_s));
    }

    // A birthday the import cannot read is named in the report, not hidden behind "0 skipped";
    // one without a year is kept.
    void importReportNamesValuesNotTaken()
    {
        TfrmMain window(quietProject());
        QueueFileDialogAnswer(QStringLiteral(PELORA_TEST_DATA "/import/birthdays.csv"));
        window.actImportContacts->trigger();
        QCOMPARE(window.project()->Persons.Count(), 4);
        const QString text = window.trayIcon()->LastBalloon().Text;
        QVERIFY2(text.contains(u"0 skipped"_s) && text.contains(u"Values not taken: 1"_s), qPrintable(text));
        QVERIFY2(text.contains(u"Dora Fox, Birthday \"im Mai\": not a date in a form the program reads"_s),
                 qPrintable(text));
        QVERIFY2(!text.contains(u"Anna Berg"_s), qPrintable(text));
        const TIdentityList& persons = window.project()->Persons;
        for (int i = 0; i < persons.Count(); ++i)
            QCOMPARE(persons.Item(i)->yearUnknown(), QString(persons.Item(i)->DisplayName) == u"Anna Berg"_s);
    }

    void importOfUnreadableFileShowsError()
    {
        TfrmMain window(quietProject());
        const QString missing = mProfile->filePath(u"missing.csv"_s);
        QueueFileDialogAnswer(missing);
        QueueDialogAnswer("OK"_ba);
        window.actImportContacts->trigger();
        QCOMPARE(AnsweredDialogs().size(), 1);
        QVERIFY(AnsweredDialogs().first().Text.contains(missing));
        QCOMPARE(window.project()->Persons.Count(), 0);
    }

    // Backup, delete a person, restore: exactly that person comes back; the others are asked
    // about once and kept.
    void backupDeleteRestoreBringsPersonBack()
    {
        TfrmMain window(quietProject());
        TProject& project = *window.project();
        for (const QString& name : {u"Ann"_s, u"Bob"_s, u"Cid"_s}) {
            auto* person = new TIdentity;
            person->Name = MakeRecordKey() + name.toLatin1();
            person->DisplayName = name;
            project.Persons.Add(person);
        }
        QCoreApplication::processEvents(); // the actions' rules are looked at once the events settle
        const QString backup = mProfile->filePath(u"people.pbk"_s);
        QueueFileDialogAnswer(backup);
        window.actBackupData->trigger();
        QVERIFY(QFileInfo::exists(backup));

        project.Persons.Delete(1);
        QCOMPARE(storedNames(peopleFile()), (QStringList{u"Ann"_s, u"Cid"_s}));

        QueueFileDialogAnswer(backup);
        QueueDialogAnswer("No"_ba);
        window.actRestoreData->trigger();
        QCOMPARE(AnsweredDialogs().size(), 1);
        QCOMPARE(storedNames(peopleFile()), (QStringList{u"Ann"_s, u"Cid"_s, u"Bob"_s}));
    }

    void restoreOfDamagedFileShowsError()
    {
        TfrmMain window(quietProject());
        const QString damaged = mProfile->filePath(u"short.pbk"_s);
        TestSupport::writeFile(damaged, QByteArray("\x01\x00", 2));
        QueueFileDialogAnswer(damaged);
        QueueDialogAnswer("OK"_ba);
        window.actRestoreData->trigger();
        QCOMPARE(AnsweredDialogs().size(), 1);
        QCOMPARE(AnsweredDialogs().first().ButtonKeys, QList<QByteArray>{"OK"_ba});
        QCOMPARE(window.project()->Persons.Count(), 0);
    }

    void cancelledDialogsDoNothing()
    {
        TfrmMain window(quietProject());
        for (QAction* action : {window.actImportContacts, window.actRestoreData}) {
            QueueFileDialogAnswer(QString());
            action->trigger();
        }
        QVERIFY(AnsweredDialogs().isEmpty());
        QVERIFY(!QFileInfo::exists(peopleFile()));
    }
};

QTEST_MAIN(TestDataTransfer)
#include "testDataTransfer.moc"
