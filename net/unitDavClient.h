#pragma once
// The WebDAV requests of the sync over the program's own HTTP client: one request at a time,
// redirects followed, the password sent over plain HTTP only to this machine or when the user
// allowed it, and every failure turned into a sync outcome with the reason in the user's words.
// One object per worker thread; Cancel may come from any thread.

#include "app/unitSyncAccount.h"
#include "app/unitSyncCollection.h"
#include "net/unitDavXml.h"
#include "net/unitHTTP.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct TDavSettings {
    QString User;
    QByteArray Password;
    // The one server certificate the user trusts beyond the system's (SHA-256); empty: none.
    QByteArray TrustedFingerprint;
    // Plain HTTP to another machine than this one (the password goes in the clear).
    bool AllowPlain = false;
    int Timeout = 30000; // ms, each wait
};

struct TDavAnswer {
    TSyncOutcome Outcome; // Ok when an answer arrived, whatever its status
    int Code = 0;
    QByteArray Body;
    QList<QByteArray> HeaderLines;
    QString Url; // where the answer came from, after redirects
    QByteArray header(const QByteArray& name) const;
};

class TDavClient {
public:
    explicit TDavClient(const TDavSettings& settings);
    TDavClient(const TDavClient&) = delete;
    TDavClient& operator=(const TDavClient&) = delete;

    // One request; headers are whole lines ("Depth: 1").
    TDavAnswer send(const QByteArray& method, const QString& url, const QByteArray& body = {},
                    const QByteArray& contentType = {}, const QList<QByteArray>& headers = {});
    // PROPFIND or REPORT answered by a multistatus; a failure when another answer came.
    TSyncOutcome propfind(const QString& url, int depth, const QStringList& properties,
                          Dav::TMultistatus& result, QString* answeredUrl = nullptr);
    TSyncOutcome report(const QString& url, int depth, const QByteArray& body, Dav::TMultistatus& result,
                        TDavAnswer* answer = nullptr);
    // The outcome of an answer's status: Ok for 2xx, Conflict for 412, NotFound for 404 and 410,
    // Unreachable for 502 to 504, Refused with the reason for the rest.
    TSyncOutcome outcomeOf(const TDavAnswer& answer) const;
    // A multistatus answer read into result; any other answer as its outcome.
    TSyncOutcome multistatusOf(const TDavAnswer& answer, Dav::TMultistatus& result) const;

    // The fingerprint of the certificate the server showed last (also of a refused one).
    QByteArray peerFingerprint() { return mHttp.Sock().PeerFingerprint(); }
    // Whether the last failure was a certificate the system does not trust.
    bool certificateRefused() const { return mCertificateRefused; }
    // The status of the last answer; 0 when none came.
    int lastCode() const { return mLastCode; }
    void cancel() { mHttp.Cancel(); }
    // A flag another thread sets to end this client's requests, the ones still to come too.
    void setCancelFlag(const std::atomic<bool>* flag) { mHttp.SetCancelFlag(flag); }
    // The address of href (a path or an absolute address) on the server of base.
    static QString resolve(const QString& base, const QString& href);

private:
    TDavAnswer sendOnce(const QByteArray& method, const QString& url, const QByteArray& body,
                        const QByteArray& contentType, const QList<QByteArray>& headers);

    TDavSettings mSettings;
    THTTPClient mHttp;
    bool mCertificateRefused = false;
    int mLastCode = 0;
};

// The connection settings of a stored account.
TDavSettings DavSettingsFor(const TSyncAccount& account, const QByteArray& password);

// Whether host names this machine (localhost, 127.0.0.0/8, ::1).
bool IsLoopbackHost(const QString& host);
