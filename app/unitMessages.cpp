/*
 * Reads the compiled-in English message table once, on first use, into its raw text, its keys in
 * table order and a hash of decoded texts, and answers lookups from that. LoadMessage asks the
 * installed lookup first and takes the built-in text whenever that answer is empty. FormatMessage
 * fills "%s" and "%d" in the order they appear.
 */
#include "app/unitMessages.h"

#include "data/unitOptionsList.h"
#include "data/unitUtf8.h"
#include "platform/platformCodePage.h"

#include <QHash>
#include <QRegularExpression>
#include <QResource>

using namespace Qt::StringLiterals;

namespace {

// The compiled-in table, read and decoded once; never changed afterwards, so any thread may
// read it.
struct TBuiltInTable {
    QByteArray Text;
    QList<QByteArray> Keys;
    QHash<QByteArray, QString> Texts; // upper-cased key -> decoded text
};

// Lines with an empty name are skipped. Keys keeps a repeated key once per line, while Texts keeps
// only the later line's text, because insert overwrites.
TBuiltInTable readBuiltInTable()
{
    TBuiltInTable table;
    // QResource hands out the compiled-in bytes without the file engine's start-up cost.
    table.Text = QResource(u":/messages/messages-en.txt"_s).uncompressedData();
    TStringList lines;
    lines.SetText(table.Text);
    for (int i = 0; i < lines.Count(); ++i) {
        const QByteArray key = lines.NameOf(i);
        if (key.isEmpty())
            continue;
        table.Keys.append(key);
        table.Texts.insert(CodePage::ansiUpperCase(key), DecodeMessageValue(lines.ValueFromIndex(i)));
    }
    return table;
}

const TBuiltInTable& builtInTable()
{
    // A function-local static is initialised exactly once, and C++ makes that first initialisation
    // thread-safe.
    static const TBuiltInTable table = readBuiltInTable();
    return table;
}

TMessageLookup& installedLookup()
{
    // SetMessageLookup replaces this object without any lock, which is why the lookup must be
    // installed before other threads call LoadMessage.
    static TMessageLookup lookup;
    return lookup;
}

} // namespace

QString DecodeMessageValue(const QByteArray& stored)
{
    return WideFromUtf8(UnescapeOptionValue(stored));
}

QString BuiltInMessage(const QByteArray& key)
{
    return builtInTable().Texts.value(CodePage::ansiUpperCase(key));
}

QByteArray BuiltInMessagesText()
{
    return builtInTable().Text;
}

QList<QByteArray> BuiltInMessageKeys()
{
    return builtInTable().Keys;
}

QString LoadMessage(const QByteArray& key)
{
    // An empty std::function tests false, so with no lookup installed the built-in table answers
    // directly.
    if (const TMessageLookup& lookup = installedLookup()) {
        const QString text = lookup(key);
        if (!text.isEmpty())
            return text;
    }
    return BuiltInMessage(key);
}

void SetMessageLookup(TMessageLookup lookup)
{
    installedLookup() = std::move(lookup);
}

QString FormatMessage(const QString& format, const QStringList& values)
{
    static const QRegularExpression placeholder(u"%[sd]"_s);
    QString text;
    qsizetype from = 0;
    qsizetype used = 0;
    for (auto match = placeholder.globalMatch(format); match.hasNext();) {
        const auto found = match.next();
        text += format.mid(from, found.capturedStart() - from);
        // Once the values run out, each further placeholder is dropped. For example, "%s of %d"
        // with {"3"} gives "3 of ". Surplus values are ignored.
        if (used < values.size()) text += values.at(used++);
        from = found.capturedEnd();
    }
    return text + format.mid(from);
}
