#pragma once
// The person editor: name, birthday, sex, e-mail address, groups and the holidays to be
// congratulated on.

#include <QWidget>

class TProject;
class TIdentity;

// Edits person in place on a copy, or creates a new one when person is null. On "OK" the changes
// are copied back (the list hears Changed) or the new person is added to the project's list;
// true when the list was changed.
bool EditIdentity(QWidget* parent, TProject& project, TIdentity* person);
