#pragma once
// Where the SMTP, proxy and sync passwords live: in the desktop's secret store (Secret Service,
// KWallet) through QtKeychain, and only where no store answers enciphered in config.dat. The
// store works asynchronously: Start asks it and returns at once; until it has answered, or
// when it does not answer within the time limit, it counts as absent and the passwords come
// from config.dat. Once the store has answered, passwords still in config.dat move into it and
// leave config.dat. config.dat keeps when each copy was set ("SMTPPassTime" for its own,
// "SMTPPassStoreTime" for the store's, the same for "ProxyPass" and "SyncPass"), so a password changed while
// the store did not answer wins over the older one in the store. Everything runs on the
// user-interface thread.

#include "data/unitOptionsList.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace SecretStore {

enum class TState { NotAsked, Waiting, InUse, Absent };

// How long (ms) the store may take to answer at start before it counts as absent.
constexpr int kAnswerLimit = 2000;

// Asks the store for the passwords of the data folder's settings (keys "SMTPPass",
// "ProxyPass" and "SyncPass", stored under the service "Pelora" and an account naming the folder). settings
// is the list the passwords move out of; saveSettings writes it. done runs once the state is known.
void Start(const QString& dataFolder, TStringList* settings, std::function<bool()> saveSettings,
           std::function<void()> done = {}, int answerLimit = kAnswerLimit);
TState State();
// True when the passwords are kept in the secret store (the Preferences dialog says so).
bool PasswordsInSecretStore();

// The password of key (SettingKeys::SmtpPass, ProxyPass or SyncPass): from the store while it is in use
// and holds one, else deciphered from settings.
QByteArray Password(const TStringList& settings, const char* key);
// Keeps a new password: in the store while it is in use (and out of settings), else enciphered
// in settings, with the time it was set. The same password as before changes nothing. The
// caller saves settings as usual; a store that fails the write later puts the password back
// into settings and saves them.
void SetPassword(TStringList& settings, const char* key, const QByteArray& password);

// Whether a password is still on its way into the store (a command-line run waits for it
// before it ends; its settings are saved once the store has answered).
bool Writing();

// Back to NotAsked, forgetting what the store answered (tests).
void Reset();

} // namespace SecretStore
