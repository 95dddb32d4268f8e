// The holiday's people dialog: the persons it lists and ticks, the round trip of a changed choice
// into the persons, the nearest holidays and people.dat, Cancel, typing to search and the
// double click that toggles a row.

#include "ui/unitdlgCheckIdentities.h"

#include "app/unitProject.h"
#include "ui/unitModalRun.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The holiday's number serves as its ID and, as decimal text, as its Name and as the key of the
// holiminder found by occurrence(). It is also the key inside a person's Holidays text, as in
// "101=+".
constexpr qint32 kTeachersDay = 101;

// Builds a project in a temporary folder with its timer off, holding one holiday due in five days
// and four persons. Only Anna's Holidays text ticks this holiday. Carl's ticks only holiday 7,
// which lets the test prove that other entries survive.
struct TDesk {
    QTemporaryDir Folder;
    std::unique_ptr<TProject> Project;

    TDesk()
    {
        TProjectOptions options;
        options.StartTimer = false;
        Project = std::make_unique<TProject>(TProjectPaths::InFolders(Folder.path() + u'/', Folder.path() + u'/'),
                                             options);
        auto* holiday = new THoliday;
        holiday->Name = QByteArray::number(kTeachersDay);
        holiday->ID = kTeachersDay;
        holiday->Title = u"Teachers' Day"_s;
        holiday->Category = "State";
        holiday->Countries = "Germany";
        holiday->Date = Clock::Today() + 5;
        Project->Holidays.Add(holiday);
        addPerson("k-anna", u"Anna Berg"_s, "101=+");
        addPerson("k-bob", u"bob Stone"_s, "");
        addPerson("k-carl", u"Carl Ober"_s, "7=+");
        addPerson("k-anna2", u"ANNA BERG"_s, ""); // the same name again: listed once
        // Rebuilt after every person is added, so the occurrence's Names already reflects Anna's
        // tick before any dialog runs.
        Project->RebuildHoliminders();
    }

    void addPerson(const QByteArray& key, const QString& name, const QByteArray& holidays)
    {
        auto* person = new TIdentity;
        person->Name = key;
        person->DisplayName = name;
        person->Holidays = holidays;
        Project->Persons.Add(person);
    }

    // Returns the raw Holidays text of the person with the given key, so tests can check exactly
    // what the dialog wrote back.
    QByteArray holidaysOf(const QByteArray& key) const { return Project->Persons.ByName(key)->Holidays; }

    // Finds the occurrence by the holiday's number as text. The result can be null, which
    // choiceRoundTrip checks first.
    THoliminder* occurrence() const { return Project->Holiminders.ByName(QByteArray::number(kTeachersDay)); }
};

// Renders each row as "[x] Name" or "[ ] Name", so a whole list with its ticks can be compared in
// one QCOMPARE.
QStringList rowsOf(const TIdentityCheckModel& model)
{
    QStringList rows;
    for (const TIdentityCheckModel::TRow& row : model.Rows())
        rows.append((row.Checked ? u"[x] "_s : u"[ ] "_s) + row.Name);
    return rows;
}

} // namespace

class TestDlgCheckIdentities : public QObject {
    Q_OBJECT

private slots:
    // A fixed clock makes Today(), and with it the holiday's date, the same on every run.
    void init() { Clock::setNow(DateTime::EncodeDate(2024, 5, 10) + DateTime::EncodeTime(9, 0, 0)); }

    void cleanup()
    {
        // Clearing the runner keeps a lambda that captured this test's locals from being used by a
        // later test.
        SetModalRunner({});
        Clock::useSystemClock();
    }

    void choiceRoundTrip()
    {
        TDesk desk;
        QVERIFY(desk.occurrence());
        QCOMPARE(desk.occurrence()->Names, u"Anna Berg"_s);
        QString caption;
        // The runner stands in for the dialog's modal loop. It drives the dialog and returns its
        // result, and CheckIdentities treats that as the dialog's answer.
        SetModalRunner([&caption](QDialog& dialog) {
            auto& people = static_cast<TdlgCheckIdentities&>(dialog);
            caption = people.windowTitle();
            QAbstractItemModelTester tester(people.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            // "ANNA BERG" does not appear, and "bob Stone" sits between Anna and Carl, so
            // duplicate names are dropped and the order ignores case.
            const QStringList expected{u"[x] Anna Berg"_s, u"[ ] bob Stone"_s, u"[ ] Carl Ober"_s};
            // QCOMPARE returns from the function it is in, and the runner must return an int.
            // Wrapping the check in an immediately called lambda lets it sit inside the runner.
            [&] { QCOMPARE(rowsOf(*people.model()), expected); }();
            people.model()->setData(people.model()->index(0), Qt::Unchecked, Qt::CheckStateRole);
            people.model()->setData(people.model()->index(1), Qt::Checked, Qt::CheckStateRole);
            people.btnOk->click();
            return people.result();
        });
        // After OK, CheckIdentities returns 1. When the dialog is rejected it returns 2, and when
        // no dialog is shown it returns -1.
        QCOMPARE(CheckIdentities(nullptr, *desk.Project, desk.occurrence()), 1);
        QCOMPARE(caption, u"Teachers' Day"_s);
        // The test only checks that Anna's entry for this holiday is gone, not what remains of her
        // Holidays text.
        QVERIFY(!desk.holidaysOf("k-anna").contains("101"));
        QCOMPARE(desk.holidaysOf("k-bob"), "101=+"_ba);
        QCOMPARE(desk.holidaysOf("k-carl"), "7=+"_ba); // other holidays stay as they were
        // The nearest holidays follow at once and both files are written.
        QCOMPARE(desk.occurrence()->Names, u"bob Stone"_s);
        QVERIFY(QFile::exists(desk.Project->Paths().People));
        QVERIFY(QFile::exists(desk.Project->Paths().Holiminders));

        // Opened again, the dialog shows the stored choice.
        SetModalRunner([](QDialog& dialog) {
            auto& people = static_cast<TdlgCheckIdentities&>(dialog);
            const QStringList expected{u"[ ] Anna Berg"_s, u"[x] bob Stone"_s, u"[ ] Carl Ober"_s};
            [&] { QCOMPARE(rowsOf(*people.model()), expected); }();
            return int(QDialog::Rejected);
        });
        // The runner returns Rejected without changing anything, so the stored choice stays as it
        // was and the result is 2.
        QCOMPARE(CheckIdentities(nullptr, *desk.Project, desk.occurrence()), 2);
    }

    void cancelChangesNothing()
    {
        TDesk desk;
        SetModalRunner([](QDialog& dialog) {
            auto& people = static_cast<TdlgCheckIdentities&>(dialog);
            // Toggle(1) ticks bob in the model only. Cancel must keep that change from reaching
            // the persons or the disk.
            people.model()->Toggle(1);
            people.btnCancel->click();
            return people.result();
        });
        QCOMPARE(CheckIdentities(nullptr, *desk.Project, desk.occurrence()), 2);
        QCOMPARE(desk.holidaysOf("k-bob"), QByteArray());
        QVERIFY(!QFile::exists(desk.Project->Paths().People));
    }

    // Birthdays and unknown holidays have no people to choose.
    void noHolidayNoDialog()
    {
        TDesk desk;
        bool shown = false;
        SetModalRunner([&shown](QDialog&) {
            shown = true;
            return int(QDialog::Accepted);
        });
        THoliminder birthday;
        birthday.Name = "1";
        // A holiminder whose name matches no holiday, and a null occurrence, both give -1 before
        // any dialog is built.
        QCOMPARE(CheckIdentities(nullptr, *desk.Project, &birthday), -1);
        QCOMPARE(CheckIdentities(nullptr, *desk.Project, nullptr), -1);
        QVERIFY(!shown);
    }

    // Two typed letters find the first name holding them anywhere; a double click right of the
    // check box toggles the row, one on the check box's place leaves it to the box.
    void searchAndDoubleClick()
    {
        TDesk desk;
        // Built directly rather than through CheckIdentities, so real key presses and mouse clicks
        // reach a shown window.
        TdlgCheckIdentities dialog(desk.Project->Persons, *desk.Project->Holidays.ById(kTeachersDay));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.vtIdentities->setFocus();
        QTest::keyClicks(dialog.vtIdentities, u"ob"_s);
        QCOMPARE(dialog.vtIdentities->currentIndex().row(), 1); // "bob Stone", not "Carl Ober" first
        QTest::keyClicks(dialog.vtIdentities, u"e"_s);
        QCOMPARE(dialog.vtIdentities->currentIndex().row(), 2); // "obe": Carl Ober

        const QRect row = dialog.vtIdentities->visualRect(dialog.model()->index(1));
        // The point lies kToggleOffset plus 10 pixels right of the row's left edge, which is past
        // the check box. The first double click ticks bob and the second unticks him.
        QTest::mouseDClick(dialog.vtIdentities->viewport(), Qt::LeftButton, {},
                           QPoint(row.left() + TdlgCheckIdentities::kToggleOffset + 10, row.center().y()));
        QVERIFY(dialog.model()->Rows().at(1).Checked);
        QTest::mouseDClick(dialog.vtIdentities->viewport(), Qt::LeftButton, {},
                           QPoint(row.left() + TdlgCheckIdentities::kToggleOffset + 10, row.center().y()));
        QVERIFY(!dialog.model()->Rows().at(1).Checked);
    }
};

QTEST_MAIN(TestDlgCheckIdentities)
#include "testDlgCheckIdentities.moc"
