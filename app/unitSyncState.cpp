#include "app/unitSyncState.h"

#include "app/unitMessages.h"
#include "platform/platformError.h"
#include "platform/platformFileStream.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStateVersion = 1;

// The file's bytes, or empty when it does not exist.
QByteArray readIfThere(const QString& path)
{
    if (!QFileInfo::exists(path)) return {};
    return FileIO::ReadWholeFile(path);
}

QJsonObject parseObject(const QString& path, const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || document.object().value(u"version"_s).toInt() != kStateVersion)
        throw EFileError(FormatMessage(LoadMessage("msgSyncStateUnreadable"_ba),
                                       {QDir::toNativeSeparators(path),
                                        error.error != QJsonParseError::NoError ? error.errorString()
                                                                                : u"version"_s}));
    return document.object();
}

QByteArray fromLatin(const QJsonValue& value)
{
    return value.toString().toLatin1();
}

} // namespace

QByteArray TSyncCollectionState::keyOf(const QString& href) const
{
    for (auto it = Records.cbegin(); it != Records.cend(); ++it)
        if (it->Href == href) return it.key();
    return {};
}

QString TSyncState::PathFor(const QString& folder, const QString& account)
{
    QString name = account;
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.' || c == u'@')) c = u'_';
    if (name.isEmpty() || name.startsWith(u'.')) name.prepend(u"account"_s);
    return QDir(folder).filePath(u"sync-%1.json"_s.arg(name));
}

void TSyncState::Load(const QString& path)
{
    Collections.clear();
    const QByteArray bytes = readIfThere(path);
    if (bytes.isEmpty()) return;
    const QJsonObject root = parseObject(path, bytes);
    const QJsonObject collections = root.value(u"collections"_s).toObject();
    for (auto it = collections.constBegin(); it != collections.constEnd(); ++it) {
        const QJsonObject object = it.value().toObject();
        TSyncCollectionState& collection = Collections[it.key()];
        // Tokens and tags are bytes the server chose; kept as Latin-1 so any byte survives.
        collection.Token = fromLatin(object.value(u"token"_s));
        const QJsonObject records = object.value(u"records"_s).toObject();
        collection.Records.reserve(records.size());
        for (auto r = records.constBegin(); r != records.constEnd(); ++r) {
            const QJsonArray fields = r.value().toArray();
            TSyncRecordState record;
            record.Href = fields.at(0).toString();
            record.ETag = fromLatin(fields.at(1));
            record.LocalHash = fromLatin(fields.at(2));
            record.RemoteHash = fromLatin(fields.at(3));
            record.ChangedHash = fromLatin(fields.at(4));
            record.ChangedBound = fields.at(5).toDouble();
            collection.Records.insert(r.key().toLatin1(), record);
        }
    }
}

void TSyncState::Save(const QString& path) const
{
    QJsonObject collections;
    for (auto it = Collections.cbegin(); it != Collections.cend(); ++it) {
        QJsonObject records;
        for (auto r = it->Records.cbegin(); r != it->Records.cend(); ++r) {
            QJsonArray fields{r->Href, QString::fromLatin1(r->ETag), QString::fromLatin1(r->LocalHash),
                              QString::fromLatin1(r->RemoteHash)};
            if (!r->ChangedHash.isEmpty()) {
                fields.append(QString::fromLatin1(r->ChangedHash));
                fields.append(r->ChangedBound);
            }
            records.insert(QString::fromLatin1(r.key()), fields);
        }
        collections.insert(it.key(), QJsonObject{{u"token"_s, QString::fromLatin1(it->Token)}, {u"records"_s, records}});
    }
    const QJsonObject root{{u"version"_s, kStateVersion}, {u"collections"_s, collections}};
    FileIO::WriteWholeFile(path, QJsonDocument(root).toJson(QJsonDocument::Compact));
}

QString TSyncBodyCache::PathFor(const QString& statePath)
{
    QString path = statePath;
    if (path.endsWith(u".json"_s)) path.chop(5);
    return path + u".cards"_s;
}

void TSyncBodyCache::Load(const QString& path)
{
    mBodies.clear();
    mModified = false;
    const QByteArray bytes = readIfThere(path);
    if (bytes.isEmpty()) return;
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
    mBodies.insert(href, body);
    mModified = true;
}

void TSyncBodyCache::Remove(const QString& href)
{
    if (mBodies.remove(href)) mModified = true;
}
