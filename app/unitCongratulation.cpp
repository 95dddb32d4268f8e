/*
 * Plans and queues congratulation letters for one holiday occurrence. PlanCongratulation resolves
 * the occurrence's participant names to persons. It gives each person a draft whose status comes
 * from the usage history, the greeting queue and the email. QueueGreetings turns the checked
 * to-send drafts that have a text into TGreeting records on the project's Greetings.
 * CongratulationSettlesNotice then judges the resulting code. Both steps take the holiday number
 * from the occurrence's key through CongratulationHolidayId.
 */
#include "app/unitCongratulation.h"

#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "data/unitUtf8.h"
#include "infra/unitUsageHistory.h"
#include "infra/unitUserText.h"

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

bool letterQueuedFor(const TGreetingList& queue, qint32 holidayId, const QByteArray& personKey)
{
    for (int i = 0; i < queue.Count(); ++i) {
        const TGreeting* letter = queue.Item(i);
        // Only letters whose status is below gsSent count as still queued. A letter already sent
        // for the same holiday and person does not.
        if (letter && letter->HolidayId == holidayId && letter->PersonKey == personKey && letter->Status < gsSent)
            return true;
    }
    return false;
}

// The participants' persons, found by display name, sorted without regard to case; of persons
// with the same name only the first stays.
QList<const TIdentity*> participantPersons(const TProject& project, const THoliminder& participant)
{
    TStringList entries;
    entries.SetText(participant.Participants);
    QList<const TIdentity*> persons;
    for (int i = 0; i < entries.Count(); ++i) {
        // Each entry's value is an escaped display name, looked up by its name hash. Empty or
        // unknown names are dropped.
        const QByteArray value = UnescapeOptionValue(entries.ValueFromIndex(i));
        if (value.isEmpty()) continue;
        const TIdentity* person = project.FindPersonByNameHash(NameHash(WideFromUtf8(value)));
        if (!person) continue;
        // Binary insertion keeps the list sorted without regard to case. So of two persons whose
        // names differ only in case, only the first found stays.
        const auto at = std::lower_bound(persons.begin(), persons.end(), person,
                                         [](const TIdentity* a, const TIdentity* b) {
                                             return a->DisplayName.text().compare(b->DisplayName, Qt::CaseInsensitive) < 0;
                                         });
        if (at != persons.end() && (*at)->DisplayName.text().compare(person->DisplayName, Qt::CaseInsensitive) == 0)
            continue;
        persons.insert(at, person);
    }
    return persons;
}

} // namespace

qint32 CongratulationHolidayId(const THoliminder& participant)
{
    bool ok = false;
    // Whitespace around the key is ignored: " 42 " gives 42, and "x" gives -1.
    const qint32 id = participant.Name.text().trimmed().toInt(&ok);
    return ok ? id : -1;
}

TCongratulationPlan PlanCongratulation(const TProject& project, const THoliminder& participant)
{
    TCongratulationPlan plan;
    plan.HolidayId = CongratulationHolidayId(participant);
    plan.Year = DateTime::YearOf(participant.Date);
    // Blank participants return before any lookup with crNobodyToCongratulate. Names that find no
    // person instead leave the drafts empty and end as crEverybodyCongratulated.
    if (participant.Participants.trimmed().isEmpty()) {
        plan.Outcome = crNobodyToCongratulate;
        return plan;
    }
    for (const TIdentity* person : participantPersons(project, participant)) {
        TGreetingDraft draft;
        draft.PersonKey = person->Name;
        draft.Email = person->Email.text().trimmed();
        draft.Name = person->DisplayName;
        draft.Subject = participant.Title;
        // A person's options may carry a letter text of their own to start from.
        draft.Text = UserText::ReadFromText(person->Extra, u"Text"_s);
        // The history is checked first, so a person already congratulated this year shows Sent
        // even if a letter is also still queued.
        if (project.UsageHistory && project.UsageHistory->Contains(person->Name, plan.HolidayId, plan.Year))
            draft.Status = TDraftStatus::Sent;
        else if (letterQueuedFor(project.Greetings, plan.HolidayId, person->Name))
            draft.Status = TDraftStatus::Sending;
        else if (draft.Email.isEmpty())
            draft.Status = TDraftStatus::NoEmail;
        else {
            draft.Checked = true;
            // FirstToSend is the index of the first checkable draft. For example, drafts Sent,
            // NoEmail, ToSend give 2.
            if (plan.FirstToSend < 0) plan.FirstToSend = static_cast<int>(plan.Drafts.size());
        }
        plan.Drafts.append(draft);
    }
    if (plan.FirstToSend < 0) plan.Outcome = crEverybodyCongratulated;
    return plan;
}

int QueueGreetings(TProject& project, const THoliminder& participant, const QList<TGreetingDraft>& drafts)
{
    const qint32 holidayId = CongratulationHolidayId(participant);
    const QByteArray sender = GetOption(project.SettingsList(), SettingKeys::Sender);
    bool queued = false;
    bool textMissing = false;
    for (const TGreetingDraft& draft : drafts) {
        // Drafts that are not to send, or are unchecked, are passed over silently and affect no
        // outcome.
        if (draft.Status != TDraftStatus::ToSend || !draft.Checked) continue;
        if (draft.Text.isEmpty()) {
            textMissing = true;
            continue;
        }
        try {
            auto letter = std::make_unique<TGreeting>();
            letter->Name = MakeRecordKey();
            letter->HolidayId = holidayId;
            letter->PersonKey = draft.PersonKey;
            letter->Body = draft.Text;
            letter->Subject = draft.Subject;
            letter->Sender = sender;
            letter->Recipient = draft.Email;
            letter->OccurrenceDate = participant.Date;
            // The list takes the letter only when Add succeeds; otherwise the unique_ptr frees it.
            if (project.Greetings.Add(letter.get())) {
                letter.release();
                queued = true;
            }
        } catch (const std::exception&) {
            // A letter that cannot be made is skipped; the others still go.
        }
    }
    // Something queued plus a missing text gives crPartlyQueued. Nothing queued with a missing
    // text gives crNoTexts. Otherwise the result is crNothingChecked, also when every Add failed.
    if (queued) return textMissing ? crPartlyQueued : crQueued;
    return textMissing ? crNoTexts : crNothingChecked;
}

bool CongratulationSettlesNotice(int result)
{
    // crNothingChecked, crNoTexts, crFailed, crCancelled and any other code give false.
    switch (result) {
    case crQueued:
    case crPartlyQueued:
    case crNobodyToCongratulate:
    case crEverybodyCongratulated:
        return true;
    default:
        return false;
    }
}
