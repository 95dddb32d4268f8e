/*
 * Keeps name=value lines in order and finds a name, ignoring case in the ANSI code page, either by
 * a backward scan or through a hash index built lazily. The index is rebuilt when it has been
 * invalidated or when the code page has changed since it was built. Option values are written
 * through EscapeOptionValue so each stays on one line, and read back through UnescapeOptionValue,
 * which also accepts the older "%...%" form. GetOptionFromText gives the same answer as GetOption
 * while scanning raw text, without building a list. Each TOptionsList gets a default Name from a
 * random number and a shared wrapping counter.
 */
#include "data/unitOptionsList.h"

#include "platform/platformCodePage.h"
#include "platform/platformFileStream.h"
#include "platform/platformRandom.h"

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Upper-case only, because the plain form of UnescapeOptionValue rejects lower-case hex digits.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Calls take(line) for every line of text: lines end at CR, LF or CR LF.
template <class Take>
void forEachLine(const QByteArray& text, Take take)
{
    const qsizetype size = text.size();
    qsizetype start = 0;
    // Empty text gives no lines, and a final line ending adds no empty line: "a\r\n\nb" yields
    // "a", "" and "b", while "\n\r" counts as two endings.
    while (start < size) {
        qsizetype end = start;
        while (end < size && text.at(end) != '\r' && text.at(end) != '\n')
            ++end;
        take(QByteArrayView(text.constData() + start, end - start));
        // Only a CR directly followed by LF is one ending; start then moves past the LF.
        if (end < size && text.at(end) == '\r' && end + 1 < size && text.at(end + 1) == '\n')
            ++end;
        start = end + 1;
    }
}

// Whether the line is a "name=value" line of the name given in upper case.
bool lineHasName(QByteArrayView line, const QByteArray& upperName)
{
    // The first "=" must sit exactly after the name, so a line's name never contains "=". Wanted
    // "KEY" matches "key=1" because the "=" is at 3 and "key" upper-cases to "KEY".
    return line.indexOf('=') == upperName.size() &&
           CodePage::ansiUpperCase(line.first(upperName.size()).toByteArray()) == upperName;
}

int hexValue(char c, bool lowerAllowed)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (lowerAllowed && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The byte coded by the two hex digits at text[at], or -1.
int hexByteAt(const QByteArray& text, qsizetype at, bool lowerAllowed)
{
    // Both digits must lie inside text; a "%" in the last or second-to-last place gives -1.
    if (at + 1 >= text.size())
        return -1;
    const int high = hexValue(text.at(at), lowerAllowed);
    const int low = hexValue(text.at(at + 1), lowerAllowed);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The older "%...%" form, still found in files written by early versions.
QByteArray unescapeQuoted(const QByteArray& stored)
{
    // This marker in the quoted form is read back as one zero byte.
    static const QByteArray zeroByte = "=>\x01NULL\x01<="_ba;
    // Drops the first and last byte, the enclosing "%" signs.
    const QByteArray inner = stored.size() < 2 ? QByteArray() : stored.mid(1, stored.size() - 2);
    QByteArray result;
    result.reserve(inner.size());
    qsizetype i = 0;
    while (i < inner.size()) {
        const char c = inner.at(i);
        if (c == '%') {
            if (i + 1 < inner.size() && inner.at(i + 1) == '%') {
                result.append('%');
                i += 2;
            } else if (const int byte = hexByteAt(inner, i + 1, true); byte >= 0) {
                result.append(static_cast<char>(byte));
                i += 3;
            } else {
                result.append('%');
                ++i;
            }
        } else if (c == '=' && QByteArrayView(inner).sliced(i).startsWith(zeroByte)) {
            result.append('\0');
            i += zeroByte.size();
        } else {
            result.append(c);
            ++i;
        }
    }
    return result;
}

std::mutex nameCounterLock;
int nameCounter = 0;

int nextNameCounter()
{
    std::lock_guard guard(nameCounterLock);
    // The counter runs 1 to 99 and then 0, and the lock keeps concurrent constructors from taking
    // the same step.
    if (++nameCounter >= 100)
        nameCounter = 0;
    return nameCounter;
}

} // namespace

void TStringList::SetStrings(int index, const QByteArray& line)
{
    QByteArray& slot = mLines[index];
    // Rewriting a line under the same name leaves the index as it is.
    const qsizetype oldSeparator = slot.indexOf('=');
    const qsizetype newSeparator = line.indexOf('=');
    // Two lines that both lack "=" count as the same name. Names are compared case-sensitively
    // here, so a case-only rename still invalidates the index.
    const bool sameName = oldSeparator == newSeparator &&
                          (oldSeparator < 0 || QByteArrayView(slot).first(oldSeparator) ==
                                                   QByteArrayView(line).first(newSeparator));
    slot = line;
    if (!sameName)
        changed();
}

void TStringList::Add(const QByteArray& line)
{
    mLines.append(line);
    // The new line is the last, so it wins its name: the index stays usable.
    if (mIndexValid) {
        const qsizetype separator = line.indexOf('=');
        if (separator >= 0)
            mIndex.insert(CodePage::ansiUpperCase(line.left(separator)), Count() - 1);
    }
}

void TStringList::Insert(int index, const QByteArray& line)
{
    mLines.insert(index, line);
    changed();
}

void TStringList::Delete(int index)
{
    mLines.removeAt(index);
    changed();
}

void TStringList::Clear()
{
    mLines.clear();
    changed();
}

void TStringList::rebuildIndex() const
{
    mIndexCodePage = CodePage::ansiCodePage();
    mIndex.clear();
    mIndex.reserve(mLines.size());
    for (int i = 0; i < Count(); ++i) {
        const QByteArray& line = mLines.at(i);
        const qsizetype separator = line.indexOf('=');
        if (separator >= 0)
            mIndex.insert(CodePage::ansiUpperCase(line.left(separator)), i);
    }
    mIndexValid = true;
}

int TStringList::IndexOfName(const QByteArray& name) const
{
    // The option lists inside records hold a few lines and are read once or twice: a scan
    // costs less than building the index. The last line of a name wins, as in the index.
    constexpr int kScanLimit = 16;
    // A small list without an index is scanned on every lookup, and the scan never builds the
    // index.
    if (!mIndexValid && Count() <= kScanLimit) {
        const QByteArray wanted = CodePage::ansiUpperCase(name);
        for (int i = Count() - 1; i >= 0; --i)
            if (lineHasName(mLines.at(i), wanted)) return i;
        return -1;
    }
    // Upper-casing depends on the ANSI code page, so keys built under another page could miss.
    if (!mIndexValid || mIndexCodePage != CodePage::ansiCodePage())
        rebuildIndex();
    return mIndex.value(CodePage::ansiUpperCase(name), -1);
}

QByteArray TStringList::NameOf(int index) const
{
    const QByteArray& line = mLines.at(index);
    const qsizetype separator = line.indexOf('=');
    return separator < 0 ? QByteArray() : line.left(separator);
}

QByteArray TStringList::ValueFromIndex(int index) const
{
    const QByteArray& line = mLines.at(index);
    const qsizetype separator = line.indexOf('=');
    return separator < 0 ? QByteArray() : line.mid(separator + 1);
}

QByteArray TStringList::Values(const QByteArray& name) const
{
    const int index = IndexOfName(name);
    return index < 0 ? QByteArray() : ValueFromIndex(index);
}

void TStringList::SetValues(const QByteArray& name, const QByteArray& value)
{
    const int index = IndexOfName(name);
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    const QByteArray line = name + '=' + value;
    if (index < 0) {
        Add(line);
    } else {
        mLines[index] = line;
        // The name may now be spelled in another case, which hashes the same.
    }
}

QByteArray TStringList::Text() const
{
    qsizetype size = 0;
    for (const QByteArray& line : mLines)
        size += line.size() + 2;
    QByteArray text;
    text.reserve(size);
    for (const QByteArray& line : mLines) {
        text.append(line);
        text.append("\r\n");
    }
    return text;
}

void TStringList::SetText(const QByteArray& text)
{
    QList<QByteArray> lines;
    forEachLine(text, [&lines](QByteArrayView line) { lines.append(line.toByteArray()); });
    mLines = std::move(lines);
    changed();
}

void TStringList::LoadFromFile(const QString& path)
{
    SetText(FileIO::ReadWholeFile(path));
}

void TStringList::SaveToFile(const QString& path) const
{
    FileIO::WriteWholeFile(path, Text());
}

void TStringList::Assign(const TStringList& source)
{
    // Without this guard, self-assignment would still invalidate the index for no reason.
    if (&source == this)
        return;
    mLines = source.mLines;
    changed();
}

TOptionsList::TOptionsList()
{
    Random::Randomize();
    const int counter = nextNameCounter();
    // The random part is below 999999 and counter comes from nextNameCounter: with 4321 and 7 the
    // name is "43216-72".
    Name = QByteArray::number(Random::Below(999999)) + '6' + '-' + QByteArray::number(counter) + '2';
}

void TOptionsList::Assign(const TStringList& source)
{
    TStringList::Assign(source);
    // Index and Name are copied only from another options list; Owner always stays this list's
    // own.
    if (const auto* options = dynamic_cast<const TOptionsList*>(&source)) {
        Index = options->Index;
        Name = options->Name;
    }
}

QByteArray EscapeOptionValue(const QByteArray& value)
{
    QByteArray result;
    result.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // 0x0D becomes "%0D" and 0xE9 becomes "%E9". Since every "%" becomes "%25", escaped text
        // never ends in "%", which keeps it apart from the quoted form.
        if (byte < 0x20 || byte >= 0x80 || byte == '%') {
            result.append('%');
            result.append(kHexDigits[byte >> 4]);
            result.append(kHexDigits[byte & 0x0F]);
        } else {
            result.append(c);
        }
    }
    return result;
}

QByteArray UnescapeOptionValue(const QByteArray& stored)
{
    // A value that both starts and ends with "%" is taken as the quoted form; a lone "%" yields an
    // empty result.
    if (!stored.isEmpty() && stored.startsWith('%') && stored.endsWith('%'))
        return unescapeQuoted(stored);
    if (!stored.contains('%'))
        return stored;
    QByteArray result;
    result.reserve(stored.size());
    qsizetype i = 0;
    while (i < stored.size()) {
        const char c = stored.at(i);
        // Only upper-case hex decodes here, so "%4a" is kept as three literal bytes.
        const int byte = c == '%' ? hexByteAt(stored, i + 1, false) : -1;
        if (byte >= 0) {
            result.append(static_cast<char>(byte));
            i += 3;
        } else {
            result.append(c);
            ++i;
        }
    }
    return result;
}

QByteArray GetOption(const TStringList& list, const QByteArray& name)
{
    return UnescapeOptionValue(list.Values(name));
}

QByteArray GetOptionFromText(const QByteArray& text, const QByteArray& name)
{
    // The last line of a name wins, as in the list.
    const QByteArray wanted = CodePage::ansiUpperCase(name);
    QByteArrayView found;
    forEachLine(text, [&](QByteArrayView line) {
        // Only a name of the same length can match: most lines are passed over without copies.
        if (line.size() > wanted.size() && line.at(wanted.size()) == '=' && lineHasName(line, wanted))
            found = line.sliced(wanted.size() + 1);
    });
    // found stays empty when no line matches, giving an empty value just as Values does for an
    // absent name.
    return UnescapeOptionValue(found.toByteArray());
}

void SetOption(TStringList& list, const QByteArray& name, const QByteArray& value)
{
    list.SetValues(name, EscapeOptionValue(value));
}

bool GetBool(const TStringList& list, const QByteArray& name)
{
    // The unescaped value must equal "TRUE" exactly: "true", an absent name and "FALSE" all give
    // false.
    return GetOption(list, name) == "TRUE";
}

void SetBool(TStringList& list, const QByteArray& name, bool flag)
{
    SetOption(list, name, flag ? "TRUE"_ba : "FALSE"_ba);
}
