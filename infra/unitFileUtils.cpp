/*
 * Wraps FileIO's whole-file reads and writes so that a failure becomes false or an empty result
 * instead of an exception, and lists a folder's files against a wildcard pattern. FindFiles splits
 * the mask at its last separator into folder and pattern, walks the folder with QDirIterator and
 * keeps the names that matchesPattern accepts; matchesPattern backtracks only to the most recent
 * star.
 */
#include "infra/unitFileUtils.h"

#include "infra/unitStrUtils.h"
#include "platform/platformDateTime.h"
#include "platform/platformFileStream.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// "*" any run of characters, "?" exactly one; letter case ignored as the Windows file search does.
bool matchesPattern(QStringView name, QStringView pattern)
{
    qsizetype n = 0;
    qsizetype p = 0;
    // With "*.wav" against "x.y.wav", the "." first matches at "x.", fails at "y", so the star
    // takes one more character and the rest of the pattern is tried again from there.
    qsizetype starAt = -1; // pattern position after the last "*"
    qsizetype starName = 0; // name position that "*" has reached
    while (n < name.size()) {
        if (p < pattern.size() && pattern.at(p) == u'*') {
            starAt = ++p;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern.at(p) == u'?' || pattern.at(p).toCaseFolded() == name.at(n).toCaseFolded())) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            p = starAt;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the pattern's end match nothing, so "ab*" accepts "ab"; an empty name matches
    // only an empty or all-star pattern.
    while (p < pattern.size() && pattern.at(p) == u'*')
        ++p;
    return p == pattern.size();
}

qsizetype lastSeparator(const QString& path)
{
#ifdef Q_OS_WIN
    return qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
#else
    return path.lastIndexOf(u'/');
#endif
}

} // namespace

bool WriteTextFile(const QByteArray& text, const QString& path)
{
    try {
        FileIO::WriteWholeFile(path, text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QByteArray ReadTextFile(const QString& path, qint32 attempts, qint32 pause)
{
    // A count below 1 still makes one attempt; with attempts 3 and pause 100 the caller waits at
    // most 200 ms, since no pause follows the last failure.
    attempts = qMax(attempts, 1);
    for (qint32 attempt = 1;; ++attempt) {
        try {
            return FileIO::ReadWholeFile(path);
        } catch (const std::exception&) {
            if (attempt >= attempts)
                return {};
        }
        QThread::msleep(static_cast<unsigned long>(qMax(pause, 0)));
    }
}

void FindFiles(const QString& mask, QStringList& list, qint32 interval, bool withPath, bool lowerCase)
{
    list.clear();
    // A mask ending in a separator leaves an empty pattern, so the list stays empty.
    const qsizetype split = lastSeparator(mask);
    const QString folder = split >= 0 ? mask.left(split + 1)
                                      : WithTrailingBackslash(QCoreApplication::applicationDirPath());
    const QString pattern = mask.mid(split + 1);
    if (pattern.isEmpty())
        return;
    try {
        qint64 lastEvents = Clock::TickCount();
        // Without QDir::Hidden and QDir::System: no dot files, devices, sockets or broken links.
        QDirIterator it(folder, QDir::Files);
        while (it.hasNext()) {
            it.next();
            // processEvents may run other handlers in the middle of the search; the interval only
            // bounds how long they wait.
            if (interval > 0 && Clock::TickCount() - lastEvents > interval) {
                QCoreApplication::processEvents();
                lastEvents = Clock::TickCount();
            }
            QString name = it.fileName();
            if (!matchesPattern(name, pattern))
                continue;
            // Only the name: a lower-cased folder would not exist on a case-sensitive file system.
            if (lowerCase)
                name = name.toLower();
            list.append(withPath ? folder + name : name);
        }
    } catch (const std::exception&) {
        // What was found so far stands.
    }
}
