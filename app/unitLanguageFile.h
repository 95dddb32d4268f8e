#pragma once
// Language files: sections of texts ("General" for the messages, one section per window), stored
// as the option-section text enciphered under the program's cipher key. Beside the stored form
// there is a readable one for translators: UTF-8 "name=value" lines under "[section]" lines, with
// values unescaped and line breaks written as "\n".

#include <QByteArray>
#include <QString>
#include <QStringList>

class TMultiOptions;

// The enciphered file content of texts.
QByteArray EncipherLanguageText(TMultiOptions& texts, const QByteArray& key);
// Reads enciphered file content into texts (emptied first). False when non-empty content
// deciphers to no section at all (a file that is no language file, or another key's); texts are
// then empty.
bool DecipherLanguageText(const QByteArray& content, const QByteArray& key, TMultiOptions& texts);

// The readable form: each section, its lines, an empty line. Lines without "=" (which no lookup
// finds) are written as "#" comments.
QByteArray ReadableLanguageText(TMultiOptions& texts);
// Reads the readable form into texts (emptied first). Lines starting with "#" are comments,
// empty lines are skipped. Answers an empty text, or the first error with its line number.
QString ParseReadableLanguageText(const QByteArray& readable, TMultiOptions& texts);

// One value between the two forms. Readable escapes: "\n" CR LF, "\r" CR, "\t" tab, "\\" a
// backslash, "\xHH" any other byte (control bytes, and bytes of values that are not UTF-8).
QByteArray ReadableValue(const QByteArray& stored);
QByteArray StoredValue(const QByteArray& readable);

// The English template a translation starts from: "General" holds the message table's entries
// (its comment lines dropped), then the recorded window sections (stored text form of sections).
void BuildLanguageTemplate(const QByteArray& messageTable, const QByteArray& windowSections, TMultiOptions& result);

// What a translation gets wrong against the template, one line per fault: sections or entries
// missing or unknown, printf placeholders that differ in kind or order, pop-up action entries
// whose code or image differ, file-dialog filters with other separators, multi-line values (column lists, item lists) whose line count
// differs. Empty when it matches.
QStringList LanguageFileProblems(TMultiOptions& translation, TMultiOptions& languageTemplate);

// The printf conversions of a text in their order ("%s", "%d", "%1.2f", ...; "%%" is none), then
// its numbered ones ("%1" to "%9") sorted, since a language may place those in any order.
QStringList FormatPlaceholders(const QString& text);
