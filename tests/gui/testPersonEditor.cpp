// The person editor: what it shows for a person and writes back, the holiday list's ticks,
// private dates edited in place, the three filters and the sex rule, type-ahead with the wrong
// keyboard layout, the refusals of "OK", and the editor on the project's list.

#include "ui/unitdlgEditIdentity.h"

#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "infra/unitLog.h"
#include "model/unitHoliday.h"
#include "model/unitIdentity.h"
#include "platform/platformCodePage.h"
#include "support/testSupport.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitDateField.h"
#include "ui/unitHolidayChoiceModel.h"

#include <QAbstractItemModelTester>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Collects each line passed to recordLog; only editorOnTheProjectsList installs that writer, and
// it clears the list first so its count of two covers that test alone.
QStringList logged;
void recordLog(const QString& text)
{
    logged.append(text);
}

// One literal calendar entry: Category, Sex and Countries are comma-separated text copied
// unchanged into THoliday, and a nonzero Hidden keeps the holiday out of the choice model.
struct THolidaySpec {
    const char* Key;
    const char16_t* Title;
    const char* Category;
    const char* Sex;
    const char* Countries;
    qint32 Hidden;
};

// Rows of the list, in calendar order (the hidden one has none).
const THolidaySpec kCalendar[] = {
    {"10", u"New Year's Day", "State", "", "France,Germany,Italy,Russia,Ukraine,United Kingdom,USA", 0},
    {"11", u"International Women's Day", "State", "Female", "Russia,Ukraine", 0},
    {"12", u"Defender of the Fatherland Day", "State,Professional", "Male", "Russia", 0},
    {"13", u"Easter", "State,Religion", "", "France,Germany,Italy,United Kingdom,USA", 0},
    {"14", u"Wedding anniversary", "Private", "", "", 0},
    {"15", u"Новый год по старому стилю", "Other", "", "Russia,Ukraine", 0},
    {"16", u"Retired holiday", "Other", "", "", 1},
    {"17", u"Mother's Day", "Other", "Female", "USA", 0},
};

// Rows of the choice model, not indexes into kCalendar: the hidden entry "16" has no row, so
// rMothers is row 6 although kCalendar holds Mother's Day at index 7.
enum TRow { rNewYear, rWomen, rDefender, rEaster, rWedding, rOldNewYear, rMothers };

// Builds one THoliday per spec; Name keeps the key text and ID the same key as a number, so "14"
// gives Name "14" and ID 14, and the keys written into Holidays and PrivateDates match these
// names.
void fillCalendar(THolidayList& calendar)
{
    for (const THolidaySpec& entry : kCalendar) {
        auto* holiday = new THoliday;
        holiday->Name = entry.Key;
        holiday->ID = QByteArray(entry.Key).toInt();
        holiday->Title = QString::fromUtf16(entry.Title);
        holiday->Category = entry.Category;
        holiday->Sex = entry.Sex;
        holiday->Countries = entry.Countries;
        holiday->Hidden = entry.Hidden;
        // A QVERIFY failure here returns from fillCalendar only, since QVERIFY returns from the
        // function it is in.
        QVERIFY(calendar.Add(holiday));
    }
}

// Walks the model rows in ascending order and keeps those the tree does not hide under the root,
// so the result compares directly with the filter tables' expected lists.
QList<int> visibleRows(const TdlgEditIdentity& dialog)
{
    QList<int> rows;
    for (int row = 0; row < dialog.holidayModel()->rowCount(); ++row)
        if (!dialog.vtHolidays->isRowHidden(row, {})) rows.append(row);
    return rows;
}

// A fixed person whose sex, holiday ticks and private dates vary per test; the name, 17 May 1990
// birthday, groups and email are what fillAndWriteBack expects to see again.
TIdentity person(qint32 sex, const QByteArray& holidays, const QByteArray& privateDates)
{
    TIdentity result;
    result.DisplayName = u"Anna"_s;
    result.Sex = sex;
    result.Birthday = DateTime::EncodeDate(1990, 5, 17);
    result.Groups = u"Family, Friends"_s;
    result.Email = "anna@example.com"_ba;
    result.Holidays = holidays;
    result.PrivateDates = privateDates;
    return result;
}

} // namespace

// Each slot builds its own dialog over the shared mCalendar and mPersons; init fixes the clock and
// clears queued dialog answers, and cleanup undoes the hook and code page a test may have changed.
class TestPersonEditor : public QObject {
    Q_OBJECT

private:
    // Filled once in initTestCase; the project test fills its own project's list instead.
    THolidayList mCalendar;
    // Holds one person besides the one being edited, whose groups feed the group combo box.
    TIdentityList mPersons;

private slots:
    // Runs once for the whole class: fixes the code page, fills the shared calendar and adds one
    // other person, so every test's dialog sees the same holidays and the same groups from others.
    void initTestCase()
    {
        // Later tests switch code pages (okRefusals picks 1251), so cleanup sets 1252 back after
        // each test.
        QVERIFY(CodePage::setAnsiCodePage(1252));
        fillCalendar(mCalendar);
        auto* other = new TIdentity;
        // Spaces around " work " and the order work, Family let fillAndWriteBack check that the
        // combo trims and reorders groups.
        other->Groups = u" work ,Family"_s;
        mPersons.Add(other);
    }

    void init()
    {
        // Noon on 10 March 2024 fixes the birthday calendar's start (1994-03-10) and the clock
        // that Clock::advance moves in typeAheadFindsTitles.
        Clock::setNow(DateTime::EncodeDate(2024, 3, 10) + DateTime::EncodeTime(12, 0, 0));
        ClearDialogAnswers();
    }

    void cleanup()
    {
        // An empty hook, so a hook set in editorOnTheProjectsList does not run in a later test.
        SetIdentityEditorHook({});
        QVERIFY(CodePage::setAnsiCodePage(1252));
    }

    void cleanupTestCase()
    {
        Clock::useSystemClock();
    }

    void modelIsSound()
    {
        TStringList dates;
        TStringList chosen;
        THolidayChoiceModel model(mCalendar, dates, chosen);
        // With QtTest reporting, any breach of the item-model contract during the calls below
        // fails this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 7); // the hidden holiday has no row
        QVERIFY(model.setData(model.index(rEaster, 0), Qt::Checked, Qt::CheckStateRole));
        // Only a private holiday's date column takes a date; Easter's date cell is neither
        // editable nor settable.
        QVERIFY(model.setData(model.index(rWedding, 1), QDate(2015, 6, 20), Qt::EditRole));
        QVERIFY(!model.setData(model.index(rEaster, 1), QDate(2015, 6, 20), Qt::EditRole));
        QVERIFY(!(model.flags(model.index(rEaster, 1)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(rWedding, 1)) & Qt::ItemIsEditable);
    }

    void fillAndWriteBack()
    {
        // Private dates are "name=flag|day" lines: "+" for a tick, then the day as the integer
        // part of EncodeDate.
        const QByteArray wedding = "14=+|" + QByteArray::number(int(DateTime::EncodeDate(2015, 6, 20))) + "\r\n";
        TIdentity anna = person(psFemale, "10=+\r\n11=+\r\n"_ba, wedding);
        // Padding with spaces and a tab shows that WriteTo trims the groups text.
        anna.Groups = u"  Family, Friends \t"_s;
        TdlgEditIdentity dialog(mCalendar, 0);
        dialog.Fill(anna, mPersons, true);
        QCOMPARE(dialog.editName->text(), u"Anna"_s);
        QCOMPARE(dialog.deBirthday->date(), QDate(1990, 5, 17));
        QCOMPARE(dialog.cbSex->currentIndex(), int(psFemale));
        QCOMPARE(dialog.editEmail->text(), u"anna@example.com"_s);
        // The combo holds the other person's groups, trimmed and in sorted order ("Family" before
        // "work", not as " work ,Family" lists them); Anna's own "Friends" is not among them.
        QCOMPARE(dialog.cbGroups->count(), 2);
        QCOMPARE(dialog.cbGroups->itemText(0), u"Family"_s);
        QCOMPARE(dialog.cbGroups->itemText(1), u"work"_s);
        THolidayChoiceModel* model = dialog.holidayModel();
        QVERIFY(model->IsChecked(rNewYear));
        QVERIFY(model->IsChecked(rWomen));
        QVERIFY(!model->IsChecked(rEaster));
        // The wedding tick comes from the "+" in PrivateDates, not from Holidays.
        QVERIFY(model->IsChecked(rWedding));
        // The cell shows the day as the date field does.
        QCOMPARE(model->index(rWedding, 1).data().toString(),
                 QLocale::system().toString(QDate(2015, 6, 20), DateFieldFormat(QLocale::system())));
        // A public holiday has no date, so its date cell is empty.
        QVERIFY(model->index(rEaster, 1).data().toString().isEmpty());

        TIdentity written;
        dialog.WriteTo(written);
        QCOMPARE(written.DisplayName, u"Anna"_s);
        QCOMPARE(written.Groups, u"Family, Friends"_s);
        QCOMPARE(written.Birthday, DateTime::EncodeDate(1990, 5, 17));
        QCOMPARE(written.Sex, qint32(psFemale));
        QCOMPARE(written.Email, "anna@example.com"_ba);
        // Holidays come back byte for byte, and the private tick stays in PrivateDates rather than
        // moving here.
        QCOMPARE(written.Holidays, "10=+\r\n11=+\r\n"_ba);
        QCOMPARE(written.PrivateDates, wedding);
    }

    void newPersonStartsEmpty()
    {
        TdlgEditIdentity dialog(mCalendar, 0);
        dialog.Fill(TIdentity(), mPersons, false);
        QVERIFY(dialog.editName->text().isEmpty());
        // No birthday: the field is empty and says so; its calendar opens a generation back.
        dialog.show();
        QVERIFY(dialog.deBirthday->text().isEmpty());
        QVERIFY(!dialog.deBirthday->placeholderText().isEmpty());
        // Thirty years before the clock's 10 March 2024.
        QCOMPARE(dialog.deBirthday->calendarStart(), QDate(1994, 3, 10));
        QCOMPARE(dialog.cbSex->currentIndex(), int(psUnknown));
        TIdentity written;
        dialog.WriteTo(written);
        // An empty birthday is written as 0.0.
        QCOMPARE(written.Birthday, 0.0);
        QVERIFY(written.Holidays.isEmpty());
        QVERIFY(written.PrivateDates.isEmpty());
    }

    void unknownSexReadsAsUnknown()
    {
        TdlgEditIdentity dialog(mCalendar, 0);
        // 7 is none of the sex values the combo offers; the dialog shows it as unknown.
        dialog.Fill(person(7, {}, {}), mPersons, true);
        QCOMPARE(dialog.cbSex->currentIndex(), int(psUnknown));
    }

    // Index 0 of the country and category boxes filters nothing, as the first rows show; in these
    // rows country 3 is Italy, 4 Russia and 7 USA, and category 1 is Private and 2 State.
    void filters_data()
    {
        QTest::addColumn<int>("sex");
        QTest::addColumn<int>("country");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("rows");
        // Women's Day and Mother's Day are marked Female and are hidden for a man; Defender of the
        // Fatherland Day stays.
        QTest::newRow("man sees no women's holidays")
            << int(psMale) << 0 << 0 << QString() << QList<int>{rNewYear, rDefender, rEaster, rWedding, rOldNewYear};
        QTest::newRow("woman sees no men's holidays")
            << int(psFemale) << 0 << 0 << QString()
            << QList<int>{rNewYear, rWomen, rEaster, rWedding, rOldNewYear, rMothers};
        // Unknown sex is treated like female here: only the Male row, Defender, is hidden.
        QTest::newRow("unknown sex sees no men's holidays")
            << int(psUnknown) << 0 << 0 << QString()
            << QList<int>{rNewYear, rWomen, rEaster, rWedding, rOldNewYear, rMothers};
        // Category "State" matches any holiday whose list contains it, so "State,Professional" and
        // "State,Religion" pass too.
        QTest::newRow("category State includes State and Religion")
            << int(psMale) << 0 << 2 << QString() << QList<int>{rNewYear, rDefender, rEaster};
        QTest::newRow("category Private") << int(psMale) << 0 << 1 << QString() << QList<int>{rWedding};
        QTest::newRow("country USA") << int(psFemale) << 7 << 0 << QString() << QList<int>{rNewYear, rEaster, rMothers};
        // "DAY" matches New Year's Day, International Women's Day and Mother's Day regardless of
        // case; Defender's title also matches but is hidden for a woman.
        QTest::newRow("name in any case") << int(psFemale) << 0 << 0 << u"DAY"_s
                                          << QList<int>{rNewYear, rWomen, rMothers};
        // The typed Latin letters are expected to match only the Cyrillic title, none of the
        // English ones.
        QTest::newRow("name typed with the wrong layout") << int(psMale) << 0 << 0 << u"yjdsq"_s
                                                          << QList<int>{rOldNewYear};
        // Russia, State, "day" and male: New Year's Day and Defender remain; Women's Day fails the
        // sex rule and Easter is not held in Russia.
        QTest::newRow("all three filters") << int(psMale) << 4 << 2 << u"day"_s << QList<int>{rNewYear, rDefender};
    }

    void filters()
    {
        QFETCH(int, sex);
        QFETCH(int, country);
        QFETCH(int, category);
        QFETCH(QString, name);
        QFETCH(QList<int>, rows);
        TdlgEditIdentity dialog(mCalendar, 0);
        dialog.Fill(person(sex, {}, {}), mPersons, true);
        // Filters are set after Fill, so each change must refilter the rows already shown.
        dialog.cbCountries->setCurrentIndex(country);
        dialog.cbCategories->setCurrentIndex(category);
        dialog.editFilterName->setText(name);
        QCOMPARE(visibleRows(dialog), rows);
    }

    void countryFilterStartsAtTheMainWindowsChoice()
    {
        // The second constructor argument is the country index the combo starts at.
        TdlgEditIdentity dialog(mCalendar, 3); // Italy
        dialog.Fill(person(psMale, {}, {}), mPersons, true);
        QCOMPARE(dialog.cbCountries->currentIndex(), 3);
        // Italy lists New Year's Day and Easter only.
        QCOMPARE(visibleRows(dialog), (QList<int>{rNewYear, rEaster}));
    }

    void sexChangeHidesAtOnceAndDropsOnOk()
    {
        TdlgEditIdentity dialog(mCalendar, 0);
        dialog.Fill(person(psFemale, "10=+\r\n11=+\r\n17=+\r\n"_ba, {}), mPersons, true);
        QVERIFY(!dialog.vtHolidays->isRowHidden(rWomen, {}));
        dialog.cbSex->setCurrentIndex(psMale);
        // The rows hide at once on the sex change, before any "OK".
        QVERIFY(dialog.vtHolidays->isRowHidden(rWomen, {}));
        QVERIFY(dialog.vtHolidays->isRowHidden(rMothers, {}));
        TIdentity written;
        dialog.WriteTo(written);
        // Of 10, 11 and 17 only 10 is written: the female rows now hidden are dropped from
        // Holidays.
        QCOMPARE(written.Holidays, "10=+\r\n"_ba);
    }

    void unknownSexKeepsMensHolidaysChosenEarlier()
    {
        TdlgEditIdentity dialog(mCalendar, 0);
        dialog.Fill(person(psUnknown, "12=+\r\n11=+\r\n"_ba, {}), mPersons, true);
        // Defender is hidden for unknown sex, yet its earlier tick and the 12-then-11 order are
        // written back unchanged.
        QVERIFY(dialog.vtHolidays->isRowHidden(rDefender, {}));
        TIdentity written;
        dialog.WriteTo(written);
        QCOMPARE(written.Holidays, "12=+\r\n11=+\r\n"_ba);
    }

    void privateHolidayKeepsItsDate()
    {
        const int day = int(DateTime::EncodeDate(2015, 6, 20));
        TdlgEditIdentity dialog(mCalendar, 0);
        dialog.Fill(person(psFemale, {}, "14=+|" + QByteArray::number(day) + "\r\n"), mPersons, true);
        THolidayChoiceModel* model = dialog.holidayModel();
        const QModelIndex check = model->index(rWedding, 0);
        QVERIFY(model->setData(check, Qt::Unchecked, Qt::CheckStateRole));
        // Unticking removes the "+" but keeps "|day", so the date survives a later tick.
        QCOMPARE(GetOption(dialog.privateDatesCopy(), "14"_ba), "|" + QByteArray::number(day));
        // The cell shows the day as the date field does.
        QCOMPARE(model->index(rWedding, 1).data().toString(),
                 QLocale::system().toString(QDate(2015, 6, 20), DateFieldFormat(QLocale::system())));
        QVERIFY(model->setData(check, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(GetOption(dialog.privateDatesCopy(), "14"_ba), "+|" + QByteArray::number(day));

        // Public holidays: a tick is "+", no tick no entry.
        QVERIFY(model->setData(model->index(rEaster, 0), Qt::Checked, Qt::CheckStateRole));
        // Public holidays live in Holidays and carry no date part.
        QCOMPARE(GetOption(dialog.holidaysCopy(), "13"_ba), "+"_ba);
        QVERIFY(model->setData(model->index(rEaster, 0), Qt::Unchecked, Qt::CheckStateRole));
        // Unticking a public holiday removes its line entirely.
        QCOMPARE(dialog.holidaysCopy().IndexOfName("13"_ba), -1);
    }

    void privateHolidayWithoutDateAsksForOne()
    {
        TdlgEditIdentity dialog(mCalendar, 0);
        dialog.Fill(person(psFemale, {}, {}), mPersons, true);
        THolidayChoiceModel* model = dialog.holidayModel();
        // With no entry in PrivateDates, the date cell shows the msgNotSet text.
        QCOMPARE(model->index(rWedding, 1).data().toString(), LoadMessage("msgNotSet"_ba));
        QVERIFY(model->setData(model->index(rWedding, 0), Qt::Checked, Qt::CheckStateRole));
        // Ticking a dateless private holiday writes "+|" with an empty day part.
        QCOMPARE(GetOption(dialog.privateDatesCopy(), "14"_ba), "+|"_ba);
        QCOMPARE(model->index(rWedding, 1).data().toString(), LoadMessage("msgNotSet"_ba));
    }

    void dateEditedInPlace()
    {
        TdlgEditIdentity dialog(mCalendar, 0);
        dialog.Fill(person(psFemale, {}, "14=+|\r\n"_ba), mPersons, true);
        dialog.show();
        // The holiday page is shown so that the tree exists on screen before in-place editing is
        // tried.
        dialog.pcMain->setCurrentWidget(dialog.tsHolidays);
        THolidayChoiceModel* model = dialog.holidayModel();

        // A public holiday's date cell opens nothing.
        dialog.vtHolidays->setCurrentIndex(model->index(rEaster, 1));
        QVERIFY(!dialog.vtHolidays->findChild<TDateField*>(u"deInplace"_s));

        // Focusing a private holiday's date cell edits it; Enter keeps the flag and sets the day.
        dialog.vtHolidays->setCurrentIndex(model->index(rWedding, 1));
        auto* editor = dialog.vtHolidays->findChild<TDateField*>(u"deInplace"_s);
        QVERIFY(editor);
        // No day yet: the field is empty, not the first day of the time base.
        QVERIFY(editor->isEmpty());
        editor->setDate(QDate(2016, 7, 9));
        QTest::keyClick(editor, Qt::Key_Return);
        // QTRY polls because the day is written when the edit ends, not as soon as the key is
        // clicked.
        QTRY_COMPARE(GetOption(dialog.privateDatesCopy(), "14"_ba),
                 "+|" + QByteArray::number(int(DateTime::EncodeDate(2016, 7, 9))));

        // Escape leaves the date as it was.
        dialog.vtHolidays->setCurrentIndex(model->index(rEaster, 0));
        dialog.vtHolidays->setCurrentIndex(model->index(rWedding, 1));
        editor = dialog.vtHolidays->findChild<TDateField*>(u"deInplace"_s);
        QVERIFY(editor);
        editor->setDate(QDate(2001, 1, 1));
        QTest::keyClick(editor, Qt::Key_Escape);
        // The editor closes; QTRY allows for deferred deletion.
        QTRY_VERIFY(!dialog.vtHolidays->findChild<TDateField*>(u"deInplace"_s));
        QCOMPARE(GetOption(dialog.privateDatesCopy(), "14"_ba),
                 "+|" + QByteArray::number(int(DateTime::EncodeDate(2016, 7, 9))));

        // Scrolling the list ends the edit with the date chosen so far.
        dialog.vtHolidays->setFixedHeight(dialog.vtHolidays->header()->height() + 3 * dialog.vtHolidays->sizeHintForRow(0));
        QTRY_VERIFY(dialog.vtHolidays->verticalScrollBar()->maximum() > 0);
        dialog.vtHolidays->setCurrentIndex(model->index(rEaster, 0));
        dialog.vtHolidays->setCurrentIndex(model->index(rWedding, 1));
        editor = dialog.vtHolidays->findChild<TDateField*>(u"deInplace"_s);
        QVERIFY(editor);
        editor->setDate(QDate(2017, 8, 1));
        // Switching between 0 and 1 guarantees the value changes whatever the position was.
        dialog.vtHolidays->verticalScrollBar()->setValue(dialog.vtHolidays->verticalScrollBar()->value() == 0 ? 1 : 0);
        QTRY_COMPARE(GetOption(dialog.privateDatesCopy(), "14"_ba),
                     "+|" + QByteArray::number(int(DateTime::EncodeDate(2017, 8, 1))));

        // Enter on text that is no date says so and leaves the field open for a correction.
        dialog.vtHolidays->setCurrentIndex(model->index(rEaster, 0));
        dialog.vtHolidays->setCurrentIndex(model->index(rWedding, 1));
        // The field of this edit, not one of an edit that ended and waits to be deleted.
        editor = qobject_cast<TDateField*>(dialog.vtHolidays->indexWidget(model->index(rWedding, 1)));
        QVERIFY(editor);
        editor->setText(u"31"_s);
        // Answers the message box that the invalid text raises, so the test does not block.
        QueueDialogAnswer("OK"_ba);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(AnsweredDialogs().size(), 1);
        QCOMPARE(AnsweredDialogs().first().Text, editor->invalidMessage());
        // The same editor is still in the cell, and the stored day is still the one from the
        // scroll step.
        QCOMPARE(dialog.vtHolidays->indexWidget(model->index(rWedding, 1)), editor);
        QCOMPARE(GetOption(dialog.privateDatesCopy(), "14"_ba),
                 "+|" + QByteArray::number(int(DateTime::EncodeDate(2017, 8, 1))));
    }

    void typeAheadFindsTitles()
    {
        TdlgEditIdentity dialog(mCalendar, 0);
        dialog.Fill(person(psFemale, {}, {}), mPersons, true);
        dialog.show();
        dialog.pcMain->setCurrentWidget(dialog.tsHolidays);
        dialog.vtHolidays->setFocus();
        // Key clicks go to the tree; the search text is kept lowercased, so "EAS" becomes "eas"
        // and lands on Easter.
        QTest::keyClicks(dialog.vtHolidays, u"EAS"_s);
        QCOMPARE(dialog.SearchText(), u"eas"_s);
        QCOMPARE(dialog.vtHolidays->currentIndex().row(), int(rEaster));

        // After a pause the search starts afresh; the wrong layout still finds the Russian title.
        Clock::advance(1.5 / 86400);
        QTest::keyClicks(dialog.vtHolidays, u"yjd"_s);
        QCOMPARE(dialog.SearchText(), u"yjd"_s);
        QCOMPARE(dialog.vtHolidays->currentIndex().row(), int(rOldNewYear));

        // A blank that starts no search ticks the current row, as check lists do.
        Clock::advance(1.5 / 86400);
        QVERIFY(!dialog.holidayModel()->IsChecked(rOldNewYear));
        QTest::keyClick(dialog.vtHolidays, Qt::Key_Space);
        QVERIFY(dialog.holidayModel()->IsChecked(rOldNewYear));
        // Inside one burst of typing a space extends the search ("w" then " " gives "w ") instead
        // of ticking.
        QVERIFY(dialog.TypeAhead(u"w"_s));
        QVERIFY(dialog.TypeAhead(u" "_s));
        QCOMPARE(dialog.SearchText(), u"w "_s);
    }

    void captionFollowsThePage()
    {
        TdlgEditIdentity dialog(mCalendar, 0);
        // Before any Fill the caption names the General page; switching tabs changes it.
        QCOMPARE(dialog.lCaption->text(), LoadMessage("msgDlgIdentityGeneral"_ba));
        dialog.pcMain->setCurrentWidget(dialog.tsHolidays);
        QCOMPARE(dialog.lCaption->text(), LoadMessage("msgDlgIdentityHolidays"_ba));
    }

    void typedBirthdayIsTheDateTyped_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("birthday"); // null: refused
        QTest::newRow("leap day") << u"de_DE"_s << u"29.02.2000"_s << QDate(2000, 2, 29);
        QTest::newRow("US order") << u"en_US"_s << u"12/24/1990"_s << QDate(1990, 12, 24);
        QTest::newRow("no leap year") << u"de_DE"_s << u"29.02.2001"_s << QDate();
        QTest::newRow("half typed") << u"ru_RU"_s << u"17.05"_s << QDate();
        // An empty field means no birthday and is accepted; only non-empty text that is no valid
        // date is refused.
        QTest::newRow("empty") << u"ru_RU"_s << QString() << QDate();
    }

    void typedBirthdayIsTheDateTyped()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QDate, birthday);
        TdlgEditIdentity dialog(mCalendar, 0);
        dialog.Fill(person(psFemale, {}, {}), mPersons, true);
        dialog.deBirthday->setLocale(QLocale(locale));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.deBirthday->setFocus();
        // Select all then Delete clears the birthday Fill put in, so only the typed text is
        // parsed.
        dialog.deBirthday->selectAll();
        QTest::keyClick(dialog.deBirthday, Qt::Key_Delete);
        QTest::keyClicks(dialog.deBirthday, typed);
        QueueDialogAnswer("OK"_ba);
        dialog.btnOK->click();
        // Refused exactly when no date is expected and something was typed.
        const bool refused = !birthday.isValid() && !typed.isEmpty();
        if (refused) {
            // Refused with a message naming the text; the field keeps it for a correction.
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QCOMPARE(AnsweredDialogs().size(), 1);
            QCOMPARE(AnsweredDialogs().first().Text, dialog.deBirthday->invalidMessage());
            QVERIFY(AnsweredDialogs().first().Text.contains(typed));
            QCOMPARE(dialog.focusWidget(), dialog.deBirthday);
            QCOMPARE(dialog.deBirthday->text(), typed);
            return;
        }
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(AnsweredDialogs().isEmpty());
        TIdentity written;
        dialog.WriteTo(written);
        // Accepted text writes the date's DateTime value, and the empty case writes 0.0.
        QCOMPARE(written.Birthday, birthday.isValid() ? DateTime::FromQDate(birthday) : 0.0);
    }

    // "Year unknown": day and month alone are typed, "OK" gives the marked person; what is no day
    // of any year is refused with a message that asks for day and month.
    void yearUnknownTakesDayAndMonth_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("birthday"); // null: refused
        // Day and month are stored in kYearUnknownYear; the German trailing dot is optional.
        QTest::newRow("German") << u"de_DE"_s << u"17.05"_s << QDate(kYearUnknownYear, 5, 17);
        QTest::newRow("German with the closing dot") << u"de_DE"_s << u"17.05."_s << QDate(kYearUnknownYear, 5, 17);
        QTest::newRow("US order") << u"en_US"_s << u"5/17"_s << QDate(kYearUnknownYear, 5, 17);
        QTest::newRow("year first") << u"sv_SE"_s << u"05-17"_s << QDate(kYearUnknownYear, 5, 17);
        // 29 February is accepted without a year, so kYearUnknownYear must allow it.
        QTest::newRow("29 February") << u"ru_RU"_s << u"29.02"_s << QDate(kYearUnknownYear, 2, 29);
        // 30 February exists in no year and is refused.
        QTest::newRow("no such day") << u"de_DE"_s << u"30.02"_s << QDate();
    }

    void yearUnknownTakesDayAndMonth()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QDate, birthday);
        TdlgEditIdentity dialog(mCalendar, 0);
        dialog.Fill(TIdentity(), mPersons, false);
        dialog.deBirthday->setLocale(QLocale(locale));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.editName->setText(u"Eva"_s);
        QVERIFY(!dialog.cbYearUnknown->isChecked());
        // A real mouse click on the box, as a user would give it.
        QTest::mouseClick(dialog.cbYearUnknown, Qt::LeftButton);
        QVERIFY(dialog.cbYearUnknown->isChecked());
        // The field asks for day and month: its example has no year.
        const QString example = QLocale(locale).toString(QDate(1990, 12, 31), dialog.deBirthday->displayFormat());
        QVERIFY2(!example.contains(u"1990"_s) && !example.contains(u"90"_s), qPrintable(example));
        // The placeholder is msgDateNotSet filled with that example.
        QCOMPARE(dialog.deBirthday->placeholderText(), FormatMessage(LoadMessage("msgDateNotSet"_ba), {example}));
        dialog.deBirthday->setFocus();
        QTest::keyClicks(dialog.deBirthday, typed);
        QueueDialogAnswer("OK"_ba);
        dialog.btnOK->click();
        if (!birthday.isValid()) {
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QCOMPARE(AnsweredDialogs().size(), 1);
            // The refusal names both the typed text and the example.
            QCOMPARE(AnsweredDialogs().first().Text,
                     FormatMessage(LoadMessage("msgInvalidDayMonth"_ba), {typed, example}));
            QCOMPARE(dialog.focusWidget(), dialog.deBirthday);
            return;
        }
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(AnsweredDialogs().isEmpty());
        TIdentity written;
        dialog.WriteTo(written);
        // WriteTo marks the person as year-unknown and stores the date in kYearUnknownYear.
        QVERIFY(written.yearUnknown());
        QCOMPARE(DateTime::ToQDate(written.Birthday), birthday);
        // Saved and read back, the person opens the same way.
        TIdentity loaded;
        // A round trip through save and load must keep the year-unknown mark.
        TestSupport::loadInto(loaded, TestSupport::saved(written));
        QVERIFY(loaded.yearUnknown());
        TdlgEditIdentity again(mCalendar, 0);
        // The locale is set before Fill here, so the text Fill writes already uses it.
        again.deBirthday->setLocale(QLocale(locale));
        again.Fill(loaded, mPersons, true);
        QVERIFY(again.cbYearUnknown->isChecked());
        QCOMPARE(again.deBirthday->date(), birthday);
        QCOMPARE(again.deBirthday->text(), QLocale(locale).toString(birthday, again.deBirthday->displayFormat()));
    }

    // Unchecked again, the field keeps day and month and wants the year: "OK" refuses until it
    // is typed, then the person is an ordinary one with a whole birthday.
    void uncheckingYearUnknownAsksForTheYear()
    {
        TIdentity eva = person(psFemale, {}, {});
        // A person with day and month only, built the way a loaded year-unknown person would be.
        eva.Birthday = YearUnknownBirthday(5, 17);
        eva.setYearUnknown(true);
        TdlgEditIdentity dialog(mCalendar, 0);
        dialog.deBirthday->setLocale(QLocale(u"de_DE"_s));
        dialog.Fill(eva, mPersons, true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.cbYearUnknown->isChecked());
        // The German field shows "17.05" while the year is unknown.
        QCOMPARE(dialog.deBirthday->text(), u"17.05"_s);
        QTest::mouseClick(dialog.cbYearUnknown, Qt::LeftButton);
        QVERIFY(!dialog.cbYearUnknown->isChecked());
        // Unchecking adds the dot that precedes the year; the cursor at 6 is the end of "17.05.",
        // where the year goes.
        QCOMPARE(dialog.deBirthday->text(), u"17.05."_s);
        QCOMPARE(dialog.focusWidget(), dialog.deBirthday);
        QCOMPARE(dialog.deBirthday->cursorPosition(), 6);
        QueueDialogAnswer("OK"_ba);
        dialog.btnOK->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(AnsweredDialogs().size(), 1);
        QCOMPARE(AnsweredDialogs().first().Text,
                 FormatMessage(LoadMessage("msgInvalidDate"_ba), {u"17.05."_s, u"31.12.1990"_s}));
        // Puts the cursor back at the end after the refusal so the year is appended there.
        dialog.deBirthday->setCursorPosition(6);
        QTest::keyClicks(dialog.deBirthday, u"1990"_s);
        dialog.btnOK->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        TIdentity written;
        dialog.WriteTo(written);
        QVERIFY(!written.yearUnknown());
        QCOMPARE(DateTime::ToQDate(written.Birthday), QDate(1990, 5, 17));
        // An ordinary birthday is saved without the year-unknown key.
        QVERIFY(!TestSupport::saved(written).contains(kBirthYearUnknownKey));
    }

    void okRefusals_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("focused");
        // The empty name is refused and focus moves to editName.
        QTest::newRow("empty name") << 1252 << QString() << u"a@b.cc"_s << LoadMessage("msgEmptyUserName"_ba)
                                    << u"editName"_s;
        // "ü" exists in code page 1252, so this address is accepted.
        QTest::newRow("address the code page holds") << 1252 << u"Anna"_s << u"jürgen@müller.de"_s << QString()
                                                     << QString();
        // Code page 1251 has no "ü"; the message's %s lists it once, although it occurs twice.
        QTest::newRow("address outside the code page")
            << 1251 << u"Anna"_s << u"jürgen@müller.de"_s
            << LoadMessage("msgEmailOutsideCodePage"_ba).replace(u"%s"_s, u"ü"_s) << u"editEmail"_s;
        QTest::newRow("Cyrillic address, Western code page")
            << 1252 << u"Anna"_s << u"анна@пример.рф"_s
            << LoadMessage("msgEmailOutsideCodePage"_ba).replace(u"%s"_s, u"анпримеф"_s) << u"editEmail"_s;
    }

    void okRefusals()
    {
        QFETCH(int, codePage);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        // Set per row; cleanup restores 1252 afterwards.
        QVERIFY(CodePage::setAnsiCodePage(codePage));
        TdlgEditIdentity dialog(mCalendar, 0);
        dialog.Fill(TIdentity(), mPersons, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The test starts on the holiday page so a refusal must bring the General page back.
        dialog.pcMain->setCurrentWidget(dialog.tsHolidays);
        dialog.editName->setText(name);
        dialog.editEmail->setText(email);
        QueueDialogAnswer("OK"_ba);
        dialog.btnOK->click();
        if (message.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(AnsweredDialogs().isEmpty());
            TIdentity written;
            dialog.WriteTo(written);
            // The written Email is in the ANSI code page; converted back it must equal the typed
            // text.
            QCOMPARE(CodePage::wideFromAnsi(written.Email), email);
            return;
        }
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.isVisible());
        QCOMPARE(AnsweredDialogs().size(), 1);
        QCOMPARE(AnsweredDialogs().first().Text, message);
        // Refusals are error dialogs, not plain messages.
        QCOMPARE(AnsweredDialogs().first().Kind, int(dkError));
        QCOMPARE(dialog.pcMain->currentWidget(), dialog.tsGeneral);
        QCOMPARE(dialog.focusWidget()->objectName(), focused);
    }

    void ctrlEnterIsOk()
    {
        TdlgEditIdentity dialog(mCalendar, 0);
        dialog.Fill(TIdentity(), mPersons, false);
        dialog.show();
        dialog.editName->setText(u"Boris"_s);
        // Ctrl+Return in a field other than the name acts as "OK".
        QTest::keyClick(dialog.editEmail, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void everyControlHasAName()
    {
        TdlgEditIdentity dialog(mCalendar, 0);
        dialog.Fill(TIdentity(), mPersons, false);
        dialog.show();
        // Each listed control needs an accessible name; a failure prints the control's object
        // name.
        for (QWidget* widget : std::initializer_list<QWidget*>{dialog.editName, dialog.deBirthday, dialog.cbSex,
                                                               dialog.editEmail, dialog.cbGroups, dialog.vtHolidays,
                                                               dialog.cbCountries, dialog.cbCategories,
                                                               dialog.editFilterName})
            QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
        // Tab runs down the General page; the first activation selects the name.
        QCOMPARE(dialog.focusWidget(), dialog.editName);
        QStringList order;
        QWidget* widget = dialog.editName;
        // Five tab stops after the name.
        for (int i = 0; i < 5; ++i) {
            do
                widget = widget->nextInFocusChain();
            // Skips widgets without tab focus, invisible ones, and line edits whose parent is not
            // the General page, so edits set inside other controls are not counted.
            while (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(&dialog) ||
                   (qobject_cast<QLineEdit*>(widget) && widget->parentWidget() != dialog.tsGeneral));
            order.append(widget->objectName());
        }
        QCOMPARE(order, (QStringList{u"deBirthday"_s, u"cbYearUnknown"_s, u"cbSex"_s, u"editEmail"_s, u"cbGroups"_s}));
    }

    void everyTextHasAnObjectName()
    {
        // The interface language finds the texts by the names of their controls.
        TdlgEditIdentity dialog(mCalendar, 0);
        // Labels and buttons with text need an object name, since the interface language looks
        // texts up by control name.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (!label->text().isEmpty()) QVERIFY2(!label->objectName().isEmpty(), qPrintable(label->text()));
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            if (!button->text().isEmpty()) QVERIFY2(!button->objectName().isEmpty(), qPrintable(button->text()));
    }

    void editorOnTheProjectsList()
    {
        QTemporaryDir folder;
        TProjectOptions options;
        options.StartTimer = false;
        // Both project paths point into the temporary folder, which is removed when the test ends;
        // StartTimer is off.
        TProject project(TProjectPaths::InFolders(folder.path(), folder.path()), options);
        fillCalendar(project.Holidays);
        int changes = 0;
        // Counts only leChanged events; returning eaContinue lets the event go on to other
        // subscribers.
        project.Persons.Subscribe(this, [&changes](TNamedObject*, int event) {
            if (event == leChanged) ++changes;
            return quint8(eaContinue);
        });

        // The hook replaces user interaction: it fills the dialog and calls TryAccept, which runs
        // the same checks as "OK".
        SetIdentityEditorHook([](TdlgEditIdentity& dialog) {
            dialog.editName->setText(u"Carla"_s);
            dialog.cbSex->setCurrentIndex(psFemale);
            dialog.holidayModel()->SetChecked(rWomen, true);
            dialog.TryAccept();
        });
        // A null person asks EditIdentity for a new one; true means it was accepted and added.
        QVERIFY(EditIdentity(nullptr, project, nullptr));
        QCOMPARE(project.Persons.Count(), 1);
        TIdentity* added = project.Persons.Item(0);
        QCOMPARE(added->DisplayName, u"Carla"_s);
        QCOMPARE(added->Holidays, "11=+\r\n"_ba);
        // The added person gets a non-empty Name, set outside the dialog.
        QVERIFY(!added->Name.isEmpty());

        // "Cancel" and a refused "OK" change nothing.
        SetIdentityEditorHook([](TdlgEditIdentity& dialog) {
            dialog.editName->setText(u"Carla M."_s);
            dialog.reject();
        });
        // Cancelling returns false and leaves the person alone.
        QVERIFY(!EditIdentity(nullptr, project, added));
        // Answers the empty-name refusal raised by the next hook.
        QueueDialogAnswer("OK"_ba);
        SetIdentityEditorHook([](TdlgEditIdentity& dialog) {
            dialog.editName->clear();
            dialog.TryAccept();
        });
        QVERIFY(!EditIdentity(nullptr, project, added));
        QCOMPARE(added->DisplayName, u"Carla"_s);
        // Still 0 here: adding Carla, cancelling and the refusal raised no leChanged.
        QCOMPARE(changes, 0);

        SetIdentityEditorHook([](TdlgEditIdentity& dialog) {
            dialog.editName->setText(u"Carla M."_s);
            dialog.TryAccept();
        });
        QVERIFY(EditIdentity(nullptr, project, added));
        QCOMPARE(added->DisplayName, u"Carla M."_s);
        // Editing the name leaves the chosen holidays as they were.
        QCOMPARE(added->Holidays, "11=+\r\n"_ba);
        QCOMPARE(changes, 1);

        // A failing editor shows nothing and changes nothing; the failure goes to the log.
        logged.clear();
        // The previous writer is kept so it can be restored after the failing calls.
        const TLogWriter previous = CurrentLogWriter();
        SetLogWriter(&recordLog);
        SetIdentityEditorHook([](TdlgEditIdentity& dialog) {
            dialog.editName->setText(u"Broken"_s);
            dialog.TryAccept();
            // Throwing after TryAccept shows that even an accepted dialog's name is not stored
            // when the editor fails.
            throw std::runtime_error("the dialog broke");
        });
        QVERIFY(!EditIdentity(nullptr, project, added));
        // Fails for an existing person and for a new one; neither changes the list.
        QVERIFY(!EditIdentity(nullptr, project, nullptr));
        SetLogWriter(previous);
        QCOMPARE(added->DisplayName, u"Carla M."_s);
        QCOMPARE(project.Persons.Count(), 1);
        QCOMPARE(changes, 1);
        // One log line per failing call.
        QCOMPARE(logged.size(), 2);
        QVERIFY(logged.first().contains(u"the dialog broke"_s));
        // The subscriber captures the local counter and this test object, so it is removed before
        // they go away.
        project.Persons.ClearSubscribers();
    }
};

// The Q_OBJECT class lives in this .cpp file, so its moc output is included here.
QTEST_MAIN(TestPersonEditor)
#include "testPersonEditor.moc"
