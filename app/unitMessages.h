#pragma once
// The texts the program shows, looked up by message key. The built-in English table is compiled
// into the program; the interface language installs its own lookup in front of it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The text of key: the installed lookup's answer, else the built-in English text; empty when
// nobody knows the key (callers that need a fallback supply their own).
QString LoadMessage(const QByteArray& key);

// The built-in English text of key, decoded; empty for an unknown key. Keys are compared
// without regard to case; when a key occurs twice the later line wins.
QString BuiltInMessage(const QByteArray& key);

// The built-in table as compiled in: "key=value" lines with escaped values, blank lines and
// "//" comment lines.
QByteArray BuiltInMessagesText();

// The keys of the built-in table, in table order.
QList<QByteArray> BuiltInMessageKeys();

// A stored table value to display text: unescaped, then read as UTF-8 (as the code page when
// it is not valid UTF-8).
QString DecodeMessageValue(const QByteArray& stored);

// format with each "%s" and "%d" replaced by the next of values, in order; a placeholder
// beyond the values takes nothing. The message table's texts carry such placeholders.
QString FormatMessage(const QString& format, const QStringList& values);

// A lookup that answers before the built-in texts; an empty answer falls back to them.
// An empty function removes it. Install it before other threads look texts up.
using TMessageLookup = std::function<QString(const QByteArray& key)>;
void SetMessageLookup(TMessageLookup lookup);
