#include "platform/platformSingleInstance.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The slot is shared between processes, so its length byte must be a true lock-free atomic.
static_assert(std::atomic_ref<unsigned char>::is_always_lock_free);

std::atomic_ref<unsigned char> lengthByte(unsigned char* data)
{
    return std::atomic_ref<unsigned char>(data[0]);
}

QString filePath(const QString& name, const QString& extension)
{
    const QString folder = SingleInstance::runtimeFolder();
    return folder.isEmpty() ? QString() : folder + name + extension;
}

} // namespace

namespace SingleInstance {

QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        const QString folder = QDir::cleanPath(runtime);
        return folder.endsWith(u'/') ? folder : folder + u'/';
    }
    // The temporary folder is shared by all users: the private folder must be a real folder of
    // ours that nobody else can write into.
    const QString folder = QDir::cleanPath(QDir::tempPath()) + u"/pelora-"_s + QString::number(geteuid());
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return {};
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return folder + u'/';
}

QByteArray sharedMemoryName(const QString& name)
{
    return QFile::encodeName(u"/"_s + name + u'.' + QString::number(geteuid()));
}

TNamedLock::TNamedLock(const QString& name) : mPath(filePath(name, u".lock"_s)) {}

TNamedLock::TNamedLock(const QString& name, const QString& folder)
    : mPath(QDir::cleanPath(folder) + u'/' + name + u".lock"_s)
{
}

TNamedLock::~TNamedLock()
{
    release();
}

TNamedLock::TResult TNamedLock::tryTake()
{
    if (mFd >= 0)
        return TResult::Taken;
    mError = 0;
    if (mPath.isEmpty()) {
        mError = ENOENT;
        return TResult::Failed;
    }
    // The file stays after use; removing a lock file while others may open it would let two
    // processes lock two different files of the same name.
    const int fd = ::open(QFile::encodeName(mPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        mError = errno;
        return TResult::Failed;
    }
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool held = errno == EWOULDBLOCK;
        mError = errno;
        ::close(fd);
        return held ? TResult::HeldElsewhere : TResult::Failed;
    }
    mFd = fd;
    return TResult::Taken;
}

bool TNamedLock::setContent(const QByteArray& content)
{
    if (mFd < 0)
        return false;
    if (::ftruncate(mFd, 0) != 0)
        return false;
    return ::pwrite(mFd, content.constData(), size_t(content.size()), 0) == content.size();
}

QByteArray TNamedLock::content() const
{
    if (mPath.isEmpty())
        return {};
    const int fd = ::open(QFile::encodeName(mPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    QByteArray text(4096, '\0');
    const ssize_t got = ::pread(fd, text.data(), size_t(text.size()), 0);
    ::close(fd);
    text.resize(got > 0 ? got : 0);
    return text;
}

void TNamedLock::release()
{
    if (mFd >= 0) {
        ::close(mFd); // drops the flock
        mFd = -1;
    }
}

TSharedSlot::TSharedSlot(const QString& name) : mSystemName(sharedMemoryName(name)) {}

TSharedSlot::~TSharedSlot()
{
    close();
}

bool TSharedSlot::map(int fd)
{
    // Refuse an object another user created under our name; and never map past its end.
    struct stat info {};
    const bool usable = ::fstat(fd, &info) == 0 && info.st_uid == geteuid() && info.st_size >= kSize;
    void* data = usable ? ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    ::close(fd);
    if (data == MAP_FAILED)
        return false;
    mData = static_cast<unsigned char*>(data);
    return true;
}

bool TSharedSlot::create()
{
    close();
    // An object a crashed owner left is taken over; it is ours only when its owner is us.
    const int fd = ::shm_open(mSystemName.constData(), O_RDWR | O_CREAT, 0600);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != geteuid() || ::fchmod(fd, 0600) != 0
        || ::ftruncate(fd, kSize) != 0) {
        ::close(fd);
        return false;
    }
    mDevice = info.st_dev;
    mInode = info.st_ino;
    if (!map(fd))
        return false;
    mOwner = true;
    // Whatever a crashed owner left is not a message for this one.
    lengthByte(mData).store(0, std::memory_order_release);
    return true;
}

bool TSharedSlot::open()
{
    close();
    const int fd = ::shm_open(mSystemName.constData(), O_RDWR, 0);
    return fd >= 0 && map(fd);
}

void TSharedSlot::close()
{
    if (mOwner) {
        // Another instance may have taken the name over since; its slot is not ours to remove.
        // While this one is still mapped, no other object can have its inode.
        const int fd = ::shm_open(mSystemName.constData(), O_RDONLY, 0);
        if (fd >= 0) {
            struct stat info {};
            const bool ours = ::fstat(fd, &info) == 0 && info.st_dev == mDevice && info.st_ino == mInode;
            ::close(fd);
            if (ours)
                ::shm_unlink(mSystemName.constData());
        }
        mOwner = false;
    }
    if (mData) {
        ::munmap(mData, kSize);
        mData = nullptr;
    }
}

bool TSharedSlot::isFree() const
{
    return !mData || lengthByte(mData).load(std::memory_order_acquire) == 0;
}

void TSharedSlot::write(const QByteArray& message)
{
    if (!mData)
        return;
    const auto length = static_cast<unsigned char>(qMin<qsizetype>(message.size(), kMaxMessage));
    std::memcpy(mData + 1, message.constData(), length);
    lengthByte(mData).store(length, std::memory_order_release);
}

QByteArray TSharedSlot::take()
{
    if (!mData)
        return {};
    const unsigned char length = lengthByte(mData).load(std::memory_order_acquire);
    if (length == 0)
        return {};
    QByteArray message(reinterpret_cast<const char*>(mData + 1), length);
    lengthByte(mData).store(0, std::memory_order_release);
    return message;
}

void TSharedSlot::removeName(const QString& name)
{
    ::shm_unlink(sharedMemoryName(name).constData());
}

TWakeChannel::TWakeChannel(const QString& name) : mPath(filePath(name, u".wake"_s)) {}

TWakeChannel::~TWakeChannel()
{
    if (mFd >= 0)
        ::close(mFd);
}

bool TWakeChannel::listen()
{
    if (mFd >= 0)
        return true;
    if (mPath.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(mPath);
    const int file = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0)
        return false;
    ::close(file); // before the watch exists, so it wakes nobody
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return false;
    if (::inotify_add_watch(fd, native.constData(), IN_CLOSE_WRITE) < 0) {
        ::close(fd);
        return false;
    }
    mFd = fd;
    return true;
}

void TWakeChannel::drain()
{
    if (mFd < 0)
        return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(mFd, buffer, sizeof buffer);
        if (got > 0 || (got < 0 && errno == EINTR))
            continue;
        return; // EAGAIN: nothing left
    }
}

void TWakeChannel::post() const
{
    if (mPath.isEmpty())
        return;
    // Closing a file opened for writing is the event; nothing is written into it.
    const int fd = ::open(QFile::encodeName(mPath).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

} // namespace SingleInstance
