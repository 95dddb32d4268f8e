#pragma once
// Finding a user's address books and calendars from the address of their server (RFC 6764,
// 6352, 4791): the well-known addresses, the principal, its home sets and the collections in
// them; and making an address book or calendar where the account has none.

#include "net/unitDavClient.h"
#include "net/unitDavCollection.h"

#include <QList>
#include <QString>

struct TDavCollectionInfo {
    QString Url; // ends with "/"
    QString DisplayName;
    TDavKind Kind = TDavKind::AddressBook;
};

struct TDavServer {
    QString PrincipalUrl;
    QString AddressBookHome; // empty when the server keeps no address books for the user
    QString CalendarHome;
    QList<TDavCollectionInfo> AddressBooks;
    QList<TDavCollectionInfo> Calendars; // those that hold events
};

// The address as typed, made whole: "https://" in front when it names no scheme.
QString DavServerAddress(const QString& typed);

// Discovery from address. A wrong password, a refused certificate or no answer end it at once
// with their reasons; an address that leads to no service ends with msgSyncNoService.
TSyncOutcome DiscoverDavServer(TDavClient& client, const QString& address, TDavServer& server);

// A new address book (extended MKCOL) or calendar (MKCALENDAR) in home, named displayName.
TSyncOutcome MakeDavCollection(TDavClient& client, const QString& home, TDavKind kind,
                               const QString& displayName, TDavCollectionInfo& made);

// Which of found to sync with: the one named wanted (any case), or without a name the only one.
enum class TDavChoice { Chosen, NoneThere, NotNamed, NoSuchName };
TDavChoice ChooseDavCollection(const QList<TDavCollectionInfo>& found, const QString& wanted, int& index);
