// agenda: what is coming up in a data folder, as the program would see it at a given moment.

#include "tools/toolCommands.h"

using namespace Qt::StringLiterals;

int RunAgenda(const QStringList&)
{
    return Fail(u"agenda is not available in this build"_s);
}
