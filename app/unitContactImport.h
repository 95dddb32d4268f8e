#pragma once
// Contact import from the delimited text that address books export: a header line naming the
// columns, one person a line. A line whose name matches a person's display name updates that
// person, any other line with a name adds one.

#include "model/unitIdentity.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <utility>

// Why a value of an imported line was left out while the line itself was taken.
enum class TNotTakenReason {
    UnknownDate,   // not a date the import reads
    AmbiguousDate, // day and month can be read either way round
    NoSuchDay,     // no day of the calendar
    NoYear,        // a date without a year where only a whole date can be kept (an anniversary)
    UnknownSex,
    EmailOutsideCodePage, // characters an e-mail address cannot be stored with
    NoColumn,             // a field beyond the header's columns
};

struct TNotTakenValue {
    QString Person; // the display name of the line
    QString Column; // the header name; for a field beyond the header, its position from 1
    QString Value;
    TNotTakenReason Reason = TNotTakenReason::UnknownDate;
};

struct TImportCounts {
    int Added = 0;
    int Updated = 0;
    int Unchanged = 0; // matched a person and found nothing new
    int Skipped = 0;   // no usable name, or a failure inside the line
    QList<TNotTakenValue> NotTaken; // in file order
};

// The file's text: UTF-8 when it is valid UTF-8 (with or without a byte-order mark), UTF-16 when
// it starts with a UTF-16 byte-order mark, otherwise the ANSI code page.
QString DecodeImportText(const QByteArray& bytes);

// The header line's separator: "," unless ";" occurs more often, then TAB when it occurs more
// often than ",".
QChar ChooseSeparator(const QString& headerLine);

// The records of the text, each split into trimmed fields. Fields may be quoted as RFC 4180
// says: separators and line breaks inside quotes belong to the field, a quote is written twice.
// Empty lines give no record.
QList<QStringList> SplitDelimitedText(const QString& text, QChar separator);

// A header name as the import recognises it: lower case, blanks and "-" removed.
QString ImportMatchName(const QString& headerName);

// One person as an import reads it, whatever the file's format: every import merges through the
// same rules. A field left empty (a 0 date, an unknown sex) leaves the person's value alone.
struct TContactRecord {
    QString Name;
    TDateTime Birthday = 0;
    bool BirthYearUnknown = false; // Birthday is day and month only (see YearUnknownBirthday)
    qint32 Sex = psUnknown;
    QString Email; // one the code page cannot hold is not taken
    QString Groups; // comma-separated; replaces the person's groups
    QList<std::pair<QString, QString>> Extra; // set in the person's Extra
    QList<std::pair<QByteArray, TDateTime>> PrivateDates; // holiday key and date, set as chosen
    // An Extra entry that finds the person before the name does (a card's UID); kept in Extra.
    QString MatchKey;
    QString MatchValue;
    QList<TNotTakenValue> NotTaken; // what the reader left out; Person is filled in
};

// Merges records into persons in one bulk update: a record updates the person whose Extra holds
// its match entry, else the first person of its display name, else it adds a person.
TImportCounts MergeContacts(TIdentityList& persons, const QList<TContactRecord>& records);

// Merges the persons of an export file into persons, in one bulk update. Dates are read as
// ParseDateText reads them, with the locale's short format first; every value that is not
// taken is listed in the counts.
TImportCounts ImportContacts(TIdentityList& persons, const QByteArray& fileBytes,
                             const QLocale& locale = QLocale::system());

// What the user is told after an import of the file: the counts, then each value not taken (at
// most maxNamed of them; the rest are counted).
QString ImportSummary(const QString& fileName, const TImportCounts& counts, int maxNamed = 20);
// One value not taken, as the summary and the log name it.
QString NotTakenText(const TNotTakenValue& value);
