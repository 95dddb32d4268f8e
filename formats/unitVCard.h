#pragma once
// vCard files as address books export them: versions 2.1, 3.0 and 4.0, folded lines, many cards
// in one file, parameters, the quoted-printable encoding and CHARSET of 2.1. Each property read
// keeps its lines as they stood, so a card written back keeps everything this program does not
// understand exactly as it came (phone numbers, photos, other programs' X- properties).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TVCardParameter {
    QByteArray Name;    // upper case; a bare 2.1 parameter ("HOME", "PREF") has the name "TYPE"
    QStringList Values; // as written, the quotes around a value removed
};

struct TVCardProperty {
    QByteArray Group; // "item1" of "item1.EMAIL"
    QByteArray Name;  // upper case
    QList<TVCardParameter> Parameters;
    QString Value;       // decoded from quoted-printable and its CHARSET; escapes still in
    QByteArray RawLines; // the lines as read (folds kept, CR LF between); empty for a new property

    bool hasParameter(const QByteArray& name) const;
    QStringList parameterValues(const QByteArray& name) const;
    // TYPE holds type (case-insensitive), in any of the versions' spellings.
    bool hasType(const QString& type) const;
    // Marked as the preferred one: TYPE=pref (2.1, 3.0) or a PREF parameter (4.0).
    bool isPreferred() const;
    // The value as text: escapes undone.
    QString text() const;
    // The value split at unescaped separators, each part unescaped.
    QStringList parts(QChar separator) const;
};

class TVCard {
public:
    QByteArray Version = "4.0";
    QList<TVCardProperty> Properties; // in file order, without BEGIN, END and VERSION

    const TVCardProperty* find(const QByteArray& name) const;
    QList<const TVCardProperty*> findAll(const QByteArray& name) const;
    // Removes every property of that name; answers the index of the first one removed (or the
    // end), so a replacement can take its place.
    qsizetype remove(const QByteArray& name);
};

// Every BEGIN:VCARD … END:VCARD of the bytes, in order. A card without its END, and lines that
// are no property, are left out; damaged counts the cards left out. Text outside cards is ignored.
QList<TVCard> ReadVCards(const QByteArray& bytes, int* damaged = nullptr);

// The bytes start (after a byte-order mark and blank lines) with BEGIN:VCARD.
bool LooksLikeVCard(const QByteArray& bytes);

// Text escaped for a value: backslash, comma, semicolon and line breaks.
QString EscapeVCardText(const QString& text);
// A TEXT value with its escapes undone (vCard and iCalendar escape alike).
QString UnescapeText(const QString& text);
// A property made by this program; value is written as given (escape text values first).
TVCardProperty MakeVCardProperty(const QByteArray& name, const QString& value,
                                 const QList<TVCardParameter>& parameters = {});

// The card with CR LF line ends, lines folded at 75 octets between UTF-8 characters. Properties
// read from a file are written as their lines were read.
QByteArray WriteVCard(const TVCard& card);
QByteArray WriteVCards(const QList<TVCard>& cards);
