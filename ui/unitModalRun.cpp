/*
 * Holds one program-wide runner in a function-local static; RunModal calls it when set and exec()
 * otherwise.
 */
#include "ui/unitModalRun.h"

#include <QDialog>

#include <utility>

namespace {

TModalRunner& installedRunner()
{
    static TModalRunner runner;
    return runner;
}

} // namespace

int RunModal(QDialog& dialog)
{
    if (const TModalRunner& runner = installedRunner()) return runner(dialog);
    return dialog.exec();
}

void SetModalRunner(TModalRunner runner)
{
    installedRunner() = std::move(runner);
}
