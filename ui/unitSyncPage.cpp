/*
 * Builds the settings page for an account on a sync server: address, user, password, certificate
 * trust, the chosen address book and calendar, and the sync interval. Test connection probes the
 * server on a worker thread; on success the collections found fill the choosers, and mTested
 * remembers exactly which account and password were tested. prepare tells whether the page can be
 * applied, and for collections still to be made it starts a second worker and later emits
 * prepared. apply stores the account only while the typed fields still match the tested ones and
 * both collections have addresses. At most one worker is tracked at a time, in mWorker and mJob,
 * and dropWorker cancels and forgets it.
 */
#include "ui/unitSyncPage.h"

#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "ui/unitDialogParts.h"
#include "ui/unitEditorsMenu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>
#include <utility>

using namespace Qt::StringLiterals;

// The work of one thread: a client of its own, a flag that ends its requests, and its outcome.
// The thread and the page each hold it, so either may go first.
struct TSyncPage::TJob {
    // Declared before Client, so it is destroyed after it; the client is given its address through
    // setCancelFlag.
    std::atomic<bool> Cancelled{false};
    std::unique_ptr<TDavClient> Client;
    TSyncProbe Probe;
    TSyncOutcome Outcome;
    QList<TDavCollectionInfo> Made; // address book, then calendar; Url empty where none was made
};

namespace {

// The buddy lets the label's shortcut move focus to its field.
QLabel* label(const QString& text, const char* name, QWidget* buddy)
{
    auto* result = NamedWidget(new QLabel(text), name);
    result->setBuddy(buddy);
    return result;
}

// Notes stay hidden until they are given text, and they can be selected so that an error can be
// copied.
QLabel* note(const char* name)
{
    auto* result = NamedWidget(new QLabel, name);
    result->setWordWrap(true);
    result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    result->setVisible(false);
    return result;
}

// The address as stored: completed with "https://" when typed without a scheme.
QString storedAddress(const QString& typed)
{
    // Blank input stays empty instead of being passed to DavServerAddress.
    return typed.trimmed().isEmpty() ? QString() : DavServerAddress(typed);
}

// The collection a chooser's item stands for; an empty address is "make a new one".
constexpr int kUrlRole = Qt::UserRole;

} // namespace

TSyncPage::TSyncPage(const TStringList& settings, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"tsSync"_s);
    mStored = LoadSyncAccount(settings);
    // The password is read only when a stored account exists.
    mStoredPassword = mStored.isSet() ? SyncPassword(settings) : QByteArray();

    auto* layout = new QVBoxLayout(this);
    editSyncUrl = DialogTextField("editSyncUrl");
    editSyncUser = DialogTextField("editSyncUser");
    editSyncPass = DialogTextField("editSyncPass");
    editSyncPass->setEchoMode(QLineEdit::Password);
    lSyncPassStorage = note("lSyncPassStorage");
    cbSyncAllowHttp =
        NamedWidget(new QCheckBox(
                  u"Allow plain HTTP to a server on another machine (the password travels unencrypted)"_s),
              "cbSyncAllowHttp");
    auto* form = new QFormLayout;
    form->addRow(label(u"Server address:"_s, "lSyncUrl", editSyncUrl), editSyncUrl);
    form->addRow(label(u"User name:"_s, "lSyncUser", editSyncUser), editSyncUser);
    form->addRow(label(u"Password:"_s, "lSyncPass", editSyncPass), editSyncPass);
    form->addRow(QString(), lSyncPassStorage);
    form->addRow(QString(), cbSyncAllowHttp);
    layout->addLayout(form);

    btnSyncTest = NamedWidget(new QPushButton(u"Test connection"_s), "btnSyncTest");
    pbSyncTest = NamedWidget(new QProgressBar, "pbSyncTest");
    pbSyncTest->setRange(0, 0); // busy: discovery has no measure
    pbSyncTest->setTextVisible(false);
    pbSyncTest->setVisible(false);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(btnSyncTest);
    testRow->addWidget(pbSyncTest, 1);
    layout->addLayout(testRow);
    lSyncResult = note("lSyncResult");
    layout->addWidget(lSyncResult);
    cbSyncTrustCertificate = NamedWidget(new QCheckBox(u"Trust this certificate"_s), "cbSyncTrustCertificate");
    cbSyncTrustCertificate->setVisible(false);
    lSyncFingerprint = note("lSyncFingerprint");
    layout->addWidget(cbSyncTrustCertificate);
    layout->addWidget(lSyncFingerprint);

    cbSyncAddressBook = NamedWidget(new QComboBox, "cbSyncAddressBook");
    cbSyncCalendar = NamedWidget(new QComboBox, "cbSyncCalendar");
    seSyncInterval = NamedWidget(new QSpinBox, "seSyncInterval");
    seSyncInterval->setRange(kMinSyncInterval, kMaxSyncInterval);
    AttachEditorsMenu(seSyncInterval);
    auto* intervalRow = new QHBoxLayout;
    intervalRow->addWidget(seSyncInterval);
    intervalRow->addWidget(NamedWidget(new QLabel(u"minutes"_s), "lSyncMinutes"));
    intervalRow->addStretch(1);
    auto* chosen = new QFormLayout;
    chosen->addRow(label(u"Address book:"_s, "lSyncAddressBook", cbSyncAddressBook), cbSyncAddressBook);
    chosen->addRow(label(u"Calendar:"_s, "lSyncCalendar", cbSyncCalendar), cbSyncCalendar);
    chosen->addRow(label(u"Sync every"_s, "lSyncInterval", seSyncInterval), intervalRow);
    layout->addLayout(chosen);
    btnSyncRemove = NamedWidget(new QPushButton(u"Remove account"_s), "btnSyncRemove");
    auto* removeRow = new QHBoxLayout;
    removeRow->addWidget(btnSyncRemove);
    removeRow->addStretch(1);
    layout->addLayout(removeRow);
    layout->addStretch(1);

    // The stored account as it stands; its collections are known by address until a test names them.
    editSyncUrl->setText(mStored.Url);
    editSyncUser->setText(mStored.User);
    editSyncPass->setText(QString::fromUtf8(mStoredPassword));
    cbSyncAllowHttp->setChecked(mStored.AllowPlain);
    // A stored fingerprint is shown already checked, so the first test made from this page trusts
    // it.
    if (!mStored.TrustedFingerprint.isEmpty()) {
        mCertificate = mStored.TrustedFingerprint;
        cbSyncTrustCertificate->setChecked(true);
        showFingerprint(mCertificate);
    }
    // Until a test matches the typed fields, each chooser holds at most the stored address and
    // stays disabled.
    for (const auto& [chooser, url] : {std::pair{cbSyncAddressBook, mStored.AddressBookUrl},
                                       std::pair{cbSyncCalendar, mStored.CalendarUrl}}) {
        if (!url.isEmpty()) chooser->addItem(url, url);
        chooser->setEnabled(false);
    }
    seSyncInterval->setValue(SyncInterval(settings));

    for (QLineEdit* field : {editSyncUrl, editSyncUser, editSyncPass})
        connect(field, &QLineEdit::textChanged, this, &TSyncPage::fieldsChanged);
    connect(cbSyncAllowHttp, &QCheckBox::toggled, this, &TSyncPage::fieldsChanged);
    connect(btnSyncTest, &QPushButton::clicked, this, &TSyncPage::startTest);
    connect(cbSyncTrustCertificate, &QCheckBox::toggled, this, &TSyncPage::trustToggled);
    connect(btnSyncRemove, &QPushButton::clicked, this, &TSyncPage::removeAccount);
    // The first call sets the enabled states for the values just filled in.
    fieldsChanged();
}

TSyncPage::~TSyncPage()
{
    dropWorker();
}

void TSyncPage::setStorageNote(const QString& text)
{
    lSyncPassStorage->setText(text);
    // Empty text hides the note, so no blank row is shown.
    lSyncPassStorage->setVisible(!text.isEmpty());
}

TSyncAccount TSyncPage::typedAccount() const
{
    TSyncAccount account;
    account.Url = storedAddress(editSyncUrl->text());
    account.User = editSyncUser->text().trimmed();
    account.AllowPlain = cbSyncAllowHttp->isChecked();
    // The fingerprint is part of the account only while trust is checked, so changing the checkbox
    // makes the account differ from the tested one.
    if (cbSyncTrustCertificate->isChecked()) account.TrustedFingerprint = mCertificate;
    return account;
}

QByteArray TSyncPage::typedPassword() const
{
    return editSyncPass->text().toUtf8();
}

bool TSyncPage::typedIsEmpty() const
{
    return editSyncUrl->text().trimmed().isEmpty() && editSyncUser->text().trimmed().isEmpty();
}

bool TSyncPage::testedMatchesTyped() const
{
    // Any edit made after a test, even to the password alone, makes this false. The choosers are
    // then disabled, and apply does not store the account.
    return mTested && mTested->Account == typedAccount() && mTested->Password == typedPassword();
}

void TSyncPage::fieldsChanged()
{
    const bool complete =
        !editSyncUrl->text().trimmed().isEmpty() && !editSyncUser->text().trimmed().isEmpty();
    // Only one worker runs at a time, so the test button stays off while one is busy.
    btnSyncTest->setEnabled(complete && !mWorker);
    // Remove is offered whenever there is something to remove, whether it is stored or only typed.
    btnSyncRemove->setEnabled(mStored.isSet() || !typedIsEmpty());
    // Plain HTTP matters only for an http:// address of another machine.
    const QUrl url(storedAddress(editSyncUrl->text()));
    cbSyncAllowHttp->setEnabled(url.scheme() == u"http"_s && !IsLoopbackHost(url.host()));
    // Collections found with other settings are no choice for these.
    const bool chosen = testedMatchesTyped() && !mWorker;
    cbSyncAddressBook->setEnabled(chosen);
    cbSyncCalendar->setEnabled(chosen);
}

void TSyncPage::setBusy(bool busy, const QString& text)
{
    pbSyncTest->setVisible(busy);
    lSyncResult->setText(text);
    lSyncResult->setVisible(!text.isEmpty());
    // Callers set or clear mWorker before calling this, so the enabled states computed here
    // reflect the new state.
    fieldsChanged();
}

// The lambda keeps its own reference to the job, so the job outlives the page if the page goes
// first. An exception from the work becomes a refused outcome in both Probe and Outcome, so
// whichever finish handler runs sees the error.
QThread* TSyncPage::runJob(const std::shared_ptr<TJob>& job, std::function<void(TJob&)> work)
{
    mJob = job;
    QThread* thread = QThread::create([job, work = std::move(work)] {
        try {
            work(*job);
        } catch (const std::exception& error) {
            job->Probe.Outcome = job->Outcome = {TSyncStatus::Refused, QString::fromLocal8Bit(error.what())};
        }
    });
    mWorker = thread;
    // The thread deletes itself after finishing; the page keeps only a plain pointer, cleared on
    // finish or by dropWorker.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    return thread;
}

void TSyncPage::startTest()
{
    if (mWorker) return;
    const TSyncAccount account = typedAccount();
    const QByteArray password = typedPassword();
    if (!account.isSet()) return;
    auto job = std::make_shared<TJob>();
    // Each test gets a client of its own, built from the typed account and password, and the
    // client watches the job's cancel flag.
    job->Client = std::make_unique<TDavClient>(DavSettingsFor(account, password));
    job->Client->setCancelFlag(&job->Cancelled);
    QThread* thread =
        runJob(job, [account](TJob& work) { work.Probe = ProbeSyncServer(*work.Client, account); });
    // With the page as context, the handler runs on the page's thread rather than the worker's.
    connect(thread, &QThread::finished, this, [this, job, account, password] {
        if (mJob != job) return; // dropped meanwhile
        mWorker = nullptr;
        mJob.reset();
        finishTest(account, password, job->Probe);
    });
    // Forgetting the earlier test keeps its collections from being applied to whatever this test
    // finds.
    mTested.reset();
    setBusy(true, LoadMessage("msgSyncTesting"_ba));
    thread->start();
}

void TSyncPage::finishTest(const TSyncAccount& account, const QByteArray& password, const TSyncProbe& probe)
{
    if (!probe.Outcome.ok()) {
        if (probe.CertificateRefused && !probe.Fingerprint.isEmpty()) {
            // The refused certificate becomes the one to trust; trusting it tests again.
            const QSignalBlocker blocker(cbSyncTrustCertificate);
            mCertificate = probe.Fingerprint;
            // The refused certificate is offered unchecked, so the user has to opt in; the blocker
            // stops trustToggled from starting a test here.
            cbSyncTrustCertificate->setChecked(false);
            cbSyncTrustCertificate->setVisible(true);
            showFingerprint(mCertificate);
        }
        setBusy(false, probe.Outcome.Error);
        emit testFinished(false);
        return;
    }
    // The exact account and password tested are kept, so later edits can be detected by
    // testedMatchesTyped.
    mTested = TTested{account, password, probe.Server};
    // The stored collection is chosen again if the server still lists it.
    fillChooser(cbSyncAddressBook, probe.Server.AddressBooks, mStored.AddressBookUrl);
    fillChooser(cbSyncCalendar, probe.Server.Calendars, mStored.CalendarUrl);
    setBusy(false, LoadMessage("msgSyncTestSucceeded"_ba));
    emit testFinished(true);
}

void TSyncPage::fillChooser(QComboBox* chooser, const QList<TDavCollectionInfo>& found, const QString& stored)
{
    chooser->clear();
    for (const TDavCollectionInfo& info : found)
        chooser->addItem(info.DisplayName, info.Url);
    // Without collections, a single item with an empty address stands for making a new one;
    // prepare and startMaking read that empty address as "to make".
    if (found.isEmpty())
        chooser->addItem(FormatMessage(LoadMessage("msgSyncMakeCollection"_ba),
                                       {QString::fromLatin1(kSyncDefaultCollection)}),
                         QString());
    const int storedIndex = stored.isEmpty() ? -1 : chooser->findData(stored, kUrlRole);
    // A stored address that the server no longer lists falls back to the first item.
    chooser->setCurrentIndex(storedIndex >= 0 ? storedIndex : 0);
}

void TSyncPage::showFingerprint(const QByteArray& fingerprint)
{
    lSyncFingerprint->setText(
        FormatMessage(LoadMessage("msgSyncFingerprint"_ba), {QString::fromLatin1(fingerprint)}));
    lSyncFingerprint->setVisible(true);
    cbSyncTrustCertificate->setVisible(true);
}

void TSyncPage::trustToggled(bool trusted)
{
    fieldsChanged();
    // Checking trust tests again at once when the fields allow it; unchecking only changes the
    // account, which disables the choosers.
    if (trusted && btnSyncTest->isEnabled()) startTest();
}

void TSyncPage::dropWorker()
{
    // A request on its way ends at once; the thread finishes on its own and its outcome is dropped.
    if (mWorker) disconnect(mWorker, nullptr, this, nullptr);
    if (mJob) {
        mJob->Cancelled.store(true);
        // Both the flag and the client are told to cancel, so a request already in progress and
        // any later one both stop.
        mJob->Client->cancel();
    }
    mWorker = nullptr;
    mJob.reset();
}

void TSyncPage::removeAccount()
{
    // Collections on their way for "OK" are no longer wanted; "OK" is free again.
    const bool working = mWorker;
    dropWorker();
    if (working) emit prepared(false);
    for (QLineEdit* field : {editSyncUrl, editSyncUser, editSyncPass})
        field->clear();
    {
        const QSignalBlocker blocker(cbSyncTrustCertificate);
        cbSyncTrustCertificate->setChecked(false);
    }
    cbSyncTrustCertificate->setVisible(false);
    lSyncFingerprint->setVisible(false);
    cbSyncAllowHttp->setChecked(false);
    cbSyncAddressBook->clear();
    cbSyncCalendar->clear();
    mTested.reset();
    mCertificate.clear();
    // The removal message appears only when there was a stored account; apply later removes it
    // because the fields are empty.
    setBusy(false, mStored.isSet() ? LoadMessage("msgSyncRemoved"_ba) : QString());
}

TSyncPage::TReadiness TSyncPage::prepare()
{
    // Empty fields are always ready: apply then removes the stored account, if there is one.
    if (typedIsEmpty()) return TReadiness::Ready;
    if (!mWorker) {
        if (testedMatchesTyped()) {
            // For example, an existing address book with the calendar on "make a new one" starts
            // making, and the page answers Working.
            const bool toMake = cbSyncAddressBook->currentData(kUrlRole).toString().isEmpty() ||
                                cbSyncCalendar->currentData(kUrlRole).toString().isEmpty();
            if (!toMake) return TReadiness::Ready;
            startMaking();
            return TReadiness::Working;
        }
        // Nothing typed differs from the stored account: nothing to ask the server.
        TSyncAccount stored = mStored;
        stored.AddressBookUrl.clear();
        stored.CalendarUrl.clear();
        if (mStored.isSet() && stored == typedAccount() && mStoredPassword == typedPassword())
            return TReadiness::Ready;
    }
    // Everything else, including a worker still running, is refused until a test is made.
    lSyncResult->setText(LoadMessage("msgSyncTestFirst"_ba));
    lSyncResult->setVisible(true);
    return TReadiness::Refused;
}

void TSyncPage::startMaking()
{
    // This is called only after testedMatchesTyped held, so mTested is set.
    const TTested tested = *mTested;
    const bool makeBook = cbSyncAddressBook->currentData(kUrlRole).toString().isEmpty();
    const bool makeCalendar = cbSyncCalendar->currentData(kUrlRole).toString().isEmpty();
    auto job = std::make_shared<TJob>();
    job->Client = std::make_unique<TDavClient>(DavSettingsFor(tested.Account, tested.Password));
    job->Client->setCancelFlag(&job->Cancelled);
    QThread* thread = runJob(job, [tested, makeBook, makeCalendar](TJob& work) {
        const QString name = QString::fromLatin1(kSyncDefaultCollection);
        // Both entries always exist, so indices 0 and 1 are valid even when only one collection is
        // made.
        work.Made = {TDavCollectionInfo(), TDavCollectionInfo()};
        if (makeBook)
            work.Outcome =
                MakeSyncCollection(*work.Client, tested.Server, TDavKind::AddressBook, name, work.Made[0]);
        // A failure making the address book leaves the calendar unmade.
        if (work.Outcome.ok() && makeCalendar)
            work.Outcome =
                MakeSyncCollection(*work.Client, tested.Server, TDavKind::Calendar, name, work.Made[1]);
    });
    connect(thread, &QThread::finished, this, [this, job] {
        if (mJob != job) return; // dropped meanwhile
        mWorker = nullptr;
        mJob.reset();
        // What was made stands in the chooser, so a second "OK" makes nothing again.
        for (const auto& [chooser, made] : {std::pair{cbSyncAddressBook, job->Made.value(0)},
                                            std::pair{cbSyncCalendar, job->Made.value(1)}}) {
            // The choosers are disabled while the worker runs, so the current item is still the
            // one meaning "make a new one", and only items actually made are replaced.
            if (made.Url.isEmpty()) continue;
            chooser->setItemText(chooser->currentIndex(), made.DisplayName);
            chooser->setItemData(chooser->currentIndex(), made.Url, kUrlRole);
        }
        setBusy(false, job->Outcome.ok() ? QString() : job->Outcome.Error);
        // The signal reports true only when every collection wanted was made.
        emit prepared(job->Outcome.ok());
    });
    setBusy(true, LoadMessage("msgSyncMaking"_ba));
    thread->start();
}

bool TSyncPage::apply(TStringList& settings)
{
    bool changed = false;
    // Emptied fields remove a stored account and change nothing otherwise.
    if (typedIsEmpty()) {
        if (mStored.isSet()) {
            RemoveSyncAccount(settings);
            changed = true;
        }
    } else if (testedMatchesTyped()) {
        TSyncAccount account = mTested->Account;
        account.AddressBookUrl = cbSyncAddressBook->currentData(kUrlRole).toString();
        account.CalendarUrl = cbSyncCalendar->currentData(kUrlRole).toString();
        // The account is stored only with both collection addresses and when something differs
        // from what is stored; a make that failed leaves an empty address, so nothing is written.
        if (!account.AddressBookUrl.isEmpty() && !account.CalendarUrl.isEmpty() &&
            (account != mStored || mTested->Password != mStoredPassword)) {
            StoreSyncAccount(settings, account, mTested->Password);
            changed = true;
        }
    }
    // The interval is saved on its own, whether or not the account changes.
    if (seSyncInterval->value() != SyncInterval(settings)) {
        SetSyncInterval(settings, seSyncInterval->value());
        changed = true;
    }
    return changed;
}
