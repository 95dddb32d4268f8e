// dump and pack: data files to JSON and back, through the program's own record classes.

#include "app/unitOneInstance.h"
#include "data/unitOptionsList.h"
#include "model/unitBackupFile.h"
#include "platform/platformCodePage.h"
#include "platform/platformFileStream.h"
#include "tools/toolCommands.h"
#include "tools/toolRecordTypes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// These two names are not record types. RunDump and RunPack send them down their own branches
// (dumpOptions/packOptions and dumpBackup/packBackup) before RecordTypeByName is used.
const QString kOptions = u"options"_s;
const QString kBackup = u"backup"_s;

// The parsed command line shared by dump and pack. An empty type means typeFor takes the type from
// the file name. Files keeps the positional arguments in the order given.
struct TDataArguments {
    QString type;
    bool keepBackup = false;
    QStringList files;
};

// Answers an empty error text on success.
QString parseArguments(const QStringList& arguments, TDataArguments& parsed)
{
    // Options may stand anywhere among the files, and a later --type replaces an earlier one.
    // There is no "--" end marker, so a file name starting with "--" is taken as an unknown
    // option. Example: ["a.dat", "--type", "person"] gives type "person" and files ["a.dat"].
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--type"_s) {
            // Steps past the option to its value. When --type is the last argument there is no
            // value, and the usage error is answered before reading past the end.
            if (++i >= arguments.size())
                return u"--type needs a type"_s;
            parsed.type = arguments[i];
        } else if (argument == u"--keep-backup"_s) {
            parsed.keepBackup = true;
        } else if (argument.startsWith(u"--"_s)) {
            return u"unknown option \"%1\""_s.arg(argument);
        } else {
            parsed.files << argument;
        }
    }
    return QString();
}

// The type name for a file: the one asked for, else what the file name says.
QString typeFor(const TDataArguments& parsed, const QString& path)
{
    // A type named with --type wins even for a file called config.dat or ending in .pbk.
    if (!parsed.type.isEmpty())
        return parsed.type;
    const QFileInfo info(path);
    // Both checks ignore case and come before the record-type table, so config.dat never reaches
    // RecordTypeForFile. Example: "Saved.PBK" gives "backup".
    if (info.fileName().compare(u"config.dat"_s, Qt::CaseInsensitive) == 0)
        return kOptions;
    if (info.suffix().compare(u"pbk"_s, Qt::CaseInsensitive) == 0)
        return kBackup;
    // A file name the table does not know gives an empty name, which unknownTypeText turns into
    // the hint to use --type.
    const TRecordType* type = RecordTypeForFile(path);
    return type ? type->name : QString();
}

QString unknownTypeText(const QString& type, const QString& path)
{
    // An empty type can only come from typeFor failing on the file name. A non-empty one was named
    // with --type but RecordTypeByName did not know it.
    if (type.isEmpty())
        return u"%1: cannot tell the type of this file; name it with --type"_s.arg(path);
    return u"unknown type \"%1\""_s.arg(type);
}

int dumpOptions(const QString& path)
{
    // A load failure returns before anything is printed, so standard output stays empty and the
    // exit status is 1.
    TStringList options;
    try {
        options.LoadFromFile(path);
    } catch (const EPeloraError& error) {
        return Fail(error.message());
    }
    // One key per name, in the order names first appear; the value is the one lookups find.
    TJsonWriter out;
    out.beginObject();
    // Keyed by the line IndexOfName finds, so a name that appears on several lines gives one key.
    // That key sits at the position of the name's first line and carries the value GetOption
    // answers. Lines whose name is empty are skipped.
    QSet<int> printed; // by the line lookups find for the name
    for (int i = 0; i < options.Count(); ++i) {
        const QByteArray name = options.NameOf(i);
        if (name.isEmpty() || printed.contains(options.IndexOfName(name)))
            continue;
        printed.insert(options.IndexOfName(name));
        // Names and values are stored as ANSI bytes and become wide text through the code page,
        // the inverse of what packOptions does.
        out.key(CodePage::wideFromAnsi(name));
        out.value(CodePage::wideFromAnsi(GetOption(options, name)));
    }
    out.endObject();
    PrintOut(out.text());
    return 0;
}

// Whatever ReadBackupFile had read before an error is still printed, as a complete JSON object.
// The error then follows on standard error with the counts read, and the exit status is 1.
int dumpBackup(const QString& path)
{
    const TRecordType* personType = RecordTypeByName(u"person"_s);
    const TRecordType* reminderType = RecordTypeByName(u"reminder"_s);
    TIdentityList persons;
    TReminderList reminders;
    QString failure;
    try {
        ReadBackupFile(path, persons, reminders);
    } catch (const EPeloraError& error) {
        failure = error.message();
    }
    TJsonWriter out;
    out.beginObject();
    out.key(u"persons"_s);
    WriteListJson(*personType, persons, out);
    out.key(u"reminders"_s);
    WriteListJson(*reminderType, reminders, out);
    out.endObject();
    PrintOut(out.text());
    if (!failure.isEmpty())
        return Fail(u"%1: %2 (after %3 persons and %4 reminders)"_s.arg(path, failure)
                        .arg(persons.Count())
                        .arg(reminders.Count()));
    return 0;
}

int dumpRecords(const TRecordType& type, const QString& path, bool keepBackup)
{
    // With --keep-backup a missing file can still be read from its .bkp copy, so only an unguarded
    // read checks that the file exists.
    if (!keepBackup && !QFileInfo::exists(path))
        return Fail(u"%1: no such file"_s.arg(path));
    auto list = type.createList();
    // Set before loading, so the list loads as a guarded list only when asked to.
    list->KeepBackup = keepBackup;
    QString failure;
    try {
        // Past a damaged stretch, every record that reads whole is still printed.
        if (keepBackup)
            list->LoadGuarded(path);
        else
            list->LoadRecovering(path);
    } catch (const EPeloraError& error) {
        failure = error.message();
    }
    const TLoadReport& report = list->loadReport();
    // A thrown error comes first. Otherwise a reason the report gives for an unreadable file
    // counts as the failure.
    if (failure.isEmpty())
        failure = report.UnreadableReason;
    TJsonWriter out;
    // The records read are printed before any error exit, so a damaged file still yields the JSON
    // of every record that could be read.
    WriteListJson(type, *list, out);
    PrintOut(out.text());
    if (!failure.isEmpty())
        return Fail(failure);
    // Each skipped stretch is reported on standard error, but these calls ignore Fail's answer.
    // Skipped stretches alone leave the exit status at 0, and only a DamageReason turns it into 1.
    for (const TSkippedBytes& skipped : report.Skipped)
        Fail(u"%1: skipped %2 bytes at offset %3: %4"_s.arg(path).arg(skipped.Count).arg(skipped.Offset).arg(
            skipped.Reason));
    // Example: "people.dat: <reason> (12 records read, from the backup copy)". The tail is added
    // only when the report says the backup copy was read.
    if (!report.DamageReason.isEmpty())
        return Fail(u"%1: %2 (%3 records read%4)"_s.arg(path, report.DamageReason)
                        .arg(list->Count())
                        .arg(report.FromBackup ? u", from the backup copy"_s : QString()));
    return 0;
}

QJsonDocument readJson(const QString& path, QString& error)
{
    // On a read error the answer is a null document with error set. Otherwise error is set only
    // when the bytes are not valid JSON, naming the offset Qt reports.
    QByteArray bytes;
    try {
        bytes = FileIO::ReadWholeFile(path);
    } catch (const EPeloraError& failure) {
        error = failure.message();
        return QJsonDocument();
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (document.isNull())
        error = u"%1: not valid JSON at offset %2: %3"_s.arg(path).arg(parseError.offset).arg(
            parseError.errorString());
    return document;
}

void fillList(const TRecordType& type, TNamedObjectList& list, const QJsonValue& json, const QString& what)
{
    // Any JSON value that is not an array is refused, including an object handed on by RunPack.
    if (!json.isArray())
        throw EPeloraError(u"%1 must be a JSON array of records"_s.arg(what));
    const QJsonArray records = json.toArray();
    for (qsizetype i = 0; i < records.size(); ++i) {
        try {
            // Each record is built against the list it will join. A bad record aborts the whole
            // fill with its 1-based position. Example: "persons, record 3: ...".
            auto record = RecordFromJson(type, list, records[i]);
            // On a true answer the list keeps the record, so the unique_ptr lets go of it. On
            // false the record is deleted at the end of this iteration and leaves no trace in the
            // output.
            if (list.Add(record.get()))
                record.release();
        } catch (const EPeloraError& error) {
            throw EPeloraError(u"%1, record %2: %3"_s.arg(what).arg(i + 1).arg(error.message()));
        }
    }
}

void packOptions(const QJsonDocument& document, const QString& out)
{
    if (!document.isObject())
        throw EPeloraError(u"an option list must be a JSON object of names and values"_s);
    // Every value must be a JSON string, so numbers and booleans are refused rather than
    // converted. QJsonObject iterates its keys sorted, so the saved order follows the key names,
    // not the JSON text.
    const QJsonObject object = document.object();
    TStringList options;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            throw EPeloraError(u"%1: expected a string"_s.arg(it.key()));
        // Keys and values go back to ANSI bytes through the code page, the inverse of dumpOptions.
        SetOption(options, CodePage::ansiFromWide(it.key()), CodePage::ansiFromWide(it.value().toString()));
    }
    options.SaveToFile(out);
}

void packBackup(const QJsonDocument& document, const QString& out)
{
    if (!document.isObject())
        throw EPeloraError(u"a backup must be a JSON object with \"persons\" and \"reminders\""_s);
    TIdentityList persons;
    TReminderList reminders;
    const QJsonObject object = document.object();
    // A missing "persons" or "reminders" key counts as an empty array, so a backup with only one
    // of them packs. A key that is present but not an array is refused by fillList.
    fillList(*RecordTypeByName(u"person"_s), persons, object.value(u"persons"_s).isUndefined()
                 ? QJsonValue(QJsonArray()) : object.value(u"persons"_s), u"persons"_s);
    fillList(*RecordTypeByName(u"reminder"_s), reminders, object.value(u"reminders"_s).isUndefined()
                 ? QJsonValue(QJsonArray()) : object.value(u"reminders"_s), u"reminders"_s);
    // Both lists are filled completely before anything is written, so a bad record stops the pack
    // before WriteBackupFile is called.
    WriteBackupFile(out, persons, reminders);
}

} // namespace

int RunDump(const QStringList& arguments)
{
    TDataArguments parsed;
    const QString error = parseArguments(arguments, parsed);
    if (!error.isEmpty())
        return UsageError(error);
    if (parsed.files.size() != 1)
        return UsageError(u"dump takes one file"_s);
    const QString path = parsed.files.first();
    // Checked in this order: options, backup, then a record type. A type RecordTypeByName does not
    // know is a usage error with exit status 2.
    const QString typeName = typeFor(parsed, path);
    if (typeName == kOptions)
        return dumpOptions(path);
    if (typeName == kBackup)
        return dumpBackup(path);
    const TRecordType* type = RecordTypeByName(typeName);
    if (!type)
        return UsageError(unknownTypeText(typeName, path));
    return dumpRecords(*type, path, parsed.keepBackup);
}

int RunPack(const QStringList& arguments)
{
    TDataArguments parsed;
    const QString error = parseArguments(arguments, parsed);
    if (!error.isEmpty())
        return UsageError(error);
    if (parsed.files.size() != 2)
        return UsageError(u"pack takes an input JSON file and an output file"_s);
    const QString in = parsed.files[0];
    const QString out = parsed.files[1];
    // The type comes from the output's name, since the input is JSON whatever it holds. It is
    // checked before the JSON is read, so a wrong type costs no file access.
    const QString typeName = typeFor(parsed, out);
    const TRecordType* type = RecordTypeByName(typeName);
    // A null type is allowed only for the options and backup pseudo types, which do not go through
    // a TRecordType.
    if (!type && typeName != kOptions && typeName != kBackup)
        return UsageError(unknownTypeText(typeName, out));

    QString readError;
    const QJsonDocument document = readJson(in, readError);
    if (!readError.isEmpty())
        return Fail(readError);
    // Into a data folder only while no Pelora runs on it: its next save would undo this one.
    const QString folder = QFileInfo(out).absolutePath();
    if (IsDataFolder(folder) && TakeDataFolderLock(folder) != TDataFolderLock::Taken)
        return Fail(u"%1 is a data folder in use by a running Pelora; close Pelora first"_s.arg(folder));
    try {
        if (typeName == kOptions) {
            packOptions(document, out);
        } else if (typeName == kBackup) {
            packBackup(document, out);
        } else {
            auto list = type->createList();
            // An object document is handed on as an object rather than turned into an array, so
            // fillList reports that it must be an array.
            fillList(*type, *list, document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()),
                     in);
            // A checksum file left beside OUT would no longer match it, and the program would
            // read the old backup copy instead: such a file is written guarded as well.
            const bool guarded = QFileInfo::exists(out + u".crc"_s);
            list->KeepBackup = parsed.keepBackup || guarded;
            list->SaveToFile(out);
            // The message only informs: Fail's answer is ignored and the exit status stays 0.
            if (guarded && !parsed.keepBackup)
                Fail(u"%1 had a checksum file beside it: the checksum and the backup copy were written anew"_s
                         .arg(out));
        }
    } catch (const EPeloraError& failure) {
        return Fail(failure.message());
    }
    return 0;
}

// The text is converted to the local 8-bit encoding for the terminal. Answering 1 lets callers
// write "return Fail(...)". Calls that drop the answer only print a warning.
int Fail(const QString& text)
{
    std::fprintf(stderr, "pelora-tool: %s\n", text.toLocal8Bit().constData());
    return 1;
}

// The same message line as Fail, with status 2 for a wrong command line.
int UsageError(const QString& text)
{
    Fail(text);
    return 2;
}

// Flushing at once keeps standard output ahead of the error lines written later. When both streams
// go to one terminal, the printed data then comes before the messages about it.
void PrintOut(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}
