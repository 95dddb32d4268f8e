#pragma once
// The reminder editor: text, schedule, sound and extra actions of one reminder.

#include <QWidget>

class TProject;
class TReminder;

// Edits reminder in place on a copy, or creates a new one when reminder is null. On "OK" the
// changes are copied back (the list hears Changed) or the new reminder is added to the project's
// list; true when the list was changed. The project is paused while the editor is open.
bool EditReminder(QWidget* parent, TProject& project, TReminder* reminder);
