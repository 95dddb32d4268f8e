#pragma once
// Real peers for the network tests: certificates made by openssl at test time, and Python servers
// (Debian's /usr/bin/python3) on free loopback ports that stop with the test.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace PeerSupport {

// Writes ca.pem, server.pem and server.key into folder: a CA, and a server certificate it signed
// for the DNS name "localhost" and the addresses 127.0.0.1 and ::1. False when openssl failed.
bool makeCertificates(const QString& folder);

// A peer script of tests/integration, started with the arguments; it prints its port on its
// first line of output. Killed when the object goes.
class TPythonPeer {
public:
    TPythonPeer() = default;
    ~TPythonPeer();
    TPythonPeer(const TPythonPeer&) = delete;
    TPythonPeer& operator=(const TPythonPeer&) = delete;

    bool start(const QString& script, const QStringList& arguments);
    QByteArray port() const { return mPort; }
    // What the peer wrote to standard error, for failure messages.
    QString errors();
    void stop();

private:
    QProcess mProcess;
    QByteArray mPort;
};

} // namespace PeerSupport
