#include "data/unitNamedObject.h"

#include "data/unitDataStreaming.h"
#include "data/unitStreams.h"
#include "data/unitTextPool.h"
#include "data/unitCRC32.h"
#include "platform/platformFileStream.h"

#include <QThread>

#include <algorithm>
#include <unordered_set>

using namespace Qt::StringLiterals;

TNamedObject::TNamedObject()
{
    TNamedObject::Clear();
}

void TNamedObject::Clear()
{
    ID = -1;
    Name.clear();
    Data = 0;
}

void TNamedObject::Assign(const TNamedObject* source)
{
    if (!source)
        return;
    Owner = source->Owner;
    ID = source->ID;
    Name = source->Name;
    Data = source->Data;
}

qint32 TNamedObject::DataSize() const
{
    return IntegerSize() + AnsiSize(Name);
}

void TNamedObject::SaveToStream(TStream& stream) const
{
    WriteInteger(stream, ID);
    WriteAnsi(stream, Name);
}

void TNamedObject::LoadFromStream(TStream& stream)
{
    ID = ReadInteger(stream);
    Name = ReadAnsi(stream);
}

void TNamedObject::ShareTexts(TTextPool&) {}

void TNamedObject::SaveToFile(const QString& path) const
{
    TFileStream file(path, TFileStream::Create);
    SaveToStream(file);
    file.Commit();
}

void TNamedObject::LoadFromFile(const QString& path)
{
    TFileStream file(path, TFileStream::OpenReadDenyWrite);
    LoadFromStream(file);
}

TNamedObjectList::TNamedObjectList() = default;

TNamedObjectList::~TNamedObjectList()
{
    Clear();
    ClearSubscribers();
}

TNamedObject* TNamedObjectList::Items(int index) const
{
    return index >= 0 && index < Count() ? mItems[static_cast<size_t>(index)] : nullptr;
}

qint32 TNamedObjectList::DataSize() const
{
    qint32 size = 0;
    for (const TNamedObject* record : mItems)
        size += record->DataSize();
    return size;
}

TNamedObject* TNamedObjectList::ItemById(qint32 id) const
{
    const auto found = std::find_if(mItems.begin(), mItems.end(), [id](auto* r) { return r->ID == id; });
    return found == mItems.end() ? nullptr : *found;
}

TNamedObject* TNamedObjectList::ItemByName(const QByteArray& name) const
{
    const auto found =
        std::find_if(mItems.begin(), mItems.end(), [&name](auto* r) { return r->Name == name; });
    return found == mItems.end() ? nullptr : *found;
}

QString TNamedObjectList::EventName(int code) const
{
    static const char16_t* const names[] = {u"None",    u"Adding",   u"Added", u"Removing", u"Removed",
                                            u"Changing", u"Changed", u"Clear", u"Refresh"};
    return code >= 0 && code <= leRefresh ? QString::fromUtf16(names[code]) : u"Unknown"_s;
}

int TNamedObjectList::IndexOf(const TNamedObject* record) const
{
    const auto found = std::find(mItems.begin(), mItems.end(), record);
    return found == mItems.end() ? -1 : static_cast<int>(found - mItems.begin());
}

void TNamedObjectList::Clear()
{
    // A record added twice is freed once.
    std::unordered_set<TNamedObject*> freed;
    while (!mItems.empty()) {
        TNamedObject* record = mItems.back();
        mItems.pop_back();
        if (!mHoldsDuplicates || freed.insert(record).second)
            delete record;
    }
    mHoldsDuplicates = false;
    Notify(nullptr, leClear);
}

void TNamedObjectList::BeginUpdate()
{
    if (UpdateDepth++ == 0)
        Notify(nullptr, leBeginUpdate);
}

void TNamedObjectList::EndUpdate()
{
    if (UpdateDepth <= 0) {
        UpdateDepth = 0;
        return;
    }
    if (--UpdateDepth == 0)
        Notify(nullptr, leEndUpdate);
}

bool TNamedObjectList::takeOut(TNamedObject* record)
{
    // Search from the back: records taken out are most often the newest.
    const auto found = std::find(mItems.rbegin(), mItems.rend(), record);
    if (found == mItems.rend())
        return false;
    mItems.erase(std::next(found).base());
    record->Owner = nullptr;
    return true;
}

TNamedObjectList::AddResult TNamedObjectList::addRecord(TNamedObject* record)
{
    if (Notify(record, leAdding) == eaTakeOver)
        return AddResult::Refused;
    if (record->Owner == this && IndexOf(record) >= 0)
        mHoldsDuplicates = true;
    record->Owner = this;
    mItems.push_back(record);
    if (Notify(record, leAdded) == eaTakeOver) {
        record->Owner = nullptr;
        return AddResult::TakenOver;
    }
    return AddResult::Added;
}

bool TNamedObjectList::Add(TNamedObject* record)
{
    return record && addRecord(record) != AddResult::Refused;
}

void TNamedObjectList::Delete(int index)
{
    TNamedObject* record = Items(index);
    if (!record)
        return;
    Notify(record, leRemoving);
    takeOut(record);
    const bool takenOver = Notify(record, leRemoved) == eaTakeOver;
    // A record added twice stays alive while its other entry is in the list.
    if (!takenOver && !(mHoldsDuplicates && IndexOf(record) >= 0))
        delete record;
}

void TNamedObjectList::DeleteById(qint32 id)
{
    if (TNamedObject* record = ItemById(id))
        Delete(IndexOf(record));
}

void TNamedObjectList::Remove(TNamedObject* record)
{
    const int index = IndexOf(record);
    if (index >= 0)
        Delete(index);
}

quint8 TNamedObjectList::Notify(TNamedObject* record, int code)
{
    quint8 answer = eaContinue;
    const size_t count = mSubscribers.size();
    for (size_t i = 0; i < count && i < mSubscribers.size(); ++i) {
        // A copy: a handler may subscribe others and move the subscriber table.
        const TListEventHandler handler = mSubscribers[i].Handler;
        try {
            answer = handler(record, code);
        } catch (...) {
            // A failing subscriber must not break the list operation; it keeps the last answer.
        }
        if (answer == eaStop)
            return eaStop;
        if (answer == eaTakeOver && record)
            takeOut(record);
    }
    return answer;
}

void TNamedObjectList::Subscribe(const void* target, TListEventHandler handler)
{
    if (!target || !handler)
        return;
    if (std::any_of(mSubscribers.begin(), mSubscribers.end(), [target](auto& s) { return s.Target == target; }))
        return;
    mSubscribers.push_back({std::move(handler), target});
}

void TNamedObjectList::ClearSubscribers()
{
    mSubscribers.clear();
}

int TNamedObjectList::readRecords(TStream& stream, int count)
{
    int read = 0;
    TTextPool texts;
    while (stream.Position() < stream.GetSize()) {
        TNamedObject* record = ItemClass();
        try {
            record->LoadFromStream(stream);
            record->ShareTexts(texts);
        } catch (...) {
            delete record;
            throw;
        }
        if (addRecord(record) == AddResult::Refused)
            delete record; // vetoed before it joined: nobody else holds it
        ++read;
        if (count > 0 && read >= count)
            break;
    }
    return read;
}

void TNamedObjectList::writeRecords(TStream& stream) const
{
    for (const TNamedObject* record : mItems)
        record->SaveToStream(stream);
}

void TNamedObjectList::beginOperation(bool saving)
{
    (saving ? Saving : Loading) = true;
    Notify(nullptr, saving ? leSaveBegin : leLoadBegin);
    BeginUpdate();
}

void TNamedObjectList::endOperation(bool saving)
{
    EndUpdate();
    (saving ? Saving : Loading) = false;
    Notify(nullptr, saving ? leSaveEnd : leLoadEnd);
}

void TNamedObjectList::SaveToStream(TStream& stream)
{
    if (Saving) {
        writeRecords(stream);
        return;
    }
    if (Loading)
        return;
    beginOperation(true);
    try {
        writeRecords(stream);
    } catch (...) {
        endOperation(true);
        throw;
    }
    endOperation(true);
}

int TNamedObjectList::LoadFromStream(TStream* stream, int count)
{
    const bool outermost = !Loading;
    if (outermost) {
        if (Saving)
            return 0;
        beginOperation(false);
    }
    int read = 0;
    try {
        if (count != 0 && stream)
            read = readRecords(*stream, count);
    } catch (...) {
        if (outermost)
            endOperation(false);
        throw;
    }
    if (outermost)
        endOperation(false);
    return read;
}

void TNamedObjectList::SaveToFile(const QString& path)
{
    if (Saving || Loading)
        return;
    beginOperation(true);
    try {
        // Opening first: a file being read refuses the save before anything is serialised.
        TFileStream file(path, TFileStream::Create);
        TMemoryStream bytes(DataSize());
        writeRecords(bytes);
        bytes.SaveToStream(file);
        file.Commit();
        if (KeepBackup) {
            const quint32 crc = Crc32Buffer(bytes.Memory(), bytes.Size());
            FileIO::WriteWholeFile(path + u".crc"_s, QByteArray::number(crc));
            FileIO::WriteWholeFile(path + u".bkp"_s, bytes.Memory(), bytes.Size());
        }
    } catch (...) {
        endOperation(true);
        throw;
    }
    endOperation(true);
}

void TNamedObjectList::LoadFromFile(const QString& path)
{
    if (Saving || Loading)
        return;
    beginOperation(false);
    Clear();
    mDamageReason.clear();
    try {
        if (KeepBackup) {
            loadWithBackup(path);
        } else {
            TFileStream file(path, TFileStream::OpenReadDenyWrite);
            readRecords(file, -1);
        }
    } catch (...) {
        endOperation(false);
        throw;
    }
    endOperation(false);
}

void TNamedObjectList::loadWithBackup(const QString& path)
{
    bool hasExpected = false;
    quint32 expected = 0;
    try {
        const QByteArray text = FileIO::ReadWholeFile(path + u".crc"_s);
        expected = text.toUInt(&hasExpected);
    } catch (const EPeloraError&) {
        QThread::msleep(100);
    }

    int backupCount = 0;
    bool backupRead = false;
    bool backupIntact = false;
    try {
        TMemoryStream backup;
        backup.LoadFromFile(path + u".bkp"_s);
        readRecords(backup, -1);
        backupCount = Count();
        backupRead = true;
        backupIntact = hasExpected && expected == Crc32Buffer(backup.Memory(), backup.Size());
    } catch (...) {
    }
    if (backupIntact)
        return;
    if (!backupRead) {
        backupCount = 0;
        Clear();
    }

    TMemoryStream main;
    try {
        main.LoadFromFile(path);
    } catch (...) {
        return; // no main file to read (or none that can be opened): the backup's records stand
    }
    try {
        readRecords(main, -1);
    } catch (const EPeloraError& error) {
        mDamageReason = error.message();
    } catch (...) {
        mDamageReason = u"Error reading data from stream"_s;
    }
    if (mDamageReason.isEmpty() || !backupRead || Count() - backupCount > backupCount) {
        // The main file read cleanly, or its records before the damage are more than the backup
        // holds: nothing that can be read is lost.
        for (int i = backupCount - 1; i >= 0; --i)
            Delete(i);
        return;
    }
    // The main file is damaged: keep the backup's records, unverified as they are.
    for (int i = Count() - 1; i >= backupCount; --i)
        Delete(i);
}
