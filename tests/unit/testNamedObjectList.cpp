// The owning record list: events and answers, stream loads, and list files with checksum and backup.

#include "data/unitNamedObject.h"
#include "data/unitStreams.h"
#include "data/unitCRC32.h"
#include "platform/platformFileStream.h"
#include "support/testSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::fromHex;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Reset by init before each test. cleanup requires liveRecords to be 0 again, so every record must
// end up freed, by the list or by the test.
int liveRecords = 0;
// Counts only saves that got past the failSave check.
int savedRecords = 0;

// A base record that counts its lives and saves, and can fail on purpose.
class TCountedRecord : public TNamedObject {
public:
    TCountedRecord() { ++liveRecords; }
    ~TCountedRecord() override { --liveRecords; }
    void SaveToStream(TStream& stream) const override
    {
        // Throws before the base save runs, so none of this record's bytes reach the stream and
        // savedRecords stays unchanged.
        if (failSave)
            throw EWriteError(u"Error writing data to stream"_s);
        ++savedRecords;
        TNamedObject::SaveToStream(stream);
    }
    bool failSave = false;
};

// Returns a new heap record. The caller must either free it or hand it to a list that frees it.
TCountedRecord* record(const char* name, qint32 id = 0)
{
    auto* r = new TCountedRecord;
    r->Name = name;
    r->ID = id;
    return r;
}

// Writes one event per line: "code name" with the record's Name, or "code" for list events.
struct Recorder {
    QStringList events;
    // Codes missing from the map answer eaContinue.
    QHash<int, quint8> answers; // event code -> answer
    // -1 is not used as an event code in these tests, so by default the handler never throws.
    int throwOn = -1;

    void attach(TNamedObjectList& list)
    {
        // The Recorder's own address is the subscription target. Attaching the same Recorder twice
        // therefore keeps one subscription, as subscribeRules checks.
        list.Subscribe(this, [this](TNamedObject* r, int code) -> quint8 {
            events << (r ? u"%1 %2"_s.arg(code).arg(QString::fromLatin1(r->Name)) : QString::number(code));
            // The event is recorded before the throw, so a failing handler still shows up in
            // events.
            if (code == throwOn)
                throw std::runtime_error("handler failure");
            return answers.value(code, eaContinue);
        });
    }
};

// The expected bytes are produced by the base SaveToStream itself, so list output is compared with
// it rather than with hand-written bytes.
QByteArray baseRecordBytes(qint32 id, const QByteArray& name)
{
    TNamedObject r;
    r.ID = id;
    r.Name = name;
    TMemoryStream stream;
    r.SaveToStream(stream);
    return stream.AsString();
}

QStringList names(const TNamedObjectList& list)
{
    QStringList result;
    for (int i = 0; i < list.Count(); ++i)
        result << QString::fromLatin1(list.Items(i)->Name);
    return result;
}

// A list whose records are counted, so cleanup can check that every record it held was freed.
class TCountedList : public TTypedList<TCountedRecord> {};

} // namespace

class TestNamedObjectList : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        liveRecords = 0;
        savedRecords = 0;
    }

    // Runs after each test function and each data row, so a leaked record fails the test that
    // leaked it.
    void cleanup() { QCOMPARE(liveRecords, 0); }

    void baseRecord()
    {
        TNamedObject r;
        // A new record starts with ID -1.
        QCOMPARE(r.ID, -1);
        r.ID = 5;
        r.Name = "key";
        // DataSize must match the number of bytes SaveToStream writes below.
        QCOMPARE(r.DataSize(), 3 + 14);
        TMemoryStream stream;
        r.SaveToStream(stream);
        QCOMPARE(stream.AsString(), fromHex("01 04000000 05000000 05 03000000 6B6579"));
        TNamedObject copy;
        // Assign(nullptr) is accepted and leaves the default ID in place.
        copy.Assign(nullptr);
        QCOMPARE(copy.ID, -1);
        copy.Assign(&r);
        QCOMPARE(copy.Name, "key"_ba);
        // Clear returns the record to the state of a new one: ID -1 and an empty name.
        copy.Clear();
        QCOMPARE(copy.ID, -1);
        QVERIFY(copy.Name.isEmpty());

        QTemporaryDir dir;
        r.SaveToFile(dir.filePath(u"one"_s));
        TNamedObject loaded;
        loaded.LoadFromFile(dir.filePath(u"one"_s));
        QCOMPARE(loaded.ID, 5);
        QCOMPARE(loaded.Name, "key"_ba);
    }

    void addAndDeleteEvents()
    {
        Recorder recorder;
        TCountedList list;
        recorder.attach(list);
        QVERIFY(list.Add(record("a", 1)));
        QVERIFY(list.Add(record("b", 2)));
        // DeleteById removes a. Remove then takes b, which has moved to index 0.
        list.DeleteById(1);
        list.Remove(list.Items(0));
        // Each add sends 1 then 2 for the record, and each removal sends 3 then 4. These match
        // Adding, Added, Removing and Removed in eventNames.
        QCOMPARE(recorder.events, (QStringList{u"1 a"_s, u"2 a"_s, u"1 b"_s, u"2 b"_s, u"3 a"_s, u"4 a"_s,
                                                u"3 b"_s, u"4 b"_s}));
        QCOMPARE(list.Count(), 0);
        list.Delete(0); // out of range: nothing
        list.DeleteById(99);
        // Neither an out-of-range Delete nor an unknown ID sends any event.
        QCOMPARE(recorder.events.size(), 8);
    }

    void vetoedAdd()
    {
        Recorder first, second;
        TCountedList list;
        first.attach(list);
        second.attach(list);
        // A take-over answer to the adding event refuses the record. Add returns false, the list
        // stays empty and Owner stays null, so the test must free the record itself.
        second.answers[leAdding] = eaTakeOver;
        auto* r = record("x");
        QVERIFY(!list.Add(r));
        QCOMPARE(list.Count(), 0);
        QVERIFY(r->Owner == nullptr);
        // After a refused add no added event follows, so first saw only the adding one.
        QCOMPARE(first.events, QStringList{u"1 x"_s});
        delete r;
    }

    void laterAnswerOverridesAnEarlierTakeOver()
    {
        // The list acts on the last answer: a veto followed by "go on" lets the record in.
        Recorder first, second;
        TCountedList list;
        first.attach(list);
        second.attach(list);
        first.answers[leAdding] = eaTakeOver;
        QVERIFY(list.Add(record("x")));
        QCOMPARE(list.Count(), 1);
        // second answered eaContinue last, so the add went ahead and second saw both the adding
        // and the added event.
        QCOMPARE(second.events, (QStringList{u"1 x"_s, u"2 x"_s}));
    }

    void takenOverAfterAdded()
    {
        Recorder recorder;
        TCountedList list;
        recorder.attach(list);
        recorder.answers[leAdded] = eaTakeOver;
        auto* r = record("x");
        QVERIFY(list.Add(r)); // joined, then taken over: the subscriber owns it now
        // Add still returns true, but the list has let the record go again and cleared its Owner.
        QCOMPARE(list.Count(), 0);
        QVERIFY(r->Owner == nullptr);
        delete r;
    }

    void stopAnswerHidesLaterSubscribersButStillAdds()
    {
        Recorder first, second;
        TCountedList list;
        first.attach(list);
        second.attach(list);
        // eaStop ends the round for that event only. second never sees adding but does see added,
        // and the record is still added and owned by the list.
        first.answers[leAdding] = eaStop;
        QVERIFY(list.Add(record("x")));
        QCOMPARE(first.events, (QStringList{u"1 x"_s, u"2 x"_s}));
        QCOMPARE(second.events, QStringList{u"2 x"_s});
        QVERIFY(list.Items(0)->Owner == &list);
    }

    void removedTakeOverKeepsRecordAlive()
    {
        Recorder recorder;
        TCountedList list;
        recorder.attach(list);
        // Taking over the removed event stops the list from freeing the record. It stays alive
        // until the test deletes it.
        recorder.answers[leRemoved] = eaTakeOver;
        auto* r = record("x");
        list.Add(r);
        list.Delete(0);
        QCOMPARE(liveRecords, 1);
        QCOMPARE(list.Count(), 0);
        delete r;
    }

    void removingTakeOverTakesOutOnce()
    {
        Recorder recorder;
        TCountedList list;
        recorder.attach(list);
        // Taking over the removing event still removes a exactly once. The removed event is
        // answered eaContinue, so a is then freed.
        recorder.answers[leRemoving] = eaTakeOver;
        list.Add(record("a"));
        list.Add(record("b"));
        list.Delete(0);
        QCOMPARE(names(list), QStringList{u"b"_s});
        QCOMPARE(liveRecords, 1); // freed: Removed was not taken over
    }

    void failingHandlerKeepsPreviousAnswer()
    {
        Recorder first, second, third;
        TCountedList list;
        first.attach(list);
        second.attach(list);
        third.attach(list);
        first.answers[leChanged] = eaStop;
        second.throwOn = leChanged;
        auto* r = record("x");
        list.Add(r);
        // first answers eaStop, so the second handler, set to throw, is never called, and Notify
        // returns eaStop.
        QCOMPARE(list.Notify(r, leChanged), quint8(eaStop));
        QCOMPARE(second.events.size(), 2); // never reached: the first stopped
        // A take over, then a failing handler: the list goes on as if it answered 2 again.
        first.answers[leChanged] = eaTakeOver;
        third.answers[leChanged] = eaTakeOver;
        // first takes over, second throws, and third is still called and also takes over. The list
        // then lets the record go, so Count drops to 0.
        QCOMPARE(list.Notify(r, leChanged), quint8(eaTakeOver));
        QCOMPARE(second.events.last(), u"6 x"_s);
        QCOMPARE(third.events.last(), u"6 x"_s);
        QCOMPARE(list.Count(), 0);
        third.answers[leRefresh] = eaContinue;
        first.answers[leRefresh] = eaStop;
        second.throwOn = leRefresh;
        // For refresh first stops again, so the throwing second is never called and eaStop comes
        // back.
        QCOMPARE(list.Notify(nullptr, leRefresh), quint8(eaStop));
        delete r;
        // A list with no subscribers answers eaContinue.
        QCOMPARE(TNamedObjectList().Notify(nullptr, leChanged), quint8(eaContinue));
    }

    void failingHandlerAfterTakeOverAnswersTakeOver()
    {
        Recorder first, second;
        TCountedList list;
        first.attach(list);
        second.attach(list);
        first.answers[leChanged] = eaTakeOver;
        second.throwOn = leChanged;
        auto* r = record("x");
        list.Add(r);
        // A throw right after a take-over keeps the take-over answer, so the record still leaves
        // the list.
        QCOMPARE(list.Notify(r, leChanged), quint8(eaTakeOver));
        QCOMPARE(list.Count(), 0);
        delete r;
    }

    void subscribersAddedDuringNotifyWaitForTheNextEvent()
    {
        Recorder late;
        TCountedList list;
        int calls = 0;
        // The handler subscribes another target while Notify is delivering an event. That new
        // subscriber must not get the event already in progress.
        list.Subscribe(&calls, [&](TNamedObject*, int) -> quint8 {
            ++calls;
            late.attach(list);
            return eaContinue;
        });
        list.Notify(nullptr, leRefresh);
        QVERIFY(late.events.isEmpty());
        list.Notify(nullptr, leRefresh);
        // On the next Notify the late subscriber gets the refresh (8) exactly once, even though it
        // was attached again during that call.
        QCOMPARE(late.events, QStringList{u"8"_s});
    }

    void subscribeRules()
    {
        Recorder recorder;
        TCountedList list;
        recorder.attach(list);
        recorder.attach(list); // the same target twice: one subscription
        // A null target and an empty handler are both ignored, so only the recorder's event
        // appears below.
        list.Subscribe(nullptr, [](TNamedObject*, int) -> quint8 { return 0; });
        list.Subscribe(&list, TListEventHandler());
        list.Notify(nullptr, leRefresh);
        QCOMPARE(recorder.events, QStringList{u"8"_s});
        list.ClearSubscribers();
        list.Notify(nullptr, leRefresh);
        QCOMPARE(recorder.events.size(), 1);
    }

    void clearAndUpdateBrackets()
    {
        Recorder recorder;
        TCountedList list;
        list.Add(record("a"));
        list.Add(record("b"));
        recorder.attach(list);
        list.EndUpdate(); // unmatched: nothing
        QCOMPARE(list.UpdateDepth, 0);
        // Only the outer BeginUpdate sends 9, and only the EndUpdate that brings the depth back to
        // 0 sends 10.
        list.BeginUpdate();
        list.BeginUpdate();
        QVERIFY(list.IsUpdating());
        list.EndUpdate();
        list.EndUpdate();
        // Clear sends a single 7 rather than removal events for each record, and it frees both
        // records.
        list.Clear();
        QCOMPARE(recorder.events, (QStringList{u"9"_s, u"10"_s, u"7"_s}));
        QCOMPARE(liveRecords, 0);
    }

    void destructorClearsThenDropsSubscribers()
    {
        Recorder recorder;
        {
            TCountedList list;
            list.Add(record("a"));
            recorder.attach(list);
        }
        // Destroying the list clears it while the recorder is still subscribed, so the recorder
        // receives 7. It was declared first, so it outlives the list.
        QCOMPARE(recorder.events, QStringList{u"7"_s});
    }

    void lookups()
    {
        TCountedList list;
        list.Add(record("a", 1));
        auto* twin = record("a", 2);
        list.Add(twin);
        QCOMPARE(list.ItemById(2), twin);
        QVERIFY(list.ItemById(3) == nullptr);
        // Of two records named a, the one added first is found. The lookup is case-sensitive.
        QCOMPARE(list.ItemByName("a")->ID, 1);
        QVERIFY(list.ItemByName("A") == nullptr);
        QVERIFY(list.Items(-1) == nullptr);
        QVERIFY(list.Items(2) == nullptr);
        QCOMPARE(list.Item(1), twin);
        QCOMPARE(list.ByName("a")->ID, 1);
    }

    void sameRecordAddedTwice()
    {
        TCountedList list;
        auto* r = record("a");
        list.Add(r);
        // The same pointer is accepted twice and counts as two entries.
        list.Add(r);
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.ItemByName("a"), r);
        list.Delete(0);
        QCOMPARE(liveRecords, 1); // still listed once more: not freed
        QCOMPARE(list.Items(0), r);
        list.Add(r);
        list.Clear(); // freed once
        QCOMPARE(liveRecords, 0);
    }

    void eventNames()
    {
        TNamedObjectList list;
        const QStringList expected = {u"None"_s,    u"Adding"_s,  u"Added"_s, u"Removing"_s, u"Removed"_s,
                                      u"Changing"_s, u"Changed"_s, u"Clear"_s, u"Refresh"_s};
        for (int code = 0; code < expected.size(); ++code)
            QCOMPARE(list.EventName(code), expected[code]);
        // 9, 12 and 14 are sent as events in other tests, yet EventName still answers Unknown for
        // them, as it does for -1 and 15.
        for (int code : {-1, 9, 12, 14, 15})
            QCOMPARE(list.EventName(code), u"Unknown"_s);
    }

    void saveToStreamBracketsAndWritesRecords()
    {
        Recorder recorder;
        TCountedList list;
        list.Add(record("a", 1));
        list.Add(record("b", 2));
        recorder.attach(list);
        TMemoryStream stream;
        list.SaveToStream(stream);
        // The list's stream is just its records' bytes back to back, with no count or header in
        // front.
        QCOMPARE(stream.AsString(), baseRecordBytes(1, "a") + baseRecordBytes(2, "b"));
        // 13 and 14 bracket the whole save, with the update bracket 9, 10 inside.
        QCOMPARE(recorder.events, (QStringList{u"13"_s, u"9"_s, u"10"_s, u"14"_s}));
        // DataSize must equal the bytes actually written.
        QCOMPARE(list.DataSize(), stream.Size());
        QVERIFY(!list.Saving);
    }

    void loadFromStreamCounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("read");
        QTest::addColumn<qint64>("position");
        // Every record written below has this size, so the expected positions are whole multiples
        // of it.
        const qint64 each = baseRecordBytes(0, "r").size();
        QTest::newRow("zero reads nothing") << 0 << 0 << qint64(0);
        QTest::newRow("three of five") << 3 << 3 << 3 * each;
        // A negative count reads until the stream ends. A count larger than what is left stops at
        // the end without an error.
        QTest::newRow("negative reads to the end") << -1 << 5 << 5 * each;
        QTest::newRow("more than there are") << 9 << 5 << 5 * each;
    }

    void loadFromStreamCounts()
    {
        Recorder recorder;
        QFETCH(int, count);
        QFETCH(int, read);
        QFETCH(qint64, position);
        TMemoryStream stream;
        // Five identical records, one after the other.
        for (int i = 0; i < 5; ++i)
            stream.Write(baseRecordBytes(0, "r").constData(), baseRecordBytes(0, "r").size());
        stream.Seek(0, 0);
        TNamedObjectList list;
        list.Add(new TNamedObject); // appended to, not cleared
        recorder.attach(list);
        QCOMPARE(list.LoadFromStream(&stream, count), read);
        // The +1 is the record added before the load.
        QCOMPARE(list.Count(), read + 1);
        QCOMPARE(stream.Position(), position);
        // Every load is bracketed by 11 and 12, even when it reads nothing.
        QCOMPARE(recorder.events.first(), u"11"_s);
        QCOMPARE(recorder.events.last(), u"12"_s);
        // A null stream reads nothing and returns 0.
        QCOMPARE(list.LoadFromStream(nullptr, -1), 0);
    }

    void loadFromStreamFailureKeepsEarlierRecords()
    {
        Recorder recorder;
        TMemoryStream stream;
        const QByteArray bytes = baseRecordBytes(1, "a") + baseRecordBytes(2, "b");
        // The last byte is cut off, so a is read whole and b fails partway through.
        stream.SetAsString(bytes.left(bytes.size() - 1));
        stream.Seek(0, 0);
        TCountedList list;
        recorder.attach(list);
        QVERIFY_THROWS_EXCEPTION(EReadError, list.LoadFromStream(&stream, -1));
        // The record read before the failure stays in the list.
        QCOMPARE(names(list), QStringList{u"a"_s});
        // The closing 12 is still sent, and the Loading flag and update depth are reset.
        QCOMPARE(recorder.events.last(), u"12"_s);
        QVERIFY(!list.Loading);
        QCOMPARE(list.UpdateDepth, 0);
    }

    void saveAndLoadDuringEachOtherDoNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"list.dat"_s);
        TCountedList list;
        list.Add(record("a"));
        list.SaveToFile(path);
        const QByteArray before = readFile(path);

        TCountedList loader;
        bool tried = false;
        qint32 writtenDuringLoad = -1;
        int readDuringLoad = -1;
        // On the first added event during the load, the handler saves to memory, saves to the same
        // file and loads again. The list must ignore all three while it is loading.
        loader.Subscribe(&tried, [&](TNamedObject*, int code) -> quint8 {
            if (code == leAdded && !tried) {
                tried = true;
                TMemoryStream out;
                loader.SaveToStream(out); // a save during the load writes nothing
                loader.SaveToFile(path);
                writtenDuringLoad = out.Size();
                readDuringLoad = loader.LoadFromStream(&out, -1);
            }
            return eaContinue;
        });
        loader.LoadFromFile(path);
        QVERIFY(tried);
        QCOMPARE(writtenDuringLoad, 0);
        QCOMPARE(readDuringLoad, 0);
        // The nested SaveToFile left the file untouched.
        QCOMPARE(readFile(path), before);
    }

    void plainFileRoundTrip()
    {
        Recorder recorder;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"list.dat"_s);
        TCountedList list;
        list.Add(record("a", 1));
        list.Add(record("\xE4", 2));
        recorder.attach(list);
        list.SaveToFile(path);
        QCOMPARE(readFile(path), baseRecordBytes(1, "a") + baseRecordBytes(2, "\xE4"));
        // Without KeepBackup the file holds only the records, and no .crc file is written.
        QVERIFY(!QFile::exists(path + u".crc"_s));
        QCOMPARE(recorder.events, (QStringList{u"13"_s, u"9"_s, u"10"_s, u"14"_s}));
        recorder.events.clear();
        list.LoadFromFile(path);
        // A plain load first clears the list (7, inside the 9/10 update bracket) and then adds
        // each record with 1 and 2, all inside 11/12.
        QCOMPARE(recorder.events, (QStringList{u"11"_s, u"9"_s, u"7"_s, u"1 a"_s, u"2 a"_s, u"1 \u00E4"_s,
                                                u"2 \u00E4"_s, u"10"_s, u"12"_s}));
        QCOMPARE(list.Item(1)->ID, 2);
        // No temporary or backup file is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"list.dat"_s});
    }

    void plainLoadOfDamagedOrMissingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"list.dat"_s);
        const QByteArray bytes = baseRecordBytes(1, "a") + baseRecordBytes(2, "b");
        // Two bytes are cut off, so only a can be read completely.
        writeFile(path, bytes.left(bytes.size() - 2));
        TCountedList list;
        // The plain load throws but keeps the records it read before the damage.
        QVERIFY_THROWS_EXCEPTION(EReadError, list.LoadFromFile(path));
        QCOMPARE(names(list), QStringList{u"a"_s});
        // A missing file throws EFileError and leaves the list empty.
        QVERIFY_THROWS_EXCEPTION(EFileError, list.LoadFromFile(dir.filePath(u"missing.dat"_s)));
        QCOMPARE(list.Count(), 0);
        QVERIFY(!list.Loading);
    }

    void backupSaveOfEmptyList()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"people.dat"_s);
        TCountedList list;
        list.KeepBackup = true;
        list.SaveToFile(path);
        QCOMPARE(readFile(path), QByteArray());
        // An empty list still writes an empty main file, the checksum "0" and an empty backup.
        QCOMPARE(readFile(path + u".crc"_s), "0"_ba);
        QCOMPARE(readFile(path + u".bkp"_s), QByteArray());
        // After the main file is overwritten, the load still yields no records, and no exception
        // is expected.
        writeFile(path, "garbage that is never read"_ba);
        list.LoadFromFile(path);
        QCOMPARE(list.Count(), 0);
    }

    void backupSaveWritesChecksumAndCopy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"people.dat"_s);
        TCountedList list;
        list.KeepBackup = true;
        list.Add(record("a", 1));
        list.Add(record("b", 2));
        list.SaveToFile(path);
        const QByteArray bytes = baseRecordBytes(1, "a") + baseRecordBytes(2, "b");
        QCOMPARE(readFile(path), bytes);
        QCOMPARE(readFile(path + u".bkp"_s), bytes);
        QCOMPARE(readFile(path + u".crc"_s), QByteArray::number(Crc32Text(bytes)));
    }

    // Each case writes main, ".crc" and ".bkp" (a missing part is left out) and loads in backup mode.
    void backupLoad_data()
    {
        QTest::addColumn<QByteArray>("main");
        QTest::addColumn<QByteArray>("crc");
        QTest::addColumn<QByteArray>("backup");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("events");

        const QByteArray mainBytes = baseRecordBytes(1, "m1") + baseRecordBytes(2, "m2");
        const QByteArray backupBytes = baseRecordBytes(1, "b1");
        const QByteArray goodCrc = QByteArray::number(Crc32Text(backupBytes));
        const QByteArray missing = "<missing>";
        const QStringList fromMain = {u"m1"_s, u"m2"_s};
        const QStringList fromBackup = {u"b1"_s};

        // The checksum matches the backup, so the result is b1 alone. No record from the corrupt
        // main file is ever added.
        QTest::newRow("intact backup wins over a corrupt main file")
            << "\x01\x02"_ba << goodCrc << backupBytes << fromBackup
            << QStringList{u"11"_s, u"9"_s, u"7"_s, u"1 b1"_s, u"2 b1"_s, u"10"_s, u"12"_s};
        // With a wrong checksum, the expected events show the backup loaded first, the main
        // records added, and b1 then removed.
        QTest::newRow("checksum mismatch: the main file wins")
            << mainBytes << "12345"_ba << backupBytes << fromMain
            << QStringList{u"11"_s,   u"9"_s,    u"7"_s,    u"1 b1"_s, u"2 b1"_s, u"1 m1"_s, u"2 m1"_s,
                           u"1 m2"_s, u"2 m2"_s, u"3 b1"_s, u"4 b1"_s, u"10"_s,   u"12"_s};
        // An empty event list means events are not compared for that row (see backupLoad).
        QTest::newRow("missing checksum: the main file wins") << mainBytes << missing << backupBytes << fromMain
                                                              << QStringList();
        QTest::newRow("unparsable checksum: the main file wins")
            << mainBytes << "-5"_ba << backupBytes << fromMain << QStringList();
        QTest::newRow("missing backup: the main file") << mainBytes << goodCrc << missing << fromMain
                                                       << QStringList();
        // The truncated backup fails to read, so the list is cleared a second time (the second 7)
        // before the main records are added.
        QTest::newRow("damaged backup is dropped, main file read")
            << mainBytes << goodCrc << backupBytes.left(5) << fromMain
            << QStringList{u"11"_s, u"9"_s,    u"7"_s,    u"7"_s, u"1 m1"_s,
                           u"2 m1"_s, u"1 m2"_s, u"2 m2"_s, u"10"_s, u"12"_s};
        // m1 is added and then removed when the main file turns out short. b1 remains, although no
        // checksum confirmed it.
        QTest::newRow("main cut off: the unverified backup stays")
            << mainBytes.left(mainBytes.size() - 1) << missing << backupBytes << fromBackup
            << QStringList{u"11"_s,   u"9"_s,    u"7"_s,    u"1 b1"_s, u"2 b1"_s,
                           u"1 m1"_s, u"2 m1"_s, u"3 m1"_s, u"4 m1"_s, u"10"_s, u"12"_s};
        // With no main file the backup is used, even though this checksum does not belong to it.
        QTest::newRow("main missing: the unverified backup stays")
            << missing << "1"_ba << backupBytes << fromBackup << QStringList();
        // With no files at all, the result is an empty list and no exception.
        QTest::newRow("nothing at all") << missing << missing << missing << QStringList() << QStringList();
    }

    void backupLoad()
    {
        Recorder recorder;
        QFETCH(QByteArray, main);
        QFETCH(QByteArray, crc);
        QFETCH(QByteArray, backup);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, events);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"people.dat"_s);
        // The "<missing>" marker means that file is not created at all.
        const auto put = [](const QString& file, const QByteArray& bytes) {
            if (bytes != "<missing>")
                writeFile(file, bytes);
        };
        put(path, main);
        put(path + u".crc"_s, crc);
        put(path + u".bkp"_s, backup);

        TCountedList list;
        list.KeepBackup = true;
        // In every row, including the one with no files, this record must be gone after the load.
        list.Add(record("old")); // cleared by the load
        recorder.attach(list);
        list.LoadFromFile(path); // never raises in backup mode
        QCOMPARE(names(list), expected);
        if (!events.isEmpty())
            QCOMPARE(recorder.events, events);
        QVERIFY(!list.Loading);
        // Every path through the backup load must reset the Loading flag and the update depth.
        QCOMPARE(list.UpdateDepth, 0);
    }

    void checksumAboveSignedRangeIsAccepted()
    {
        // Find a one-record backup whose CRC-32 needs the 32nd bit.
        QByteArray backupBytes;
        // Tries IDs from 0 upward and stops at the first record whose CRC-32 is above the signed
        // 32-bit maximum.
        for (int id = 0;; ++id) {
            backupBytes = baseRecordBytes(id, "b");
            if (Crc32Text(backupBytes) > 2147483647u)
                break;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(u"people.dat"_s);
        writeFile(path, "corrupt"_ba);
        // The checksum text is therefore a number too large for a signed 32-bit parse. It must
        // still be accepted, so the backup wins over the corrupt main file.
        writeFile(path + u".crc"_s, QByteArray::number(Crc32Text(backupBytes)));
        writeFile(path + u".bkp"_s, backupBytes);
        TCountedList list;
        list.KeepBackup = true;
        list.LoadFromFile(path);
        QCOMPARE(names(list), QStringList{u"b"_s});
    }

    void saveToAFileBeingReadFailsAtOnce()
    {
        Recorder recorder;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"reminders.dat"_s);
        TCountedList list;
        list.KeepBackup = true;
        list.Add(record("a"));
        list.SaveToFile(path);
        const QByteArray before = readFile(path);
        const QByteArray crcBefore = readFile(path + u".crc"_s);
        list.Add(record("b"));
        // Reset after the first save so the check below counts only the attempt made while the
        // reader is open.
        savedRecords = 0;
        {
            // The file stays open for reading while writers are refused, until this block ends.
            TFileStream reader(path, TFileStream::OpenReadDenyWrite);
            recorder.attach(list);
            try {
                list.SaveToFile(path);
                QFAIL("a save to a file being read must fail");
            } catch (const EFileError& error) {
                // The message names the failed create and says that another process is using the
                // file.
                QVERIFY2(error.message().startsWith(u"Cannot create file \""_s), qPrintable(error.message()));
                QVERIFY(error.message().contains(u"being used by another process"_s));
            }
            QCOMPARE(savedRecords, 0); // nothing serialised
            // The save events still arrive in full around the failed attempt, and Saving is reset
            // afterwards.
            QCOMPARE(recorder.events, (QStringList{u"13"_s, u"9"_s, u"10"_s, u"14"_s}));
            QVERIFY(!list.Saving);
            // Another reader is welcome at the same time.
            TFileStream second(path, TFileStream::OpenReadDenyWrite);
        }
        // Neither the main file nor its checksum changed.
        QCOMPARE(readFile(path), before);
        QCOMPARE(readFile(path + u".crc"_s), crcBefore);
        list.SaveToFile(path); // the reader is gone
        // With the reader closed, both records are written.
        QCOMPARE(savedRecords, 2);
    }

    void readerIsRefusedWhileAWriterHoldsTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"file.dat"_s);
        writeFile(path, "old"_ba);
        TFileStream writer(path, TFileStream::Create);
        // While a writer holds the file, an open that refuses writers fails with EFileError. A
        // plain read open still succeeds.
        QVERIFY_THROWS_EXCEPTION(EFileError, TFileStream(path, TFileStream::OpenReadDenyWrite));
        TFileStream plain(path, TFileStream::OpenRead); // without denying writers it may read
    }

    void failedSaveLeavesTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"list.dat"_s);
        TCountedList list;
        list.Add(record("a"));
        list.SaveToFile(path);
        const QByteArray before = readFile(path);
        auto* bad = record("b");
        // This record throws while it is being written, after a has already been serialised.
        bad->failSave = true;
        list.Add(bad);
        QVERIFY_THROWS_EXCEPTION(EWriteError, list.SaveToFile(path));
        QCOMPARE(readFile(path), before);
        // The old file keeps its bytes, and no temporary file is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"list.dat"_s});
        QVERIFY(!list.Saving);
    }
};

QTEST_GUILESS_MAIN(TestNamedObjectList)
#include "testNamedObjectList.moc"
