#pragma once
// The base record of every stored list and the owning list that tells subscribers of each
// change and reads and writes itself as a list file, optionally guarded by a ".crc" checksum
// file and a ".bkp" backup copy.

#include "data/unitCompactText.h"
#include "platform/platformObject.h"
#include "platform/platformStream.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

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
    void ClearSubscribers();
    int IndexOf(const TNamedObject* record) const;
    // Why the last LoadFromFile in backup mode met a damaged main file (empty when it did not).
    // The list then holds the records that could be read: the backup's, or, when the backup
    // held fewer or could not be read, those of the main file before the damage.
    const QString& damageReason() const { return mDamageReason; }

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
    void beginOperation(bool saving);
    void endOperation(bool saving);
    void loadWithBackup(const QString& path);
    bool takeOut(TNamedObject* record);

    std::vector<TNamedObject*> mItems;
    std::vector<TSubscriber> mSubscribers;
    bool mHoldsDuplicates = false; // some record was added twice
    QString mDamageReason;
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
