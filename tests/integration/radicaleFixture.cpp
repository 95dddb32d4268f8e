#include "radicaleFixture.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace RadicaleFixture {

namespace {

QByteArray firstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readLine().trimmed();
}

} // namespace

QByteArray plainUrl()
{
    return firstLine(QStringLiteral(PELORA_RADICALE_PLAIN "/url"));
}

QByteArray tlsUrl()
{
    return firstLine(QStringLiteral(PELORA_RADICALE_TLS "/url"));
}

QString caFile()
{
    return QStringLiteral(PELORA_RADICALE_TLS "/ca.pem");
}

QByteArray tlsFingerprint()
{
    return firstLine(QStringLiteral(PELORA_RADICALE_TLS "/fingerprint"));
}

QString log(const char* variant)
{
    QFile file(QStringLiteral(PELORA_RADICALE_PLAIN "/../radicale-") + QString::fromLatin1(variant) +
               u"/radicale.log"_s);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace RadicaleFixture
