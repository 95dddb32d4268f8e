/*
 * Keeps the sync account's fields in the settings list as UTF-8 text, sends its password through
 * the secret store, and reads and writes the sync interval within its limits.
 */
#include "app/unitSyncAccount.h"

#include "app/unitOptions.h"
#include "app/unitSecretStore.h"

#include <algorithm>
#include <QRegularExpression>
#include <QUrl>

namespace {

QString text(const TStringList& settings, const char* key)
{
    return QString::fromUtf8(GetOption(settings, key));
}

} // namespace

TSyncAccount LoadSyncAccount(const TStringList& settings)
{
    TSyncAccount account;
    account.Url = text(settings, SettingKeys::SyncUrl);
    account.User = text(settings, SettingKeys::SyncUser);
    account.AddressBookUrl = text(settings, SettingKeys::SyncAddressBook);
    account.CalendarUrl = text(settings, SettingKeys::SyncCalendar);
    account.TrustedFingerprint = GetOption(settings, SettingKeys::SyncCertificate);
    // Only the exact value "1" allows plain HTTP; a missing or any other value gives false.
    account.AllowPlain = GetOption(settings, SettingKeys::SyncAllowHttp) == "1";
    return account;
}

void StoreSyncAccount(TStringList& settings, const TSyncAccount& account, const QByteArray& password)
{
    SetOption(settings, SettingKeys::SyncUrl, account.Url.toUtf8());
    SetOption(settings, SettingKeys::SyncUser, account.User.toUtf8());
    SetOption(settings, SettingKeys::SyncAddressBook, account.AddressBookUrl.toUtf8());
    SetOption(settings, SettingKeys::SyncCalendar, account.CalendarUrl.toUtf8());
    SetOption(settings, SettingKeys::SyncCertificate, account.TrustedFingerprint);
    SetOption(settings, SettingKeys::SyncAllowHttp, account.AllowPlain ? "1" : "0");
    // SetPassword ignores a password equal to the current one, so storing an unchanged account
    // leaves the password's time alone.
    SecretStore::SetPassword(settings, SettingKeys::SyncPass, password);
}

QByteArray SyncPassword(const TStringList& settings)
{
    return SecretStore::Password(settings, SettingKeys::SyncPass);
}

void RemoveSyncAccount(TStringList& settings)
{
    // StoreSyncAccount writes "0" for plain HTTP; the key is then cleared, so a removed account
    // leaves it empty. The empty password goes through the secret store like any change.
    StoreSyncAccount(settings, TSyncAccount(), QByteArray());
    SetOption(settings, SettingKeys::SyncAllowHttp, QByteArray());
}

int SyncInterval(const TStringList& settings)
{
    bool ok = false;
    // Unreadable or out-of-range values give the default: "abc", "0" and "2000" all give 15, while
    // "30" gives 30. SetSyncInterval clamps instead, so 0 is kept as 1 and 2000 as 1440.
    const int minutes = GetOption(settings, SettingKeys::SyncInterval).toInt(&ok);
    return ok && minutes >= kMinSyncInterval && minutes <= kMaxSyncInterval ? minutes : kDefaultSyncInterval;
}

void SetSyncInterval(TStringList& settings, int minutes)
{
    SetOption(settings, SettingKeys::SyncInterval,
              QByteArray::number(std::clamp(minutes, kMinSyncInterval, kMaxSyncInterval)));
}

QString SyncAccountName(const TSyncAccount& account)
{
    QString name = account.User + u'@' + QUrl(account.Url).host();
    // Built once; every character outside these becomes "_", so user "a b" on host "h" gives
    // "a_b@h".
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._@-]"));
    return name.replace(unsafe, QStringLiteral("_"));
}
