/*
 * Converts between the settings list and the TPreferenceValues the preferences dialog edits.
 * ReadPreferences fills each field from its key and puts the dialog's defaults in place of missing
 * flags, unusable ports and out-of-range sound numbers; WritePreferences stores the fields back.
 * Texts pass through the ANSI code page, passwords through SecretStore, and the default sound
 * through UserText as the string DefaultSoundValue builds. SmtpSettingsOf builds mail settings
 * straight from unsaved values, so a test letter can use them before anything is stored.
 */
#include "app/unitPreferences.h"

#include "app/unitOptions.h"
#include "app/unitSecretStore.h"
#include "infra/unitUserText.h"
#include "model/unitReminder.h"
#include "platform/platformCodePage.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr char kExtendedBorders[] = "ExtendedBorders";
constexpr char kOnUpdateAction[] = "On Update Action";
constexpr char kUpdateOptional[] = "Update Optional";
// The one value of "On Update Action" that reads as UpdateNotify; any other value, an empty one
// included, reads as false.
constexpr char kNotify[] = "Notify";

QString text(const TStringList& settings, const char* key)
{
    return CodePage::wideFromAnsi(GetOption(settings, key));
}

void setText(TStringList& settings, const char* key, const QString& value)
{
    SetOption(settings, key, CodePage::ansiFromWide(value));
}

// Passwords live in the desktop's secret store where one answers, else enciphered in settings.
QString password(const TStringList& settings, const char* key)
{
    return CodePage::wideFromAnsi(SecretStore::Password(settings, key));
}

void setPassword(TStringList& settings, const char* key, const QString& value)
{
    SecretStore::SetPassword(settings, key, CodePage::ansiFromWide(value));
}

// A port number, or the fallback when the value is none or out of range.
int port(const TStringList& settings, const char* key, int fallback)
{
    bool ok = false;
    const int value = GetOption(settings, key).trimmed().toInt(&ok);
    // Surrounding blanks are ignored: " 8080 " gives 8080, while "0", "70000" or "abc" all give
    // the fallback.
    return ok && value >= kMinPort && value <= kMaxPort ? value : fallback;
}

// A missing key means true for the settings the start-up stores when missing.
bool flagOr(const TStringList& settings, const char* key, bool fallback)
{
    // Only an empty value falls back; any stored value, even one GetBool reads as false, is taken
    // as GetBool reads it.
    return GetOption(settings, key).isEmpty() ? fallback : GetBool(settings, key);
}

} // namespace

TPreferenceValues ReadPreferences(const TStringList& settings)
{
    TPreferenceValues values;
    values.ShowHints = flagOr(settings, SettingKeys::ShowHints, true);
    values.CloseToTray = flagOr(settings, SettingKeys::CloseToTray, true);
    values.MinimizeOnStartup = flagOr(settings, SettingKeys::MinimizeOnStartup, true);
    values.ExtendedBorders = GetBool(settings, kExtendedBorders);

    values.UseProxy = GetBool(settings, SettingKeys::UseProxy);
    values.ProxyHost = text(settings, SettingKeys::ProxyHost);
    values.ProxyPort = port(settings, SettingKeys::ProxyPort, kDefaultProxyPort);
    values.ProxyUser = text(settings, SettingKeys::ProxyUser);
    values.ProxyPass = password(settings, SettingKeys::ProxyPass);

    const TReminderSound sound = TReminderSound::fromText(DefaultSoundText(settings));
    // A stored count of 0 or below means repeat for ever; RepeatCount is then 1, so the dialog
    // still shows a usable number if the user turns that off. A count of 20000 is cut to 10000.
    values.RepeatForever = sound.count <= 0;
    values.RepeatCount = values.RepeatForever ? 1 : std::min(sound.count, kMaxRepeatCount);
    // A pause below zero takes the default of 10 seconds; 0 becomes 1 and 9000 becomes 6000.
    values.RepeatInterval =
        sound.pause < 0 ? kDefaultRepeatInterval : std::clamp(sound.pause, 1, kMaxRepeatInterval);
    values.SoundFile = sound.file;

    values.SmtpHost = text(settings, SettingKeys::SmtpHost);
    values.SmtpPort = port(settings, SettingKeys::SmtpPort, kDefaultSmtpPort);
    values.SmtpUser = text(settings, SettingKeys::SmtpUser);
    values.SmtpPass = password(settings, SettingKeys::SmtpPass);
    values.SmtpSsl = GetBool(settings, SettingKeys::SmtpSsl);
    // Cut to 256 characters here and again on writing, so an over-long stored sender never reaches
    // the dialog or the file.
    values.Sender = text(settings, SettingKeys::Sender).left(kMaxSenderLength);

    values.CheckForUpdates = flagOr(settings, SettingKeys::CheckForUpdates, true);
    // Exact, case-sensitive comparison with the stored bytes.
    values.UpdateNotify = GetOption(settings, kOnUpdateAction) == kNotify;
    values.UpdateOptional = GetBool(settings, kUpdateOptional);
    return values;
}

QString DefaultSoundValue(const TPreferenceValues& values)
{
    // The leading "1" is fixed. Example: RepeatForever with interval 30 and file "a.wav" gives
    // "1|0|30|a.wav", which ReadPreferences reads back as RepeatForever with RepeatCount 1.
    return u"1|"_s + QString::number(values.RepeatForever ? 0 : values.RepeatCount) + u'|' +
           QString::number(values.RepeatInterval) + u'|' + values.SoundFile;
}

QString DefaultSoundText(const TStringList& settings)
{
    return UserText::Read(settings, QString::fromLatin1(SettingKeys::DefaultSound));
}

void SetDefaultSoundText(TStringList& settings, const QString& text)
{
    UserText::Write(settings, QString::fromLatin1(SettingKeys::DefaultSound), text);
}

void WritePreferences(TStringList& settings, const TPreferenceValues& values)
{
    SetBool(settings, kExtendedBorders, values.ExtendedBorders);
    SetBool(settings, SettingKeys::MinimizeOnStartup, values.MinimizeOnStartup);
    SetBool(settings, SettingKeys::CloseToTray, values.CloseToTray);
    SetBool(settings, SettingKeys::ShowHints, values.ShowHints);
    SetBool(settings, SettingKeys::UseProxy, values.UseProxy);
    setText(settings, SettingKeys::ProxyHost, values.ProxyHost);
    // Ports are written as plain decimal digits, without the code-page conversion texts get.
    SetOption(settings, SettingKeys::ProxyPort, QByteArray::number(values.ProxyPort));
    setText(settings, SettingKeys::ProxyUser, values.ProxyUser);
    setPassword(settings, SettingKeys::ProxyPass, values.ProxyPass);
    SetDefaultSoundText(settings, DefaultSoundValue(values));
    setText(settings, SettingKeys::SmtpHost, values.SmtpHost);
    SetOption(settings, SettingKeys::SmtpPort, QByteArray::number(values.SmtpPort));
    setText(settings, SettingKeys::SmtpUser, values.SmtpUser);
    setPassword(settings, SettingKeys::SmtpPass, values.SmtpPass);
    SetBool(settings, SettingKeys::SmtpSsl, values.SmtpSsl);
    setText(settings, SettingKeys::Sender, values.Sender.left(kMaxSenderLength));
    SetBool(settings, SettingKeys::CheckForUpdates, values.CheckForUpdates);
    // Turning notification off writes an empty value, which reads back as false.
    SetOption(settings, kOnUpdateAction, values.UpdateNotify ? QByteArray(kNotify) : QByteArray());
    SetBool(settings, kUpdateOptional, values.UpdateOptional);
}

TSmtpSettings SmtpSettingsOf(const TPreferenceValues& values)
{
    TSmtpSettings settings;
    // Host and sender are trimmed, but user and password go through as typed, because blanks in
    // them may matter.
    settings.Host = CodePage::ansiFromWide(values.SmtpHost.trimmed());
    settings.Port = QByteArray::number(values.SmtpPort);
    settings.User = CodePage::ansiFromWide(values.SmtpUser);
    settings.Password = CodePage::ansiFromWide(values.SmtpPass);
    settings.UseTls = values.SmtpSsl;
    settings.Sender = CodePage::ansiFromWide(values.Sender.trimmed());
    return settings;
}
