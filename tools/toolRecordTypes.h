#pragma once
// The record types pelora-tool reads and writes, each with its fields in stored order, and how
// a field turns into JSON and back.

#include "data/unitNamedObject.h"
#include "tools/toolJsonWriter.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct TFieldSpec {
    QString name;
    std::function<void(const TNamedObject&, TJsonWriter&)> write;
    // Raises EPeloraError when the JSON value is of the wrong kind.
    std::function<void(TNamedObject&, const QJsonValue&)> read;
};

struct TRecordType {
    QString name;     // as given to --type
    QString fileName; // the data file that holds this type
    std::function<std::unique_ptr<TNamedObjectList>()> createList;
    QList<TFieldSpec> fields;
    // Completes a record read from JSON: keys is what the object held.
    std::function<void(TNamedObject&, const QStringList& keys)> finish;
};

const QList<TRecordType>& RecordTypes();
const TRecordType* RecordTypeByName(const QString& name);
// The type a data file holds, by its file name; null when the name tells nothing.
const TRecordType* RecordTypeForFile(const QString& path);

void WriteRecordJson(const TRecordType& type, const TNamedObject& record, TJsonWriter& out);
void WriteListJson(const TRecordType& type, const TNamedObjectList& list, TJsonWriter& out);
// A record of the list's class, cleared, then filled from the object's keys. Raises EPeloraError.
std::unique_ptr<TNamedObject> RecordFromJson(const TRecordType& type, TNamedObjectList& list,
                                             const QJsonValue& json);
