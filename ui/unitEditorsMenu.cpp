/*
 * Works out, from a field's kind and state, which clipboard items the menu offers, and carries out
 * the chosen item on that field. AttachEditorsMenu marks a widget with a dynamic property that
 * HasEditorsMenu reads back. TEditorsMenu builds its six actions once. Prepare, or PopupFor which
 * calls it, must run before an item is triggered: it records the field that apply acts on and sets
 * each action's visibility and enabled state from EditorsMenuStateFor. apply turns combo and spin
 * boxes into their inner line edit before choosing the call by item index.
 */
#include "ui/unitEditorsMenu.h"

#include "ui/unitImages.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimeEdit>

#include <array>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Name of the dynamic property used as the mark; AttachEditorsMenu and HasEditorsMenu must agree
// on it.
constexpr const char* kMarker = "editorsMenu";

bool clipboardHasText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Empty clipboard text counts as nothing to paste, so Paste stays off.
    return data && data->hasText() && !data->text().isEmpty();
}

} // namespace

TEditorsMenuState EditorsMenuStateFor(const QWidget* field)
{
    TEditorsMenuState state;
    // Read once, so every branch below sees the same clipboard state.
    const bool paste = clipboardHasText();
    // Rules shared by text-like fields: a read-only field hides Undo and disables every editing
    // item, while Copy and Select All still follow selection and content. Example: a read-only
    // line edit with "abc" selected gives Copy and SelectAll on, and Cut, Delete, Paste off.
    const auto textRules = [&state, paste](bool readOnly, bool canUndo, bool selected, bool hasText) {
        state.UndoVisible = !readOnly;
        state.Undo = !readOnly && canUndo;
        state.Cut = !readOnly && selected;
        state.Copy = selected;
        state.Delete = !readOnly && selected;
        state.Paste = !readOnly && paste;
        state.SelectAll = hasText;
    };
    if (const auto* edit = qobject_cast<const QLineEdit*>(field)) {
        textRules(edit->isReadOnly(), edit->isUndoAvailable(), edit->hasSelectedText(), !edit->text().isEmpty());
    } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field)) {
        textRules(plain->isReadOnly(), plain->document()->isUndoAvailable(), plain->textCursor().hasSelection(),
                  !plain->document()->isEmpty());
    } else if (const auto* rich = qobject_cast<const QTextEdit*>(field)) {
        textRules(rich->isReadOnly(), rich->document()->isUndoAvailable(), rich->textCursor().hasSelection(),
                  !rich->document()->isEmpty());
    } else if (const auto* combo = qobject_cast<const QComboBox*>(field)) {
        // A non-editable combo has no line edit, so every item stays off.
        const QLineEdit* edit = combo->isEditable() ? combo->lineEdit() : nullptr;
        if (edit) {
            // UndoVisible is never set here, so editable combos show no Undo.
            state.Cut = state.Copy = state.Delete = edit->hasSelectedText();
            state.Paste = paste;
            state.SelectAll = !edit->text().isEmpty();
        }
    } else if (qobject_cast<const QTimeEdit*>(field)) {
        // Time fields get every item but Undo, whatever the selection or clipboard.
        state.Cut = state.Copy = state.Paste = state.Delete = state.SelectAll = true;
    } else if (qobject_cast<const QDateEdit*>(field)) {
        // Date fields get the same items except Delete.
        state.Cut = state.Copy = state.Paste = state.SelectAll = true;
    } else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(field)) {
        // A spin box keeps its text in a child line edit; without one, every item stays off.
        const QLineEdit* edit = spin->findChild<const QLineEdit*>();
        if (edit)
            textRules(spin->isReadOnly(), edit->isUndoAvailable(), edit->hasSelectedText(), !edit->text().isEmpty());
    }
    return state;
}

void AttachEditorsMenu(QWidget* field)
{
    field->setProperty(kMarker, true);
}

bool HasEditorsMenu(const QObject* object)
{
    // Objects that are not widgets answer false even if they carry the property.
    return object->isWidgetType() && object->property(kMarker).toBool();
}

TEditorsMenu::TEditorsMenu(QWidget* parent) : QMenu(parent)
{
    setObjectName(u"pmEditors"_s);
    // This order fixes the indices 0 to 5 that Prepare and apply rely on; reordering means
    // changing both.
    const std::array<std::tuple<const char*, QString, const char*>, 6> items{{
        {"mnEditorsUndo", u"Undo"_s, "back_24"},
        {"mnEditorsCut", u"Cut"_s, "cut_24"},
        {"mnEditorsCopy", u"Copy"_s, "copy_24"},
        {"mnEditorsPaste", u"Paste"_s, "paste_24"},
        {"mnEditorsDelete", u"Delete"_s, "del_24"},
        {"mnEditorsSelectAll", u"Select All"_s, "doc_ok_24"},
    }};
    for (int i = 0; i < int(items.size()); ++i) {
        // Separators before Cut and Select All set Undo and Select All apart from the clipboard
        // group.
        if (i == 1 || i == 5) addSeparator();
        const auto& [name, caption, image] = items[i];
        QAction* action = addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setIcon(ActionIcon(QString::fromLatin1(image)));
        // Each action passes its own index to apply.
        connect(action, &QAction::triggered, this, [this, i] { apply(i); });
        mItems.append(action);
    }
}

void TEditorsMenu::Prepare(QWidget* field)
{
    // mField is a QPointer, so a field destroyed before an item is triggered leaves it null and
    // apply does nothing.
    mField = field;
    const TEditorsMenuState state = EditorsMenuStateFor(field);
    mItems[0]->setVisible(state.UndoVisible);
    mItems[0]->setEnabled(state.Undo);
    mItems[1]->setEnabled(state.Cut);
    mItems[2]->setEnabled(state.Copy);
    mItems[3]->setEnabled(state.Paste);
    mItems[4]->setEnabled(state.Delete);
    mItems[5]->setEnabled(state.SelectAll);
}

void TEditorsMenu::PopupFor(QWidget* field, const QPoint& globalPos)
{
    Prepare(field);
    // popup does not block; the chosen item reaches the field later through apply.
    popup(globalPos);
}

void TEditorsMenu::apply(int item)
{
    QWidget* field = mField;
    if (!field) return;
    // Date, time and spin fields edit through their line edit; so do editable drop-down lists.
    if (auto* combo = qobject_cast<QComboBox*>(field)) field = combo->lineEdit();
    else if (qobject_cast<QAbstractSpinBox*>(field)) field = field->findChild<QLineEdit*>();
    // After the redirect, a spin box without a line-edit child or a non-editable combo has no line
    // edit, and no branch runs.
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        switch (item) {
        case 0: edit->undo(); break;
        case 1: edit->cut(); break;
        case 2: edit->copy(); break;
        case 3: edit->paste(); break;
        case 4: edit->del(); break;
        case 5: edit->selectAll(); break;
        }
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        switch (item) {
        case 0: plain->undo(); break;
        case 1: plain->cut(); break;
        case 2: plain->copy(); break;
        case 3: plain->paste(); break;
        // Text edits have no del(); the selection is removed through a cursor on the document.
        case 4: plain->textCursor().removeSelectedText(); break;
        case 5: plain->selectAll(); break;
        }
    } else if (auto* rich = qobject_cast<QTextEdit*>(field)) {
        switch (item) {
        case 0: rich->undo(); break;
        case 1: rich->cut(); break;
        case 2: rich->copy(); break;
        case 3: rich->paste(); break;
        case 4: rich->textCursor().removeSelectedText(); break;
        case 5: rich->selectAll(); break;
        }
    }
}
