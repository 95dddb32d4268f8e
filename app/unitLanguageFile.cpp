/*
 * Converts a translation's sectioned texts between the enciphered file, a readable text for
 * translators and the options form, and checks a translation against the English template. In the
 * readable form each stored value is unescaped, with control bytes and the backslash written as
 * backslash escapes and the program's UTF-8 as standard UTF-8. StoredValue undoes that, and
 * ParseReadableLanguageText rebuilds the sections from the readable text line by line.
 * BuildLanguageTemplate puts the message table into a leading General section ahead of the window
 * sections, and LanguageFileProblems compares each template value with its translation.
 */
#include "app/unitLanguageFile.h"

#include "data/unitMultiOptions.h"
#include "data/unitStreams.h"
#include "data/unitUtf8.h"
#include "infra/unitCrypt.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

QByteArray sectionsText(TMultiOptions& texts)
{
    TMemoryStream stream;
    texts.SaveToStream(stream);
    return stream.AsString();
}

void readSections(const QByteArray& text, TMultiOptions& texts)
{
    TMemoryStream stream;
    stream.SetAsString(text);
    // The stream is rewound so that the load starts at the first byte of the text.
    stream.Seek(0, TStream::FromBeginning);
    texts.LoadFromStream(stream);
}

int hexValue(char c)
{
    // Answers -1 for anything that is not a hex digit, which StoredValue uses to reject malformed
    // \x escapes.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void appendHexEscape(QByteArray& out, unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    // Byte 0x1B becomes the four characters "\x1B", always with uppercase digits.
    out.append("\\x");
    out.append(digits[byte >> 4]);
    out.append(digits[byte & 0x0F]);
}

// The readable escapes of the bytes below 0x20 and of the backslash; others are appended as they are.
void appendReadableByte(QByteArray& out, const QByteArray& raw, qsizetype& i)
{
    const auto byte = static_cast<unsigned char>(raw.at(i));
    // A CR LF pair becomes one "\n" and both bytes are consumed; a lone CR becomes "\r", and a
    // lone LF falls through to "\x0A".
    if (byte == '\r' && i + 1 < raw.size() && raw.at(i + 1) == '\n') {
        out.append("\\n");
        ++i;
    } else if (byte == '\r') {
        out.append("\\r");
    } else if (byte == '\t') {
        out.append("\\t");
    } else if (byte == '\\') {
        out.append("\\\\");
    } else if (byte < 0x20) {
        appendHexEscape(out, byte);
    } else {
        out.append(static_cast<char>(byte));
    }
}

QStringList valueLines(const QString& text)
{
    // Values store line breaks as CR LF, so the count of parts here is the number of lines
    // compared by the checks.
    return text.split(u"\r\n"_s);
}

QString decoded(const TOptionsList& section, const QByteArray& name)
{
    return WideFromUtf8(GetOption(section, name));
}

} // namespace

QByteArray EncipherLanguageText(TMultiOptions& texts, const QByteArray& key)
{
    return EncipherText(sectionsText(texts), key);
}

bool DecipherLanguageText(const QByteArray& content, const QByteArray& key, TMultiOptions& texts)
{
    const QByteArray text = DecipherText(content, key);
    readSections(text, texts);
    // A blank text is a valid, empty translation; a non-blank text that gives no section answers
    // false.
    return text.trimmed().isEmpty() || texts.Count() > 0;
}

QByteArray ReadableValue(const QByteArray& stored)
{
    const QByteArray raw = UnescapeOptionValue(stored);
    // Values are UTF-8 as the program writes it; anything else is kept byte for byte.
    const QString text = WideFromUtf8(raw);
    // True only when decoding and encoding again gives back the same bytes; then high bytes are
    // collected into text runs, otherwise each one becomes "\xNN".
    const bool utf8 = Utf8FromWide(text) == raw;
    QByteArray out;
    out.reserve(raw.size() + 8);
    QByteArray plain;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const auto byte = static_cast<unsigned char>(raw.at(i));
        if (byte >= 0x80) {
            if (utf8) plain.append(static_cast<char>(byte));
            else appendHexEscape(out, byte);
            continue;
        }
        if (!plain.isEmpty()) {
            // A run of the program's UTF-8 (a character beyond 16 bits is two 3-byte halves)
            // becomes standard UTF-8 for the translator's editor.
            out.append(WideFromUtf8(plain).toUtf8());
            plain.clear();
        }
        appendReadableByte(out, raw, i);
    }
    // A run of high bytes at the very end of the value is flushed here.
    if (!plain.isEmpty()) out.append(WideFromUtf8(plain).toUtf8());
    return out;
}

QByteArray StoredValue(const QByteArray& readable)
{
    QByteArray raw;
    raw.reserve(readable.size());
    QByteArray plain;
    const auto flushPlain = [&] {
        if (plain.isEmpty()) return;
        raw.append(Utf8FromWide(QString::fromUtf8(plain)));
        plain.clear();
    };
    for (qsizetype i = 0; i < readable.size(); ++i) {
        const char c = readable.at(i);
        // A backslash as the last character has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 >= readable.size()) {
            plain.append(c);
            continue;
        }
        const char next = readable.at(i + 1);
        QByteArray bytes;
        if (next == 'n') bytes = "\r\n";
        else if (next == 'r') bytes = "\r";
        else if (next == 't') bytes = "\t";
        else if (next == '\\') bytes = "\\";
        else if (next == 'x' && i + 3 < readable.size() && hexValue(readable.at(i + 2)) >= 0 &&
                 hexValue(readable.at(i + 3)) >= 0) {
            bytes.append(static_cast<char>(hexValue(readable.at(i + 2)) * 16 + hexValue(readable.at(i + 3))));
            i += 2;
        } else {
            // Not an escape: the backslash stands for itself.
            plain.append(c);
            continue;
        }
        ++i;
        // Text gathered so far is converted from standard UTF-8 to the program's form before the
        // escaped bytes, so the order is kept.
        flushPlain();
        raw.append(bytes);
    }
    flushPlain();
    return EscapeOptionValue(raw);
}

QByteArray ReadableLanguageText(TMultiOptions& texts)
{
    QByteArray out;
    for (int s = 0; s < texts.Count(); ++s) {
        const TOptionsList* section = texts.Section(s);
        out.append('[').append(section->Name).append("]\n");
        for (const QByteArray& line : section->Lines()) {
            const qsizetype equals = line.indexOf('=');
            // A line without "=" is written as a "#" line, which ParseReadableLanguageText skips,
            // so such lines are lost on the way back.
            if (equals < 0) out.append("# ").append(line);
            else out.append(line.left(equals + 1)).append(ReadableValue(line.mid(equals + 1)));
            out.append('\n');
        }
        out.append('\n');
    }
    return out;
}

QString ParseReadableLanguageText(const QByteArray& readable, TMultiOptions& texts)
{
    texts.Clear();
    TOptionsList* current = nullptr;
    const QList<QByteArray> lines = readable.split('\n');
    for (int number = 1; number <= lines.size(); ++number) {
        QByteArray line = lines.at(number - 1);
        if (line.endsWith('\r')) line.chop(1);
        // A byte order mark is only removed from the first line.
        if (number == 1 && line.startsWith("\xEF\xBB\xBF")) line.remove(0, 3);
        if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            // A section that is named again is cleared, so its later block replaces the earlier
            // one.
            current = texts.SectionOf(line.mid(1, line.size() - 2));
            current->Clear();
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Catches a missing "=" and an empty name; the sections parsed so far stay in texts.
        if (equals <= 0)
            return u"line %1: \"name=value\" expected"_s.arg(number);
        if (!current)
            return u"line %1: an entry before the first [section]"_s.arg(number);
        // The name and "=" are kept byte for byte, and only the value is turned back into its
        // stored form.
        current->Add(line.left(equals + 1) + StoredValue(line.mid(equals + 1)));
    }
    return {};
}

void BuildLanguageTemplate(const QByteArray& messageTable, const QByteArray& windowSections, TMultiOptions& result)
{
    readSections(windowSections, result);
    TStringList table;
    table.SetText(messageTable);
    TOptionsList general;
    general.Name = "General";
    for (const QByteArray& line : table.Lines()) {
        // Comment lines starting with "//" and lines without "=" are left out of the messages.
        if (!line.startsWith("//") && line.contains('=')) general.Add(line);
    }
    // "General" leads, as translators expect the messages first.
    TMultiOptions ordered;
    // Any "General" section in windowSections is replaced by the one built from the message table,
    // which is placed first.
    ordered.SectionOf("General")->Assign(general);
    for (int i = 0; i < result.Count(); ++i) {
        TOptionsList* section = result.Section(i);
        if (section->Name != "General") ordered.SectionOf(section->Name)->Assign(*section);
    }
    result.Assign(ordered);
}

QStringList FormatPlaceholders(const QString& text)
{
    static const QRegularExpression conversion(u"%%|%[-+#0]*[0-9]*(?:\\.[0-9]+)?[diouxXeEfgGcsp]|%[1-9]"_s);
    QStringList found;
    QStringList numbered;
    for (auto it = conversion.globalMatch(text); it.hasNext();) {
        const QString match = it.next().captured();
        // "%%" is a literal percent sign, not a placeholder.
        if (match == u"%%"_s) continue;
        if (match.size() == 2 && match.at(1).isDigit()) numbered.append(match);
        else found.append(match);
    }
    // Numbered ones may change their order with the language.
    numbered.sort();
    // "%s of %2 %1" gives [%s, %1, %2]; unnumbered conversions must keep their order, numbered
    // ones only their set.
    return found + numbered;
}

QStringList LanguageFileProblems(TMultiOptions& translation, TMultiOptions& languageTemplate)
{
    QStringList problems;
    for (int s = 0; s < languageTemplate.Count(); ++s) {
        const TOptionsList* english = languageTemplate.Section(s);
        const TOptionsList* translated = translation.FindSection(english->Name);
        const QString sectionName = QString::fromLatin1(english->Name);
        if (!translated) {
            problems.append(u"[%1] missing"_s.arg(sectionName));
            continue;
        }
        for (int i = 0; i < english->Count(); ++i) {
            const QByteArray name = english->NameOf(i);
            if (name.isEmpty()) continue;
            const QString where = u"[%1] %2"_s.arg(sectionName, QString::fromLatin1(name));
            if (translated->IndexOfName(name) < 0) {
                problems.append(where + u": missing"_s);
                continue;
            }
            const QString source = decoded(*english, name);
            const QString text = decoded(*translated, name);
            // An empty translation is only reported when the English text itself is not blank.
            if (text.trimmed().isEmpty() && !source.trimmed().isEmpty())
                problems.append(where + u": empty"_s);
            if (FormatPlaceholders(source) != FormatPlaceholders(text))
                problems.append(where + u": placeholders %1 instead of %2"_s.arg(
                                            FormatPlaceholders(text).join(u' '), FormatPlaceholders(source).join(u' ')));
            if (name.startsWith("msgAction")) {
                // code|image|caption: the code and the image index are data, not language.
                const QStringList a = source.split(u'|');
                const QStringList b = text.split(u'|');
                // "5|12|Open" against "5|12|Öffnen" passes, while "5|3|Öffnen" or a missing field
                // is reported.
                if (b.size() != a.size() || (a.size() >= 2 && (a[0] != b[0] || a[1] != b[1])))
                    problems.append(where + u": action fields \"%1\" instead of \"%2\""_s.arg(text, source));
            }
            // A text with "(*." is taken as a file filter, so its "|" and ";;" separators must be
            // counted the same.
            if (source.contains(u"(*."_s) &&
                (source.count(u'|') != text.count(u'|') || source.count(u";;"_s) != text.count(u";;"_s)))
                problems.append(where + u": file filter \"%1\" not built like \"%2\""_s.arg(text, source));
            if (valueLines(source).size() != valueLines(text).size())
                problems.append(where + u": %1 lines instead of %2"_s.arg(valueLines(text).size())
                                            .arg(valueLines(source).size()));
        }
        QSet<QByteArray> known;
        // Names are compared in uppercase, so a translated name that differs only in case is not
        // reported as unknown.
        for (int i = 0; i < english->Count(); ++i) known.insert(english->NameOf(i).toUpper());
        for (int i = 0; i < translated->Count(); ++i) {
            const QByteArray name = translated->NameOf(i);
            if (!name.isEmpty() && !known.contains(name.toUpper()))
                problems.append(u"[%1] %2: unknown"_s.arg(sectionName, QString::fromLatin1(name)));
        }
    }
    for (int s = 0; s < translation.Count(); ++s) {
        const QByteArray name = translation.Section(s)->Name;
        // Sections of the translation that the template lacks are reported once each.
        if (!languageTemplate.FindSection(name))
            problems.append(u"[%1] unknown section"_s.arg(QString::fromLatin1(name)));
    }
    return problems;
}
