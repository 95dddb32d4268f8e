// What a due reminder does besides notifying: the launch through the shell (recorded, never run)
// and the e-mail queued for the reminder-mail sender, with the address check.

#include "app/unitReminderActions.h"
#include "data/unitCRC32.h"
#include "platform/platformCodePage.h"
#include "platform/platformRandom.h"
#include "platform/platformShell.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Collects every target the shell is asked to open; init() empties it before each test function,
// so each case only sees its own launches.
QStringList opened;

// Installed with Shell::setOpenFunction in initTestCase, so a due reminder's launch only appends
// the target here; returning true reports the open as successful.
bool recordOpen(const QString& target)
{
    opened.append(target);
    return true;
}

// Builds reminder options from CRLF-separated key=value text, the same form the test rows use.
TStringList optionsOf(const QByteArray& text)
{
    TStringList options;
    options.SetText(text);
    return options;
}

} // namespace

class TestReminderActions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void emailCheck_data();
    void emailCheck();
    void launch_data();
    void launch();
    void queuedMail();
    void mailNeedsFlagAndValidRecipient_data();
    void mailNeedsFlagAndValidRecipient();
    void emptySenderStillQueues();
};

void TestReminderActions::initTestCase()
{
    // The "address in the code page" launch row expects the escaped byte to turn into é, which
    // holds only under this code page.
    QVERIFY(CodePage::setAnsiCodePage(1252));
    Shell::setOpenFunction(&recordOpen);
    // Fixes the clock at 2024-03-15 09:00; the date part of the queued mail's name is taken from
    // this moment.
    Clock::setNow(DateTime::EncodeDate(2024, 3, 15) + DateTime::EncodeTime(9, 0, 0));
}

void TestReminderActions::init()
{
    opened.clear();
}

void TestReminderActions::cleanupTestCase()
{
    // Restores the real shell and clock so the fakes do not outlive this test case.
    Shell::setOpenFunction(nullptr);
    Clock::useSystemClock();
}

void TestReminderActions::emailCheck_data()
{
    // The rules these rows pin down: something before the at sign, and after it a domain with a
    // dot that neither starts it nor ends it; a leading dot in the local part and a second at sign
    // in the domain still pass.
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "ann@example.com"_ba << true;
    QTest::newRow("local part starting with a dot") << ".ann@example.com"_ba << true;
    QTest::newRow("two at signs, second in the domain") << "a@b@c.de"_ba << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("no at") << "ann.example.com"_ba << false;
    QTest::newRow("nothing before at") << "@example.com"_ba << false;
    QTest::newRow("nothing after at") << "ann@"_ba << false;
    QTest::newRow("domain without dot") << "ann@localhost"_ba << false;
    QTest::newRow("domain starting with its dot") << "ann@.com"_ba << false;
    QTest::newRow("domain ending with its first dot") << "ann@example."_ba << false;
    // Only the first dot in the domain is checked for something after it, so a trailing second dot
    // is accepted.
    QTest::newRow("second dot at the end") << "ann@mail.example."_ba << true;
}

void TestReminderActions::emailCheck()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, valid);
    QCOMPARE(IsValidEmail(address), valid);
}

void TestReminderActions::launch_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QStringList>("expected");
    // The escaped tab and spaces around the path are trimmed before the path is opened.
    QTest::newRow("trimmed path") << "EnableLaunch=TRUE\r\nLaunchFile=%09 /home/ann/notes.txt  "_ba
                                  << QStringList{u"/home/ann/notes.txt"_s};
    QTest::newRow("address in the code page")
        << "EnableLaunch=TRUE\r\nLaunchFile=/tmp/caf%E9.txt"_ba << QStringList{u"/tmp/café.txt"_s};
    // When both keys are present, the launch uses the .utf8 key's value after its bar, not the
    // code-page value whose characters came out as question marks.
    QTest::newRow("full form beside the code page's")
        << "EnableLaunch=TRUE\r\nLaunchFile=/tmp/?????.txt\r\nLaunchFile.utf8=40079baf|/tmp/%D0%BE%D1%82%D1%87%D1%91%D1%82.txt"_ba
        << QStringList{u"/tmp/отчёт.txt"_s};
    QTest::newRow("switched off") << "EnableLaunch=FALSE\r\nLaunchFile=/bin/true"_ba << QStringList();
    // The flag is compared case-sensitively: only the exact text TRUE switches the launch on.
    QTest::newRow("lower-case true is off")
        << "EnableLaunch=true\r\nLaunchFile=/bin/true"_ba << QStringList();
    // A path made only of blanks trims to nothing, and nothing is opened.
    QTest::newRow("only blanks") << "EnableLaunch=TRUE\r\nLaunchFile=%20%20"_ba << QStringList();
}

void TestReminderActions::launch()
{
    QFETCH(QByteArray, options);
    QFETCH(QStringList, expected);
    TReminder reminder;
    TGreetingList mails;
    // None of these rows sets SendEmail, so the mail list must stay empty whatever the launch
    // does.
    RunReminderActions(reminder, optionsOf(options), "me@example.com"_ba, mails);
    QCOMPARE(opened, expected);
    QCOMPARE(mails.Count(), 0);
}

void TestReminderActions::queuedMail()
{
    TReminder reminder;
    reminder.Text = u"Call the plumber ☎"_s;
    TGreetingList mails;
    // Queues the next value the random source returns; 0x1234 shows up as the last four hex digits
    // of the mail's name.
    Random::queueForTests({0x1234});
    RunReminderActions(
        reminder,
        optionsOf("EnableLaunch=TRUE\r\nLaunchFile=/x\r\nSendEmail=TRUE\r\nRecipient= bob@example.org "_ba),
        "me@example.com"_ba, mails);
    QCOMPARE(opened, QStringList{u"/x"_s});
    QCOMPARE(mails.Count(), 1);
    const TGreeting* letter = mails.Item(0);
    QCOMPARE(letter->Name, "01830f1234"_ba); // 2024 % 1000, March, the 15th, the random number
    // The ID is the CRC of the name, read back as a signed 32-bit value.
    QCOMPARE(letter->ID, static_cast<qint32>(Crc32Text(letter->Name)));
    QCOMPARE(letter->Subject, u"Pelora Reminder"_s);
    QCOMPARE(letter->Body, reminder.Text);
    // The blanks around the Recipient option are trimmed before the mail is queued.
    QCOMPARE(letter->Recipient, "bob@example.org"_ba);
    QCOMPARE(letter->Sender, "me@example.com"_ba);
    QCOMPARE(letter->Status, qint32(gsQueued));
    QCOMPARE(letter->HolidayId, 0);
    QVERIFY(letter->PersonKey.isEmpty());
}

void TestReminderActions::mailNeedsFlagAndValidRecipient_data()
{
    QTest::addColumn<QByteArray>("options");
    // Each row misses one condition: the flag, any recipient, or an address that IsValidEmail
    // accepts (a domain with no dot fails).
    QTest::newRow("switched off") << "SendEmail=FALSE\r\nRecipient=bob@example.org"_ba;
    QTest::newRow("no recipient") << "SendEmail=TRUE"_ba;
    QTest::newRow("invalid recipient") << "SendEmail=TRUE\r\nRecipient=bob@localhost"_ba;
}

void TestReminderActions::mailNeedsFlagAndValidRecipient()
{
    QFETCH(QByteArray, options);
    TReminder reminder;
    TGreetingList mails;
    RunReminderActions(reminder, optionsOf(options), "me@example.com"_ba, mails);
    QCOMPARE(mails.Count(), 0);
}

void TestReminderActions::emptySenderStillQueues()
{
    // The sender thread is the one that refuses it, with its own message.
    TReminder reminder;
    TGreetingList mails;
    RunReminderActions(reminder, optionsOf("SendEmail=TRUE\r\nRecipient=bob@example.org"_ba), QByteArray(),
                       mails);
    // The reminder code checks the recipient but not the sender, so a letter with an empty sender
    // is still queued.
    QCOMPARE(mails.Count(), 1);
    QVERIFY(mails.Item(0)->Sender.isEmpty());
}

QTEST_GUILESS_MAIN(TestReminderActions)
#include "testReminderActions.moc"
