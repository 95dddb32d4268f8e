/*
 * Builds indented JSON text in one byte array. Each key, value or opening bracket first calls
 * separate(), which adds the comma and a newline indented two spaces per level, except when it
 * follows a key. mFirst records whether the open container has an item yet, so an empty array or
 * object closes as [] or {} on one line, and a container closed at depth 0 ends with a newline.
 * Each begin needs its end, and each key needs exactly one value after it.
 */
#include "tools/toolJsonWriter.h"

#include <cmath>

QByteArray JsonString(const QString& text)
{
    QByteArray out = "\"";
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        switch (u) {
        case u'"': out += "\\\""; continue;
        case u'\\': out += "\\\\"; continue;
        case u'\n': out += "\\n"; continue;
        case u'\r': out += "\\r"; continue;
        case u'\t': out += "\\t"; continue;
        default: break;
        }
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair) {
            // Encoding both units together gives the four-byte UTF-8 form; ++i skips the low half
            // already written.
            out += text.mid(i, 2).toUtf8();
            ++i;
        } else if (u < 0x20 || QChar::isSurrogate(u)) {
            // Control characters and lone surrogates are escaped so nothing is lost.
            out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
        } else {
            out += QString(QChar(u)).toUtf8();
        }
    }
    return out + "\"";
}

void TJsonWriter::newline()
{
    mText += '\n';
    mText += QByteArray(2 * mDepth, ' ');
}

void TJsonWriter::separate()
{
    // A value right after its key stays on the key's line and takes no comma; clearing the flag
    // lets the next item separate normally.
    if (mAfterKey) {
        mAfterKey = false;
        return;
    }
    if (!mFirst)
        mText += ',';
    if (mDepth > 0)
        newline();
    mFirst = false;
}

void TJsonWriter::beginArray()
{
    separate();
    mText += '[';
    ++mDepth;
    mFirst = true;
}

void TJsonWriter::endArray()
{
    // Depth drops before the newline, so the closing bracket lines up with the line that opened
    // it.
    --mDepth;
    if (!mFirst)
        newline();
    mText += ']';
    // The closed container now counts as an item of its parent, so a following sibling gets its
    // comma.
    mFirst = false;
    if (mDepth == 0)
        mText += '\n';
}

void TJsonWriter::beginObject()
{
    separate();
    mText += '{';
    ++mDepth;
    mFirst = true;
}

void TJsonWriter::endObject()
{
    --mDepth;
    if (!mFirst)
        newline();
    mText += '}';
    mFirst = false;
    if (mDepth == 0)
        mText += '\n';
}

void TJsonWriter::key(const QString& name)
{
    separate();
    mText += JsonString(name) + ": ";
    mAfterKey = true;
}

void TJsonWriter::value(const QString& text)
{
    rawValue(JsonString(text));
}

void TJsonWriter::value(qint64 number)
{
    rawValue(QByteArray::number(number));
}

void TJsonWriter::value(double number)
{
    if (!std::isfinite(number)) {
        rawValue("null");
        return;
    }
    // With 17 significant digits any finite double reads back unchanged; 3.0 prints as "3" and
    // becomes "3.0" below.
    QByteArray digits = QByteArray::number(number, 'g', 17);
    // Keep it a JSON number that reads back as a double.
    if (!digits.contains('.') && !digits.contains('e'))
        digits += ".0";
    rawValue(digits);
}

void TJsonWriter::value(bool flag)
{
    rawValue(flag ? "true" : "false");
}

void TJsonWriter::rawValue(const QByteArray& json)
{
    separate();
    mText += json;
}
