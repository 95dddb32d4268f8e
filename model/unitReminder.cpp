/*
 * Implements reminder records and their stored settings. TReminder keeps fixed fields plus a few
 * compact texts. Options is a set of key lines: every option accessor parses it into a
 * TStringList, edits that list and writes the whole text back, so each setter rewrites all of
 * Options. Sound holds the code-page form of the four-field sound text, while a full form can sit
 * in Options under the key built from "Sound"; soundText combines the two and setSoundText writes
 * both. TReminderSound parses and builds the four-field text, and TReminderList loads its file by
 * plainly appending records.
 */
#include "model/unitReminder.h"

#include "data/unitDataStreaming.h"
#include "data/unitOptionsList.h"
#include "data/unitTextPool.h"
#include "infra/unitUserText.h"
#include "platform/platformCodePage.h"
#include "platform/platformFileStream.h"

namespace {

// The Options key of the Sound field's full form.
const QString kSoundName = QStringLiteral("Sound");

// Answers fallback when the field is absent or not a base-10 integer. For the fields of "1|x|5",
// index 1 gives the fallback and index 2 gives 5.
qint32 numberOr(const QStringList& fields, int index, qint32 fallback)
{
    if (index >= fields.size()) return fallback;
    bool ok = false;
    const qint32 value = fields.at(index).toInt(&ok, 10);
    return ok ? value : fallback;
}

// Builds a fresh line list on every call: nothing is cached between accessors, so Options stays
// the only stored copy.
TStringList optionLines(const QByteArray& text)
{
    TStringList lines;
    lines.SetText(text);
    return lines;
}

} // namespace

TReminderSound TReminderSound::fromText(const QString& text)
{
    // The file is everything after the third separator, so a "|" inside a path survives.
    const QStringList fields = text.split(u'|');
    TReminderSound sound;
    // Only a first field of exactly "1" enables the sound. An empty text splits into one empty
    // field, so it reads as disabled, count 1, pause 10 and no file.
    sound.enabled = !fields.isEmpty() && fields.at(0) == u"1";
    sound.count = numberOr(fields, 1, 1);
    sound.pause = numberOr(fields, 2, 10);
    // section(u'|', 3) returns everything from the fourth field to the end. For "1|2|30|a|b.wav"
    // the file is "a|b.wav", whereas fields.at(3) would stop at "a".
    if (fields.size() > 3) sound.file = text.section(u'|', 3);
    return sound;
}

QString TReminderSound::toText() const
{
    // Always writes all four fields with the file last, so fromText reads back the same values
    // even when the file contains "|".
    return (enabled ? QStringLiteral("1|") : QStringLiteral("0|")) + QString::number(count) + u'|' +
           QString::number(pause) + u'|' + file;
}

TReminder::TReminder()
{
    TReminder::Clear();
}

void TReminder::Clear()
{
    TNamedObject::Clear();
    Text.clear();
    Start = 0;
    NextDue = 0;
    Enabled = 0;
    Kind = rkOnce;
    Days.clear();
    ReservedNumber = 0;
    Sound.clear();
    StatusIcons.clear();
    Options.clear();
}

void TReminder::Assign(const TNamedObject* source)
{
    TNamedObject::Assign(source);
    // A source that is not a reminder gets only the base copy; the reminder fields keep their
    // values.
    const auto* reminder = dynamic_cast<const TReminder*>(source);
    if (!reminder) return;
    Text = reminder->Text;
    Start = reminder->Start;
    NextDue = reminder->NextDue;
    Enabled = reminder->Enabled;
    Kind = reminder->Kind;
    Days = reminder->Days;
    ReservedNumber = reminder->ReservedNumber;
    Sound = reminder->Sound;
    StatusIcons = reminder->StatusIcons;
    Options = reminder->Options;
}

qint32 TReminder::DataSize() const
{
    // Follows SaveToStream's order: two doubles (Start, NextDue), two integers (Enabled, Kind),
    // Days, then one more integer for ReservedNumber and the three remaining texts.
    return TNamedObject::DataSize() + WideSize(Text) + 2 * DoubleSize() + 2 * IntegerSize() + AnsiSize(Days) +
           IntegerSize() + AnsiSize(Sound) + AnsiSize(StatusIcons) + AnsiSize(Options);
}

void TReminder::SaveToStream(TStream& stream) const
{
    TNamedObject::SaveToStream(stream);
    WriteWide(stream, Text);
    WriteDouble(stream, Start);
    WriteDouble(stream, NextDue);
    WriteInteger(stream, Enabled);
    WriteInteger(stream, Kind);
    WriteAnsi(stream, Days);
    WriteInteger(stream, ReservedNumber);
    WriteAnsi(stream, Sound);
    WriteAnsi(stream, StatusIcons);
    WriteAnsi(stream, Options);
}

void TReminder::LoadFromStream(TStream& stream)
{
    TNamedObject::LoadFromStream(stream);
    // The compact readers read back the fields that WriteWide and WriteAnsi wrote; the order must
    // match SaveToStream exactly.
    Text = ReadCompactWide(stream);
    Start = ReadDouble(stream);
    NextDue = ReadDouble(stream);
    Enabled = ReadInteger(stream);
    Kind = ReadInteger(stream);
    Days = ReadCompactAnsi(stream);
    ReservedNumber = ReadInteger(stream);
    Sound = ReadCompactAnsi(stream);
    StatusIcons = ReadCompactAnsi(stream);
    Options = ReadCompactAnsi(stream);
}

void TReminder::ShareTexts(TTextPool& pool)
{
    // Newest first, as read: the text arena takes back the room of the newest blocks at once.
    pool.Share(Options);
    pool.Share(StatusIcons);
    pool.Share(Sound);
    pool.Share(Days);
}

QByteArray TReminder::optionValue(const QByteArray& key) const
{
    // Parses the whole Options text on every call.
    return GetOption(optionLines(Options), key);
}

void TReminder::setOptionValue(const QByteArray& key, const QByteArray& value)
{
    TStringList lines = optionLines(Options);
    SetOption(lines, key, value);
    Options = lines.Text();
}

QString TReminder::optionText(const QString& key) const
{
    // Reads straight from the Options text, without the line list that the other accessors build.
    return UserText::ReadFromText(Options, key);
}

void TReminder::setOptionText(const QString& key, const QString& value)
{
    TStringList lines = optionLines(Options);
    UserText::Write(lines, key, value);
    Options = lines.Text();
}

QString TReminder::soundText() const
{
    // Combines the code-page Sound with the full form kept in Options under UserText::FullKey of
    // "Sound".
    return UserText::FromForms(Sound, optionValue(UserText::FullKey(kSoundName)));
}

void TReminder::setSoundText(const QString& text)
{
    // A record saved unchanged keeps its bytes.
    if (soundText() == text) return;
    // Sound gets the code-page conversion. The full form then goes into Options through
    // setOptionValue, which rewrites the whole Options text.
    Sound = CodePage::ansiFromWide(text);
    setOptionValue(UserText::FullKey(kSoundName), UserText::FullForm(Sound, text));
}

bool TReminder::optionFlag(const QByteArray& key) const
{
    return GetBool(optionLines(Options), key);
}

void TReminder::setOptionFlag(const QByteArray& key, bool flag)
{
    TStringList lines = optionLines(Options);
    SetBool(lines, key, flag);
    Options = lines.Text();
}

bool TReminder::isSilent() const
{
    const TStringList lines = optionLines(Options);
    // Parses Options once for all three flags. Silent needs SilentMode plus at least one of
    // EnableLaunch or SendEmail.
    return GetBool(lines, ReminderOptions::SilentMode) &&
           (GetBool(lines, ReminderOptions::EnableLaunch) || GetBool(lines, ReminderOptions::SendEmail));
}

int TReminderList::LoadFromStream(TStream* stream, int count)
{
    // No clear, no load events and no busy check: each record simply joins the list.
    return stream ? readRecords(*stream, count > 0 ? count : -1) : 0;
}

void TReminderList::LoadFromFile(const QString& path)
{
    // The file stream is a local object, so it is destroyed both on return and when a read error
    // propagates.
    TFileStream file(path, TFileStream::OpenReadDenyWrite);
    LoadFromStream(&file, -1);
}
