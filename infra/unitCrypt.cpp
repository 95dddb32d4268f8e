#include "infra/unitCrypt.h"

#include <QCryptographicHash>

namespace {

constexpr int kPad = 64; // the value "=" takes inside a group

// The value of one Base64 character, kPad for "=", -1 for a character that is skipped.
int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    switch (c) {
    case '+':
    case ' ': // a "+" that passed through form decoding arrives as a space
        return 62;
    case '/': return 63;
    case '=': return kPad;
    default: return -1;
    }
}

QByteArray xorWithKey(QByteArray bytes, const QByteArray& key)
{
    if (key.isEmpty())
        return bytes;
    const qsizetype keyLength = key.size();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes.at(i) ^ key.at(i % keyLength));
    return bytes;
}

} // namespace

QByteArray FixedCipherKey()
{
    return QByteArrayLiteral("QmTzvk");
}

QByteArray EncipherText(const QByteArray& text, const QByteArray& key)
{
    return Base64Encode(xorWithKey(text, key));
}

QByteArray DecipherText(const QByteArray& text, const QByteArray& key)
{
    return xorWithKey(Base64Decode(text), key);
}

QByteArray Base64Encode(const QByteArray& bytes)
{
    return bytes.toBase64();
}

QByteArray Base64Decode(const QByteArray& text)
{
    QByteArray result;
    result.reserve(text.size() / 4 * 3);
    int group[4];
    int filled = 0;
    for (const char c : text) {
        const int value = base64Value(c);
        if (value < 0)
            continue;
        group[filled++] = value;
        if (filled < 4)
            continue;
        filled = 0;
        // Bytes come only from real values: a group padded in its first half holds none.
        if (group[0] == kPad || group[1] == kPad)
            break;
        result += static_cast<char>(group[0] << 2 | group[1] >> 4);
        if (group[2] != kPad) {
            result += static_cast<char>((group[1] & 0x0F) << 4 | group[2] >> 2);
            if (group[3] != kPad)
                result += static_cast<char>((group[2] & 0x03) << 6 | group[3]);
        }
        if (group[2] == kPad || group[3] == kPad)
            break;
    }
    return result;
}

QByteArray Md5Hex(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toUpper();
}
