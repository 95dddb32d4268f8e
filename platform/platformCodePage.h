#pragma once
// The program's ANSI code page: the single-byte Windows code page of the user's locale.
// Every conversion between stored bytes and Unicode text goes through here by name.

#include <QByteArray>
#include <QString>

namespace CodePage {

// The code page in use: PELORA_CODEPAGE when set to a supported page, else the locale's.
int ansiCodePage();
// Switch the code page at run time (tests and tools); unsupported pages are ignored.
bool setAnsiCodePage(int codePage);
// The Windows code page Windows would choose for a language code such as "ru" or "de".
int codePageForLanguage(const QString& language);

// Never fail: an unmappable character becomes "?", every byte maps to some character.
QByteArray ansiFromWide(const QString& text);
QString wideFromAnsi(const QByteArray& bytes);

// Byte by byte in the code page, as Windows' ANSI case functions do.
QByteArray ansiUpperCase(const QByteArray& text);
QByteArray ansiLowerCase(const QByteArray& text);

} // namespace CodePage
