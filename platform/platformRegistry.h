#pragma once
// The registry the program reads its folder overrides from: an INI-style text store of our own,
// one file for the current user ($XDG_CONFIG_HOME/quorel/registry.ini) and one for the local
// machine ($PELORA_MACHINE_CONFIG/quorel/registry.ini, /etc/xdg/quorel/registry.ini without it).
//
// The file is UTF-8 text. A key is a "[Software\quorel\Pelora]" section; its values follow as
// name=data lines. Key and value names ignore letter case, as the Windows registry does. Data in
// double quotes is a string (\" and \\ stand for " and \); "dword:", "qword:" and "hex" data
// (hex:…, hex(2):…) are values of other types; any other text is a string as it stands, so a
// hand-written AppData=/data/ann reads as expected. Lines starting with ";" or "#" are comments.
// Without a section header, and when a key repeats, the last value of a name wins.

#include <QString>

#include <optional>

namespace Registry {

enum class Root { CurrentUser, LocalMachine };
enum class ValueType { Missing, String, Other };

struct Value {
    ValueType type = ValueType::Missing;
    QString text; // the string for ValueType::String; the data as written otherwise
};

// The store's file.
QString storePath(Root root);

// Whether the key has a section in the store; false when the store cannot be read.
bool keyExists(Root root, const QString& key);
// Adds an empty section for a missing key. Only the current user's store is ever written: the
// local machine's belongs to the administrator. False when the key is not there afterwards.
bool createKey(Root root, const QString& key);

Value readValue(Root root, const QString& key, const QString& name);
// The string value, or nothing when it is missing, empty or of another type.
std::optional<QString> readString(Root root, const QString& key, const QString& name);

// The parsing behind readValue, on the text of a store.
Value valueInText(const QByteArray& text, const QString& key, const QString& name);

} // namespace Registry
