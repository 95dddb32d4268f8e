/*
 * Keeps one process-wide single-byte code page and converts text through lookup tables built from
 * iconv. buildTable maps each of the 256 bytes to one UTF-16 unit, sorts the reverse pairs for
 * binary search, and derives upper- and lower-case byte maps from them. tableFor caches built
 * tables under a mutex for the life of the process. The current table is published through an
 * atomic pointer and chosen lazily on first use, from an environment override or the locale's
 * language, so setAnsiCodePage works before or after that point.
 */
#include "platform/platformCodePage.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <atomic>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultCodePage = 1252;

// One single-byte code page in both directions, built once from iconv.
struct Table {
    // Indexed by byte value; every byte has an entry, even one the page leaves undefined.
    std::array<char16_t, 256> toWide{};
    // (unit, byte) sorted: the way back is a binary search, not a table of every UTF-16 unit.
    std::array<std::pair<char16_t, quint8>, 256> byUnit{};
    // A byte whose other case has no byte of its own in the page stays as it is.
    std::array<char, 256> upper{};
    std::array<char, 256> lower{};
};

// The byte for a UTF-16 unit, or -1; a character reachable twice takes its lower byte.
int toAnsi(const Table& table, char16_t unit)
{
    // ASCII that the page leaves unchanged skips the search: 'A' (0x41) returns 0x41 directly.
    if (unit < 0x80 && table.toWide[unit] == unit) return unit;
    // Searching for (unit, 0) lands on the first pair with that unit. Pairs sort by byte after
    // unit, so that pair holds the smallest byte.
    const auto found = std::lower_bound(table.byUnit.begin(), table.byUnit.end(), std::pair<char16_t, quint8>(unit, 0));
    return found != table.byUnit.end() && found->first == unit ? found->second : -1;
}

// convert is QChar::toUpper or QChar::toLower; the byte's character is converted and looked up
// again, and the byte itself is kept when the result has no byte.
char caseOf(const Table& table, int byte, QChar (QChar::*convert)() const)
{
    const QChar wide(table.toWide[byte]);
    const int other = toAnsi(table, (wide.*convert)().unicode());
    return static_cast<char>(other < 0 ? byte : other);
}

std::unique_ptr<Table> buildTable(int codePage)
{
    const QByteArray name = "CP" + QByteArray::number(codePage);
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    // A page iconv does not know yields no table; tableFor then caches nothing and setAnsiCodePage
    // falls back.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    auto table = std::make_unique<Table>();
    for (int byte = 0; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        unsigned char out[4] = {};
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        // Resets the converter's state so nothing held back from the previous byte leaks into this
        // one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // This default is replaced only when both the conversion and the flush succeed and exactly
        // two of the four output bytes were written. That means one UTF-16 unit, assembled
        // little-endian.
        char16_t unit = static_cast<char16_t>(byte); // undefined bytes map to the C1 control of that code
        // Hebrew and Vietnamese hold a base letter back for combining marks: flush it out.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1) && outLeft == 2)
            unit = static_cast<char16_t>(out[0] | (out[1] << 8));
        table->toWide[byte] = unit;
    }
    iconv_close(cd);
    for (int byte = 0; byte < 256; ++byte)
        table->byUnit[byte] = {table->toWide[byte], static_cast<quint8>(byte)};
    // The sort must come before the case maps, because caseOf finds bytes through toAnsi's binary
    // search on byUnit.
    std::sort(table->byUnit.begin(), table->byUnit.end());
    for (int byte = 0; byte < 256; ++byte) {
        table->upper[byte] = caseOf(*table, byte, &QChar::toUpper);
        table->lower[byte] = caseOf(*table, byte, &QChar::toLower);
    }
    return table;
}

// Guards tables. Entries are never erased, so pointers handed out by tableFor stay valid for the
// rest of the process.
std::mutex tablesLock;
std::map<int, std::unique_ptr<Table>> tables;
// Stored with release and loaded with acquire, so a thread that sees the pointer also sees the
// fully built table. currentPage is stored just before it.
std::atomic<const Table*> current{nullptr};
std::atomic<int> currentPage{0};

const Table* tableFor(int codePage)
{
    std::lock_guard guard(tablesLock);
    auto found = tables.find(codePage);
    if (found != tables.end())
        return found->second.get();
    // A failed build is not cached, so the next request for that page tries iconv again.
    auto table = buildTable(codePage);
    const Table* result = table.get();
    if (table)
        tables.emplace(codePage, std::move(table));
    return result;
}

bool isSupported(int codePage)
{
    return codePage >= 1250 && codePage <= 1258;
}

int initialCodePage()
{
    bool ok = false;
    // The override counts only when it parses as an integer and is a supported page. Otherwise the
    // locale decides: "ru_RU" gives "ru" and page 1251.
    const int fromEnv = qEnvironmentVariableIntValue("PELORA_CODEPAGE", &ok);
    if (ok && isSupported(fromEnv))
        return fromEnv;
    const QString language = QLocale::system().name().section(u'_', 0, 0);
    return CodePage::codePageForLanguage(language);
}

const Table& table()
{
    const Table* t = current.load(std::memory_order_acquire);
    // First use picks the page. Two threads arriving together may both set it, and each stores a
    // complete table.
    if (!t) {
        CodePage::setAnsiCodePage(initialCodePage());
        t = current.load(std::memory_order_acquire);
    }
    return *t;
}

} // namespace

namespace CodePage {

int ansiCodePage()
{
    // Forces the first choice, so the reported page is never the initial 0.
    table();
    return currentPage.load();
}

bool setAnsiCodePage(int codePage)
{
    const Table* t = isSupported(codePage) ? tableFor(codePage) : nullptr;
    // Unsupported or unbuildable pages: setAnsiCodePage(437) before any conversion installs 1252
    // and returns true; after one, it returns false and keeps the current page.
    if (!t) {
        if (current.load())
            return false;
        codePage = kDefaultCodePage;
        t = tableFor(codePage);
    }
    currentPage.store(codePage);
    current.store(t, std::memory_order_release);
    return true;
}

int codePageForLanguage(const QString& language)
{
    static const std::map<QString, int> pages = {
        {u"ru"_s, 1251}, {u"uk"_s, 1251}, {u"be"_s, 1251}, {u"bg"_s, 1251}, {u"sr"_s, 1251},
        {u"mk"_s, 1251}, {u"cs"_s, 1250}, {u"pl"_s, 1250}, {u"hu"_s, 1250}, {u"sk"_s, 1250},
        {u"sl"_s, 1250}, {u"hr"_s, 1250}, {u"ro"_s, 1250}, {u"sq"_s, 1250}, {u"el"_s, 1253},
        {u"tr"_s, 1254}, {u"he"_s, 1255}, {u"ar"_s, 1256}, {u"fa"_s, 1256}, {u"ur"_s, 1256},
        {u"et"_s, 1257}, {u"lv"_s, 1257}, {u"lt"_s, 1257}, {u"vi"_s, 1258},
    };
    // The lookup is lowercased, so "RU" finds 1251; any language not listed, such as "de", gets
    // 1252.
    const auto found = pages.find(language.toLower());
    return found == pages.end() ? kDefaultCodePage : found->second;
}

QByteArray ansiFromWide(const QString& text)
{
    const Table& t = table();
    QByteArray result;
    // Each UTF-16 unit yields at most one byte, so the reserve covers the whole result.
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // A surrogate pair is one character and becomes one "?".
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        const int byte = toAnsi(t, unit);
        result.append(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return result;
}

namespace {
QByteArray mapBytes(const QByteArray& text, const std::array<char, 256>& map)
{
    QByteArray result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        result[i] = map[static_cast<unsigned char>(text.at(i))];
    return result;
}
} // namespace

QByteArray ansiUpperCase(const QByteArray& text)
{
    return mapBytes(text, table().upper);
}

QByteArray ansiLowerCase(const QByteArray& text)
{
    return mapBytes(text, table().lower);
}

QString wideFromAnsi(const QByteArray& bytes)
{
    const Table& t = table();
    // Exactly one UTF-16 unit per byte, so the result has as many characters as the input has
    // bytes.
    QString result(bytes.size(), Qt::Uninitialized);
    QChar* out = result.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(t.toWide[static_cast<unsigned char>(bytes[i])]);
    return result;
}

} // namespace CodePage
