/*
 * Carries out a due reminder's side actions from its option list: opening a launch file through
 * the shell, and building an e-mail that is handed to the mail queue. Each action runs in its own
 * try block, so a failed launch never stops the e-mail.
 */
#include "app/unitReminderActions.h"

#include "app/unitScheduler.h"
#include "data/unitCRC32.h"
#include "infra/unitStrUtils.h"
#include "infra/unitUserText.h"
#include "model/unitIdentity.h"
#include "platform/platformShell.h"

using namespace Qt::StringLiterals;

bool IsValidEmail(const QByteArray& address)
{
    const qsizetype at = address.indexOf('@');
    // A negative index (no "@") and 0 (an "@" first) both fail, so "@b.c" is refused.
    if (at <= 0) return false;
    const QByteArray domain = address.mid(at + 1);
    const qsizetype dot = domain.indexOf('.');
    // "b.c" passes (dot 1, size 3); "b." fails with nothing after the dot, and ".c" fails with
    // nothing before it.
    return dot > 0 && dot < domain.size() - 1;
}

std::unique_ptr<TGreeting> MakeReminderMail(const TReminder& reminder, const QByteArray& recipient,
                                            const QByteArray& sender)
{
    auto letter = std::make_unique<TGreeting>();
    letter->Name = MakeRecordKey();
    // The ID comes from the fresh key, so each letter's Name and ID agree.
    letter->ID = static_cast<qint32>(Crc32Text(letter->Name));
    letter->Subject = QString::fromLatin1(kReminderMailSubject);
    letter->Body = reminder.Text;
    letter->Recipient = recipient;
    letter->Sender = sender;
    return letter;
}

void RunReminderActions(const TReminder& reminder, const TStringList& options, const QByteArray& sender,
                        TGreetingList& mails)
{
    try {
        if (GetBool(options, ReminderOptions::EnableLaunch)) {
            const QString file = TrimControlW(UserText::Read(options, QString::fromLatin1(ReminderOptions::LaunchFile)));
            // A file name that trims to empty opens nothing.
            if (!file.isEmpty()) Shell::ShellOpen(file);
        }
    } catch (...) {
        // A launch that fails is silent.
    }
    try {
        if (GetBool(options, ReminderOptions::SendEmail)) {
            const QByteArray recipient = TrimBlanks(GetOption(options, ReminderOptions::Recipient));
            if (IsValidEmail(recipient)) {
                std::unique_ptr<TGreeting> letter = MakeReminderMail(reminder, recipient, sender);
                // A letter the queue refuses is freed with the pointer.
                if (mails.Add(letter.get())) letter.release();
            }
        }
    } catch (...) {
        // A letter that could not be built is not queued.
    }
}
