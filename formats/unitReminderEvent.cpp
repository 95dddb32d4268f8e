/*
 * Turns a reminder into the text of an iCalendar event and reads that text back.
 * ReminderEventProperties and ApplyReminderEventFields map the reminder's state to and from
 * X-PELORA- properties, and ReadReminderEventFields and ReminderEventChangeTime read those
 * properties and LAST-MODIFIED from an event. WriteReminderEvent renders a fresh calendar through
 * TCalendarWriter and, when given a base body, splices the fresh lines into that body. All parsing
 * goes through contentLines, which keeps each line's raw bytes, so the base's untouched lines,
 * alarms and zones are written back byte for byte. eventRange, ownProperties and nestedRange then
 * find the event, its own properties and its alarm by line index.
 */
#include "formats/unitReminderEvent.h"

#include "data/unitOptionsList.h"
#include "formats/unitCalendarEvents.h"
#include "formats/unitVCard.h"
#include "infra/unitUserText.h"
#include "platform/platformCodePage.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// Marks every property this code owns on an event: any own property of the event with this prefix
// is read by ReadReminderEventFields and is always replaced by WriteReminderEvent.
const QByteArray kPrefix = QByteArrayLiteral("X-PELORA-");

// One content line of an iCalendar text: its bytes as they stood (folds and line end included),
// its name in upper case and its value unfolded.
struct TContentLine {
    // Raw also holds the continuation lines of a folded line, so joining the Raw of consecutive
    // lines gives back the text byte for byte, except for the empty lines that are skipped.
    QByteArray Raw;
    QByteArray Name;
    QByteArray Value;
};

// Works in two passes. The first cuts physical lines at LF, joins each line that starts with a
// space or tab onto the previous line, and skips empty lines. The second splits each logical line
// into its name and value.
QList<TContentLine> contentLines(const QByteArray& text)
{
    QList<TContentLine> lines;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        end = end < 0 ? text.size() : end + 1;
        const QByteArray physical = text.mid(at, end - at);
        at = end;
        QByteArray content = physical;
        while (content.endsWith('\n') || content.endsWith('\r'))
            content.chop(1);
        // Only the one leading space or tab of a continuation is removed. A continuation that
        // comes before any line is taken as a line of its own.
        if (!lines.isEmpty() && (content.startsWith(' ') || content.startsWith('\t'))) {
            lines.last().Raw += physical;
            lines.last().Value += content.mid(1);
            continue;
        }
        if (content.isEmpty()) continue;
        TContentLine line;
        line.Raw = physical;
        line.Value = content; // the whole line until it is split below
        lines.append(line);
    }
    for (TContentLine& line : lines) {
        const QByteArray whole = line.Value;
        qsizetype nameEnd = 0;
        // The name ends at the first ';' or ':', so parameters never become part of it.
        while (nameEnd < whole.size() && whole.at(nameEnd) != ';' && whole.at(nameEnd) != ':')
            ++nameEnd;
        line.Name = whole.left(nameEnd).trimmed().toUpper();
        bool quoted = false;
        qsizetype colon = nameEnd;
        // The value starts after the first colon outside double quotes. For
        // DESCRIPTION;ALTREP="cid:x":Hi the quoted colon is skipped and Value is Hi. A line with
        // no such colon gets an empty value.
        for (; colon < whole.size(); ++colon) {
            if (whole.at(colon) == '"') quoted = !quoted;
            if (whole.at(colon) == ':' && !quoted) break;
        }
        line.Value = colon < whole.size() ? whole.mid(colon + 1) : QByteArray();
    }
    return lines;
}

// Where the first VEVENT that is no changed instance lies: its BEGIN and END lines.
struct TEventRange {
    // -1 means not found, and found() also requires End to lie after Begin.
    qsizetype Begin = -1;
    qsizetype End = -1;
    bool found() const { return Begin >= 0 && End > Begin; }
};

// Follows each BEGIN:VEVENT by BEGIN/END depth to its matching END. A RECURRENCE-ID at the event's
// own depth marks a changed instance, and the scan then resumes after that instance's END. A BEGIN
// that has no matching END yields nothing, and the scan moves on to the next line.
TEventRange eventRange(const QList<TContentLine>& lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).Name != "BEGIN" || lines.at(i).Value.trimmed().toUpper() != "VEVENT") continue;
        int depth = 0;
        bool instance = false;
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            const TContentLine& line = lines.at(j);
            if (line.Name == "BEGIN") {
                ++depth;
            } else if (line.Name == "END") {
                if (depth == 0) {
                    if (!instance) return {i, j};
                    i = j;
                    break;
                }
                --depth;
            } else if (depth == 0 && line.Name == "RECURRENCE-ID") {
                instance = true;
            }
        }
    }
    return {};
}

// The lines of the event's own properties (not those of its alarms) by index.
QList<qsizetype> ownProperties(const QList<TContentLine>& lines, const TEventRange& range)
{
    QList<qsizetype> own;
    int depth = 0;
    // Depth counts nested components such as VALARM, so only lines at depth 0 are kept. The BEGIN
    // and END lines themselves are never kept.
    for (qsizetype i = range.Begin + 1; i < range.End; ++i) {
        const QByteArray& name = lines.at(i).Name;
        if (name == "BEGIN")
            ++depth;
        else if (name == "END")
            --depth;
        else if (depth == 0)
            own.append(i);
    }
    return own;
}

// The first nested component named component inside the range: its BEGIN and END lines.
TEventRange nestedRange(const QList<TContentLine>& lines, const TEventRange& range,
                        const QByteArray& component)
{
    // Each BEGIN in the range is followed to its matching END. A component with another name is
    // skipped whole by moving i past its END, so a component of the wanted name nested inside it
    // is never returned.
    for (qsizetype i = range.Begin + 1; i < range.End; ++i) {
        if (lines.at(i).Name != "BEGIN") continue;
        const bool wanted = lines.at(i).Value.trimmed().toUpper() == component;
        int depth = 0;
        for (qsizetype j = i + 1; j < range.End; ++j) {
            if (lines.at(j).Name == "BEGIN") ++depth;
            // depth-- == 0 tests before it decrements: the END met at depth 0 closes the component
            // opened at i, and any other END closes a deeper one.
            if (lines.at(j).Name == "END" && depth-- == 0) {
                if (wanted) return {i, j};
                i = j;
                break;
            }
        }
    }
    return {};
}

// Both ends are inclusive, so a range's Begin and End copy the whole component with its BEGIN and
// END lines.
QByteArray rawOf(const QList<TContentLine>& lines, qsizetype from, qsizetype to)
{
    QByteArray raw;
    for (qsizetype i = from; i <= to; ++i)
        raw += lines.at(i).Raw;
    return raw;
}

// A VTIMEZONE of that TZID among the calendar's own components.
TEventRange zoneRange(const QList<TContentLine>& lines, const QByteArray& tzid)
{
    // The TZID is looked for in every line up to the zone's END:VTIMEZONE, including nested
    // STANDARD and DAYLIGHT parts. An empty tzid matches the first zone that has any TZID line. A
    // zone with a different TZID is skipped by resuming after its END.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).Name != "BEGIN" || lines.at(i).Value.trimmed().toUpper() != "VTIMEZONE") continue;
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            if (lines.at(j).Name == "TZID" && (tzid.isEmpty() || lines.at(j).Value.trimmed() == tzid)) {
                for (qsizetype k = j; k < lines.size(); ++k)
                    if (lines.at(k).Name == "END" && lines.at(k).Value.trimmed().toUpper() == "VTIMEZONE")
                        return {i, k};
            }
            if (lines.at(j).Name == "END" && lines.at(j).Value.trimmed().toUpper() == "VTIMEZONE") {
                i = j;
                break;
            }
        }
    }
    return {};
}

QString flag(bool value)
{
    return value ? u"TRUE"_s : u"FALSE"_s;
}

QString timeText(TDateTime value)
{
    // A zero or negative time is written as 0, which readTime reads back as 0.
    if (value <= 0) return u"0"_s;
    const QDateTime local = DateTime::ToQDateTime(value);
    // Local wall-clock time with no zone or Z suffix, the same form readTime parses.
    return local.toString(u"yyyyMMdd'T'HHmmss"_s);
}

bool readTime(const QString& text, TDateTime& value)
{
    if (text.trimmed() == u"0"_s) {
        value = 0;
        return true;
    }
    const QDateTime local = QDateTime::fromString(text.trimmed(), u"yyyyMMdd'T'HHmmss"_s);
    // On a parse failure the value is left untouched, and false tells the caller the property
    // could not be used.
    if (!local.isValid()) return false;
    value = DateTime::FromQDateTime(local);
    return true;
}

// The option names the properties hold on their own, in both their forms; the event's UID too.
bool heldOption(const QByteArray& name)
{
    // The list is built once, on first use. LaunchFile and CalendarUID are listed under both their
    // legacy and full keys, so an option stored under either name counts as held, and case is
    // ignored.
    static const QList<QByteArray> held = [] {
        QList<QByteArray> names{ReminderOptions::EnableLaunch, ReminderOptions::SendEmail,
                                ReminderOptions::Recipient, ReminderOptions::SilentMode,
                                UserText::FullKey(u"Sound"_s)};
        for (const char* text : {"LaunchFile", "CalendarUID"}) {
            names << UserText::LegacyKey(QString::fromLatin1(text))
                  << UserText::FullKey(QString::fromLatin1(text));
        }
        return names;
    }();
    for (const QByteArray& known : held)
        if (name.compare(known, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Keeps the nonempty option lines whose names are not held. These have no property of their own
// and travel together in X-PELORA-OPTIONS.
QByteArray otherOptions(const TReminder& reminder)
{
    TStringList lines;
    lines.SetText(reminder.Options);
    TStringList kept;
    for (int i = 0; i < lines.Count(); ++i) {
        const QByteArray line = lines.Lines().at(i);
        if (!line.isEmpty() && !heldOption(lines.NameOf(i))) kept.Add(line);
    }
    return kept.Text();
}

} // namespace

QList<std::pair<QByteArray, QString>> ReminderEventProperties(const TReminder& reminder)
{
    QStringList others;
    TStringList lines;
    lines.SetText(otherOptions(reminder));
    for (const QByteArray& line : lines.Lines())
        others.append(CodePage::wideFromAnsi(line));
    // flag always yields TRUE or FALSE, so the four flag properties are always written. KEY,
    // SOUND, LAUNCH-FILE, EMAIL-TO and OPTIONS fall away below whenever they are empty.
    QList<std::pair<QByteArray, QString>> properties{
        {"X-PELORA-KEY", QString::fromLatin1(reminder.Name)},
        {"X-PELORA-ENABLED", flag(reminder.Enabled != 0)},
        {"X-PELORA-START", timeText(reminder.Start)},
        {"X-PELORA-NEXT-DUE", timeText(reminder.NextDue)},
        {"X-PELORA-SOUND", reminder.soundText()},
        {"X-PELORA-LAUNCH", flag(reminder.optionFlag(ReminderOptions::EnableLaunch))},
        {"X-PELORA-LAUNCH-FILE", reminder.optionText(QString::fromLatin1(ReminderOptions::LaunchFile))},
        {"X-PELORA-EMAIL", flag(reminder.optionFlag(ReminderOptions::SendEmail))},
        {"X-PELORA-EMAIL-TO", CodePage::wideFromAnsi(reminder.optionValue(ReminderOptions::Recipient))},
        {"X-PELORA-SILENT", flag(reminder.optionFlag(ReminderOptions::SilentMode))},
        {"X-PELORA-OPTIONS", others.join(u'\n')},
    };
    // An empty value is no valid property for common readers; a missing one reads as empty.
    properties.removeIf(
        [](const std::pair<QByteArray, QString>& property) { return property.second.isEmpty(); });
    return properties;
}

TReminderEventFields ReadReminderEventFields(const QByteArray& body)
{
    TReminderEventFields fields;
    const QList<TContentLine> lines = contentLines(body);
    const TEventRange range = eventRange(lines);
    if (!range.found()) return fields;
    // Only the event's own properties are read, so X-PELORA- lines inside an alarm are ignored. A
    // property the event lacks leaves its field at the default, and only X-PELORA-KEY sets
    // Written.
    for (const qsizetype index : ownProperties(lines, range)) {
        const TContentLine& line = lines.at(index);
        if (!line.Name.startsWith(kPrefix)) continue;
        const QByteArray name = line.Name.mid(kPrefix.size());
        // Values are unescaped as iCalendar text first. A flag counts as on only for TRUE, in any
        // case and after trimming.
        const QString value = UnescapeText(QString::fromUtf8(line.Value));
        const bool on = value.trimmed().compare(u"TRUE"_s, Qt::CaseInsensitive) == 0;
        if (name == "KEY") {
            fields.Written = true;
            fields.Key = value.trimmed().toLatin1();
        } else if (name == "ENABLED") {
            fields.Enabled = on;
        } else if (name == "START") {
            // HasStart tells whether the value parsed. A value of 0 parses and gives a Start of 0.
            fields.HasStart = readTime(value, fields.Start);
        } else if (name == "NEXT-DUE") {
            fields.HasNextDue = readTime(value, fields.NextDue);
        } else if (name == "SOUND") {
            fields.Sound = value;
        } else if (name == "LAUNCH") {
            fields.Launch = on;
        } else if (name == "LAUNCH-FILE") {
            fields.LaunchFile = value;
        } else if (name == "EMAIL") {
            fields.Email = on;
        } else if (name == "EMAIL-TO") {
            fields.Recipient = value;
        } else if (name == "SILENT") {
            fields.Silent = on;
        } else if (name == "OPTIONS") {
            TStringList options;
            // Empty lines and CRs are dropped, and each line is converted back to the ANSI code
            // page, the reverse of ReminderEventProperties.
            for (const QString& option : value.split(u'\n', Qt::SkipEmptyParts))
                options.Add(CodePage::ansiFromWide(QString(option).remove(u'\r')));
            fields.OtherOptions = options.Text();
        }
    }
    return fields;
}

TDateTime ReminderEventChangeTime(const QByteArray& body)
{
    const QList<TContentLine> lines = contentLines(body);
    const TEventRange range = eventRange(lines);
    if (!range.found()) return 0;
    for (const qsizetype index : ownProperties(lines, range)) {
        // Only the first LAST-MODIFIED among the event's own properties counts. If it does not
        // parse, the result is 0 even when another one follows.
        if (lines.at(index).Name != "LAST-MODIFIED") continue;
        const QString text = QString::fromLatin1(lines.at(index).Value.trimmed());
        // A trailing Z marks UTC. Without it the text is read as local time. Either way the result
        // is converted to local time.
        QDateTime when = QDateTime::fromString(text, u"yyyyMMdd'T'HHmmss'Z'"_s);
        if (when.isValid()) {
            when.setTimeZone(QTimeZone::utc());
        } else {
            when = QDateTime::fromString(text, u"yyyyMMdd'T'HHmmss"_s);
        }
        return when.isValid() ? DateTime::FromQDateTime(when.toLocalTime()) : 0;
    }
    return 0;
}

void ApplyReminderEventFields(TReminder& reminder, const TReminderEventFields& fields)
{
    // Only the enabled state, the sound and the options are applied. The Key, Start and NextDue of
    // the fields are not applied here.
    reminder.Enabled = fields.Enabled ? 1 : 0;
    reminder.setSoundText(fields.Sound);
    // The options the properties do not hold are replaced as a whole; the event's UID stays.
    TStringList lines;
    lines.SetText(reminder.Options);
    TStringList kept;
    for (int i = 0; i < lines.Count(); ++i) {
        const QByteArray line = lines.Lines().at(i);
        if (!line.isEmpty() && heldOption(lines.NameOf(i))) kept.Add(line);
    }
    TStringList others;
    others.SetText(fields.OtherOptions);
    for (const QByteArray& line : others.Lines())
        if (!line.isEmpty()) kept.Add(line);
    reminder.Options = kept.Text();
    // These setters run after Options is rebuilt, so the values read from the event overwrite the
    // held entries that were carried over from the current options.
    reminder.setOptionFlag(ReminderOptions::EnableLaunch, fields.Launch);
    reminder.setOptionText(QString::fromLatin1(ReminderOptions::LaunchFile), fields.LaunchFile);
    reminder.setOptionFlag(ReminderOptions::SendEmail, fields.Email);
    reminder.setOptionValue(ReminderOptions::Recipient, CodePage::ansiFromWide(fields.Recipient));
    reminder.setOptionFlag(ReminderOptions::SilentMode, fields.Silent);
}

QByteArray WriteReminderEvent(const TReminder& reminder, const QByteArray& uid,
                              const TReminderEventBase& base, const QByteArray& zoneId, TDateTime changed,
                              TDateTime now)
{
    // The event fires at Start; where "remind later" moved a one-time reminder is Pelora's own.
    TReminder schedule;
    // Works on a copy so that a one-time reminder's NextDue can be reset for the event, while the
    // properties, built from the unchanged reminder, still carry its real NextDue.
    schedule.Assign(&reminder);
    if (schedule.Kind == rkOnce) schedule.NextDue = schedule.Start;
    TReminderEventExtras extras;
    extras.Uid = uid;
    extras.LastModified = changed;
    extras.Properties = ReminderEventProperties(reminder);
    // The fresh event gets an alarm only while the reminder is enabled.
    extras.Alarm = reminder.Enabled != 0;
    // A reminder switched off takes its alarm off the server's event, so no other client rings.
    const bool keepSchedule = base.KeepSchedule && reminder.Enabled != 0;
    TCalendarWriter writer(zoneId, now);
    if (!writer.addReminder(schedule, extras)) {
        // A kind no rule gives (a weekly reminder without days) keeps its start as a single event.
        schedule.Kind = rkOnce;
        schedule.NextDue = schedule.Start;
        writer.addReminder(schedule, extras);
    }
    QByteArray fresh = writer.text();
    // Without a base, the fresh calendar is the whole result. The same holds when either text has
    // no event other than changed instances.
    if (base.Body.isEmpty()) return fresh;
    QList<TContentLine> lines = contentLines(base.Body);
    const TEventRange range = eventRange(lines);
    const QList<TContentLine> made = contentLines(fresh);
    const TEventRange madeRange = eventRange(made);
    if (!range.found() || !madeRange.found()) return fresh;
    // Gives the base's last line a CRLF ending when it lacks one, so the rebuilt body ends with a
    // complete line.
    if (!lines.last().Raw.endsWith('\n')) lines.last().Raw += "\r\n";

    // Names whose base lines are dropped and whose fresh lines go in instead. UID and the
    // timestamps are always replaced, SUMMARY unless the base's text is kept, and the date and
    // recurrence properties unless the base's schedule is kept. isReplaced adds every X-PELORA-
    // property.
    QList<QByteArray> replaced{"UID", "DTSTAMP", "LAST-MODIFIED"};
    if (!base.KeepText) replaced << "SUMMARY";
    if (!keepSchedule)
        replaced << "DTSTART"
                 << "DTEND"
                 << "DURATION"
                 << "RRULE"
                 << "RDATE"
                 << "EXDATE"
                 << "EXRULE";
    auto isReplaced = [&replaced](const QByteArray& name) {
        return name.startsWith(kPrefix) || replaced.contains(name);
    };

    QByteArray properties;
    // The fresh replacements are collected in their fresh order and are placed right after the
    // base's BEGIN:VEVENT.
    for (const qsizetype index : ownProperties(made, madeRange))
        if (isReplaced(made.at(index).Name)) properties += made.at(index).Raw;
    // Only the first VALARM of each event is considered, and any further base alarms stay as they
    // were.
    const TEventRange madeAlarm = nestedRange(made, madeRange, "VALARM");
    const TEventRange alarm = nestedRange(lines, range, "VALARM");

    QSet<qsizetype> dropped;
    for (const qsizetype index : ownProperties(lines, range))
        if (isReplaced(lines.at(index).Name)) dropped.insert(index);
    QByteArray alarmText;
    // When the schedule is rewritten, the base's first alarm is dropped whole and the fresh alarm,
    // if there is one, takes its place. With no fresh alarm, as for a disabled reminder, the event
    // is left without it.
    if (!keepSchedule) {
        if (madeAlarm.found()) alarmText = rawOf(made, madeAlarm.Begin, madeAlarm.End);
        if (alarm.found())
            for (qsizetype i = alarm.Begin; i <= alarm.End; ++i)
                dropped.insert(i);
    } else if (!alarm.found() && madeAlarm.found()) {
        // An event without an alarm fires at its start, as the new one does: it gets Pelora's.
        alarmText = rawOf(made, madeAlarm.Begin, madeAlarm.End);
    } else if (!base.KeepText && alarm.found() && madeAlarm.found()) {
        // The alarm that shows the text shows the new one.
        bool display = false;
        for (qsizetype i = alarm.Begin + 1; i < alarm.End; ++i)
            if (lines.at(i).Name == "ACTION" && lines.at(i).Value.trimmed().toUpper() == "DISPLAY")
                display = true;
        QByteArray description;
        for (qsizetype i = madeAlarm.Begin + 1; i < madeAlarm.End; ++i)
            if (made.at(i).Name == "DESCRIPTION") description = made.at(i).Raw;
        // This runs only when the base alarm has ACTION:DISPLAY. Its first DESCRIPTION line takes
        // the fresh one's bytes. Each later DESCRIPTION, or every one of them when the fresh alarm
        // has none, gets an empty Raw and so drops out.
        for (qsizetype i = alarm.Begin + 1; display && i < alarm.End; ++i) {
            if (lines.at(i).Name == "DESCRIPTION") {
                lines[i].Raw = description;
                description.clear();
            }
        }
    }

    // The calendar's zone where the new times name one the base does not define.
    QByteArray zone;
    if (!keepSchedule) {
        QByteArray tzid;
        // The last TZID in the fresh text is used. A zone is copied in only when the base defines
        // none with that id and the fresh text holds one.
        for (const TContentLine& line : made)
            if (line.Name == "TZID") tzid = line.Value.trimmed();
        if (!tzid.isEmpty() && !zoneRange(lines, tzid).found()) {
            const TEventRange madeZone = zoneRange(made, tzid);
            if (madeZone.found()) zone = rawOf(made, madeZone.Begin, madeZone.End);
        }
    }

    QByteArray body;
    // Copies the base lines in order with insertions: the zone before BEGIN:VEVENT, the fresh
    // properties after it, and the alarm where the base's first alarm began or else just before
    // END:VEVENT. Dropped lines are left out. alarm.Begin is -1 when the base has no alarm and so
    // never matches, and clearing alarmText keeps it from being inserted twice.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == range.Begin) body += zone;
        if (i == alarm.Begin && !alarmText.isEmpty()) {
            body += alarmText;
            alarmText.clear();
        }
        if (i == range.End) body += alarmText;
        if (!dropped.contains(i)) body += lines.at(i).Raw;
        if (i == range.Begin) body += properties;
    }
    return body;
}
