#pragma once
// Pieces the program's dialogs build their pages from. Every piece carries an object name, so the
// interface language reaches its text by that name.

#include <QString>

class QKeyEvent;
class QLabel;
class QToolButton;
class QWidget;

// A label; a wrapping one for the explanations under a caption. buddy: the field it names, which
// also takes the label's text as its accessible name when it has none.
QLabel* DialogLabel(const char* name, const QString& text, QWidget* buddy = nullptr);
QLabel* DialogHint(const char* name, const QString& text);

// A tool button reached with Tab; accessibleName speaks for a text such as "..." or an icon.
QToolButton* DialogToolButton(const char* name, const QString& text, const QString& accessibleName);

// Ctrl+Enter is the dialog's "OK"; a plain Enter never closes it (it belongs to the field).
// True when the key was one of them.
bool IsCtrlEnter(const QKeyEvent& event);
bool IsPlainEnter(const QKeyEvent& event);
