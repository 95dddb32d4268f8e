#include "app/unitSecretStore.h"

#include "app/unitOptions.h"
#include "infra/unitCrypt.h"
#include "infra/unitLog.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace SecretStore {

namespace {

const QString kService = u"Pelora"_s;
const char* const kKeys[] = {SettingKeys::SmtpPass, SettingKeys::ProxyPass, SettingKeys::SyncPass};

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
    int writing = 0;    // writes the store has not answered yet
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

// When each copy of a password was set (ms since 1970 UTC): "SMTPPassTime" for the one in
// config.dat, "SMTPPassStoreTime" for the one in the store. 0 when unknown (older builds).
QByteArray settingTimeKey(const QByteArray& key)
{
    return key + "Time";
}

QByteArray storeTimeKey(const QByteArray& key)
{
    return key + "StoreTime";
}

qint64 timeOf(const TStringList& settings, const QByteArray& key)
{
    return GetOption(settings, key.constData()).toLongLong();
}

void setTime(TStringList& settings, const QByteArray& key, qint64 time)
{
    SetOption(settings, key.constData(), time > 0 ? QByteArray::number(time) : QByteArray());
}

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

void save()
{
    if (store().saveSettings) store().saveSettings();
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

void writeToStore(const char* key, const QByteArray& password, qint64 setAt);

void deleteFromStore(const char* key)
{
    store().passwords.remove(key);
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setAutoDelete(true);
    job->setKey(accountOf(key));
    job->start();
}

// A password in config.dat was set while the store did not answer (or refused it); the newer
// of it and the store's own wins, and ends up in the store alone.
void moveOutOfSettings()
{
    TStore& s = store();
    if (!s.settings) return;
    for (const char* key : kKeys) {
        const QByteArray stored = GetOption(*s.settings, key);
        const qint64 setAt = timeOf(*s.settings, settingTimeKey(key));
        if (stored.isEmpty() && setAt == 0) continue;
        // A copy in config.dat without a time comes from a build that kept no times; it can
        // only have been set after the store's, which took it out of config.dat when it moved.
        const bool settingsNewer =
            !s.passwords.contains(key) || setAt == 0 || setAt >= timeOf(*s.settings, storeTimeKey(key));
        const QByteArray password = DecipherText(stored, FixedCipherKey());
        if (settingsNewer && !password.isEmpty()) {
            writeToStore(key, password, setAt > 0 ? setAt : now());
            continue;
        }
        if (settingsNewer && stored.isEmpty()) {
            // Cleared while the store was away.
            if (s.passwords.contains(key)) deleteFromStore(key);
            setTime(*s.settings, storeTimeKey(key), 0);
        } else if (!settingsNewer) {
            LogMessage(u"The secret store holds a newer %1 than config.dat; the older one is dropped"_s.arg(
                QString::fromLatin1(key)));
        }
        SetOption(*s.settings, key, QByteArray());
        setTime(*s.settings, settingTimeKey(key), 0);
        save();
    }
}

void writeToStore(const char* key, const QByteArray& password, qint64 setAt)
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
    ++s.writing;
    QObject::connect(job, &QKeychain::Job::finished, qApp, [generation, name, password, setAt](QKeychain::Job* done) {
        TStore& s = store();
        if (generation != s.generation || !s.settings) return;
        --s.writing;
        if (done->error() == QKeychain::NoError) {
            // A newer password set since then in config.dat stays there.
            if (timeOf(*s.settings, settingTimeKey(name)) <= setAt) {
                SetOption(*s.settings, name.constData(), QByteArray());
                setTime(*s.settings, settingTimeKey(name), 0);
            }
            setTime(*s.settings, storeTimeKey(name), setAt);
            save();
            return;
        }
        // The store refused: the password must not be lost, so it goes back to config.dat.
        LogMessage(u"The secret store did not keep %1: %2"_s.arg(QString::fromLatin1(name), done->errorString()));
        if (s.passwords.value(name) == password) s.passwords.remove(name);
        if (timeOf(*s.settings, settingTimeKey(name)) <= setAt) {
            SetOption(*s.settings, name.constData(), EncipherText(password, FixedCipherKey()));
            setTime(*s.settings, settingTimeKey(name), setAt);
        }
        save();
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

bool Writing()
{
    return store().writing > 0;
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
    // Only a change is a new password: the preferences write every value back on "OK", and an
    // unchanged one must not look newer than the store's.
    if (password == Password(settings, key)) return;
    TStore& s = store();
    const qint64 setAt = now();
    if (s.state != TState::InUse) {
        SetOption(settings, key, EncipherText(password, FixedCipherKey()));
        setTime(settings, settingTimeKey(key), setAt);
        return;
    }
    SetOption(settings, key, QByteArray());
    setTime(settings, settingTimeKey(key), 0);
    if (password.isEmpty()) {
        deleteFromStore(key);
        setTime(settings, storeTimeKey(key), 0);
        return;
    }
    writeToStore(key, password, setAt);
}

void Reset()
{
    TStore& s = store();
    ++s.generation;
    if (s.limit) s.limit->deleteLater();
    s.state = TState::NotAsked;
    s.passwords.clear();
    s.pending = 0;
    s.writing = 0;
    s.failed = false;
    s.settings = nullptr;
    s.saveSettings = {};
    s.done = {};
}

} // namespace SecretStore
