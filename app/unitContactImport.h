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

// Merges the persons of an export file into persons, in one bulk update. Dates are read in the
// locale's short formats and as ISO dates.
TImportCounts ImportContacts(TIdentityList& persons, const QByteArray& fileBytes,
                             const QLocale& locale = QLocale::system());
