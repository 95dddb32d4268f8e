// pelora-tool sync --setup: finds the address book and calendar on a CardDAV/CalDAV server,
// makes them where the account has none, and keeps the account in the data folder's settings.
// Also opens the account so kept for a sync.

#include "tools/toolCommands.h"

#include "app/unitOneInstance.h"
#include "app/unitOptions.h"
#include "app/unitSecretStore.h"
#include "app/unitSync.h"
#include "app/unitSyncAccount.h"
#include "net/unitDavCollection.h"
#include "net/unitDavDiscovery.h"
#include "platform/platformSocket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <cstdio>
#include <iostream>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Sets up a sync account from the command line and opens it again later. RunSyncSetup parses the
// arguments, locks the data folder, reads the password from standard input, discovers the server's
// collections, picks or makes an address book and a calendar, and only then writes the account
// into config.dat. OpenStoredSyncAccount reads that account back and builds collection clients
// from it. Both start the secret store over a settings list, wait for it by turning the event
// loop, and call SecretStore::Reset when done. kDefaultName is the name a made collection gets
// when none was asked for.
constexpr char kDefaultName[] = "Pelora";
// How long the secret store may take to take the password before the command gives up waiting.
constexpr int kStoreWriteLimit = 10000;

// Filled by parse. Folder is the one positional argument; TrustedFingerprint is already
// normalized, and empty means none was given.
struct TSetupArguments {
    QString Url;
    QString User;
    bool PasswordFromStdin = false;
    QString AddressBook;
    QString Calendar;
    bool AllowPlain = false;
    QByteArray TrustedFingerprint;
    QString Folder;
};

void say(const QString& line)
{
    PrintOut((line + u'\n').toLocal8Bit());
}

// Fills parsed and returns an empty string on success, else the message for UsageError. An option
// that takes a value matches only when a value follows it, so "--setup" as the last argument falls
// through to the unknown-argument branch. A second positional argument is reported as unknown too.
QString parse(const QStringList& arguments, TSetupArguments& parsed)
{
    bool setup = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        if (argument == u"--setup"_s && hasValue) {
            setup = true;
            parsed.Url = arguments.at(++i);
        } else if (argument == u"--user"_s && hasValue) {
            parsed.User = arguments.at(++i);
        } else if (argument == u"--password-stdin"_s) {
            parsed.PasswordFromStdin = true;
        } else if (argument == u"--address-book"_s && hasValue) {
            parsed.AddressBook = arguments.at(++i);
        } else if (argument == u"--calendar"_s && hasValue) {
            parsed.Calendar = arguments.at(++i);
        } else if (argument == u"--allow-http"_s) {
            parsed.AllowPlain = true;
        } else if (argument == u"--trust-fingerprint"_s && hasValue) {
            parsed.TrustedFingerprint = TBlockSocket::NormalizedFingerprint(arguments.at(++i).toLatin1());
            // An empty normalized value means the text could not be read as a fingerprint, and
            // parsing stops there.
            if (parsed.TrustedFingerprint.isEmpty())
                return u"sync: --trust-fingerprint needs a SHA-256 fingerprint (64 hex digits, colons allowed)"_s;
        } else if (argument.startsWith(u"--"_s) || !parsed.Folder.isEmpty()) {
            return u"sync: unknown argument \"%1\""_s.arg(argument);
        } else {
            parsed.Folder = argument;
        }
    }
    // Checked in this order, so a run without --setup reports that first, whatever else is
    // missing.
    if (!setup) return u"sync: only \"sync --setup URL\" is available in this version"_s;
    if (parsed.User.isEmpty()) return u"sync: --setup needs --user USER"_s;
    if (!parsed.PasswordFromStdin)
        return u"sync: --setup needs --password-stdin (the password on the first line of standard input)"_s;
    if (parsed.Folder.isEmpty()) parsed.Folder = DefaultUserFolder();
    return {};
}

// Only the first line of standard input counts. A trailing carriage return from a CRLF line end is
// dropped, so "secret\r" gives "secret"; an empty or closed input gives an empty password, which
// is passed on as it is.
QByteArray readPassword()
{
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QByteArray::fromStdString(line);
}

// One indented line per collection, the display name quoted and then its URL, for pick's messages.
QString namesOf(const QList<TDavCollectionInfo>& found)
{
    QStringList names;
    for (const TDavCollectionInfo& info : found)
        names.append(u"  \"%1\" (%2)"_s.arg(info.DisplayName, info.Url));
    return names.join(u'\n');
}

// The collection of kind to sync with: chosen among found, or made. False after a message.
bool pick(TDavClient& client, const TDavServer& server, TDavKind kind, const QString& wanted,
          TDavCollectionInfo& chosen, bool& made)
{
    const bool book = kind == TDavKind::AddressBook;
    const QList<TDavCollectionInfo>& found = book ? server.AddressBooks : server.Calendars;
    const QString what = book ? u"address book"_s : u"calendar"_s;
    const QString option = book ? u"--address-book"_s : u"--calendar"_s;
    int index = -1;
    // ChooseDavCollection sets index only for Chosen. The other answers print the list found,
    // except NoneThere, which goes on to make a collection.
    switch (ChooseDavCollection(found, wanted, index)) {
    case TDavChoice::Chosen:
        chosen = found.at(index);
        made = false;
        return true;
    case TDavChoice::NotNamed:
        Fail(u"sync: the account has several %1s; choose one with %2 NAME:\n%3"_s.arg(what, option,
                                                                                      namesOf(found)));
        return false;
    case TDavChoice::NoSuchName:
        Fail(u"sync: the account has no %1 named \"%2\"; it has:\n%3"_s.arg(what, wanted, namesOf(found)));
        return false;
    case TDavChoice::NoneThere:
        break;
    }
    // Making needs the home that discovery found for this kind; without one nothing can be made.
    const QString home = book ? server.AddressBookHome : server.CalendarHome;
    if (home.isEmpty()) {
        Fail(u"sync: the server keeps no %1s for this account"_s.arg(what));
        return false;
    }
    // The new collection gets the requested name, or kDefaultName when none was given;
    // MakeDavCollection fills chosen.
    const TSyncOutcome outcome = MakeDavCollection(
        client, home, kind, wanted.isEmpty() ? QString::fromLatin1(kDefaultName) : wanted, chosen);
    if (!outcome.ok()) {
        Fail(outcome.Error);
        return false;
    }
    made = true;
    return true;
}

// The desktop's secret store for settings, once it has answered whether it is there.
void startSecretStore(const QString& folder, TStringList& settings, const std::function<bool()>& save)
{
    // Turns the event loop in waits of up to 100 ms until Start's callback sets answered; answered
    // lives on this stack, and the loop keeps the function from returning before the callback has
    // run.
    bool answered = false;
    SecretStore::Start(QDir(folder).absolutePath(), &settings, save, [&answered] { answered = true; });
    while (!answered)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

// The state file's name of an account: its user and host, in characters any file system takes.
QString accountName(const TSyncAccount& account)
{
    QString name = account.User + u'@' + QUrl(account.Url).host();
    static const QRegularExpression unsafe(u"[^A-Za-z0-9._@-]"_s);
    return name.replace(unsafe, u"_"_s);
}

// The account into the folder's config.dat, the password through the secret store.
bool storeAccount(const QString& folder, const TSyncAccount& account, const QByteArray& password,
                  bool& inStore)
{
    // The existing config.dat is loaded first so its other settings survive the save; if it cannot
    // be read, the function stops before anything is written.
    const QString configPath = QDir(folder).filePath(u"config.dat"_s);
    TOptionsList settings;
    try {
        if (QFileInfo::exists(configPath)) settings.LoadFromFile(configPath);
    } catch (const std::exception& error) {
        Fail(u"sync: %1 cannot be read, so nothing was stored: %2"_s.arg(configPath,
                                                                         QString::fromUtf8(error.what())));
        return false;
    }
    bool saved = true;
    // Handed to the secret store as well as called below. saved records a failure of any of these
    // saves, including one the store makes later, and that failure becomes the return value.
    auto save = [&settings, &configPath, &saved] {
        try {
            settings.SaveToFile(configPath);
            return true;
        } catch (const std::exception& error) {
            Fail(u"sync: %1 cannot be written: %2"_s.arg(configPath, QString::fromUtf8(error.what())));
            saved = false;
            return false;
        }
    };
    startSecretStore(folder, settings, save);
    StoreSyncAccount(settings, account, password);
    if (!save()) return false;
    // The store answers a write later; a refusal puts the password back into config.dat.
    const QDeadlineTimer limit(kStoreWriteLimit);
    // Waits at most kStoreWriteLimit ms while the store still reports a write in progress.
    while (SecretStore::Writing() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // The password counts as stored only when the store is in use and SyncPass in settings is
    // empty, so no copy went back into config.dat.
    inStore = SecretStore::PasswordsInSecretStore() && GetOption(settings, SettingKeys::SyncPass).isEmpty();
    // Reset while settings, a local whose address the store was given, still exists.
    SecretStore::Reset();
    return saved;
}

} // namespace

int RunSyncSetup(const QStringList& arguments)
{
    TSetupArguments parsed;
    if (const QString error = parse(arguments, parsed); !error.isEmpty()) return UsageError(error);
    if (!QFileInfo(parsed.Folder).isDir()) return Fail(u"%1: no such data folder"_s.arg(parsed.Folder));
    QString lockError;
    // The folder is locked before the password is read or the network is used.
    switch (TakeDataFolderLock(parsed.Folder, 0, &lockError)) {
    case TDataFolderLock::Taken:
        break;
    case TDataFolderLock::HeldElsewhere:
        return Fail(
            u"%1 is a data folder in use by a running Pelora; close Pelora first"_s.arg(parsed.Folder));
    case TDataFolderLock::Failed:
        return Fail(u"%1: the data folder cannot be locked: %2"_s.arg(parsed.Folder, lockError));
    }
    // Read only after the lock, so a folder in use stops the command without consuming standard
    // input.
    const QByteArray password = readPassword();

    TSyncAccount account;
    account.Url = DavServerAddress(parsed.Url);
    account.User = parsed.User;
    account.TrustedFingerprint = parsed.TrustedFingerprint;
    account.AllowPlain = parsed.AllowPlain;
    TDavClient client(DavSettingsFor(account, password));
    TDavServer server;
    const QString address = account.Url;
    // Discovery starts at the address as DavServerAddress gives it, with a client built from the
    // account's fingerprint and plain-HTTP choices.
    if (const TSyncOutcome outcome = DiscoverDavServer(client, address, server); !outcome.ok()) {
        Fail(outcome.Error);
        // When the certificate was refused, the peer's fingerprint is printed in the form
        // --trust-fingerprint takes, so the command can be run again with it.
        if (client.certificateRefused())
            std::fputs(qPrintable(u"To trust this certificate: --trust-fingerprint %1\n"_s.arg(
                           QString::fromLatin1(client.peerFingerprint()))),
                       stderr);
        return 1;
    }
    TDavCollectionInfo addressBook;
    TDavCollectionInfo calendar;
    bool madeBook = false;
    bool madeCalendar = false;
    // The address book is picked first and the calendar is not tried when that fails; each pick
    // prints its own message before returning false.
    if (!pick(client, server, TDavKind::AddressBook, parsed.AddressBook, addressBook, madeBook) ||
        !pick(client, server, TDavKind::Calendar, parsed.Calendar, calendar, madeCalendar))
        return 1;

    account.AddressBookUrl = addressBook.Url;
    account.CalendarUrl = calendar.Url;
    bool inStore = false;
    // Nothing goes into the data folder until both collections are known, and the summary is
    // printed only after storing succeeded.
    if (!storeAccount(parsed.Folder, account, password, inStore)) return 1;
    say(u"address book: \"%1\" %2%3"_s.arg(addressBook.DisplayName, addressBook.Url,
                                           madeBook ? u" (made)"_s : QString()));
    say(u"calendar: \"%1\" %2%3"_s.arg(calendar.DisplayName, calendar.Url,
                                       madeCalendar ? u" (made)"_s : QString()));
    say(inStore ? u"the password is in the desktop's secret store"_s
                : u"no secret store answered: the password is kept enciphered in config.dat"_s);
    return 0;
}

TOpenSyncAccount OpenStoredSyncAccount(const QString& folder)
{
    TOpenSyncAccount opened;
    TStringList settings = DataFolderSettings(folder);
    const TSyncAccount account = LoadSyncAccount(settings);
    // An empty TOpenSyncAccount when no account is stored or it has no address book URL; the
    // calendar alone is optional.
    if (!account.isSet() || account.AddressBookUrl.isEmpty()) return opened;
    // A password the store gives back is read only; nothing here writes the settings.
    startSecretStore(folder, settings, [] { return true; });
    // Read while the store is running; the store is reset before the collections are built.
    const QByteArray password = SyncPassword(settings);
    SecretStore::Reset();
    opened.Name = accountName(account);
    opened.AddressBook = std::make_unique<TDavCollection>(DavSettingsFor(account, password), account.AddressBookUrl,
                                                         TDavKind::AddressBook);
    if (!account.CalendarUrl.isEmpty())
        opened.Calendar =
            std::make_unique<TDavCollection>(DavSettingsFor(account, password), account.CalendarUrl, TDavKind::Calendar);
    return opened;
}
