// The contacts list: its model under the item model tester, the sort orders with empty values,
// icon letters and hints, ages, the group filter on the rows, the group menus, and adding, editing
// and removing persons through the window's actions with people.dat written.

#include "ui/unitIdentitiesList.h"

#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "infra/unitUserText.h"
#include "support/testSupport.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitDateField.h"
#include "ui/unitListConventions.h"
#include "ui/unitMain.h"
#include "ui/unitdlgEditIdentity.h"
#include "ui/unitRecordTable.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Builds project options with the timer off, so no timed work runs on its own while a test steps
// the window.
TProjectOptions quietProject()
{
    TProjectOptions options;
    options.StartTimer = false;
    return options;
}

// The names people.dat holds now, read by a project of its own.
QStringList storedNames(const TProject& project)
{
    TProjectOptions options;
    options.StartTimer = false;
    // ReadOnly keeps this second project from writing people.dat back, so the check reads what the
    // window's project last saved; the names are sorted so the load order does not matter.
    options.ReadOnly = true;
    TProject check(project.Paths(), options);
    check.LoadPersons();
    QStringList names;
    for (int i = 0; i < check.Persons.Count(); ++i) names.append(check.Persons.Item(i)->DisplayName);
    names.sort();
    return names;
}

} // namespace

// Each test opens its own window over a fresh temporary profile; mProfile and mWindow live from
// openWindow until cleanup, mEdits counts calls of the stub editor and mNextName is the name that
// stub gives.
class TestIdentitiesList : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> mProfile;
    std::unique_ptr<TfrmMain> mWindow;
    int mEdits = 0;
    QString mNextName;

    TfrmMain& openWindow()
    {
        // The environment is pointed at a new temporary directory before InitializeOptions runs
        // and before the window is built, so each test's settings and people.dat start empty and
        // are written there.
        mProfile = std::make_unique<QTemporaryDir>();
        qputenv("HOME", mProfile->path().toUtf8());
        qputenv("XDG_DATA_HOME", mProfile->filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", mProfile->filePath(u"config"_s).toUtf8());
        InitializeOptions();
        mWindow = std::make_unique<TfrmMain>(quietProject());
        // What the person editor does on "OK": a new person joins the list, an edited one is
        // assigned back and the list hears Changed.
        list().SetEditor([this](QWidget*, TProject& project, TIdentity* person) {
            // Counting every call lets a test tell that an action or a key reached the editor.
            ++mEdits;
            if (!person) {
                auto* added = new TIdentity;
                // MakeRecordKey gives each added person a fresh Name, and adding the person to
                // Persons is what brings a new row into the list.
                added->Name = MakeRecordKey();
                added->DisplayName = mNextName;
                project.Persons.Add(added);
                return true;
            }
            // The new name is set on a copy that is assigned back, and Notify with leChanged tells
            // the list and the other subscribers of Persons that this record changed.
            TIdentity copy;
            copy.Assign(person);
            copy.DisplayName = mNextName;
            person->Assign(&copy);
            project.Persons.Notify(person, leChanged);
            return true;
        });
        // Showing the window and running pending events lets layout and the first paint settle
        // before a test looks at rows or focus.
        mWindow->show();
        QCoreApplication::processEvents();
        return *mWindow;
    }

    TIdentitiesList& list() { return *mWindow->identitiesList(); }
    TProject& project() { return *mWindow->project(); }

    // Adds a person straight to the project, past the actions and the editor; a birthday of 0
    // means no birthday, as the sort and age tests use it.
    TIdentity* addPerson(const QString& name, TDateTime birthday = 0, const QString& groups = {},
                         qint32 sex = psMale, const QByteArray& email = {})
    {
        auto* person = new TIdentity;
        person->Name = MakeRecordKey();
        person->DisplayName = name;
        person->Birthday = birthday;
        person->Groups = groups;
        person->Sex = sex;
        person->Email = email;
        project().Persons.Add(person);
        return person;
    }

    // The names of the shown rows, top to bottom.
    QStringList shownNames()
    {
        QStringList names;
        const TRecordListView& view = list().ListView();
        // The rows are read through the proxy, so the names follow the current sort and leave out
        // the rows the group filter hides.
        for (int row = 0; row < view.Proxy()->rowCount(); ++row)
            names.append(static_cast<TIdentity*>(view.RecordAt(view.Proxy()->index(row, 0)))->DisplayName);
        return names;
    }

    QModelIndex shownIndex(const TNamedObject* record, int column = 0)
    {
        TRecordListView& view = list().ListView();
        // Maps the record's row in the source model to the proxy, where the view's selection and
        // visual rects are taken from.
        return view.Proxy()->mapFromSource(view.Model()->index(view.Model()->RowOf(record), column));
    }

    void select(const QList<TIdentity*>& persons)
    {
        // Replaces the selection with the whole rows of the given persons, through the selection
        // model of the table vtIdentities.
        QItemSelectionModel* selection = mWindow->vtIdentities->selectionModel();
        selection->clearSelection();
        for (const TIdentity* person : persons)
            selection->select(shownIndex(person), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

private slots:
    void init()
    {
        // The clock is fixed at 10 March 2024, noon, so ages are stable: a birthday of 1 May 1990
        // gives 33, since that year's May birthday is still ahead.
        Clock::setNow(DateTime::EncodeDate(2024, 3, 10) + DateTime::EncodeTime(12, 0, 0));
        mEdits = 0;
    }

    void cleanup()
    {
        // Teardown runs in the reverse order of openWindow: the window first, then the options,
        // then the temporary profile; the system clock and an empty dialog answer queue are
        // restored for the next test.
        mWindow.reset();
        FinalizeOptions();
        mProfile.reset();
        Clock::useSystemClock();
        ClearDialogAnswers();
    }

    void modelsPassTheTester()
    {
        openWindow();
        TRecordListView& view = list().ListView();
        // The testers are attached before any row exists, so they check every insert, data change,
        // re-sort, filter change, batched removal and the final clear below against the item model
        // rules.
        QAbstractItemModelTester sourceTester(view.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester proxyTester(view.Proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        TIdentity* anna = addPerson(u"Anna"_s, DateTime::EncodeDate(1980, 1, 2), u"family"_s);
        TIdentity* bob = addPerson(u"Bob"_s, 0, u"work"_s, psFemale, "bob@example.com");
        addPerson(u"Carl"_s);
        // A sort on column 1, a rename reported with leChanged, and a group filter set and cleared
        // each make the proxy move or rebuild rows while the testers watch.
        mWindow->vtIdentities->header()->setSortIndicator(1, Qt::DescendingOrder);
        anna->DisplayName = u"Zoe"_s;
        project().Persons.Notify(anna, leChanged);
        mWindow->cbIdentityFilter->setEditText(u"family"_s);
        mWindow->cbIdentityFilter->setEditText(QString());
        // BeginUpdate and EndUpdate bracket the two removals so they reach the models as one
        // batch, leaving only Carl.
        project().Persons.BeginUpdate();
        project().Persons.Remove(bob);
        project().Persons.Remove(anna);
        project().Persons.EndUpdate();
        QCOMPARE(shownNames(), QStringList{u"Carl"_s});
        project().Persons.Clear();
        QCOMPARE(view.Proxy()->rowCount(), 0);
    }

    void sortOrders_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QStringList>("names");
        // Anna has no birthday, the fourth person no name.
        QTest::newRow("name forward") << 0 << true << QStringList{u"Anna"_s, u"bob"_s, u"Carl"_s, QString()};
        // The name order ignores case, so "bob" falls between Anna and Carl; the unnamed person
        // ends the forward order and starts the reverse one.
        QTest::newRow("name reverse") << 0 << false << QStringList{QString(), u"Carl"_s, u"bob"_s, u"Anna"_s};
        // Empty values sort after every real value going forward and before them going back: Anna,
        // with no birthday, ends "birthday forward" and starts "birthday reverse".
        QTest::newRow("birthday forward") << 1 << true << QStringList{QString(), u"bob"_s, u"Carl"_s, u"Anna"_s};
        QTest::newRow("birthday reverse") << 1 << false << QStringList{u"Anna"_s, u"Carl"_s, u"bob"_s, QString()};
        // Age forward gives the same order as birthday forward, since the earliest birthday, 1970,
        // is the oldest person; Anna without a birthday still comes last.
        QTest::newRow("age forward: oldest first") << 2 << true
                                                   << QStringList{QString(), u"bob"_s, u"Carl"_s, u"Anna"_s};
        // Column 3 holds the icons; a click there leaves the name order set just before it.
        QTest::newRow("icons do not sort") << 3 << true << QStringList{u"Anna"_s, u"bob"_s, u"Carl"_s, QString()};
    }

    void sortOrders()
    {
        QFETCH(int, column);
        QFETCH(bool, forward);
        QFETCH(QStringList, names);
        openWindow();
        addPerson(u"Carl"_s, DateTime::EncodeDate(1990, 5, 1));
        addPerson(u"Anna"_s);
        addPerson(QString(), DateTime::EncodeDate(1970, 5, 1));
        addPerson(u"bob"_s, DateTime::EncodeDate(1980, 5, 1));
        QHeaderView* header = mWindow->vtIdentities->header();
        // Setting name ascending first gives every row a known order, which is what the icons
        // column must keep.
        header->setSortIndicator(0, Qt::AscendingOrder);
        header->setSortIndicator(column, forward ? Qt::AscendingOrder : Qt::DescendingOrder);
        QCOMPARE(shownNames(), names);
        // The sort is stored: forward as -(column + 1).
        if (column != 3) {
            const int stored = GetOption(*Settings, "Identities Sort"_ba).toInt();
            // Examples: name forward stores -1, birthday reverse stores 2, age forward stores -3.
            QCOMPARE(stored, forward ? -(column + 1) : column + 1);
        }
        // A changed record keeps its place in the order.
        TIdentity* first = static_cast<TIdentity*>(list().ListView().RecordAt(list().ListView().Proxy()->index(0, 0)));
        // Assigning the same birthday back leaves every sort key as it was, so leChanged must not
        // move the row.
        first->Birthday = first->Birthday; // unchanged key
        project().Persons.Notify(first, leChanged);
        QCOMPARE(shownNames(), names);
    }

    void iconLetters_data()
    {
        QTest::addColumn<int>("sex");
        QTest::addColumn<QByteArray>("email");
        QTest::addColumn<QByteArray>("letters");
        // The letters are five bytes padded with spaces: the first from the sex, where 0 gives M,
        // 1 gives W and 2 or any other value gives U, then E when an e-mail is set.
        QTest::newRow("man") << 0 << QByteArray() << "M    "_ba;
        QTest::newRow("woman with e-mail") << 1 << "w@example.com"_ba << "WE   "_ba;
        QTest::newRow("unknown") << 2 << QByteArray() << "U    "_ba;
        QTest::newRow("any other sex") << 7 << "x@example.com"_ba << "UE   "_ba;
    }

    void iconLetters()
    {
        QFETCH(int, sex);
        QFETCH(QByteArray, email);
        QFETCH(QByteArray, letters);
        TIdentity person;
        person.Sex = sex;
        person.Email = email;
        QCOMPARE(IdentityIconLetters(person), letters);
    }

    void iconHintsFromTheDrawnLetters()
    {
        openWindow();
        TIdentity* person = addPerson(u"Wanda"_s, 0, {}, psFemale, "wanda@example.com");
        // StatusIcons stays blank until the row is painted; grabbing the viewport paints it and
        // fills in the letters.
        QVERIFY(person->StatusIcons.text().trimmed().isEmpty());
        mWindow->vtIdentities->viewport()->grab(); // paints the rows
        QCOMPARE(person->StatusIcons, "WE   "_ba);
        TRecordTable* view = mWindow->vtIdentities;
        // The rectangle of the icon cell in Wanda's row; each hover point below lies 5 pixels into
        // one 24-pixel-wide icon slot of it.
        const QRect cell = view->visualRect(shownIndex(person, TIdentitiesModel::ColumnIcons));
        TListConventions* conventions = mWindow->listConventions();
        // Hints are switched on in the settings before hovering, so the hint text can be compared.
        SetBool(*Settings, SettingKeys::ShowHints, true);
        conventions->HoverAt(view, cell.topLeft() + QPoint(5, 5));
        // The first slot shows W, whose hint is "Women"; the second shows E, whose hint is the
        // e-mail address itself.
        QCOMPARE(conventions->HintText(), u"Women"_s);
        conventions->HoverAt(view, cell.topLeft() + QPoint(24 + 5, 5));
        QCOMPARE(conventions->HintText(), u"wanda@example.com"_s);
        // Forgetting the hover drops the hint left from the e-mail slot, so HintShown below
        // answers only for the third slot, whose letter is a blank.
        conventions->ForgetHover(view);
        // No third icon: no hint.
        conventions->HoverAt(view, cell.topLeft() + QPoint(2 * 24 + 5, 5));
        QVERIFY(!conventions->HintShown());
    }

    void ageText_data()
    {
        QTest::addColumn<double>("birthday");
        QTest::addColumn<double>("now");
        QTest::addColumn<QString>("age");
        // Between 2001-03-15 and 2011-03-15 lie 3652 days, two leap days included; the rows put
        // ten years at 3652.5 days, that is 365.25 days a year, so the exact anniversary still
        // reads 9.
        const double born = DateTime::EncodeDate(2001, 3, 15);
        const double tenth = DateTime::EncodeDate(2011, 3, 15);
        QTest::newRow("3652 days are not yet ten years") << born << tenth << u"9"_s;
        QTest::newRow("ten once 3652.5 days passed") << born << tenth + 0.5 << u"10"_s;
        // A zero birthday gives an empty text, not "0".
        QTest::newRow("no birthday") << 0.0 << tenth << QString();
        // Swapping birthday and now still gives 9: the age comes from the size of the gap, not its
        // sign.
        QTest::newRow("a birthday ahead counts positive") << tenth << born << u"9"_s;
    }

    void ageText()
    {
        QFETCH(double, birthday);
        QFETCH(double, now);
        QFETCH(QString, age);
        QCOMPARE(AgeText(birthday, now), age);
    }

    // A birthday without a year shows its day and month and no age; by age such a person comes
    // last, as one without a birthday does.
    void yearUnknownShowsNoAge()
    {
        openWindow();
        TIdentity* carl = addPerson(u"Carl"_s, DateTime::EncodeDate(1990, 5, 1));
        TIdentity* dora = addPerson(u"Dora"_s, YearUnknownBirthday(5, 1));
        // YearUnknownBirthday builds the day-and-month value and setYearUnknown marks it;
        // leChanged makes the row show the new state.
        dora->setYearUnknown(true);
        project().Persons.Notify(dora, leChanged);
        const auto cell = [&](const TIdentity* person, int column) { return shownIndex(person, column).data().toString(); };
        QCOMPARE(cell(carl, TIdentitiesModel::ColumnAge), u"33"_s);
        QCOMPARE(cell(dora, TIdentitiesModel::ColumnAge), QString());
        const QLocale locale = QLocale::system();
        // The year-less birthday reads as the locale's short date reduced by DayMonthFormat to day
        // and month, while Carl's full birthday keeps the plain ShortDateText.
        QCOMPARE(cell(dora, TIdentitiesModel::ColumnBirthday),
                 locale.toString(QDate(2000, 5, 1), DayMonthFormat(locale.dateFormat(QLocale::ShortFormat))));
        QVERIFY(!cell(dora, TIdentitiesModel::ColumnBirthday).contains(u"04"_s));
        QCOMPARE(cell(carl, TIdentitiesModel::ColumnBirthday), ShortDateText(carl->Birthday));
        QHeaderView* header = mWindow->vtIdentities->header();
        header->setSortIndicator(0, Qt::AscendingOrder);
        // Ascending by age puts Carl first and Dora after him, since a person without an age sorts
        // with the empty values at the end.
        header->setSortIndicator(TIdentitiesModel::ColumnAge, Qt::AscendingOrder);
        QCOMPARE(shownNames(), (QStringList{u"Carl"_s, u"Dora"_s}));
        // The year found again: the age is back.
        dora->Birthday = DateTime::EncodeDate(1970, 5, 1);
        dora->setYearUnknown(false);
        project().Persons.Notify(dora, leChanged);
        QCOMPARE(cell(dora, TIdentitiesModel::ColumnAge), u"53"_s);
    }

    void groupFilterHidesRowsAndDropsTheSelection()
    {
        openWindow();
        // Groups are comma-separated and a blank after the comma is allowed: "family, friends" and
        // "family,work" give the groups family, friends and work.
        TIdentity* anna = addPerson(u"Anna"_s, 0, u"family, friends"_s);
        TIdentity* bob = addPerson(u"Bob"_s, 0, u"family,work"_s);
        addPerson(u"Carl"_s);
        QCOMPARE(mWindow->cbIdentityFilter->count(), 4); // "", family, friends, work
        mWindow->vtIdentities->header()->setSortIndicator(0, Qt::AscendingOrder);
        // Selecting both Anna and Bob enables the delete action.
        select({anna, bob});
        QVERIFY(mWindow->actDeleteIdentity->isEnabled());
        // "family, -work" keeps persons in family and drops any in work, so Bob goes and only Anna
        // stays.
        mWindow->cbIdentityFilter->setEditText(u"family, -work"_s);
        QCOMPARE(shownNames(), QStringList{u"Anna"_s});
        // Bob was selected and went: the whole selection goes with him, and the actions know it.
        QVERIFY(list().SelectedPersons().isEmpty());
        QVERIFY(!mWindow->actDeleteIdentity->isEnabled());
        // The filter text is saved into the "Filters" option, after a '|' separator, as soon as it
        // is set.
        QVERIFY(GetOption(*Settings, "Filters"_ba).endsWith("|family, -work"));
        // With only an exclusion left, Carl, who has no group, is shown again.
        mWindow->cbIdentityFilter->setEditText(u"-work"_s);
        QCOMPARE(shownNames(), (QStringList{u"Anna"_s, u"Carl"_s}));

        // A person added while the filter hides it gets a row, hidden and not selected.
        addPerson(u"Dora"_s, 0, u"work"_s);
        // The source model holds four rows, Anna, Bob, Carl and Dora, while the proxy shows two.
        QCOMPARE(list().ListView().Model()->rowCount(), 4);
        QCOMPARE(shownNames(), (QStringList{u"Anna"_s, u"Carl"_s}));
        QVERIFY(list().SelectedPersons().isEmpty());
        // One it shows is selected and focused.
        TIdentity* emil = addPerson(u"Emil"_s);
        QCOMPARE(list().SelectedPersons(), QList<TIdentity*>{emil});
        QCOMPARE(mWindow->vtIdentities->currentIndex().row(), shownIndex(emil).row());
    }

    void groupMenusChangeTheSelectedPersons()
    {
        openWindow();
        TIdentity* anna = addPerson(u"Anna"_s, 0, u"family, work"_s);
        TIdentity* bob = addPerson(u"Bob"_s, 0, u"choir"_s);
        int saves = 0;
        // The subscriber counts leSaveBegin events on Persons, to prove that one group change on
        // two persons starts one save.
        project().Persons.Subscribe(&saves, [&saves](TNamedObject*, int event) {
            if (event == leSaveBegin) ++saves;
            return quint8(eaContinue);
        });
        select({anna, bob});
        QVERIFY(mWindow->actManageCategories->isEnabled());
        // FillGroupMenus builds the menus from the groups in use: choir, family and work give
        // three Add actions, and the Remove menu shows because the selected persons have groups.
        list().FillGroupMenus();
        QCOMPARE(list().mnAddToGroup->actions().size(), 3);
        QVERIFY(list().mnRemoveFromGroup->menuAction()->isVisible());
        // Adding "work" to both: Anna already has it and keeps one copy, with the blank after her
        // comma dropped; Bob gets it appended, and both changes start a single save.
        list().mnAddToGroup->actions().at(2)->trigger(); // "work"
        QCOMPARE(anna->Groups, u"family,work"_s);
        QCOMPARE(bob->Groups, u"choir,work"_s);
        QCOMPARE(saves, 1);

        select({bob});
        // The name is given as "Choir" while Bob's group is "choir": the match ignores case.
        list().RemoveFromGroup(u"Choir"_s);
        QCOMPARE(bob->Groups, u"work"_s);
        // The last member of "choir" left: the group is gone from the filter and the menu.
        QCOMPARE(list().FilterGroups(), (QStringList{u"family"_s, u"work"_s}));
        list().FillGroupMenus();
        QCOMPARE(list().mnAddToGroup->actions().size(), 2);
        // storedNames reads people.dat afresh, showing Bob is still saved after the group change.
        QVERIFY(storedNames(project()).contains(u"Bob"_s));
    }

    // Under the Western code page both names would be "?????": each must stay itself through the
    // menus, the filter and a new start, and removing one must leave the other.
    void groupNamesOutsideTheCodePageSurvive()
    {
        TestSupport::CodePageScope scope(1252);
        openWindow();
        TIdentity* anna = addPerson(u"Anna"_s, 0, u"family"_s);
        addPerson(u"Bob"_s, 0, u"Школа"_s);
        select({anna});
        // Neither add may raise a dialog; both names are appended to Anna's groups in the order
        // given.
        list().AddToGroup(u"Семья"_s);
        list().AddToGroup(u"Школа"_s);
        QVERIFY(AnsweredDialogs().isEmpty());
        QCOMPARE(anna->Groups, u"family,Семья,Школа"_s);
        list().FillGroupMenus();
        QStringList removable;
        for (QAction* action : list().mnRemoveFromGroup->actions()) removable.append(action->text());
        QCOMPARE(removable, (QStringList{u"family"_s, u"Семья"_s, u"Школа"_s}));
        // Action 2 of the Remove menu is "Школа", the third of Anna's groups in the order listed
        // above.
        list().mnRemoveFromGroup->actions().at(2)->trigger();
        QCOMPARE(anna->Groups, u"family,Семья"_s);

        mWindow->cbIdentityFilter->setEditText(u"Семья, -Школа"_s);
        QCOMPARE(shownNames(), QStringList{u"Anna"_s});
        // StoreFilters writes the filter list; section 3 of the "Filters" text, read through
        // UserText, is the fourth '|'-separated field onward.
        mWindow->StoreFilters();
        QCOMPARE(UserText::Read(*Settings, u"Filters"_s).section(u'|', 3), u"Семья, -Школа"_s);

        TProjectOptions options;
        options.StartTimer = false;
        options.ReadOnly = true;
        // A second, read-only project loads people.dat again, so the Cyrillic group names must
        // have come through writing and reading unchanged.
        TProject again(project().Paths(), options);
        again.LoadPersons();
        QStringList groups;
        for (int i = 0; i < again.Persons.Count(); ++i) groups.append(again.Persons.Item(i)->Groups);
        groups.sort();
        QCOMPARE(groups, (QStringList{u"family,Семья"_s, u"Школа"_s}));
    }

    void addEditRemoveThroughTheActions()
    {
        openWindow();
        QVERIFY(mWindow->actAddIdentity->isEnabled());
        mNextName = u"Anna"_s;
        // The stub editor adds Anna; the list then selects the new person, and people.dat already
        // holds her.
        mWindow->actAddIdentity->trigger();
        QCOMPARE(mEdits, 1);
        QCOMPARE(storedNames(project()), QStringList{u"Anna"_s});
        QCOMPARE(list().SelectedPersons().size(), 1);
        // Pending events run before the edit action's state is checked.
        QCoreApplication::processEvents();
        QVERIFY(mWindow->actEditIdentity->isEnabled());

        mNextName = u"Anna Berg"_s;
        // The edit action calls the stub with the selected Anna, which renames her in place.
        mWindow->actEditIdentity->trigger();
        QCOMPARE(storedNames(project()), QStringList{u"Anna Berg"_s});

        // Enter on the row edits it too.
        mNextName = u"Anna Sofie"_s;
        mWindow->vtIdentities->setFocus();
        // Return on the focused table opens the editor too; an mEdits of 3 counts the add, the
        // edit and this key.
        QTest::keyClick(mWindow->vtIdentities, Qt::Key_Return);
        QCOMPARE(mEdits, 3);
        QCOMPARE(storedNames(project()), QStringList{u"Anna Sofie"_s});

        // Three selected persons: one question, one save.
        addPerson(u"Bob"_s);
        addPerson(u"Carl"_s);
        // All three rows are selected; saves is subscribed only now, so the single save it sees
        // comes from the delete.
        mWindow->vtIdentities->selectAll();
        int saves = 0;
        project().Persons.Subscribe(&saves, [&saves](TNamedObject*, int event) {
            if (event == leSaveBegin) ++saves;
            return quint8(eaContinue);
        });
        // The first answer, No, cancels the delete and keeps three persons; the Delete key then
        // asks again and Yes removes all three in one save, with both answers recorded.
        QueueDialogAnswer("No"_ba);
        mWindow->actDeleteIdentity->trigger();
        QCOMPARE(project().Persons.Count(), 3);
        QueueDialogAnswer("Yes"_ba);
        QTest::keyClick(mWindow->vtIdentities, Qt::Key_Delete);
        QCOMPARE(AnsweredDialogs().size(), 2);
        QCOMPARE(AnsweredDialogs().last().Text, u"Are you sure you wish to delete the selected contacts?"_s);
        QCOMPARE(project().Persons.Count(), 0);
        QCOMPARE(saves, 1);
        QCOMPARE(storedNames(project()), QStringList());
    }

    // Tab reaches the page's buttons, its filter and its list, each with a name.
    void tabReachesEveryControl()
    {
        openWindow();
        addPerson(u"Anna"_s);
        QCoreApplication::processEvents();
        mWindow->activateWindow();
        QWidget* first = nullptr;
        // The walk starts at the first enabled tool button of the first page that takes Tab focus.
        for (QWidget* button : mWindow->pcMain->widget(0)->findChildren<QToolButton*>())
            if (button->isEnabled() && button->focusPolicy() & Qt::TabFocus) {
                first = button;
                break;
            }
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        QList<QWidget*> reached{first};
        // At most 30 Tab presses; the walk stops when focus returns to a widget already reached or
        // leaves every widget.
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (!focus || reached.contains(focus)) break;
            reached.append(focus);
        }
        // An action counts as reached when some reached tool button has it as its default action.
        const auto reachedAction = [&reached](QAction* action) {
            return std::any_of(reached.cbegin(), reached.cend(), [action](QWidget* widget) {
                auto* button = qobject_cast<QToolButton*>(widget);
                return button && button->defaultAction() == action;
            });
        };
        for (QAction* action : {mWindow->actAddIdentity, mWindow->actEditIdentity, mWindow->actDeleteIdentity})
            QVERIFY2(reachedAction(action), qPrintable(action->objectName()));
        const qsizetype filter = reached.indexOf(mWindow->cbIdentityFilter);
        const qsizetype view = reached.indexOf(mWindow->vtIdentities);
        // The filter must come after the first button, and the list after the filter.
        QVERIFY(filter > 0);
        QVERIFY(view > filter);
        for (QWidget* widget : std::as_const(reached)) {
            // Only the widgets inside the first page of this window need an accessible name; the
            // class name shows in a failure.
            if (widget->window() != mWindow.get() || !mWindow->pcMain->widget(0)->isAncestorOf(widget)) continue;
            QVERIFY2(!widget->accessibleName().isEmpty(), widget->metaObject()->className());
        }
    }

    // The real person editor, driven through its test hook.
    void addAndEditThroughThePersonEditor()
    {
        openWindow();
        // The real EditIdentity replaces the stub, and the hook fills the name field and accepts
        // the dialog instead of waiting for input.
        list().SetEditor(&EditIdentity);
        QString name = u"Real Anna"_s;
        // name is captured by reference, so the edit below sees "Real Anna Berg".
        SetIdentityEditorHook([&name](TdlgEditIdentity& dialog) {
            dialog.editName->setText(name);
            dialog.TryAccept();
        });
        mWindow->actAddIdentity->trigger();
        QCOMPARE(storedNames(project()), QStringList{u"Real Anna"_s});
        QCOMPARE(list().SelectedPersons().size(), 1);
        name = u"Real Anna Berg"_s;
        mWindow->actEditIdentity->trigger();
        // The hook is cleared right after use so it cannot reach later dialogs.
        SetIdentityEditorHook(nullptr);
        QCOMPARE(storedNames(project()), QStringList{u"Real Anna Berg"_s});
    }

    void incrementalSearchFindsNameAndBirthday()
    {
        openWindow();
        addPerson(u"Anna"_s, DateTime::EncodeDate(1980, 1, 2));
        TIdentity* carl = addPerson(u"Carl Åberg"_s, DateTime::EncodeDate(1975, 7, 9));
        TListConventions* conventions = mWindow->listConventions();
        // "åber" matches inside "Carl Åberg" despite the different case of its first letter.
        QCOMPARE(list().ListView().RecordAt(conventions->FindRow(mWindow->vtIdentities, u"åber"_s)), carl);
        // The birthday as ShortDateText, lowered, finds the same row through the birthday column.
        const QString date = ShortDateText(carl->Birthday).toLower();
        QCOMPARE(list().ListView().RecordAt(conventions->FindRow(mWindow->vtIdentities, date)), carl);
    }
};

QTEST_MAIN(TestIdentitiesList)
#include "testIdentitiesList.moc"
