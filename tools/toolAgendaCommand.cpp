// agenda: what is coming up in a data folder, loaded as the program loads it at start, at a
// moment of the user's choosing. Nothing is written.

#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "app/unitScheduler.h"
#include "platform/platformDateTime.h"
#include "tools/toolCommands.h"
#include "tools/toolJsonWriter.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Reads the agenda command line and, if asked, fixes the clock to a chosen moment. It then loads
// the persons, reminders, holiminders and holidays of a data folder read-only and without a timer,
// and asks the project to plan one tick at that moment. The result is printed as one JSON object
// holding the moment, every holiminder and every reminder, each with its dates and a short text of
// what that tick would do with it. Each item is judged by comparing its address with the pointers
// in the plan, so it must be the very object the project holds. When the project reports
// unreadable files after the first three loads, each reason is printed and the command exits with
// 1 before holidays are loaded or a plan is made.
struct TAgendaArguments {
    QString folder;
    QString calendar;
    // Kept apart from now because a time that was never given leaves now at 0.
    bool nowGiven = false;
    TDateTime now = 0;
};

// Returns an empty string on success, or else the first usage message. A flag takes the next
// argument by advancing i, so "--calendar x folder" uses x as the file and folder as the data
// folder. A second positional argument, or any unknown "--" option, is an error.
QString parseArguments(const QStringList& arguments, TAgendaArguments& parsed)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--now"_s) {
            // The ++i both checks for and consumes the value: if --now is last, i passes the end
            // and the message is returned before arguments[i] is read.
            if (++i >= arguments.size() || !DateTime::TryParse(arguments[i], parsed.now))
                return u"--now needs a time such as \"2026-12-24 18:00:00\""_s;
            parsed.nowGiven = true;
        } else if (argument == u"--calendar"_s) {
            if (++i >= arguments.size())
                return u"--calendar needs a file"_s;
            parsed.calendar = arguments[i];
        } else if (argument.startsWith(u"--"_s) || !parsed.folder.isEmpty()) {
            return u"unexpected argument \"%1\""_s.arg(argument);
        } else {
            parsed.folder = arguments[i];
        }
    }
    return QString();
}

// Writes the raw number under key and readable text under key + "Text". The text is empty when the
// value is not positive, so a date of 0 prints as 0 and "".
void writeDate(TJsonWriter& out, const QString& key, TDateTime value)
{
    out.key(key);
    out.value(value);
    out.key(key + u"Text"_s);
    out.value(value > 0 ? DateTime::Format(value) : QString());
}

// What the tick does with this reminder at now.
QString reminderAction(const TReminder& reminder, const TTickPlan& plan, TDateTime now)
{
    // Tested first, so a reminder that is both silent and the plan's notification reports the
    // silent action. The const_cast is only there to match the pointer type the set holds.
    if (plan.SilentReminders.contains(const_cast<TReminder*>(&reminder)))
        return u"runs its actions silently"_s;
    if (plan.Reminder == &reminder)
        return u"shows its notification"_s;
    // Due, but not picked by this plan, so a later tick has to handle it.
    if (IsReminderDue(reminder, now))
        return u"due; waits for a later tick"_s;
    return reminder.Enabled ? u"not due"_s : u"disabled"_s;
}

} // namespace

int RunAgenda(const QStringList& arguments)
{
    TAgendaArguments parsed;
    const QString error = parseArguments(arguments, parsed);
    if (!error.isEmpty())
        return UsageError(error);
    const QString folder = parsed.folder.isEmpty() ? DefaultUserFolder() : parsed.folder;
    if (!QFileInfo(folder).isDir())
        return Fail(u"%1: no such data folder"_s.arg(folder));
    // Set before Clock::Now is read on the next line, so that read returns the chosen moment.
    if (parsed.nowGiven)
        Clock::setNow(parsed.now);
    const TDateTime now = Clock::Now();

    TStringList settings; // the agenda never sends mail: no settings are needed
    TProjectPaths paths = TProjectPaths::InFolders(folder, DefaultCommonFolder());
    // --calendar replaces only the calendar path; every other file still comes from the data
    // folder.
    if (!parsed.calendar.isEmpty())
        paths.Calendar = parsed.calendar;
    if (!QFileInfo::exists(paths.Calendar))
        return Fail(u"%1: no such calendar file"_s.arg(paths.Calendar));
    TProjectOptions options;
    options.StartTimer = false;
    options.ReadOnly = true;
    // The project keeps a pointer to this local list, so the list must outlive the project, which
    // it does within this function.
    options.Settings = &settings;
    TProject project(paths, options);
    project.LoadPersons();
    project.LoadReminders();
    project.LoadHoliminders();
    if (!project.unreadableFiles().isEmpty()) {
        // Fail's own return value is dropped here so that every reason gets printed; the command
        // then exits with 1.
        for (const TUnreadableFile& file : project.unreadableFiles()) Fail(file.Reason);
        return 1;
    }
    project.LoadHolidays();
    const TTickPlan plan = project.PlanTick(now, true);

    TJsonWriter out;
    out.beginObject();
    out.key(u"Now"_s);
    out.value(DateTime::Format(now));
    out.key(u"Holiminders"_s);
    out.beginArray();
    for (int i = 0; i < project.Holiminders.Count(); ++i) {
        const THoliminder& participant = *project.Holiminders.Item(i);
        out.beginObject();
        out.key(u"Name"_s);
        out.value(QString::fromLatin1(participant.Name));
        out.key(u"Title"_s);
        out.value(participant.Title);
        writeDate(out, u"Date"_s, participant.Date);
        writeDate(out, u"NotifyAt"_s, participant.NotifyAt);
        out.key(u"Names"_s);
        out.value(participant.Names);
        out.key(u"AtNow"_s);
        // The same order as reminderAction, but holiminders have no silent or disabled case.
        out.value(plan.Holiminder == &participant ? u"shows its notification"_s
                  : IsHoliminderDue(participant, now) ? u"due; waits for a later tick"_s
                                                      : u"not due"_s);
        out.endObject();
    }
    out.endArray();
    out.key(u"Reminders"_s);
    out.beginArray();
    for (int i = 0; i < project.Reminders.Count(); ++i) {
        const TReminder& reminder = *project.Reminders.Item(i);
        out.beginObject();
        out.key(u"Name"_s);
        out.value(QString::fromLatin1(reminder.Name));
        out.key(u"Text"_s);
        out.value(reminder.Text);
        writeDate(out, u"NextDue"_s, reminder.NextDue);
        out.key(u"AtNow"_s);
        out.value(reminderAction(reminder, plan, now));
        out.endObject();
    }
    out.endArray();
    out.endObject();
    PrintOut(out.text());
    return 0;
}
