// The contacts list's group filter language and the group changes of the "Groups" menus.

#include "model/unitGroupFilter.h"
#include "support/testSupport.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Each *_data slot fills a table of rows, and Qt Test runs the slot of the same name once per row;
// that slot reads the columns back with QFETCH in their declared types.
class TestGroupFilter : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a filter text with a person's comma-separated groups and says whether that
    // person stays visible. A filter name counts only when it equals a whole group name, ignoring
    // case and surrounding blanks.
    void filterLanguage_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("groups");
        QTest::addColumn<bool>("shown");
        QTest::newRow("empty filter shows everybody") << QString() << u"work"_s << true;
        QTest::newRow("blanks and commas only") << u" , ,"_s << u""_s << true;
        QTest::newRow("one required group") << u"family"_s << u"family,work"_s << true;
        QTest::newRow("required group missing") << u"family"_s << u"work"_s << false;
        QTest::newRow("case and blanks do not matter") << u"Family"_s << u"friends, family"_s << true;
        QTest::newRow("both required") << u"family, friends"_s << u"friends,family"_s << true;
        QTest::newRow("one of two required missing") << u"family, friends"_s << u"family"_s << false;
        QTest::newRow("required and excluded") << u"family, -work"_s << u"family"_s << true;
        QTest::newRow("excluded present") << u"family, -work"_s << u"family, Work"_s << false;
        // A filter made only of exclusions still shows a person with no groups. A filter that
        // requires a name hides such a person, as the row "no groups, one required" expects.
        QTest::newRow("exclusion alone keeps persons without groups") << u"-work"_s << QString() << true;
        QTest::newRow("exclusion alone hides the group") << u"-work"_s << u"WORK"_s << false;
        // The minus excludes only when it touches the name, so with "- work" the person in group
        // "work" is still shown.
        QTest::newRow("a blank after the minus never excludes") << u"- work"_s << u"work"_s << true;
        QTest::newRow("whole names, not parts") << u"fam"_s << u"family"_s << false;
        QTest::newRow("no groups, one required") << u"family"_s << QString() << false;
        // Case is folded beyond ASCII, so "ÄRZTE" matches "ärzte".
        QTest::newRow("Unicode lower case") << u"ÄRZTE"_s << u"ärzte"_s << true;
    }

    void filterLanguage()
    {
        QFETCH(QString, filter);
        QFETCH(QString, groups);
        QFETCH(bool, shown);
        // The filter is parsed first, and the parsed form is then matched against the row's raw
        // group text.
        QCOMPARE(GroupFilterMatches(ParseGroupFilter(filter), groups), shown);
    }

    // Results are joined by commas with no blanks and sorted without regard to case, and each name
    // appears once. Comparing the given group with those already present also ignores case.
    void groupChanges_data()
    {
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("add");
        QTest::addColumn<QString>("result");
        QTest::newRow("the spelling already present wins") << u"family, work"_s << u"Work"_s << true << u"family,work"_s;
        QTest::newRow("added and sorted without case") << u"work, Family"_s << u"choir"_s << true
                                                       << u"choir,Family,work"_s;
        QTest::newRow("added to none") << QString() << u"friends"_s << true << u"friends"_s;
        // Duplicates that differ only in case collapse to the first spelling, so "a,A, b,a" plus
        // "c" gives "a,b,c".
        QTest::newRow("duplicates dropped") << u"a,A, b,a"_s << u"c"_s << true << u"a,b,c"_s;
        QTest::newRow("removed without case") << u"family, Work"_s << u"work"_s << false << u"family"_s;
        QTest::newRow("removing a group not there") << u"family"_s << u"work"_s << false << u"family"_s;
        // Removing the only group yields a null string, not a lone comma or blank.
        QTest::newRow("removing the last") << u"work"_s << u"work"_s << false << QString();
    }

    void groupChanges()
    {
        QFETCH(QString, groups);
        QFETCH(QString, group);
        QFETCH(bool, add);
        QFETCH(QString, result);
        // The add column picks which of the two changes runs on the same input.
        QCOMPARE(add ? GroupsWithAdded(groups, group) : GroupsWithRemoved(groups, group), result);
    }

    // The result lists each character of the name that the given code page cannot hold, once each,
    // in order of first appearance; it is empty when all characters fit. "ЖЖ-ж" gives "Жж" because
    // upper and lower case count as distinct characters.
    void charactersOutsideCodePage_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("outside");
        QTest::newRow("Latin in 1252") << 1252 << u"Fußball"_s << QString();
        QTest::newRow("Cyrillic in 1252") << 1252 << u"Друзья ok"_s << u"Друзья"_s;
        QTest::newRow("each character once") << 1252 << u"ЖЖ-ж"_s << u"Жж"_s;
        QTest::newRow("Cyrillic in 1251") << 1251 << u"Друзья"_s << QString();
        // A character outside the Basic Multilingual Plane is reported whole, with both UTF-16
        // halves together, not as two separate units.
        QTest::newRow("emoji is one character") << 1252 << u"x\U0001F600"_s << u"\U0001F600"_s;
    }

    void charactersOutsideCodePage()
    {
        QFETCH(int, codePage);
        QFETCH(QString, name);
        QFETCH(QString, outside);
        // The check runs against the code page the row names, which is set through this scope
        // object rather than taken from the machine's own setting.
        TestSupport::CodePageScope scope(codePage);
        QCOMPARE(CharactersOutsideCodePage(name), outside);
    }
};

QTEST_GUILESS_MAIN(TestGroupFilter)
#include "testGroupFilter.moc"
