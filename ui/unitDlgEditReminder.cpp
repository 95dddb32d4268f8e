#include "ui/unitDlgEditReminder.h"

#include "app/unitProject.h"

bool EditReminder(QWidget* parent, TProject& project, TReminder* reminder)
{
    Q_UNUSED(parent);
    Q_UNUSED(project);
    Q_UNUSED(reminder);
    return false;
}
