#pragma once
// A text the user typed (a group name, a column of an imported contact, a filter), kept in a
// name=value option list so that every character survives whatever the code page is.
//
// Under the name itself stands the code-page form, the only one older builds read. A text beyond
// ASCII also gets its full form beside it, under the name + ".utf8": the UTF-8 text after the
// CRC-32 of the code-page form it was written with ("1a2b3c4d|text"). A reader takes the full form
// only while that checksum still matches: an older build that changed the value rewrote the
// code-page form alone, and its change must win over the stale full form.

#include "data/unitOptionsList.h"

#include <QByteArray>
#include <QString>

namespace UserText {

// The option name of the code-page form: the name in the code page; empty when the code page
// cannot hold the name, which then has the full form alone.
QByteArray LegacyKey(const QString& name);
// The option name of the full form: the UTF-8 name, bytes beyond ASCII written "%XX", + ".utf8".
QByteArray FullKey(const QString& name);

QString Read(const TStringList& list, const QString& name);
// The same from an option text, without building the list (record fields read at load).
QString ReadFromText(const QByteArray& text, const QString& name);

// The same pair where the code-page form is kept outside the option list (a record field, a line
// of a file): the full form to store beside legacy for value (empty where none is needed), and
// the text a stored pair gives back.
QByteArray FullForm(const QByteArray& legacy, const QString& value);
QString FromForms(const QByteArray& legacy, const QByteArray& full);

// Stores both forms; an empty value removes both, an ASCII one needs no full form.
void Write(TStringList& list, const QString& name, const QString& value);
// Whether the option text already holds value, so that a save may keep the text as it stands:
// both forms as some Write left them, or the code-page form alone as older builds wrote it where
// that form gives value back exactly.
bool Holds(const QByteArray& text, const QString& name, const QString& value);

} // namespace UserText
