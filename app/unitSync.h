#pragma once
// One sync of a data folder with the account set up for it. The collections come from the
// network side through an opener the program's entry (or the tool's) registers, as the core does
// not reach the network by itself.

#include "app/unitSyncCollection.h"
#include "app/unitSyncEngine.h"

#include <QString>

#include <functional>
#include <memory>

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
