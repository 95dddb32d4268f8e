#pragma once
// The Radicale servers the CTest fixtures radicale_plain and radicale_tls start (radicalePeer.py):
// their addresses, the test CA and the TLS certificate's fingerprint. Every account's password is
// kPassword; "ann" owns an address book "Contacts" and calendars "Personal" and "Work", every
// other account (bob, cid, dee, … see radicalePeer.py) starts empty, one per test.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace RadicaleFixture {

inline constexpr char kPassword[] = "s3cret";

// "http://127.0.0.1:PORT/"; empty when the fixture did not run.
QByteArray plainUrl();
// "https://127.0.0.1:PORT/", its certificate signed by caFile() alone.
QByteArray tlsUrl();
QString caFile();
// The TLS server certificate's SHA-256 as "AB:CD:…".
QByteArray tlsFingerprint();
// The Radicale log of a variant ("plain" or "tls"), for failure messages.
QString log(const char* variant);

// A program run to its end (a minute at most): its exit status and what it wrote.
struct TRun {
    int status = -1;
    QByteArray out;
    QString err;
};
TRun run(const QString& program, const QStringList& arguments, const QByteArray& input = {});
// The built pelora-tool.
TRun tool(const QStringList& arguments, const QByteArray& input = {});
// curl as another client of the server, logged in as user.
TRun curl(const QStringList& arguments, const char* user);
// pelora-tool sync --setup for folder with user's account at url; more: further options.
TRun setUp(const QString& folder, const QString& url, const char* user, const QStringList& more = {});

} // namespace RadicaleFixture
