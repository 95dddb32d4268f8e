/*
 * Builds a throwaway certificate authority and a server certificate for localhost with the openssl
 * command, and runs Python peer scripts as child processes. makeCertificates runs three openssl
 * steps in a fixed order, each reading files the previous one wrote into the same folder.
 * TPythonPeer::start takes the peer's first line of standard output as its port, and stop, which
 * the destructor also calls, kills the process.
 */
#include "peerSupport.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace PeerSupport {

namespace {

// True only when openssl, run in folder so that its relative file names land there, ends by itself
// within 30 s with exit code 0; a program that never starts also makes waitForFinished return
// false, so that counts as failure too.
bool runOpenSsl(const QString& folder, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(u"openssl"_s, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

} // namespace

bool makeCertificates(const QString& folder)
{
    // Written before openssl runs because the third step reads it through -extfile; it gives
    // server.pem the name and both loopback addresses.
    QFile extensions(QDir(folder).filePath(u"server.ext"_s));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n");
    extensions.close();
    // Options shared by the two key-making steps: a new EC key on the P-256 curve each time,
    // stored without a passphrase (-nodes).
    const QStringList ecKey = {u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};
    // Chained with && so the first failure stops the rest: a self-signed CA valid for two days,
    // then a key and signing request for localhost, then the CA signs that request into
    // server.pem; -CAcreateserial makes the serial file that signing needs.
    return runOpenSsl(folder, QStringList{u"req"_s, u"-x509"_s} + ecKey
                                  + QStringList{u"-keyout"_s, u"ca.key"_s, u"-out"_s, u"ca.pem"_s, u"-days"_s,
                                                u"2"_s, u"-subj"_s, u"/CN=Pelora Test CA"_s})
        && runOpenSsl(folder, QStringList{u"req"_s} + ecKey
                                  + QStringList{u"-keyout"_s, u"server.key"_s, u"-out"_s, u"server.csr"_s,
                                                u"-subj"_s, u"/CN=localhost"_s})
        && runOpenSsl(folder, {u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"ca.pem"_s,
                               u"-CAkey"_s, u"ca.key"_s, u"-CAcreateserial"_s, u"-out"_s, u"server.pem"_s,
                               u"-days"_s, u"2"_s, u"-extfile"_s, u"server.ext"_s});
}

TPythonPeer::~TPythonPeer()
{
    stop();
}

bool TPythonPeer::start(const QString& script, const QStringList& arguments)
{
    // Keeping standard error apart means readLine sees only standard output, so error text cannot
    // be taken for the port line, and errors() can read it later.
    mProcess.setProcessChannelMode(QProcess::SeparateChannels);
    mProcess.start(u"/usr/bin/python3"_s,
                   QStringList{QStringLiteral(PELORA_SOURCE_DIR "/tests/integration/") + script} + arguments);
    if (!mProcess.waitForStarted(10000))
        return false;
    // Loops because data may arrive in pieces; each wait allows 15 s, so a peer that stays silent
    // that long makes start fail.
    while (!mProcess.canReadLine()) {
        if (!mProcess.waitForReadyRead(15000))
            return false;
    }
    // An empty first line counts as failure.
    mPort = mProcess.readLine().trimmed();
    return !mPort.isEmpty();
}

QString TPythonPeer::errors()
{
    return QString::fromUtf8(mProcess.readAllStandardError());
}

void TPythonPeer::stop()
{
    // Nothing to kill when the peer has already ended or never started, so stop can run by hand
    // and again from the destructor.
    if (mProcess.state() == QProcess::NotRunning)
        return;
    mProcess.kill();
    mProcess.waitForFinished(5000);
}

} // namespace PeerSupport
