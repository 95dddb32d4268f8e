#pragma once
// Small helpers shared by the tests.

#include <QByteArray>
#include <QDate>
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

class TNamedObject;

namespace TestSupport {

// A checked-in fixture of tests/data.
QByteArray fixture(const char* name);
// A record's stored bytes, and a record read from bytes.
QByteArray saved(const TNamedObject& record);
void loadInto(TNamedObject& record, const QByteArray& bytes);

// Gregorian Easter Sunday computed independently of the program (Gauss, with Lichtenberg's
// secular corrections), to check the program's tables against.
QDate gaussWesternEaster(int year);

// Switches the ANSI code page for one scope.
class CodePageScope {
public:
    explicit CodePageScope(int codePage);
    ~CodePageScope();
    CodePageScope(const CodePageScope&) = delete;
    CodePageScope& operator=(const CodePageScope&) = delete;

private:
    int mOld;
};

} // namespace TestSupport
