#pragma once
// Setting up a sync account, the same for pelora-tool and the preferences: asking the server
// for the account's address books and calendars, taking the one chosen of each kind or making
// one where the account has none, and the name the account's sync state goes by.

#include "app/unitSyncAccount.h"
#include "net/unitDavDiscovery.h"

#include <QByteArray>
#include <QString>

// The name of the collections made for an account that has none.
inline constexpr char kSyncDefaultCollection[] = "Pelora";

// What the server said to the account as typed.
struct TSyncProbe {
    TSyncOutcome Outcome; // the reason in the user's words when discovery failed
    TDavServer Server;
    bool CertificateRefused = false;
    QByteArray Fingerprint; // of the certificate shown, refused or not
};

// Discovery from account's address with its user and password (blocking; off the window's thread).
TSyncProbe ProbeSyncServer(TDavClient& client, const TSyncAccount& account);

enum class TSyncPick { Chosen, Made, NotNamed, NoSuchName, NoHome, Failed };

struct TSyncPickResult {
    TSyncPick Result = TSyncPick::Failed;
    TDavCollectionInfo Collection;
    TSyncOutcome Outcome; // NoHome and Failed: why, in the user's words
};

// The collection of kind to sync with: the one named wanted among those found (any case), the
// only one when no name is given; where the account has none, one made and named wanted (or
// "Pelora").
TSyncPickResult PickSyncCollection(TDavClient& client, const TDavServer& server, TDavKind kind,
                                   const QString& wanted);

// A new collection of kind named displayName in the account's home for that kind.
TSyncOutcome MakeSyncCollection(TDavClient& client, const TDavServer& server, TDavKind kind,
                                const QString& displayName, TDavCollectionInfo& made);

