#include "app/unitContactImport.h"

#include "data/unitOptionsList.h"
#include "platform/platformCodePage.h"
#include "platform/platformDateTime.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

bool isTrimmed(QChar c) { return c.unicode() <= 32; }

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

QString strongest(const TFields& fields, const QStringList& names)
{
    for (auto name = names.crbegin(); name != names.crend(); ++name) {
        const QString value = fields.value(*name);
        if (!value.isEmpty()) return value;
    }
    return {};
}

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

// A short format with a two-digit year also reads four digits.
QStringList dateFormats(const QLocale& locale)
{
    QStringList formats = {u"yyyy-MM-dd"_s, u"yyyy-MM-ddTHH:mm:ss"_s, u"yyyy-MM-dd HH:mm:ss"_s};
    for (const QString& format :
         {locale.dateFormat(QLocale::ShortFormat), locale.dateTimeFormat(QLocale::ShortFormat)}) {
        formats.append(format);
        if (!format.contains(u"yyyy"_s) && format.contains(u"yy"_s)) {
            QString wide = format;
            wide.replace(u"yy"_s, u"yyyy"_s);
            formats.append(wide);
        }
    }
    return formats;
}

TDateTime readDate(const QString& text, const QStringList& formats)
{
    for (const QString& format : formats) {
        const QDateTime value = QDateTime::fromString(text, format);
        if (value.isValid()) return DateTime::FromQDateTime(value);
        const QDate date = QDate::fromString(text, format);
        if (date.isValid()) return DateTime::FromQDate(date);
    }
    return 0;
}

// Separate year, month and day columns; then "birthday" names the day of the month.
TDateTime readDateParts(const TFields& fields)
{
    bool yearOk = false, monthOk = false, dayOk = false;
    const int year = fields.value(u"birthyear"_s).toInt(&yearOk);
    const int month = fields.value(u"birthmonth"_s).toInt(&monthOk);
    const int day = fields.value(u"birthday"_s).toInt(&dayOk);
    TDateTime date = 0;
    if (yearOk && monthOk && dayOk && DateTime::TryEncodeDate(year, month, day, date)) return date;
    return 0;
}

// Address books that name system groups ("* myContacts") and join groups with " ::: ".
QString readGroups(const QString& text)
{
    QStringList groups;
    static const QRegularExpression separators(u"\\s*(:::|,|;)\\s*"_s);
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        const QString group = trimmed(part);
        if (!group.isEmpty() && !group.startsWith(u'*')) groups.append(group);
    }
    return groups.join(u", "_s);
}

struct TColumn {
    QString HeaderName;
    QString MatchName;
};

class TImporter {
public:
    TImporter(TIdentityList& persons, const QLocale& locale)
        : mPersons(persons), mDateFormats(dateFormats(locale))
    {
        for (int i = 0; i < persons.Count(); ++i) {
            TIdentity* person = persons.Item(i);
            if (!mByName.contains(person->DisplayName)) mByName.insert(person->DisplayName, person);
            mKeys.insert(person->Name);
        }
    }

    void SetHeader(const QStringList& header)
    {
        for (const QString& name : header) mColumns.append({name, ImportMatchName(name)});
        mHasDateParts = std::any_of(mColumns.cbegin(), mColumns.cend(),
                                    [](const TColumn& c) { return c.MatchName == u"birthmonth"_s; });
    }

    void ImportLine(const QStringList& line, TImportCounts& counts)
    {
        TFields fields;
        TContactRecord record;
        // Fields beyond the header have no column: they are left out and the line goes on.
        for (qsizetype i = 0; i < line.size() && i < mColumns.size(); ++i) {
            if (line.at(i).isEmpty()) continue;
            fields.insert(mColumns.at(i).MatchName, line.at(i));
            if (!mColumns.at(i).HeaderName.isEmpty()) record.Extra.append({mColumns.at(i).HeaderName, line.at(i)});
        }
        record.Name = personName(fields);
        const QString birthday = strongest(fields, kBirthdays);
        record.Birthday = mHasDateParts ? readDateParts(fields) : 0;
        if (record.Birthday == 0 && !birthday.isEmpty()) record.Birthday = readDate(birthday, mDateFormats);
        const QString sex = strongest(fields, kSexes).toLower();
        if (sex == u"female"_s || sex == u"f"_s || sex == u"woman"_s)
            record.Sex = psFemale;
        else if (sex == u"male"_s || sex == u"m"_s || sex == u"men"_s)
            record.Sex = psMale;
        record.Email = strongest(fields, kEmails);
        const QString groups = strongest(fields, kGroups);
        if (!groups.isEmpty()) record.Groups = readGroups(groups);
        Merge(record, counts);
    }

    void Merge(const TContactRecord& record, TImportCounts& counts)
    {
        if (record.Name.isEmpty()) {
            ++counts.Skipped;
            return;
        }
        TIdentity* existing = findMatch(record);
        if (!existing) existing = mByName.value(record.Name);
        std::unique_ptr<TIdentity> created;
        TIdentity* person = existing;
        if (!person) {
            created = std::make_unique<TIdentity>();
            created->Name = uniqueKey();
            created->Sex = psUnknown;
            person = created.get();
        }
        TIdentity before;
        before.Assign(person);
        try {
            fill(*person, record);
        } catch (...) {
            // An existing person keeps what was set before the failure; a new one is dropped.
            ++counts.Skipped;
            return;
        }
        if (created) {
            if (!mPersons.Add(created.get())) {
                ++counts.Skipped;
                return;
            }
            mKeys.insert(created->Name);
            if (!record.MatchKey.isEmpty() && !record.MatchValue.isEmpty())
                mByMatch.insert(record.MatchValue, created.get());
            mByName.insert(record.Name, created.release());
            ++counts.Added;
        } else if (sameFields(before, *person)) {
            ++counts.Unchanged;
        } else {
            ++counts.Updated;
        }
    }

private:
    void fill(TIdentity& person, const TContactRecord& record)
    {
        person.DisplayName = record.Name;
        if (record.Birthday != 0) person.Birthday = record.Birthday;
        if (record.Sex == psFemale || record.Sex == psMale) person.Sex = record.Sex;
        if (!record.Email.isEmpty()) person.Email = CodePage::ansiFromWide(record.Email);
        if (!record.Groups.isEmpty()) person.Groups = record.Groups;
        TStringList extra;
        extra.SetText(person.Extra);
        for (const auto& [header, value] : record.Extra)
            SetOption(extra, CodePage::ansiFromWide(header), CodePage::ansiFromWide(value));
        if (!record.MatchKey.isEmpty() && !record.MatchValue.isEmpty())
            SetOption(extra, record.MatchKey, CodePage::ansiFromWide(record.MatchValue));
        person.Extra = extra.Text();
        if (!record.PrivateDates.isEmpty()) {
            TStringList dates;
            dates.SetText(person.PrivateDates);
            for (const auto& [holiday, date] : record.PrivateDates)
                SetOption(dates, holiday, "+|" + QByteArray::number(qint64(DateTime::DateOf(date))));
            person.PrivateDates = dates.Text();
        }
    }

    // The person whose Extra holds the record's match entry; the index is built at first use.
    TIdentity* findMatch(const TContactRecord& record)
    {
        if (record.MatchKey.isEmpty() || record.MatchValue.isEmpty()) return nullptr;
        if (mMatchKey != record.MatchKey) {
            mMatchKey = record.MatchKey;
            mByMatch.clear();
            for (int i = 0; i < mPersons.Count(); ++i) {
                TIdentity* person = mPersons.Item(i);
                const QByteArray value = GetOptionFromText(person->Extra, mMatchKey);
                if (!value.isEmpty() && !mByMatch.contains(CodePage::wideFromAnsi(value)))
                    mByMatch.insert(CodePage::wideFromAnsi(value), person);
            }
        }
        return mByMatch.value(record.MatchValue);
    }

    // Keys of one day differ only in a random part: a burst of new persons must not share one.
    QByteArray uniqueKey() const
    {
        QByteArray key = MakeRecordKey();
        while (mKeys.contains(key)) key = MakeRecordKey();
        return key;
    }

    static bool sameFields(const TIdentity& a, const TIdentity& b)
    {
        return a.DisplayName == b.DisplayName && a.Birthday == b.Birthday && a.Sex == b.Sex
            && a.Email == b.Email && a.Groups == b.Groups && a.Extra == b.Extra
            && a.PrivateDates == b.PrivateDates;
    }

    TIdentityList& mPersons;
    const QStringList mDateFormats;
    QHash<QString, TIdentity*> mByName; // the first person of each display name
    QSet<QByteArray> mKeys;
    QByteArray mMatchKey;
    QHash<QString, TIdentity*> mByMatch; // persons by the value of their mMatchKey entry
    QList<TColumn> mColumns;
    bool mHasDateParts = false;
};

} // namespace

QString DecodeImportText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        return QString(decoder(bytes.mid(2)));
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QString text = utf8(body);
    if (!utf8.hasError()) return text;
    return CodePage::wideFromAnsi(bytes);
}

QChar ChooseSeparator(const QString& headerLine)
{
    const auto occurrences = [&headerLine](QChar c) {
        return headerLine.isEmpty() ? 0 : headerLine.count(c) + 1;
    };
    QChar separator = occurrences(u';') > occurrences(u',') ? u';' : u',';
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
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
            endRecord();
        } else {
            field.append(c);
        }
    }
    if (!field.isEmpty() || !fields.isEmpty() || lineHasText) endRecord();
    return records;
}

TImportCounts MergeContacts(TIdentityList& persons, const QList<TContactRecord>& records)
{
    TImportCounts counts;
    if (records.isEmpty()) return counts;
    TImporter importer(persons, QLocale::c());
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

QString ImportMatchName(const QString& headerName)
{
    QString name = headerName.toLower();
    name.remove(u' ');
    name.remove(u'-');
    return name;
}

TImportCounts ImportContacts(TIdentityList& persons, const QByteArray& fileBytes, const QLocale& locale)
{
    TImportCounts counts;
    const QString text = DecodeImportText(fileBytes);
    const qsizetype headerEnd = text.indexOf(QRegularExpression(u"[\r\n]"_s));
    const QList<QStringList> records =
        SplitDelimitedText(text, ChooseSeparator(text.left(headerEnd < 0 ? text.size() : headerEnd)));
    if (records.size() < 2) return counts;
    TImporter importer(persons, locale);
    importer.SetHeader(records.first());
    persons.BeginUpdate();
    try {
        for (qsizetype i = 1; i < records.size(); ++i) importer.ImportLine(records.at(i), counts);
    } catch (...) {
        persons.EndUpdate();
        throw;
    }
    persons.EndUpdate();
    return counts;
}
