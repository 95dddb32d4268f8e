/*
 * Reads and writes the two files a sync keeps per account. The state file holds tab-separated
 * lines, each collection's line followed by its records' lines. The body cache is versioned JSON
 * holding base64 bodies by href. Load splits the state by collection and leaves each collection's
 * record lines unread in RawRecords; parseRecords turns them into Records when asked, and Save
 * writes any lines still raw back unchanged before the parsed ones. Damaged input raises
 * EFileError naming the file, and Modified tells whether Set or Remove changed the cache since
 * Load.
 */
#include "app/unitSyncState.h"

#include "app/unitMessages.h"
#include "platform/platformError.h"
#include "platform/platformFileStream.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The version the body cache's JSON carries; parseObject refuses any other. The state file's own
// version is in its header line.
constexpr int kStateVersion = 1;

// The file's bytes, or empty when it does not exist.
QByteArray readIfThere(const QString& path)
{
    // A file that exists but is empty also yields empty, which both Load functions treat as no
    // saved state.
    if (!QFileInfo::exists(path)) return {};
    return FileIO::ReadWholeFile(path);
}

QJsonObject parseObject(const QString& path, const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Raises when the bytes are not JSON, not an object, or carry another version; the message
    // gets the parser's error text, or "version" when the JSON itself parsed.
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || document.object().value(u"version"_s).toInt() != kStateVersion)
        throw EFileError(FormatMessage(LoadMessage("msgSyncStateUnreadable"_ba),
                                       {QDir::toNativeSeparators(path),
                                        error.error != QJsonParseError::NoError ? error.errorString()
                                                                                : u"version"_s}));
    return document.object();
}


} // namespace

QByteArray TSyncCollectionState::keyOf(const QString& href) const
{
    // Searches Records only: a record still in RawRecords is not found until parseRecords has run.
    for (auto it = Records.cbegin(); it != Records.cend(); ++it)
        if (it->Href == href) return it.key();
    return {};
}

QString TSyncState::PathFor(const QString& folder, const QString& account)
{
    QString name = account;
    // Each character outside letters, digits, "-", "_", "." and "@" becomes "_": "me/you:x" gives
    // "me_you_x", so the file is "sync-me_you_x.state".
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.' || c == u'@')) c = u'_';
    // An empty name or one starting with "." gets "account" in front: "" gives "account" and ".x"
    // gives "account.x".
    if (name.isEmpty() || name.startsWith(u'.')) name.prepend(u"account"_s);
    return QDir(folder).filePath(u"sync-%1.state"_s.arg(name));
}

// The state is read at every sync, also when nothing changed: a line per record, its fields
// between tabs, rather than JSON, whose reading costs several times as much.
//   PeloraSyncState 1
//   collection<TAB>NAME<TAB>TOKEN<TAB>LOCAL-STAMP
//   KEY<TAB>HREF<TAB>ETAG<TAB>LOCAL<TAB>REMOTE[<TAB>CHANGED<TAB>BOUND]
// Fields are percent-escaped where they hold "%", a tab or a line break.
namespace {

const QByteArray kStateHeader = QByteArrayLiteral("PeloraSyncState 1");

QByteArray escapeField(const QByteArray& field)
{
    // Fields without these four characters are written as they are, so a field holding "%" in the
    // file was always escaped and unescapeField may decode it.
    if (!field.contains('%') && !field.contains('\t') && !field.contains('\n') && !field.contains('\r')) return field;
    // Everything but letters, digits and "-._~" is encoded, then spaces are put back: "50%
    // a<TAB>b" becomes "50%25 a%09b".
    return field.toPercentEncoding(QByteArray(), QByteArray(), '%').replace("%20", " ");
}

QByteArray unescapeField(QByteArrayView field)
{
    return field.contains('%') ? QByteArray::fromPercentEncoding(field.toByteArray()) : field.toByteArray();
}

} // namespace

namespace {

QList<QByteArrayView> splitFields(QByteArrayView line)
{
    // Empty fields are kept and a line without tabs is one field: "a<TAB><TAB>b" gives "a", "" and
    // "b". The views point into line's bytes.
    QList<QByteArrayView> fields;
    qsizetype from = 0;
    for (qsizetype tab = line.indexOf('\t'); tab >= 0; tab = line.indexOf('\t', from)) {
        fields.append(line.sliced(from, tab - from));
        from = tab + 1;
    }
    fields.append(line.sliced(from));
    return fields;
}

EFileError damagedState(const QString& path, const QString& what)
{
    return EFileError(FormatMessage(LoadMessage("msgSyncStateUnreadable"_ba), {QDir::toNativeSeparators(path), what}));
}

} // namespace

void TSyncCollectionState::parseRecords()
{
    if (RawRecords.isEmpty()) return;
    // RawRecords is emptied before reading, so a later call does nothing and Save writes these
    // records from Records alone.
    const QByteArray bytes = std::exchange(RawRecords, QByteArray());
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) end = bytes.size();
        const QByteArrayView line(bytes.constData() + start, end - start);
        start = end + 1;
        if (line.isEmpty()) continue;
        const QList<QByteArrayView> fields = splitFields(line);
        // A record line has five fields, or seven with a pending local change; the message quotes
        // at most its first 60 bytes.
        if (fields.size() != 5 && fields.size() != 7)
            throw damagedState(Path, QString::fromUtf8(line.first(std::min<qsizetype>(line.size(), 60))));
        TSyncRecordState record;
        record.Href = QString::fromUtf8(unescapeField(fields.at(1)));
        record.ETag = unescapeField(fields.at(2));
        record.LocalHash = unescapeField(fields.at(3));
        record.RemoteHash = unescapeField(fields.at(4));
        if (fields.size() == 7) {
            record.ChangedHash = unescapeField(fields.at(5));
            record.ChangedBound = fields.at(6).toByteArray().toDouble();
        }
        // A key that appears twice keeps the later line's record.
        Records.insert(unescapeField(fields.first()), record);
    }
}

void TSyncState::Load(const QString& path)
{
    Collections.clear();
    const QByteArray bytes = readIfThere(path);
    if (bytes.isEmpty()) return;
    qsizetype at = bytes.indexOf('\n');
    // The first line, trimmed, must be the header.
    if (at < 0 || QByteArrayView(bytes).first(at).trimmed() != kStateHeader) throw damagedState(path, u"header"_s);
    // A file not ending in a newline is refused as cut short.
    if (!bytes.endsWith('\n')) throw damagedState(path, u"cut short"_s);
    // Each collection's line, then its records' lines up to the next collection's.
    static const QByteArray marker = QByteArrayLiteral("\ncollection\t");
    qsizetype next = bytes.indexOf(marker, at);
    // The marker search starts at the header's newline, so a collection line right after the
    // header is found exactly there. Anything else after the header is refused, while a file of
    // the header alone gives no collections.
    if (next != at && bytes.size() > at + 1) throw damagedState(path, u"records before a collection"_s);
    while (next >= 0) {
        const qsizetype lineStart = next + 1;
        const qsizetype lineEnd = bytes.indexOf('\n', lineStart);
        const QList<QByteArrayView> fields = splitFields(QByteArrayView(bytes.constData() + lineStart, lineEnd - lineStart));
        if (fields.size() != 4) throw damagedState(path, u"collection"_s);
        // A name seen twice keeps the later line's token, stamp and records.
        TSyncCollectionState& collection = Collections[QString::fromUtf8(unescapeField(fields.at(1)))];
        collection.Token = unescapeField(fields.at(2));
        collection.LocalStamp = unescapeField(fields.at(3));
        collection.Path = path;
        next = bytes.indexOf(marker, lineEnd);
        // From just after the collection line up to and including the newline before the next one,
        // or to the end: RawRecords is empty or ends with a newline, so Save can append record
        // lines to it.
        collection.RawRecords = bytes.mid(lineEnd + 1, (next < 0 ? bytes.size() : next + 1) - lineEnd - 1);
    }
}

void TSyncState::Save(const QString& path) const
{
    QByteArray out = kStateHeader + '\n';
    for (auto it = Collections.cbegin(); it != Collections.cend(); ++it) {
        out += "collection\t" + escapeField(it.key().toUtf8()) + '\t' + escapeField(it->Token) + '\t'
             + escapeField(it->LocalStamp) + '\n';
        out += it->RawRecords; // lines never read are written back as they were
        for (auto r = it->Records.cbegin(); r != it->Records.cend(); ++r) {
            out += escapeField(r.key()) + '\t' + escapeField(r->Href.toUtf8()) + '\t' + escapeField(r->ETag) + '\t'
                 + escapeField(r->LocalHash) + '\t' + escapeField(r->RemoteHash);
            // Uses the seven-field form only when a local change is pending; 17 significant digits
            // read back as the same double.
            if (!r->ChangedHash.isEmpty())
                out += '\t' + escapeField(r->ChangedHash) + '\t' + QByteArray::number(r->ChangedBound, 'g', 17);
            out += '\n';
        }
    }
    FileIO::WriteWholeFile(path, out);
}

QString TSyncBodyCache::PathFor(const QString& statePath)
{
    QString path = statePath;
    // "sync-x.state" gives "sync-x.cards"; a path without ".state" just gets ".cards" appended.
    if (path.endsWith(u".state"_s)) path.chop(6);
    return path + u".cards"_s;
}

void TSyncBodyCache::Load(const QString& path)
{
    mBodies.clear();
    mModified = false;
    const QByteArray bytes = readIfThere(path);
    if (bytes.isEmpty()) return;
    // A missing or non-object "bodies" gives an empty cache.
    const QJsonObject bodies = parseObject(path, bytes).value(u"bodies"_s).toObject();
    mBodies.reserve(bodies.size());
    for (auto it = bodies.constBegin(); it != bodies.constEnd(); ++it)
        mBodies.insert(it.key(), QByteArray::fromBase64(it.value().toString().toLatin1()));
}

void TSyncBodyCache::Save(const QString& path) const
{
    QJsonObject bodies;
    for (auto it = mBodies.cbegin(); it != mBodies.cend(); ++it)
        bodies.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    const QJsonObject root{{u"version"_s, kStateVersion}, {u"bodies"_s, bodies}};
    FileIO::WriteWholeFile(path, QJsonDocument(root).toJson(QJsonDocument::Compact));
}

void TSyncBodyCache::Set(const QString& href, const QByteArray& body)
{
    // Marks the cache modified even when the body is unchanged.
    mBodies.insert(href, body);
    mModified = true;
}

void TSyncBodyCache::Remove(const QString& href)
{
    // Only a removal that found the href marks it.
    if (mBodies.remove(href)) mModified = true;
}
