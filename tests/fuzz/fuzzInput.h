#pragma once
// Helpers shared by the fuzz targets: the input split off its selector byte, and the input as a
// file for the readers that only take a path.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

// The input after the selector byte.
inline QByteArray FuzzPayload(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
}

// One file per process, rewritten for every input and removed at exit.
inline QString FuzzInputFile(const QByteArray& bytes)
{
    struct TInputFile {
        QString Path = QDir::tempPath() + QStringLiteral("/pelora-fuzz-%1.bin").arg(getpid());
        ~TInputFile() { QFile::remove(Path); }
    };
    static const TInputFile input;
    const QString& path = input.Path;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}
