// lng-unpack, lng-pack and lng-check: language files to readable text and back, and the English
// template translators start from, through the program's own language file code.

#include "app/unitLanguageFile.h"
#include "app/unitMessages.h"
#include "data/unitMultiOptions.h"
#include "infra/unitCrypt.h"
#include "platform/platformError.h"
#include "platform/platformFileStream.h"
#include "tools/toolCommands.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The window sections recorded by the build (every translated window, built offscreen).
constexpr char kWindowTexts[] = ":/l10n/window-texts.txt";

// Turns the exception from FileIO into a false return and its message, so callers hand the message
// to Fail; writeFile below works the same way.
bool readFile(const QString& path, QByteArray& bytes, QString& error)
{
    try {
        bytes = FileIO::ReadWholeFile(path);
        return true;
    } catch (const EPeloraError& failure) {
        error = failure.message();
        return false;
    }
}

bool writeFile(const QString& path, const QByteArray& bytes, QString& error)
{
    try {
        FileIO::WriteWholeFile(path, bytes);
        return true;
    } catch (const EPeloraError& failure) {
        error = failure.message();
        return false;
    }
}

// A language file, or its readable text when the name ends in ".txt".
int readLanguage(const QString& path, TMultiOptions& texts)
{
    QByteArray bytes;
    QString error;
    if (!readFile(path, bytes, error)) return Fail(error);
    // Any name not ending in .lng, with case ignored, is parsed as readable text, whether it ends
    // in .txt or not.
    if (QFileInfo(path).suffix().compare(u"lng"_s, Qt::CaseInsensitive) != 0) {
        error = ParseReadableLanguageText(bytes, texts);
        return error.isEmpty() ? 0 : Fail(path + u": "_s + error);
    }
    // A .lng file is deciphered with the fixed key; a false return means the bytes did not come
    // out as sections.
    if (!DecipherLanguageText(bytes, FixedCipherKey(), texts))
        return Fail(path + u": not a language file (it does not decipher into sections)"_s);
    return 0;
}

int buildTemplate(TMultiOptions& result)
{
    // The window texts are a Qt resource inside the tool itself, so a build that lacks it cannot
    // form the template.
    QFile windowTexts(QString::fromLatin1(kWindowTexts));
    if (!windowTexts.open(QIODevice::ReadOnly))
        return Fail(u"this pelora-tool was built without the windows' texts"_s);
    BuildLanguageTemplate(BuiltInMessagesText(), windowTexts.readAll(), result);
    return 0;
}

} // namespace

int RunLanguageUnpack(const QStringList& arguments)
{
    if (arguments.size() != 1) return UsageError(u"lng-unpack needs one language file"_s);
    TMultiOptions texts;
    // A nonzero status has already been reported through Fail and becomes the exit status as it
    // is.
    if (const int status = readLanguage(arguments.first(), texts)) return status;
    PrintOut(ReadableLanguageText(texts));
    return 0;
}

int RunLanguagePack(const QStringList& arguments)
{
    TMultiOptions texts;
    QString error;
    // --template is recognised only as the first of exactly two arguments. The second is then the
    // text file to write, and the template is written as readable text, not enciphered.
    if (arguments.size() == 2 && arguments.first() == u"--template"_s) {
        if (const int status = buildTemplate(texts)) return status;
        return writeFile(arguments.at(1), ReadableLanguageText(texts), error) ? 0 : Fail(error);
    }
    // Any other form needs exactly two plain paths; a first argument starting with -- is an option
    // in the wrong place.
    if (arguments.size() != 2 || arguments.first().startsWith(u"--"_s))
        return UsageError(u"lng-pack needs a text file and the language file to write"_s);
    QByteArray readable;
    if (!readFile(arguments.first(), readable, error)) return Fail(error);
    error = ParseReadableLanguageText(readable, texts);
    if (!error.isEmpty()) return Fail(arguments.first() + u": "_s + error);
    return writeFile(arguments.at(1), EncipherLanguageText(texts, FixedCipherKey()), error) ? 0 : Fail(error);
}

int RunLanguageCheck(const QStringList& arguments)
{
    if (arguments.size() != 1) return UsageError(u"lng-check needs one language file or text"_s);
    TMultiOptions languageTemplate;
    TMultiOptions translation;
    // The template is built first, so a tool without window texts fails before the translation is
    // read.
    if (const int status = buildTemplate(languageTemplate)) return status;
    if (const int status = readLanguage(arguments.first(), translation)) return status;
    const QStringList problems = LanguageFileProblems(translation, languageTemplate);
    for (const QString& problem : problems) PrintOut((problem + u'\n').toUtf8());
    // Each problem has been printed on its own line; exit status 1 means LanguageFileProblems
    // found at least one.
    return problems.isEmpty() ? 0 : 1;
}
