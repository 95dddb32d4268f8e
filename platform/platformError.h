#pragma once
// The exceptions the data layer raises: each carries the user-facing message text.

#include <QString>

#include <exception>

class EPeloraError : public std::exception {
public:
    explicit EPeloraError(QString message) : mMessage(std::move(message)), mUtf8(mMessage.toUtf8()) {}
    const QString& message() const { return mMessage; }
    const char* what() const noexcept override { return mUtf8.constData(); }

private:
    QString mMessage;
    QByteArray mUtf8;
};

// A typed value or record could not be read.
class EReadError : public EPeloraError {
    using EPeloraError::EPeloraError;
};

// Fewer bytes were written than asked for.
class EWriteError : public EPeloraError {
    using EPeloraError::EPeloraError;
};

// A stream operation other than a plain read or write failed (size, memory, file).
class EStreamError : public EPeloraError {
    using EPeloraError::EPeloraError;
};

// A file could not be opened, created, locked or committed.
class EFileError : public EStreamError {
    using EStreamError::EStreamError;
};
