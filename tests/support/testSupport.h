#pragma once
// Small helpers shared by the tests.

#include <QByteArray>
#include <QString>

namespace TestSupport {

// "01 04 00 00 00" (blanks optional) to bytes.
QByteArray fromHex(const char* hex);
// Bytes as spaced upper-case hex, for readable comparison failures.
QString toHex(const QByteArray& bytes);

QByteArray readFile(const QString& path);
// Plain write for setting up fixtures (not the program's atomic writer).
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace TestSupport
