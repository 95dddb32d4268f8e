/*
 * Reads and writes vCard text while keeping each property's original bytes. Reading runs in three
 * stages: physicalLines splits on any line end and drops a UTF-8 byte-order mark, logicalLines
 * joins folded and quoted-printable continuation lines while keeping their raw form, and
 * parseProperty splits each logical line into group, name, parameters and a decoded value.
 * ReadVCards gathers the properties between BEGIN and END into cards. Writing emits a property's
 * RawLines unchanged when it has them and otherwise formats and folds it afresh, so only
 * properties the program builds are reformatted.
 */
#include "formats/unitVCard.h"

#include "platform/platformCodePage.h"

#include <QStringDecoder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Octets per physical line before a fold; each continuation line spends one of them on its leading
// blank.
constexpr int kFoldWidth = 75;

// Compares only the first strlen(prefix) bytes, ignoring ASCII case, so anything may follow the
// prefix and still match.
bool startsWithNoCase(const QByteArray& line, const char* prefix)
{
    return line.size() >= qsizetype(qstrlen(prefix)) && qstrnicmp(line.constData(), prefix, qstrlen(prefix)) == 0;
}

// The index of the first character c outside double quotes, -1 when none.
qsizetype indexOutsideQuotes(const QByteArray& text, char c, qsizetype from = 0)
{
    // Quotes toggle with no escape for them, so after an unbalanced quote no later c is found and
    // the result is -1.
    bool quoted = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text.at(i) == '"')
            quoted = !quoted;
        else if (!quoted && text.at(i) == c)
            return i;
    }
    return -1;
}

QList<QByteArray> splitOutsideQuotes(const QByteArray& text, char separator)
{
    QList<QByteArray> parts;
    qsizetype start = 0;
    // Each search resumes after the last separator. Text without a separator gives a single part,
    // and a trailing separator gives an empty last part: "a,b," splits into "a", "b" and "".
    for (qsizetype at = indexOutsideQuotes(text, separator); at >= 0;
         at = indexOutsideQuotes(text, separator, start)) {
        parts.append(text.mid(start, at - start));
        start = at + 1;
    }
    parts.append(text.mid(start));
    return parts;
}

QByteArray unquoted(const QByteArray& text)
{
    // Strips the quotes only when both ends have one; a lone leading quote stays.
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"')) return text.mid(1, text.size() - 2);
    return text;
}

// The part before the value: is the property quoted-printable?
bool isQuotedPrintable(const QByteArray& line)
{
    const qsizetype colon = indexOutsideQuotes(line, ':');
    // Only the part before the value is searched, upper-cased, so a value containing the word does
    // not count, while both ENCODING=QUOTED-PRINTABLE and the bare 2.1 form match.
    const QByteArray head = (colon < 0 ? line : line.left(colon)).toUpper();
    return head.contains("QUOTED-PRINTABLE");
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

QByteArray decodeQuotedPrintable(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        // Needs two characters after "="; an "=" not followed by two hex digits, as in "=4G" or at
        // the very end, is copied as it stands. Example: "caf=C3=A9" gives c, a, f, 0xC3, 0xA9.
        if (c == '=' && i + 2 < text.size()) {
            const int high = hexDigit(text.at(i + 1));
            const int low = hexDigit(text.at(i + 2));
            if (high >= 0 && low >= 0) {
                out.append(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

QString decodeText(const QByteArray& bytes, const QString& charset)
{
    // A named charset other than UTF-8 is used when Qt knows it and decodes without error;
    // otherwise strict UTF-8 is tried, and only bytes that fail it go to the code-page fallback.
    if (!charset.isEmpty() && charset.compare(u"UTF-8"_s, Qt::CaseInsensitive) != 0) {
        QStringDecoder named(charset.toLatin1().constData());
        if (named.isValid()) {
            QString text = named(bytes);
            if (!named.hasError()) return text;
        }
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    // Old exports from Windows without a CHARSET: the code page of the user's locale.
    return CodePage::wideFromAnsi(bytes);
}

bool parseProperty(const QByteArray& line, TVCardProperty& property)
{
    const qsizetype colon = indexOutsideQuotes(line, ':');
    // A colon at index 0 leaves no name and a missing colon leaves no value; both lines are
    // rejected, and ReadVCards drops them.
    if (colon <= 0) return false;
    const QList<QByteArray> head = splitOutsideQuotes(line.left(colon), ';');
    QByteArray name = head.first().trimmed();
    // The group ends at the last dot, so "item1.EMAIL" gives group "item1" and name "EMAIL".
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0) {
        property.Group = name.left(dot);
        name = name.mid(dot + 1);
    }
    if (name.isEmpty()) return false;
    property.Name = name.toUpper();
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArray& parameter = head.at(i);
        if (parameter.trimmed().isEmpty()) continue;
        const qsizetype equals = parameter.indexOf('=');
        TVCardParameter entry;
        QByteArray values;
        // A 2.1 parameter without "=" is filed under ENCODING when it names an encoding and under
        // TYPE otherwise, so "TEL;HOME;PREF:" gets TYPE values HOME and PREF.
        if (equals < 0) {
            const QByteArray bare = parameter.trimmed().toUpper();
            entry.Name = bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" || bare == "7BIT"
                           ? QByteArrayLiteral("ENCODING")
                           : QByteArrayLiteral("TYPE");
            values = parameter.trimmed();
        } else {
            entry.Name = parameter.left(equals).trimmed().toUpper();
            values = parameter.mid(equals + 1);
        }
        for (const QByteArray& value : splitOutsideQuotes(values, ','))
            entry.Values.append(QString::fromUtf8(unquoted(value.trimmed())));
        property.Parameters.append(entry);
    }
    QByteArray value = line.mid(colon + 1);
    // Quoted-printable is undone before the charset is applied, because its escapes stand for
    // encoded bytes; only the first CHARSET value is used.
    const QStringList encodings = property.parameterValues("ENCODING");
    if (encodings.contains(u"QUOTED-PRINTABLE"_s, Qt::CaseInsensitive)) value = decodeQuotedPrintable(value);
    const QStringList charsets = property.parameterValues("CHARSET");
    property.Value = decodeText(value, charsets.isEmpty() ? QString() : charsets.first());
    return true;
}

// The physical lines, line ends of any kind.
QList<QByteArray> physicalLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    // CR LF counts as one line end, and a lone CR or LF each ends a line. For example,
    // "a\r\n\r\nb" yields "a", "" and "b".
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (qsizetype i = start; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\r' || bytes.at(i) == '\n') {
            lines.append(bytes.mid(start, i - start));
            if (bytes.at(i) == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n') ++i;
            start = i + 1;
        }
    }
    // A last line without a line end is kept.
    if (start < bytes.size()) lines.append(bytes.mid(start));
    return lines;
}

struct TLogicalLine {
    QByteArray Text; // unfolded
    QByteArray Raw;  // as read, CR LF between the physical lines
};

QList<TLogicalLine> logicalLines(const QByteArray& bytes)
{
    QList<TLogicalLine> lines;
    bool softBreak = false; // the last line was quoted-printable and ended with "="
    for (const QByteArray& line : physicalLines(bytes)) {
        // A line starting with a blank or tab continues the previous one with that first blank
        // dropped. After a soft break, the previous text's trailing "=" is chopped and the whole
        // next line appended. Raw keeps both physical lines, so the property can be written back
        // byte for byte.
        if (!lines.isEmpty() && (softBreak || line.startsWith(' ') || line.startsWith('\t'))) {
            TLogicalLine& last = lines.last();
            if (softBreak) {
                last.Text.chop(1);
                last.Text.append(line);
            } else {
                last.Text.append(line.mid(1));
            }
            last.Raw.append("\r\n").append(line);
        } else if (line.trimmed().isEmpty()) {
            continue;
        } else {
            lines.append({line, line});
        }
        const QByteArray& text = lines.last().Text;
        // Checked on the joined text, so a soft break can run across several physical lines.
        softBreak = text.endsWith('=') && isQuotedPrintable(text);
    }
    return lines;
}


// Appends line to out folded at kFoldWidth octets, never inside a UTF-8 character.
void appendFolded(QByteArray& out, const QByteArray& line)
{
    qsizetype start = 0;
    int width = kFoldWidth;
    // Example: a 160-octet line is cut into segments of 75 octets, then 74 and 11, each after a
    // leading blank, so every physical line stays within 75 octets.
    while (line.size() - start > width) {
        qsizetype end = start + width;
        while (end > start && (uchar(line.at(end)) & 0xC0) == 0x80) --end;
        out.append(line.constData() + start, end - start).append("\r\n ");
        start = end;
        width = kFoldWidth - 1; // the continuation's leading blank counts
    }
    out.append(line.constData() + start, line.size() - start).append("\r\n");
}

QByteArray formatProperty(const TVCardProperty& property)
{
    QByteArray line;
    if (!property.Group.isEmpty()) line.append(property.Group).append('.');
    line.append(property.Name);
    for (const TVCardParameter& parameter : property.Parameters) {
        line.append(';').append(parameter.Name).append('=');
        QStringList values;
        for (const QString& value : parameter.Values) {
            // Values holding ':', ';' or ',' are quoted so that splitOutsideQuotes reads each back
            // as one value. Every parameter is written as NAME=values, bare 2.1 ones included.
            const bool quote = value.contains(u':') || value.contains(u';') || value.contains(u',');
            values.append(quote ? u'"' + value + u'"' : value);
        }
        line.append(values.join(u',').toUtf8());
    }
    // The value goes out as stored, escapes and all; nothing is escaped here.
    line.append(':').append(property.Value.toUtf8());
    return line;
}

} // namespace

QString UnescapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash followed by n or N becomes a line break, and before any other character
        // yields that character alone; a backslash at the very end is kept.
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar next = text.at(++i);
            out.append(next == u'n' || next == u'N' ? QChar(u'\n') : next);
        } else {
            out.append(c);
        }
    }
    return out;
}

// Parameter names are stored upper case, so the name must be given upper case; the match is exact.
bool TVCardProperty::hasParameter(const QByteArray& name) const
{
    return std::any_of(Parameters.cbegin(), Parameters.cend(),
                       [&name](const TVCardParameter& p) { return p.Name == name; });
}

QStringList TVCardProperty::parameterValues(const QByteArray& name) const
{
    QStringList values;
    for (const TVCardParameter& parameter : Parameters)
        if (parameter.Name == name) values += parameter.Values;
    return values;
}

bool TVCardProperty::hasType(const QString& type) const
{
    return parameterValues("TYPE").contains(type, Qt::CaseInsensitive);
}

bool TVCardProperty::isPreferred() const
{
    return hasType(u"pref"_s) || hasParameter("PREF");
}

QString TVCardProperty::text() const
{
    return UnescapeText(Value);
}

QStringList TVCardProperty::parts(QChar separator) const
{
    QStringList parts;
    QString part;
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value.at(i);
        // An escaped pair is kept whole, so an escaped separator does not split, and UnescapeText
        // undoes it afterwards. Example with ';': "a\;b;c" gives "a;b" and "c".
        if (c == u'\\' && i + 1 < Value.size()) {
            part.append(c).append(Value.at(++i));
        } else if (c == separator) {
            parts.append(UnescapeText(part));
            part.clear();
        } else {
            part.append(c);
        }
    }
    parts.append(UnescapeText(part));
    return parts;
}

// Returns the first match in file order. The pointer points into Properties and holds only until
// that list changes.
const TVCardProperty* TVCard::find(const QByteArray& name) const
{
    for (const TVCardProperty& property : Properties)
        if (property.Name == name) return &property;
    return nullptr;
}

QList<const TVCardProperty*> TVCard::findAll(const QByteArray& name) const
{
    QList<const TVCardProperty*> found;
    for (const TVCardProperty& property : Properties)
        if (property.Name == name) found.append(&property);
    return found;
}

qsizetype TVCard::remove(const QByteArray& name)
{
    qsizetype first = -1;
    // Walking backwards keeps the indices of the earlier, unvisited properties valid, and the last
    // one removed has the lowest index. Matches at 2 and 5 leave first at 2, where a replacement
    // belongs; no match returns the list's size.
    for (qsizetype i = Properties.size() - 1; i >= 0; --i) {
        if (Properties.at(i).Name != name) continue;
        Properties.removeAt(i);
        first = i;
    }
    return first < 0 ? Properties.size() : first;
}

QList<TVCard> ReadVCards(const QByteArray& bytes, int* damaged)
{
    QList<TVCard> cards;
    int lost = 0;
    TVCard card;
    bool inCard = false;
    for (const TLogicalLine& line : logicalLines(bytes)) {
        // Markers are compared on trimmed text, but each property is parsed from the untrimmed
        // line.
        const QByteArray text = line.Text.trimmed();
        if (startsWithNoCase(text, "BEGIN:VCARD")) {
            // A second BEGIN discards the unfinished card and counts it as lost.
            if (inCard) ++lost; // the card before had no END
            card = TVCard();
            card.Version = "2.1"; // a card without VERSION is read as the oldest version
            inCard = true;
        } else if (!inCard) {
            continue;
        } else if (startsWithNoCase(text, "END:VCARD")) {
            cards.append(card);
            inCard = false;
        } else if (startsWithNoCase(text, "VERSION:")) {
            card.Version = text.mid(8).trimmed();
        } else {
            TVCardProperty property;
            // Lines that do not parse are dropped without counting toward damaged.
            if (!parseProperty(line.Text, property)) continue;
            property.RawLines = line.Raw;
            card.Properties.append(property);
        }
    }
    if (inCard) ++lost;
    if (damaged) *damaged = lost;
    return cards;
}

bool LooksLikeVCard(const QByteArray& bytes)
{
    // Only the first 4096 bytes are examined, and the first non-blank line decides.
    for (const QByteArray& line : physicalLines(bytes.left(4096))) {
        if (line.trimmed().isEmpty()) continue;
        return startsWithNoCase(line.trimmed(), "BEGIN:VCARD");
    }
    return false;
}

QString EscapeVCardText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' || c == u',' || c == u';') {
            out.append(u'\\').append(c);
        } else if (c == u'\r') {
            // CR LF and a lone CR each become one "\n" escape, as a lone LF does.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
            out.append(u"\\n"_s);
        } else if (c == u'\n') {
            out.append(u"\\n"_s);
        } else {
            out.append(c);
        }
    }
    return out;
}

TVCardProperty MakeVCardProperty(const QByteArray& name, const QString& value,
                                 const QList<TVCardParameter>& parameters)
{
    TVCardProperty property;
    property.Name = name;
    property.Value = value;
    property.Parameters = parameters;
    return property;
}

QByteArray WriteVCard(const TVCard& card)
{
    QByteArray out;
    // VERSION always comes from card.Version, since ReadVCards keeps the VERSION line out of
    // Properties.
    out.append("BEGIN:VCARD\r\nVERSION:").append(card.Version).append("\r\n");
    for (const TVCardProperty& property : card.Properties) {
        // RawLines carries no final line end, so CR LF is added here.
        if (!property.RawLines.isEmpty())
            out.append(property.RawLines).append("\r\n");
        else
            appendFolded(out, formatProperty(property));
    }
    out.append("END:VCARD\r\n");
    return out;
}

QByteArray WriteVCards(const QList<TVCard>& cards)
{
    QByteArray out;
    for (const TVCard& card : cards) out.append(WriteVCard(card));
    return out;
}
