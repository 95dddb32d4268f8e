// The program's own sync, in the real main window against Radicale (started by the CTest
// fixture): once an account is set up, a person added in the window reaches the server with
// nobody asking, and a card another client puts on the server appears in the window after
// "Sync Now".

#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "app/unitSync.h"
#include "app/unitSyncAccount.h"
#include "app/unitSyncWorker.h"
#include "formats/unitPersonCard.h"
#include "formats/unitVCard.h"
#include "model/unitIdentity.h"
#include "net/unitDavCollection.h"
#include "net/unitDavXml.h"
#include "platform/platformDateTime.h"
#include "radicaleFixture.h"
#include "ui/unitMain.h"
#include "ui/unitRecordTable.h"
#include "ui/unitTrayIcon.h"
#include "ui/unitdlgEditIdentity.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

constexpr char kUser[] = "quin";

TDavSettings serverSettings()
{
    TDavSettings settings;
    settings.User = QString::fromLatin1(kUser);
    settings.Password = RadicaleFixture::kPassword;
    settings.Timeout = 20000;
    return settings;
}

// A new address book of its own in the account, so other tests' books stay apart.
QString makeAddressBook()
{
    TDavClient client(serverSettings());
    const QString name = u"window-"_s + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString url =
        QString::fromLatin1(RadicaleFixture::plainUrl()) + QString::fromLatin1(kUser) + u'/' + name + u'/';
    const TDavAnswer answer =
        client.send("MKCOL", url, Dav::MakeAddressBookBody(name), "application/xml; charset=utf-8");
    return answer.Outcome.ok() && answer.Code == 201 ? url : QString();
}

// The names on the server's cards, as another client reads them.
QStringList serverNames(const QString& book)
{
    TDavCollection other(serverSettings(), book, TDavKind::AddressBook);
    TSyncListing listing;
    if (!other.changesSince({}, listing).ok()) return {u"(unreachable)"_s};
    QStringList hrefs;
    for (const TSyncItem& item : std::as_const(listing.Changed))
        hrefs.append(item.Href);
    QList<TSyncItem> items;
    if (!hrefs.isEmpty() && !other.fetch(hrefs, items).ok()) return {u"(unreachable)"_s};
    QStringList names;
    for (const TSyncItem& item : std::as_const(items)) {
        const QList<TVCard> cards = ReadVCards(item.Body);
        if (!cards.isEmpty()) names.append(PersonFromCard(cards.first()).Name);
    }
    return names;
}

QStringList listedNames(const TfrmMain& window)
{
    QStringList names;
    const QAbstractItemModel* model = window.vtIdentities->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 0).data().toString());
    return names;
}

} // namespace

class TestSyncThroughWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void personsTravelWithoutTheUser();

private:
    QTemporaryDir mProfile;
};

void TestSyncThroughWindow::initTestCase()
{
    QVERIFY2(!RadicaleFixture::plainUrl().isEmpty(), "the Radicale fixture did not run (ctest starts it)");
    QDir(mProfile.path()).mkpath(u"run"_s);
    QFile::setPermissions(mProfile.filePath(u"run"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(mProfile.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(mProfile.filePath(u"config"_s)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(mProfile.filePath(u"data"_s)));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(mProfile.filePath(u"run"_s)));
    InitializeOptions();
    // As the program's entry registers it.
    SetSyncAccountOpener(
        [](const QString&) { return Settings ? OpenDavAccountOf(*Settings) : TOpenSyncAccount(); });
}

void TestSyncThroughWindow::cleanupTestCase()
{
    SetSyncAccountOpener({});
    FinalizeOptions();
}

void TestSyncThroughWindow::personsTravelWithoutTheUser()
{
    const QString book = makeAddressBook();
    QVERIFY2(!book.isEmpty(), qPrintable(RadicaleFixture::log("plain")));
    TSyncAccount account;
    account.Url = QString::fromLatin1(RadicaleFixture::plainUrl());
    account.User = QString::fromLatin1(kUser);
    account.AddressBookUrl = book;
    StoreSyncAccount(*Settings, account, RadicaleFixture::kPassword);

    TfrmMain window;
    TSyncWorker* sync = window.syncWorker();
    QVERIFY(sync && sync->hasAccount());
    QVERIFY(window.actSyncNow->isEnabled());
    QVERIFY(!window.actSyncAllowRemovals->isEnabled());
    // start, a burst's wait, the first retry, the interval: shorter than the program's
    sync->setDelays(0, 300, 2000, 600000);
    window.show();
    sync->start();
    QTRY_VERIFY_WITH_TIMEOUT(sync->finishedSyncs() >= 1 && !sync->isSyncing(), 20000);
    QVERIFY2(sync->state() == TSyncWorker::TState::Synced, qPrintable(sync->lastError()));
    QVERIFY2(window.trayIcon()->ToolTip().startsWith(u"Pelora\nLast sync: "_s),
             qPrintable(window.trayIcon()->ToolTip()));

    // A person added in the window (the person editor's "OK") reaches the server by itself.
    SetIdentityEditorHook([](TdlgEditIdentity& dialog) {
        dialog.editName->setText(u"Wanda Window"_s);
        dialog.TryAccept();
    });
    QVERIFY(window.actAddIdentity->isEnabled());
    window.actAddIdentity->trigger();
    SetIdentityEditorHook(nullptr);
    QVERIFY(listedNames(window).contains(u"Wanda Window"_s));
    QTRY_VERIFY_WITH_TIMEOUT(serverNames(book).contains(u"Wanda Window"_s), 20000);

    // A card another client puts on the server appears after "Sync Now".
    TDavCollection phone(serverSettings(), book, TDavKind::AddressBook);
    QByteArray tag;
    const TSyncOutcome put =
        phone.put(phone.hrefFor(u"from-phone.vcf"_s),
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:from-phone\r\nFN:Phoebe Phone\r\n"
                  "N:Phone;Phoebe;;;\r\nTEL;TYPE=CELL:+49 170 1234567\r\nBDAY:1991-07-21\r\n"
                  "END:VCARD\r\n",
                  {}, tag);
    QVERIFY2(put.ok(), qPrintable(put.Error));
    QTRY_VERIFY_WITH_TIMEOUT(!sync->isSyncing(), 20000);
    const int before = sync->finishedSyncs();
    window.actSyncNow->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(sync->finishedSyncs() > before && !sync->isSyncing(), 20000);
    QVERIFY2(sync->state() == TSyncWorker::TState::Synced, qPrintable(sync->lastError()));
    QTRY_VERIFY(listedNames(window).contains(u"Phoebe Phone"_s));
    // Written like every change of the window's.
    TIdentityList stored;
    stored.LoadFromFile(window.project()->Paths().People);
    bool found = false;
    for (int i = 0; i < stored.Count(); ++i)
        found = found || QString(stored.Item(i)->DisplayName) == u"Phoebe Phone"_s;
    QVERIFY(found);
    window.RunDestructionSteps();
}

QTEST_MAIN(TestSyncThroughWindow)
#include "testSyncThroughWindow.moc"
