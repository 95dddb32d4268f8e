#pragma once
// Whole-file text reading and writing that never raise, and the file search of folders such as
// the sound and language folders.

#include <QByteArray>
#include <QString>
#include <QStringList>

// Replaces the file atomically with exactly these bytes; false when that failed.
bool WriteTextFile(const QByteArray& text, const QString& path);
// The whole file, read with other writers denied. A failed attempt waits pause ms and tries
// again, attempts times in all (at least once). Empty when every attempt failed.
QByteArray ReadTextFile(const QString& path, qint32 attempts = 1, qint32 pause = 100);

// Fills list with the ordinary files (no folders, hidden or system files) of the mask's folder,
// or of the program's folder when the mask names none, whose names match the mask's "*" and "?"
// pattern (letter case ignored). Entries are folder + name when withPath is set, with the name
// in lower case when lowerCase is set, in the order the system lists them. With interval > 0 the
// pending events are processed whenever more than interval ms passed. Failures end the search.
void FindFiles(const QString& mask, QStringList& list, qint32 interval, bool withPath, bool lowerCase);
