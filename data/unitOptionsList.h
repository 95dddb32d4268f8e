#pragma once
// Name=value option lists: the settings file, the option fields inside records, participant
// lists. Values are stored escaped ("%XX") so every value stays on one printable line.

#include "platform/platformObject.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>


class TMultiOptions;

// An ordered list of text lines (ANSI bytes) with case-insensitive name lookup; the last line
// of a name wins. A line without "=" has no name.
class TStringList : public TObject {
public:
    int Count() const { return static_cast<int>(mLines.size()); }
    const QByteArray& Strings(int index) const { return mLines.at(index); }
    void SetStrings(int index, const QByteArray& line);
    void Add(const QByteArray& line);
    void Insert(int index, const QByteArray& line);
    void Delete(int index);
    void Clear();
    const QList<QByteArray>& Lines() const { return mLines; }

    // Index of the last line named name (ANSI case-insensitive), -1 when none.
    int IndexOfName(const QByteArray& name) const;
    QByteArray NameOf(int index) const;
    QByteArray ValueFromIndex(int index) const;
    // The raw (escaped) value; empty when absent.
    QByteArray Values(const QByteArray& name) const;
    // Replaces the line of that name (carrying name as passed) or appends; empty deletes.
    void SetValues(const QByteArray& name, const QByteArray& value);

    // Lines joined with CR LF, each followed by CR LF; reading splits at CR, LF and CR LF.
    QByteArray Text() const;
    void SetText(const QByteArray& text);
    void LoadFromFile(const QString& path); // raises EFileError
    void SaveToFile(const QString& path) const; // atomic; raises EFileError

    virtual void Assign(const TStringList& source);

private:
    void changed() { mIndexValid = false; }
    void rebuildIndex() const;

    QList<QByteArray> mLines;
    mutable QHash<QByteArray, int> mIndex; // upper-cased name -> last line
    mutable bool mIndexValid = false;
    mutable int mIndexCodePage = 0; // the code page the names were upper-cased in
};

class TOptionsList : public TStringList {
public:
    TOptionsList(); // Name gets a default unique text
    void Assign(const TStringList& source) override;

    qint32 Index = 0;
    QByteArray Name;
    TMultiOptions* Owner = nullptr;
};

// Value escaping: bytes below 0x20, from 0x80, and "%" become "%XX".
QByteArray EscapeOptionValue(const QByteArray& value);
// Reverses it, and reads the older "%...%" quoted form. Never fails.
QByteArray UnescapeOptionValue(const QByteArray& stored);

QByteArray GetOption(const TStringList& list, const QByteArray& name);
// What GetOption finds in a list set from text, without building the list: for the option text
// inside every record, read once per record at load.
QByteArray GetOptionFromText(const QByteArray& text, const QByteArray& name);
void SetOption(TStringList& list, const QByteArray& name, const QByteArray& value);
bool GetBool(const TStringList& list, const QByteArray& name);
void SetBool(TStringList& list, const QByteArray& name, bool flag);
