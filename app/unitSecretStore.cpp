#include "app/unitSecretStore.h"

#include "app/unitOptions.h"
#include "infra/unitCrypt.h"
#include "infra/unitLog.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace SecretStore {

namespace {

const QString kService = u"Pelora"_s;
const char* const kKeys[] = {SettingKeys::SmtpPass, SettingKeys::ProxyPass};

struct TStore {
    TState state = TState::NotAsked;
    QString dataFolder;
    TStringList* settings = nullptr;
    std::function<bool()> saveSettings;
    std::function<void()> done;
    QHash<QByteArray, QByteArray> passwords; // what the store holds, by settings key
    int pending = 0;
    bool failed = false;
    QPointer<QTimer> limit;
    int generation = 0; // answers of an earlier Start are ignored
};

TStore& store()
{
    static TStore single;
    return single;
}

QString accountOf(const char* key)
{
    return QString::fromLatin1(key) + u'@' + store().dataFolder;
}

void finish(TState state)
{
    TStore& s = store();
    if (s.state != TState::Waiting) return;
    s.state = state;
    if (s.limit) s.limit->deleteLater();
    if (state == TState::Absent) s.passwords.clear();
    if (auto done = std::exchange(s.done, {})) done();
}

void writeToStore(const char* key, const QByteArray& password);

// Passwords still enciphered in config.dat go into the store, and out of config.dat once the
// store has them.
void moveOutOfSettings()
{
    TStore& s = store();
    if (!s.settings) return;
    for (const char* key : kKeys) {
        const QByteArray stored = GetOption(*s.settings, key);
        if (stored.isEmpty()) continue;
        const QByteArray password = DecipherText(stored, FixedCipherKey());
        if (!s.passwords.contains(key)) writeToStore(key, password);
        else { SetOption(*s.settings, key, QByteArray()); if (s.saveSettings) s.saveSettings(); }
    }
}

void writeToStore(const char* key, const QByteArray& password)
{
    TStore& s = store();
    s.passwords.insert(key, password);
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(accountOf(key));
    job->setBinaryData(password);
    const int generation = s.generation;
    const QByteArray name = key;
    QObject::connect(job, &QKeychain::Job::finished, qApp, [generation, name, password](QKeychain::Job* done) {
        TStore& s = store();
        if (generation != s.generation || !s.settings) return;
        if (done->error() == QKeychain::NoError) {
            if (!GetOption(*s.settings, name.constData()).isEmpty()) {
                SetOption(*s.settings, name.constData(), QByteArray());
                if (s.saveSettings) s.saveSettings();
            }
            return;
        }
        // The store refused: the password must not be lost, so it goes back to config.dat.
        LogMessage(u"The secret store did not keep %1: %2"_s.arg(QString::fromLatin1(name), done->errorString()));
        s.passwords.remove(name);
        SetOption(*s.settings, name.constData(), EncipherText(password, FixedCipherKey()));
        if (s.saveSettings) s.saveSettings();
    });
    job->start();
}

} // namespace

void Start(const QString& dataFolder, TStringList* settings, std::function<bool()> saveSettings,
           std::function<void()> done, int answerLimit)
{
    Reset();
    TStore& s = store();
    s.dataFolder = dataFolder;
    s.settings = settings;
    s.saveSettings = std::move(saveSettings);
    s.done = std::move(done);
    s.state = TState::Waiting;
    const int generation = s.generation;
    s.limit = new QTimer(qApp);
    s.limit->setSingleShot(true);
    QObject::connect(s.limit, &QTimer::timeout, qApp, [generation] {
        if (generation != store().generation) return;
        LogMessage(u"The secret store did not answer; passwords stay in config.dat"_s);
        finish(TState::Absent);
    });
    s.limit->start(answerLimit);
    s.pending = int(std::size(kKeys));
    for (const char* key : kKeys) {
        auto* job = new QKeychain::ReadPasswordJob(kService);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(accountOf(key));
        const QByteArray name = key;
        QObject::connect(job, &QKeychain::Job::finished, qApp, [generation, name](QKeychain::Job* answered) {
            TStore& s = store();
            if (generation != s.generation || s.state != TState::Waiting) return;
            const QKeychain::Error error = answered->error();
            if (error == QKeychain::NoError)
                s.passwords.insert(name, static_cast<QKeychain::ReadPasswordJob*>(answered)->binaryData());
            else if (error != QKeychain::EntryNotFound)
                s.failed = true;
            if (--s.pending > 0) return;
            if (s.failed) {
                LogMessage(u"No secret store: "_s + answered->errorString());
                finish(TState::Absent);
                return;
            }
            moveOutOfSettings();
            finish(TState::InUse);
        });
        job->start();
    }
}

TState State()
{
    return store().state;
}

bool PasswordsInSecretStore()
{
    return store().state == TState::InUse;
}

QByteArray Password(const TStringList& settings, const char* key)
{
    const TStore& s = store();
    if (s.state == TState::InUse) {
        const auto found = s.passwords.constFind(QByteArray(key));
        if (found != s.passwords.constEnd()) return *found;
    }
    return DecipherText(GetOption(settings, key), FixedCipherKey());
}

void SetPassword(TStringList& settings, const char* key, const QByteArray& password)
{
    TStore& s = store();
    if (s.state != TState::InUse) {
        SetOption(settings, key, EncipherText(password, FixedCipherKey()));
        return;
    }
    SetOption(settings, key, QByteArray());
    if (password.isEmpty()) {
        s.passwords.remove(key);
        auto* job = new QKeychain::DeletePasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(accountOf(key));
        job->start();
        return;
    }
    writeToStore(key, password);
}

void Reset()
{
    TStore& s = store();
    ++s.generation;
    if (s.limit) s.limit->deleteLater();
    s.state = TState::NotAsked;
    s.passwords.clear();
    s.pending = 0;
    s.failed = false;
    s.settings = nullptr;
    s.saveSettings = {};
    s.done = {};
}

} // namespace SecretStore
