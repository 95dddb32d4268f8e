/*
 * Runs an nginx web server and a tinyproxy proxy as child processes for integration tests, each on
 * a loopback port picked by freePort. start writes a config file into the peer's own temporary
 * folder, launches the binary from a fixed path and then polls with waitForPort until the port
 * accepts connections. It returns false as soon as a step fails. Each destructor stops its
 * process, asking it to terminate first and killing it only if it does not finish.
 */
#include "httpPeers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace HttpPeers {

namespace {

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // True only when the file opens and the whole text is written.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

QByteArray freePort()
{
    // Binding with the zeroed port lets the kernel pick a free one, which getsockname reads back.
    // The socket is closed before return, and the result is empty if either call fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QByteArray port;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = QByteArray::number(ntohs(address.sin_port));
    ::close(fd);
    return port;
}

bool waitForPort(const QByteArray& port, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port.toUShort());
        const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (up) return true;
        QThread::msleep(20);
    }
    return false;
}

TNginx::~TNginx()
{
    stopProcess(mProcess);
}

bool TNginx::start(const QString& root, const QString& certFolder)
{
    if (!mDir.isValid()) return false;
    mPort = freePort();
    const QByteArray dir = QFile::encodeName(mDir.path());
    QByteArray tlsServer;
    // An empty certFolder adds no TLS server, so mTlsPort stays empty and is not waited on;
    // otherwise server.pem and server.key are read from that folder.
    if (!certFolder.isEmpty()) {
        mTlsPort = freePort();
        const QByteArray certs = QFile::encodeName(certFolder);
        tlsServer = " server { listen 127.0.0.1:" + mTlsPort + " ssl; root " + QFile::encodeName(root) +
                    "; ssl_certificate " + certs + "/server.pem; ssl_certificate_key " + certs + "/server.key; }\n";
    }
    // Running in the foreground without a master process keeps nginx as the process QProcess
    // holds. The pid, the error log and the temp paths all sit in mDir. /busy/ answers 503,
    // /cookie/ sets sid, and every reply echoes the connection number and the cookie received.
    const QByteArray config =
        "daemon off; master_process off; pid " + dir + "/nginx.pid; error_log " + dir + "/error.log;\n"
        "events { worker_connections 256; }\n"
        "http { access_log off; default_type application/octet-stream; types { text/plain txt; }\n"
        " client_body_temp_path " + dir + "/body; proxy_temp_path " + dir + "/proxy;\n"
        " fastcgi_temp_path " + dir + "/fastcgi; uwsgi_temp_path " + dir + "/uwsgi; scgi_temp_path " + dir + "/scgi;\n"
        " server { listen 127.0.0.1:" + mPort + "; root " + QFile::encodeName(root) + ";\n"
        "  gzip on; gzip_types text/plain; gzip_min_length 1; gzip_http_version 1.0;\n"
        "  add_header X-Connection $connection always; add_header X-Got-Cookie \"$http_cookie\" always;\n"
        "  location /busy/ { return 503; }\n"
        "  location /cookie/ { add_header X-Connection $connection always;"
        " add_header X-Got-Cookie \"$http_cookie\" always; add_header Set-Cookie \"sid=abc; Path=/\"; }\n"
        " }\n" + tlsServer + "}\n";
    const QString configPath = mDir.filePath(u"nginx.conf"_s);
    if (!writeFile(configPath, config)) return false;
    mProcess.setProcessChannelMode(QProcess::MergedChannels);
    mProcess.start(u"/usr/sbin/nginx"_s, {u"-p"_s, mDir.path(), u"-c"_s, configPath});
    if (!mProcess.waitForStarted(5000)) return false;
    // True only when the plain port accepts within 10 s and, if one was asked for, the TLS port
    // too.
    return waitForPort(mPort, 10000) && (mTlsPort.isEmpty() || waitForPort(mTlsPort, 10000));
}

// Gives an empty string when error.log cannot be opened.
QString TNginx::log() const
{
    QFile file(mDir.filePath(u"error.log"_s));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

TTinyproxy::~TTinyproxy()
{
    stopProcess(mProcess);
}

bool TTinyproxy::start()
{
    if (!mDir.isValid()) return false;
    mPort = freePort();
    const QByteArray config = "Port " + mPort + "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                              "Allow 127.0.0.1\nLogLevel Error\nPidFile \"" + QFile::encodeName(mDir.path()) +
                              "/tinyproxy.pid\"\n";
    const QString configPath = mDir.filePath(u"tinyproxy.conf"_s);
    if (!writeFile(configPath, config)) return false;
    mProcess.setProcessChannelMode(QProcess::MergedChannels);
    // -d keeps tinyproxy in the foreground under QProcess; the config admits only loopback
    // clients.
    mProcess.start(u"/usr/bin/tinyproxy"_s, {u"-d"_s, u"-c"_s, configPath});
    if (!mProcess.waitForStarted(5000)) return false;
    return waitForPort(mPort, 10000);
}

} // namespace HttpPeers
