// export-ics: the data folder's reminders, birthdays, private holidays and the holidays of chosen
// countries as one iCalendar file, for desktop and web calendars. import-ics: the events of an
// iCalendar file as reminders of the data folder.

#include "app/unitCalendarExport.h"
#include "app/unitCalendarImport.h"
#include "app/unitOptions.h"
#include "app/unitPreferences.h"
#include "app/unitProject.h"
#include "formats/unitCalendarEvents.h"
#include "platform/platformError.h"
#include "platform/platformFileStream.h"
#include "platform/platformSystemInfo.h"
#include "tools/toolCommands.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// export-ics loads the data folder read-only with the settings from its config.dat, along with the
// shipped holiday calendar. It takes the countries from --countries or, failing that, from the
// defaults, and checks each one case-insensitively against the calendar's countries before
// ExportCalendar builds the text and fills the counts. Without -o the calendar goes to stdout and
// the summary to stderr, so stdout holds nothing but the calendar; with -o the file gets the
// calendar and stdout gets the summary. import-ics reads a file, checks that it looks like
// iCalendar, opens the folder through OpenDataFolder, merges the events into its reminders and
// saves only when something was added or updated. DataFolderSettings is shared by both commands.
struct TExportArguments {
    // Used unless --years gives a value from 0 to 100.
    int years = 2;
    QStringList countries;
    // Tells an explicit but empty list, such as "--countries ,", apart from no option at all. An
    // empty list stays empty instead of falling back to the defaults.
    bool countriesGiven = false;
    QString output;
    QString folder;
};

QString parseArguments(const QStringList& arguments, TExportArguments& parsed)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == u"--years"_s) {
            bool ok = false;
            // When the value is missing, ok stays false and the same message as for a bad number
            // is returned.
            if (++i < arguments.size()) parsed.years = arguments.at(i).toInt(&ok);
            if (!ok || parsed.years < 0 || parsed.years > 100) return u"--years needs a number from 0 to 100"_s;
        } else if (argument == u"--countries"_s) {
            if (++i >= arguments.size()) return u"--countries needs country names such as Germany,France"_s;
            parsed.countriesGiven = true;
            // SkipEmptyParts drops items like "" and the trimmed check drops items like " ", so
            // "Germany, ,France" gives two names.
            for (const QString& name : arguments.at(i).split(u',', Qt::SkipEmptyParts))
                if (!name.trimmed().isEmpty()) parsed.countries.append(name.trimmed());
        } else if (argument == u"-o"_s) {
            if (++i >= arguments.size()) return u"-o needs a file"_s;
            parsed.output = arguments.at(i);
        } else if (argument.startsWith(u'-') || !parsed.folder.isEmpty()) {
            return u"unexpected argument \"%1\""_s.arg(argument);
        } else {
            parsed.folder = argument;
        }
    }
    // Filled here, so RunExportIcs always receives a folder path.
    if (parsed.folder.isEmpty()) parsed.folder = DefaultUserFolder();
    return {};
}

} // namespace

int RunExportIcs(const QStringList& arguments)
{
    TExportArguments parsed;
    if (const QString error = parseArguments(arguments, parsed); !error.isEmpty()) return UsageError(error);
    if (!QFileInfo(parsed.folder).isDir()) return Fail(u"%1: no such data folder"_s.arg(parsed.folder));

    const TStringList settings = DataFolderSettings(parsed.folder);
    TProjectOptions options;
    options.StartTimer = false;
    options.ReadOnly = true;
    options.Settings = &settings;
    TProject project(TProjectPaths::InFolders(parsed.folder, DefaultCommonFolder()), options);
    project.LoadPersons();
    project.LoadReminders();
    THolidayList holidays;
    const QString calendar = ShippedCalendarPath();
    // Unlike the calendar command, this one treats a damaged calendar as fatal, since the holidays
    // it would export could be incomplete.
    if (!LoadHolidayCalendar(holidays, calendar))
        return Fail(u"%1: the holiday calendar cannot be read"_s.arg(calendar));

    const QStringList known = CalendarCountries(holidays);
    // Without --countries, the country the holiday list shows, as the window's export does.
    QStringList countries = parsed.countriesGiven ? parsed.countries
                                                  : DefaultExportCountries(settings, SystemInfo::languageName(), known);
    // The check ignores case, but the names are passed on as typed, so "germany" reaches
    // ExportCalendar in lower case.
    for (const QString& country : countries)
        if (!known.contains(country, Qt::CaseInsensitive))
            return UsageError(u"the calendar has no country \"%1\"; it has %2"_s.arg(country, known.join(u", "_s)));

    TCalendarCounts counts;
    const QByteArray text = ExportCalendar(project.Persons, project.Reminders, holidays, countries, parsed.years,
                                           Clock::Now(), SystemZoneId(), LoadCalendarTexts(), &counts);
    const QString summary = u"%1 reminders, %2 birthdays, %3 private holidays, %4 holidays exported"_s
                                .arg(counts.Reminders).arg(counts.Birthdays).arg(counts.PrivateHolidays)
                                .arg(counts.Holidays);
    // Added to the summary only when at least one reminder was left out.
    const QString neverDue = counts.RemindersNeverDue > 0
                               ? u"; %1 enabled reminders left out: they never fire again"_s.arg(counts.RemindersNeverDue)
                               : QString();
    if (parsed.output.isEmpty()) {
        PrintOut(text);
        fprintf(stderr, "%s\n", (summary + neverDue).toUtf8().constData());
        return 0;
    }
    try {
        FileIO::WriteWholeFile(parsed.output, text);
    } catch (const EPeloraError& error) {
        return Fail(error.message());
    }
    PrintOut((summary + neverDue + u'\n').toUtf8());
    return 0;
}

// A missing config.dat gives empty settings. A config.dat that cannot be read is reported on
// stderr but is not fatal, and whatever the list holds at that point is returned.
TStringList DataFolderSettings(const QString& folder)
{
    TStringList settings;
    const QString path = QDir(folder).filePath(u"config.dat"_s);
    if (!QFileInfo::exists(path)) return settings;
    try {
        settings.LoadFromFile(path);
    } catch (const EPeloraError& error) {
        fprintf(stderr, "pelora-tool: %s\n", error.message().toUtf8().constData());
    }
    return settings;
}

int RunImportIcs(const QStringList& arguments)
{
    if (arguments.isEmpty() || arguments.size() > 2) return UsageError(u"import-ics needs FILE [DATA-FOLDER]"_s);
    // Any argument starting with '-' is refused, so a file or folder whose name begins that way
    // cannot be given.
    for (const QString& argument : arguments)
        if (argument.startsWith(u'-')) return UsageError(u"unexpected argument \"%1\""_s.arg(argument));
    const QString file = arguments.at(0);
    const QString folder = arguments.size() > 1 ? arguments.at(1) : DefaultUserFolder();
    QByteArray bytes;
    try {
        bytes = FileIO::ReadWholeFile(file);
    } catch (const EPeloraError& error) {
        return Fail(error.message());
    }
    // Checked before the data folder is opened, so a file of the wrong kind never touches the
    // folder.
    if (!LooksLikeCalendar(bytes)) return Fail(u"%1: not an iCalendar file"_s.arg(file));
    const TStringList settings = DataFolderSettings(folder);
    const auto project = OpenDataFolder(folder, false, settings);
    // The command exits with 1 here without printing a message of its own.
    if (!project) return 1;
    TCalendarImportCounts counts;
    if (!ImportCalendarFile(project->Reminders, bytes, SystemZoneId(), Clock::Now(),
                            DefaultSoundText(settings), counts))
        return Fail(u"%1: not an iCalendar file"_s.arg(file));
    // Saving happens only when something changed, so an import with nothing new or only skipped
    // events leaves the folder's files as they were.
    if (counts.Added + counts.Updated > 0 && !SaveDataFolder(*project)) return 1;
    QString summary = u"%1 added, %2 updated, %3 unchanged, %4 skipped\n"_s.arg(counts.Added)
                          .arg(counts.Updated).arg(counts.Unchanged).arg(counts.skippedTotal());
    // Adds one line per skip reason after the totals line.
    for (const auto& [reason, count] : counts.Skipped)
        summary += u"skipped %1: %2\n"_s.arg(count).arg(EventSkipText(reason));
    PrintOut(summary.toUtf8());
    return 0;
}
