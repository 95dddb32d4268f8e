#pragma once
// The two sets of interface texts: the built-in English ones (the message table, and each
// window's design-time texts once the window has recorded them) and those of the current
// language, read from a language file. Messages are looked up here; windows are translated by
// the localizer on top of this.

#include "data/unitMultiOptions.h"

#include <QByteArray>
#include <QHash>
#include <QReadWriteLock>
#include <QString>

class TLanguageTexts {
public:
    // Outcomes of LoadLanguage.
    enum : qint32 {
        llLoaded = 0,
        llEmptyPath = -102,
        llFileMissing = -101,
        llUnreadable = -106,
        llNoKey = -52,
        llBadContent = -550,
    };

    TLanguageTexts() = default;
    virtual ~TLanguageTexts() = default;
    TLanguageTexts(const TLanguageTexts&) = delete;
    TLanguageTexts& operator=(const TLanguageTexts&) = delete;

    // The cipher key of language files; empty means no file can be loaded.
    QByteArray Key;
    // The loaded language file; empty when the built-in texts are in force. Paths are compared
    // without regard to case (SameLanguageFile), but kept as they are, since the file system
    // here tells case apart.
    QString LoadedFile;
    TMultiOptions BuiltInTexts;
    TMultiOptions CurrentTexts;

    // Reads a language file into the current texts; 0 or one of the codes above. Every failure
    // leaves the built-in texts in force.
    qint32 LoadLanguage(const QString& path);
    // The message table text becomes the built-in "General" section.
    void SetBuiltInMessages(const QByteArray& table);
    // The text of a message key in the current language, else the built-in one; empty when
    // neither knows it. Safe from any thread.
    QString Message(const QByteArray& key) const;
    bool SameLanguageFile(const QString& path) const;

protected:
    // The current texts changed as a whole: the message cache follows.
    void currentTextsChanged();

private:
    void useBuiltInTexts();

    mutable QReadWriteLock mLock;
    QHash<QByteArray, QString> mCurrentMessages; // upper-cased key -> text, current "General"
    QHash<QByteArray, QString> mBuiltInMessages; // the same for the built-in "General"
};

// Where the language of a name is stored: the languages folder + name + ".lng".
QString LanguageFilePath(const QString& folder, const QString& name);
