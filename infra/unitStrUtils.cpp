/*
 * Small helpers for ANSI text (QByteArray) and Unicode text (QString), with shared templates doing
 * the field splitting for both types. The field routines split at a separator by repeated indexOf.
 * The position routines turn the callers' 1-based positions into Qt's 0-based indices and back.
 * The blank-handling routines treat every code of 32 or below as blank. Conversions between the
 * two forms go through CodePage.
 */
#include "infra/unitStrUtils.h"

#include "platform/platformCodePage.h"

using namespace Qt::StringLiterals;

namespace {

// Position by position: the key pressed on a Latin layout, the letter the Russian layout gives.
const QString kLatinLayout =
    u"`qwertyuiop[]asdfghjkl;'zxcvbnm,./~@#$^&|QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>?"_s;
// Must match kLatinLayout character for character: LatinToCyrillicLayout maps by index, so a
// character added to one string alone shifts every later mapping.
const QString kCyrillicLayout =
    u"ёйцукенгшщзхъфывапролджэячсмитьбю.Ё\"№;:?/ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ,"_s;

#ifdef Q_OS_WIN
// Used only by WithTrailingBackslash, which therefore appends '/' rather than a backslash outside
// Windows.
constexpr QChar kFolderSeparator = u'\\';
#else
constexpr QChar kFolderSeparator = u'/';
#endif

template <typename Text, typename Char>
Text fieldOf(const Text& text, qint32 index, Char separator)
{
    if (index < 0)
        return {};
    qsizetype start = 0;
    // Skips index separators; for "a,b,c" and index 2, commas are found at 1 and 3, leaving start
    // at 4. Running out of separators first means there are fewer fields, so the result is empty.
    for (qint32 i = 0; i < index; ++i) {
        const qsizetype found = text.indexOf(separator, start);
        if (found < 0)
            return {};
        start = found + 1;
    }
    const qsizetype end = text.indexOf(separator, start);
    // With no later separator the field runs to the end, so index 2 of "a,b,c" gives "c". Adjacent
    // separators give an empty field: index 1 of "a,,b" is "".
    return text.mid(start, end < 0 ? -1 : end - start);
}

template <typename Text, typename Char>
qint32 fieldCount(const Text& text, Char separator)
{
    // A lone "," counts as 2 empty fields, while an empty text counts as 0 rather than 1.
    return text.isEmpty() ? 0 : static_cast<qint32>(text.count(separator)) + 1;
}

bool isBlank(char c)
{
    // Cast to unsigned so code-page bytes 128 to 255 are not read as negative and so are not taken
    // as blank.
    return static_cast<unsigned char>(c) <= 32;
}

bool isBlank(QChar c)
{
    return c.unicode() <= 32;
}

} // namespace

QByteArray FormEncode(const QByteArray& text)
{
    static const QByteArray kKept = QByteArrayLiteral("!$&'()*,-.=_");
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray result;
    // Worst case, every byte becomes the three characters "%XX".
    result.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == ' ') {
            result += '+';
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   kKept.contains(c)) {
            result += c;
        } else {
            result += '%';
            // High nibble first, then low, so byte 0xE9 becomes "%E9".
            result += kHex[byte >> 4];
            result += kHex[byte & 0x0F];
        }
    }
    return result;
}

QString LatinToCyrillicLayout(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        // Characters missing from kLatinLayout are kept; 'q' at index 1 becomes 'й'.
        const qsizetype found = kLatinLayout.indexOf(c);
        if (found >= 0)
            c = kCyrillicLayout.at(found);
    }
    return result;
}

QByteArray GetField(const QByteArray& text, qint32 index, char separator)
{
    return fieldOf(text, index, separator);
}

QByteArray GetFieldW(const QString& text, qint32 index, QChar separator)
{
    // The field is cut in Unicode before conversion, so the separator is matched before any loss
    // in the code page.
    return CodePage::ansiFromWide(fieldOf(text, index, separator));
}

qint32 CountFields(const QByteArray& text, char separator)
{
    return fieldCount(text, separator);
}

qint32 CountFieldsW(const QString& text, QChar separator)
{
    return fieldCount(text, separator);
}

QByteArray ReplaceAll(const QByteArray& text, const QByteArray& oldText, const QByteArray& newText)
{
    // An empty pattern would match at every position, so the text is returned untouched.
    if (oldText.isEmpty())
        return text;
    QByteArray result = text;
    return result.replace(oldText, newText);
}

qint32 PosFrom(const QByteArray& sub, const QByteArray& text, qint32 from, bool caseSensitive)
{
    // An empty sub is reported as not found, not as position 1.
    if (sub.isEmpty())
        return 0;
    // Turns the 1-based from into a 0-based start; from values of 0 or below search from the
    // beginning.
    const qsizetype start = qMax(from, 1) - 1;
    const qsizetype found = caseSensitive ? text.indexOf(sub, start)
                                          : CodePage::ansiLowerCase(text).indexOf(CodePage::ansiLowerCase(sub), start);
    // indexOf gives -1 when absent, which becomes 0; otherwise the 0-based hit becomes 1-based.
    return static_cast<qint32>(found + 1);
}

qint32 PosW(const QString& sub, const QString& text)
{
    // Even identical texts give 0: PosW("ab", "ab") is 0.
    if (sub.isEmpty() || sub.size() >= text.size())
        return 0;
    return static_cast<qint32>(text.indexOf(sub) + 1);
}

QByteArray SubstringRange(const QByteArray& text, qint32 from, qint32 to)
{
    // For "hello" from 2 to 4: first is 2, last is 4, mid(1, 3) gives "ell". A to past the end is
    // clipped to the size, and to below from gives empty.
    const qsizetype first = qMax(from, 1);
    const qsizetype last = qMin<qsizetype>(to, text.size());
    if (last < first)
        return {};
    return text.mid(first - 1, last - first + 1);
}

QString CopyW(const QString& text, qint32 index, qint32 count)
{
    const qsizetype start = qMax(index, 1) - 1;
    // mid clips count at the end, so CopyW("abc", 2, 10) gives "bc".
    if (count <= 0 || start >= text.size())
        return {};
    return text.mid(start, count);
}

QString TrimControlW(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Both loops stop where they meet, so an all-blank text gives an empty result.
    while (first < last && isBlank(text.at(first)))
        ++first;
    while (last > first && isBlank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

QByteArray CollapseSpaces(const QByteArray& text)
{
    QByteArray result;
    result.reserve(text.size());
    bool inRun = false;
    for (const char c : text) {
        if (isBlank(c)) {
            inRun = true;
            continue;
        }
        // A leading run also becomes one space: "\ta  b\n" gives " a b".
        if (inRun)
            result += ' ';
        inRun = false;
        result += c;
    }
    return result;
}

QString LinesToSpaces(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // "a\r\nb" gives "a b", but a lone LF joins lines with no space: "a\nb" gives "ab".
        if (c == u'\r') {
            if (i > 0)
                result += u' ';
        } else if (c != u'\n') {
            result += c;
        }
    }
    return result;
}

QString WithTrailingBackslash(const QString& path)
{
    // An empty path stays empty rather than becoming a bare separator.
    if (path.isEmpty() || path.endsWith(kFolderSeparator))
        return path;
    return path + kFolderSeparator;
}

QByteArray ResourceText(TStream& stream)
{
    // Rewinds first, so the result does not depend on where earlier reads left the stream.
    stream.Seek(0, TStream::FromBeginning);
    const qint64 size = stream.GetSize();
    if (size <= 0)
        return {};
    QByteArray result(size, Qt::Uninitialized);
    const qint64 got = stream.Read(result.data(), size);
    // A short read shrinks the buffer to the bytes actually read, and a negative result leaves it
    // empty.
    result.truncate(qMax<qint64>(got, 0));
    return result;
}
