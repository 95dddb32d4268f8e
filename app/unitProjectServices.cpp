#include "app/unitProjectServices.h"

#include "app/unitOptions.h"
#include "app/unitSecretStore.h"

namespace {

// From the secret store when it keeps the passwords, else deciphered from the settings.
QByteArray deciphered(const TStringList& settings, const char* key)
{
    return SecretStore::Password(settings, key);
}

} // namespace

TSmtpSettings ReadSmtpSettings(const TStringList& settings)
{
    TSmtpSettings result;
    result.Host = GetOption(settings, SettingKeys::SmtpHost);
    result.Port = GetOption(settings, SettingKeys::SmtpPort);
    result.User = GetOption(settings, SettingKeys::SmtpUser);
    result.Password = deciphered(settings, SettingKeys::SmtpPass);
    result.UseTls = GetBool(settings, SettingKeys::SmtpSsl);
    result.Sender = GetOption(settings, SettingKeys::Sender);
    return result;
}

TProxySettings ReadProxySettings(const TStringList& settings)
{
    TProxySettings result;
    if (!GetBool(settings, SettingKeys::UseProxy)) return result;
    result.Host = GetOption(settings, SettingKeys::ProxyHost);
    result.Port = GetOption(settings, SettingKeys::ProxyPort);
    result.User = GetOption(settings, SettingKeys::ProxyUser);
    result.Pass = deciphered(settings, SettingKeys::ProxyPass);
    return result;
}
