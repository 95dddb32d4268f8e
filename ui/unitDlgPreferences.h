#pragma once
// The preferences dialog: the program-wide settings on six pages (General, Internet, Sound,
// E-Mail, Updates, Sync). It reads every control from the settings when it opens and writes them
// all back on "OK"; only the skin is applied while it is open, and Cancel puts the old skin back.
// The E-Mail page can send a test letter with the settings as typed; the Sync page (unitSyncPage)
// tests the sync account before it is stored.

#include "app/unitPreferences.h"
#include "mail/unitSMTPTest.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class ISoundPlayer;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QThread;
class TSkinManager;
class TSyncPage;

// Where stored passwords live; the dialog says so beside the password fields once it is known.
enum class TPasswordStorage { Unknown, Keyring, ConfigFile };
void SetPasswordStorage(TPasswordStorage storage);
TPasswordStorage PasswordStorage();

// Sends one letter to the sender address with the settings given and answers the server's reply
// or the error in plain words (blocking; run off the window's thread). SendTestMessage unless a
// test replaces it.
using TSmtpTester = std::function<TSmtpTestResult(const TSmtpSettings& settings)>;

class TDlgPreferences : public QDialog {
    Q_OBJECT

public:
    enum TPage { pgGeneral = 0, pgInternet = 1, pgSound = 2, pgEmail = 3, pgUpdates = 4, pgSync = 5 };
    static constexpr int kHelpNumber = 40;

    // skins: the main window's skin manager (null: the skin list stays empty).
    TDlgPreferences(const TStringList& settings, TSkinManager* skins, QWidget* parent = nullptr);
    ~TDlgPreferences() override;

    // Page 1 Internet, 2 Sound, 3 E-Mail, 4 Updates, 5 Sync, anything else General.
    void SelectPage(int page);
    // The controls as values.
    TPreferenceValues Values() const;
    // "OK": every value into settings, the start with the desktop session, the skin's borders,
    // the sync account; syncAccountChanged when the account or its interval changed.
    void Apply(TStringList& settings);

    // Seams: the file dialog of "...", the player of "Play" and "Stop", the test letter.
    void SetSoundFileChooser(std::function<QString()> chooser) { mChooseSoundFile = std::move(chooser); }
    void SetSoundPlayer(std::unique_ptr<ISoundPlayer> player);
    void SetSmtpTester(TSmtpTester tester);
    bool SmtpTestRunning() const { return mTestThread != nullptr; }

    // Selects a sound file in the list as the dialog does on opening, after "OK" and after "...".
    void SelectSoundFile(const QString& path);

    // "OK" waits for the Sync page: an account typed but not accepted by the server keeps the
    // dialog open on that page; collections to make are made first, without blocking the window.
    void accept() override;
    void reject() override;

    QLabel* lDescription = nullptr;
    QTabWidget* pcPreferences = nullptr;
    QWidget* tsGeneral = nullptr;
    QWidget* tsInternet = nullptr;
    QWidget* tsSound = nullptr;
    QWidget* tsEmail = nullptr;
    QWidget* tsUpdates = nullptr;
    TSyncPage* tsSync = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    QComboBox* cbSkinList = nullptr;
    QCheckBox* cbShowHints = nullptr;
    QCheckBox* cbCloseToTray = nullptr;
    QCheckBox* cbStartOnSystemLaunch = nullptr;
    QCheckBox* cbMinimizeOnStart = nullptr;
    QCheckBox* cbExtendedBorders = nullptr;

    QRadioButton* rbDirectConnection = nullptr;
    QRadioButton* rbProxyConnection = nullptr;
    QLineEdit* editProxyHost = nullptr;
    QSpinBox* editProxyPort = nullptr;
    QLineEdit* editProxyUser = nullptr;
    QLineEdit* editProxyPass = nullptr;
    QLabel* lProxyPassStorage = nullptr;

    QComboBox* cbSoundFilename = nullptr;
    QPushButton* btnSelectSound = nullptr;
    QPushButton* btnPlay = nullptr;
    QPushButton* btnStop = nullptr;
    QRadioButton* rbRepeatCount = nullptr;
    QSpinBox* seRepeatCount = nullptr;
    QRadioButton* rbRepeatForever = nullptr;
    QSpinBox* seRepeatInterval = nullptr;

    QLineEdit* editSMTPHost = nullptr;
    QSpinBox* seSMTPPort = nullptr;
    QLineEdit* editSMTPUser = nullptr;
    QLineEdit* editSMTPPass = nullptr;
    QLabel* lSMTPPassStorage = nullptr;
    QCheckBox* cbSMTPUseSSL = nullptr;
    QLineEdit* editSMTPSender = nullptr;
    QPushButton* btnSendTestMessage = nullptr;
    QProgressBar* pbSendTestMessage = nullptr;
    QLabel* lSendTestResult = nullptr;

    QCheckBox* cbEnableAutoupdate = nullptr;
    QRadioButton* rbUpdateInstall = nullptr;
    QRadioButton* rbUpdateNotify = nullptr;
    QCheckBox* cbUpdateOptional = nullptr;

signals:
    // A test letter's outcome has been shown.
    void smtpTestFinished(bool ok);
    // "OK" stored, changed or removed the sync account, or changed the sync interval.
    void syncAccountChanged();

private:
    QWidget* createGeneralPage();
    QWidget* createInternetPage();
    QWidget* createSoundPage();
    QWidget* createEmailPage();
    QWidget* createUpdatesPage();
    void load(const TPreferenceValues& values);
    void pageChanged(int index);
    void refillSkins();
    void chooseSoundFile();
    void playSound();
    void stopSound();
    void updateProxyFields();
    void startSmtpTest();
    void finishSmtpTest(const TSmtpTestResult& outcome);

    QPointer<TSkinManager> mSkins;
    QString mOpeningSkin;
    std::function<QString()> mChooseSoundFile;
    std::unique_ptr<ISoundPlayer> mPlayer;
    TSmtpTester mSmtpTester;
    QThread* mTestThread = nullptr;
    bool mFillingSkins = false;
};

// Opens the dialog on a page; "OK" writes the settings. 1 for "OK", 2 cancelled, -1 failed.
// syncChanged runs after "OK" changed the sync account or its interval (the settings are
// written by then; the caller saves them as usual).
int ShowPreferences(QWidget* parent, int page, TSkinManager* skins, std::function<void()> syncChanged = {});
