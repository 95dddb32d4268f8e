/*
 * Parses the tab-separated holiday source that build-calendar compiles. The text must be UTF-8;
 * blank lines and lines starting with '#' are skipped, the first remaining line is a header naming
 * the columns in any order, and each later line is one holiday. Every field is checked and
 * converted; a failed check throws SourceError, which ParseCalendarSource catches once and turns
 * into "origin:line: text". As a result the first bad row stops the whole parse and the list is
 * left untouched. Only when every row passes are the holidays written to a memory stream and
 * loaded by the list itself. CalendarCountries is the fixed set of country names a source may use.
 */
#include "tools/toolCalendarSource.h"

#include "data/unitStreams.h"
#include "platform/platformCodePage.h"
#include "platform/platformError.h"
#include "platform/platformFileStream.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

enum Column { ColId, ColTitle, ColRule, ColCategory, ColCountries, ColSex, ColHidden, ColNote, ColExtra };

// Seven columns are required; Note and Extra may be left out of the header.
struct ColumnName {
    QString name;
    Column column;
    bool required;
};

const std::vector<ColumnName>& columnNames()
{
    static const std::vector<ColumnName> names = {
        {u"ID"_s, ColId, true},
        {u"Title"_s, ColTitle, true},
        {u"Rule"_s, ColRule, true},
        {u"Category"_s, ColCategory, true},
        {u"Countries"_s, ColCountries, true},
        {u"Sex"_s, ColSex, true},
        {u"Hidden"_s, ColHidden, true},
        {u"Note"_s, ColNote, false},
        {u"Extra"_s, ColExtra, false},
    };
    return names;
}

const QStringList& categoryWords()
{
    static const QStringList words = {
        QString::fromLatin1(HolidayCategory::Private),      QString::fromLatin1(HolidayCategory::State),
        QString::fromLatin1(HolidayCategory::Professional), QString::fromLatin1(HolidayCategory::Religion),
        QString::fromLatin1(HolidayCategory::Other),
    };
    return words;
}

// A row's problem, reported with its line.
struct SourceError {
    QString text;
};

bool isDecimal(const QString& text)
{
    // Digits only, from one to nine of them: no sign is allowed, and the value always fits in a
    // qint32. Leading zeros pass, so "007" reads as 7.
    static const QRegularExpression digits(u"^[0-9]{1,9}$"_s);
    return digits.match(text).hasMatch();
}

// Category words separated by blanks, written back with single blanks.
QString checkedCategory(const QString& text)
{
    // Splits on single spaces and skips the empty parts, so "State  Religion" comes back as "State
    // Religion". The words are compared case-sensitively.
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    for (const QString& word : words) {
        if (!categoryWords().contains(word)) throw SourceError{u"unknown category word \"%1\""_s.arg(word)};
    }
    // An empty text gives no words and returns "", which readRow rejects as an empty category.
    if (words.contains(QString::fromLatin1(HolidayCategory::Private)) && words.size() > 1)
        throw SourceError{u"\"Private\" cannot be combined with other category words"_s};
    return words.join(u' ');
}

// Country names separated by commas, written back separated by ", ".
QString checkedCountries(const QString& text)
{
    if (text.isEmpty()) return text;
    QStringList names;
    // Empty parts are not skipped, so "France,,Italy" fails on the unknown country "".
    for (const QString& raw : text.split(u',')) {
        const QString name = raw.trimmed();
        if (!CalendarCountries().contains(name)) throw SourceError{u"unknown country \"%1\""_s.arg(name)};
        if (names.contains(name)) throw SourceError{u"country \"%1\" named twice"_s.arg(name)};
        names.append(name);
    }
    return names.join(u", "_s);
}

QString checkedSex(const QString& text)
{
    if (!text.isEmpty() && text != u"Male"_s && text != u"Female"_s)
        throw SourceError{u"sex must be \"Male\", \"Female\" or empty, not \"%1\""_s.arg(text)};
    return text;
}

qint32 checkedHidden(const QString& text)
{
    if (text != u"0"_s && text != u"1"_s) throw SourceError{u"hidden must be 0 or 1, not \"%1\""_s.arg(text)};
    // Only "0" or "1" reach this line, so the result is 0 or 1.
    return text.toInt();
}

// Maps each known column to its field index in the header. An unknown or repeated name throws, and
// so does a missing required column.
QHash<Column, int> readHeader(const QStringList& fields)
{
    QHash<Column, int> columns;
    for (int i = 0; i < fields.size(); ++i) {
        const QString name = fields[i].trimmed();
        auto known = std::find_if(columnNames().begin(), columnNames().end(),
                                  [&](const ColumnName& column) { return column.name == name; });
        if (known == columnNames().end()) throw SourceError{u"unknown column \"%1\""_s.arg(name)};
        if (columns.contains(known->column)) throw SourceError{u"column \"%1\" named twice"_s.arg(name)};
        columns.insert(known->column, i);
    }
    for (const ColumnName& column : columnNames()) {
        if (column.required && !columns.contains(column.column))
            throw SourceError{u"the header lacks the column \"%1\""_s.arg(column.name)};
    }
    return columns;
}

std::unique_ptr<THoliday> readRow(const QStringList& fields, const QHash<Column, int>& columns,
                                  std::set<qint32>& ids)
{
    // Every header field is a known column, so columns.size() equals the header's field count, and
    // each row must match it exactly.
    if (fields.size() != columns.size())
        throw SourceError{u"%1 fields where the header names %2"_s.arg(fields.size()).arg(columns.size())};
    auto field = [&](Column column) {
        // An optional column that is absent reads as an empty string.
        return columns.contains(column) ? fields[columns[column]].trimmed() : QString();
    };

    auto holiday = std::make_unique<THoliday>();
    const QString id = field(ColId);
    // IDs below 3 are rejected, so for example "2" fails while "3" passes.
    if (!isDecimal(id) || id.toInt() < 3)
        throw SourceError{u"the ID must be a number from 3 up, not \"%1\""_s.arg(id)};
    holiday->ID = id.toInt();
    // insert reports false in .second when the ID is already in the set, which catches a duplicate
    // on the first repeat.
    if (!ids.insert(holiday->ID).second) throw SourceError{u"the ID %1 is used twice"_s.arg(holiday->ID)};
    // The name is the ID in decimal, so ID 42 gets the name "42".
    holiday->Name = QByteArray::number(holiday->ID);

    holiday->Title = field(ColTitle);
    if (holiday->Title.isEmpty()) throw SourceError{u"the title is empty"_s};
    // Most text fields are converted to the ANSI code page; Title and Note stay as QString.
    holiday->Rule = CodePage::ansiFromWide(field(ColRule));
    holiday->Category = CodePage::ansiFromWide(checkedCategory(field(ColCategory)));
    if (holiday->Category.isEmpty()) throw SourceError{u"the category is empty"_s};
    holiday->Countries = CodePage::ansiFromWide(checkedCountries(field(ColCountries)));
    holiday->Sex = CodePage::ansiFromWide(checkedSex(field(ColSex)));
    holiday->Hidden = checkedHidden(field(ColHidden));
    holiday->Note = field(ColNote);
    holiday->Extra = CodePage::ansiFromWide(field(ColExtra));
    return holiday;
}

bool isSkipped(const QString& line)
{
    // '#' counts only in the first column, so an indented "  # x" line is read as data.
    return line.trimmed().isEmpty() || line.startsWith(u'#');
}

} // namespace

const QStringList& CalendarCountries()
{
    static const QStringList countries = {u"France"_s,  u"Germany"_s,        u"Italy"_s, u"Russia"_s,
                                          u"Ukraine"_s, u"United Kingdom"_s, u"USA"_s};
    return countries;
}

bool ParseCalendarSource(const QByteArray& source, const QString& origin, THolidayList& list, QString& error)
{
    // The whole file is decoded first, so an invalid byte rejects the file with no line number.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(source);
    if (decoder.hasError()) {
        error = u"%1: not UTF-8 text"_s.arg(origin);
        return false;
    }
    const QStringList lines = text.split(u'\n');
    QHash<Column, int> columns;
    std::set<qint32> ids;
    std::vector<std::unique_ptr<THoliday>> holidays;
    int lineNumber = 0;
    try {
        for (QString line : lines) {
            ++lineNumber;
            // Removing the '\r' at the end of CRLF lines means each later check sees the same text
            // it would for an LF file.
            if (line.endsWith(u'\r')) line.chop(1);
            if (isSkipped(line)) continue;
            const QStringList fields = line.split(u'\t');
            // The first line that is not skipped becomes the header. A header that passes has at
            // least the seven required columns, so columns is never empty after it.
            if (columns.isEmpty())
                columns = readHeader(fields);
            else
                holidays.push_back(readRow(fields, columns, ids));
        }
    } catch (const SourceError& problem) {
        // lineNumber also counts skipped lines, so it matches the line shown in an editor.
        error = u"%1:%2: %3"_s.arg(origin).arg(lineNumber).arg(problem.text);
        return false;
    }
    // Reached when every line was blank or a comment.
    if (columns.isEmpty()) {
        error = u"%1: no header line"_s.arg(origin);
        return false;
    }
    // The list reads its own records, so its subscribers and ownership rules apply as at any load.
    TMemoryStream buffer;
    for (const auto& holiday : holidays)
        holiday->SaveToStream(buffer);
    // Rewinds the stream so the list reads from the first record.
    buffer.SetPosition(0);
    list.LoadFromStream(&buffer, -1);
    return true;
}

bool ReadCalendarSource(const QString& path, THolidayList& list, QString& error)
{
    QByteArray source;
    try {
        // A read failure is reported as "path: message" and the parse is not attempted.
        source = FileIO::ReadWholeFile(path);
    } catch (const EPeloraError& failure) {
        error = u"%1: %2"_s.arg(path, failure.message());
        return false;
    }
    return ParseCalendarSource(source, path, list, error);
}
