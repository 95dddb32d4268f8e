/*
 * Sets up a sync account over a TDavClient. ProbeSyncServer runs discovery and records the
 * certificate state. PickSyncCollection chooses among the collections that discovery found and,
 * when there are none, falls back to MakeSyncCollection, which creates one in the account's home
 * for that kind.
 */
#include "net/unitSyncSetup.h"

#include "app/unitMessages.h"

#include <QUrl>

using namespace Qt::StringLiterals;

TSyncProbe ProbeSyncServer(TDavClient& client, const TSyncAccount& account)
{
    TSyncProbe probe;
    probe.Outcome = DiscoverDavServer(client, account.Url, probe.Server);
    // A refused certificate is recorded only when discovery failed, but the fingerprint is read in
    // either case.
    probe.CertificateRefused = !probe.Outcome.ok() && client.certificateRefused();
    probe.Fingerprint = client.peerFingerprint();
    return probe;
}

TSyncOutcome MakeSyncCollection(TDavClient& client, const TDavServer& server, TDavKind kind,
                                const QString& displayName, TDavCollectionInfo& made)
{
    const bool book = kind == TDavKind::AddressBook;
    const QString home = book ? server.AddressBookHome : server.CalendarHome;
    // With no home URL there is nowhere to create the collection, so the call is refused and the
    // message names the principal's host and its URL.
    if (home.isEmpty()) {
        const QString host = QUrl(server.PrincipalUrl).host();
        return {TSyncStatus::Refused,
                FormatMessage(LoadMessage(book ? "msgSyncNoAddressBookHome" : "msgSyncNoCalendarHome"),
                              {host, server.PrincipalUrl})};
    }
    return MakeDavCollection(client, home, kind, displayName, made);
}

TSyncPickResult PickSyncCollection(TDavClient& client, const TDavServer& server, TDavKind kind,
                                   const QString& wanted)
{
    TSyncPickResult pick;
    const QList<TDavCollectionInfo>& found =
        kind == TDavKind::AddressBook ? server.AddressBooks : server.Calendars;
    int index = -1;
    switch (ChooseDavCollection(found, wanted, index)) {
    case TDavChoice::Chosen:
        pick.Result = TSyncPick::Chosen;
        pick.Collection = found.at(index);
        return pick;
    case TDavChoice::NotNamed:
        pick.Result = TSyncPick::NotNamed;
        return pick;
    case TDavChoice::NoSuchName:
        pick.Result = TSyncPick::NoSuchName;
        return pick;
    // Only when no collections were found does the code go on to make one.
    case TDavChoice::NoneThere:
        break;
    }
    // This is read before making the collection so that the two failures can be told apart. For
    // example, an empty CalendarHome with no calendars found makes MakeSyncCollection return
    // Refused, and the result is NoHome rather than Failed.
    const bool noHome =
        (kind == TDavKind::AddressBook ? server.AddressBookHome : server.CalendarHome).isEmpty();
    pick.Outcome = MakeSyncCollection(client, server, kind,
                                      wanted.isEmpty() ? QString::fromLatin1(kSyncDefaultCollection) : wanted,
                                      pick.Collection);
    pick.Result = pick.Outcome.ok() ? TSyncPick::Made : noHome ? TSyncPick::NoHome : TSyncPick::Failed;
    return pick;
}

