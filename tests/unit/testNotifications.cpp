// Notification content: the texts of reminders and holiday participants, the action specs, the
// remind-later menu and what it hides, the text builders and the message lookup.

#include "app/unitMessages.h"
#include "app/unitNotifications.h"
#include "app/unitScheduler.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Parses a test timestamp with the same DateTime::TryParse the program uses. A bad literal stops
// the whole run through qFatal instead of failing one row, so a typo in test data cannot quietly
// become time zero.
TDateTime at(const QString& text)
{
    TDateTime value = 0;
    if (!DateTime::TryParse(text, value)) qFatal("bad test time %s", qPrintable(text));
    return value;
}

// The codes DefaultDelayMenu offers when nothing is hidden, in the order OfferedCodes reports
// them. The delay-menu rows compare against this list minus the hidden codes, so a new menu item
// must also be added here, in its position.
const QList<qint32> kAllCodes{100, 110, 130, 160, 170, 180, 220, 240, 260, 280, 320, 340, 360, 380, 500, 800};

// Takes the list by value, so the caller's list is left unchanged. removeAll drops every
// occurrence of each hidden code, and a code that is not present is ignored. For example,
// without(kAllCodes, {170, 180}) leaves 14 of the 16 codes, in their original order.
QList<qint32> without(QList<qint32> codes, const QList<qint32>& hidden)
{
    for (qint32 code : hidden)
        codes.removeAll(code);
    return codes;
}

} // namespace

class TestNotifications : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function. It removes any message lookup a test installed, so the tests
    // after it see the built-in English texts even if that test failed before its own reset.
    void cleanup();

    void dayWord_data();
    void dayWord();
    void personCountText_data();
    void personCountText();
    void weekdayName_data();
    void weekdayName();
    void installedLookupAnswersFirst();

    void actionSpec_data();
    void actionSpec();
    void defaultDelayMenuLayout();
    void delayMenuHidesByHourAndKind_data();
    void delayMenuHidesByHourAndKind();
    void preparingShowsHiddenItemsAgain();

    void reminderNotification();
    void reminderNotificationWithoutMenu();
    void holidayNotification_data();
    void holidayNotification();
};

void TestNotifications::cleanup()
{
    SetMessageLookup({});
}

// Offsets from -2 to 2 have their own words. Further offsets use a count, and the singular "day"
// follows when the last digit is 1. So 11, 21 and -31 read "day", while 3, 10 and 30 read "days".
void TestNotifications::dayWord_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << 0 << u"Today"_s;
    QTest::newRow("1") << 1 << u"Tomorrow"_s;
    QTest::newRow("2") << 2 << u"The day after tomorrow"_s;
    QTest::newRow("-1") << -1 << u"Yesterday"_s;
    QTest::newRow("-2") << -2 << u"The day before yesterday"_s;
    QTest::newRow("3") << 3 << u"In 3 days"_s;
    QTest::newRow("5") << 5 << u"In 5 days"_s;
    QTest::newRow("11 ends in 1") << 11 << u"In 11 day"_s;
    QTest::newRow("21 ends in 1") << 21 << u"In 21 day"_s;
    QTest::newRow("30") << 30 << u"In 30 days"_s;
    QTest::newRow("-3") << -3 << u"3 days ago"_s;
    QTest::newRow("-31") << -31 << u"31 day ago"_s;
    QTest::newRow("-10") << -10 << u"10 days ago"_s;
}

void TestNotifications::dayWord()
{
    QFETCH(int, days);
    QFETCH(QString, expected);
    QCOMPARE(DayWord(days), expected);
}

// A zero or negative count gives an empty string. 21 stays plural here, so this text does not
// follow the last-digit rule of the day word.
void TestNotifications::personCountText_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("-1") << -1 << QString();
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("1") << 1 << u"1 person"_s;
    QTest::newRow("2") << 2 << u"2 persons"_s;
    QTest::newRow("21") << 21 << u"21 persons"_s;
}

void TestNotifications::personCountText()
{
    QFETCH(int, count);
    QFETCH(QString, expected);
    QCOMPARE(PersonCountText(count), expected);
}

// Days run from 1 for Monday to 7 for Sunday. Both neighbours outside that range, 0 and 8, give an
// empty string.
void TestNotifications::weekdayName_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("1") << 1 << u"Monday"_s;
    QTest::newRow("3") << 3 << u"Wednesday"_s;
    QTest::newRow("6") << 6 << u"Saturday"_s;
    QTest::newRow("7") << 7 << u"Sunday"_s;
    QTest::newRow("8") << 8 << QString();
}

void TestNotifications::weekdayName()
{
    QFETCH(int, day);
    QFETCH(QString, expected);
    QCOMPARE(WeekdayName(day), expected);
}

void TestNotifications::installedLookupAnswersFirst()
{
    // The installed lookup is asked before the built-in texts. When it answers with an empty
    // string, the built-in text for that key is used instead.
    SetMessageLookup([](const QByteArray& key) {
        if (key == "msgToday") return u"Heute"_s;
        if (key == "msgDaysIn")
            return u"In %2"_s; // a translation holding a placeholder must not be filled again
        return QString();
    });
    QCOMPARE(DayWord(0), u"Heute"_s);
    QCOMPARE(DayWord(1), u"Tomorrow"_s); // falls back to the built-in text
    // The translated text is used as it is: 4 is not put in place of %2, and the count with its
    // plural word follows after a blank.
    QCOMPARE(DayWord(4), u"In %2 4 days"_s);
    // With a lookup installed, an unknown key still comes back as an empty string from
    // LoadMessage.
    QCOMPARE(LoadMessage("noSuchKey"_ba), QString());
    // The test resets the lookup itself, so the next check shows that removing the lookup brings
    // back the built-in text.
    SetMessageLookup({});
    QCOMPARE(DayWord(0), u"Today"_s);
}

// A spec reads as code, image index and hint, separated by "|". The first three rows parse the
// program's own message texts, so they check both the stored strings and the parser. Fields that
// are not numbers become -1, a lone number fills only Code, and an empty text gives -1, -1 and an
// empty hint.
void TestNotifications::actionSpec_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("code");
    QTest::addColumn<qint32>("image");
    QTest::addColumn<QString>("hint");
    QTest::newRow("complete") << LoadMessage("msgActionComplete"_ba) << 2 << 34 << u"OK"_s;
    QTest::newRow("menu") << LoadMessage("msgActionMenu"_ba) << 1 << 36 << u"Remind later..."_s;
    QTest::newRow("congratulate") << LoadMessage("msgActionHolCongrat"_ba) << 8 << 18 << u"Congratulate..."_s;
    QTest::newRow("not numbers") << u"x|y|Hint"_s << -1 << -1 << u"Hint"_s;
    QTest::newRow("missing fields") << u"5"_s << 5 << -1 << QString();
    QTest::newRow("empty") << QString() << -1 << -1 << QString();
}

void TestNotifications::actionSpec()
{
    QFETCH(QString, text);
    QFETCH(qint32, code);
    QFETCH(qint32, image);
    QFETCH(QString, hint);
    const TActionSpec action = TActionSpec::Parse(text);
    QCOMPARE(action.Code, code);
    QCOMPARE(action.ImageIndex, image);
    QCOMPARE(action.Hint, hint);
}

void TestNotifications::defaultDelayMenuLayout()
{
    // The menu has ten top-level items but offers sixteen codes. The Tomorrow item alone holds
    // four sub-items, and a separator follows the first of them.
    const TDelayMenu menu = DefaultDelayMenu();
    QCOMPARE(menu.Items.size(), 10);
    QCOMPARE(menu.OfferedCodes(), kAllCodes);
    const TDelayMenuItem* tomorrow = menu.FindByTag(dcTomorrow);
    QVERIFY(tomorrow);
    QCOMPARE(tomorrow->Name, "mnDelayTomorrow"_ba);
    QCOMPARE(tomorrow->Caption, u"Tomorrow"_s);
    QCOMPARE(tomorrow->Items.size(), 4);
    QVERIFY(tomorrow->Items.at(0).SeparatorAfter);
    QCOMPARE(tomorrow->Items.at(0).Caption, u"Same time"_s);
    QCOMPARE(menu.FindByTag(dcAfterTomorrowMorning)->Caption, u"In the morning"_s);
    QCOMPARE(menu.FindByTag(dc10Minutes)->Caption, u"In 10 minutes"_s);
    QCOMPARE(menu.FindByTag(dcMonth)->Name, "mnDelayMonth"_ba);
    // An unknown tag gives a null pointer, which the test checks instead of dereferencing.
    QVERIFY(!menu.FindByTag(999));
}

// Code 170 disappears at exactly 14:00:00, and 13:59:59 still offers everything. Code 180 also
// goes at 16:00. A yearly reminder at 15:00 loses the same code as a one-time reminder at 14:00.
// Daily and days-of-week reminders hide ten codes even in the morning, and by 17:00 a daily
// reminder keeps only four. A monthly reminder hides only 800.
void TestNotifications::delayMenuHidesByHourAndKind_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<qint32>("kind");
    QTest::addColumn<QList<qint32>>("offered");
    const QList<qint32> dailyHidden{220, 240, 260, 280, 320, 340, 360, 380, 500, 800};
    QTest::newRow("13:59 once") << u"2024-03-06 13:59:59"_s << qint32(rkOnce) << kAllCodes;
    QTest::newRow("14:00 once") << u"2024-03-06 14:00:00"_s << qint32(rkOnce) << without(kAllCodes, {170});
    QTest::newRow("15:00 yearly") << u"2024-03-06 15:00:00"_s << qint32(rkYearly)
                                  << without(kAllCodes, {170});
    QTest::newRow("16:00 once") << u"2024-03-06 16:00:00"_s << qint32(rkOnce)
                                << without(kAllCodes, {170, 180});
    QTest::newRow("09:00 daily") << u"2024-03-06 09:00:00"_s << qint32(rkDaily)
                                 << without(kAllCodes, dailyHidden);
    QTest::newRow("09:00 weekdays") << u"2024-03-06 09:00:00"_s << qint32(rkDaysOfWeek)
                                    << without(kAllCodes, dailyHidden);
    QTest::newRow("17:00 daily") << u"2024-03-06 17:00:00"_s << qint32(rkDaily)
                                 << QList<qint32>{100, 110, 130, 160};
    QTest::newRow("09:00 monthly") << u"2024-03-06 09:00:00"_s << qint32(rkMonthly)
                                   << without(kAllCodes, {800});
}

void TestNotifications::delayMenuHidesByHourAndKind()
{
    QFETCH(QString, now);
    QFETCH(qint32, kind);
    QFETCH(QList<qint32>, offered);
    // Each row starts from a fresh default menu, so what one row hides cannot carry over into the
    // next.
    TDelayMenu menu = DefaultDelayMenu();
    PrepareDelayMenu(menu, at(now), kind);
    QCOMPARE(menu.OfferedCodes(), offered);
}

// The 17:00 daily pass hides most items. Preparing the same menu again for a morning one-time
// reminder must bring back all sixteen codes. This shows that PrepareDelayMenu resets visibility
// before it hides, instead of only adding more hidden items.
void TestNotifications::preparingShowsHiddenItemsAgain()
{
    TDelayMenu menu = DefaultDelayMenu();
    PrepareDelayMenu(menu, at(u"2024-03-06 17:00:00"_s), rkDaily);
    QVERIFY(!menu.IsOffered(dcTomorrowMorning));
    // A hidden parent hides its sub-items, though they themselves stay marked visible.
    QVERIFY(menu.FindByTag(dcTomorrowMorning)->Visible);
    PrepareDelayMenu(menu, at(u"2024-03-06 09:00:00"_s), rkOnce);
    QCOMPARE(menu.OfferedCodes(), kAllCodes);
}

// The monthly kind at 15:00 combines two rules seen above: 170 goes because of the hour and 800
// because of the kind. The text is placed into the HTML without escaping, so the markup, the
// ampersand and %1 pass through as they are. Actions has five slots, and the unused ones stay
// empty. CloseCode 2 matches the code of the OK action.
void TestNotifications::reminderNotification()
{
    TReminder reminder;
    reminder.ID = 42;
    reminder.Kind = rkMonthly;
    reminder.Text = u"Pay <b>rent</b> & %1"_s;
    // The pop-up is given the sound file in full, whatever the code page holds.
    reminder.setSoundText(u"1|3|10|/home/olga/Музыка/звонок.wav"_s);
    const TDelayMenu menu = DefaultDelayMenu();
    const TNotification n = ReminderNotification(reminder, &menu, at(u"2024-03-06 15:00:00"_s));
    QCOMPARE(n.SourceId, 42);
    QCOMPARE(n.Caption, u"Reminder"_s);
    QCOMPARE(n.Actions,
             (std::array<QString, 5>{u"2|34|OK"_s, u"3|35|Edit..."_s, u"5|6|Remove..."_s, {}, {}}));
    QCOMPARE(n.MenuAction, u"1|36|Remind later..."_s);
    QVERIFY(n.Menu.has_value());
    QCOMPARE(n.Menu->OfferedCodes(), without(kAllCodes, {170, 800}));
    QCOMPARE(n.Sound, u"1|3|10|/home/olga/Музыка/звонок.wav"_s);
    QCOMPARE(n.CloseCode, 2);
    QCOMPARE(n.Html, u"<font size=+1>Pay <b>rent</b> & %1</font>"_s);
    // The menu handed in is a template; the notification prepares its own copy.
    QCOMPARE(menu.OfferedCodes(), kAllCodes);
}

// A default reminder with no menu template gets no menu, yet the remind-later action is still
// given.
void TestNotifications::reminderNotificationWithoutMenu()
{
    TReminder reminder;
    const TNotification n = ReminderNotification(reminder, nullptr, at(u"2024-03-06 15:00:00"_s));
    QVERIFY(!n.Menu.has_value());
    QCOMPARE(n.MenuAction, u"1|36|Remind later..."_s);
}

// The rows put now a few days before the holiday, one second before its day, at its start and on
// the following morning. The day word counts calendar days, not elapsed hours: one second before
// still reads Tomorrow. From the holiday day on, Congratulate appears before OK.
void TestNotifications::holidayNotification_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("dayWord");
    QTest::addColumn<QStringList>("actions");
    const QString ok = u"7|34|OK"_s;
    const QString congratulate = u"8|18|Congratulate..."_s;
    QTest::newRow("three days before") << u"2024-03-05 00:00:00"_s << u"In 3 days"_s << QStringList{ok};
    QTest::newRow("the day before") << u"2024-03-07 23:59:59"_s << u"Tomorrow"_s << QStringList{ok};
    QTest::newRow("on the day") << u"2024-03-08 00:00:00"_s << u"Today"_s << QStringList{congratulate, ok};
    QTest::newRow("a day late") << u"2024-03-09 10:00:00"_s << u"Yesterday"_s
                                << QStringList{congratulate, ok};
}

void TestNotifications::holidayNotification()
{
    QFETCH(QString, now);
    QFETCH(QString, dayWord);
    QFETCH(QStringList, actions);
    THoliminder participant;
    participant.ID = 7;
    participant.Title = u"Women's Day"_s;
    participant.Date = at(u"2024-03-08 00:00:00"_s);
    participant.Names = u"Ann, Zoë"_s;
    const TNotification n = HolidayNotification(participant, at(now));
    QCOMPARE(n.SourceId, 7);
    QCOMPARE(n.Caption, u"Holiday reminder"_s);
    QCOMPARE(n.CloseCode, 7);
    QVERIFY(!n.Menu.has_value());
    QVERIFY(n.Sound.isEmpty());
    // Empty slots are dropped, so the list keeps the order of the shown buttons. The check on the
    // next slot then requires those buttons to sit at the front.
    QStringList shownActions;
    for (const QString& action : n.Actions) {
        if (!action.isEmpty()) shownActions.append(action);
    }
    QCOMPARE(shownActions, actions);
    QCOMPARE(n.Actions[actions.size()], QString()); // no gap before the shown buttons
    QCOMPARE(n.Html,
             u"<font size=2><center>"_s + dayWord +
                 u":</center></font><font size=3><center><b>Women's Day</b></center></font><br>"
                 u"<font size=2><center>Don't forget to congratulate:</center><font><font size=2><center>"
                 u"<b>Ann, Zoë</b></center></font>"_s);
}

// QTEST_GUILESS_MAIN starts a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestNotifications)
#include "testNotifications.moc"
