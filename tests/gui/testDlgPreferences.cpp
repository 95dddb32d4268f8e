// The preferences dialog: every page's controls read from the settings and written back on "OK"
// (a table), the page chosen and its caption, Cancel writing nothing and taking a tried-on skin
// back, the start with the desktop session, the sound file list, the test letter on its worker
// thread, and the password storage note.

#include "ui/unitDlgPreferences.h"

#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "app/unitPreferences.h"
#include "infra/unitCrypt.h"
#include "platform/platformCodePage.h"
#include "platform/platformFolders.h"
#include "support/testSupport.h"
#include "ui/unitDlgNotifications.h"
#include "ui/unitMain.h"
#include "ui/unitModalRun.h"
#include "ui/unitSkins.h"
#include "ui/unitSyncPage.h"
#include "ui/unitTrayIcon.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Each test runs the real preferences dialog through ShowPreferences, with a modal runner put in
// its place so that a test's lambda works on the live dialog and then clicks OK or Cancel. The
// tests expect a result of 1 after OK and 2 after Cancel. Before each test, a fresh temporary
// profile has HOME and the XDG paths pointed into it before InitializeOptions runs; cleanup undoes
// the runner, the password storage and the options, then deletes the profile. Table-driven tests
// seed Settings, check what a control shows or set it as a user would, and compare the bytes
// written back. Tests that need it put a logging player, a fixed file chooser or a blocking SMTP
// tester into the dialog through its setters.
struct TPlayerLog : ISoundPlayer {
    // Not owned: the list lives in the test function and must outlive the dialog that holds this
    // player.
    QStringList* Log;
    explicit TPlayerLog(QStringList* log) : Log(log) {}
    // The "play <path>" and "stop" entries let a test compare the exact order of calls as one
    // list.
    void Play(const QString& path) override { Log->append(u"play "_s + path); }
    void Stop() override { Log->append(u"stop"_s); }
};

// Sets a control by its object name the way a user would leave it.
void setControl(QDialog& dialog, const QString& name, const QVariant& value)
{
    // findChild searches all descendants, so a control on any tab page is found whichever page is
    // open.
    QWidget* control = dialog.findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    // The QLineEdit and QSpinBox casts come first; QAbstractButton covers both check boxes and
    // radio buttons, and checking a radio button unchecks the others in its group.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(value.toString());
    else if (auto* spin = qobject_cast<QSpinBox*>(control)) spin->setValue(value.toInt());
    else if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setChecked(value.toBool());
    else QFAIL(qPrintable(u"no way to set "_s + name));
}

// Gives a password in its stored form: code-page bytes enciphered with the fixed key. Tests use it
// both to seed and to expect values, so no cipher output is written out by hand.
QByteArray enciphered(const QString& password)
{
    return EncipherText(CodePage::ansiFromWide(password), FixedCipherKey());
}

} // namespace

// Qt Test calls each private slot as a test function and runs init and cleanup around every test
// function and every data row.
class TestDlgPreferences : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that each test gets a new directory, and everything the dialog wrote goes
    // with it in cleanup.
    std::unique_ptr<QTemporaryDir> mProfile;
    QString mWave; // an existing sound file

    void startProfile()
    {
        mProfile = std::make_unique<QTemporaryDir>();
        QVERIFY(mProfile->isValid());
        // The environment must be set before InitializeOptions so that the options, the config
        // file and the autostart folder all resolve inside the temporary profile.
        qputenv("HOME", mProfile->path().toUtf8());
        qputenv("XDG_DATA_HOME", mProfile->filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", mProfile->filePath(u"config"_s).toUtf8());
        InitializeOptions();
        mWave = mProfile->filePath(u"ring.wav"_s);
        // Only existence matters to the dialog here: the "sound file gone" row shows that a
        // missing path is dropped from what is written.
        TestSupport::writeFile(mWave, "RIFF");
    }

    // Runs the dialog on page with the given work; answers ShowPreferences' result.
    int runDialog(int page, std::function<void(TDlgPreferences&)> work, TSkinManager* skins = nullptr)
    {
        // The runner captures work by reference, so it is only valid while runDialog is running;
        // cleanup clears it with SetModalRunner({}).
        SetModalRunner([&work](QDialog& dialog) {
            work(static_cast<TDlgPreferences&>(dialog));
            // btnOK and btnCancel set this result before the runner returns it to ShowPreferences.
            return dialog.result();
        });
        return ShowPreferences(nullptr, page, skins);
    }

private slots:
    void init() { startProfile(); }

    void cleanup()
    {
        SetModalRunner({});
        // Put back so that a storage set by passwordStorageNote does not change the notes in the
        // next test.
        SetPasswordStorage(TPasswordStorage::Unknown);
        // Options are finalized before the profile directory they point into is deleted.
        FinalizeOptions();
        mProfile.reset();
    }

    // Stored values as the dialog shows them and writes them back on "OK" without a change.
    void storedValuesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QVariant>("shown");
        QTest::addColumn<QByteArray>("written"); // "<wave>" stands for the sound file's path
        // A port that is not a number is shown and written back as 3128.
        QTest::newRow("proxy port not a number") << "ProxyPort"_ba << "abc"_ba << u"editProxyPort"_s << QVariant(3128) << "3128"_ba;
        // 70000 is above the largest TCP port, 65535, so it falls back to 3128 the same way.
        QTest::newRow("proxy port out of range") << "ProxyPort"_ba << "70000"_ba << u"editProxyPort"_s << QVariant(3128) << "3128"_ba;
        QTest::newRow("proxy port") << "ProxyPort"_ba << "8080"_ba << u"editProxyPort"_s << QVariant(8080) << "8080"_ba;
        // An empty SMTP port is shown as 25, and OK writes 25.
        QTest::newRow("smtp port missing") << "SMTPPort"_ba << ""_ba << u"seSMTPPort"_s << QVariant(25) << "25"_ba;
        QTest::newRow("smtp port") << "SMTPPort"_ba << "587"_ba << u"seSMTPPort"_s << QVariant(587) << "587"_ba;
        QTest::newRow("proxy on") << "UseProxy"_ba << "TRUE"_ba << u"rbProxyConnection"_s << QVariant(true) << "TRUE"_ba;
        QTest::newRow("proxy host") << "ProxyHost"_ba << "proxy.local"_ba << u"editProxyHost"_s << QVariant(u"proxy.local"_s) << "proxy.local"_ba;
        // The stored escape is shown as the decoded letter, and OK writes the same escaped bytes
        // back.
        QTest::newRow("proxy user") << "ProxyUser"_ba << "m%FCller"_ba << u"editProxyUser"_s << QVariant(u"müller"_s) << "m%FCller"_ba;
        QTest::newRow("proxy password") << "ProxyPass"_ba << enciphered(u"s3cret"_s) << u"editProxyPass"_s << QVariant(u"s3cret"_s) << enciphered(u"s3cret"_s);
        QTest::newRow("smtp host") << "SMTPHost"_ba << "smtp.example.org"_ba << u"editSMTPHost"_s << QVariant(u"smtp.example.org"_s) << "smtp.example.org"_ba;
        QTest::newRow("smtp user") << "SMTPUser"_ba << "me"_ba << u"editSMTPUser"_s << QVariant(u"me"_s) << "me"_ba;
        QTest::newRow("smtp password") << "SMTPPass"_ba << enciphered(u"pässword"_s) << u"editSMTPPass"_s << QVariant(u"pässword"_s) << enciphered(u"pässword"_s);
        QTest::newRow("smtp tls") << "SMTPSSL"_ba << "TRUE"_ba << u"cbSMTPUseSSL"_s << QVariant(true) << "TRUE"_ba;
        QTest::newRow("sender") << "Sender"_ba << "me@example.org"_ba << u"editSMTPSender"_s << QVariant(u"me@example.org"_s) << "me@example.org"_ba;
        QTest::newRow("hints off") << "Show Hints"_ba << "FALSE"_ba << u"cbShowHints"_s << QVariant(false) << "FALSE"_ba;
        QTest::newRow("close to tray off") << "Close To Tray"_ba << "FALSE"_ba << u"cbCloseToTray"_s << QVariant(false) << "FALSE"_ba;
        QTest::newRow("minimize off") << "Minimize On Startup"_ba << "FALSE"_ba << u"cbMinimizeOnStart"_s << QVariant(false) << "FALSE"_ba;
        QTest::newRow("extended borders") << "ExtendedBorders"_ba << "TRUE"_ba << u"cbExtendedBorders"_s << QVariant(true) << "TRUE"_ba;
        QTest::newRow("updates off") << "Check For Updates"_ba << "FALSE"_ba << u"cbEnableAutoupdate"_s << QVariant(false) << "FALSE"_ba;
        QTest::newRow("ask before updating") << "On Update Action"_ba << "Notify"_ba << u"rbUpdateNotify"_s << QVariant(true) << "Notify"_ba;
        // Any action other than "Notify" selects rbUpdateInstall, and OK then leaves the key
        // empty.
        QTest::newRow("other update action") << "On Update Action"_ba << "Later"_ba << u"rbUpdateInstall"_s << QVariant(true) << ""_ba;
        QTest::newRow("optional components") << "Update Optional"_ba << "TRUE"_ba << u"cbUpdateOptional"_s << QVariant(true) << "TRUE"_ba;
        // The sound value has four '|' fields; a second field of 0 shows as rbRepeatForever, with
        // 30 and the file kept as they are.
        QTest::newRow("sound for ever") << "DefaultSound"_ba << "1|0|30|<wave>"_ba << u"rbRepeatForever"_s << QVariant(true) << "1|0|30|<wave>"_ba;
        QTest::newRow("sound count") << "DefaultSound"_ba << "1|7|5|<wave>"_ba << u"seRepeatCount"_s << QVariant(7) << "1|7|5|<wave>"_ba;
        // A negative interval (-4) is shown as 10, and OK writes 10 in its place.
        QTest::newRow("negative interval") << "DefaultSound"_ba << "1|2|-4|<wave>"_ba << u"seRepeatInterval"_s << QVariant(10) << "1|2|10|<wave>"_ba;
        QTest::newRow("sound file gone") << "DefaultSound"_ba << "1|0|30|/nowhere/a.wav"_ba << u"seRepeatCount"_s << QVariant(1) << "1|0|30|"_ba;
        // A value with only its first field fills in a count of 1, an interval of 10 and no file.
        QTest::newRow("sound fields missing") << "DefaultSound"_ba << "1"_ba << u"seRepeatInterval"_s << QVariant(10) << "1|1|10|"_ba;
    }

    void storedValuesRoundTrip()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, stored);
        QFETCH(QString, control);
        QFETCH(QVariant, shown);
        QFETCH(QByteArray, written);
        // Settings hold code-page bytes, so the path is converted before it replaces "<wave>".
        const QByteArray wave = CodePage::ansiFromWide(mWave);
        // QByteArray::replace changes stored in place, and SetValues then receives the result.
        Settings->SetValues(key, stored.replace("<wave>", wave));
        const int result = runDialog(0, [&control, &shown](TDlgPreferences& dialog) {
            QWidget* widget = dialog.findChild<QWidget*>(control);
            QVariant value;
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) value = edit->text();
            else if (auto* spin = qobject_cast<QSpinBox*>(widget)) value = spin->value();
            else if (auto* button = qobject_cast<QAbstractButton*>(widget)) value = button->isChecked();
            // QCOMPARE returns from the function it sits in when it fails; the inner lambda limits
            // that return to itself, so the click on OK still runs and the dialog closes.
            [&] { QCOMPARE(value, shown); }();
            dialog.btnOK->click();
        });
        QCOMPARE(result, 1);
        // The expected bytes get the same path put in for "<wave>".
        QCOMPARE(Settings->Values(key), written.replace("<wave>", wave));
    }

    // A change on any page reaches its setting on "OK"; an emptied text removes its key.
    void editsReachTheSettings_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("smtp host") << u"editSMTPHost"_s << QVariant(u"mail.example.org"_s) << "SMTPHost"_ba << "mail.example.org"_ba;
        QTest::newRow("smtp host emptied") << u"editSMTPHost"_s << QVariant(QString()) << "SMTPHost"_ba << QByteArray();
        QTest::newRow("smtp port") << u"seSMTPPort"_s << QVariant(465) << "SMTPPort"_ba << "465"_ba;
        QTest::newRow("smtp password") << u"editSMTPPass"_s << QVariant(u"neu"_s) << "SMTPPass"_ba << enciphered(u"neu"_s);
        QTest::newRow("smtp password emptied") << u"editSMTPPass"_s << QVariant(QString()) << "SMTPPass"_ba << QByteArray();
        QTest::newRow("tls") << u"cbSMTPUseSSL"_s << QVariant(true) << "SMTPSSL"_ba << "TRUE"_ba;
        QTest::newRow("sender in code page") << u"editSMTPSender"_s << QVariant(u"jürgen@example.org"_s) << "Sender"_ba << "j%FCrgen@example.org"_ba;
        QTest::newRow("proxy") << u"rbProxyConnection"_s << QVariant(true) << "UseProxy"_ba << "TRUE"_ba;
        QTest::newRow("proxy port") << u"editProxyPort"_s << QVariant(8888) << "ProxyPort"_ba << "8888"_ba;
        QTest::newRow("proxy password") << u"editProxyPass"_s << QVariant(u"pw"_s) << "ProxyPass"_ba << enciphered(u"pw"_s);
        QTest::newRow("repeat for ever") << u"rbRepeatForever"_s << QVariant(true) << "DefaultSound"_ba << "1|0|10|"_ba;
        QTest::newRow("repeat count") << u"seRepeatCount"_s << QVariant(3) << "DefaultSound"_ba << "1|3|10|"_ba;
        QTest::newRow("interval") << u"seRepeatInterval"_s << QVariant(45) << "DefaultSound"_ba << "1|1|45|"_ba;
        QTest::newRow("hints") << u"cbShowHints"_s << QVariant(false) << "Show Hints"_ba << "FALSE"_ba;
        QTest::newRow("close to tray") << u"cbCloseToTray"_s << QVariant(false) << "Close To Tray"_ba << "FALSE"_ba;
        QTest::newRow("minimize") << u"cbMinimizeOnStart"_s << QVariant(false) << "Minimize On Startup"_ba << "FALSE"_ba;
        QTest::newRow("borders") << u"cbExtendedBorders"_s << QVariant(true) << "ExtendedBorders"_ba << "TRUE"_ba;
        QTest::newRow("updates") << u"cbEnableAutoupdate"_s << QVariant(false) << "Check For Updates"_ba << "FALSE"_ba;
        QTest::newRow("ask me") << u"rbUpdateNotify"_s << QVariant(true) << "On Update Action"_ba << "Notify"_ba;
        QTest::newRow("optional") << u"cbUpdateOptional"_s << QVariant(true) << "Update Optional"_ba << "TRUE"_ba;
        QTest::newRow("sync interval") << u"seSyncInterval"_s << QVariant(60) << "SyncInterval"_ba << "60"_ba;
    }

    void editsReachTheSettings()
    {
        QFETCH(QString, control);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, written);
        // The rows with non-ASCII text expect their bytes under code page 1252 while this scope is
        // held.
        TestSupport::CodePageScope westernEurope(1252);
        // The host and password are seeded so that the "emptied" rows have a key to remove.
        SetOption(*Settings, "SMTPHost", "old.example.org");
        SetOption(*Settings, "SMTPPass", enciphered(u"old"_s));
        // Page 3 is the e-mail page, but setControl reaches controls on every page.
        QCOMPARE(runDialog(3, [&](TDlgPreferences& dialog) {
                     setControl(dialog, control, value);
                     dialog.btnOK->click();
                 }),
                 1);
        QCOMPARE(Settings->Values(key), written);
        // The key must exist exactly when the expected bytes are non-empty, so the emptied rows
        // check that the key is removed.
        QCOMPARE(Settings->IndexOfName(key) >= 0, !written.isEmpty());

        // Switching back to installing without asking removes the key again.
        if (control == u"rbUpdateNotify"_s) {
            // Page 4 is the updates page, where rbUpdateInstall lives.
            runDialog(4, [](TDlgPreferences& dialog) {
                dialog.rbUpdateInstall->setChecked(true);
                dialog.btnOK->click();
            });
            QCOMPARE(Settings->IndexOfName(key), -1);
        }
    }

    void pageAndCaption_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QByteArray>("caption");
        QTest::newRow("general") << 0 << u"tsGeneral"_s << "capPrefGeneral"_ba;
        QTest::newRow("internet") << 1 << u"tsInternet"_s << "capPrefInternet"_ba;
        QTest::newRow("sound") << 2 << u"tsSound"_s << "capPrefSounds"_ba;
        QTest::newRow("e-mail") << 3 << u"tsEmail"_s << "capPrefEmail"_ba;
        QTest::newRow("updates") << 4 << u"tsUpdates"_s << "capPrefUpdates"_ba;
        QTest::newRow("sync") << 5 << u"tsSync"_s << "capPrefSync"_ba;
        // A page number beyond the last one (9) falls back to the general page and its caption.
        QTest::newRow("unknown") << 9 << u"tsGeneral"_s << "capPrefGeneral"_ba;
    }

    void pageAndCaption()
    {
        QFETCH(int, page);
        QFETCH(QString, tab);
        QFETCH(QByteArray, caption);
        QString shownTab;
        QString shownCaption;
        QCOMPARE(runDialog(page, [&](TDlgPreferences& dialog) {
                     shownTab = dialog.pcPreferences->currentWidget()->objectName();
                     shownCaption = dialog.lDescription->text();
                     dialog.btnCancel->click();
                 }),
                 2);
        QCOMPARE(shownTab, tab);
        QCOMPARE(shownCaption, LoadMessage(caption));
        // Rules out a match in which the caption and the loaded message are both empty.
        QVERIFY(!shownCaption.isEmpty());
    }

    // Cancel writes nothing and takes a tried-on skin back; "OK" keeps it.
    void cancelUndoesTheSkinPreview()
    {
        // Skins are read from the resources folder in the source tree; the dialog is given this
        // manager through runDialog.
        TSkinManager skins(QStringLiteral(PELORA_SOURCE_DIR "/resources/skins"));
        skins.SetApplyToApplication(false);
        const QString before = skins.SkinName();
        // findText returns -1 for a missing name, which would clear the combo instead of choosing
        // a skin.
        QVERIFY(skins.AvailableSkins().contains(u"Midnight"_s));
        // The whole settings text is kept, so the comparison after Cancel also covers the
        // unchecked hints box.
        const QByteArray settingsBefore = Settings->Text();
        QString whileOpen;
        QCOMPARE(runDialog(0, [&](TDlgPreferences& dialog) {
                     dialog.cbSkinList->setCurrentIndex(dialog.cbSkinList->findText(u"Midnight"_s));
                     // Read while the dialog is open: choosing in the combo switches the manager
                     // at once.
                     whileOpen = skins.SkinName();
                     dialog.cbShowHints->setChecked(false);
                     dialog.btnCancel->click();
                 }, &skins),
                 2);
        QCOMPARE(whileOpen, u"Midnight"_s);
        QCOMPARE(skins.SkinName(), before);
        QCOMPARE(Settings->Text(), settingsBefore);

        QCOMPARE(runDialog(0, [&](TDlgPreferences& dialog) {
                     // The list shows the skin in force, and refilling it is no choice.
                     [&] { QCOMPARE(dialog.cbSkinList->currentText(), before); }();
                     // Olive is chosen this time, and OK must keep it along with the borders
                     // setting.
                     dialog.cbSkinList->setCurrentIndex(dialog.cbSkinList->findText(u"Olive"_s));
                     dialog.cbExtendedBorders->setChecked(true);
                     dialog.btnOK->click();
                 }, &skins),
                 1);
        QCOMPARE(skins.SkinName(), u"Olive"_s);
        QVERIFY(skins.ExtendedBorders());
    }

    // The autostart entry is written pointing to this program, read back, and removed.
    void startWithTheSession()
    {
        // The entry is looked for under XDG_CONFIG_HOME, which startProfile pointed into the
        // profile.
        const QString entry = mProfile->filePath(u"config/autostart/Pelora.desktop"_s);
        QVERIFY(!QFile::exists(entry));
        runDialog(0, [](TDlgPreferences& dialog) {
            [&] { QVERIFY(!dialog.cbStartOnSystemLaunch->isChecked()); }();
            dialog.cbStartOnSystemLaunch->setChecked(true);
            dialog.btnOK->click();
        });
        QVERIFY(QFile::exists(entry));
        // The Exec line must hold this executable's path in double quotes.
        QVERIFY(TestSupport::readFile(entry).contains("Exec=\"" + Folders::executablePath().toUtf8() + '"'));
        QVERIFY(IsAutorunOn());

        // The second run must see the box checked from the entry, and unchecking it must delete
        // the file.
        runDialog(0, [](TDlgPreferences& dialog) {
            [&] { QVERIFY(dialog.cbStartOnSystemLaunch->isChecked()); }();
            dialog.cbStartOnSystemLaunch->setChecked(false);
            dialog.btnOK->click();
        });
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!IsAutorunOn());
    }

    // "..." adds a chosen file to the list and to the known sounds; "Play" and "Stop" reach the player.
    // A name the code page cannot hold is stored in full and shown again the next time.
    void soundFileChosenAndPlayed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("in the code page") << u"other.wav"_s;
        // A Cyrillic name cannot be held by a Western code page, so only the full form can keep
        // it.
        QTest::newRow("beyond the code page") << u"звонок.wav"_s;
    }

    void soundFileChosenAndPlayed()
    {
        QFETCH(QString, name);
        QStringList played;
        const QString other = mProfile->filePath(name);
        TestSupport::writeFile(other, "RIFF");
        runDialog(2, [&](TDlgPreferences& dialog) {
            // Put in before any click, so that every play and stop reaches the log.
            dialog.SetSoundPlayer(std::make_unique<TPlayerLog>(&played));
            dialog.btnPlay->click(); // no file chosen: nothing to play
            // The chooser replaces the file dialog and always answers the file written above.
            dialog.SetSoundFileChooser([&other] { return other; });
            dialog.btnSelectSound->click();
            [&] { QCOMPARE(dialog.cbSoundFilename->currentText(), other); }();
            dialog.btnPlay->click();
            dialog.btnStop->click();
            // Choosing it again selects the entry already there.
            const int count = dialog.cbSoundFilename->count();
            // Choosing the same path again selects the existing entry, so the count must stay the
            // same.
            dialog.SelectSoundFile(other);
            [&] { QCOMPARE(dialog.cbSoundFilename->count(), count); }();
            dialog.btnOK->click();
        });
        // Closing the dialog silences it too.
        QCOMPARE(played, (QStringList{u"play "_s + other, u"stop"_s, u"stop"_s}));
        QVERIFY(SoundFiles.contains(other));
        // Older builds read the code-page form under the key.
        QCOMPARE(GetOption(*Settings, "DefaultSound"), "1|1|10|" + CodePage::ansiFromWide(other));
        // DefaultSoundText gives the full name, including characters the code page form loses.
        QCOMPARE(DefaultSoundText(*Settings), u"1|1|10|"_s + other);
        // Reopening on the sound page must show the chosen file again, even the Cyrillic one.
        runDialog(2, [&](TDlgPreferences& dialog) {
            [&] { QCOMPARE(dialog.cbSoundFilename->currentText(), other); }();
            dialog.btnCancel->click();
        });
    }

    // The test letter goes with the settings as typed, on a worker thread, while the window keeps
    // answering; the outcome is shown in words, and nothing is stored.
    void testMessageRunsBesideTheWindow()
    {
        SetOption(*Settings, "SMTPHost", "stored.example.org");
        // A semaphore starts at zero, so the tester's acquire blocks the worker until the test
        // releases it.
        QSemaphore release;
        TSmtpSettings given;
        bool progressShown = false;
        bool buttonOffMeanwhile = false;
        QString answerShown;
        runDialog(3, [&](TDlgPreferences& dialog) {
            // Runs on the worker thread; given is written before it blocks and only read after
            // smtpTestFinished, once the worker is done with it.
            dialog.SetSmtpTester([&release, &given](const TSmtpSettings& settings) {
                given = settings;
                release.acquire();
                return TSmtpTestResult{true, u"250 2.0.0 Ok: queued as 4711"_s};
            });
            dialog.editSMTPHost->setText(u"typed.example.org"_s);
            dialog.seSMTPPort->setValue(2525);
            dialog.editSMTPSender->setText(u" me@example.org "_s);
            // The spy is made before the click so the signal cannot be missed.
            QSignalSpy finished(&dialog, &TDlgPreferences::smtpTestFinished);
            dialog.btnSendTestMessage->click();
            // The worker waits; the dialog's events still run.
            QTest::qWait(50);
            progressShown = dialog.pbSendTestMessage->isVisibleTo(&dialog);
            // Both must hold at the same moment: the button is off and the dialog reports a test
            // still running.
            buttonOffMeanwhile = !dialog.btnSendTestMessage->isEnabled() && dialog.SmtpTestRunning();
            release.release();
            // Waits up to 5000 ms for the signal after the worker has been released.
            [&] { QVERIFY(finished.wait(5000)); }();
            answerShown = dialog.lSendTestResult->text();
            [&] { QVERIFY(!dialog.pbSendTestMessage->isVisibleTo(&dialog)); }();
            [&] { QVERIFY(dialog.btnSendTestMessage->isEnabled()); }();
            dialog.btnCancel->click();
        });
        QVERIFY(progressShown);
        QVERIFY(buttonOffMeanwhile);
        QCOMPARE(given.Host, "typed.example.org"_ba);
        // The settings reach the tester as bytes, so the port typed as 2525 arrives as "2525".
        QCOMPARE(given.Port, "2525"_ba);
        // The spaces typed around the sender are trimmed before the test letter is sent.
        QCOMPARE(given.Sender, "me@example.org"_ba);
        QVERIFY(answerShown.contains(LoadMessage("msgSMTPTestSucceeded"_ba)));
        QVERIFY(answerShown.contains(u"250 2.0.0 Ok: queued as 4711"_s));
        // The dialog was cancelled, so the typed host never replaced the stored one.
        QCOMPARE(GetOption(*Settings, "SMTPHost"), "stored.example.org"_ba);
    }

    // The real client's own checks answer at once, in words, without a server.
    void testMessageWithoutHostSaysSo()
    {
        QString shown;
        runDialog(3, [&shown](TDlgPreferences& dialog) {
            // No tester is put in, so the dialog's own client runs and rejects the empty host
            // before any connection.
            dialog.editSMTPHost->clear();
            dialog.editSMTPSender->setText(u"me@example.org"_s);
            QSignalSpy finished(&dialog, &TDlgPreferences::smtpTestFinished);
            dialog.btnSendTestMessage->click();
            [&] { QVERIFY(finished.wait(5000)); }();
            // The signal's first argument carries success, which must be false here.
            [&] { QCOMPARE(finished.at(0).at(0).toBool(), false); }();
            shown = dialog.lSendTestResult->text();
            dialog.btnCancel->click();
        });
        QVERIFY(shown.contains(LoadMessage("msgSMTPTestFailed"_ba)));
        QVERIFY(shown.contains(LoadMessage("msgNoSMTPHostSpecified"_ba)));
    }

    // The main window's settings items and a balloon's settings target open the real dialog on
    // their page; "OK" writes config.dat.
    void mainWindowOpensThePage()
    {
        QStringList pages;
        // Records each opened page's tab, then accepts, so every path through the window writes
        // the settings.
        SetModalRunner([&pages](QDialog& dialog) {
            auto& preferences = static_cast<TDlgPreferences&>(dialog);
            pages.append(preferences.pcPreferences->currentWidget()->objectName());
            preferences.btnOK->click();
            return preferences.result();
        });
        TProjectOptions options;
        // StartTimer is off, so no timer work of the window runs during the test.
        options.StartTimer = false;
        TfrmMain window(options);
        QVERIFY(window.actPreferences->isEnabled());
        QMenu* menu = nullptr;
        for (QAction* item : window.menuBar()->actions())
            if (item->text() == u"&Options"_s) menu = item->menu();
        QVERIFY(menu);
        for (QAction* item : menu->actions())
            if (item->text() == u"&Internet Settings..."_s) item->trigger();
        // A balloon aimed at btEmailSettings opens the e-mail page when it is clicked.
        window.trayIcon()->ShowBalloon(MakeBalloon(u"Mail"_s, u"Failed"_s, TBalloonIcon::Warning, 20, btEmailSettings));
        window.trayIcon()->BalloonClicked();
        window.actPreferences->trigger();
        // The order is that of the calls: the menu item, the balloon, then the action.
        QCOMPARE(pages, (QStringList{u"tsInternet"_s, u"tsEmail"_s, u"tsGeneral"_s}));
        QVERIFY(QFile::exists(ConfigFile()));
    }

    // The note beside the password fields is hidden until the program says where passwords live.
    void passwordStorageNote_data()
    {
        QTest::addColumn<int>("storage");
        QTest::addColumn<QByteArray>("message");
        // An empty message means every note must stay hidden.
        QTest::newRow("unknown") << int(TPasswordStorage::Unknown) << QByteArray();
        QTest::newRow("keyring") << int(TPasswordStorage::Keyring) << "msgPasswordInKeyring"_ba;
        QTest::newRow("config.dat") << int(TPasswordStorage::ConfigFile) << "msgPasswordInConfig"_ba;
    }

    void passwordStorageNote()
    {
        QFETCH(int, storage);
        QFETCH(QByteArray, message);
        SetPasswordStorage(static_cast<TPasswordStorage>(storage));
        // The dialog is built but never shown; isHidden reflects an explicit hide, which is why
        // the check works without showing it.
        TDlgPreferences dialog(*Settings, nullptr);
        // Three notes are checked: the proxy, the SMTP and the sync page password fields.
        for (QLabel* note : {dialog.lProxyPassStorage, dialog.lSMTPPassStorage, dialog.tsSync->lSyncPassStorage}) {
            QCOMPARE(!note->isHidden(), !message.isEmpty());
            if (!message.isEmpty()) QCOMPARE(note->text(), LoadMessage(message));
        }
    }
};

QTEST_MAIN(TestDlgPreferences)
#include "testDlgPreferences.moc"
