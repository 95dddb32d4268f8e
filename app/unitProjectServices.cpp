/*
 * Turns the mail server and proxy entries of a settings list into the structures the worker
 * threads receive, with passwords fetched through the secret store rather than read as plain
 * options.
 */
#include "app/unitProjectServices.h"

#include "app/unitOptions.h"
#include "app/unitSecretStore.h"

TSmtpSettings ReadSmtpSettings(const TStringList& settings)
{
    TSmtpSettings result;
    result.Host = GetOption(settings, SettingKeys::SmtpHost);
    result.Port = GetOption(settings, SettingKeys::SmtpPort);
    result.User = GetOption(settings, SettingKeys::SmtpUser);
    result.Password = SecretStore::Password(settings, SettingKeys::SmtpPass);
    result.UseTls = GetBool(settings, SettingKeys::SmtpSsl);
    result.Sender = GetOption(settings, SettingKeys::Sender);
    return result;
}

TProxySettings ReadProxySettings(const TStringList& settings)
{
    TProxySettings result;
    // Proxy entries left in the list while UseProxy is off are never read, so they cannot leak
    // into the result.
    if (!GetBool(settings, SettingKeys::UseProxy)) return result;
    result.Host = GetOption(settings, SettingKeys::ProxyHost);
    result.Port = GetOption(settings, SettingKeys::ProxyPort);
    result.User = GetOption(settings, SettingKeys::ProxyUser);
    result.Pass = SecretStore::Password(settings, SettingKeys::ProxyPass);
    return result;
}
