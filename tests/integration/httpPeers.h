#pragma once
// Real HTTP peers for the network tests: Debian's nginx and tinyproxy, run as the current user
// with every path in a temporary folder, on free loopback ports; each stops with its object.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace HttpPeers {

// A loopback port nobody listens on right now.
QByteArray freePort();
// Whether something accepts connections on the loopback port within timeoutMs.
bool waitForPort(const QByteArray& port, int timeoutMs);

// nginx serving root on a plain port, and with certificates (server.pem, server.key in
// certFolder) also over TLS. Ranges and gzip are on; "/busy/…" answers 503.
class TNginx {
public:
    TNginx() = default;
    ~TNginx();
    TNginx(const TNginx&) = delete;
    TNginx& operator=(const TNginx&) = delete;

    bool start(const QString& root, const QString& certFolder = QString());
    QByteArray port() const { return mPort; }
    QByteArray tlsPort() const { return mTlsPort; }
    QByteArray url() const { return "http://127.0.0.1:" + mPort + '/'; }
    QString log() const;

private:
    QTemporaryDir mDir;
    QProcess mProcess;
    QByteArray mPort;
    QByteArray mTlsPort;
};

// tinyproxy on a loopback port; it tunnels CONNECT to any port.
class TTinyproxy {
public:
    TTinyproxy() = default;
    ~TTinyproxy();
    TTinyproxy(const TTinyproxy&) = delete;
    TTinyproxy& operator=(const TTinyproxy&) = delete;

    bool start();
    QByteArray port() const { return mPort; }

private:
    QTemporaryDir mDir;
    QProcess mProcess;
    QByteArray mPort;
};

} // namespace HttpPeers
