#pragma once
// UTF-8 for text that must survive the ANSI code page. Each UTF-16 unit is encoded on its own
// (a surrogate pair becomes two three-byte sequences); broken UTF-8 falls back to the code page.

#include <QByteArray>
#include <QString>

QByteArray Utf8FromWide(const QString& text);
QString WideFromUtf8(const QByteArray& text);
