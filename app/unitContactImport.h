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

struct TImportCounts {
    int Added = 0;
    int Updated = 0;
    int Unchanged = 0; // matched a person and found nothing new
    int Skipped = 0;   // no usable name, or a failure inside the line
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
    qint32 Sex = psUnknown;
    QString Email;
    QString Groups; // comma-separated; replaces the person's groups
    QList<std::pair<QString, QString>> Extra; // set in the person's Extra
    QList<std::pair<QByteArray, TDateTime>> PrivateDates; // holiday key and date, set as chosen
    // An Extra entry that finds the person before the name does (a card's UID); kept in Extra.
    QByteArray MatchKey;
    QString MatchValue;
};

// Merges records into persons in one bulk update: a record updates the person whose Extra holds
// its match entry, else the first person of its display name, else it adds a person.
TImportCounts MergeContacts(TIdentityList& persons, const QList<TContactRecord>& records);

// Merges the persons of an export file into persons, in one bulk update. Dates are read in the
// locale's short formats and as ISO dates.
TImportCounts ImportContacts(TIdentityList& persons, const QByteArray& fileBytes,
                             const QLocale& locale = QLocale::system());
