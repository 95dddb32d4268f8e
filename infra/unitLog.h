#pragma once
// The program's log: plain text files, one event per line, appended from any thread. There is
// one default log and any number of named ones; once the default log has a place, lines for
// named logs go into it. Each line opens, appends to and closes its file, so the file may be
// cut or replaced between lines.

#include "platform/platformDateTime.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <functional>

// One log file and how its lines look.
struct TLogItem {
    QString Name;      // key of a named log (file name without folder and extension); empty for the default
    QMutex Lock;       // guards the fields and the writes to this log's file
    QString Folder;    // ends with the folder separator
    QString FileName;  // without extension
    QString Extension; // with its dot
    bool Daily = false;      // one file per day; lines carry only the time
    bool Configured = false; // the log has been given a place
    bool WithUser = false;   // lines carry the user part
};

// The routine LogMessage passes its texts to.
using TLogWriter = void (*)(const QString& text);

// Writes one line to the program's log; callable from any thread. Serialised with the fault
// reports; dropped until a writer is installed.
void LogMessage(const QString& text);
// Installs the writer (nullptr drops texts from then on).
void SetLogWriter(TLogWriter writer);
// The installed writer; safe to read from a signal handler.
TLogWriter CurrentLogWriter();

// Start-up in one call: the default log becomes the file at path (no daily split, with the user
// part) and becomes the writer of LogMessage.
void ConfigureDefaultLog(const QString& path);

// The default log's place: path's folder, else the present folder, else the program folder (also
// when the folder cannot be created); path's name and extension.
void SetDefaultLog(const QString& path, bool daily, bool withUser);
// A named log, keyed by name without folder and extension (an empty key does nothing). Folder,
// file name and extension come from path, else what the log had, else the program folder, the
// key and name's extension.
void SetNamedLog(const QString& name, bool daily, bool withUser, const QString& path = QString());
// One line to the default log's file; nothing while it has no place. Never raises.
void WriteDefaultLog(const QString& text);
// One line to a named log; an unknown name does nothing. Goes to the default log once that is
// configured. Never raises.
void WriteNamedLog(const QString& name, const QString& text);

// The file a line written now would go to; empty while the log has no place.
QString DefaultLogFile();
QString NamedLogFile(const QString& name);

// Shutdown: later writes are ignored and the named logs are gone.
void FinalizeLog();
// Back to the state at start: no writer, default log without a place, no named logs.
void ResetLog();

// "(" + user name + ") ", fixed at start; empty when the name cannot be told ($USER, else the
// account database).
QString LogUserPart();
// "dd-mm-yyyy hh:nn:ss", or "hh:nn:ss" for daily logs; empty when time is not a calendar time.
QString LogTimeStamp(TDateTime time, bool daily);

// Appends bytes to the file at path, creating it (mode 0600) when missing. An open that fails is
// tried again after 10 ms, 10 attempts in all. The line is written under the log file's own lock
// (flock), which other processes writing or trimming the same log take too; a lock that stays
// taken for a second is passed over, so a line is never held up for long. False when the bytes
// could not be written. Uses only async-signal-safe calls.
bool AppendToLogFile(const char* path, const char* bytes, qint64 count);
// Cuts the log file at path to its last byteLimit bytes, under the log file's own lock, so no
// line another thread or process appends meanwhile is lost; the shortened file replaces the old
// one atomically. tail receives the last min(size, byteLimit) bytes. False when the file cannot
// be read (tail is then empty) or the shortened file cannot be written.
bool TrimLogFile(const QString& path, qint64 byteLimit, QByteArray& tail);

// One line to the default log from a signal handler: no locks, no allocation, no Qt. text is
// plain ASCII. Nothing happens while the default log has no place or after FinalizeLog. The
// time stamp follows the clock as of the last line written normally.
void WriteDefaultLogFromSignal(const char* text);

// Test seam: the call that opens a log file for appending (nullptr restores the real one).
using TLogFileOpener = int (*)(const char* path);
void SetLogFileOpener(TLogFileOpener opener);
