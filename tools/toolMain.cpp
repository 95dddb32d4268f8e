// pelora-tool: the command-line companion for Pelora's data files and holiday calendar.

#include "tools/toolCommands.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const char kUsage[] =
    "usage: pelora-tool COMMAND [ARGUMENTS]\n"
    "\n"
    "  dump [--type TYPE] [--keep-backup] FILE\n"
    "      print the records of a data file as JSON\n"
    "  pack [--type TYPE] [--keep-backup] IN.json OUT\n"
    "      write a data file from JSON, as the program saves it\n"
    "  holiday-date RULE [YEAR]\n"
    "      the date a holiday rule gives (this year by default)\n"
    "  calendar [--year Y] [FILE]\n"
    "      the holidays of a calendar file with their dates (the shipped calendar by default)\n"
    "  build-calendar SOURCE.tsv OUT\n"
    "      turn the readable calendar source into a calendar file\n"
    "  agenda [--now \"YYYY-MM-DD hh:mm:ss\"] [--calendar FILE] [DATA-FOLDER]\n"
    "      what is coming up: the holiday participants and what every reminder will do\n"
    "  update [--check] [--server URL] [--program-folder DIR] [--optional]\n"
    "      check the maker's server for updates of the program and install them\n"
    "\n"
    "TYPE: object, person, old-person, reminder, holiday, holiminder, options, backup.\n"
    "Without --type the type follows the file name (people.dat, users.dat, reminders.dat,\n"
    "holidays.dat, holidays.tmp, config.dat, *.pbk).\n";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty() || arguments.first() == u"--help"_s || arguments.first() == u"-h"_s) {
        std::fputs(kUsage, arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? 2 : 0;
    }
    const QString command = arguments.takeFirst();
    if (command == u"dump"_s)
        return RunDump(arguments);
    if (command == u"pack"_s)
        return RunPack(arguments);
    if (command == u"holiday-date"_s)
        return RunHolidayDate(arguments);
    if (command == u"calendar"_s)
        return RunCalendar(arguments);
    if (command == u"build-calendar"_s)
        return RunBuildCalendar(arguments);
    if (command == u"agenda"_s)
        return RunAgenda(arguments);
    if (command == u"update"_s)
        return RunUpdate(arguments);
    std::fputs(kUsage, stderr);
    return UsageError(u"unknown command \"%1\""_s.arg(command));
}
