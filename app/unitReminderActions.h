#pragma once
// What a due reminder does besides notifying: open its file or address, queue its e-mail.

#include "data/unitOptionsList.h"
#include "model/unitGreeting.h"
#include "model/unitReminder.h"

#include <QByteArray>

#include <memory>

// The subject of every reminder e-mail.
inline constexpr char kReminderMailSubject[] = "Pelora Reminder";

// An address passes when it has an "@" with text before it, and after it a domain holding a "."
// with text on both sides of its first ".".
bool IsValidEmail(const QByteArray& address);

// A letter for the reminder-mail queue: a fresh key, the key's CRC-32 as ID, the reminder's text.
std::unique_ptr<TGreeting> MakeReminderMail(const TReminder& reminder, const QByteArray& recipient,
                                            const QByteArray& sender);

// options: the reminder's Options read into a list. Opens the trimmed LaunchFile through the
// shell when EnableLaunch is on (the result is not looked at); appends a reminder e-mail to mails
// when SendEmail is on and the trimmed Recipient is a valid address. Never raises.
void RunReminderActions(const TReminder& reminder, const TStringList& options, const QByteArray& sender,
                        TGreetingList& mails);
