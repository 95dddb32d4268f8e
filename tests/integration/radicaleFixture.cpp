/*
 * Reads what the CTest fixtures left in their build folders, namely each server's URL and the TLS
 * fingerprint as one-line files, the CA file's path and the server logs. It also runs command-line
 * programs to their end with given input. run is the common base: tool runs the built tool, curl
 * adds basic-auth credentials, and setUp calls tool for a sync setup, handing the password over on
 * standard input.
 */
#include "radicaleFixture.h"

#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace RadicaleFixture {

namespace {

// A missing or unreadable file gives an empty array, which is how a URL reads when its fixture did
// not run.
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
    // The log lies in a sibling of the plain fixture's folder, named after the variant, e.g. "tls"
    // gives radicale-tls/radicale.log.
    QFile file(QStringLiteral(PELORA_RADICALE_PLAIN "/../radicale-") + QString::fromLatin1(variant) +
               u"/radicale.log"_s);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

TRun run(const QString& program, const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.start(program, arguments);
    // Input is written and the write channel closed before waiting, so a program that reads
    // standard input to its end gets end of file instead of waiting for more; a timeout returns
    // the default TRun, whose status is -1.
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) return {};
    return {process.exitCode(), process.readAllStandardOutput(),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

TRun tool(const QStringList& arguments, const QByteArray& input)
{
    return run(QStringLiteral(PELORA_BINARY_DIR "/tools/pelora-tool"), arguments, input);
}

TRun curl(const QStringList& arguments, const char* user)
{
    return run(u"curl"_s,
               QStringList{u"-s"_s, u"-u"_s, QString::fromLatin1(user) + u':' + QString::fromLatin1(kPassword)} +
                   arguments);
}

TRun setUp(const QString& folder, const QString& url, const char* user, const QStringList& more)
{
    // The folder goes last, after the extra options; the password reaches the tool on standard
    // input, ended by a newline.
    return tool(QStringList{u"sync"_s, u"--setup"_s, url, u"--user"_s, QString::fromLatin1(user),
                            u"--password-stdin"_s} +
                    more + QStringList{folder},
                QByteArray(kPassword) + '\n');
}

} // namespace RadicaleFixture
