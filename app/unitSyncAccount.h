#pragma once
// The sync account as the settings keep it: the server's address, the user, the address book
// and calendar chosen, the one certificate the user trusts and whether plain HTTP was allowed.
// The password lives in the secret store like the mail password (enciphered in config.dat only
// where no store answers). Values are kept as UTF-8.

#include "data/unitOptionsList.h"

#include <QByteArray>
#include <QString>

struct TSyncAccount {
    QString Url;
    QString User;
    QString AddressBookUrl;
    QString CalendarUrl;
    QByteArray TrustedFingerprint; // "AB:CD:…"; empty: the system's certificates alone
    bool AllowPlain = false;

    bool isSet() const { return !Url.isEmpty() && !User.isEmpty(); }
    bool operator==(const TSyncAccount&) const = default;
};

TSyncAccount LoadSyncAccount(const TStringList& settings);
// Writes the account and its password into settings (the password through the secret store);
// the caller saves settings.
void StoreSyncAccount(TStringList& settings, const TSyncAccount& account, const QByteArray& password);
QByteArray SyncPassword(const TStringList& settings);
// Takes the account and its password out of settings; the interval stays.
void RemoveSyncAccount(TStringList& settings);

// Minutes between two syncs ("SyncInterval"); missing or unusable values give the default.
inline constexpr int kDefaultSyncInterval = 15;
inline constexpr int kMinSyncInterval = 1;
inline constexpr int kMaxSyncInterval = 1440;
int SyncInterval(const TStringList& settings);
void SetSyncInterval(TStringList& settings, int minutes);
// What names the account's sync state file: its user and host, in characters any file system takes.
QString SyncAccountName(const TSyncAccount& account);
