// The table of pelora-tool's commands. A new command is one entry here (and its Run function).

#include "tools/toolCommands.h"
#include "tools/toolHelp.h"

namespace {

// Shared by the --type option of dump and pack, so both help texts name the same types and
// file-name defaults. Nothing derives it from the record-type table or from typeFor, so a new type
// or default file name has to be added to this text by hand.
const char kTypes[] =
    "TYPE is one of object, person, old-person, reminder, holiday, holiminder, options and backup. "
    "Without --type the type follows the file name: people.dat (person), users.dat (old-person), "
    "reminders.dat (reminder), holidays.dat (holiday), holidays.tmp (holiminder), config.dat "
    "(options) and *.pbk (backup).";

} // namespace

// The one table that FindToolCommand, ToolUsageText, ToolCommandHelpText and ToolManPage all walk,
// so the order of the entries is the order of the usage list and of the man page's COMMANDS
// section. Each entry holds, in order: the name typed after the tool's name, its Run function, the
// argument synopsis, a one-line summary, the description, the options as name and text pairs, and
// the examples as command and text pairs. Empty braces stand for no options or no examples, and
// both help forms then leave out those headings.
const std::vector<TToolCommand>& ToolCommands()
{
    // A function-local static is built once, on the first call, and lives until the program ends.
    // The reference this function answers, and the pointers FindToolCommand hands out into it,
    // therefore stay valid. All texts are UTF-8 char literals, and the help code wraps and
    // simplifies them, so line breaks inside the literals do not matter. Only a blank line
    // ("\n\n") would start a new paragraph. The man page escapes dashes, backslashes and quotes
    // itself, so the texts are written plainly.
    static const std::vector<TToolCommand> commands = {
        {"dump",
         RunDump,
         "[--type TYPE] [--keep-backup] FILE",
         "print the records of a data file as JSON",
         "Prints the records of a Pelora data file as a JSON array, one object per record, with the "
         "record's field names as keys. A backup file (.pbk) prints an object with the arrays "
         "\"persons\" and \"reminders\"; config.dat prints its settings as an object. A damaged list "
         "file prints every record that reads whole, also those after a damaged stretch, and names "
         "each skipped stretch and the read error on standard error (exit status 1).",
         {{"--type TYPE", kTypes},
          {"--keep-backup", "read the file as a guarded list: its .crc checksum file is checked and "
                            "the .bkp copy is read when the file is damaged"}},
         {{"pelora-tool dump ~/.local/share/quorel/Pelora/people.dat", "the persons of the contact list"},
          {"pelora-tool dump --type reminder saved.dat", "a reminder list under another name"}}},
        {"pack",
         RunPack,
         "[--type TYPE] [--keep-backup] IN.json OUT",
         "write a data file from JSON, as the program saves it",
         "The inverse of dump: reads the JSON that dump prints and writes OUT exactly as Pelora "
         "saves that file. Keys that are missing take the record's cleared values.",
         {{"--type TYPE", kTypes},
          {"--keep-backup", "write the .crc checksum file and the .bkp copy beside OUT, as a "
                            "guarded list is saved (always done where OUT already has a .crc file)"}},
         {{"pelora-tool pack --keep-backup people.json people.dat",
           "a contact list with its checksum and backup copy"}}},
        {"holiday-date",
         RunHolidayDate,
         "RULE [YEAR]",
         "the date a holiday rule gives (this year by default)",
         "Computes the date of a holiday date rule, as the calendar does, for YEAR or the current "
         "year. Prints the date as a day number (days since 1899-12-30) and, when the rule gives a "
         "date, as YYYY-MM-DD on a second line; a rule that gives no date prints -1 alone.",
         {},
         {{"pelora-tool holiday-date 25.12 2026", "Christmas Day 2026"}}},
        {"calendar",
         RunCalendar,
         "[--year Y] [FILE]",
         "the holidays of a calendar file with their dates (the shipped calendar by default)",
         "Prints the holidays of a calendar file as a JSON array with the dates their rules give. "
         "Without FILE the calendar installed with Pelora is read.",
         {{"--year Y", "compute the dates for year Y instead of the current year"}},
         {{"pelora-tool calendar --year 2027", "next year's holidays of the installed calendar"}}},
        {"build-calendar",
         RunBuildCalendar,
         "SOURCE.tsv OUT",
         "turn the readable calendar source into a calendar file",
         "Reads the tab-separated calendar source (one holiday a line) and writes the calendar file "
         "OUT that Pelora reads (holidays.dat). The build uses it to make the shipped calendar.",
         {},
         {{"pelora-tool build-calendar holidays.tsv holidays.dat", "the calendar from its source"}}},
        {"agenda",
         RunAgenda,
         "[--now \"YYYY-MM-DD hh:mm:ss\"] [--calendar FILE] [DATA-FOLDER]",
         "what is coming up: the holiday participants and what every reminder will do",
         "Loads a data folder as Pelora loads it at start (the user's own folder by default) and "
         "prints as JSON the holiday participants of the next days and, for every reminder, what "
         "Pelora would do with it at that moment. Nothing is written.",
         {{"--now \"YYYY-MM-DD hh:mm:ss\"", "the moment to look from instead of now"},
          {"--calendar FILE", "the calendar file instead of the installed one"}},
         {{"pelora-tool agenda --now \"2026-12-24 18:00:00\"", "what Christmas Eve brings"}}},
        {"import",
         RunImport,
         "FILE [DATA-FOLDER]",
         "merge the persons of an address-book export (CSV or vCard) into the data folder",
         "Reads an address book's export and merges its persons into the data folder (the user's own "
         "folder by default). The reader follows the content: a vCard file (versions 2.1, 3.0 and "
         "4.0, many cards in one file) or a delimited text file with a header line (comma, semicolon "
         "or tab separated; fields may be quoted; UTF-8, UTF-16 with a byte-order mark or the ANSI "
         "code page). A card matches the person imported from a card of the same UID; otherwise a "
         "person of the same display name is updated, and any other entry adds one. From a card come "
         "the name (FN, else N), the birthday, the preferred e-mail address, the categories as groups, "
         "the sex and the wedding anniversary; a birthday without a year (--05-17) is kept with the "
         "year unknown. Prints how many persons were added, updated, unchanged and skipped, then each "
         "value that was not taken (a birthday in a form it does not read, one that reads either way "
         "round, an anniversary without a year, a field beyond the header, ...) with its reason. "
         "Refused while Pelora runs on the data folder.",
         {},
         {{"pelora-tool import contacts.csv", "the persons of an address-book export"},
          {"pelora-tool import phone.vcf", "the contacts a phone exported"}}},
        {"export-ics",
         RunExportIcs,
         "[--years N] [--countries NAMES] [-o FILE] [DATA-FOLDER]",
         "write reminders, birthdays and holidays as an iCalendar file",
         "Writes the data folder's enabled reminders (with their repetition and an alarm at the "
         "event, in the local time zone), the persons' birthdays and private holidays (yearly all-day "
         "events) and the holidays of the chosen countries (all-day events) as one iCalendar file "
         "(RFC 5545) for desktop and web calendars. Every event keeps its UID from one export to the "
         "next, so a calendar that imports the file again updates its events. Writes to standard "
         "output without -o. Only reads the data folder, so it works while Pelora runs.",
         {{"--years N", "the holidays of N years from this year (2 by default)"},
          {"--countries NAMES", "the countries whose holidays are written, as the calendar spells them, "
                                "comma-separated (by default the country the holiday list shows, as stored in the data "
                                "folder's settings; every country when that is \"All countries\")"},
          {"-o FILE", "write the calendar into FILE instead of standard output"}},
         {{"pelora-tool export-ics -o pelora.ics", "everything, for a desktop calendar"},
          {"pelora-tool export-ics --countries Germany,France --years 3", "three years of German and French holidays"}}},
        {"import-ics",
         RunImportIcs,
         "FILE [DATA-FOLDER]",
         "turn the events of an iCalendar file into reminders of the data folder",
         "Reads an iCalendar file (RFC 5545) and merges its events into the reminders of the data "
         "folder (the user's own folder by default). An event becomes a reminder where a reminder's "
         "kind holds it: once, daily, on days of the week, monthly on one day, yearly. The reminder "
         "fires when the event's first alarm would (an event at 09:00 with an alarm 15 minutes "
         "before gives 08:45), in the local time zone. Every other event is skipped and counted with "
         "its reason: repetitions at longer intervals or that end, several days of the month, left "
         "out or changed dates, all-day events without an alarm, one-time events in the past, and "
         "the birthdays and holidays Pelora exported itself. A reminder keeps its event's UID, so "
         "importing the same file again changes nothing, and an event Pelora exported maps back "
         "onto its own reminder. Prints how many reminders were added, updated and unchanged and how "
         "many events were skipped, by reason. Refused while Pelora runs on the data folder.",
         {},
         {{"pelora-tool import-ics calendar.ics", "the events of a calendar as reminders"}}},
        {"backup",
         RunBackup,
         "OUT.pbk [DATA-FOLDER]",
         "write the persons and reminders into a backup file",
         "Writes the persons and reminders of the data folder (the user's own folder by default) "
         "into a backup file, as \"Backup Data...\" does. An existing file is replaced only once the "
         "new one is complete. Only reads the data folder, so it works while Pelora runs.",
         {},
         {{"pelora-tool backup ~/pelora-$(date +%F).pbk", "a dated backup, for example from cron"}}},
        {"restore",
         RunRestore,
         "[--overwrite|--keep] IN.pbk [DATA-FOLDER]",
         "merge a backup into the data folder",
         "Merges the persons and reminders of a backup file into the data folder (the user's own "
         "folder by default), as \"Restore Data...\" does: records are matched by their stored key; "
         "records the folder does not hold are added, nothing is deleted. Refused while Pelora runs "
         "on the data folder.",
         {{"--overwrite", "write the backed-up records over the records they match"},
          {"--keep", "keep the records the folder holds already (the default)"}},
         {{"pelora-tool restore --overwrite saved.pbk", "bring every backed-up record back as it was"}}},
        {"lng-unpack",
         RunLanguageUnpack,
         "FILE.lng",
         "print a language file as readable UTF-8 text",
         "Deciphers a language file and prints its sections as readable UTF-8 text: \"[section]\" "
         "lines, then \"name=value\" lines. In a value \"\\n\" is a line break, \"\\t\" a tab, "
         "\"\\\\\" a backslash and \"\\xHH\" any other byte, so the text packs back to the same file.",
         {},
         {{"pelora-tool lng-unpack /usr/share/quorel/Pelora/languages/German.lng", "the German texts"}}},
        {"lng-pack",
         RunLanguagePack,
         "TEXT OUT.lng | --template OUT.txt",
         "write a language file from readable text, or the English template",
         "Reads the readable text that lng-unpack prints (lines starting with \"#\" are comments) and "
         "writes the enciphered language file OUT.lng. With --template it writes the English template "
         "a new translation starts from: every message and every text of every window.",
         {{"--template", "write the English template instead"}},
         {{"pelora-tool lng-pack --template Spanish.txt", "a new translation's starting point"},
          {"pelora-tool lng-pack Spanish.txt Spanish.lng", "the language file from it"}}},
        {"lng-check",
         RunLanguageCheck,
         "FILE.lng|TEXT",
         "list what a translation misses or gets wrong against the English template",
         "Compares a language file, or its readable text, with the English template and prints one "
         "line per fault: sections and texts missing or unknown, placeholders such as %s that differ, "
         "pop-up actions whose code or picture differ, lists with another number of lines. The exit "
         "status is 1 when anything is wrong.",
         {},
         {{"pelora-tool lng-check Spanish.txt", "what the Spanish translation still lacks"}}},
        {"update",
         RunUpdate,
         "[--check] [--server URL] [--program-folder DIR] [--optional]",
         "check the maker's server for updates of the program and install them",
         "Runs Pelora's own updater without a window, printing its stages and the outcome: reads "
         "the update index from the maker's server, and unless --check is given downloads, checks "
         "and installs the files that differ from the installed ones, answering yes to the "
         "confirmation. A program installed by the system's package manager is reported but not "
         "changed: it is updated through the package manager. Exit status 0 on success or when "
         "there are no updates.",
         {{"--check", "stop after the index: list the components that would be updated"},
          {"--server URL", "the server's address instead of the built-in one (or $PELORA_SERVER_URL)"},
          {"--program-folder DIR", "the folder of the program to update (by default the folder of "
                                   "pelora beside this tool)"},
          {"--optional", "take the optional components too"}},
         {{"pelora-tool update --check", "whether an update is available"}}},
        {"sync",
         RunSync,
         "[--dry-run] [--confirm-removals] [DATA-FOLDER] | --setup URL --user USER --password-stdin "
         "[--address-book NAME] [--calendar NAME] [--allow-http] [--trust-fingerprint SHA256] [DATA-FOLDER]",
         "sync the persons with a CardDAV address book, or set up the account to sync with",
         "Runs one two-way sync of the data folder (the user's own folder by default) with the "
         "address book of its sync account and prints the names of the records added, changed and "
         "removed on each side, the conflicts and what was skipped. A person changed on both sides "
         "keeps the version changed last; the other is kept in sync-conflicts.vcf beside the data. "
         "A sync that would remove more than a quarter of the records of either side (at least 10) "
         "changes nothing, lists what it would remove and exits with status 1. The state of the "
         "account is kept in sync-ACCOUNT.state, the server's cards in sync-ACCOUNT.cards. Refused "
         "while Pelora runs on the data folder. "
         "With --setup: finds the address books and calendars of USER on the server at URL (a bare "
         "address is enough: the server's well-known addresses lead to them), chooses one of each by "
         "its name, or the only one, and makes an address book and a calendar named \"Pelora\" where "
         "the account has none. The account is kept in the data folder's settings and the password "
         "in the desktop's secret store, as the mail password is. A wrong password, a certificate the "
         "system does not trust or a server that does not answer stop it with exit status 1, and "
         "nothing is stored.",
         {{"--dry-run", "compute and print everything, change nothing on either side"},
          {"--confirm-removals", "let a sync go on that removes many records"},
          {"--setup URL", "the server's address; https:// is assumed when none is given"},
          {"--user USER", "the user name on the server"},
          {"--password-stdin", "read the password from the first line of standard input"},
          {"--address-book NAME", "the address book of that name (made when the account has none)"},
          {"--calendar NAME", "the calendar of that name (made when the account has none)"},
          {"--allow-http", "allow plain HTTP to a server that is not on this machine: the password "
                           "then travels unencrypted"},
          {"--trust-fingerprint SHA256", "trust the server's certificate of this SHA-256 fingerprint "
                                         "although the system does not (a private server's own)"}},
         {{"echo \"$PASSWORD\" | pelora-tool sync --setup dav.example.org --user ann --password-stdin",
           "the address book and calendar of ann, or new ones named Pelora"},
          {"pelora-tool sync --dry-run", "what a sync would do"}}},
    };
    // Answers the table by reference, never a copy, so every caller sees the same entries in the
    // same order.
    return commands;
}
