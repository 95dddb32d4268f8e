#include "ui/unitdlgEditIdentity.h"

#include "app/unitProject.h"

bool EditIdentity(QWidget* parent, TProject& project, TIdentity* person)
{
    Q_UNUSED(parent);
    Q_UNUSED(project);
    Q_UNUSED(person);
    return false;
}
