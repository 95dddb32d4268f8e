// Letters: the stored form behind DataSize, and the exchange by Assign.
//
// tests/data/greeting-record.bin was written once by a short Python script (struct.pack, not
// the program's code) as one letter in the typed value encoding: ID 21, Name "00930f5678",
// ReservedNumber 0, HolidayId 8, PersonKey "00930f1234", Body "Liebe Zoë," CR LF "alles Gute!"
// (UTF-16), Subject "Glückwunsch" (UTF-16), Recipient "zo" 0xEB "@example.com" (ë in code page
// 1252), Sender "me@example.com", Held 0, Status 3, ReservedFlag 0, OccurrenceDate 8 March 2009
// (39880.0), ErrorText "[zo" 0xEB "@example.com] 550 Mailbox unavailable", ReservedText empty.

#include "data/unitStreams.h"
#include "model/unitGreeting.h"
#include "model/unitHoliminder.h"
#include "platform/platformCodePage.h"
#include "support/testSupport.h"

#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::fixture;
using TestSupport::saved;
using TestSupport::loadInto;

namespace {

} // namespace

class TestGreeting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void fixtureLoadsEveryField();
    void fixtureRoundTripsByteExact();
    void dataSizeEqualsBytesWritten_data();
    void dataSizeEqualsBytesWritten();
    void cutRecordRaisesReadError();
    void clearEmptiesEveryField();
    void assignExchangesEveryField();
    void assignFromOtherClassCopiesBasePartOnly();
    void listFindsLetterByKey();
};

void TestGreeting::initTestCase()
{
    // Code page 1252 makes the one-byte Recipient and ErrorText fields decode to the expected
    // text.
    QVERIFY(CodePage::setAnsiCodePage(1252));
}

void TestGreeting::fixtureLoadsEveryField()
{
    const QByteArray bytes = fixture("greeting-record.bin");
    // The whole fixture is a single letter of 265 bytes.
    QCOMPARE(bytes.size(), 265);
    TGreeting letter;
    loadInto(letter, bytes);
    QCOMPARE(letter.ID, 21);
    QCOMPARE(letter.Name, "00930f5678"_ba);
    QCOMPARE(letter.ReservedNumber, 0);
    QCOMPARE(letter.HolidayId, 8);
    QCOMPARE(letter.PersonKey, "00930f1234"_ba);
    QCOMPARE(letter.Body, u"Liebe Zoë,\r\nalles Gute!"_s);
    QCOMPARE(letter.Subject, u"Glückwunsch"_s);
    // Recipient is kept as code-page bytes, so it is decoded before comparing.
    QCOMPARE(CodePage::wideFromAnsi(letter.Recipient), u"zoë@example.com"_s);
    QCOMPARE(letter.Sender, "me@example.com"_ba);
    QCOMPARE(letter.Held, 0);
    QCOMPARE(letter.Status, qint32(gsFailed));
    QCOMPARE(letter.ReservedFlag, 0);
    // The stored date must equal the date made by EncodeDate for the same day.
    QCOMPARE(letter.OccurrenceDate, DateTime::EncodeDate(2009, 3, 8));
    QCOMPARE(CodePage::wideFromAnsi(letter.ErrorText), u"[zoë@example.com] 550 Mailbox unavailable"_s);
    QVERIFY(letter.ReservedText.isEmpty());
}

void TestGreeting::fixtureRoundTripsByteExact()
{
    const QByteArray bytes = fixture("greeting-record.bin");
    TGreeting letter;
    loadInto(letter, bytes);
    // DataSize must match the fixture length, and saving must give the same bytes. Hex on both
    // sides makes any difference readable in the failure output.
    QCOMPARE(letter.DataSize(), qint32(bytes.size()));
    QCOMPARE(TestSupport::toHex(saved(letter)), TestSupport::toHex(bytes));
}

void TestGreeting::dataSizeEqualsBytesWritten_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("recipient");

    QTest::newRow("cleared") << QString() << QByteArray();
    // Cyrillic, a symbol and surrogate pairs, so DataSize must count UTF-16 units the same way
    // saving writes them.
    QTest::newRow("reminder mail") << u"Позвонить маме ☎"_s << "a@b.c"_ba;
    QTest::newRow("surrogates") << u"😀😀"_s << "x"_ba;
}

void TestGreeting::dataSizeEqualsBytesWritten()
{
    QFETCH(QString, body);
    QFETCH(QByteArray, recipient);
    TGreeting letter;
    letter.Body = body;
    letter.Subject = u"Pelora Reminder"_s;
    letter.Recipient = recipient;
    // DataSize must predict the exact number of bytes saved.
    QCOMPARE(letter.DataSize(), qint32(saved(letter).size()));
}

void TestGreeting::cutRecordRaisesReadError()
{
    TGreeting letter;
    // With the last 3 bytes cut off, loading must raise EReadError.
    QVERIFY_THROWS_EXCEPTION(EReadError, loadInto(letter, fixture("greeting-record.bin").chopped(3)));
}

void TestGreeting::clearEmptiesEveryField()
{
    TGreeting letter;
    // One term per field, in stored order, for a fresh letter: 107 bytes in all.
    QCOMPARE(letter.DataSize(), 9 + 5 + 9 + 9 + 5 + 5 + 5 + 5 + 5 + 9 + 9 + 9 + 13 + 5 + 5);
    const QByteArray empty = saved(letter);
    loadInto(letter, fixture("greeting-record.bin"));
    // Clear after a full load must give exactly the bytes of a fresh letter, with ID -1 and Status
    // gsQueued.
    letter.Clear();
    QCOMPARE(letter.ID, -1);
    QCOMPARE(letter.Status, qint32(gsQueued));
    QCOMPARE(saved(letter), empty);
}

void TestGreeting::assignExchangesEveryField()
{
    // The queue hands a letter to a sender thread's work letter and takes the result back.
    TGreeting queued;
    loadInto(queued, fixture("greeting-record.bin"));
    queued.Status = gsSending;
    TGreeting work;
    // Assign copies every field, so the saved forms of both letters are equal.
    work.Assign(&queued);
    QCOMPARE(saved(work), saved(queued));

    work.Status = gsSent;
    work.ErrorText.clear();
    // Assigning back carries the changed Status and cleared ErrorText home, while fields such as
    // Body stay.
    queued.Assign(&work);
    QCOMPARE(queued.Status, qint32(gsSent));
    QVERIFY(queued.ErrorText.isEmpty());
    QCOMPARE(queued.Body, u"Liebe Zoë,\r\nalles Gute!"_s);
}

void TestGreeting::assignFromOtherClassCopiesBasePartOnly()
{
    TGreeting letter;
    loadInto(letter, fixture("greeting-record.bin"));
    THoliminder occurrence;
    occurrence.ID = 2;
    occurrence.Name = "8"_ba;
    occurrence.Date = 1.0;
    // With a THoliminder as source, only ID and Name are taken. OccurrenceDate does not follow the
    // source's Date, and Status keeps its old value.
    letter.Assign(&occurrence);
    QCOMPARE(letter.ID, 2);
    QCOMPARE(letter.Name, "8"_ba);
    QCOMPARE(letter.OccurrenceDate, DateTime::EncodeDate(2009, 3, 8));
    QCOMPARE(letter.Status, qint32(gsFailed));
}

void TestGreeting::listFindsLetterByKey()
{
    // ByName is matched case-sensitively: "K2" finds nothing. Item beyond the last index gives
    // nullptr.
    TGreetingList queue;
    for (const QByteArray& key : {"k1"_ba, "k2"_ba}) {
        auto* letter = new TGreeting;
        letter->Name = key;
        queue.Add(letter);
    }
    QVERIFY(queue.ByName("k2"_ba));
    QCOMPARE(queue.ByName("k2"_ba), queue.Item(1));
    QCOMPARE(queue.ByName("K2"_ba), nullptr);
    QCOMPARE(queue.Item(2), nullptr);
}

QTEST_GUILESS_MAIN(TestGreeting)
#include "testGreeting.moc"
