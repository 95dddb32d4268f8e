/*
 * Shared test helpers. Hex text converts to and from bytes for readable comparisons, and files are
 * read and written plainly. Fixtures come from the test data folder, and records go to and from
 * bytes through a memory stream. Easter dates are computed independently, and a scope object sets
 * the ANSI code page and puts the old one back when it ends.
 */
#include "support/testSupport.h"

#include "data/unitNamedObject.h"
#include "data/unitStreams.h"
#include "platform/platformCodePage.h"

#include <QFile>

namespace TestSupport {

QByteArray fromHex(const char* hex)
{
    // Blanks are stripped first, so spaced and unspaced hex give the same bytes.
    return QByteArray::fromHex(QByteArray(hex).replace(' ', QByteArray()));
}

QString toHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace TestSupport

namespace TestSupport {

QByteArray fixture(const char* name)
{
    return readFile(QStringLiteral(PELORA_TEST_DATA "/") + QString::fromLatin1(name));
}

QByteArray saved(const TNamedObject& record)
{
    TMemoryStream stream;
    record.SaveToStream(stream);
    return stream.AsString();
}

void loadInto(TNamedObject& record, const QByteArray& bytes)
{
    TMemoryStream stream;
    stream.SetAsString(bytes);
    // Loading starts from the first byte, whatever position SetAsString left behind.
    stream.SetPosition(0);
    record.LoadFromStream(stream);
}

QDate gaussWesternEaster(int year)
{
    const int k = year / 100;
    const int m = 15 + (3 * k + 3) / 4 - (8 * k + 13) / 25;
    const int s = 2 - (3 * k + 3) / 4;
    const int a = year % 19;
    const int d = (19 * a + m) % 30;
    const int r = (d + a / 11) / 29;
    const int og = 21 + d - r;
    const int sz = 7 - (year + year / 4 + s) % 7;
    const int oe = 7 - (og - sz) % 7;
    // og + oe is Easter Sunday as a day of March, possibly past 31, and addDays rolls it into
    // April. For 2024: a 10, d 4, og 25, sz 3, oe 6, so 1 March plus 30 days is 31 March.
    return QDate(year, 3, 1).addDays(og + oe - 1);
}

CodePageScope::CodePageScope(int codePage) : mOld(CodePage::ansiCodePage())
{
    CodePage::setAnsiCodePage(codePage);
}

CodePageScope::~CodePageScope()
{
    CodePage::setAnsiCodePage(mOld);
}

} // namespace TestSupport
