#pragma once
// The texts the application core shows, looked up by message key. Until an interface language is
// loaded the built-in English texts answer; the localisation installs its own lookup later.

#include <QByteArray>
#include <QString>

#include <functional>

// The text of key; empty when nobody knows the key.
QString LoadMessage(const QByteArray& key);

// The built-in English text of key; empty for a key the core does not know.
QString BuiltInMessage(const QByteArray& key);

// A lookup that answers before the built-in texts; an empty answer falls back to them.
// An empty function removes it.
using TMessageLookup = std::function<QString(const QByteArray& key)>;
void SetMessageLookup(TMessageLookup lookup);
