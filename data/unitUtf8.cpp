/*
 * Converts between QString and UTF-8 one UTF-16 unit at a time. Reading first tries a strict
 * decoder of one- to three-byte sequences. When that decoder finds a broken or cut-off sequence,
 * the bytes are read through the ANSI code page instead, so text stored in the code page still
 * loads.
 */
#include "data/unitUtf8.h"

#include "platform/platformCodePage.h"

#include <optional>

namespace {

bool isContinuation(unsigned char byte)
{
    // Continuation bytes have the form 10xxxxxx.
    return byte >= 0x80 && byte <= 0xBF;
}

// Decodes the one- to three-byte sequences; nothing when a sequence is broken or cut off.
std::optional<QString> decode(const QByteArray& text)
{
    QString result;
    result.reserve(text.size());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const auto lead = static_cast<unsigned char>(text.at(i));
        if (lead < 0x80) {
            result.append(QChar(static_cast<char16_t>(lead)));
            ++i;
        } else if ((lead & 0x20) == 0) {
            // A sequence cut off at the end fails the whole decode.
            if (i + 1 >= size)
                return std::nullopt;
            const auto next = static_cast<unsigned char>(text.at(i + 1));
            if (!isContinuation(next))
                return std::nullopt;
            result.append(QChar(static_cast<char16_t>(((lead & 0x1F) << 6) | (next & 0x3F))));
            i += 2;
        } else {
            if (i + 2 >= size)
                return std::nullopt;
            const auto second = static_cast<unsigned char>(text.at(i + 1));
            const auto third = static_cast<unsigned char>(text.at(i + 2));
            if (!isContinuation(second) || !isContinuation(third))
                return std::nullopt;
            result.append(QChar(
                static_cast<char16_t>(((lead & 0x0F) << 12) | ((second & 0x3F) << 6) | (third & 0x3F))));
            i += 3;
        }
    }
    return result;
}

} // namespace

QByteArray Utf8FromWide(const QString& text)
{
    QByteArray result;
    // Worst case is three bytes per unit.
    result.reserve(text.size() * 3);
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (unit < 0x80) {
            result.append(static_cast<char>(unit));
        } else if (unit < 0x800) {
            result.append(static_cast<char>(0xC0 | (unit >> 6)));
            result.append(static_cast<char>(0x80 | (unit & 0x3F)));
        } else {
            result.append(static_cast<char>(0xE0 | (unit >> 12)));
            result.append(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            result.append(static_cast<char>(0x80 | (unit & 0x3F)));
        }
    }
    return result;
}

QString WideFromUtf8(const QByteArray& text)
{
    // Empty input gives a null QString.
    if (text.isEmpty())
        return QString();
    if (std::optional<QString> decoded = decode(text))
        return *decoded;
    // Reached only when the strict decode failed.
    return CodePage::wideFromAnsi(text);
}
