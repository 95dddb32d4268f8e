#pragma once
// Runs the program's own dialogs modally. Tests install a runner that works the dialog and ends
// it instead, so no test ever waits in a modal loop.

#include <functional>

class QDialog;

// Works the dialog and answers its result (QDialog::Accepted, QDialog::Rejected or the value it
// ended with).
using TModalRunner = std::function<int(QDialog& dialog)>;

// dialog.exec(), or the installed runner.
int RunModal(QDialog& dialog);
// An empty function goes back to exec().
void SetModalRunner(TModalRunner runner);
