#pragma once
// The preferences' "Sync" page: the CardDAV/CalDAV server, the user and the password, "Test
// connection" (discovery on a worker thread; the window keeps answering and may close at any
// time), the address book and calendar found, a refused certificate to trust by its
// fingerprint, plain HTTP when allowed, the sync interval and removing the account. The
// account is stored only as the server accepted it in a test, through the same functions as
// pelora-tool's set-up.

#include "app/unitSyncAccount.h"
#include "net/unitSyncSetup.h"

#include <QPointer>
#include <QThread>
#include <QWidget>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

class TSyncPage : public QWidget {
    Q_OBJECT

public:
    explicit TSyncPage(const TStringList& settings, QWidget* parent = nullptr);
    ~TSyncPage() override;

    enum class TReadiness { Ready, Working, Refused };
    // Before "OK": Ready when the page may be written as it stands; Working while collections
    // chosen as new are made on the server (prepared follows); Refused with the reason shown.
    TReadiness prepare();
    // "OK": the account with its password and the interval into settings. True when either changed.
    bool apply(TStringList& settings);
    // The note beside the password on where passwords are kept.
    void setStorageNote(const QString& note);
    // The thread talking to the server, while there is one.
    QThread* worker() const { return mWorker; }

    QLineEdit* editSyncUrl = nullptr;
    QLineEdit* editSyncUser = nullptr;
    QLineEdit* editSyncPass = nullptr;
    QLabel* lSyncPassStorage = nullptr;
    QCheckBox* cbSyncAllowHttp = nullptr;
    QPushButton* btnSyncTest = nullptr;
    QProgressBar* pbSyncTest = nullptr;
    QLabel* lSyncResult = nullptr;
    QCheckBox* cbSyncTrustCertificate = nullptr;
    QLabel* lSyncFingerprint = nullptr;
    QComboBox* cbSyncAddressBook = nullptr;
    QComboBox* cbSyncCalendar = nullptr;
    QSpinBox* seSyncInterval = nullptr;
    QPushButton* btnSyncRemove = nullptr;

signals:
    // A test's outcome has been shown.
    void testFinished(bool ok);
    // The collections prepare started making are there (true) or could not be made (false, shown).
    void prepared(bool ok);

private:
    struct TTested {
        TSyncAccount Account; // without the collections
        QByteArray Password;
        TDavServer Server;
    };
    struct TJob;

    TSyncAccount typedAccount() const;
    QByteArray typedPassword() const;
    bool typedIsEmpty() const;
    bool testedMatchesTyped() const;
    void startTest();
    void finishTest(const TSyncAccount& account, const QByteArray& password, const TSyncProbe& probe);
    void fillChooser(QComboBox* chooser, const QList<TDavCollectionInfo>& found, const QString& stored);
    void startMaking();
    void trustToggled(bool trusted);
    void removeAccount();
    void dropWorker();
    void fieldsChanged();
    void showFingerprint(const QByteArray& fingerprint);
    void setBusy(bool busy, const QString& text);
    QThread* runJob(const std::shared_ptr<TJob>& job, std::function<void(TJob&)> work);

    TSyncAccount mStored;
    QByteArray mStoredPassword;
    std::optional<TTested> mTested;
    QByteArray mCertificate; // the fingerprint "Trust this certificate" stands for
    QPointer<QThread> mWorker;
    std::shared_ptr<TJob> mJob;
};
