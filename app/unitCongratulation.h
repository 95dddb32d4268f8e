#pragma once
// The congratulation of one holiday occurrence without its window: who is offered (and in what
// state), the letters queued from the drafts, and what the outcome means for the occurrence's
// notice. The dialog shows and edits the drafts; everything it decides lives here.

#include <QByteArray>
#include <QList>
#include <QString>

class TProject;
class THoliminder;

// The outcome codes of a congratulation.
enum TCongratulationResult : int {
    crFailed = -1,
    crNothingChecked = 0,
    crQueued = 1,
    crCancelled = 2,
    crPartlyQueued = 4,
    crNoTexts = 5,
    crNobodyToCongratulate = 7,
    crEverybodyCongratulated = 8,
};

enum class TDraftStatus {
    ToSend,  // offered with a check box
    Sending, // a letter for this holiday is still queued
    Sent,    // the usage history records a letter this year
    NoEmail, // nowhere to send to
};

// One person's letter as the dialog edits it. Subject and text stay Unicode all the way to the
// queued letter.
struct TGreetingDraft {
    QByteArray PersonKey;
    QByteArray Email;
    QString Name;
    QString Subject;
    QString Text;
    TDraftStatus Status = TDraftStatus::ToSend;
    bool Checked = false;
};

struct TCongratulationPlan {
    // crNobodyToCongratulate or crEverybodyCongratulated when no dialog is needed; 0 otherwise.
    int Outcome = 0;
    qint32 HolidayId = -1; // the occurrence's key as a number, -1 when it is none
    qint32 Year = 0;       // the year of the occurrence's day
    QList<TGreetingDraft> Drafts; // sorted by name without regard to case, one per name
    int FirstToSend = -1;         // the draft focused first
};

// The holiday number of an occurrence: its key in decimal, -1 when the key is no number.
qint32 CongratulationHolidayId(const THoliminder& participant);

// The persons of the occurrence found by their display names, each with its state.
TCongratulationPlan PlanCongratulation(const TProject& project, const THoliminder& participant);

// Queues a letter on the project's Greetings for every checked draft still to send that has a
// text. Answers crQueued, crPartlyQueued (some checked drafts had no text), crNoTexts or
// crNothingChecked.
int QueueGreetings(TProject& project, const THoliminder& participant, const QList<TGreetingDraft>& drafts);

// Whether the occurrence's notice stays done after a congratulation its notification asked for;
// false when nothing was queued although somebody waits for a letter, so the notice comes back.
bool CongratulationSettlesNotice(int result);
