#pragma once
// One sync of a data folder with the account set up for it. The collections come from the
// network side through an opener the program's entry (or the tool's) registers, as the core does
// not reach the network by itself.

#include "app/unitSyncCollection.h"
#include "app/unitSyncEngine.h"

#include <QString>

#include <QList>

#include <functional>
#include <memory>

class TNamedObjectList;
class TProject;

// The account of a data folder, opened: its collections, or why there are none.
struct TOpenSyncAccount {
    QString Name; // names the state file ("sync-NAME.state")
    std::unique_ptr<TSyncCollection> AddressBook;
    std::unique_ptr<TSyncCollection> Calendar; // null when the account has none
    QString Error; // in the user's language; set when the account cannot be opened
};
using TSyncAccountOpener = std::function<TOpenSyncAccount(const QString& dataFolder)>;

// Registered once at start; none means no sync can run.
void SetSyncAccountOpener(TSyncAccountOpener opener);
const TSyncAccountOpener& SyncAccountOpener();

// The persons of project with addressBook: the state of account is read and written beside the
// data files, local changes go through the project's list and its save. anniversaryKey: the
// private holiday of a card's ANNIVERSARY (empty: none).
TSyncReport SyncContacts(TProject& project, TSyncCollection& addressBook, const QString& account,
                         const QByteArray& anniversaryKey, const TSyncOptions& options);

// The reminders of project with calendar, beside the persons in the same state file. A reminder
// made from another client's event rings with the "DefaultSound" setting.
TSyncReport SyncReminders(TProject& project, TSyncCollection& calendar, const QString& account,
                          const TSyncOptions& options);

// One kind of record and its server collection as a sync on another thread sees them. Every
// function runs on the project's thread.
struct TSyncSide {
    QString Collection;                // its part of the sync state ("contacts")
    TSyncCollection* Server = nullptr; // not owned
    // A kind over a copy of the records that writes nothing: what the sync reads and changes
    // while the project goes on.
    std::function<std::unique_ptr<ISyncKind>()> Snapshot;
    // A kind over the project's own records that saves them. Its applyBody with a key it does
    // not hold makes the record under that key.
    std::function<std::unique_ptr<ISyncKind>()> Live;
    // The kinds' localStamp, now.
    std::function<QByteArray()> Stamp;
};

// The sides of an opened account, in the order they sync; a collection the account lacks is left out.
QList<TSyncSide> SyncSides(TProject& project, TOpenSyncAccount& account);
// The project's lists whose changes a sync carries.
QList<TNamedObjectList*> SyncedLists(TProject& project);
TSyncSide ContactSyncSide(TProject& project, TSyncCollection& addressBook);
TSyncSide ReminderSyncSide(TProject& project, TSyncCollection& calendar);

// One sync of kind with server: the account's state in folder is read, and written afterwards
// unless nothing is worth keeping; collection names the state's part.
TSyncReport SyncKind(ISyncKind& kind, TSyncCollection& server, const QString& folder, const QString& account,
                     const QString& collection, const TSyncOptions& options);
