#pragma once
// What a sync remembers between runs, one file per account in the data folder: per collection
// the server's last token, and per record its address on the server, the entity tag last seen
// and a fingerprint of its synced content on each side. A later sync tells from them what changed
// where. The server's last body of each record (the base of the next write, so that what Pelora
// does not hold survives) is kept in a second file, read only when a record changes.

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>

struct TSyncRecordState {
    QString Href;
    QByteArray ETag;
    QByteArray LocalHash;  // the record in Pelora as last synced
    QByteArray RemoteHash; // the server's body as last synced
    // A local change a sync saw but could not carry yet (it stopped, or the record lost a
    // conflict it has to hear of again): its fingerprint and the latest moment it can have been
    // made, so a later sync does not take the sync's own writes of the data files for it.
    QByteArray ChangedHash;
    double ChangedBound = 0;
};

struct TSyncCollectionState {
    QByteArray Token;
    // What stood for Pelora's records when the last sync ended (for persons the persons file's
    // checksum): unchanged, nothing changed in Pelora either. Empty: unknown.
    QByteArray LocalStamp;
    QHash<QByteArray, TSyncRecordState> Records; // by record key; see parseRecords

    // A sync with nothing changed needs the token and the stamp alone: the records' lines are
    // read once they are asked for. Raises EFileError where a line is damaged.
    void parseRecords();
    // The key of the record at href; empty when none.
    QByteArray keyOf(const QString& href) const;

    QByteArray RawRecords; // the records' lines not read yet
    QString Path;          // the state file, for the message of a damaged line
};

class TSyncState {
public:
    QMap<QString, TSyncCollectionState> Collections; // "contacts", "reminders"

    // "sync-ACCOUNT.state" in folder; characters a file name cannot safely hold become "_".
    static QString PathFor(const QString& folder, const QString& account);
    // A missing file is an empty state. Raises EFileError (the file cannot be read, or it is not
    // a sync state): the sync must then not run, or it would take every record for new.
    void Load(const QString& path);
    // Atomically, as every data file. Raises EFileError.
    void Save(const QString& path) const;
};

// The server's bodies by href: "sync-ACCOUNT.cards" beside the state, base64 in JSON.
class TSyncBodyCache {
public:
    static QString PathFor(const QString& statePath);
    void Load(const QString& path); // raises EFileError; missing is empty
    void Save(const QString& path) const;

    QByteArray Body(const QString& href) const { return mBodies.value(href); }
    void Set(const QString& href, const QByteArray& body);
    void Remove(const QString& href);
    bool Modified() const { return mModified; }

private:
    QHash<QString, QByteArray> mBodies;
    bool mModified = false;
};
