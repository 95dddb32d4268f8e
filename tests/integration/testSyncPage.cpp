// The preferences' Sync page against a real CardDAV/CalDAV server (Radicale, started by the CTest
// fixture) in an offscreen window: "Test connection" lists the account's collections while the
// window keeps answering, "OK" stores the account (the password never in clear in config.dat)
// or makes the collections an empty account lacks first, a wrong password or an untrusted
// certificate is told in words and stores nothing until the certificate is trusted, and closing
// the dialog or removing the account in the middle of a test ends the test's thread. Run by
// withKeyring.sh too, where the password goes into the desktop's secret store and not into
// config.dat at all.

#include "ui/unitDlgPreferences.h"

#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "app/unitSecretStore.h"
#include "app/unitSyncAccount.h"
#include "net/unitDavDiscovery.h"
#include "radicaleFixture.h"
#include "support/testSupport.h"
#include "ui/unitModalRun.h"
#include "ui/unitSyncPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWait = 30000;

QString plainAddress()
{
    return QString::fromLatin1(RadicaleFixture::plainUrl());
}

// "127.0.0.1:PORT": no scheme, so https is assumed.
QString bareTlsAddress()
{
    QString url = QString::fromLatin1(RadicaleFixture::tlsUrl());
    url.remove(u"https://"_s);
    url.chop(1);
    return url;
}

QStringList itemsOf(const QComboBox* chooser)
{
    QStringList items;
    for (int i = 0; i < chooser->count(); ++i)
        items.append(chooser->itemText(i));
    items.sort();
    return items;
}

// Whether text is the message of key with its placeholders filled in.
bool isMessage(const QString& text, const char* key)
{
    QStringList parts = LoadMessage(key).split(u"%s"_s);
    for (QString& part : parts)
        part = QRegularExpression::escape(part);
    return QRegularExpression(u"^"_s + parts.join(u".+"_s) + u"$"_s).match(text).hasMatch();
}

void type(TSyncPage* page, const QString& address, const QString& user, const QString& password)
{
    page->editSyncUrl->setText(address);
    page->editSyncUser->setText(user);
    page->editSyncPass->setText(password);
}

// Runs "Test connection" and waits for its outcome; false when none came.
bool runTest(TSyncPage* page, bool& ok)
{
    QSignalSpy finished(page, &TSyncPage::testFinished);
    page->btnSyncTest->click();
    // The window waits for nothing: the button is off and the busy bar shows while the server is asked.
    if (!page->worker() || page->btnSyncTest->isEnabled() || page->pbSyncTest->isHidden()) return false;
    if (!finished.wait(kWait)) return false;
    ok = finished.at(0).at(0).toBool();
    return page->pbSyncTest->isHidden();
}

} // namespace

class TestSyncPage : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> mProfile;
    int mChanges = 0;

    // Runs the dialog as ShowPreferences does, with work done in it; answers ShowPreferences' result.
    int runDialog(std::function<void(TDlgPreferences&)> work)
    {
        SetModalRunner([&work](QDialog& dialog) {
            work(static_cast<TDlgPreferences&>(dialog));
            return dialog.result();
        });
        const int result = ShowPreferences(nullptr, TDlgPreferences::pgSync, nullptr, [this] { ++mChanges; });
        SetModalRunner({});
        if (result == 1) SaveSettings();
        return result;
    }

    // Clicks "OK" and waits while collections are made; true when the dialog closed accepted.
    static bool clickOk(TDlgPreferences& dialog)
    {
        QSignalSpy prepared(dialog.tsSync, &TSyncPage::prepared);
        dialog.btnOK->click();
        if (dialog.result() != QDialog::Accepted && dialog.tsSync->worker() && !prepared.wait(kWait))
            return false;
        return dialog.result() == QDialog::Accepted;
    }

    QByteArray configBytes() const { return TestSupport::readFile(ConfigFile()); }
    static bool keyring() { return !qEnvironmentVariableIsEmpty("PELORA_KEYRING_SESSION"); }
    // Accounts that start empty, other ones for the run with the keyring (both share the server).
    static QString emptyUser() { return keyring() ? u"uma"_s : u"max"_s; }
    static QString tlsUser() { return keyring() ? u"vic"_s : u"ned"_s; }

private slots:
    void initTestCase()
    {
        QVERIFY2(!RadicaleFixture::plainUrl().isEmpty() && !RadicaleFixture::tlsUrl().isEmpty(),
                 "the Radicale fixtures did not run (ctest starts them)");
    }

    void init()
    {
        mProfile = std::make_unique<QTemporaryDir>();
        QVERIFY(mProfile->isValid());
        qputenv("HOME", mProfile->path().toUtf8());
        qputenv("XDG_DATA_HOME", mProfile->filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", mProfile->filePath(u"config"_s).toUtf8());
        InitializeOptions();
        mChanges = 0;
        // As the program does at start: the secret store of the session, where there is one.
        if (keyring()) {
            bool known = false;
            SecretStore::Start(UserFolder, Settings, &SaveSettings, [&known] { known = true; });
            QVERIFY(QTest::qWaitFor([&] { return known; }, 10000));
            QCOMPARE(SecretStore::State(), SecretStore::TState::InUse);
        }
    }

    void cleanup()
    {
        SetModalRunner({});
        SecretStore::Reset();
        FinalizeOptions();
        mProfile.reset();
    }

    // Found, chosen and stored; shown again the next time; "OK" with nothing changed changes
    // nothing; "Remove account" takes it out.
    void accountFoundChosenStoredRemoved()
    {
        QCOMPARE(runDialog([](TDlgPreferences& dialog) {
                     QCOMPARE(dialog.pcPreferences->currentWidget(), dialog.tsSync);
                     TSyncPage* page = dialog.tsSync;
                     QVERIFY(!page->btnSyncTest->isEnabled());
                     type(page, plainAddress(), u"ann"_s, QString::fromLatin1(RadicaleFixture::kPassword));
                     bool ok = false;
                     QVERIFY(runTest(page, ok));
                     QVERIFY2(ok, qPrintable(page->lSyncResult->text()));
                     QCOMPARE(page->lSyncResult->text(), LoadMessage("msgSyncTestSucceeded"_ba));
                     QCOMPARE(itemsOf(page->cbSyncAddressBook), QStringList{u"Contacts"_s});
                     QCOMPARE(itemsOf(page->cbSyncCalendar), (QStringList{u"Personal"_s, u"Work"_s}));
                     QVERIFY(page->cbSyncAddressBook->isEnabled() && page->cbSyncCalendar->isEnabled());
                     page->cbSyncCalendar->setCurrentIndex(page->cbSyncCalendar->findText(u"Work"_s));
                     QCOMPARE(page->seSyncInterval->value(), kDefaultSyncInterval);
                     page->seSyncInterval->setValue(30);
                     QVERIFY(clickOk(dialog));
                 }),
                 1);
        QCOMPARE(mChanges, 1);
        TOptionsList stored;
        stored.LoadFromFile(ConfigFile());
        const TSyncAccount account = LoadSyncAccount(stored);
        QCOMPARE(account.User, u"ann"_s);
        QVERIFY2(account.AddressBookUrl.endsWith(u"/ann/contacts/"_s), qPrintable(account.AddressBookUrl));
        QVERIFY2(account.CalendarUrl.endsWith(u"/ann/work/"_s), qPrintable(account.CalendarUrl));
        QCOMPARE(SyncInterval(stored), 30);
        QVERIFY(!configBytes().contains(RadicaleFixture::kPassword));
        // In the secret store where one answers, else enciphered in config.dat.
        QVERIFY(QTest::qWaitFor([] { return !SecretStore::Writing(); }, 10000));
        QCOMPARE(GetOption(stored, SettingKeys::SyncPass).isEmpty(), keyring());
        QCOMPARE(SyncPassword(*Settings), QByteArray(RadicaleFixture::kPassword));

        // Shown as stored; "OK" without a change stores nothing and tells nobody.
        QCOMPARE(runDialog([](TDlgPreferences& dialog) {
                     TSyncPage* page = dialog.tsSync;
                     QCOMPARE(page->editSyncUser->text(), u"ann"_s);
                     QCOMPARE(page->editSyncPass->text(), QString::fromLatin1(RadicaleFixture::kPassword));
                     QCOMPARE(page->seSyncInterval->value(), 30);
                     QVERIFY(!page->cbSyncCalendar->isEnabled());
                     QVERIFY(clickOk(dialog));
                 }),
                 1);
        QCOMPARE(mChanges, 1);
        stored.LoadFromFile(ConfigFile());
        QCOMPARE(LoadSyncAccount(stored), account);

        QCOMPARE(runDialog([](TDlgPreferences& dialog) {
                     dialog.tsSync->btnSyncRemove->click();
                     QCOMPARE(dialog.tsSync->lSyncResult->text(), LoadMessage("msgSyncRemoved"_ba));
                     QVERIFY(clickOk(dialog));
                 }),
                 1);
        QCOMPARE(mChanges, 2);
        stored.LoadFromFile(ConfigFile());
        QVERIFY(!LoadSyncAccount(stored).isSet());
        QVERIFY(GetOption(stored, SettingKeys::SyncPass).isEmpty());
        QVERIFY(GetOption(stored, SettingKeys::SyncAddressBook).isEmpty());
        QVERIFY(QTest::qWaitFor([] { return !SecretStore::Writing(); }, 10000));
        QVERIFY(SyncPassword(*Settings).isEmpty());
    }

    // An account with no address book and no calendar: "OK" makes both, named "Pelora", then stores them.
    void emptyAccountGetsPeloraCollections()
    {
        QCOMPARE(runDialog([](TDlgPreferences& dialog) {
                     TSyncPage* page = dialog.tsSync;
                     type(page, plainAddress(), emptyUser(), QString::fromLatin1(RadicaleFixture::kPassword));
                     bool ok = false;
                     QVERIFY(runTest(page, ok));
                     QVERIFY2(ok, qPrintable(page->lSyncResult->text()));
                     const QString make =
                         FormatMessage(LoadMessage("msgSyncMakeCollection"_ba), {u"Pelora"_s});
                     QCOMPARE(itemsOf(page->cbSyncAddressBook), QStringList{make});
                     QCOMPARE(itemsOf(page->cbSyncCalendar), QStringList{make});
                     QVERIFY(clickOk(dialog));
                 }),
                 1);
        QCOMPARE(mChanges, 1);
        TOptionsList stored;
        stored.LoadFromFile(ConfigFile());
        const TSyncAccount account = LoadSyncAccount(stored);
        QVERIFY2(account.AddressBookUrl.endsWith(u'/' + emptyUser() + u"/pelora-contacts/"_s),
                 qPrintable(account.AddressBookUrl));
        QVERIFY2(account.CalendarUrl.endsWith(u'/' + emptyUser() + u"/pelora-reminders/"_s),
                 qPrintable(account.CalendarUrl));
        // They are on the server, under the name the chooser gave.
        TDavClient client(DavSettingsFor(account, RadicaleFixture::kPassword));
        TDavServer server;
        const TSyncOutcome outcome = DiscoverDavServer(client, account.Url, server);
        QVERIFY2(outcome.ok(), qPrintable(outcome.Error));
        QCOMPARE(server.AddressBooks.size(), 1);
        QCOMPARE(server.AddressBooks.first().DisplayName, u"Pelora"_s);
        QCOMPARE(server.Calendars.size(), 1);
        QCOMPARE(server.Calendars.first().Url, account.CalendarUrl);
    }

    // A wrong password is told in words; "OK" then keeps the dialog open and stores nothing.
    void wrongPasswordStoresNothing()
    {
        QCOMPARE(runDialog([](TDlgPreferences& dialog) {
                     TSyncPage* page = dialog.tsSync;
                     type(page, plainAddress(), u"ann"_s, u"wrong"_s);
                     bool ok = true;
                     QVERIFY(runTest(page, ok));
                     QVERIFY(!ok);
                     const QString shown = page->lSyncResult->text();
                     QVERIFY2(isMessage(shown, "msgSyncWrongPassword") && shown.contains(u"ann"_s),
                              qPrintable(shown));
                     QVERIFY(!page->cbSyncAddressBook->isEnabled());
                     dialog.SelectPage(TDlgPreferences::pgGeneral);
                     dialog.btnOK->click();
                     QVERIFY(dialog.result() != QDialog::Accepted);
                     QCOMPARE(dialog.pcPreferences->currentWidget(), page);
                     QCOMPARE(page->lSyncResult->text(), LoadMessage("msgSyncTestFirst"_ba));
                     dialog.btnCancel->click();
                 }),
                 2);
        QCOMPARE(mChanges, 0);
        QVERIFY(GetOption(*Settings, SettingKeys::SyncUrl).isEmpty());
        QVERIFY(GetOption(*Settings, SettingKeys::SyncPass).isEmpty());
        QVERIFY(!configBytes().contains("SyncURL"));
    }

    // A certificate the system does not trust is refused with its reason and fingerprint;
    // trusting it tests again, and the account is stored with the fingerprint.
    void refusedCertificateTrusted()
    {
        const QByteArray fingerprint = RadicaleFixture::tlsFingerprint();
        QVERIFY(!fingerprint.isEmpty());
        QCOMPARE(runDialog([&fingerprint](TDlgPreferences& dialog) {
                     TSyncPage* page = dialog.tsSync;
                     type(page, bareTlsAddress(), tlsUser(), QString::fromLatin1(RadicaleFixture::kPassword));
                     bool ok = true;
                     QVERIFY(runTest(page, ok));
                     QVERIFY(!ok);
                     const QString shown = page->lSyncResult->text();
                     QVERIFY2(isMessage(shown, "msgSyncCertificateRefused"), qPrintable(shown));
                     QVERIFY2(shown.contains(QString::fromLatin1(fingerprint)), qPrintable(shown));
                     QVERIFY(page->cbSyncTrustCertificate->isVisibleTo(&dialog));
                     QVERIFY(!page->cbSyncTrustCertificate->isChecked());
                     QCOMPARE(page->lSyncFingerprint->text(),
                              FormatMessage(LoadMessage("msgSyncFingerprint"_ba),
                                            {QString::fromLatin1(fingerprint)}));
                     // Not stored while refused.
                     dialog.btnOK->click();
                     QVERIFY(dialog.result() != QDialog::Accepted);

                     QSignalSpy again(page, &TSyncPage::testFinished);
                     page->cbSyncTrustCertificate->setChecked(true);
                     QVERIFY(again.wait(kWait));
                     QVERIFY2(again.at(0).at(0).toBool(), qPrintable(page->lSyncResult->text()));
                     QVERIFY(clickOk(dialog));
                 }),
                 1);
        TOptionsList stored;
        stored.LoadFromFile(ConfigFile());
        const TSyncAccount account = LoadSyncAccount(stored);
        QCOMPARE(account.TrustedFingerprint, fingerprint);
        QVERIFY(account.Url.startsWith(u"https://"_s));
        QVERIFY2(account.CalendarUrl.endsWith(u'/' + tlsUser() + u"/pelora-reminders/"_s),
                 qPrintable(account.CalendarUrl));
    }

    // A server that takes the connection and never answers: closing the dialog, or removing the
    // account, ends the test's thread at once instead of after the request's time limit, and
    // nothing of the test reaches the page afterwards.
    void leavingWhileTestingEndsTheThread_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("dialog closed") << true;
        QTest::newRow("account removed") << false;
    }

    void leavingWhileTestingEndsTheThread()
    {
        QFETCH(bool, close);
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QPointer<QThread> worker;
        auto dialog = std::make_unique<TDlgPreferences>(*Settings, nullptr);
        TSyncPage* page = dialog->tsSync;
        QSignalSpy finished(page, &TSyncPage::testFinished);
        type(page, u"http://127.0.0.1:%1/"_s.arg(silent.serverPort()), u"nobody"_s, u"x"_s);
        page->btnSyncTest->click();
        worker = page->worker();
        QVERIFY(worker);
        QVERIFY(!page->btnSyncTest->isEnabled());
        QVERIFY(silent.waitForNewConnection(kWait));
        if (close)
            dialog.reset();
        else
            page->btnSyncRemove->click();
        QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 5000);
        if (close) return;
        QVERIFY(!page->worker());
        QCOMPARE(finished.count(), 0);
        QVERIFY(page->pbSyncTest->isHidden());
        QVERIFY(page->editSyncUrl->text().isEmpty());
        QCOMPARE(page->cbSyncAddressBook->count(), 0);
        // Nothing typed: "OK" closes and stores nothing.
        dialog->btnOK->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        TStringList settings;
        dialog->Apply(settings);
        QVERIFY(GetOption(settings, SettingKeys::SyncUrl).isEmpty());
    }
};

QTEST_MAIN(TestSyncPage)
#include "testSyncPage.moc"
