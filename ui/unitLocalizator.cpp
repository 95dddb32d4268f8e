/*
 * Translates Qt windows from sections of option texts: each window's section is named after its
 * object name and holds entries keyed by a component's name and the name of a text property. With
 * recording, TranslateWindow first gathers the window's components (its widget tree, the actions
 * and menus shown in it, and parts attached with AddToWindowTexts), names unnamed ones after their
 * text, and writes their present texts into the built-in section; then the current language is
 * applied. A text changes only while it still equals the built-in text or the last value applied,
 * and that last value is kept in a dynamic property on the component. SwitchLanguage loads a
 * language, swaps Qt's own translator and applies the new language again to every recorded window
 * that still exists.
 */
#include "ui/unitLocalizator.h"

#include "app/unitMessages.h"
#include "data/unitUtf8.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The objects outside a window's tree that are translated with it; a child of the window.
class TWindowTextParts : public QObject {
public:
    using QObject::QObject;
    // Guarded pointers: a part destroyed before its window is skipped when the window's components
    // are gathered.
    QList<QPointer<QObject>> Parts;
};

// Without a meta-object of its own, so found by its C++ type.
TWindowTextParts* windowTextParts(const QWidget* window)
{
    // Gives the first holder found; AddToWindowTexts makes a new holder only when none exists, so
    // a window has at most one.
    for (QObject* child : window->children()) {
        if (auto* parts = dynamic_cast<TWindowTextParts*>(child)) return parts;
    }
    return nullptr;
}

// Gives true only the first time a component is met. A component reachable twice, such as an
// action shown by several widgets, is thus collected once and its subtree walked once.
bool add(QObject* component, QList<QObject*>& found, QSet<QObject*>& seen)
{
    if (seen.contains(component)) return false;
    seen.insert(component);
    found.append(component);
    return true;
}

// Qt's automatic tooltip of an action: its text without "..." and accelerator marks.
QString strippedText(QString text)
{
    // Example: "&Save..." first loses "...", then "&S" gives "S", for "Save". "&&" gives a single
    // "&", and a trailing lone "&" is dropped.
    text.remove(u"..."_s);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&') out.append(u'&');
            ++i;
            if (i < text.size() && text.at(i) != u'&') out.append(text.at(i));
            continue;
        }
        out.append(text.at(i));
    }
    return out.trimmed();
}

// A tab page sits inside the tab widget's internal stacked widget, so the tab widget is the page's
// grandparent. index receives the page's tab index; the result is null, with index -1, for a
// widget that is not a tab page.
QTabWidget* tabWidgetOf(const QWidget* page, int& index)
{
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    index = tabs ? tabs->indexOf(const_cast<QWidget*>(page)) : -1;
    return index >= 0 ? tabs : nullptr;
}

// One translatable text property of one kind of component.
struct TTextProperty {
    // Name is both the entry suffix after the component's name ("lbl_Name.Caption") and the suffix
    // of the dynamic property that holds the last text applied.
    const char* Name;
    std::function<bool(QObject*)> Applies;
    std::function<QString(QObject*)> Get;
    std::function<void(QObject*, const QString&)> Set;
};

template <typename T>
bool is(QObject* object)
{
    return qobject_cast<T*>(object) != nullptr;
}

QString joinedItems(const QStringList& items)
{
    // Items and column lines are stored as one text with CR LF between the lines.
    return items.join(u"\r\n"_s);
}

QStringList comboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items.append(combo->itemText(i));
    return items;
}

QStringList listItems(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items.append(list->item(i)->text());
    return items;
}

// A string list takes a translation only with exactly one line per item.
QStringList translatedLines(const QString& translation, int itemCount)
{
    QString text = translation;
    while (!text.isEmpty() && text.back().unicode() <= 0x20) text.chop(1);
    // A count of zero items or a line count that does not match both give an empty list, which
    // leaves every item as it is.
    if (itemCount == 0 || text.count(u'\r') + 1 != itemCount) return {};
    // Example: "A\r\nB" with 2 items has one CR, splits into "A" and "\nB", and loses the LF at
    // the start of the second line, giving "A" and "B".
    QStringList lines = text.split(u'\r');
    for (QString& line : lines) {
        if (line.startsWith(u'\n')) line.remove(0, 1);
    }
    return lines;
}

const QList<TTextProperty>& textProperties()
{
    // Built once. Caption must stay first, because nameAfterText reads a component's text through
    // first().
    static const QList<TTextProperty> properties = {
        {"Caption",
         [](QObject* o) {
             auto* w = qobject_cast<QWidget*>(o);
             int index = 0;
             // Besides the listed kinds, Caption covers a non-window widget that is a tab page;
             // index is filled in here only to make the call.
             return is<QAction>(o) || is<QMenu>(o) || is<QAbstractButton>(o) || is<QLabel>(o) || is<QGroupBox>(o) ||
                    is<QDockWidget>(o) || (w && !w->isWindow() && tabWidgetOf(w, index));
         },
         [](QObject* o) -> QString {
             if (auto* a = qobject_cast<QAction*>(o)) return a->text();
             if (auto* m = qobject_cast<QMenu*>(o)) return m->title();
             if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
             if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
             if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
             if (auto* d = qobject_cast<QDockWidget*>(o)) return d->windowTitle();
             int index = 0;
             QTabWidget* tabs = tabWidgetOf(static_cast<QWidget*>(o), index);
             // Callers reach this only for a tab page, after Applies or textNamePrefix has checked
             // the component, so tabs is not null here.
             return tabs->tabText(index);
         },
         [](QObject* o, const QString& text) {
             if (auto* a = qobject_cast<QAction*>(o)) {
                 // A tooltip or status line that repeats the text keeps repeating it.
                 const QString old = a->text();
                 // Both tests compare against the old text, so they run before setText. Example:
                 // with text "&Open..." and the tooltip "Open", the tooltip afterwards is the
                 // stripped new text.
                 const bool tipFollows = a->toolTip() == strippedText(old);
                 const bool statusFollows = !a->statusTip().isEmpty() &&
                                            (a->statusTip() == old || a->statusTip() == strippedText(old));
                 a->setText(text);
                 if (tipFollows) a->setToolTip(strippedText(text));
                 // A status tip keeps its form: one equal to the full old text takes the full new
                 // text, and one equal to the stripped old text takes the stripped new text.
                 if (statusFollows) a->setStatusTip(a->statusTip() == old ? text : strippedText(text));
             } else if (auto* m = qobject_cast<QMenu*>(o)) {
                 m->setTitle(text);
             } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
                 b->setText(text);
             } else if (auto* l = qobject_cast<QLabel*>(o)) {
                 l->setText(text);
             } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
                 g->setTitle(text);
             } else if (auto* d = qobject_cast<QDockWidget*>(o)) {
                 d->setWindowTitle(text);
             } else {
                 int index = 0;
                 tabWidgetOf(static_cast<QWidget*>(o), index)->setTabText(index, text);
             }
         }},
        {"Hint", [](QObject* o) { return is<QAction>(o) || is<QWidget>(o); },
         [](QObject* o) -> QString {
             if (auto* a = qobject_cast<QAction*>(o)) {
                 // Qt makes up a tooltip from the text; that one is no hint of its own.
                 const QString tip = a->toolTip();
                 return tip == strippedText(a->text()) ? QString() : tip;
             }
             auto* w = static_cast<QWidget*>(o);
             int index = 0;
             // A tab page's hint is the tab's tooltip in its tab widget, not the page widget's own
             // tooltip.
             if (QTabWidget* tabs = w->isWindow() ? nullptr : tabWidgetOf(w, index)) return tabs->tabToolTip(index);
             return w->toolTip();
         },
         [](QObject* o, const QString& text) {
             if (auto* a = qobject_cast<QAction*>(o)) {
                 a->setToolTip(text);
                 // A status tip is replaced only where one exists, so none appears where the
                 // window had none.
                 if (!a->statusTip().isEmpty()) a->setStatusTip(text);
                 return;
             }
             auto* w = static_cast<QWidget*>(o);
             int index = 0;
             if (QTabWidget* tabs = w->isWindow() ? nullptr : tabWidgetOf(w, index)) {
                 tabs->setTabToolTip(index, text);
                 return;
             }
             w->setToolTip(text);
             // As for actions, the widget gets a status tip only if it already had one.
             if (!w->statusTip().isEmpty()) w->setStatusTip(text);
         }},
        {"TextHint", [](QObject* o) { return is<QLineEdit>(o) || is<QPlainTextEdit>(o) || is<QTextEdit>(o); },
         [](QObject* o) { return o->property("placeholderText").toString(); },
         [](QObject* o, const QString& text) { o->setProperty("placeholderText", text); }},
        {"Items", [](QObject* o) { return is<QComboBox>(o) || is<QListWidget>(o); },
         [](QObject* o) {
             // The items are joined by CR LF in their order, so the translation must keep one line
             // per item.
             if (auto* c = qobject_cast<QComboBox*>(o)) return joinedItems(comboItems(c));
             return joinedItems(listItems(static_cast<QListWidget*>(o)));
         },
         [](QObject* o, const QString& text) {
             if (auto* c = qobject_cast<QComboBox*>(o)) {
                 // When the line count does not match, lines is empty and no item changes; the
                 // current item is put back after the texts are set.
                 const QStringList lines = translatedLines(text, c->count());
                 const int itemIndex = c->currentIndex();
                 for (int i = 0; i < lines.size(); ++i) c->setItemText(i, lines[i]);
                 c->setCurrentIndex(itemIndex);
                 return;
             }
             auto* list = static_cast<QListWidget*>(o);
             const QStringList lines = translatedLines(text, list->count());
             const int itemIndex = list->currentRow();
             for (int i = 0; i < lines.size(); ++i) list->item(i)->setText(lines[i]);
             list->setCurrentRow(itemIndex);
         }},
        {"Prefix", [](QObject* o) { return is<QAbstractSpinBox>(o) && o->property("prefix").isValid(); },
         [](QObject* o) { return o->property("prefix").toString(); },
         [](QObject* o, const QString& text) { o->setProperty("prefix", text); }},
        {"Suffix", [](QObject* o) { return is<QAbstractSpinBox>(o) && o->property("suffix").isValid(); },
         [](QObject* o) { return o->property("suffix").toString(); },
         [](QObject* o, const QString& text) { o->setProperty("suffix", text); }},
        {"SpecialValueText", [](QObject* o) { return is<QAbstractSpinBox>(o); },
         [](QObject* o) { return o->property("specialValueText").toString(); },
         [](QObject* o, const QString& text) { o->setProperty("specialValueText", text); }},
    };
    return properties;
}

// A menu is a window for Qt, but it stays part of the window that holds it, so it is not treated
// as a separate window.
bool isOwnWindow(const QObject* object)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->isWindow() && !qobject_cast<const QMenu*>(widget);
}

void collectComponents(QObject* object, QList<QObject*>& found, QSet<QObject*>& seen)
{
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        // Actions shown here but owned elsewhere (a helper's) belong to the window too.
        for (QAction* action : widget->actions()) {
            // The action's menu is walked too, so a menu reached only through an action is
            // collected with its own actions.
            if (add(action, found, seen) && action->menu()) collectComponents(action->menu(), found, seen);
        }
    }
    for (QObject* child : object->children()) {
        // Another window (a dialog the window opened) translates itself under its own name.
        if (isOwnWindow(child)) continue;
        // Children are walked depth first; the seen set stops a second walk of a child met before
        // through an action.
        if (add(child, found, seen)) collectComponents(child, found, seen);
    }
}

// The components of a window with names of their own, the window's attached parts included.
// The kind prefix of a component that may be named after its text, or nothing.
const char* textNamePrefix(const QObject* object)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    // A widget inside a QDialogButtonBox gets no prefix, so its buttons are never named after
    // their text.
    if (!widget || qobject_cast<const QDialogButtonBox*>(widget->parentWidget())) return nullptr; // Qt's own
    if (qobject_cast<const QMenu*>(widget)) return "mn";
    if (qobject_cast<const QLabel*>(widget)) return "lbl";
    if (qobject_cast<const QCheckBox*>(widget)) return "cb";
    if (qobject_cast<const QRadioButton*>(widget)) return "rb";
    // A tool button showing an action follows the action's text.
    if (const auto* tool = qobject_cast<const QToolButton*>(widget); tool && tool->defaultAction()) return nullptr;
    if (qobject_cast<const QAbstractButton*>(widget)) return "btn";
    if (qobject_cast<const QGroupBox*>(widget)) return "gb";
    int index = 0;
    // A tab page is recognised through tabWidgetOf and gets the "ts" prefix.
    if (!widget->isWindow() && tabWidgetOf(widget, index)) return "ts";
    return nullptr;
}

// A component built without a name is named after its English text ("Reminder text:" on a
// label gives "lbl_ReminderText"), so windows need not name every label; equal texts share
// their translation.
void nameAfterText(QObject* object)
{
    // Example: "&Save as..." skips the '&', starts a capital after each break and gives "SaveAs",
    // so a plain button is named "btn_SaveAs". Non-ASCII letters act as breaks and are dropped.
    const char* prefix = textNamePrefix(object);
    if (!prefix) return;
    const QString text = textProperties().first().Get(object);
    QString words;
    bool upper = true;
    for (const QChar c : text) {
        if (c == u'&') continue;
        if (c.isLetterOrNumber() && c.unicode() < 0x80) {
            words.append(upper ? c.toUpper() : c);
            upper = false;
        } else {
            upper = true;
        }
        // The name part is capped at 40 characters.
        if (words.size() >= 40) break;
    }
    // The words hold ASCII letters and digits only.
    if (std::none_of(words.cbegin(), words.cend(), [](QChar c) { return c.isLetter(); })) return;
    // A text of digits or symbols only leaves the component unnamed, so it gets no entries.
    object->setObjectName(QString::fromLatin1(prefix) + u'_' + words);
}

// The named components among found, Qt's own left out; with naming, those without a name are
// first named after their text.
QList<QObject*> namedComponents(const QList<QObject*>& found, bool naming)
{
    // All components are named first, so the filter below already sees the new names.
    if (naming) {
        for (QObject* object : std::as_const(found)) {
            if (object->objectName().isEmpty()) nameAfterText(object);
        }
    }
    QList<QObject*> named;
    for (QObject* object : std::as_const(found)) {
        const QString name = object->objectName();
        // Names starting with "qt_" belong to Qt's internal children and get no entries.
        if (!name.isEmpty() && !name.startsWith(u"qt_"_s)) named.append(object);
    }
    return named;
}

// The components of a window; with naming, those without a name are named after their text.
QList<QObject*> windowComponents(QWidget* window, bool naming)
{
    QList<QObject*> found;
    // The window itself counts as seen, so it is never collected as its own component; its title
    // is handled apart as "Caption".
    QSet<QObject*> seen{window};
    collectComponents(window, found, seen);
    if (const auto* parts = windowTextParts(window)) {
        for (const QPointer<QObject>& part : parts->Parts) {
            // Each attached part and everything below it are collected under the window, skipping
            // any already met in the window's own tree.
            if (part && add(part.data(), found, seen)) collectComponents(part.data(), found, seen);
        }
    }
    return namedComponents(found, naming);
}

// The components inside part of a window, named as windowComponents names them.
QList<QObject*> partComponents(QWidget* part)
{
    // A part has no attached holder of its own; its components are always named, as when a window
    // is recorded.
    QList<QObject*> found;
    QSet<QObject*> seen{part};
    collectComponents(part, found, seen);
    return namedComponents(found, true);
}


QAbstractItemModel* columnModel(QObject* object)
{
    auto* view = qobject_cast<QAbstractItemView*>(object);
    // Only tree and table views qualify; the header checks below and a model with at least one
    // column complete the test.
    if (!view || !(is<QTreeView>(object) || is<QTableView>(object))) return nullptr;
    // A list that shows no column captions has none to translate.
    if (auto* tree = qobject_cast<QTreeView*>(object); tree && tree->header()->isHidden()) return nullptr;
    if (auto* table = qobject_cast<QTableView*>(object); table && table->horizontalHeader()->isHidden()) return nullptr;
    QAbstractItemModel* model = view->model();
    return model && model->columnCount() > 0 ? model : nullptr;
}

// Gives two lines per column, caption then tooltip: 3 columns give 6 lines, and column c's lines
// are 2c and 2c+1.
QStringList columnLines(const QAbstractItemModel* model)
{
    QStringList lines;
    for (int column = 0; column < model->columnCount(); ++column) {
        lines.append(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        lines.append(model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString());
    }
    return lines;
}

QByteArray entryName(const QObject* object, const char* property)
{
    // Example: "lbl_Name" with the property "Caption" gives the key "lbl_Name.Caption".
    return object->objectName().toLatin1() + '.' + property;
}

QString storedText(const TOptionsList* section, const QByteArray& name)
{
    // A missing section gives an empty text, which every caller treats as having no entry.
    return section ? WideFromUtf8(GetOption(*section, name)) : QString();
}

void recordText(TOptionsList& section, const QByteArray& name, const QString& text)
{
    // An empty text gets no entry.
    if (!text.isEmpty()) SetOption(section, name, Utf8FromWide(text));
}

QByteArray lastAppliedProperty(const char* property)
{
    // The name of the dynamic property that keeps the last text applied for one property; column
    // headers use "Columns".
    return "peloraTranslated." + QByteArray(property);
}

// The translation of one text: the current language's, else the built-in one; applied only
// while the component still shows its built-in text or the last translation.
struct TWindowTranslation {
    const TOptionsList* Current;
    const TOptionsList* BuiltIn;

    QString textOf(const QByteArray& name) const
    {
        const QString text = storedText(Current, name);
        // The current language wins; an entry it lacks falls back to the built-in text.
        return text.isEmpty() ? storedText(BuiltIn, name) : text;
    }

    bool showsDesignText(const QObject* object, const char* property, const QString& shown, const QByteArray& name) const
    {
        // A text the program set at run time matches neither value, so it is left as it is.
        return shown == storedText(BuiltIn, name) ||
               shown == object->property(lastAppliedProperty(property).constData()).toString();
    }

    void apply(QObject* object, const TTextProperty& property) const
    {
        const QString shown = property.Get(object);
        if (shown.isEmpty()) return;
        const QByteArray name = entryName(object, property.Name);
        const QString text = textOf(name);
        // Nothing changes when nothing is shown, no entry exists, the text is already shown, or
        // the program has replaced the built-in text.
        if (text.isEmpty() || text == shown || !showsDesignText(object, property.Name, shown, name)) return;
        property.Set(object, text);
        // The value is read back through Get after Set, so the next comparison uses what the
        // component really shows.
        object->setProperty(lastAppliedProperty(property.Name).constData(), property.Get(object));
    }

    void applyColumns(QObject* view, QAbstractItemModel* model) const
    {
        const QByteArray name = view->objectName().toLatin1();
        // A missing entry splits into one empty line, so the loop below then handles no column.
        const QStringList lines = textOf(name).split(u"\r\n"_s);
        const QStringList designed = storedText(BuiltIn, name).split(u"\r\n"_s);
        const QStringList applied = view->property(lastAppliedProperty("Columns").constData()).toStringList();
        const QStringList shown = columnLines(model);
        // Columns past the translated lines keep their captions: with 3 columns and 4 lines, only
        // columns 0 and 1 are looked at.
        for (int column = 0; column < model->columnCount() && 2 * column + 1 < lines.size(); ++column) {
            for (int half = 0; half < 2; ++half) {
                const int line = 2 * column + half;
                const QString& current = shown.at(line);
                const bool designText = (line < designed.size() && current == designed.at(line)) ||
                                        (line < applied.size() && current == applied.at(line));
                // Empty captions or tips, empty translated lines and texts the program changed are
                // skipped one line at a time.
                if (current.isEmpty() || lines.at(line).isEmpty() || !designText) continue;
                model->setHeaderData(column, Qt::Horizontal, lines.at(line), half ? Qt::ToolTipRole : Qt::DisplayRole);
            }
        }
        // Stores what the headers show now, translated or not, as the base for the next change of
        // language.
        view->setProperty(lastAppliedProperty("Columns").constData(), columnLines(model));
    }
};

// A function-local static, so RegisterTranslatedWindow works from other units' static
// initialisers, whatever their order.
QList<std::pair<QByteArray, TWindowFactory>>& factories()
{
    static QList<std::pair<QByteArray, TWindowFactory>> list;
    return list;
}

} // namespace

TLocalizator::TLocalizator()
{
    SetBuiltInMessages(BuiltInMessagesText());
}

TLocalizator::~TLocalizator() = default;

void TLocalizator::TranslateWindow(QWidget* window, bool recordFirst)
{
    if (!window) return;
    const QByteArray sectionName = window->objectName().toLatin1();
    // The section is named after the window's object name; without one there is no section to look
    // up.
    if (sectionName.isEmpty()) return;
    const QList<QObject*> components = windowComponents(window, recordFirst);
    if (recordFirst) {
        recordText(*BuiltInTexts.SectionOf(sectionName), "Caption", window->windowTitle());
        // A window is listed once and only when recording; QPointer lets a destroyed window drop
        // out of the list.
        if (!mWindows.contains(window)) mWindows.append(window);
    }
    // Components are recorded and translated before the title is looked up.
    translateComponents(sectionName, components, recordFirst);
    const TWindowTranslation translation{CurrentTexts.FindSection(sectionName), BuiltInTexts.FindSection(sectionName)};
    const QString caption = translation.textOf("Caption");
    // A window without a title keeps none.
    if (!caption.isEmpty() && !window->windowTitle().isEmpty()) window->setWindowTitle(caption);
}

void TLocalizator::TranslateWindowPart(QWidget* window, QWidget* part)
{
    if (!window || !part || window->objectName().isEmpty()) return;
    // A part is always recorded and named, under its window's section.
    translateComponents(window->objectName().toLatin1(), partComponents(part), true);
}

void TLocalizator::translateComponents(const QByteArray& sectionName, const QList<QObject*>& components, bool record)
{
    if (record) {
        // The present texts are recorded before anything is applied, so the built-in texts
        // compared against below are the ones just recorded.
        TOptionsList& section = *BuiltInTexts.SectionOf(sectionName);
        for (QObject* component : components) {
            // A view with column captions gets a single entry under its bare name, and its other
            // properties are neither recorded nor translated.
            if (QAbstractItemModel* model = columnModel(component)) {
                const QStringList lines = columnLines(model);
                // When every caption and tip is empty, nothing is recorded.
                if (!lines.join(QString()).isEmpty())
                    recordText(section, component->objectName().toLatin1(), lines.join(u"\r\n"_s));
                continue;
            }
            for (const TTextProperty& property : textProperties()) {
                if (property.Applies(component))
                    recordText(section, entryName(component, property.Name), property.Get(component));
            }
        }
    }

    const TWindowTranslation translation{CurrentTexts.FindSection(sectionName), BuiltInTexts.FindSection(sectionName)};
    // When neither section exists there is nothing to apply.
    if (!translation.Current && !translation.BuiltIn) return;
    for (QObject* component : components) {
        if (QAbstractItemModel* model = columnModel(component)) {
            translation.applyColumns(component, model);
            continue;
        }
        for (const TTextProperty& property : textProperties()) {
            if (property.Applies(component)) translation.apply(component, property);
        }
    }
}

void TLocalizator::SwitchLanguage(const QString& path)
{
    LoadLanguage(path);
    // With no loaded file the language name is empty; it matches no language, so no Qt translator
    // is installed.
    LoadQtTranslations(LoadedFile.isEmpty() ? QString() : LanguageOfFile(LoadedFile));
    for (QWidget* window : TranslatedWindows()) {
        TranslateWindow(window, false);
        // Texts a window makes at run time (list cells, menus built from data) follow now.
        QEvent changed(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &changed);
    }
}

void TLocalizator::LoadQtTranslations(const QString& languageName)
{
    // The previous translator is removed from the application before it is destroyed.
    if (mQtTranslator) {
        QCoreApplication::removeTranslator(mQtTranslator.get());
        mQtTranslator.reset();
    }
    QLocale locale(QLocale::English);
    // Looks up the locale by its English language name, such as "German"; a name no language has
    // leaves English, for which no translator is installed.
    for (int language = QLocale::AnyLanguage + 1; language <= QLocale::LastLanguage; ++language) {
        if (QLocale::languageToString(static_cast<QLocale::Language>(language)) == languageName) {
            locale = QLocale(static_cast<QLocale::Language>(language));
            break;
        }
    }
    if (locale.language() == QLocale::English) return;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qt" gathers the modules' catalogues where a language has it; "qtbase" is the core of it.
    if (!translator->load(locale, u"qt"_s, u"_"_s, folder) && !translator->load(locale, u"qtbase"_s, u"_"_s, folder))
        return;
    // Installed only after a successful load; mQtTranslator owns it while it is installed.
    QCoreApplication::installTranslator(translator.get());
    mQtTranslator = std::move(translator);
}

QList<QWidget*> TLocalizator::TranslatedWindows() const
{
    QList<QWidget*> windows;
    // Windows destroyed since their recording are left out.
    for (const QPointer<QWidget>& window : mWindows) {
        if (window) windows.append(window.data());
    }
    return windows;
}

TLocalizator& Localizator()
{
    static TLocalizator localizator;
    // The message lookup is installed once, on the first call, after the translator has been
    // constructed.
    static const bool installed = [] {
        SetMessageLookup([](const QByteArray& key) { return Localizator().Message(key); });
        return true;
    }();
    Q_UNUSED(installed);
    return localizator;
}

void TranslateWindow(QWidget* window)
{
    Localizator().TranslateWindow(window, true);
}

void AddToWindowTexts(QWidget* window, QObject* part)
{
    auto* parts = windowTextParts(window);
    // The holder is a child of the window, so it is destroyed with the window.
    if (!parts) parts = new TWindowTextParts(window);
    parts->Parts.append(part);
}

bool RegisterTranslatedWindow(const char* section, TWindowFactory factory)
{
    // Entries are kept in the order of registration, and a repeated section is kept as well.
    factories().append({QByteArray(section), std::move(factory)});
    // The result is always true, so that registration can initialise a static.
    return true;
}

const QList<std::pair<QByteArray, TWindowFactory>>& TranslatedWindowFactories()
{
    return factories();
}

QString LanguageOfFile(const QString& path)
{
    // completeBaseName drops only the last suffix: "German.lng" gives "German" and "pt.BR.lng"
    // gives "pt.BR".
    return QFileInfo(path).completeBaseName();
}
