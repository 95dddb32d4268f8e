/*
 * Describes each data file's record class as a table of named fields. Each field carries a writer
 * to JSON and a reader from a parsed JSON value, and the tables are built once by makeTypes.
 * WriteListJson dumps a list by writing every field of each record in table order. RecordFromJson
 * builds a record of the list's item class, reads only the fields present in the object, in table
 * order, and then runs the type's finish step. Types are found by name, or by a data file's
 * lower-cased file name.
 */
#include "tools/toolRecordTypes.h"

#include "model/unitHoliday.h"
#include "model/unitHoliminder.h"
#include "model/unitIdentity.h"
#include "model/unitOldIdentity.h"
#include "model/unitReminder.h"
#include "platform/platformCodePage.h"

#include <QFileInfo>
#include <QJsonObject>

#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void wrongKind(const QString& field, const char* expected)
{
    // The message names the field and the kind wanted. For example, a Name given as a number gives
    // "Name: expected a string".
    throw EPeloraError(u"%1: expected %2"_s.arg(field, QString::fromLatin1(expected)));
}

// One field of record class R held in the member of type M.
template <class R, class M>
TFieldSpec field(const QString& name, M R::*member)
{
    // Both lambdas capture the member pointer and cast the record down to R, so a spec may only be
    // applied to records of class R or one derived from it.
    TFieldSpec result;
    result.name = name;
    result.write = [member](const TNamedObject& record, TJsonWriter& out) {
        // qint32 is widened for the qint64 overload, and byte strings are converted from the ANSI
        // code page to text. Any other member type goes to the value() overload matching it.
        const M& value = static_cast<const R&>(record).*member;
        if constexpr (std::is_same_v<M, qint32>)
            out.value(qint64(value));
        else if constexpr (std::is_same_v<M, double>)
            out.value(value);
        else if constexpr (std::is_same_v<M, QByteArray> || std::is_same_v<M, TCompactAnsi>)
            out.value(CodePage::wideFromAnsi(value));
        else if constexpr (std::is_same_v<M, TCompactWide>)
            out.value(value.text());
        else
            out.value(value);
    };
    result.read = [member, name](TNamedObject& record, const QJsonValue& json) {
        M& value = static_cast<R&>(record).*member;
        if constexpr (std::is_same_v<M, qint32>) {
            // JSON numbers arrive as doubles, so the value must survive the conversion to qint32
            // unchanged. For example, 7.0 is taken as 7, while 2.5 converts to 2, differs, and
            // throws.
            const double number = json.toDouble();
            if (!json.isDouble() || number != qint32(number))
                wrongKind(name, "a 32-bit integer");
            value = qint32(number);
        } else if constexpr (std::is_same_v<M, double>) {
            if (!json.isDouble())
                wrongKind(name, "a number");
            value = json.toDouble();
        } else {
            // Every other member type accepts only a JSON string; members held as ANSI bytes are
            // converted back through the code page.
            if (!json.isString())
                wrongKind(name, "a string");
            if constexpr (std::is_same_v<M, QByteArray> || std::is_same_v<M, TCompactAnsi>)
                value = CodePage::ansiFromWide(json.toString());
            else
                value = json.toString();
        }
    };
    return result;
}

// Gives each type a factory for an empty list of its own class L.
template <class L>
std::function<std::unique_ptr<TNamedObjectList>()> listOf()
{
    return [] { return std::make_unique<L>(); };
}

QList<TFieldSpec> baseFields()
{
    // ID and Name come first in every type, read and written through the shared base class.
    return {field(u"ID"_s, &TNamedObject::ID), field(u"Name"_s, &TNamedObject::Name)};
}

QList<TRecordType> makeTypes()
{
    QList<TRecordType> types;
    // The "object" type has no file name, so RecordTypeForFile never returns it; it is reachable
    // only by name.
    types.append({u"object"_s, QString(), listOf<TNamedObjectList>(), baseFields(), {}});
    types.append({u"person"_s, u"people.dat"_s, listOf<TIdentityList>(),
                  baseFields() + QList<TFieldSpec>{
                      field(u"DisplayName"_s, &TIdentity::DisplayName), field(u"Sex"_s, &TIdentity::Sex),
                      field(u"Birthday"_s, &TIdentity::Birthday),
                      field(u"PrivateDates"_s, &TIdentity::PrivateDates),
                      field(u"Holidays"_s, &TIdentity::Holidays), field(u"Email"_s, &TIdentity::Email),
                      field(u"StatusIcons"_s, &TIdentity::StatusIcons), field(u"Extra"_s, &TIdentity::Extra),
                      // Not stored on its own: saving puts it into Extra, so it is read last.
                      field(u"Groups"_s, &TIdentity::Groups)},
                  [](TNamedObject& record, const QStringList& keys) {
                      // The finish step runs only on records made from this type's list, so the
                      // cast to TIdentity holds.
                      auto& person = static_cast<TIdentity&>(record);
                      // Without "Groups" the groups are those Extra names, as a load would give.
                      if (!keys.contains(u"Groups"_s)) person.readGroupsFromExtra();
                      // A birthday without a year stays so: its mark lives in Extra alone.
                      person.readYearUnknownFromExtra();
                  }});
    types.append({u"old-person"_s, u"users.dat"_s, listOf<TOldIdentityList>(),
                  baseFields() + QList<TFieldSpec>{
                      field(u"DisplayName"_s, &TOldIdentity::DisplayName),
                      field(u"SexText"_s, &TOldIdentity::SexText),
                      field(u"Birthday"_s, &TOldIdentity::Birthday),
                      field(u"OldDate"_s, &TOldIdentity::OldDate),
                      field(u"OldNumber"_s, &TOldIdentity::OldNumber),
                      field(u"SpouseUIN"_s, &TOldIdentity::SpouseUIN),
                      field(u"Holidays"_s, &TOldIdentity::Holidays), field(u"Email"_s, &TOldIdentity::Email),
                      field(u"Messenger"_s, &TOldIdentity::Messenger),
                      field(u"Address"_s, &TOldIdentity::Address), field(u"Phone"_s, &TOldIdentity::Phone),
                      field(u"OldText"_s, &TOldIdentity::OldText), field(u"Extra"_s, &TOldIdentity::Extra)}, {}});
    types.append({u"reminder"_s, u"reminders.dat"_s, listOf<TReminderList>(),
                  baseFields() + QList<TFieldSpec>{
                      field(u"Text"_s, &TReminder::Text), field(u"Start"_s, &TReminder::Start),
                      field(u"NextDue"_s, &TReminder::NextDue), field(u"Enabled"_s, &TReminder::Enabled),
                      field(u"Kind"_s, &TReminder::Kind), field(u"Days"_s, &TReminder::Days),
                      field(u"ReservedNumber"_s, &TReminder::ReservedNumber),
                      field(u"Sound"_s, &TReminder::Sound), field(u"StatusIcons"_s, &TReminder::StatusIcons),
                      field(u"Options"_s, &TReminder::Options)}, {}});
    types.append({u"holiday"_s, u"holidays.dat"_s, listOf<THolidayList>(),
                  baseFields() + QList<TFieldSpec>{
                      field(u"Title"_s, &THoliday::Title), field(u"Rule"_s, &THoliday::Rule),
                      field(u"Date"_s, &THoliday::Date), field(u"Category"_s, &THoliday::Category),
                      field(u"Hidden"_s, &THoliday::Hidden), field(u"Sex"_s, &THoliday::Sex),
                      field(u"Countries"_s, &THoliday::Countries), field(u"Note"_s, &THoliday::Note),
                      field(u"Extra"_s, &THoliday::Extra)}, {}});
    types.append({u"holiminder"_s, u"holidays.tmp"_s, listOf<THoliminderList>(),
                  baseFields() + QList<TFieldSpec>{
                      field(u"Title"_s, &THoliminder::Title), field(u"Date"_s, &THoliminder::Date),
                      field(u"NotifyAt"_s, &THoliminder::NotifyAt),
                      field(u"Countries"_s, &THoliminder::Countries),
                      field(u"Category"_s, &THoliminder::Category),
                      field(u"Participants"_s, &THoliminder::Participants),
                      field(u"Names"_s, &THoliminder::Names), field(u"Icons"_s, &THoliminder::Icons),
                      field(u"ReservedText"_s, &THoliminder::ReservedText)}, {}});
    return types;
}

} // namespace

const QList<TRecordType>& RecordTypes()
{
    // The table is built on the first call only and never changed afterwards, so the pointers the
    // lookups return stay valid.
    static const QList<TRecordType> types = makeTypes();
    return types;
}

const TRecordType* RecordTypeByName(const QString& name)
{
    for (const TRecordType& type : RecordTypes())
        if (type.name == name)
            return &type;
    return nullptr;
}

const TRecordType* RecordTypeForFile(const QString& path)
{
    // Only the file name counts, lower-cased, so /x/People.DAT matches people.dat.
    const QString fileName = QFileInfo(path).fileName().toLower();
    for (const TRecordType& type : RecordTypes())
        if (!type.fileName.isEmpty() && type.fileName == fileName)
            return &type;
    return nullptr;
}

void WriteRecordJson(const TRecordType& type, const TNamedObject& record, TJsonWriter& out)
{
    out.beginObject();
    // Every field in the table is written, whatever its value, so a dump always has the same keys
    // in the same order.
    for (const TFieldSpec& entry : type.fields) {
        out.key(entry.name);
        entry.write(record, out);
    }
    out.endObject();
}

void WriteListJson(const TRecordType& type, const TNamedObjectList& list, TJsonWriter& out)
{
    out.beginArray();
    for (int i = 0; i < list.Count(); ++i)
        WriteRecordJson(type, *list.Items(i), out);
    out.endArray();
}

std::unique_ptr<TNamedObject> RecordFromJson(const TRecordType& type, TNamedObjectList& list,
                                             const QJsonValue& json)
{
    if (!json.isObject())
        throw EPeloraError(u"every record must be a JSON object"_s);
    const QJsonObject object = json.toObject();
    // The list supplies a new record of its item class, and the unique_ptr owns it, so a throw
    // from a field reader frees the record.
    std::unique_ptr<TNamedObject> record(list.ItemClass());
    for (const TFieldSpec& entry : type.fields) {
        const auto found = object.find(entry.name);
        // A missing key leaves the field as the new record already had it, and keys that are not
        // fields are ignored.
        if (found != object.end())
            entry.read(*record, *found);
    }
    // finish receives every key present, so it can tell which fields the JSON actually gave.
    if (type.finish)
        type.finish(*record, object.keys());
    return record;
}
