#pragma once
// What the project needs from parts that live elsewhere: the worker threads it owns and stops,
// the consumers of the proxy settings, and the main window. Each is an interface the real part
// implements; the project works without any of them (nothing is sent, nothing is drawn).

#include "data/unitOptionsList.h"

#include <QByteArray>

class TReminder;
class THoliminder;

// The mail server settings a mail sender thread receives at every exchange.
struct TSmtpSettings {
    QByteArray Host;
    QByteArray Port;
    QByteArray User;
    QByteArray Password; // deciphered
    bool UseTls = false;
    QByteArray Sender; // the letters' sender address
};

// The proxy of the internet workers; all empty for a direct connection.
struct TProxySettings {
    QByteArray Host;
    QByteArray Port;
    QByteArray User;
    QByteArray Pass; // deciphered
};

// From the settings list: SMTPHost, SMTPPort, SMTPUser, SMTPPass (deciphered), SMTPSSL.
TSmtpSettings ReadSmtpSettings(const TStringList& settings);
// ProxyHost, ProxyPort, ProxyUser, ProxyPass (deciphered) when UseProxy is on, else all empty.
TProxySettings ReadProxySettings(const TStringList& settings);

// A worker thread the project owns. Stop aborts its transfer, asks it to end, wakes it and waits.
class IWorkerThread {
public:
    virtual ~IWorkerThread() = default;
    virtual void Stop() = 0;
};

// A mail sender thread; it fetches letters through the exchange handler it was created with.
class IMailSender : public IWorkerThread {
public:
    // Aborts the socket so a blocked network call returns at once.
    virtual void Abort() = 0;
    // A letter was queued: the sender asks for it now rather than after its idle wait.
    virtual void Wake() = 0;
};

// Anything that connects through the program's HTTP proxy.
class IProxyConsumer {
public:
    virtual ~IProxyConsumer() = default;
    virtual void SetProxy(const TProxySettings& proxy) = 0;
};

// The feedback sender thread; it gets the log file's path when it is handed to the project.
class IFeedbackSender : public IWorkerThread, public IProxyConsumer {
public:
    virtual void SetLogFile(const QString& path) = 0;
};

// The main window as the project sees it.
class IProjectView {
public:
    virtual ~IProjectView() = default;
    // Tray icon 0 normally, 1 while notifications are paused.
    virtual void ShowTrayIcon(int index) = 0;
    // Asks the question with the buttons Yes and No; true for Yes.
    virtual bool Confirm(const QString& question) = 0;
    // The reminder editor and the congratulation dialog open once the pop-up's handler has
    // returned; these record the request. A congratulation is requested before the
    // participant's notice is cleared.
    virtual void RequestReminderEdit(TReminder* reminder) = 0;
    virtual void RequestCongratulation(THoliminder* participant) = 0;
};
