#pragma once
// Pieces the program's dialogs build their pages from. Every piece carries an object name, so the
// interface language reaches its text by that name.

#include <QString>

class QDialog;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

// A label; a wrapping one for the explanations under a caption. buddy: the field it names, which
// also takes the label's text as its accessible name when it has none.
QLabel* DialogLabel(const char* name, const QString& text, QWidget* buddy = nullptr);
QLabel* DialogHint(const char* name, const QString& text);
// The same naming for a window laid out in a Designer file, after its setup: every field that a
// label names and that has no accessible name of its own takes the label's text.
void NameFieldsByLabels(QWidget* window);

// widget with its object name, for a field the interface language or a test finds by it.
template <class T>
T* NamedWidget(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
// A one-line text field with the program's editing menu.
QLineEdit* DialogTextField(const char* name);

// A tool button reached with Tab; accessibleName speaks for a text such as "..." or an icon.
QToolButton* DialogToolButton(const char* name, const QString& text, const QString& accessibleName);

// The closing buttons at the foot of a dialog, on the right: the accepting one (acceptName, the
// default button) and "Cancel" (btnCancel), which rejects the dialog; the caller connects the
// accepting one.
struct TDialogButtons {
    QHBoxLayout* Row = nullptr;
    QPushButton* Accept = nullptr;
    QPushButton* Cancel = nullptr;
};
TDialogButtons DialogButtons(QDialog* dialog, const char* acceptName, const QString& acceptText);

// Ctrl+Enter is the dialog's "OK"; a plain Enter never closes it (it belongs to the field).
// True when the key was one of them.
// Makes window taller where a page of its tab controls needs more height for its wrapped texts
// than it has (a language whose sentences are longer than English ones).
void GrowToFitPages(QWidget* window);

bool IsCtrlEnter(const QKeyEvent& event);
bool IsPlainEnter(const QKeyEvent& event);
