/*
 * Builds every server URL from one base: the trimmed environment value, or else the build-time
 * default, always ending in "/" so that fixed names can be appended directly.
 */
#include "net/unitServerAddress.h"

#include <QByteArray>

using namespace Qt::StringLiterals;

QString ServerAddress()
{
    QString address = qEnvironmentVariable("PELORA_SERVER_URL").trimmed();
    if (address.isEmpty()) address = QString::fromUtf8(PELORA_SERVER_URL_DEFAULT);
    if (!address.endsWith(u'/')) address += u'/';
    return address;
}

QString UpdateServerBase()
{
    return ServerAddress() + u"update2/"_s;
}

QString FeedbackScriptUrl()
{
    return ServerAddress() + u"contact.php"_s;
}
