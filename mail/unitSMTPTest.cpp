/*
 * Sends one test letter from the sender to the same address over a client of its own, blocking the
 * caller. The letter is checked like a queued one first. A failed check, or the first failed SMTP
 * step, returns its error text; success returns the server's answer to the message's end.
 */
#include "mail/unitSMTPTest.h"

#include "app/unitMessages.h"
#include "mail/unitMailMessage.h"
#include "mail/unitSMTPClient.h"
#include "mail/unitSMTPThread.h"
#include "platform/platformDateTime.h"

using namespace Qt::StringLiterals;

TSmtpTestResult SendTestMessage(const TSmtpSettings& settings)
{
    TGreeting letter;
    letter.Name = "test";
    letter.Sender = settings.Sender.trimmed();
    letter.Recipient = letter.Sender;
    letter.Subject = LoadMessage("msgSMTPTestSubject");
    letter.Body = LoadMessage("msgSMTPTestText");
    if (QByteArray key = LetterCheckFailure(settings, letter); !key.isEmpty()) {
        // The recipient is the sender here: name the field the user can fix.
        if (key == "msgNoRecipientSpecified") key = "msgNoSenderSpecified";
        if (key == "msgInvalidRecipient") key = "msgInvalidSender";
        return {false, LoadMessage(key)};
    }

    TSMTPClient client;
    client.TargetHost = settings.Host;
    client.TargetPort = settings.Port;
    client.UserName = settings.User;
    client.Password = settings.Password;
    client.FullSSL = settings.UseTls;
    client.Timeout = TSMTPThread::kSocketTimeout;
    const QByteArrayList lines = ComposeMessage(letter, DateTime::ToQDateTime(Clock::Now()));
    // The announced size is that of the exact bytes DATA sends. The chain stops at the first
    // failing step, so ErrorMessage describes that step.
    const bool sent = client.Login() && client.MailFrom(letter.Sender, TSMTPClient::DataBytes(lines).size())
                   && client.MailTo(letter.Recipient) && client.MailData(lines);
    if (!sent) {
        // Read before Logout, because the reply to its QUIT would otherwise become the last reply.
        const QString error = client.ErrorMessage();
        client.Logout();
        return {false, error};
    }
    const QString answer = u"%1 %2"_s.arg(client.ResultCode()).arg(QString::fromLatin1(client.ResultString()));
    client.Logout();
    return {true, answer};
}
