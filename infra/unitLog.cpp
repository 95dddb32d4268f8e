/*
 * Keeps the default log and the named logs in one never-freed state object and turns each text
 * into a stamped line appended through AppendToLogFile. LogMessage hands texts to the installed
 * writer, usually WriteDefaultLog, under a recursive lock. Each SetDefaultLog copies the default
 * log's place into a fixed-size TSignalTarget and publishes it through an atomic pointer, and each
 * line refreshes a clock offset, so WriteDefaultLogFromSignal can build path, stamp and line with
 * no lock, allocation or Qt call. flock on the file itself serialises appends and trims of one
 * log, also across processes.
 */
#include "infra/unitLog.h"

#include "infra/unitStrUtils.h"
#include "platform/platformCodePage.h"
#include "platform/platformFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutexLocker>
#include <QRecursiveMutex>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kOpenAttempts = 10;
constexpr long kOpenPauseNs = 10L * 1000 * 1000;
// 200 tries 5 ms apart: a lock held for about a second is given up on.
constexpr int kLockAttempts = 200;
constexpr long kLockPauseNs = 5L * 1000 * 1000;
std::atomic<unsigned> gTrimCounter{0};

// What the signal-handler path needs of the default log, prepared in advance so that the
// handler neither locks nor allocates. Never freed once published: a handler may be reading it.
struct TSignalTarget {
    char Stem[4096] = {};     // folder + file name, in the file system's encoding
    char Extension[256] = {};
    char UserPart[256] = {};  // in the ANSI code page
    bool Daily = false;
    bool WithUser = false;
};

struct TLogState {
    TLogState()
    {
        // The same start value ResetLog restores.
        Default.WithUser = true;
        ProgramFolder = Folders::executableFolder();
        UserPart = userPart();
    }

    static QString userPart()
    {
        QString name = qEnvironmentVariable("USER");
        if (name.isEmpty()) {
            // sysconf may answer -1 when there is no limit; the buffer then falls back to 16384
            // bytes.
            long size = sysconf(_SC_GETPW_R_SIZE_MAX);
            std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
            passwd entry{};
            passwd* found = nullptr;
            if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
                name = QFile::decodeName(found->pw_name);
        }
        return name.isEmpty() ? QString() : u'(' + name + u") "_s;
    }

    TLogItem Default;
    QMutex NamedLock;
    QList<std::shared_ptr<TLogItem>> Named;
    QString ProgramFolder;
    QString UserPart;
    QRecursiveMutex ExceptionsLock; // serialises LogMessage with the fault reports
    QMutex TargetsLock;
    // Every target ever published stays here, so a pointer a handler loaded before a later publish
    // or reset still points at live memory.
    std::vector<std::unique_ptr<TSignalTarget>> Targets;
};

// Never destroyed: a worker thread may still log while the process exits.
TLogState& state()
{
    static TLogState* instance = new TLogState;
    return *instance;
}

std::atomic<TLogWriter> gWriter{nullptr};
std::atomic<bool> gFinalizing{false};
std::atomic<const TSignalTarget*> gSignalTarget{nullptr};
// Lets the signal path rebuild local wall-clock time from the real-time clock alone.
std::atomic<long long> gClockOffsetMs{0}; // local clock minus real time, as of the last line
std::atomic<TLogFileOpener> gOpener{nullptr};

struct TStampFields {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// Writes the last two decimal digits, with a leading zero: 5 gives "05", 2024 gives "24".
char* putTwo(char* out, int value)
{
    *out++ = static_cast<char>('0' + value / 10 % 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

// "dd-mm-yyyy"; nothing outside the years 1 to 9999.
int formatDate(char* out, const TStampFields& f)
{
    if (f.Year < 1 || f.Year > 9999)
        return 0;
    char* p = putTwo(out, f.Day);
    *p++ = '-';
    p = putTwo(p, f.Month);
    *p++ = '-';
    // The year is written as two pairs, 2024 as "20" then "24", so years below 1000 get leading
    // zeros.
    p = putTwo(p, f.Year / 100);
    p = putTwo(p, f.Year % 100);
    return static_cast<int>(p - out);
}

// "dd-mm-yyyy hh:nn:ss" or "hh:nn:ss"; nothing when the date is out of range.
int formatStamp(char* out, const TStampFields& f, bool daily)
{
    char* p = out;
    if (!daily) {
        const int length = formatDate(p, f);
        if (length == 0)
            return 0;
        p += length;
        *p++ = ' ';
    } else if (f.Year < 1 || f.Year > 9999) {
        return 0;
    }
    p = putTwo(p, f.Hour);
    *p++ = ':';
    p = putTwo(p, f.Minute);
    *p++ = ':';
    p = putTwo(p, f.Second);
    return static_cast<int>(p - out);
}

bool fieldsOf(TDateTime time, TStampFields& f)
{
    // 0001-01-01 to 9999-12-31.
    if (!std::isfinite(time) || time < -693593.0 || time >= 2958466.0)
        return false;
    int msec = 0;
    DateTime::DecodeDate(time, f.Year, f.Month, f.Day);
    DateTime::DecodeTime(time, f.Hour, f.Minute, f.Second, msec);
    return true;
}

// Days since 1970-01-01 to a calendar date, without any library call.
void civilFromDays(long long days, int& year, int& month, int& day)
{
    // The shift makes years start in March, so the leap day falls at a year's end; era counts
    // 400-year cycles, and the conditional floors division for days before 1970. Traced for days
    // 0: era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306, mp 10, giving day 1, month 1, year
    // 369 + 1600 + 1 = 1970.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

long long realTimeMs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void refreshClockOffset(TDateTime now)
{
    if (!std::isfinite(now) || std::fabs(now) > 1e7)
        return;
    // Before 1899-12-30 the fraction still counts forward from the day's start.
    const double day = std::trunc(now);
    // Local milliseconds since the Unix-epoch day; minus real time this leaves the zone and
    // daylight offset, e.g. 3600000 for a clock one hour ahead.
    const long long localMs = std::llround((day - DateTime::kUnixEpochDay) * DateTime::kMSecsPerDay +
                                           std::fabs(now - day) * DateTime::kMSecsPerDay);
    gClockOffsetMs.store(localMs - realTimeMs());
}

QString dateText(TDateTime time)
{
    TStampFields f;
    char buffer[16];
    const int length = fieldsOf(time, f) ? formatDate(buffer, f) : 0;
    return QString::fromLatin1(buffer, length);
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The extension of a path's name, with its dot; empty when the name has no dot.
QString extensionOf(const QString& path)
{
    // "app.tar.gz" gives ".gz" and stem "app.tar"; "README" gives no extension; ".hidden" is all
    // extension with an empty stem.
    const QString name = nameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString stemOf(const QString& path)
{
    const QString name = nameOf(path);
    return name.left(name.size() - extensionOf(path).size());
}

// The folder when it exists or can be created, else the program folder.
QString placeFolder(const QString& folder, const QString& programFolder)
{
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return WithTrailingBackslash(programFolder);
    return WithTrailingBackslash(folder);
}

QString fileOf(const TLogItem& item, TDateTime now)
{
    if (!item.Daily)
        return item.Folder + item.FileName + item.Extension;
    // A daily file carries the date of the line in brackets, as "app(dd-mm-yyyy).log", so a new
    // file starts at midnight.
    return item.Folder + item.FileName + u'(' + dateText(now) + u')' + item.Extension;
}

bool copyInto(char* out, size_t capacity, const QByteArray& bytes)
{
    // One byte is kept for the terminator: a 256-byte field takes at most 255 bytes.
    if (static_cast<size_t>(bytes.size()) >= capacity)
        return false;
    memcpy(out, bytes.constData(), static_cast<size_t>(bytes.size()));
    out[bytes.size()] = '\0';
    return true;
}

// Called with the default item locked.
void publishSignalTarget(const TLogItem& item)
{
    auto target = std::make_unique<TSignalTarget>();
    // When any part is too long, null is published and signal-path lines are dropped, rather than
    // written to a cut-down path.
    const bool fits = copyInto(target->Stem, sizeof target->Stem, QFile::encodeName(item.Folder + item.FileName)) &&
                      copyInto(target->Extension, sizeof target->Extension, QFile::encodeName(item.Extension)) &&
                      copyInto(target->UserPart, sizeof target->UserPart, CodePage::ansiFromWide(state().UserPart));
    target->Daily = item.Daily;
    target->WithUser = item.WithUser;
    TLogState& s = state();
    // Taken inside Default.Lock, so the lock order is Default.Lock, then TargetsLock.
    QMutexLocker lock(&s.TargetsLock);
    gSignalTarget.store(fits ? target.get() : nullptr);
    s.Targets.push_back(std::move(target));
}

// Called with the item locked.
void appendLine(const TLogItem& item, const QString& text)
{
    const TDateTime now = Clock::Now();
    refreshClockOffset(now);
    QString line = LogTimeStamp(now, item.Daily);
    if (item.WithUser)
        line += state().UserPart;
    line += text;
    // Lines end in CR LF and are stored in the ANSI code page, not UTF-8.
    line += u"\r\n"_s;
    const QByteArray bytes = CodePage::ansiFromWide(line);
    const QByteArray path = QFile::encodeName(fileOf(item, now));
    // Whether the append succeeded is not passed on; the line is simply lost.
    AppendToLogFile(path.constData(), bytes.constData(), bytes.size());
}

std::shared_ptr<TLogItem> findNamed(const QString& key)
{
    TLogState& s = state();
    QMutexLocker lock(&s.NamedLock);
    for (const std::shared_ptr<TLogItem>& item : s.Named) {
        if (item->Name == key)
            return item;
    }
    return nullptr;
}

bool defaultConfigured()
{
    TLogState& s = state();
    QMutexLocker lock(&s.Default.Lock);
    return s.Default.Configured;
}

int openForAppend(const char* path)
{
    // O_APPEND puts every write at the file's current end even when other processes append too;
    // O_CLOEXEC keeps the descriptor out of child processes.
    return open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

void pause(long nanoseconds)
{
    timespec left{0, nanoseconds};
    // nanosleep leaves the remaining time in left, so an interrupted pause resumes for only what
    // is left.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void pauseBeforeRetry()
{
    pause(kOpenPauseNs);
}

// The log file's own lock, shared by every process that writes or trims the log. Bounded: a
// handler that interrupted its own thread's write must not wait for itself.
bool lockLogFile(int fd)
{
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        // Any other error ends at once; the callers then treat the file as not locked.
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        pause(kLockPauseNs);
    }
    return false;
}

// Whether path still names the file fd is open on (a trim replaces the file under the name).
bool namesSameFile(const char* path, int fd)
{
    struct stat named {};
    struct stat held {};
    return stat(path, &named) == 0 && fstat(fd, &held) == 0 && named.st_ino == held.st_ino &&
           named.st_dev == held.st_dev;
}

bool writeAll(int fd, const char* bytes, qint64 count)
{
    while (count > 0) {
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t written = write(fd, bytes, static_cast<size_t>(count));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

char* append(char* out, const char* end, const char* text)
{
    // Copies until the text ends or out reaches end and writes no terminator; the caller adds it.
    while (*text && out < end)
        *out++ = *text++;
    return out;
}

} // namespace

void LogMessage(const QString& text)
{
    TLogState& s = state();
    // Being recursive, the lock lets a writer that itself calls LogMessage on this thread go on
    // without deadlock.
    QMutexLocker lock(&s.ExceptionsLock);
    const TLogWriter writer = gWriter.load();
    if (!writer)
        return;
    try {
        writer(text);
    } catch (...) {
        // A line that cannot be written is lost; the caller goes on.
    }
}

void SetLogWriter(TLogWriter writer)
{
    TLogState& s = state();
    // Taking the same lock means a writer is never replaced while a LogMessage is still inside the
    // old one.
    QMutexLocker lock(&s.ExceptionsLock);
    gWriter.store(writer);
}

TLogWriter CurrentLogWriter()
{
    return gWriter.load();
}

void ConfigureDefaultLog(const QString& path)
{
    SetDefaultLog(path, false, true);
    SetLogWriter(&WriteDefaultLog);
}

void SetDefaultLog(const QString& path, bool daily, bool withUser)
{
    TLogState& s = state();
    QMutexLocker lock(&s.Default.Lock);
    QString folder = folderOf(path);
    if (folder.isEmpty())
        folder = s.Default.Folder;
    if (folder.isEmpty())
        folder = s.ProgramFolder;
    s.Default.Folder = placeFolder(folder, s.ProgramFolder);
    s.Default.FileName = stemOf(path);
    s.Default.Extension = extensionOf(path);
    s.Default.Daily = daily;
    s.Default.WithUser = withUser;
    s.Default.Configured = true;
    // Gives the signal path a usable offset before any line has been written.
    refreshClockOffset(Clock::Now());
    if (!gFinalizing.load())
        publishSignalTarget(s.Default);
}

void SetNamedLog(const QString& name, bool daily, bool withUser, const QString& path)
{
    // SetNamedLog("trace.log", false, true) with no path yields key "trace", the program folder,
    // file name "trace" and extension ".log".
    const QString key = stemOf(name);
    if (key.isEmpty())
        return;
    TLogState& s = state();
    std::shared_ptr<TLogItem> item = findNamed(key);
    const bool created = !item;
    if (created) {
        item = std::make_shared<TLogItem>();
        item->Name = key;
    }
    {
        // A newly created item is not yet in the list, so nothing else can reach it until it is
        // fully set.
        QMutexLocker lock(&item->Lock);
        QString folder = folderOf(path);
        if (folder.isEmpty())
            folder = item->Folder;
        if (folder.isEmpty())
            folder = s.ProgramFolder;
        item->Folder = placeFolder(folder, s.ProgramFolder);
        QString fileName = stemOf(path);
        if (fileName.isEmpty())
            fileName = item->FileName;
        item->FileName = fileName.isEmpty() ? key : fileName;
        QString extension = extensionOf(path);
        if (extension.isEmpty())
            extension = item->Extension;
        item->Extension = extension.isEmpty() ? extensionOf(name) : extension;
        item->Daily = daily;
        item->WithUser = withUser;
        item->Configured = true;
    }
    if (created) {
        QMutexLocker lock(&s.NamedLock);
        // Another thread may have added the same key meanwhile; the first one stays.
        for (const std::shared_ptr<TLogItem>& other : s.Named) {
            if (other->Name == key)
                return;
        }
        s.Named.append(item);
    }
}

void WriteDefaultLog(const QString& text)
{
    if (gFinalizing.load())
        return;
    try {
        TLogState& s = state();
        QMutexLocker lock(&s.Default.Lock);
        if (s.Default.Configured)
            appendLine(s.Default, text);
    } catch (...) {
        // The log never takes the program down.
    }
}

void WriteNamedLog(const QString& name, const QString& text)
{
    if (gFinalizing.load())
        return;
    try {
        // The lookup comes first, so a name never set up is dropped even while the default log is
        // configured.
        const std::shared_ptr<TLogItem> item = findNamed(stemOf(name));
        if (!item)
            return;
        if (defaultConfigured()) {
            WriteDefaultLog(text);
            return;
        }
        QMutexLocker lock(&item->Lock);
        if (item->Configured)
            appendLine(*item, text);
    } catch (...) {
        // As above.
    }
}

QString DefaultLogFile()
{
    TLogState& s = state();
    QMutexLocker lock(&s.Default.Lock);
    return s.Default.Configured ? fileOf(s.Default, Clock::Now()) : QString();
}

QString NamedLogFile(const QString& name)
{
    const std::shared_ptr<TLogItem> item = findNamed(stemOf(name));
    if (!item)
        return {};
    QMutexLocker lock(&item->Lock);
    return item->Configured ? fileOf(*item, Clock::Now()) : QString();
}

void FinalizeLog()
{
    // Set before the list is cleared, so writers that start now return at once; the default log
    // keeps its place, and DefaultLogFile still answers.
    gFinalizing.store(true);
    gSignalTarget.store(nullptr);
    TLogState& s = state();
    QMutexLocker lock(&s.NamedLock);
    s.Named.clear();
}

void ResetLog()
{
    TLogState& s = state();
    SetLogWriter(nullptr);
    {
        QMutexLocker lock(&s.Default.Lock);
        s.Default.Folder.clear();
        s.Default.FileName.clear();
        s.Default.Extension.clear();
        s.Default.Daily = false;
        s.Default.WithUser = true;
        s.Default.Configured = false;
        gSignalTarget.store(nullptr);
    }
    {
        QMutexLocker lock(&s.NamedLock);
        s.Named.clear();
    }
    // Cleared last, so writes stay off until the reset is complete.
    gFinalizing.store(false);
}

QString LogUserPart()
{
    return state().UserPart;
}

QString LogTimeStamp(TDateTime time, bool daily)
{
    TStampFields f;
    char buffer[32];
    const int length = fieldsOf(time, f) ? formatStamp(buffer, f, daily) : 0;
    return QString::fromLatin1(buffer, length);
}

bool AppendToLogFile(const char* path, const char* bytes, qint64 count)
{
    const TLogFileOpener opener = gOpener.load();
    int fd = -1;
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
        fd = opener ? opener(path) : openForAppend(path);
        if (fd >= 0) {
            // A trim that held the lock may have put a shorter file under the name meanwhile;
            // a line written into the old one would be lost.
            if (!lockLogFile(fd) || namesSameFile(path, fd))
                break;
            close(fd);
            fd = -1;
            continue;
        }
        if (attempt < kOpenAttempts)
            pauseBeforeRetry();
    }
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes, count);
    close(fd); // drops the lock
    return written;
}

bool TrimLogFile(const QString& path, qint64 byteLimit, QByteArray& tail)
{
    // The file is opened read-only: flock does not need write access, and the old file's content
    // is never changed.
    tail.clear();
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    // Another trim may have put a new file under the name while this one waited for the lock:
    // cutting the old file would drop what was appended to the new one.
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
        fd = open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        if (lockLogFile(fd) && namesSameFile(native.constData(), fd))
            break;
        close(fd);
        fd = -1;
    }
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    const qint64 size = ok ? info.st_size : 0;
    // A negative limit counts as 0, so the file is replaced by an empty one; a file no larger than
    // the limit is only read.
    const qint64 count = qMin<qint64>(size, qMax<qint64>(byteLimit, 0));
    if (ok) {
        tail.resize(count);
        qint64 done = 0;
        while (ok && done < count) {
            // The read starts size - count bytes in; a read of 0 bytes before count is reached
            // counts as a failure.
            const ssize_t got = pread(fd, tail.data() + done, static_cast<size_t>(count - done), size - count + done);
            if (got < 0 && errno == EINTR)
                continue;
            ok = got > 0;
            if (ok)
                done += got;
        }
        if (!ok)
            tail.clear();
    }
    if (ok && size > count) {
        // The shorter file is written beside the log and renamed over it while the lock is
        // held; appenders waiting for the lock then find the new file under the name.
        const QString folder = QFileInfo(path).absolutePath();
        // The hidden temporary file sits in the log's folder, so rename stays within one file
        // system and replaces the log in one step; process id and counter keep names apart across
        // processes and calls.
        const QByteArray temp = QFile::encodeName(folder + u"/."_s + QFileInfo(path).fileName() + u".tmp-"_s +
                                                  QString::number(getpid()) + u'-' +
                                                  QString::number(gTrimCounter++));
        // O_EXCL refuses a file already there, and the file is written and synced before the
        // rename.
        const int out = open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ok = out >= 0 && writeAll(out, tail.constData(), tail.size()) && fsync(out) == 0;
        if (out >= 0)
            close(out);
        ok = ok && rename(temp.constData(), native.constData()) == 0;
        if (!ok)
            unlink(temp.constData());
    }
    close(fd); // drops the lock
    return ok;
}

void WriteDefaultLogFromSignal(const char* text)
{
    const TSignalTarget* target = gSignalTarget.load();
    if (!target || gFinalizing.load())
        return;
    const long long localMs = realTimeMs() + gClockOffsetMs.load();
    // Both steps floor rather than truncate: localMs -1500 gives seconds -2, so times before 1970
    // land on the right day and second.
    long long seconds = localMs / 1000 - (localMs % 1000 < 0 ? 1 : 0);
    long long days = seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0);
    const long long secondOfDay = seconds - days * 86400;
    TStampFields f;
    civilFromDays(days, f.Year, f.Month, f.Day);
    f.Hour = static_cast<int>(secondOfDay / 3600);
    f.Minute = static_cast<int>(secondOfDay / 60 % 60);
    f.Second = static_cast<int>(secondOfDay % 60);

    // Room for the stem, the extension and "(dd-mm-yyyy)"; pathEnd keeps the last byte for the
    // terminator.
    char path[sizeof target->Stem + sizeof target->Extension + 16];
    char* p = path;
    const char* pathEnd = path + sizeof path - 1;
    p = append(p, pathEnd, target->Stem);
    if (target->Daily) {
        char date[16];
        // An out-of-range year leaves the date, and the stamp below, empty.
        date[formatDate(date, f)] = '\0';
        p = append(p, pathEnd, "(");
        p = append(p, pathEnd, date);
        p = append(p, pathEnd, ")");
    }
    p = append(p, pathEnd, target->Extension);
    *p = '\0';

    char line[1024];
    char* q = line;
    // Text longer than the buffer is cut, but the line always ends in CR LF.
    const char* lineEnd = line + sizeof line - 2; // room for CR LF
    char stamp[32];
    stamp[formatStamp(stamp, f, target->Daily)] = '\0';
    q = append(q, lineEnd, stamp);
    if (target->WithUser)
        q = append(q, lineEnd, target->UserPart);
    q = append(q, lineEnd, text);
    *q++ = '\r';
    *q++ = '\n';
    AppendToLogFile(path, line, q - line);
}

void SetLogFileOpener(TLogFileOpener opener)
{
    // The opener must be callable from a signal handler, since AppendToLogFile also runs on that
    // path.
    gOpener.store(opener);
}
