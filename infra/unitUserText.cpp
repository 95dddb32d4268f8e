#include "infra/unitUserText.h"

#include "data/unitCRC32.h"
#include "platform/platformCodePage.h"

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kFullSuffix = ".utf8"_ba;
constexpr int kStampLength = 8;

bool isAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

QByteArray stamp(const QByteArray& legacy)
{
    return QByteArray::number(Crc32Text(legacy), 16).rightJustified(kStampLength, '0');
}

// The option name of the code-page form, or empty when the code page cannot hold the name: then
// the name has the full form alone (as "?" the names of several columns would fall together).
QByteArray legacyKeyOf(const QString& name)
{
    const QByteArray key = CodePage::ansiFromWide(name);
    return CodePage::wideFromAnsi(key) == name ? key : QByteArray();
}

QByteArray stampedFull(const QByteArray& legacy, const QString& value)
{
    return stamp(legacy) + '|' + value.toUtf8();
}

// What Write stores for value: the code-page form and the full form (empty where none is needed).
std::pair<QByteArray, QByteArray> formsOf(const QString& value, bool hasLegacyKey)
{
    const QByteArray legacy = hasLegacyKey ? CodePage::ansiFromWide(value) : QByteArray();
    if (value.isEmpty() || (hasLegacyKey && isAscii(value))) return {legacy, {}};
    return {legacy, stampedFull(legacy, value)};
}

// The text of a full form that still belongs to the code-page form beside it.
std::optional<QString> fullText(const QByteArray& legacy, const QByteArray& full)
{
    if (full.size() <= kStampLength || full.at(kStampLength) != '|' || full.left(kStampLength).toLower() != stamp(legacy))
        return std::nullopt;
    return QString::fromUtf8(full.mid(kStampLength + 1));
}

QString decide(const QByteArray& legacy, const QByteArray& full)
{
    return fullText(legacy, full).value_or(CodePage::wideFromAnsi(legacy));
}

} // namespace

namespace UserText {

QByteArray LegacyKey(const QString& name)
{
    return legacyKeyOf(name);
}

QByteArray FullKey(const QString& name)
{
    QByteArray key;
    for (const char byte : name.toUtf8()) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x20 || code >= 0x80 || byte == '%' || byte == '=')
            key += '%' + QByteArray::number(code, 16).toUpper().rightJustified(2, '0');
        else
            key += byte;
    }
    return key + kFullSuffix;
}

QByteArray FullForm(const QByteArray& legacy, const QString& value)
{
    if (value.isEmpty() || isAscii(value)) return {};
    return stampedFull(legacy, value);
}

QString FromForms(const QByteArray& legacy, const QByteArray& full)
{
    return decide(legacy, full);
}

QString Read(const TStringList& list, const QString& name)
{
    const QByteArray legacyKey = legacyKeyOf(name);
    return decide(legacyKey.isEmpty() ? QByteArray() : GetOption(list, legacyKey), GetOption(list, FullKey(name)));
}

QString ReadFromText(const QByteArray& text, const QString& name)
{
    const QByteArray legacyKey = legacyKeyOf(name);
    return decide(legacyKey.isEmpty() ? QByteArray() : GetOptionFromText(text, legacyKey),
                  GetOptionFromText(text, FullKey(name)));
}

void Write(TStringList& list, const QString& name, const QString& value)
{
    const QByteArray legacyKey = legacyKeyOf(name);
    const auto [legacy, full] = formsOf(value, !legacyKey.isEmpty());
    if (!legacyKey.isEmpty()) SetOption(list, legacyKey, legacy);
    SetOption(list, FullKey(name), full);
}

bool Holds(const QByteArray& text, const QString& name, const QString& value)
{
    const QByteArray legacyKey = legacyKeyOf(name);
    const QByteArray legacy = legacyKey.isEmpty() ? QByteArray() : GetOptionFromText(text, legacyKey);
    const QByteArray full = GetOptionFromText(text, FullKey(name));
    if (value.isEmpty()) return legacy.isEmpty() && full.isEmpty();
    if (const auto own = fullText(legacy, full)) return *own == value;
    // A value written before the full form existed stays as it was while the code page gives it
    // back exactly: a record saved unchanged keeps its bytes.
    return full.isEmpty() && !legacyKey.isEmpty() && CodePage::wideFromAnsi(legacy) == value;
}

} // namespace UserText
