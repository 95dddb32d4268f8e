// The sync's rules for persons, with two data folders meeting through one collection held in
// memory: what travels, what a conflict keeps, what a card keeps of other programs, the guard
// against mass removals and a server lost in the middle of a sync.

#include "app/unitContactSync.h"
#include "app/unitProject.h"
#include "app/unitSync.h"
#include "data/unitOptionsList.h"
#include "formats/unitPersonCard.h"
#include "formats/unitVCard.h"
#include "platform/platformDateTime.h"
#include "support/testSupport.h"
#include "support/testProjectFolder.h"
#include "support/testSyncCollection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Tests the contact sync between data folders and a collection held in memory: each case builds
// one or two Folder fixtures, syncs them through a TMemorySyncCollection, then checks the report,
// both persons lists, the cards on the server and the files the sync leaves in the folder. Folder
// bundles the calls a case needs. add builds a person, save writes the list, setChangeTime sets
// the time of the local change, and sync runs SyncContacts with the label "test" and kAnniversary
// as the anniversary key. serverNames and serverItem read the server's cards back through
// ReadVCards and PersonFromCard. Cases often call open to reload a folder from disk, so what they
// check is what was saved.
const QByteArray kAnniversary = "PRIV-WEDDING";

// One data folder with its project, and the records the cases add and look for.
struct Folder : TProjectFolder {

    TIdentity* add(const QString& name, int year = 1980, int month = 5, int day = 17)
    {
        auto* person = new TIdentity;
        person->Name = MakeRecordKey();
        person->DisplayName = name;
        person->Birthday = DateTime::EncodeDate(year, month, day);
        person->Email = name.toLower().remove(u' ').toLatin1() + "@example.org";
        project->Persons.Add(person);
        return person;
    }
    // Linear search by display name that returns the first match or nullptr. Most cases
    // dereference the result directly, so any name they look up must be present.
    TIdentity* find(const QString& name) const
    {
        for (int i = 0; i < project->Persons.Count(); ++i)
            if (QString(project->Persons.Item(i)->DisplayName) == name) return project->Persons.Item(i);
        return nullptr;
    }
    // Sorted so that comparisons with expected lists do not depend on the order of the persons
    // list.
    QStringList names() const
    {
        QStringList list;
        for (int i = 0; i < project->Persons.Count(); ++i) list.append(project->Persons.Item(i)->DisplayName);
        list.sort();
        return list;
    }
    // A change as the window makes it: the record changes and the list is written.
    void save() { QVERIFY(project->SavePersons()); }
    // When the persons file was last written: the bound of Pelora's change time.
    void setChangeTime(const QDateTime& when)
    {
        // Sets the modification time of the persons file, which the conflict cases use as the time
        // of the local change. It must come after save, since writing the file sets a new time.
        QFile file(path(u"people.dat"_s));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    TSyncReport sync(TSyncCollection& collection, TSyncOptions options = {})
    {
        // Every call passes the same label and kAnniversary, so both folders of a case sync under
        // one label with one anniversary key.
        return SyncContacts(*project, collection, u"test"_s, kAnniversary, options);
    }
};

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// Names of all cards on the server, sorted. An item whose body yields no card shows as "?", so it
// still counts in the comparison instead of vanishing.
QStringList serverNames(const TMemorySyncCollection& server)
{
    QStringList names;
    for (const TSyncItem& item : server.Items) {
        const QList<TVCard> cards = ReadVCards(item.Body);
        names.append(cards.isEmpty() ? u"?"_s : PersonFromCard(cards.first()).Name);
    }
    names.sort();
    return names;
}

// Matches by the name read from each card, not by href. The returned pointer points into
// server.Items.
const TSyncItem* serverItem(const TMemorySyncCollection& server, const QString& name)
{
    for (const TSyncItem& item : server.Items) {
        const QList<TVCard> cards = ReadVCards(item.Body);
        if (!cards.isEmpty() && PersonFromCard(cards.first()).Name == name) return &*server.Items.constFind(item.Href);
    }
    return nullptr;
}

// Report text used as the QVERIFY2 failure message, so a failing case shows what the sync did.
QString summary(const TSyncReport& report)
{
    return report.text(u"contacts"_s);
}

} // namespace

class TestContactSync : public QObject {
    Q_OBJECT

private slots:
    // Adding 0.5 to the encoded date puts the program's clock at the middle of that day before
    // every case, so anything stamped with that clock is the same on each run.
    void init() { Clock::setNow(DateTime::EncodeDate(2026, 12, 13) + 0.5); }

    void personsTravelBetweenTwoFolders();
    void removalsTravel_data();
    void removalsTravel();
    void laterChangeWinsTheConflict_data();
    void laterChangeWinsTheConflict();
    void changeWinsOverRemoval_data();
    void changeWinsOverRemoval();
    void writeMeetsAChangeMeanwhile();
    void otherClientsFieldsSurvive_data();
    void otherClientsFieldsSurvive();
    void massRemovalGuard_data();
    void massRemovalGuard();
    void serverLostAtEveryStep();
    void nothingChangedIsOneRequest_data();
    void nothingChangedIsOneRequest();
    void dryRunChangesNothing();
    void damagedStateStopsTheSync_data();
    void damagedStateStopsTheSync();
};

void TestContactSync::personsTravelBetweenTwoFolders()
{
    TMemorySyncCollection server;
    Folder a, b;
    // Anna carries every field the case expects to find again on B: sex, groups, holidays, two
    // private dates and an Extra option.
    TIdentity* anna = a.add(u"Anna Berg"_s);
    anna->Sex = psFemale;
    anna->Groups = u"Family, Ski club"_s;
    anna->Holidays = "HOL-NAMEDAY=+\r\n";
    // The entry stored under kAnniversary is the one the card shows as its ANNIVERSARY line below,
    // while the whole list must come back unchanged on B.
    anna->PrivateDates = "PRIV-CUSTOM=+|45123\r\n" + kAnniversary + "=+|38000\r\n";
    anna->Extra = "Note=likes tea\r\n";
    // A birthday a phone keeps without its year stays so on every side.
    a.add(u"Olga Lind"_s)->setYearUnknown(true);
    a.save();
    // Kept to check that B's copy has the same record key, so both folders hold it as the same
    // person.
    const QByteArray key = anna->Name;

    // The server starts empty, so A's first sync reports both persons as added there.
    TSyncReport report = a.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    QCOMPARE(sorted(report.AddedThere), (QStringList{u"Anna Berg"_s, u"Olga Lind"_s}));
    QCOMPARE(serverNames(server), (QStringList{u"Anna Berg"_s, u"Olga Lind"_s}));
    // A birthday without its year is written as two dashes with month and day only, 17 May giving
    // --0517.
    QVERIFY(std::any_of(server.Items.cbegin(), server.Items.cend(), [](const TSyncItem& item) {
        return item.Body.contains("FN:Olga Lind\r\n") && item.Body.contains("BDAY:--0517\r\n");
    }));
    const auto annasCard = std::find_if(server.Items.cbegin(), server.Items.cend(),
                                        [](const TSyncItem& item) { return item.Body.contains("FN:Anna Berg\r\n"); });
    QVERIFY(annasCard != server.Items.cend());
    // Anna's card must be vCard 4.0, with the birthday in basic form (1980-05-17 as 19800517) and
    // the holidays in their own extension property.
    const QByteArray card = annasCard->Body;
    QVERIFY(card.contains("VERSION:4.0"));
    QVERIFY(card.contains("BDAY:19800517"));
    QVERIFY(card.contains("ANNIVERSARY:20040114"));
    QVERIFY(card.contains("X-PELORA-HOLIDAYS:HOL-NAMEDAY=+"));

    // B starts empty, so everything on the server is added here.
    report = b.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    QCOMPARE(sorted(report.AddedHere), (QStringList{u"Anna Berg"_s, u"Olga Lind"_s}));
    QVERIFY(b.find(u"Olga Lind"_s)->yearUnknown());
    // Both the year-unknown flag and the stored value survive; the birthday must equal
    // YearUnknownBirthday(5, 17).
    QCOMPARE(b.find(u"Olga Lind"_s)->Birthday, YearUnknownBirthday(5, 17));
    const TIdentity* copy = b.find(u"Anna Berg"_s);
    QVERIFY(copy);
    QCOMPARE(QByteArray(copy->Name), key);
    QCOMPARE(copy->Birthday, DateTime::EncodeDate(1980, 5, 17));
    QCOMPARE(copy->Sex, qint32(psFemale));
    QCOMPARE(QByteArray(copy->Email), QByteArray("annaberg@example.org"));
    QCOMPARE(QString(copy->Groups), u"Family, Ski club"_s);
    QCOMPARE(QByteArray(copy->Holidays), QByteArray("HOL-NAMEDAY=+\r\n"));
    QCOMPARE(QByteArray(copy->PrivateDates), QByteArray(anna->PrivateDates));
    QCOMPARE(GetOptionFromText(copy->Extra, "Note"), QByteArray("likes tea"));
    // What B received is on disk, and the folder's sync state with it.
    b.open();
    QVERIFY(b.find(u"Anna Berg"_s));
    QVERIFY(QFile::exists(b.path(u"sync-test.state"_s)));

    // A birthday changed on B reaches A.
    b.find(u"Anna Berg"_s)->Birthday = DateTime::EncodeDate(1981, 6, 18);
    b.save();
    report = b.sync(server);
    QCOMPARE(report.ChangedThere, QStringList{u"Anna Berg"_s});
    report = a.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    QCOMPARE(report.ChangedHere, QStringList{u"Anna Berg"_s});
    QCOMPARE(a.find(u"Anna Berg"_s)->Birthday, DateTime::EncodeDate(1981, 6, 18));
    QVERIFY(report.Conflicts.isEmpty());
}

void TestContactSync::removalsTravel_data()
{
    QTest::addColumn<bool>("removedInPelora");
    QTest::newRow("removed in a data folder") << true;
    QTest::newRow("removed on the server by another client") << false;
}

// Both rows end with Boris gone from the server before A syncs, so A's step is the same either
// way: it removes Boris locally and reports him in RemovedHere.
void TestContactSync::removalsTravel()
{
    QFETCH(bool, removedInPelora);
    TMemorySyncCollection server;
    Folder a, b;
    for (const QString& name : {u"Anna"_s, u"Boris"_s, u"Clara"_s, u"Dmitri"_s}) a.add(name);
    a.save();
    QVERIFY(a.sync(server).ok());
    QVERIFY(b.sync(server).ok());
    QCOMPARE(b.names().size(), 4);

    if (removedInPelora) {
        b.project->Persons.Remove(b.find(u"Boris"_s));
        b.save();
        const TSyncReport report = b.sync(server);
        QCOMPARE(report.RemovedThere, QStringList{u"Boris"_s});
    } else {
        // Erasing the item directly stands for another client removing the card.
        server.erase(serverItem(server, u"Boris"_s)->Href);
    }
    QCOMPARE(serverNames(server), (QStringList{u"Anna"_s, u"Clara"_s, u"Dmitri"_s}));
    const TSyncReport report = a.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    QCOMPARE(report.RemovedHere, QStringList{u"Boris"_s});
    QCOMPARE(a.names(), (QStringList{u"Anna"_s, u"Clara"_s, u"Dmitri"_s}));
    // Reloading shows the removal was saved, not only applied in memory.
    a.open();
    QCOMPARE(a.names(), (QStringList{u"Anna"_s, u"Clara"_s, u"Dmitri"_s}));
}

void TestContactSync::laterChangeWinsTheConflict_data()
{
    QTest::addColumn<int>("pushingMinute");  // when the folder that syncs first changed the person
    QTest::addColumn<int>("pullingMinute");  // when the other folder changed it
    // In the first row B changed Anna at minute 30 and A at minute 10; B pushes first, so the
    // server holds the later version.
    QTest::newRow("the server's version is later") << 30 << 10;
    QTest::newRow("Pelora's version is later") << 10 << 30;
}

void TestContactSync::laterChangeWinsTheConflict()
{
    QFETCH(int, pushingMinute);
    QFETCH(int, pullingMinute);
    TMemorySyncCollection server;
    Folder a, b;
    a.add(u"Anna"_s);
    a.save();
    QVERIFY(a.sync(server).ok());
    QVERIFY(b.sync(server).ok());
    // Both change times sit a day back with minute offsets; only their order decides the winner.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);

    a.find(u"Anna"_s)->Email = "anna@a.example";
    a.save();
    // A syncs second, so it gets the pulling minute, while B, which pushes first, gets the pushing
    // minute.
    a.setChangeTime(base.addSecs(pullingMinute * 60));
    b.find(u"Anna"_s)->Email = "anna@b.example";
    b.save();
    b.setChangeTime(base.addSecs(pushingMinute * 60));
    // B's sync puts its version on the server, so A then meets a card changed since its last sync
    // while its own record changed too.
    QVERIFY(b.sync(server).ok());

    const TSyncReport report = a.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    QCOMPARE(report.Conflicts.size(), 1);
    const bool serverWins = pushingMinute > pullingMinute;
    const QByteArray winner = serverWins ? "anna@b.example" : "anna@a.example";
    const QByteArray loser = serverWins ? "anna@a.example" : "anna@b.example";
    QCOMPARE(QByteArray(a.find(u"Anna"_s)->Email), winner);
    QVERIFY(serverItem(server, u"Anna"_s)->Body.contains("EMAIL:" + winner));
    const QByteArray conflicts = readFile(a.path(u"sync-conflicts.vcf"_s));
    QVERIFY(conflicts.contains("EMAIL:" + loser));
    QVERIFY(!conflicts.contains("EMAIL:" + winner));
    // The conflict message names the file where the losing version was kept.
    QVERIFY(report.Conflicts.first().contains(u"sync-conflicts.vcf"_s));
    // Both folders agree afterwards.
    QVERIFY(b.sync(server).ok());
    QCOMPARE(QByteArray(b.find(u"Anna"_s)->Email), winner);
}

void TestContactSync::changeWinsOverRemoval_data()
{
    QTest::addColumn<bool>("removedInPelora");
    QTest::newRow("removed in Pelora, changed on the server") << true;
    QTest::newRow("removed on the server, changed in Pelora") << false;
}

// A removal on one side meets a change on the other. In both rows the changed version is kept, the
// person comes back on the removing side, and this counts as one conflict.
void TestContactSync::changeWinsOverRemoval()
{
    QFETCH(bool, removedInPelora);
    TMemorySyncCollection server;
    Folder a;
    a.add(u"Anna"_s);
    // Boris stays untouched on both sides, so the two-name lists below show only Anna's fate.
    a.add(u"Boris"_s);
    a.save();
    QVERIFY(a.sync(server).ok());
    const QString href = serverItem(server, u"Anna"_s)->Href;
    if (removedInPelora) {
        a.project->Persons.Remove(a.find(u"Anna"_s));
        a.save();
        QByteArray card = server.Items.value(href).Body;
        // The server card's birthday is edited in place, standing for another client's change
        // after A removed Anna.
        server.write(href, card.replace("BDAY:19800517", "BDAY:19820202"));
    } else {
        a.find(u"Anna"_s)->Birthday = DateTime::EncodeDate(1982, 2, 2);
        a.save();
        // The card is erased after A changed Anna, so A must write it back.
        server.erase(href);
    }
    const TSyncReport report = a.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    QCOMPARE(report.Conflicts.size(), 1);
    QCOMPARE(a.names(), (QStringList{u"Anna"_s, u"Boris"_s}));
    QCOMPARE(serverNames(server), (QStringList{u"Anna"_s, u"Boris"_s}));
    QCOMPARE(a.find(u"Anna"_s)->Birthday, DateTime::EncodeDate(1982, 2, 2));
    QVERIFY(serverItem(server, u"Anna"_s)->Body.contains("BDAY:19820202"));
    // The first sync after the conflict sees its own writes come back; only the next one must
    // report NothingChanged.
    QVERIFY(a.sync(server).ok());
    const TSyncReport settled = a.sync(server);
    QVERIFY2(settled.NothingChanged, qPrintable(summary(settled)));
}

void TestContactSync::writeMeetsAChangeMeanwhile()
{
    // Another client changes the card between the listing and Pelora's write: the write is
    // refused, the new card is fetched and the conflict rule decides (here the other client's
    // change is the later one).
    TMemorySyncCollection server;
    Folder a;
    a.add(u"Anna"_s);
    a.save();
    QVERIFY(a.sync(server).ok());
    a.find(u"Anna"_s)->Email = "anna@pelora.example";
    a.save();
    a.setChangeTime(QDateTime::currentDateTime().addDays(-1));
    const QString href = serverItem(server, u"Anna"_s)->Href;
    bool changed = false;
    // The hook runs before each write to the collection. The changed flag makes it act only on the
    // first write to Anna's card, so the write after the refetch is not altered again.
    server.BeforePut = [&server, &changed, href](const QString& target) {
        if (target != href || changed) return;
        changed = true;
        QByteArray card = server.Items.value(href).Body;
        card.replace("anna@example.org", "anna@phone.example");
        // Replacing from "REV:" up to the line end keeps the CRLF and the rest of the card as they
        // were. The new REV is later than the persons file time set a day back, so the other
        // client's card wins.
        const qsizetype rev = card.indexOf("REV:");
        card.replace(rev, card.indexOf("\r\n", rev) - rev,
                     "REV:" + QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd'T'HHmmss'Z'"_s).toLatin1());
        server.write(href, card);
    };
    const TSyncReport report = a.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    // Shows the hook really fired, so the case did not pass by an ordinary sync.
    QVERIFY(changed);
    QCOMPARE(report.Conflicts.size(), 1);
    QCOMPARE(QByteArray(a.find(u"Anna"_s)->Email), QByteArray("anna@phone.example"));
    QVERIFY(server.Items.value(href).Body.contains("EMAIL:anna@phone.example"));
    QVERIFY(readFile(a.path(u"sync-conflicts.vcf"_s)).contains("EMAIL:anna@pelora.example"));
}

void TestContactSync::otherClientsFieldsSurvive_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<bool>("cardsLost"); // the kept cards' file is gone before the edit
    const QByteArray photo = "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoH\r\n"
                             " BwYIDAoMDAsKCwsNDhIQDQ4RDgsLEBYQERMUFRUVDA8XGBYUGBIUFRT/2wBDAQMEBAUEBQkFBQkU\r\n";
    // This card mixes forms the sync did not write: a urn:uuid UID, a tel: URI, a grouped address
    // with its label, an unknown property with a quoted parameter holding a semicolon, and a
    // folded data: URI photo.
    const QByteArray card40("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:11111111-2222-3333-4444-555555555555\r\n"
                                       "FN:Clara Weiss\r\nN:Weiss;Clara;;;\r\nBDAY:19900102\r\nTEL;TYPE=cell;VALUE=uri:tel:+49-170-1234567\r\n"
                                       "item1.ADR;TYPE=home:;;Lindenweg 3;Bonn;;53111;Germany\r\nitem1.X-ABLabel:Home\r\n"
                                       "X-OTHER-CLIENT;X-PARAM=\"a;b\":keep me exactly\r\n"
                                       "PHOTO:data:image/jpeg;base64,/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAMCAgMCAgMDAwMEAw\r\n"
                                       " MEBQgFBQQEBQoHBwYIDAoMDAsKCwsNDhIQDQ4RDgsLEBYQERMUFRUVDA8XGBYUGBIU\r\n"
                                       "EMAIL;TYPE=work:clara@example.org\r\nEND:VCARD\r\n");
    QTest::newRow("4.0") << card40 << false;
    QTest::newRow("4.0, the kept cards lost") << card40 << true;
    // This card uses the dashed birthday form, a base64 photo folded over two lines, and typed
    // phone and mail.
    QTest::newRow("3.0") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:abc-3\r\nFN:Clara Weiss\r\nN:Weiss;Clara;;;\r\n"
                                       "BDAY:1990-01-02\r\nTEL;TYPE=CELL,VOICE:+49 170 1234567\r\n" + photo +
                                       "X-OTHER-CLIENT:keep me exactly\r\nEMAIL;TYPE=INTERNET:clara@example.org\r\nEND:VCARD\r\n") << false;
    // This card uses bare type parameters and a quoted-printable note whose soft line break
    // carries it onto a second line.
    QTest::newRow("2.1") << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Weiss;Clara\r\nFN:Clara Weiss\r\nBDAY:19900102\r\n"
                                       "TEL;CELL;PREF:+49 170 1234567\r\nNOTE;ENCODING=QUOTED-PRINTABLE:Zeile eins=0D=0A=\r\nZeile zwei\r\n"
                                       "X-OTHER-CLIENT:keep me exactly\r\nEMAIL;INTERNET:clara@example.org\r\nEND:VCARD\r\n") << false;
}

void TestContactSync::otherClientsFieldsSurvive()
{
    QFETCH(QByteArray, card);
    QFETCH(bool, cardsLost);
    TMemorySyncCollection server;
    // The card is placed on the server by href as if another client wrote it; A starts empty, so
    // its first sync adds Clara here.
    server.write(u"/dav/book/clara.vcf"_s, card);
    Folder a;
    TSyncReport report = a.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    QCOMPARE(report.AddedHere, QStringList{u"Clara Weiss"_s});
    TIdentity* clara = a.find(u"Clara Weiss"_s);
    QVERIFY(clara);
    QCOMPARE(clara->Birthday, DateTime::EncodeDate(1990, 1, 2));

    // With the cards file removed, the written card must still carry every original line, so those
    // lines cannot come from that file alone.
    if (cardsLost) QVERIFY(QFile::remove(a.path(u"sync-test.cards"_s)));
    clara->Birthday = DateTime::EncodeDate(1990, 1, 3);
    clara->Holidays = "HOL-NAMEDAY=+\r\n";
    a.save();
    report = a.sync(server);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    QCOMPARE(report.ChangedThere, QStringList{u"Clara Weiss"_s});
    const QByteArray written = server.Items.value(u"/dav/book/clara.vcf"_s).Body;
    // Either date form is accepted, since the 3.0 card writes its birthday with dashes.
    QVERIFY(written.contains("19900103") || written.contains("1990-01-03"));
    QVERIFY(written.contains("X-PELORA-HOLIDAYS:HOL-NAMEDAY=+"));
    // Every line of the card that is not the birthday (nor REV) came back byte for byte.
    const QList<TVCard> before = ReadVCards(card);
    // Each property keeps its raw lines, folds included, and every one but BDAY must appear
    // unchanged in the written card.
    for (const TVCardProperty& property : before.first().Properties) {
        if (property.Name == "BDAY") continue;
        QVERIFY2(written.contains(property.RawLines), property.RawLines.constData());
    }
    // The original card's version line is kept, so a 3.0 or 2.1 card is not rewritten as 4.0.
    QVERIFY(written.startsWith("BEGIN:VCARD\r\nVERSION:" + before.first().Version + "\r\n"));
}

void TestContactSync::massRemovalGuard_data()
{
    QTest::addColumn<bool>("removedInPelora");
    QTest::newRow("removed in Pelora") << true;
    QTest::newRow("removed on the server") << false;
}

// Ten of twelve persons are removed on one side. The first sync stops before applying anything,
// lists the ten, and leaves both sides and the state file as they were. Only a second sync with
// ConfirmRemovals carries the removals out.
void TestContactSync::massRemovalGuard()
{
    QFETCH(bool, removedInPelora);
    TMemorySyncCollection server;
    Folder a;
    // Two-digit numbers (3 gives "Person 03") keep the sorted name lists in numeric order.
    for (int i = 0; i < 12; ++i) a.add(u"Person %1"_s.arg(i, 2, 10, QChar(u'0')));
    a.save();
    QVERIFY(a.sync(server).ok());
    QVERIFY(a.sync(server).ok()); // takes up its own writes
    QStringList removed;
    for (int i = 0; i < 10; ++i) {
        const QString name = u"Person %1"_s.arg(i, 2, 10, QChar(u'0'));
        removed.append(name);
        if (removedInPelora)
            a.project->Persons.Remove(a.find(name));
        else
            server.erase(serverItem(server, name)->Href);
    }
    if (removedInPelora) a.save();
    const QStringList localBefore = a.names();
    const QStringList serverBefore = serverNames(server);
    // Snapshots taken to prove that the stopped sync wrote nothing anywhere.
    const QByteArray stateBefore = readFile(a.path(u"sync-test.state"_s));

    TSyncReport report = a.sync(server);
    QVERIFY(report.Stopped);
    QVERIFY(!report.ok());
    // The removals are listed on the side they would be applied to: those made here appear as
    // RemovedThere, and those made on the server as RemovedHere.
    QStringList listed = removedInPelora ? report.RemovedThere : report.RemovedHere;
    listed.sort();
    QCOMPARE(listed, removed);
    // The message names the option that lets the removals through.
    QVERIFY(summary(report).contains(u"--confirm-removals"_s));
    QCOMPARE(a.names(), localBefore);
    QCOMPARE(serverNames(server), serverBefore);
    QCOMPARE(readFile(a.path(u"sync-test.state"_s)), stateBefore);

    TSyncOptions confirmed;
    confirmed.ConfirmRemovals = true;
    report = a.sync(server, confirmed);
    QVERIFY2(report.ok(), qPrintable(summary(report)));
    // Persons 10 and 11 are the two of twelve that were never removed.
    QCOMPARE(a.names(), (QStringList{u"Person 10"_s, u"Person 11"_s}));
    QCOMPARE(serverNames(server), (QStringList{u"Person 10"_s, u"Person 11"_s}));
}

void TestContactSync::serverLostAtEveryStep()
{
    // A folder and the server synced, then changes on both sides and a conflict; the same sync is
    // cut at every one of its requests in turn.
    struct Scene {
        TMemorySyncCollection server;
        Folder a;
        Scene()
        {
            for (const QString& name : {u"Anna"_s, u"Boris"_s, u"Clara"_s, u"Dmitri"_s, u"Emil"_s}) a.add(name);
            a.save();
            QVERIFY(a.sync(server).ok());
            a.add(u"Fanny"_s);                                            // added here
            a.find(u"Anna"_s)->Birthday = DateTime::EncodeDate(1970, 1, 1); // changed here
            a.project->Persons.Remove(a.find(u"Boris"_s));                // removed here
            a.find(u"Emil"_s)->Email = "emil@here.example";               // changed on both sides
            a.save();
            // Set two days back, so the server's Emil card, written afterwards, is the later side
            // of the conflict.
            a.setChangeTime(QDateTime::currentDateTime().addDays(-2));
            QByteArray clara = serverItem(server, u"Clara"_s)->Body;
            server.write(serverItem(server, u"Clara"_s)->Href, clara.replace("BDAY:19800517", "BDAY:19750303"));
            server.erase(serverItem(server, u"Dmitri"_s)->Href);
            QByteArray emil = serverItem(server, u"Emil"_s)->Body;
            server.write(serverItem(server, u"Emil"_s)->Href, emil.replace("emil@example.org", "emil@there.example"));
            server.write(u"/dav/book/gustav.vcf"_s, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Gustav\r\nUID:g-1\r\nEND:VCARD\r\n");
        }
    };
    // Boris and Dmitri are gone and Fanny and Gustav are added, in the sorted order that names and
    // serverNames return.
    const QStringList expectedNames{u"Anna"_s, u"Clara"_s, u"Emil"_s, u"Fanny"_s, u"Gustav"_s};

    // An uncut run on its own Scene counts the requests one sync makes, which sets how many cut
    // points the loop tries.
    int requests = 0;
    {
        Scene clean;
        const int before = clean.server.Calls;
        QVERIFY(clean.a.sync(clean.server).ok());
        requests = clean.server.Calls - before;
    }
    // The clean sync must make at least six requests, so the loop cuts at six points or more.
    QVERIFY(requests >= 6);
    for (int k = 1; k <= requests; ++k) {
        Scene scene;
        // FailAt is an absolute call count, so adding k to the calls the constructor's sync
        // already made fails the k-th request of this sync.
        scene.server.FailAt = scene.server.Calls + k;
        const TSyncReport cut = scene.a.sync(scene.server);
        // Every cut sync must report the server as unreachable, not success or another error.
        QVERIFY2(cut.Status == TSyncStatus::Unreachable, qPrintable(u"step %1"_s.arg(k)));
        // The program goes on from what is on disk.
        scene.a.open();
        // The recovering sync must finish whatever the cut left half done and reach the same end
        // as the clean run.
        const TSyncReport next = scene.a.sync(scene.server);
        QVERIFY2(next.ok(), qPrintable(u"step %1: %2"_s.arg(k).arg(summary(next))));
        QCOMPARE(scene.a.names(), expectedNames);
        QCOMPARE(serverNames(scene.server), expectedNames);
        QCOMPARE(scene.a.find(u"Anna"_s)->Birthday, DateTime::EncodeDate(1970, 1, 1));
        QCOMPARE(scene.a.find(u"Clara"_s)->Birthday, DateTime::EncodeDate(1975, 3, 3));
        // The conflict: the server's card is the later one (its REV against the persons file's
        // time before the sync), however often the sync was cut; Pelora's version is kept aside.
        const QByteArray conflicts = readFile(scene.a.path(u"sync-conflicts.vcf"_s));
        QCOMPARE(QByteArray(scene.a.find(u"Emil"_s)->Email), QByteArray("emil@there.example"));
        QVERIFY2(conflicts.contains("EMAIL:emil@here.example"), qPrintable(u"step %1"_s.arg(k)));
        QVERIFY(serverItem(scene.server, u"Emil"_s)->Body.contains("EMAIL:emil@there.example"));
        // And the sync after that finds both sides alike.
        const TSyncReport settled = scene.a.sync(scene.server);
        QVERIFY(settled.ok());
        // All six change lists must be empty; the message carries the step number and the report.
        QVERIFY2(settled.AddedHere.isEmpty() && settled.ChangedHere.isEmpty() && settled.RemovedHere.isEmpty()
                     && settled.AddedThere.isEmpty() && settled.ChangedThere.isEmpty() && settled.RemovedThere.isEmpty(),
                 qPrintable(u"step %1: %2"_s.arg(k).arg(summary(settled))));
    }
}

void TestContactSync::nothingChangedIsOneRequest_data()
{
    // The rows choose an incremental (sync-collection) listing or full listings, and whether the
    // server returns ETags on writes.
    QTest::addColumn<bool>("incremental");
    QTest::addColumn<bool>("etags");
    QTest::newRow("sync-collection") << true << true;
    QTest::newRow("full listings") << false << true;
    QTest::newRow("writes without tags") << true << false;
}

void TestContactSync::nothingChangedIsOneRequest()
{
    QFETCH(bool, incremental);
    QFETCH(bool, etags);
    TMemorySyncCollection server;
    server.Incremental = incremental;
    server.GiveETags = etags;
    // One card A did not write, which the first sync adds here, and one item that is not a card,
    // which is counted as unsupported and never changed.
    server.write(u"/dav/book/other.vcf"_s, "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Other\r\nEND:VCARD\r\n");
    server.write(u"/dav/book/note.txt"_s, "not a card");
    Folder a;
    for (const QString& name : {u"Anna"_s, u"Boris"_s}) a.add(name);
    a.save();
    QVERIFY(a.sync(server).ok());
    const TSyncReport second = a.sync(server); // its own writes come back once
    QVERIFY(second.ok());
    // note.txt is the only item on the server that is not a card.
    QCOMPARE(second.Unsupported, 1);
    // Two rounds show that the one-request result holds each time, not only once.
    for (int round = 0; round < 2; ++round) {
        const int before = server.Calls;
        const TSyncReport report = a.sync(server);
        QVERIFY(report.ok());
        QVERIFY(report.NothingChanged);
        // In all three rows, a sync with nothing changed on either side makes exactly one request
        // to the collection.
        QCOMPARE(server.Calls - before, 1);
    }
    // A change in Pelora alone is seen without a word from the server.
    a.find(u"Boris"_s)->Birthday = DateTime::EncodeDate(1977, 7, 7);
    a.save();
    const TSyncReport changed = a.sync(server);
    QCOMPARE(changed.ChangedThere, QStringList{u"Boris"_s});
    QCOMPARE(server.Items.value(u"/dav/book/note.txt"_s).Body, QByteArray("not a card"));
    // Other, pulled on the first sync, stays in the list.
    QCOMPARE(a.names(), (QStringList{u"Anna"_s, u"Boris"_s, u"Other"_s}));
}

// A dry run reports what it would do (Boris added and Anna changed there, Clara added here) but
// writes nothing, as the copies taken before it show.
void TestContactSync::dryRunChangesNothing()
{
    TMemorySyncCollection server;
    Folder a;
    a.add(u"Anna"_s);
    a.save();
    QVERIFY(a.sync(server).ok());
    a.add(u"Boris"_s);
    a.find(u"Anna"_s)->Birthday = DateTime::EncodeDate(1999, 9, 9);
    a.save();
    server.write(u"/dav/book/clara.vcf"_s, "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Clara\r\nEND:VCARD\r\n");
    const QByteArray state = readFile(a.path(u"sync-test.state"_s));
    const QByteArray people = readFile(a.path(u"people.dat"_s));
    // Copy of the server's items, compared afterwards by keys and by body.
    const auto items = server.Items;

    TSyncOptions dry;
    dry.DryRun = true;
    const TSyncReport report = a.sync(server, dry);
    QVERIFY(report.ok());
    QCOMPARE(report.AddedThere, QStringList{u"Boris"_s});
    QCOMPARE(report.ChangedThere, QStringList{u"Anna"_s});
    QCOMPARE(report.AddedHere, QStringList{u"Clara"_s});
    QCOMPARE(readFile(a.path(u"sync-test.state"_s)), state);
    QCOMPARE(readFile(a.path(u"people.dat"_s)), people);
    QCOMPARE(server.Items.keys(), items.keys());
    for (const TSyncItem& item : items) QCOMPARE(server.Items.value(item.Href).Body, item.Body);
    // Clara is reported as added here, yet she is absent from the list.
    QCOMPARE(a.names(), (QStringList{u"Anna"_s, u"Boris"_s}));
}

void TestContactSync::damagedStateStopsTheSync_data()
{
    // Three kinds of damage: a file in another format, a collection line cut off at its end, and a
    // record line holding only a key and an href.
    QTest::addColumn<QByteArray>("state");
    QTest::newRow("not a state") << QByteArray("{\"version\":1}\n");
    QTest::newRow("cut short") << QByteArray("PeloraSyncState 1\ncollection\tcontacts\trev-1\t");
    QTest::newRow("damaged record line") << QByteArray("PeloraSyncState 1\ncollection\tcontacts\trev-1\t\nkey\t/a.vcf\n");
}

void TestContactSync::damagedStateStopsTheSync()
{
    QFETCH(QByteArray, state);
    TMemorySyncCollection server;
    Folder a;
    a.add(u"Anna"_s);
    a.save();
    // The damaged state is written before the first sync, so the folder has never synced with this
    // server.
    writeFile(a.path(u"sync-test.state"_s), state);
    // The sync must fail before any request. The error names the state file, the server gets no
    // call and no card, and the damaged file is left as it was, not overwritten.
    const TSyncReport report = a.sync(server);
    QVERIFY(!report.ok());
    QVERIFY2(report.Error.contains(u"sync-test.state"_s), qPrintable(report.Error));
    QCOMPARE(server.Calls, 0);
    QVERIFY(server.Items.isEmpty());
    QCOMPARE(readFile(a.path(u"sync-test.state"_s)), state);
}

QTEST_GUILESS_MAIN(TestContactSync)
#include "testContactSync.moc"
