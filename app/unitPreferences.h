#pragma once
// The program-wide settings the preferences dialog edits, as the dialog shows them: read from
// the settings list with the dialog's defaults for missing or unusable values, and written back
// in the dialog's order (texts in the ANSI code page, passwords enciphered, empty texts removed;
// the sound file also in full).

#include "app/unitProjectServices.h"
#include "data/unitOptionsList.h"

#include <QString>

struct TPreferenceValues {
    // General
    bool ShowHints = true;
    bool CloseToTray = true;
    bool MinimizeOnStartup = true;
    bool ExtendedBorders = false;
    // Internet
    bool UseProxy = false;
    QString ProxyHost;
    int ProxyPort = 3128;
    QString ProxyUser;
    QString ProxyPass; // deciphered
    // Sound ("DefaultSound")
    QString SoundFile;
    bool RepeatForever = false;
    int RepeatCount = 1;     // 1 … 10000
    int RepeatInterval = 10; // seconds, 1 … 6000
    // E-Mail
    QString SmtpHost;
    int SmtpPort = 25;
    QString SmtpUser;
    QString SmtpPass; // deciphered
    bool SmtpSsl = false;
    QString Sender;
    // Updates
    bool CheckForUpdates = true;
    bool UpdateNotify = false; // "On Update Action" is "Notify"
    bool UpdateOptional = false;

    bool operator==(const TPreferenceValues&) const = default;
};

inline constexpr int kMinPort = 1;
inline constexpr int kMaxPort = 65535;
inline constexpr int kDefaultProxyPort = 3128;
inline constexpr int kDefaultSmtpPort = 25;
inline constexpr int kMaxRepeatCount = 10000;
inline constexpr int kMaxRepeatInterval = 6000;
inline constexpr int kDefaultRepeatInterval = 10;
inline constexpr int kMaxSenderLength = 256;

TPreferenceValues ReadPreferences(const TStringList& settings);
// Writes every value except the start with the desktop session, which is no setting.
void WritePreferences(TStringList& settings, const TPreferenceValues& values);
// The "DefaultSound" value of the sound values: "1|count|interval|file", count 0 for ever.
QString DefaultSoundValue(const TPreferenceValues& values);
// "DefaultSound" in full: the code-page form older builds read stands under the key, a sound
// file beyond ASCII also in full beside it (infra/unitUserText).
QString DefaultSoundText(const TStringList& settings);
void SetDefaultSoundText(TStringList& settings, const QString& text);
// The mail server settings and the sender address as typed, for a test letter before they are stored.
TSmtpSettings SmtpSettingsOf(const TPreferenceValues& values);
