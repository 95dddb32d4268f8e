#include "support/testSupport.h"

#include "data/unitNamedObject.h"
#include "data/unitStreams.h"
#include "platform/platformCodePage.h"

#include <QFile>

namespace TestSupport {

QByteArray fromHex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', QByteArray()));
}

QString toHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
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
    stream.SetPosition(0);
    record.LoadFromStream(stream);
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
