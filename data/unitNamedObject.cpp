/*
 * Keeps records that carry an ID and a name in a list that owns them. Subscribers are told before
 * and after each change and may stop, veto or take over a record. The records are saved and loaded
 * as one run of tagged values. Saving and loading set Saving or Loading, send begin and end events
 * and bracket the work in BeginUpdate and EndUpdate, so a nested call only reads or writes. With
 * KeepBackup set, each file save also writes a checksum and a backup copy beside the file, and a
 * load compares them and recovers records around damaged stretches.
 */
#include "data/unitNamedObject.h"

#include "data/unitDataStreaming.h"
#include "data/unitStreams.h"
#include "data/unitTextPool.h"
#include "data/unitCRC32.h"
#include "platform/platformFileStream.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <memory>
#include <unordered_set>

using namespace Qt::StringLiterals;

TNamedObject::TNamedObject()
{
    // The call is qualified, so the base reset runs here even for derived records: ID -1, no name,
    // Data 0.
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
    // Example: a name of 3 characters gives 9 + 8 = 17 bytes.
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
    Name = ReadCompactAnsi(stream);
}

// Does nothing for a bare record; readRecords and readRecovering call it on each loaded record,
// with one pool per load.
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
    // The sum sizes the memory stream for a file save; it matches writeRecords only while each
    // record's DataSize matches what its SaveToStream writes.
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
    // Codes from 0 to leRefresh index the table in order; any other code reads as Unknown.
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
    // mHoldsDuplicates is set only when addRecord sees a record already in this list; without it
    // every entry is deleted, and with it the set skips pointers already freed.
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
    // std::next(found).base() turns the reverse iterator into the forward one for the same entry,
    // so for a duplicated record only its last entry is removed.
    mItems.erase(std::next(found).base());
    record->Owner = nullptr;
    return true;
}

TNamedObjectList::AddResult TNamedObjectList::addRecord(TNamedObject* record)
{
    // A take-over answer to leAdding refuses the record before it joins, and the caller still owns
    // it.
    if (Notify(record, leAdding) == eaTakeOver)
        return AddResult::Refused;
    // Adding a record already held here marks the list, so that Clear and Delete do not free it
    // twice.
    if (record->Owner == this && IndexOf(record) >= 0)
        mHoldsDuplicates = true;
    record->Owner = this;
    mItems.push_back(record);
    // On a take-over at leAdded, Notify has already taken the record back out, so it is no longer
    // in the list.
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
    // Only the answer to leRemoved decides whether the record is freed here; a take-over there
    // leaves it alive.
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
    // The count is fixed at the start, so subscribers added by a handler first hear the next
    // event; the second bound ends the loop if handlers unsubscribe during it.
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
        // Each take-over answer that comes with a record takes it out of the list at once, while
        // later handlers are still asked.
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

void TNamedObjectList::Unsubscribe(const void* target)
{
    std::erase_if(mSubscribers, [target](const TSubscriber& s) { return s.Target == target; });
}

void TNamedObjectList::ClearSubscribers()
{
    mSubscribers.clear();
}

int TNamedObjectList::readRecords(TStream& stream, int count)
{
    int read = 0;
    TTextPool texts;
    // Reads until the stream's end or, for a positive count, until count records have been read;
    // vetoed records count too.
    while (stream.Position() < stream.GetSize()) {
        TNamedObject* record = ItemClass();
        try {
            record->LoadFromStream(stream);
            record->ShareTexts(texts);
        } catch (...) {
            // A record that fails to load is freed and the error passes on; records read before it
            // stay in the list.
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
    // The event goes out before BeginUpdate, and at the end EndUpdate runs first, so leSaveEnd and
    // leLoadEnd arrive with the flag already cleared.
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
    // A save called while another save runs writes the records without events; during a load
    // nothing is written.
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
        // A count of 0 or a null stream reads nothing; a negative count reads to the end.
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
        // The records are serialised into memory first, so the same bytes go to the file and then
        // to the checksum and the backup.
        TMemoryStream bytes(DataSize());
        writeRecords(bytes);
        bytes.SaveToStream(file);
        file.Commit();
        writeGuards(path, bytes);
    } catch (...) {
        endOperation(true);
        throw;
    }
    endOperation(true);
}

bool TNamedObjectList::SaveToFileIfChanged(const QString& path)
{
    if (Saving || Loading)
        return false;
    beginOperation(true);
    bool written = false;
    try {
        TMemoryStream bytes(DataSize());
        writeRecords(bytes);
        // The file is rewritten only when its bytes differ from this save or, with KeepBackup,
        // when the checksum or backup files differ.
        if (!holdsSave(path, bytes)) {
            TFileStream file(path, TFileStream::Create);
            bytes.SaveToStream(file);
            file.Commit();
            writeGuards(path, bytes);
            written = true;
        }
    } catch (...) {
        endOperation(true);
        throw;
    }
    endOperation(true);
    return written;
}

void TNamedObjectList::writeGuards(const QString& path, const TMemoryStream& bytes) const
{
    if (!KeepBackup)
        return;
    const quint32 crc = Crc32Buffer(bytes.Memory(), bytes.Size());
    // The checksum is stored as the decimal text of the unsigned CRC, which loadWithBackup parses
    // with toUInt.
    FileIO::WriteWholeFile(path + u".crc"_s, QByteArray::number(crc));
    FileIO::WriteWholeFile(path + u".bkp"_s, bytes.Memory(), bytes.Size());
}

bool TNamedObjectList::holdsSave(const QString& path, const TMemoryStream& bytes) const
{
    if (!FileIO::HoldsBytes(path, bytes.Memory(), bytes.Size()))
        return false;
    if (!KeepBackup)
        return true;
    const QByteArray crc = QByteArray::number(Crc32Buffer(bytes.Memory(), bytes.Size()));
    return FileIO::HoldsBytes(path + u".crc"_s, crc.constData(), crc.size()) &&
           FileIO::HoldsBytes(path + u".bkp"_s, bytes.Memory(), bytes.Size());
}

void TNamedObjectList::LoadFromFile(const QString& path)
{
    // With KeepBackup the load goes through LoadGuarded, which swallows errors from the load
    // itself; otherwise a failed read raises after the end events.
    if (KeepBackup) {
        LoadGuarded(path);
        return;
    }
    if (Saving || Loading)
        return;
    beginOperation(false);
    Clear();
    mReport = {};
    try {
        TFileStream file(path, TFileStream::OpenReadDenyWrite);
        readRecords(file, -1);
    } catch (...) {
        endOperation(false);
        throw;
    }
    endOperation(false);
}

void TNamedObjectList::LoadGuarded(const QString& path)
{
    if (Saving || Loading)
        return;
    beginOperation(false);
    Clear();
    mReport = {};
    try {
        loadWithBackup(path);
    } catch (...) {
        // Nothing escapes a guarded load; what was read stays.
    }
    endOperation(false);
}

void TNamedObjectList::LoadRecovering(const QString& path)
{
    if (Saving || Loading)
        return;
    beginOperation(false);
    Clear();
    mReport = {};
    try {
        TMemoryStream bytes;
        bytes.LoadFromFile(path);
        // FileFound is set only after the whole file has been loaded into memory.
        mReport.FileFound = true;
        mReport.DamageReason = readRecovering(bytes, mReport.Skipped, nullptr);
    } catch (...) {
        endOperation(false);
        throw;
    }
    endOperation(false);
}

namespace {

void sleepFor(int milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

// The wait that loadWithBackup uses before going on without a checksum; SetChecksumWait can
// replace it, and a null function restores this sleep.
void (*checksumWait)(int) = &sleepFor;

// The whole file in memory: false when there is no such file. A file that exists but cannot be
// read raises.
bool readIfExists(const QString& path, TMemoryStream& bytes)
{
    try {
        bytes.LoadFromFile(path);
        return true;
    } catch (const EFileError&) {
        if (!QFileInfo::exists(path))
            return false;
        throw;
    }
}

} // namespace

void TNamedObjectList::SetChecksumWait(void (*wait)(int milliseconds))
{
    checksumWait = wait ? wait : &sleepFor;
}

QString TNamedObjectList::readRecovering(TMemoryStream& stream, QList<TSkippedBytes>& skipped,
                                         std::vector<std::string_view>* slices)
{
    // Every record begins with the same field tags (its ID's): a damaged stretch ends where a
    // record with that beginning reads whole.
    QByteArray head;
    {
        std::unique_ptr<TNamedObject> probe(ItemClass());
        TMemoryStream bytes;
        probe->SaveToStream(bytes);
        // Example: for a record that saves as TNamedObject does, the head is the integer tag 1
        // followed by the size 4 as four little-endian bytes.
        head = bytes.AsString().left(5);
    }
    QString firstError;
    TTextPool texts;
    const qint64 size = stream.GetSize();
    while (stream.Position() < size) {
        const qint64 start = stream.Position();
        std::unique_ptr<TNamedObject> record(ItemClass());
        QString error;
        try {
            record->LoadFromStream(stream);
        } catch (const EPeloraError& failure) {
            error = failure.message();
        } catch (...) {
            error = u"Error reading data from stream"_s;
        }
        if (error.isEmpty()) {
            record->ShareTexts(texts);
            // Each slice points into the stream's memory and stays valid only while that stream
            // lives unchanged.
            if (slices)
                slices->emplace_back(stream.Memory() + start, static_cast<size_t>(stream.Position() - start));
            TNamedObject* added = record.release();
            if (addRecord(added) == AddResult::Refused)
                delete added; // vetoed before it joined: nobody else holds it
            continue;
        }
        if (firstError.isEmpty())
            firstError = error;
        // The search starts one byte after the failed start, so every pass moves forward and the
        // loop ends. Example: a record failing at 100, with the next good one at 140, is skipped
        // as {100, 40, message}.
        const qint64 next = nextRecordStart(stream, start + 1, head);
        skipped.append({start, next - start, error});
        stream.Seek(next, TStream::FromBeginning);
    }
    return firstError;
}

qint64 TNamedObjectList::nextRecordStart(TMemoryStream& stream, qint64 from, const QByteArray& head) const
{
    const qint64 size = stream.GetSize();
    const QByteArrayView memory(stream.Memory(), size);
    const auto startsRecord = [&](qint64 at) { return memory.sliced(at).startsWith(head); };
    // With an empty head there is nothing to search for, and the rest of the stream counts as
    // damaged.
    for (qint64 at = head.isEmpty() ? size : memory.indexOf(head, from); at >= 0 && at < size;
         at = memory.indexOf(head, at + 1)) {
        std::unique_ptr<TNamedObject> record(ItemClass());
        stream.Seek(at, TStream::FromBeginning);
        try {
            record->LoadFromStream(stream);
        } catch (...) {
            continue;
        }
        // A field inside a record that merely looks like a beginning is unlikely to be followed
        // by another record's beginning as well.
        const qint64 end = stream.Position();
        if (end == size || startsRecord(end))
            return at;
    }
    return size;
}

void TNamedObjectList::loadWithBackup(const QString& path)
{
    const QString checksumPath = path + u".crc"_s;
    const QString backupPath = path + u".bkp"_s;
    // Only the first unreadable file and its reason are reported.
    const auto unreadable = [this](const QString& file, const QString& reason) {
        if (mReport.UnreadablePath.isEmpty()) {
            mReport.UnreadablePath = file;
            mReport.UnreadableReason = reason;
        }
    };

    bool hasExpected = false;
    quint32 expected = 0;
    try {
        const QByteArray text = FileIO::ReadWholeFile(checksumPath);
        // A checksum file that is not an unsigned number leaves hasExpected false, so the backup
        // cannot count as verified.
        expected = text.toUInt(&hasExpected);
    } catch (const EPeloraError&) {
        // The wait is for another process that has written the list and not yet its checksum;
        // where neither file exists there is nobody to wait for.
        if (QFileInfo::exists(path) || QFileInfo::exists(checksumPath))
            checksumWait(100);
    }

    bool backupExists = false;
    bool backupWhole = false;
    // Each record's bytes within its file, held in memory until the files are compared.
    TMemoryStream backup;
    std::vector<std::string_view> backupSlices;
    try {
        backupExists = readIfExists(backupPath, backup);
        if (backupExists) {
            QList<TSkippedBytes> skipped;
            backupWhole = readRecovering(backup, skipped, &backupSlices).isEmpty();
            // The backup stands alone only when it read without damage and its bytes match the
            // stored checksum; its records then make up the list.
            if (backupWhole && hasExpected && expected == Crc32Buffer(backup.Memory(), backup.Size())) {
                mReport.FileFound = true;
                mReport.FromBackup = true;
                return;
            }
        }
    } catch (const EPeloraError& error) {
        unreadable(backupPath, error.message());
    }
    mReport.FileFound = backupExists;
    // A backup that cannot be read whole gives way to the main file (it is kept aside below);
    // without a main file, what could be read of it stays.
    if (backupExists && !backupWhole && QFileInfo::exists(path))
        Clear();
    // Everything in the list so far came from the backup; the main file's records are appended
    // after them.
    const int backupCount = Count();

    TMemoryStream main;
    bool mainExists = false;
    try {
        mainExists = readIfExists(path, main);
    } catch (const EPeloraError& error) {
        unreadable(path, error.message());
    }
    if (!mainExists) {
        // No main file to read: the backup's records stand.
        mReport.FromBackup = backupExists;
        mReport.BackupLacking = backupExists && !backupWhole;
        return;
    }
    mReport.FileFound = true;
    std::vector<std::string_view> mainSlices;
    mReport.DamageReason = readRecovering(main, mReport.Skipped, &mainSlices);
    // Example: 5 backup records and a damaged main file yielding 7 give 12 in the list and a
    // mainCount of 7, so the main file wins. Its rival's records are deleted from the back, so
    // lower indices stay put, and each deletion sends the usual remove events.
    const int mainCount = Count() - backupCount;
    if (mReport.DamageReason.isEmpty() || mainCount > backupCount) {
        // The main file read cleanly, or it holds more than the backup: its records stand.
        for (int i = backupCount - 1; i >= 0; --i)
            Delete(i);
        if (backupExists) {
            // The set hashes slice contents, so a backup record counts as kept when the main file
            // holds a record with the very same bytes. Example: backup A, B, C and main A, C leave
            // B missing, so BackupLacking is set.
            const std::unordered_set<std::string_view> kept(mainSlices.cbegin(), mainSlices.cend());
            mReport.BackupLacking = !backupWhole || std::any_of(backupSlices.cbegin(), backupSlices.cend(),
                                                                [&kept](auto slice) { return !kept.contains(slice); });
        }
        return;
    }
    // The main file is damaged and the backup holds at least as much: its records stand,
    // unverified as they are.
    for (int i = Count() - 1; i >= backupCount; --i)
        Delete(i);
    mReport.FromBackup = true;
    mReport.BackupLacking = backupExists && !backupWhole;
}
