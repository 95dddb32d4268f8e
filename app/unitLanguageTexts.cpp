/*
 * Keeps two sets of texts side by side, the built-in ones and the current language's, and caches
 * each set's "General" section as decoded messages keyed by upper-cased name. LoadLanguage
 * deciphers a file into CurrentTexts. Any failure copies the built-in texts back instead, so a
 * failed load never leaves half-read texts in force. Message reads the current cache and falls
 * back to the built-in one key by key, under a read lock. Both caches are rebuilt outside the lock
 * and only swapped in under the write lock. useBuiltInTexts copies whatever BuiltInTexts holds at
 * that moment.
 */
#include "app/unitLanguageTexts.h"

#include "app/unitLanguageFile.h"
#include "app/unitMessages.h"
#include "platform/platformCodePage.h"
#include "platform/platformFileStream.h"
#include "platform/platformError.h"

#include <QFileInfo>
#include <QReadLocker>
#include <QWriteLocker>

using namespace Qt::StringLiterals;

namespace {

// An absent "General" section gives an empty hash. Lines with an empty name are skipped.
// Upper-casing makes "msgOK" and "MSGOK" the same key.
QHash<QByteArray, QString> decodedMessages(TMultiOptions& texts)
{
    QHash<QByteArray, QString> messages;
    const TOptionsList* general = texts.FindSection("General");
    if (!general) return messages;
    // Later lines of a name win, as in every option list.
    for (int i = 0; i < general->Count(); ++i) {
        const QByteArray name = general->NameOf(i);
        if (!name.isEmpty())
            messages.insert(CodePage::ansiUpperCase(name), DecodeMessageValue(general->ValueFromIndex(i)));
    }
    return messages;
}

} // namespace

qint32 TLanguageTexts::LoadLanguage(const QString& path)
{
    // Each failure path goes through here, which restores the built-in texts, clears LoadedFile
    // and rebuilds the cache before handing back the code.
    const auto fail = [this](qint32 code) {
        useBuiltInTexts();
        return code;
    };
    if (path.isEmpty()) return fail(llEmptyPath);
    if (!QFileInfo(path).isFile()) return fail(llFileMissing);
    QByteArray content;
    try {
        content = FileIO::ReadWholeFile(path);
    } catch (const EPeloraError&) {
        return fail(llUnreadable);
    }
    // The key is checked only after the file is read, so a missing or unreadable file reports its
    // own code even when no key is set.
    if (Key.isEmpty()) return fail(llNoKey);
    // DecipherLanguageText empties CurrentTexts before it fails; fail then replaces those emptied
    // texts with the built-in ones.
    if (!DecipherLanguageText(content, Key, CurrentTexts)) return fail(llBadContent);
    // LoadedFile changes only on success.
    LoadedFile = path;
    currentTextsChanged();
    return llLoaded;
}

void TLanguageTexts::SetBuiltInMessages(const QByteArray& table)
{
    TOptionsList* general = BuiltInTexts.SectionOf("General");
    general->SetText(table);
    // The decoding runs before the lock is taken, so readers in Message wait only for the swap.
    QHash<QByteArray, QString> messages = decodedMessages(BuiltInTexts);
    QWriteLocker lock(&mLock);
    mBuiltInMessages = std::move(messages);
}

QString TLanguageTexts::Message(const QByteArray& key) const
{
    const QByteArray name = CodePage::ansiUpperCase(key);
    QReadLocker lock(&mLock);
    // A key the language file gives an empty value counts as untranslated. For example,
    // "msgToday=" in the file yields the built-in text.
    const QString text = mCurrentMessages.value(name);
    return text.isEmpty() ? mBuiltInMessages.value(name) : text;
}

bool TLanguageTexts::SameLanguageFile(const QString& path) const
{
    // While the built-in texts are in force, no path matches, not even an empty one.
    return !LoadedFile.isEmpty() && LoadedFile.compare(path, Qt::CaseInsensitive) == 0;
}

void TLanguageTexts::useBuiltInTexts()
{
    CurrentTexts.Assign(BuiltInTexts);
    LoadedFile.clear();
    currentTextsChanged();
}

void TLanguageTexts::currentTextsChanged()
{
    QHash<QByteArray, QString> messages = decodedMessages(CurrentTexts);
    QWriteLocker lock(&mLock);
    mCurrentMessages = std::move(messages);
}

QString LanguageFilePath(const QString& folder, const QString& name)
{
    return folder + name + u".lng"_s;
}
