#pragma once
// The base record of every stored list and the owning list that tells subscribers of each
// change and reads and writes itself as a list file, optionally guarded by a ".crc" checksum
// file and a ".bkp" backup copy.

#include "data/unitCompactText.h"
#include "platform/platformObject.h"
#include "platform/platformStream.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <string_view>
#include <vector>

class TMemoryStream;
class TNamedObjectList;
class TTextPool;

class TNamedObject : public TObject {
public:
    TNamedObject();
    ~TNamedObject() override = default;

    virtual void Clear();
    // Copies the base part; subclasses copy their own fields when source is of their class.
    virtual void Assign(const TNamedObject* source);
    virtual qint32 DataSize() const;
    virtual void SaveToStream(TStream& stream) const;
    virtual void LoadFromStream(TStream& stream);
    // After a read: texts that many records repeat take the pool's copy. Nothing by default.
    virtual void ShareTexts(TTextPool& pool);
    virtual void SaveToFile(const QString& path) const;
    virtual void LoadFromFile(const QString& path);

    TNamedObjectList* Owner = nullptr;
    TCompactAnsi Name;
    quintptr Data = 0; // a slot for the user interface; never stored
    // Last, so that a record type's first 4-byte field fills the padding after it.
    qint32 ID = -1;
};

// Makes the records a list creates when it reads a stream.
using TNamedObjectClass = TNamedObject* (*)();

template <class T>
TNamedObject* CreateRecord()
{
    return new T;
}

enum TListEvent : int {
    leNone = 0,
    leAdding = 1,
    leAdded = 2,
    leRemoving = 3,
    leRemoved = 4,
    leChanging = 5,
    leChanged = 6,
    leClear = 7,
    leRefresh = 8,
    leBeginUpdate = 9,
    leEndUpdate = 10,
    leLoadBegin = 11,
    leLoadEnd = 12,
    leSaveBegin = 13,
    leSaveEnd = 14,
};

// A subscriber's answer to an event.
enum TEventAnswer : quint8 { eaContinue = 0, eaStop = 1, eaTakeOver = 2 };

using TListEventHandler = std::function<quint8(TNamedObject* record, int event)>;

// A stretch of a list file that held no readable record and was passed over.
struct TSkippedBytes {
    qint64 Offset = 0;
    qint64 Count = 0;
    QString Reason;
};

// What the last load in backup mode (or a recovering load) met.
struct TLoadReport {
    bool FileFound = false;       // the main file or its backup exists
    bool FromBackup = false;      // the list holds the backup's records
    QString DamageReason;         // the main file's first read error; empty when it read cleanly
    QList<TSkippedBytes> Skipped; // the main file's damaged stretches, passed over
    // A file that exists but cannot be read (a folder in its place, no permission): the list
    // must not be written over it.
    QString UnreadablePath;
    QString UnreadableReason;
    // The backup holds records the list lacks (or could not be read whole): a save would
    // replace it, so it has to be copied aside first.
    bool BackupLacking = false;
};

class TSubscriber {
public:
    TListEventHandler Handler;
    const void* Target = nullptr;
};

class TNamedObjectList : public TObject {
public:
    TNamedObjectList();
    ~TNamedObjectList() override;
    TNamedObjectList(const TNamedObjectList&) = delete;
    TNamedObjectList& operator=(const TNamedObjectList&) = delete;

    virtual TNamedObject* Items(int index) const;
    virtual qint32 DataSize() const;
    virtual void SaveToStream(TStream& stream);
    virtual int LoadFromStream(TStream* stream, int count);
    virtual void SaveToFile(const QString& path);
    virtual void LoadFromFile(const QString& path);
    // SaveToFile, but files that already hold exactly what it would write (the main file, and in
    // backup mode the ".crc" and ".bkp" too) are left as they are: a list rebuilt at every start
    // writes nothing when nothing changed. Answers whether it wrote.
    bool SaveToFileIfChanged(const QString& path);
    virtual TNamedObject* ItemById(qint32 id) const;
    virtual TNamedObject* ItemByName(const QByteArray& name) const;
    virtual QString EventName(int code) const;

    int Count() const { return static_cast<int>(mItems.size()); }
    bool IsUpdating() const { return UpdateDepth > 0; }
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    // Answers false when a subscriber refused the record before it joined: it then stays with the
    // caller. A record a subscriber took over after it joined belongs to that subscriber.
    bool Add(TNamedObject* record);
    void Delete(int index);
    void DeleteById(qint32 id);
    void Remove(TNamedObject* record);
    quint8 Notify(TNamedObject* record, int code);
    void Subscribe(const void* target, TListEventHandler handler);
    void Unsubscribe(const void* target);
    void ClearSubscribers();
    int IndexOf(const TNamedObject* record) const;
    // The load of a guarded list (with ".crc" and ".bkp"), whatever LoadFromFile a subclass has;
    // it never raises. A damaged main file is read past its damage: every record that reads whole
    // after a damaged stretch is kept. The list then holds the main file's records, or the
    // backup's when it holds more. loadReport() says what was met.
    void LoadGuarded(const QString& path);
    // Reads every record of path that can be read, passing over damaged stretches (reported in
    // loadReport()); raises only when the file cannot be opened. The list is cleared first.
    void LoadRecovering(const QString& path);
    const TLoadReport& loadReport() const { return mReport; }
    // Why the last guarded load met a damaged main file (empty when it did not).
    const QString& damageReason() const { return mReport.DamageReason; }
    // Test seam: how a guarded load waits for the checksum file of a save in progress.
    static void SetChecksumWait(void (*wait)(int milliseconds));

    qint32 UpdateDepth = 0;
    bool Saving = false;
    bool Loading = false;
    bool KeepBackup = false;
    TNamedObjectClass ItemClass = &CreateRecord<TNamedObject>;

protected:
    // Reads records to the end of stream (or count of them when positive); the records read
    // stay even when one fails.
    int readRecords(TStream& stream, int count);

private:
    enum class AddResult { Added, Refused, TakenOver };
    AddResult addRecord(TNamedObject* record);
    void writeRecords(TStream& stream) const;
    // The ".crc" and ".bkp" files of a save in backup mode, for the bytes written.
    void writeGuards(const QString& path, const TMemoryStream& bytes) const;
    bool holdsSave(const QString& path, const TMemoryStream& bytes) const;
    void beginOperation(bool saving);
    void endOperation(bool saving);
    void loadWithBackup(const QString& path);
    // Reads records to the end of stream, passing over what cannot be read; the raw bytes of
    // each record read go to slices when given. Answers the first read error (empty: none).
    QString readRecovering(TMemoryStream& stream, QList<TSkippedBytes>& skipped, std::vector<std::string_view>* slices);
    qint64 nextRecordStart(TMemoryStream& stream, qint64 from, const QByteArray& head) const;
    bool takeOut(TNamedObject* record);

    std::vector<TNamedObject*> mItems;
    std::vector<TSubscriber> mSubscribers;
    bool mHoldsDuplicates = false; // some record was added twice
    TLoadReport mReport;
};

// A list of records of one class, with typed accessors.
template <class T>
class TTypedList : public TNamedObjectList {
public:
    TTypedList() { ItemClass = &CreateRecord<T>; }
    T* Item(int index) const { return dynamic_cast<T*>(Items(index)); }
    T* ById(qint32 id) const { return dynamic_cast<T*>(ItemById(id)); }
    T* ByName(const QByteArray& name) const { return dynamic_cast<T*>(ItemByName(name)); }
};
