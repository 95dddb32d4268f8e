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
    "  lng-unpack FILE.lng\n"
    "      print a language file as readable UTF-8 text (\"\\n\" is a line break in a value)\n"
    "  lng-pack TEXT OUT.lng\n"
    "      write a language file from that text\n"
    "  lng-pack --template OUT.txt\n"
    "      write the English template a translation starts from\n"
    "  lng-check FILE.lng|TEXT\n"
    "      list what a translation misses or gets wrong against the template\n"
    "  import FILE.csv [DATA-FOLDER]\n"
    "      merge the persons of an address-book export into the data folder\n"
    "  backup OUT.pbk [DATA-FOLDER]\n"
    "      write the persons and reminders into a backup file\n"
    "  restore [--overwrite|--keep] IN.pbk [DATA-FOLDER]\n"
    "      merge a backup into the data folder; records it holds already are kept unless\n"
    "      --overwrite is given\n"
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
    if (command == u"lng-unpack"_s)
        return RunLanguageUnpack(arguments);
    if (command == u"lng-pack"_s)
        return RunLanguagePack(arguments);
    if (command == u"lng-check"_s)
        return RunLanguageCheck(arguments);
    if (command == u"import"_s)
        return RunImport(arguments);
    if (command == u"backup"_s)
        return RunBackup(arguments);
    if (command == u"restore"_s)
        return RunRestore(arguments);
    std::fputs(kUsage, stderr);
    return UsageError(u"unknown command \"%1\""_s.arg(command));
}
