#include "app/unitOneInstance.h"

#include "platform/platformCodePage.h"
#include "platform/platformDateTime.h"
#include "platform/platformSingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <memory>
#include <utility>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using SingleInstance::TNamedLock;
using SingleInstance::TSharedSlot;
using SingleInstance::TWakeChannel;

namespace {

constexpr int kSlotChecks = 101;
constexpr int kSlotCheckPause = 10;    // ms
constexpr int kAutoUpdatePause = 1000; // ms
constexpr int kPollInterval = 50;      // ms, only without wake-ups
constexpr int kDataLockPause = 100;    // ms

const QString kShowMainForm = u"ShowMainForm"_s;
const QString kAutoUpdate = u"/autoupdate"_s;

// What the single instance holds for its whole life. Destroyed at process end: the slot goes
// first, while the lock still keeps later starts from taking over.
struct TInstance {
    std::unique_ptr<TNamedLock> lock;
    std::unique_ptr<TNamedLock> dataLock;
    QString dataFolder; // cleaned; the folder dataLock guards
    std::unique_ptr<TWakeChannel> wake;
    std::unique_ptr<TSharedSlot> slot;

    ~TInstance() { close(); }
    void close()
    {
        slot.reset();
        wake.reset();
        lock.reset();
        dataLock.reset();
        dataFolder.clear();
    }
};

TInstance& instance()
{
    static TInstance single;
    return single;
}

QString dataLockPath(const QString& folder)
{
    return QDir::cleanPath(folder) + u'/' + QString::fromLatin1(kDataFolderLockName) + u".lock"_s;
}

// The runtime lock, with the wait of a start with "/autoupdate".
std::unique_ptr<TNamedLock> takeRuntimeLock(const QStringList& arguments, int autoUpdateWaitLimit,
                                            TNamedLock::TResult& result)
{
    auto lock = std::make_unique<TNamedLock>(InstanceName());
    result = lock->tryTake();
    if (result == TNamedLock::TResult::HeldElsewhere && !arguments.isEmpty() && arguments.first() == kAutoUpdate) {
        // The old instance is on its way out; take its place once it has gone.
        const qint64 start = Clock::TickCount();
        do {
            QThread::msleep(kAutoUpdatePause);
            result = lock->tryTake();
        } while (result == TNamedLock::TResult::HeldElsewhere && Clock::TickCount() - start <= autoUpdateWaitLimit);
    }
    // What an earlier holder named is no slot of this one; later starts wait for the new name.
    if (result == TNamedLock::TResult::Taken)
        lock->setContent({});
    return lock;
}

// The wake-up file is per runtime folder, as the runtime lock is. Builds that wrote no slot
// name into the lock used this name for the slot too.
QString wakeName()
{
    return InstanceName() + u"_Mapping"_s;
}

QString cleanedFolder(const QString& folder)
{
    return folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

// The slot the running instance named in its lock file; empty while it has named none.
QString announcedSlot(const TNamedLock& lock)
{
    const QString named = QString::fromLatin1(lock.content());
    static const QRegularExpression hashed(u"^_Mapping\\.[0-9a-f]{16}$"_s);
    const QString prefix = InstanceName();
    return named.startsWith(prefix) && hashed.match(named.mid(prefix.size())).hasMatch() ? named : QString();
}

// Up to 101 looks at the length byte, 10 ms apart; then the writer goes on regardless.
void waitForFreeSlot(const TSharedSlot& slot)
{
    for (int check = 0; check < kSlotChecks && !slot.isFree(); ++check)
        QThread::msleep(kSlotCheckPause);
}

void handOver(const QStringList& arguments, const TNamedLock& lock)
{
    // The running instance may have taken the lock but not yet named or created its slot.
    std::unique_ptr<TSharedSlot> slot;
    for (int check = 0; check < kSlotChecks && !slot; ++check) {
        if (const QString named = announcedSlot(lock); !named.isEmpty()) {
            slot = std::make_unique<TSharedSlot>(named);
            if (slot->open())
                break;
            slot.reset();
        }
        QThread::msleep(kSlotCheckPause);
    }
    if (!slot) {
        // A running instance of an older build names no slot.
        slot = std::make_unique<TSharedSlot>(wakeName());
        if (!slot->open())
            return;
    }
    const TWakeChannel wake(wakeName());
    QList<QByteArray> messages;
    for (const QString& argument : arguments)
        messages.append(CodePage::ansiFromWide(argument));
    messages.append(CodePage::ansiFromWide(kShowMainForm));
    for (const QByteArray& message : messages) {
        waitForFreeSlot(*slot);
        slot->write(message);
        wake.post();
    }
}

void becomeSingleInstance(std::unique_ptr<TNamedLock> lock, const QString& dataFolder)
{
    TInstance& self = instance();
    self.lock = std::move(lock);
    const QString slotName = InstanceSlotName(dataFolder);
    // Later starts of this session find the slot by this name; they wait until it is there.
    self.lock->setContent(slotName.toLatin1());
    // Listening starts before the slot exists, so no writer can post unheard.
    auto wake = std::make_unique<TWakeChannel>(wakeName());
    if (wake->listen())
        self.wake = std::move(wake);
    auto slot = std::make_unique<TSharedSlot>(slotName);
    if (slot->create())
        self.slot = std::move(slot);
    else
        self.wake.reset(); // without a slot this instance simply receives nothing
}

} // namespace

QString InstanceName()
{
    static const QRegularExpression plainName(u"^[A-Za-z0-9_.-]{1,64}$"_s);
    const QString name = qEnvironmentVariable("PELORA_INSTANCE_NAME");
    if (plainName.match(name).hasMatch() && name != u"."_s && name != u".."_s)
        return name;
    return u"Pelora"_s;
}

QString InstanceSlotName(const QString& dataFolder)
{
    const QByteArray folders =
        QFile::encodeName(SingleInstance::runtimeFolder()) + '\0' + QFile::encodeName(cleanedFolder(dataFolder));
    const QByteArray hash = QCryptographicHash::hash(folders, QCryptographicHash::Sha256).toHex().left(16);
    return InstanceName() + u"_Mapping."_s + QString::fromLatin1(hash);
}

bool InstanceGuard(const QStringList& arguments, int autoUpdateWaitLimit, const QString& dataFolder)
{
    if (instance().lock)
        return true; // already the single instance
    TNamedLock::TResult result;
    std::unique_ptr<TNamedLock> lock = takeRuntimeLock(arguments, autoUpdateWaitLimit, result);
    switch (result) {
    case TNamedLock::TResult::Taken:
        becomeSingleInstance(std::move(lock), dataFolder);
        return true;
    case TNamedLock::TResult::Failed:
        // No lock can be had at all (no private folder): starting unguarded beats a program
        // that silently never starts. GuardStart's data-folder lock still guards the data.
        return true;
    case TNamedLock::TResult::HeldElsewhere:
        break;
    }
    handOver(arguments, *lock);
    return false;
}

TStartGuard GuardStart(const QStringList& arguments, const QString& dataFolder, QString* error,
                       int autoUpdateWaitLimit)
{
    if (instance().lock && instance().dataLock)
        return TStartGuard::Run;
    TNamedLock::TResult result;
    std::unique_ptr<TNamedLock> lock = takeRuntimeLock(arguments, autoUpdateWaitLimit, result);
    if (result == TNamedLock::TResult::HeldElsewhere) {
        handOver(arguments, *lock);
        return TStartGuard::HandedOver;
    }
    // The data folder decides: a Pelora of another session on the same data cannot take a
    // hand-over (its slot and wake-up live elsewhere), so this start ends with a message.
    const bool updating = !arguments.isEmpty() && arguments.first() == kAutoUpdate;
    switch (TakeDataFolderLock(dataFolder, updating ? autoUpdateWaitLimit : 0, error)) {
    case TDataFolderLock::Taken:
        break;
    case TDataFolderLock::HeldElsewhere:
        return TStartGuard::DataFolderInUse;
    case TDataFolderLock::Failed:
        return TStartGuard::DataFolderLockFailed;
    }
    if (result == TNamedLock::TResult::Taken)
        becomeSingleInstance(std::move(lock), dataFolder);
    return TStartGuard::Run;
}

TDataFolderLock TakeDataFolderLock(const QString& folder, int waitLimit, QString* error)
{
    TInstance& self = instance();
    const QString cleaned = QDir::cleanPath(QDir(folder).absolutePath());
    if (self.dataLock && self.dataFolder == cleaned)
        return TDataFolderLock::Taken;
    QDir().mkpath(cleaned);
    auto lock = std::make_unique<TNamedLock>(QString::fromLatin1(kDataFolderLockName), cleaned);
    const qint64 start = Clock::TickCount();
    TNamedLock::TResult result = lock->tryTake();
    while (result == TNamedLock::TResult::HeldElsewhere && Clock::TickCount() - start < waitLimit) {
        QThread::msleep(kDataLockPause);
        result = lock->tryTake();
    }
    switch (result) {
    case TNamedLock::TResult::Taken:
        self.dataLock = std::move(lock);
        self.dataFolder = cleaned;
        return TDataFolderLock::Taken;
    case TNamedLock::TResult::HeldElsewhere:
        return TDataFolderLock::HeldElsewhere;
    case TNamedLock::TResult::Failed:
        break;
    }
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(lock->error()));
    return TDataFolderLock::Failed;
}

bool IsPeloraRunningOn(const QString& folder)
{
    const TInstance& self = instance();
    if (self.dataLock && self.dataFolder == QDir::cleanPath(QDir(folder).absolutePath()))
        return false; // this process is the one that holds it
    const int fd = ::open(QFile::encodeName(dataLockPath(folder)).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // drops the probe's own shared lock
    return held;
}

bool IsDataFolder(const QString& folder)
{
    return QFile::exists(dataLockPath(folder));
}

void ReleaseDataFolderLock()
{
    instance().dataLock.reset();
    instance().dataFolder.clear();
}

QString TakeInstanceMessage()
{
    TSharedSlot* slot = instance().slot.get();
    return slot ? CodePage::wideFromAnsi(slot->take()) : QString();
}

void CloseInstance()
{
    instance().close();
}

TInstanceMessages::TInstanceMessages(QObject* parent) : QObject(parent)
{
    const TInstance& self = instance();
    if (!self.slot)
        return;
    if (self.wake) {
        // Wake-ups that came before this object existed are still pending on the descriptor.
        mNotifier = new QSocketNotifier(self.wake->descriptor(), QSocketNotifier::Read, this);
        connect(mNotifier, &QSocketNotifier::activated, this, &TInstanceMessages::onWake);
    } else {
        mPoll = new QTimer(this);
        mPoll->setInterval(kPollInterval);
        connect(mPoll, &QTimer::timeout, this, &TInstanceMessages::check);
        mPoll->start();
    }
}

void TInstanceMessages::onWake()
{
    // Drain first: a post that follows the message read below then stays pending.
    if (TWakeChannel* wake = instance().wake.get())
        wake->drain();
    check();
}

void TInstanceMessages::check()
{
    const QString message = TakeInstanceMessage();
    if (message.isEmpty())
        return;
    if (message == kShowMainForm) {
        const QStringList arguments = std::exchange(mArguments, {});
        emit showMainFormRequested(arguments);
        return;
    }
    mArguments.append(message);
    emit argumentReceived(message);
}
