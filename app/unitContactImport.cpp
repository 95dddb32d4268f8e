/*
 * Reads contacts from address-book export text and merges them into a person list. ImportContacts
 * decodes the bytes, picks the separator from the first line and splits the records. A TImporter
 * then maps the header's columns to match names and passes each later line through ImportLine.
 * MergeContacts instead passes ready-made TContactRecord values through Merge. Both paths share
 * one merge step: it finds a person by match entry or display name, or creates one, fills it, and
 * tallies Added, Updated, Unchanged and Skipped along with the values not taken. Every change to
 * the list happens between BeginUpdate and EndUpdate.
 */
#include "app/unitContactImport.h"

#include "app/unitMessages.h"
#include "data/unitOptionsList.h"
#include "infra/unitUserText.h"
#include "model/unitDateText.h"
#include "model/unitGroupFilter.h"
#include "platform/platformCodePage.h"
#include "platform/platformDateTime.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Every code unit up to and including space (32) counts as blank, so TAB, CR, LF and NUL are
// trimmed as well; a non-ASCII space is kept.
bool isTrimmed(QChar c) { return c.unicode() <= 32; }

// On an empty or all-blank text, begin reaches end and the result is empty.
QString trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin))) ++begin;
    while (end > begin && isTrimmed(text.at(end - 1))) --end;
    return text.mid(begin, end - begin);
}

// The recognised match names of each field, weakest first: later ones win. Besides the classic
// names, those of the common address-book exports.
const QStringList kFirstNames = {u"givenname"_s, u"firstname"_s};
const QStringList kMiddleNames = {u"additionalname"_s, u"middlename"_s};
const QStringList kLastNames = {u"familyname"_s, u"lastname"_s};
const QStringList kWholeNames = {u"name"_s, u"displayname"_s, u"fullname"_s};
const QStringList kBirthdays = {u"birth"_s, u"birthday"_s};
const QStringList kSexes = {u"sex"_s, u"gender"_s};
const QStringList kEmails = {u"email1value"_s, u"email"_s, u"emailaddress"_s, u"primaryemail"_s};
const QStringList kGroups = {u"labels"_s, u"groupmembership"_s, u"categories"_s, u"groups"_s,
                             u"category"_s, u"group"_s};

// The non-empty fields of one line by match name (the rightmost column of a name wins).
using TFields = QHash<QString, QString>;

// Walks names from the back, so the last-listed non-empty field wins: with givenname "Ann" and
// firstname "Anna" filled, the result is "Anna".
QString strongest(const TFields& fields, const QStringList& names)
{
    for (auto name = names.crbegin(); name != names.crend(); ++name) {
        const QString value = fields.value(*name);
        if (!value.isEmpty()) return value;
    }
    return {};
}

// Joins the strongest first, middle and last values with single spaces, then lets any whole-name
// field replace the result; kWholeNames runs forward, so a filled fullname beats displayname and
// name. Example: firstname "Ann" and lastname "Lee" give "Ann Lee", but a fullname "Ann B. Lee"
// replaces it. The result is empty when no name field is filled, and merge then counts the line as
// Skipped.
QString personName(const TFields& fields)
{
    QString name;
    for (const QStringList* part : {&kFirstNames, &kMiddleNames, &kLastNames}) {
        const QString value = strongest(fields, *part);
        if (value.isEmpty()) continue;
        name = name.isEmpty() ? value : name + u' ' + value;
    }
    for (const QString& whole : kWholeNames) {
        const QString value = fields.value(whole);
        if (!value.isEmpty()) name = value;
    }
    return name;
}

// The match name of the strongest non-empty field of names; empty when none.
QString strongestName(const TFields& fields, const QStringList& names)
{
    for (auto name = names.crbegin(); name != names.crend(); ++name)
        if (!fields.value(*name).isEmpty()) return *name;
    return {};
}

// Separate year, month and day columns, written as one date text; then "birthday" names the day
// of the month. Empty when the line has none of them.
QString datePartsText(const TFields& fields)
{
    const QString year = fields.value(u"birthyear"_s);
    const QString month = fields.value(u"birthmonth"_s);
    const QString day = fields.value(u"birthday"_s);
    if (year.isEmpty() && month.isEmpty() && day.isEmpty()) return {};
    // Pads each part with zeros: year "1985", month "3" and day "7" give "1985-03-07"; without a
    // year the result is "--03-07".
    const QString monthDay = month.rightJustified(2, u'0') + u'-' + day.rightJustified(2, u'0');
    return year.isEmpty() ? u"--"_s + monthDay : year.rightJustified(4, u'0') + u'-' + monthDay;
}

// fillBirthday takes Date and NoYear results itself; any kind not listed here is reported as
// UnknownDate.
TNotTakenReason reasonOf(TDateTextKind kind)
{
    switch (kind) {
    case TDateTextKind::NoYear: return TNotTakenReason::NoYear;
    case TDateTextKind::Ambiguous: return TNotTakenReason::AmbiguousDate;
    case TDateTextKind::NoSuchDay: return TNotTakenReason::NoSuchDay;
    default: return TNotTakenReason::UnknownDate;
    }
}

// Address books that name system groups ("* myContacts") and join groups with " ::: ".
QString readGroups(const QString& text)
{
    QStringList groups;
    // Splits on ":::", "," or ";" and drops the blanks around each separator and any empty pieces;
    // the pattern is static, so it is compiled only once. Example: "* myContacts ::: Family, Work"
    // gives "Family, Work", because groups that start with "*" are left out.
    static const QRegularExpression separators(u"\\s*(:::|,|;)\\s*"_s);
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        const QString group = trimmed(part);
        if (!group.isEmpty() && !group.startsWith(u'*')) groups.append(group);
    }
    return groups.join(u", "_s);
}

// One header column: its text as written and its normalized name from ImportMatchName.
struct TColumn {
    QString HeaderName;
    QString MatchName;
};

// SetHeader must run before ImportLine, because ImportLine uses the columns; Merge needs no
// header.
class TImporter {
public:
    // mByName keeps only the first person of each display name, so later persons of the same name
    // are never matched by name. mKeys holds every record key, so that uniqueKey can avoid them.
    TImporter(TIdentityList& persons, const QLocale& locale, int thisYear)
        : mPersons(persons), mLocale(locale), mThisYear(thisYear)
    {
        for (int i = 0; i < persons.Count(); ++i) {
            TIdentity* person = persons.Item(i);
            if (!mByName.contains(person->DisplayName)) mByName.insert(person->DisplayName, person);
            mKeys.insert(person->Name);
        }
    }

    // Inserts overwrite, so mHeaderOf maps each match name to its rightmost header. Any column
    // that normalizes to "birthmonth" (for example "Birth Month" or "birth-month") switches
    // birthdays to the separate year, month and day columns.
    void SetHeader(const QStringList& header)
    {
        for (const QString& name : header) {
            mColumns.append({name, ImportMatchName(name)});
            mHeaderOf.insert(mColumns.last().MatchName, name);
        }
        mHasDateParts = std::any_of(mColumns.cbegin(), mColumns.cend(),
                                    [](const TColumn& c) { return c.MatchName == u"birthmonth"_s; });
    }

    // Empty cells are skipped, so they never blank out an earlier column with the same match name.
    // Among non-empty cells, the rightmost column of a match name wins, which agrees with
    // mHeaderOf. recorded keeps each non-empty cell under its header name for the person's Extra.
    void ImportLine(const QStringList& line, TImportCounts& counts)
    {
        TFields fields;
        QList<std::pair<QString, QString>> recorded;
        QList<TNotTakenValue> notTaken;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line.at(i).isEmpty()) continue;
            // Fields beyond the header have no column: they are left out and the line goes on.
            if (i >= mColumns.size()) {
                // The column is the 1-based position: the sixth field of a line whose header has
                // five columns is reported as "6".
                notTaken.append({{}, QString::number(i + 1), line.at(i), TNotTakenReason::NoColumn});
                continue;
            }
            fields.insert(mColumns.at(i).MatchName, line.at(i));
            if (!mColumns.at(i).HeaderName.isEmpty()) recorded.append({mColumns.at(i).HeaderName, line.at(i)});
        }
        const QString name = personName(fields);
        merge(name, {}, {}, notTaken, counts,
              [&](TIdentity& person) { fill(person, name, fields, recorded, notTaken); });
    }

    // The record's NotTaken is copied so that merge can fill in Person without changing the
    // caller's record.
    void Merge(const TContactRecord& record, TImportCounts& counts)
    {
        QList<TNotTakenValue> notTaken = record.NotTaken;
        merge(record.Name, record.MatchKey, record.MatchValue, notTaken, counts,
              [&](TIdentity& person) { fillRecord(person, record, notTaken); });
    }

private:
    // Finds the person of a line or record (by its match entry, else by name) or makes one, fills
    // it and counts what happened.
    template <class Fill>
    void merge(const QString& name, const QString& matchKey, const QString& matchValue,
               QList<TNotTakenValue>& notTaken, TImportCounts& counts, Fill fill)
    {
        // A nameless line or record is skipped before any lookup, and its not-taken values are
        // dropped rather than reported.
        if (name.isEmpty()) {
            ++counts.Skipped;
            return;
        }
        // The match entry comes first; only when it finds nobody is the first person of that
        // display name used.
        TIdentity* existing = findMatch(matchKey, matchValue);
        if (!existing) existing = mByName.value(name);
        // A new person is owned here until the list accepts it, so a throwing fill or a refused
        // Add frees it.
        std::unique_ptr<TIdentity> created;
        TIdentity* person = existing;
        if (!person) {
            created = std::make_unique<TIdentity>();
            created->Name = uniqueKey();
            created->Sex = psUnknown;
            person = created.get();
        }
        // The snapshot taken before fill lets sameFields tell Updated from Unchanged afterwards.
        TIdentity before;
        before.Assign(person);
        try {
            fill(*person);
        } catch (...) {
            // An existing person keeps what was set before the failure; a new one is dropped.
            ++counts.Skipped;
            return;
        }
        // Each value is labelled with the name and appended in file order. This happens before
        // Add, so a person the list refuses still reports its values.
        for (TNotTakenValue& value : notTaken) {
            value.Person = name;
            counts.NotTaken.append(value);
        }
        if (created) {
            if (!mPersons.Add(created.get())) {
                ++counts.Skipped;
                return;
            }
            // Registering the new person lets later lines of the same run update it instead of
            // adding a duplicate. findMatch has already set mMatchKey to this key, so the new
            // entry belongs to the current index.
            mKeys.insert(created->Name);
            if (!matchKey.isEmpty() && !matchValue.isEmpty()) mByMatch.insert(matchValue, created.get());
            // The name was not yet indexed, since otherwise an existing person would have been
            // found. After a successful Add, release hands the person over to the list.
            mByName.insert(name, created.release());
            ++counts.Added;
        } else if (sameFields(before, *person)) {
            ++counts.Unchanged;
        } else {
            ++counts.Updated;
        }
    }

    // The person whose Extra holds the match entry; the index is built at first use.
    TIdentity* findMatch(const QString& key, const QString& value)
    {
        // The index is built per key: records that share a key reuse it, and a record with another
        // key rebuilds it. The first person holding a given value wins.
        if (key.isEmpty() || value.isEmpty()) return nullptr;
        if (mMatchKey != key) {
            mMatchKey = key;
            mByMatch.clear();
            for (int i = 0; i < mPersons.Count(); ++i) {
                TIdentity* person = mPersons.Item(i);
                const QString stored = UserText::ReadFromText(person->Extra, key);
                if (!stored.isEmpty() && !mByMatch.contains(stored)) mByMatch.insert(stored, person);
            }
        }
        return mByMatch.value(value);
    }

    void fillRecord(TIdentity& person, const TContactRecord& record, QList<TNotTakenValue>& notTaken)
    {
        // The display name is always set. Every other field is changed only when the record
        // carries a value for it; an unknown sex and a zero birthday leave the person's values
        // alone.
        person.DisplayName = record.Name;
        if (record.Birthday != 0) takeBirthday(person, record.Birthday, record.BirthYearUnknown);
        if (record.Sex == psFemale || record.Sex == psMale) person.Sex = record.Sex;
        if (!CharactersOutsideCodePage(record.Email).isEmpty())
            notTaken.append({{}, u"EMAIL"_s, record.Email, TNotTakenReason::EmailOutsideCodePage});
        else if (!record.Email.isEmpty())
            person.Email = CodePage::ansiFromWide(record.Email);
        if (!record.Groups.isEmpty()) person.Groups = record.Groups;
        TStringList extra;
        extra.SetText(person.Extra);
        // The record's entries, then its match entry, are written into the person's existing Extra
        // and leave other entries in place; the stored match entry lets a later merge find this
        // person through findMatch.
        for (const auto& [name, value] : record.Extra) UserText::Write(extra, name, value);
        if (!record.MatchKey.isEmpty() && !record.MatchValue.isEmpty())
            UserText::Write(extra, record.MatchKey, record.MatchValue);
        person.Extra = extra.Text();
        if (!record.PrivateDates.isEmpty()) {
            TStringList dates;
            dates.SetText(person.PrivateDates);
            for (const auto& [holiday, date] : record.PrivateDates)
                SetOption(dates, holiday, "+|" + QByteArray::number(qint64(DateTime::DateOf(date))));
            person.PrivateDates = dates.Text();
        }
    }

private:
    void fill(TIdentity& person, const QString& name, const TFields& fields,
              const QList<std::pair<QString, QString>>& recorded, QList<TNotTakenValue>& notTaken)
    {
        person.DisplayName = name;
        fillBirthday(person, fields, notTaken);
        const QString sexName = strongestName(fields, kSexes);
        // An empty sexName gives an empty value, which changes nothing; lower-casing lets "F" and
        // "Male" match.
        const QString sex = fields.value(sexName).toLower();
        if (sex == u"female"_s || sex == u"f"_s || sex == u"woman"_s)
            person.Sex = psFemale;
        else if (sex == u"male"_s || sex == u"m"_s || sex == u"men"_s)
            person.Sex = psMale;
        else if (!sex.isEmpty())
            notTaken.append({{}, mHeaderOf.value(sexName), fields.value(sexName), TNotTakenReason::UnknownSex});
        const QString emailName = strongestName(fields, kEmails);
        const QString email = fields.value(emailName);
        // The address goes to the mail server in the code page: one it cannot hold stays out.
        if (!CharactersOutsideCodePage(email).isEmpty())
            notTaken.append({{}, mHeaderOf.value(emailName), email, TNotTakenReason::EmailOutsideCodePage});
        else if (!email.isEmpty())
            person.Email = CodePage::ansiFromWide(email);
        const QString groups = strongest(fields, kGroups);
        // The groups are replaced only when a group field is filled; a field holding only system
        // groups, such as "* myContacts", still replaces them with an empty list.
        if (!groups.isEmpty()) person.Groups = readGroups(groups);
        TStringList extra;
        extra.SetText(person.Extra);
        // Every non-empty cell with a header is written to Extra under its header name, including
        // cells already used for the fields above.
        for (const auto& [header, value] : recorded)
            UserText::Write(extra, header, value);
        person.Extra = extra.Text();
    }

    void fillBirthday(TIdentity& person, const TFields& fields, QList<TNotTakenValue>& notTaken) const
    {
        QString column = strongestName(fields, kBirthdays);
        QString text = fields.value(column);
        // When date-part columns exist, they replace any birthday column entirely, and "birthday"
        // is read as the day of the month; a value not taken then names the birthmonth header.
        if (mHasDateParts) {
            column = u"birthmonth"_s;
            text = datePartsText(fields);
        }
        if (text.isEmpty()) return;
        const TDateText date = ParseDateText(text, mLocale, mThisYear);
        if (date.Kind == TDateTextKind::Date)
            takeBirthday(person, DateTime::EncodeDate(date.Year, date.Month, date.Day), false);
        else if (date.Kind == TDateTextKind::NoYear)
            takeBirthday(person, YearUnknownBirthday(date.Month, date.Day), true);
        else
            notTaken.append({{}, mHeaderOf.value(column), text, reasonOf(date.Kind)});
    }

    // A day and month without a year that agree with the person's whole birthday leave it whole:
    // an address book that lost the year must not take it from Pelora.
    static void takeBirthday(TIdentity& person, TDateTime birthday, bool yearUnknown)
    {
        // Example: a person born on 12 May 1980 who receives "12 May, no year" keeps the full
        // date. If the person receives "13 May, no year", the birthday is replaced and marked as
        // year unknown.
        if (yearUnknown && person.Birthday != 0 && !person.yearUnknown()) {
            int year = 0, month = 0, day = 0, knownMonth = 0, knownDay = 0;
            DateTime::DecodeDate(birthday, year, month, day);
            DateTime::DecodeDate(person.Birthday, year, knownMonth, knownDay);
            if (month == knownMonth && day == knownDay) return;
        }
        person.Birthday = birthday;
        person.setYearUnknown(yearUnknown);
    }

    // Keys of one day differ only in a random part: a burst of new persons must not share one.
    QByteArray uniqueKey() const
    {
        // mKeys also holds the keys added during this run, so new persons never share one.
        QByteArray key = MakeRecordKey();
        while (mKeys.contains(key)) key = MakeRecordKey();
        return key;
    }

    // Only the fields that fill and fillRecord can set are compared; Holidays and StatusIcons are
    // never touched by them.
    static bool sameFields(const TIdentity& a, const TIdentity& b)
    {
        return a.DisplayName == b.DisplayName && a.Birthday == b.Birthday
            && a.yearUnknown() == b.yearUnknown() && a.Sex == b.Sex
            && a.Email == b.Email && a.Groups == b.Groups && a.Extra == b.Extra
            && a.PrivateDates == b.PrivateDates;
    }

    TIdentityList& mPersons;
    const QLocale mLocale;
    const int mThisYear;
    QHash<QString, QString> mHeaderOf; // match name -> header name (the rightmost column)
    QHash<QString, TIdentity*> mByName; // the first person of each display name
    // The record keys of all persons, both those already present and those added.
    QSet<QByteArray> mKeys;
    // The Extra key that mByMatch is currently built for; it is empty until findMatch first
    // receives a key.
    QString mMatchKey;
    QHash<QString, TIdentity*> mByMatch; // persons by the value of their mMatchKey entry
    QList<TColumn> mColumns;
    bool mHasDateParts = false;
};

} // namespace

QString DecodeImportText(const QByteArray& bytes)
{
    // The UTF-16 byte-order marks: FF FE is little-endian and FE FF is big-endian; the two mark
    // bytes are skipped.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        return QString(decoder(bytes.mid(2)));
    }
    // Stateless decoding lets hasError report any invalid sequence in the whole body. On an error,
    // the original bytes are decoded with the ANSI code page instead.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QString text = utf8(body);
    if (!utf8.hasError()) return text;
    return CodePage::wideFromAnsi(bytes);
}

QChar ChooseSeparator(const QString& headerLine)
{
    const auto occurrences = [&headerLine](QChar c) {
        // An empty header scores 0 for every character, so the separator falls back to ",".
        return headerLine.isEmpty() ? 0 : headerLine.count(c) + 1;
    };
    QChar separator = occurrences(u';') > occurrences(u',') ? u';' : u',';
    // Tab is checked last and against commas only. Example: in "a\tb;c;d", ";" beats "," (3
    // against 1), and then tab also beats "," (2 against 1), so tab is chosen.
    if (occurrences(u'\t') > occurrences(u',')) separator = u'\t';
    return separator;
}

QList<QStringList> SplitDelimitedText(const QString& text, QChar separator)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;      // inside a quoted part
    bool lineHasText = false; // the record holds anything but an empty first field
    const auto endField = [&] {
        fields.append(trimmed(field));
        field.clear();
    };
    const auto endRecord = [&] {
        endField();
        // A blank line gives no record, but a line holding only a quoted empty field, or only
        // separators such as ",,", is kept.
        if (lineHasText || fields.size() > 1 || !fields.first().isEmpty()) records.append(fields);
        fields.clear();
        lineHasText = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
        } else if (c == u'"' && trimmed(field).isEmpty()) {
            // A quote opens a quoted field only at its start; elsewhere it is text.
            field.clear();
            quoted = true;
            lineHasText = true;
        } else if (c == separator) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            // CR LF counts as a single break; a lone CR or LF also ends the record.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
            endRecord();
        } else {
            field.append(c);
        }
    }
    // Ends a last line that has no line break. An unclosed quote keeps the rest of the text as one
    // field.
    if (!field.isEmpty() || !fields.isEmpty() || lineHasText) endRecord();
    return records;
}

QString ImportMatchName(const QString& headerName)
{
    // Example: "Birth Month" becomes "birthmonth" and "E-mail" becomes "email".
    QString name = headerName.toLower();
    name.remove(u' ');
    name.remove(u'-');
    return name;
}

TImportCounts ImportContacts(TIdentityList& persons, const QByteArray& fileBytes, const QLocale& locale)
{
    TImportCounts counts;
    const QString text = DecodeImportText(fileBytes);
    // The header line runs up to the first CR or LF, or over the whole text when there is no
    // break.
    const qsizetype headerEnd = text.indexOf(QRegularExpression(u"[\r\n]"_s));
    const QList<QStringList> records =
        SplitDelimitedText(text, ChooseSeparator(text.left(headerEnd < 0 ? text.size() : headerEnd)));
    // An empty text or a header without lines returns zero counts and leaves the list untouched.
    if (records.size() < 2) return counts;
    TImporter importer(persons, locale, DateTime::YearOf(Clock::Now()));
    importer.SetHeader(records.first());
    persons.BeginUpdate();
    // EndUpdate also runs when a line throws, and the exception is then rethrown; the persons
    // merged before the failure stay.
    try {
        for (qsizetype i = 1; i < records.size(); ++i) importer.ImportLine(records.at(i), counts);
    } catch (...) {
        persons.EndUpdate();
        throw;
    }
    persons.EndUpdate();
    return counts;
}

TImportCounts MergeContacts(TIdentityList& persons, const QList<TContactRecord>& records)
{
    TImportCounts counts;
    if (records.isEmpty()) return counts;
    // Only fillBirthday uses the locale, and the Merge path never calls it, so the C locale is
    // passed.
    TImporter importer(persons, QLocale::c(), DateTime::YearOf(Clock::Now()));
    persons.BeginUpdate();
    try {
        for (const TContactRecord& record : records) importer.Merge(record, counts);
    } catch (...) {
        persons.EndUpdate();
        throw;
    }
    persons.EndUpdate();
    return counts;
}

QString NotTakenText(const TNotTakenValue& value)
{
    // The starting value covers a reason that no case names.
    const char* key = "msgImportDateUnknown";
    switch (value.Reason) {
    case TNotTakenReason::UnknownDate: key = "msgImportDateUnknown"; break;
    case TNotTakenReason::AmbiguousDate: key = "msgImportDateAmbiguous"; break;
    case TNotTakenReason::NoSuchDay: key = "msgImportNoSuchDay"; break;
    case TNotTakenReason::NoYear: key = "msgImportNoYear"; break;
    case TNotTakenReason::UnknownSex: key = "msgImportSexUnknown"; break;
    case TNotTakenReason::EmailOutsideCodePage: key = "msgImportEmailOutsideCodePage"; break;
    case TNotTakenReason::NoColumn: key = "msgImportNoColumn"; break;
    }
    return FormatMessage(LoadMessage("msgImportNotTakenValue"_ba),
                         {value.Person, value.Column, value.Value, LoadMessage(key)});
}

QString ImportSummary(const QString& fileName, const TImportCounts& counts, int maxNamed)
{
    QString text = FormatMessage(LoadMessage("msgContactsImported"_ba),
                                 {fileName, QString::number(counts.Added), QString::number(counts.Updated),
                                  QString::number(counts.Unchanged), QString::number(counts.Skipped)});
    if (counts.NotTaken.isEmpty()) return text;
    text += u'\n' + FormatMessage(LoadMessage("msgImportNotTaken"_ba), {QString::number(counts.NotTaken.size())});
    // A negative maxNamed counts as 0. Example: with 25 values not taken and maxNamed 20, twenty
    // values are listed and the remaining 5 are counted.
    const qsizetype named = std::min<qsizetype>(counts.NotTaken.size(), std::max(maxNamed, 0));
    for (qsizetype i = 0; i < named; ++i) text += u'\n' + NotTakenText(counts.NotTaken.at(i));
    if (named < counts.NotTaken.size())
        text += u'\n' + FormatMessage(LoadMessage("msgImportMoreNotTaken"_ba),
                                      {QString::number(counts.NotTaken.size() - named)});
    return text;
}
