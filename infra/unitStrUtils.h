#pragma once
// Small string routines shared across the program. ANSI texts are QByteArray in the program's
// code page; the routines ending in W work on Unicode text. Positions count from 1.

#include "platform/platformStream.h"

#include <QByteArray>
#include <QString>

// The form encoding of HTTP bodies: space as "+", a few safe characters kept, the rest "%XX".
QByteArray FormEncode(const QByteArray& text);

// Text typed on a Latin layout that was meant for the Russian one, as it would have come out.
QString LatinToCyrillicLayout(const QString& text);

// The index-th field (from 0) split at separator; empty when there are fewer fields.
QByteArray GetField(const QByteArray& text, qint32 index, char separator);
QByteArray GetFieldW(const QString& text, qint32 index, QChar separator); // the field as ANSI
// Separators plus one; 0 for an empty text.
qint32 CountFields(const QByteArray& text, char separator);
qint32 CountFieldsW(const QString& text, QChar separator);

// Every occurrence replaced, left to right, case-sensitive. An empty oldText changes nothing.
QByteArray ReplaceAll(const QByteArray& text, const QByteArray& oldText, const QByteArray& newText);
// The first sub at or after from; 0 when absent. Case-insensitive compares lower-case forms.
qint32 PosFrom(const QByteArray& sub, const QByteArray& text, qint32 from, bool caseSensitive);
// 0 also when sub is empty or not shorter than text.
qint32 PosW(const QString& sub, const QString& text);

// Characters from to to, inclusive.
QByteArray SubstringRange(const QByteArray& text, qint32 from, qint32 to);
// count characters from index, fewer at the end; an index below 1 counts as 1.
QString CopyW(const QString& text, qint32 index, qint32 count);

// Without leading and trailing characters of code 32 or below.
QString TrimControlW(const QString& text);
// Every run of characters of code 32 or below becomes one space; a trailing run is dropped.
QByteArray CollapseSpaces(const QByteArray& text);
// CR becomes a space (a CR at the very start is dropped), LF is dropped.
QString LinesToSpaces(const QString& text);

// A non-empty path ending with the folder separator.
QString WithTrailingBackslash(const QString& path);

// The whole stream from its start.
QByteArray ResourceText(TStream& stream);
