#pragma once
// Where the program keeps its data, the shared settings list and the sound file list, all fixed
// during start-up before any window exists.

#include "data/unitOptionsList.h"
#include "platform/platformSystemInfo.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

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
// False when config.dat exists but could not be read: the program then runs on defaults and
// never writes over the file in this run.
extern bool ConfigReadable;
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
inline constexpr char OnUpdateAction[] = "On Update Action";
inline constexpr char UpdateOptional[] = "Update Optional";
inline constexpr char SaveSenderInfo[] = "SaveSenderInfo";
inline constexpr char SenderName[] = "SenderName";
inline constexpr char SenderEmail[] = "SenderEmail";
// The sync account (unitSyncAccount); the password through the secret store.
inline constexpr char SyncUrl[] = "SyncURL";
inline constexpr char SyncUser[] = "SyncUser";
inline constexpr char SyncPass[] = "SyncPass";
inline constexpr char SyncAddressBook[] = "SyncAddressBook";
inline constexpr char SyncCalendar[] = "SyncCalendar";
inline constexpr char SyncCertificate[] = "SyncCertificate";
inline constexpr char SyncAllowHttp[] = "SyncAllowHTTP";
// Minutes between two syncs of the program; none or out of range: 15.
inline constexpr char SyncInterval[] = "SyncInterval";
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

// Where UserFolder and CommonFolder would be, resolved as at start-up but creating nothing.
QString DefaultUserFolder();
QString DefaultCommonFolder();

// The settings unit's start-up sequence, in its order; and its end.
void InitializeOptions();
void FinalizeOptions();

// False without writing anything while ConfigReadable is false.
bool SaveSettings();
bool IsAutorunOn();
void SetAutorun(bool on);
void AddSoundFile(const QString& path);
// sounds.dat less the files that are gone, plus the ".wav" files of MediaFolder and of the
// system sound folders; written back to sounds.dat.
void RefreshSoundFiles();
QString SystemInfoText();
// The log's last byteLimit bytes (the file is cut to them), gzip-packed and Base64-encoded.
// Read and cut under the log's lock, so no line written meanwhile is lost.
QByteArray PackLogTail(qint32 byteLimit, qint32 outputFloor);
// The same for the log file at path.
QByteArray PackLogTailOf(const QString& path, qint32 byteLimit, qint32 outputFloor);

// The start counter "Shortcut5": four lower-case hex digits, one more at every start, modulo 65536.
void IncrementStartCounter(TStringList& settings);

// The pieces behind SystemInfoText and PackLogTail, on given facts and bytes.
QString ProcessorText(const std::optional<SystemInfo::Processor>& processor);
QString MemoryText(quint64 physicalBytes, quint64 pageFileBytes, const QLocale& locale);
QString SystemText(const SystemInfo::OperatingSystem& system);
// Empty when the memory or the system is unknown.
QString SystemInfoTextOf(const std::optional<SystemInfo::Processor>& processor,
                         const std::optional<SystemInfo::Memory>& memory,
                         const std::optional<SystemInfo::OperatingSystem>& system, const QLocale& locale);
// gzip of bytes fed in 16384-byte blocks into a buffer of outputFloor bytes to start with. When
// packing fails, it starts again further on (two more attempts); empty after the third failure.
// outputLimit caps the packed size (0: no cap).
QByteArray GzipLogBytes(const QByteArray& bytes, qint32 outputFloor, qint32 outputLimit = 0);
