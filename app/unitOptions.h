#pragma once
// Where the program keeps its data, the shared settings list and the sound file list, all fixed
// during start-up before any window exists.

#include "data/unitOptionsList.h"

#include <QString>
#include <QStringList>

// Process-wide values; valid after InitializeOptions until FinalizeOptions.
extern QString ProgramFolder;  // folder of the executable, with trailing separator
extern QString LanguageName;   // English name of the user's locale language (at most 18 characters)
extern QString UserDataBase;   // per-user application-data base folder, with trailing separator
extern QString CommonDataBase; // all-users application-data base folder, with trailing separator
extern QString UserFolder;     // UserDataBase + "quorel/Pelora/"
extern QString CommonFolder;   // CommonDataBase + "quorel/Pelora/"
extern QString SkinsFolder;    // CommonDataBase + "quorel/Skins/"
extern QString MediaFolder;    // the program's own Media folder
extern QString VersionText;    // "major.minor"
extern QString BuildText;      // the fourth version field
extern TOptionsList* Settings;
extern bool ConfigMissing;
extern QStringList SoundFiles;

// The settings keys, spelled once.
namespace SettingKeys {
inline constexpr char Skin[] = "Skin";
inline constexpr char ShowHints[] = "Show Hints";
inline constexpr char CloseToTray[] = "Close To Tray";
inline constexpr char MinimizeOnStartup[] = "Minimize On Startup";
inline constexpr char CheckForUpdates[] = "Check For Updates";
inline constexpr char StartCounter[] = "Shortcut5";
inline constexpr char LastUpdateCheck[] = "Shortcut";
inline constexpr char DefaultSound[] = "DefaultSound";
inline constexpr char SmtpHost[] = "SMTPHost";
inline constexpr char SmtpPort[] = "SMTPPort";
inline constexpr char SmtpUser[] = "SMTPUser";
inline constexpr char SmtpPass[] = "SMTPPass";
inline constexpr char SmtpSsl[] = "SMTPSSL";
inline constexpr char Sender[] = "Sender";
inline constexpr char UseProxy[] = "UseProxy";
inline constexpr char ProxyHost[] = "ProxyHost";
inline constexpr char ProxyPort[] = "ProxyPort";
inline constexpr char ProxyUser[] = "ProxyUser";
inline constexpr char ProxyPass[] = "ProxyPass";
} // namespace SettingKeys

// Full paths of the data files.
QString ConfigFile();      // UserFolder + "config.dat"
QString LogFile();         // UserFolder + "assertions.dat"
QString OldPeopleFile();   // UserFolder + "users.dat"
QString PeopleFile();      // UserFolder + "people.dat"
QString RemindersFile();   // UserFolder + "reminders.dat"
QString HoliminderFile();  // UserFolder + "holidays.tmp"
QString HistoryFile();     // UserFolder + "history.dat"
QString SoundsFile();      // UserFolder + "sounds.dat"
QString CalendarFile();    // CommonFolder + "holidays.dat"
QString LanguagesFolder(); // CommonFolder + "languages/"
QString UpdateFolder();    // UserFolder + "update/"

// The settings unit's start-up sequence, in its order; and its end.
void InitializeOptions();
void FinalizeOptions();

bool SaveSettings();
bool IsAutorunOn();
void SetAutorun(bool on);
void AddSoundFile(const QString& path);
void RefreshSoundFiles();
QString SystemInfoText();
// The log's last byteLimit bytes (the file is cut to them), gzip-packed and Base64-encoded.
QByteArray PackLogTail(qint32 byteLimit, qint32 outputFloor);
