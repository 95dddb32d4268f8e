#pragma once
// The translator of the interface: the message texts of the current language and the
// translation of whole windows, property by property, found by their components' object names.
//
// A window joins with one call at the end of building its widgets, before it fills them with
// data:  TranslateWindow(this);
// and one line in its unit so the language template lists its texts:
//   const bool registered = RegisterTranslatedWindow("dlgSomething", [] { return std::make_unique<TdlgSomething>(); });
//
// Entries of a window's section (the section is the window's object name):
//   "Caption"                      the window's title
//   action + ".Caption" / ".Hint"  an action's text and tooltip (a hint equal to the text is none)
//   list                           a tree or table view: column 0's caption, its hint, column 1's
//                                  caption, ... one per line
//   component + ".Caption"         a label's, button's, menu's, group box's or tab page's text
//   component + ".Hint"            a widget's (or tab page's) tooltip
//   component + ".TextHint"        an edit field's placeholder
//   component + ".Items"           the items of a drop-down or item list, one per line
//   component + ".Prefix", ".Suffix", ".SpecialValueText"  of a spin field
// A label, button, check box, group box, menu or tab page built without a name is named after
// its English text when the window is recorded: "Reminder text:" gives "lbl_ReminderText".
// Only texts still showing what the window was built with (or the last translation) change:
// a text the program set at run time keeps its value.

#include "app/unitLanguageTexts.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

class QTranslator;

class TLocalizator : public TLanguageTexts {
public:
    TLocalizator();
    ~TLocalizator() override;

    // With recordFirst the window's present texts are recorded as its built-in ones first; then
    // the current language is applied. A window without an object name is left alone.
    void TranslateWindow(QWidget* window, bool recordFirst);
    // A part made after its window was translated (a page filled when first opened): its texts
    // are recorded under the window's section, then translated.
    void TranslateWindowPart(QWidget* window, QWidget* part);
    // Loads the language of path (empty: English) with Qt's own texts for it, and translates
    // every open window that was translated before.
    void SwitchLanguage(const QString& path);
    // Qt's own texts (standard buttons, file dialogs, edit menus) in the language named so
    // ("German"); none for English or a language Qt has no texts of.
    void LoadQtTranslations(const QString& languageName);
    // Windows translated with recording that are still open, in their order of creation.
    QList<QWidget*> TranslatedWindows() const;

private:
    void translateComponents(const QByteArray& sectionName, const QList<QObject*>& components, bool record);

    QList<QPointer<QWidget>> mWindows;
    std::unique_ptr<QTranslator> mQtTranslator;
};

// The one translator of the process; it answers LoadMessage from its creation on.
TLocalizator& Localizator();

// Records and translates a window: the call every translated window makes when created.
void TranslateWindow(QWidget* window);
// Objects outside the window's own tree (a tray menu, a helper's actions) that are translated
// with it, under the window's section.
void AddToWindowTexts(QWidget* window, QObject* part);

// Windows whose texts the language template lists. Each factory builds its window with neutral
// data (the window's constructor records its texts); the template generator runs them offscreen.
using TWindowFactory = std::function<std::unique_ptr<QWidget>()>;
bool RegisterTranslatedWindow(const char* section, TWindowFactory factory);
const QList<std::pair<QByteArray, TWindowFactory>>& TranslatedWindowFactories();

// The language a language file's name stands for ("German.lng" -> "German").
QString LanguageOfFile(const QString& path);
