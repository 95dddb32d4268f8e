/*
 * A tabbed preferences dialog with six pages: general, internet, sound, e-mail, updates and sync.
 * The constructor builds every page in code, fills the fields from the stored settings through
 * load, and Values reads them back, which Apply then writes. A skin chosen in the list is applied
 * at once and put back on Cancel. OK first asks the sync page to get ready and may wait for its
 * prepared signal before closing. Sounds play through a player made on first use, and a test
 * letter is sent on a worker thread. ShowPreferences runs the dialog modally and applies the
 * values only when it is accepted.
 */
#include "ui/unitDlgPreferences.h"

#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "ui/unitContextHelp.h"
#include "ui/unitDialogParts.h"
#include "ui/unitDlgNotifications.h"
#include "ui/unitEditorsMenu.h"
#include "ui/unitLocalizator.h"
#include "ui/unitModalRun.h"
#include "ui/unitSkins.h"
#include "ui/unitSyncPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A function-local static, so the value is Unknown until SetPasswordStorage runs, and the setter
// and getter share it. Unknown gives no storage message, and that hides both password notes.
TPasswordStorage& passwordStorage()
{
    static TPasswordStorage storage = TPasswordStorage::Unknown;
    return storage;
}

// The page captions, by page.
constexpr const char* kPageCaptions[] = {"capPrefGeneral", "capPrefInternet", "capPrefSounds",
                                         "capPrefEmail",   "capPrefUpdates",  "capPrefSync"};
// The help numbers of the pages; the Sync page has no help page of its own and shows the dialog's.
constexpr int kPageHelp[] = {50, 60, 70, 80, 90};

// The buddy lets the label's mnemonic move the focus to its field.
QLabel* label(const QString& text, const char* name, QWidget* buddy)
{
    auto* result = NamedWidget(new QLabel(text), name);
    result->setBuddy(buddy);
    return result;
}

// QSpinBox clamps any value set outside [minimum, maximum], so a stored port or count beyond the
// range shows as the nearest bound.
QSpinBox* numberField(const char* name, int minimum, int maximum)
{
    auto* field = NamedWidget(new QSpinBox, name);
    field->setRange(minimum, maximum);
    AttachEditorsMenu(field);
    return field;
}

// Hidden at first; the constructor shows it only when the storage kind gives a message.
QLabel* storageNote(const char* name)
{
    auto* note = NamedWidget(new QLabel, name);
    note->setWordWrap(true);
    note->setVisible(false);
    return note;
}

} // namespace

// The dialog reads this only in its constructor, so a change affects only dialogs opened
// afterwards.
void SetPasswordStorage(TPasswordStorage storage)
{
    passwordStorage() = storage;
}

TPasswordStorage PasswordStorage()
{
    return passwordStorage();
}

namespace {
// The language template lists the dialog's texts.
const bool registered = RegisterTranslatedWindow("dlgPreferences", [] {
    // The list is static, so it outlives every dialog made here even if the dialog keeps the
    // reference. With no skin manager, the skin list stays empty and the skin paths do nothing.
    static const TStringList settings;
    return std::make_unique<TDlgPreferences>(settings, nullptr);
});
} // namespace

TDlgPreferences::TDlgPreferences(const TStringList& settings, TSkinManager* skins, QWidget* parent)
    : QDialog(parent), mSkins(skins)
{
    setObjectName(u"dlgPreferences"_s);
    setWindowTitle(u"Preferences"_s);
    SetHelpNumber(this, kHelpNumber);
    // A replaceable picker; a cancelled file dialog returns an empty path, which chooseSoundFile
    // ignores.
    mChooseSoundFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), LoadMessage("msgSoundFilter"_ba));
    };

    auto* layout = new QVBoxLayout(this);
    lDescription = NamedWidget(new QLabel, "lDescription");
    lDescription->setWordWrap(true);
    lDescription->setMinimumHeight(36);
    layout->addWidget(lDescription);

    pcPreferences = NamedWidget(new QTabWidget, "pcPreferences");
    pcPreferences->addTab(createGeneralPage(), u"General"_s);
    pcPreferences->addTab(createInternetPage(), u"Internet"_s);
    pcPreferences->addTab(createSoundPage(), u"Sound"_s);
    pcPreferences->addTab(createEmailPage(), u"E-Mail"_s);
    pcPreferences->addTab(createUpdatesPage(), u"Updates"_s);
    // The sync page gets the same settings list; Apply later lets it write its own part and report
    // whether the account changed.
    tsSync = new TSyncPage(settings);
    pcPreferences->addTab(tsSync, u"Sync"_s);
    layout->addWidget(pcPreferences, 1);

    const TDialogButtons buttons = DialogButtons(this, "btnOK", u"OK"_s);
    btnOK = buttons.Accept;
    btnCancel = buttons.Cancel;
    layout->addLayout(buttons.Row);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Both Return keys reach OK through its click, so they take the same accept path. A disabled
    // OK button ignores click, so the shortcuts do nothing while the sync page is working.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, btnOK, &QPushButton::click);
    TranslateWindow(this);

    // Unknown storage gives an empty text, which hides both notes and hands the sync page an empty
    // note.
    const QString storage = PasswordStorage() == TPasswordStorage::Keyring      ? LoadMessage("msgPasswordInKeyring"_ba)
                            : PasswordStorage() == TPasswordStorage::ConfigFile ? LoadMessage("msgPasswordInConfig"_ba)
                                                                                 : QString();
    for (QLabel* note : {lProxyPassStorage, lSMTPPassStorage}) {
        note->setText(storage);
        note->setVisible(!storage.isEmpty());
    }
    tsSync->setStorageNote(storage);
    // The collections "OK" asked for are there: "OK" goes on; they could not be made: the page says why.
    connect(tsSync, &TSyncPage::prepared, this, [this](bool ok) {
        // Undoes the disabling done in accept's Working case, whatever the outcome.
        btnOK->setEnabled(true);
        if (ok)
            accept();
        else
            SelectPage(pgSync);
    });

    // The known files are listed before load, so SelectSoundFile finds a stored file among them
    // instead of appending it again.
    for (const QString& file : std::as_const(SoundFiles)) cbSoundFilename->addItem(file);
    load(ReadPreferences(settings));
    // Autorun comes from the system rather than the preference values; Apply writes it back
    // through SetAutorun.
    cbStartOnSystemLaunch->setChecked(IsAutorunOn());
    // Empty without a skin manager; reject restores a skin only when this is not empty.
    mOpeningSkin = mSkins ? mSkins->SkinName() : QString();
    refillSkins();

    connect(pcPreferences, &QTabWidget::currentChanged, this, &TDlgPreferences::pageChanged);
    // Also sets whether the test button is enabled.
    SetSmtpTester(&SendTestMessage);
    SelectPage(pgGeneral);
    // Called by hand: if the tab widget was already on General, setCurrentIndex emits no
    // currentChanged, and the description would stay empty.
    pageChanged(pcPreferences->currentIndex());
}

TDlgPreferences::~TDlgPreferences()
{
    // A test letter still on its way finishes on its own; its outcome no longer has a window.
    if (mTestThread) disconnect(mTestThread, nullptr, this, nullptr);
    // Keeps a preview from sounding on after the dialog is gone.
    if (mPlayer) mPlayer->Stop();
}

QWidget* TDlgPreferences::createGeneralPage()
{
    tsGeneral = NamedWidget(new QWidget, "tsGeneral");
    SetHelpNumber(tsGeneral, kPageHelp[pgGeneral]);
    auto* layout = new QVBoxLayout(tsGeneral);
    cbSkinList = NamedWidget(new QComboBox, "cbSkinList");
    auto* skinRow = new QHBoxLayout;
    skinRow->addWidget(label(u"Skin:"_s, "lSkin", cbSkinList));
    skinRow->addWidget(cbSkinList, 1);
    layout->addLayout(skinRow);
    cbShowHints = NamedWidget(new QCheckBox(u"Show hints"_s), "cbShowHints");
    cbCloseToTray = NamedWidget(new QCheckBox(u"Close to tray"_s), "cbCloseToTray");
    cbStartOnSystemLaunch = NamedWidget(new QCheckBox(u"Start Pelora on system startup"_s), "cbStartOnSystemLaunch");
    cbMinimizeOnStart = NamedWidget(new QCheckBox(u"Minimize program on startup"_s), "cbMinimizeOnStart");
    cbExtendedBorders = NamedWidget(new QCheckBox(u"Draw extended borders"_s), "cbExtendedBorders");
    for (QCheckBox* box : {cbShowHints, cbCloseToTray, cbStartOnSystemLaunch, cbMinimizeOnStart, cbExtendedBorders})
        layout->addWidget(box);
    layout->addStretch(1);
    // The skin is tried on at once; Cancel takes it back.
    connect(cbSkinList, &QComboBox::currentIndexChanged, this, [this] {
        // clear leaves index -1, and refilling sets mFillingSkins, so neither one counts as a
        // user's choice.
        if (!mFillingSkins && mSkins && cbSkinList->currentIndex() >= 0) mSkins->SetSkin(cbSkinList->currentText());
    });
    return tsGeneral;
}

QWidget* TDlgPreferences::createInternetPage()
{
    tsInternet = NamedWidget(new QWidget, "tsInternet");
    SetHelpNumber(tsInternet, kPageHelp[pgInternet]);
    auto* layout = new QVBoxLayout(tsInternet);
    rbDirectConnection = NamedWidget(new QRadioButton(u"Direct connection"_s), "rbDirectConnection");
    rbProxyConnection = NamedWidget(new QRadioButton(u"Manual proxy configuration"_s), "rbProxyConnection");
    layout->addWidget(rbDirectConnection);
    layout->addWidget(rbProxyConnection);
    editProxyHost = DialogTextField("editProxyHost");
    editProxyPort = numberField("editProxyPort", kMinPort, kMaxPort);
    editProxyUser = DialogTextField("editProxyUser");
    editProxyPass = DialogTextField("editProxyPass");
    editProxyPass->setEchoMode(QLineEdit::Password);
    lProxyPassStorage = storageNote("lProxyPassStorage");
    auto* form = new QFormLayout;
    form->addRow(label(u"Host:"_s, "lProxyHost", editProxyHost), editProxyHost);
    form->addRow(label(u"Port:"_s, "lProxyPort", editProxyPort), editProxyPort);
    form->addRow(label(u"Username:"_s, "lProxyUser", editProxyUser), editProxyUser);
    form->addRow(label(u"Password:"_s, "lProxyPass", editProxyPass), editProxyPass);
    form->addRow(QString(), lProxyPassStorage);
    layout->addLayout(form);
    layout->addStretch(1);
    // Both radios share the page as parent, so they are auto-exclusive; checking Direct also
    // untoggles Proxy and fires this.
    connect(rbProxyConnection, &QRadioButton::toggled, this, &TDlgPreferences::updateProxyFields);
    return tsInternet;
}

QWidget* TDlgPreferences::createSoundPage()
{
    tsSound = NamedWidget(new QWidget, "tsSound");
    SetHelpNumber(tsSound, kPageHelp[pgSound]);
    auto* layout = new QVBoxLayout(tsSound);
    cbSoundFilename = NamedWidget(new QComboBox, "cbSoundFilename");
    cbSoundFilename->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Long paths then do not widen the dialog; the list holds at least 24 characters.
    cbSoundFilename->setMinimumContentsLength(24);
    btnSelectSound = NamedWidget(new QPushButton(u"..."_s), "btnSelectSound");
    btnPlay = NamedWidget(new QPushButton(u"Play"_s), "btnPlay");
    btnStop = NamedWidget(new QPushButton(u"Stop"_s), "btnStop");
    layout->addWidget(label(u"Sound file:"_s, "lSoundFilename", cbSoundFilename));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(cbSoundFilename, 1);
    fileRow->addWidget(btnSelectSound);
    layout->addLayout(fileRow);
    // A row of their own: their captions are long in some languages.
    auto* playRow = new QHBoxLayout;
    playRow->addWidget(btnPlay);
    playRow->addWidget(btnStop);
    playRow->addStretch(1);
    layout->addLayout(playRow);

    rbRepeatCount = NamedWidget(new QRadioButton(u"Specify the number of repeats"_s), "rbRepeatCount");
    seRepeatCount = numberField("seRepeatCount", 1, kMaxRepeatCount);
    rbRepeatForever = NamedWidget(new QRadioButton(u"Repeat playback forever"_s), "rbRepeatForever");
    seRepeatInterval = numberField("seRepeatInterval", 1, kMaxRepeatInterval);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(rbRepeatCount);
    countRow->addWidget(seRepeatCount);
    countRow->addStretch(1);
    layout->addLayout(countRow);
    layout->addWidget(rbRepeatForever);
    auto* intervalRow = new QHBoxLayout;
    intervalRow->addWidget(label(u"Interval:"_s, "lRepeatInterval", seRepeatInterval));
    intervalRow->addWidget(seRepeatInterval);
    intervalRow->addStretch(1);
    layout->addLayout(intervalRow);
    layout->addStretch(1);
    // Auto-exclusive with rbRepeatForever, so choosing Forever disables the count.
    connect(rbRepeatCount, &QRadioButton::toggled, seRepeatCount, &QWidget::setEnabled);
    connect(btnSelectSound, &QPushButton::clicked, this, &TDlgPreferences::chooseSoundFile);
    connect(btnPlay, &QPushButton::clicked, this, &TDlgPreferences::playSound);
    connect(btnStop, &QPushButton::clicked, this, &TDlgPreferences::stopSound);
    return tsSound;
}

QWidget* TDlgPreferences::createEmailPage()
{
    tsEmail = NamedWidget(new QWidget, "tsEmail");
    SetHelpNumber(tsEmail, kPageHelp[pgEmail]);
    auto* layout = new QVBoxLayout(tsEmail);
    editSMTPHost = DialogTextField("editSMTPHost");
    seSMTPPort = numberField("seSMTPPort", kMinPort, kMaxPort);
    editSMTPUser = DialogTextField("editSMTPUser");
    editSMTPPass = DialogTextField("editSMTPPass");
    editSMTPPass->setEchoMode(QLineEdit::Password);
    lSMTPPassStorage = storageNote("lSMTPPassStorage");
    cbSMTPUseSSL = NamedWidget(new QCheckBox(u"Use SSL/TLS"_s), "cbSMTPUseSSL");
    editSMTPSender = DialogTextField("editSMTPSender");
    // Keeps the reply address within kMaxSenderLength characters.
    editSMTPSender->setMaxLength(kMaxSenderLength);
    auto* form = new QFormLayout;
    form->addRow(label(u"Host:"_s, "lSMTPHost", editSMTPHost), editSMTPHost);
    form->addRow(label(u"Port:"_s, "lSMTPPort", seSMTPPort), seSMTPPort);
    form->addRow(label(u"Username:"_s, "lSMTPUser", editSMTPUser), editSMTPUser);
    form->addRow(label(u"Password:"_s, "lSMTPPass", editSMTPPass), editSMTPPass);
    form->addRow(QString(), lSMTPPassStorage);
    form->addRow(QString(), cbSMTPUseSSL);
    form->addRow(label(u"Reply e-mail address:"_s, "lSMTPSender", editSMTPSender), editSMTPSender);
    layout->addLayout(form);

    btnSendTestMessage = NamedWidget(new QPushButton(u"Send test message"_s), "btnSendTestMessage");
    pbSendTestMessage = NamedWidget(new QProgressBar, "pbSendTestMessage");
    pbSendTestMessage->setRange(0, 0); // busy: the server's answer has no measure
    pbSendTestMessage->setTextVisible(false);
    pbSendTestMessage->setVisible(false);
    lSendTestResult = NamedWidget(new QLabel, "lSendTestResult");
    lSendTestResult->setWordWrap(true);
    lSendTestResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(btnSendTestMessage);
    testRow->addWidget(pbSendTestMessage, 1);
    layout->addLayout(testRow);
    layout->addWidget(lSendTestResult);
    layout->addStretch(1);
    connect(btnSendTestMessage, &QPushButton::clicked, this, &TDlgPreferences::startSmtpTest);
    return tsEmail;
}

QWidget* TDlgPreferences::createUpdatesPage()
{
    tsUpdates = NamedWidget(new QWidget, "tsUpdates");
    SetHelpNumber(tsUpdates, kPageHelp[pgUpdates]);
    auto* layout = new QVBoxLayout(tsUpdates);
    cbEnableAutoupdate = NamedWidget(new QCheckBox(u"Check for updates"_s), "cbEnableAutoupdate");
    rbUpdateInstall =
        NamedWidget(new QRadioButton(u"Automatically download and install the updates"_s), "rbUpdateInstall");
    rbUpdateNotify = NamedWidget(new QRadioButton(u"Ask me what I want to do"_s), "rbUpdateNotify");
    cbUpdateOptional = NamedWidget(new QCheckBox(u"Download optional components"_s), "cbUpdateOptional");
    for (QWidget* control : std::initializer_list<QWidget*>{cbEnableAutoupdate, rbUpdateInstall, rbUpdateNotify,
                                                             cbUpdateOptional})
        layout->addWidget(control);
    layout->addStretch(1);
    return tsUpdates;
}

void TDlgPreferences::load(const TPreferenceValues& values)
{
    cbShowHints->setChecked(values.ShowHints);
    cbCloseToTray->setChecked(values.CloseToTray);
    cbMinimizeOnStart->setChecked(values.MinimizeOnStartup);
    cbExtendedBorders->setChecked(values.ExtendedBorders);

    (values.UseProxy ? rbProxyConnection : rbDirectConnection)->setChecked(true);
    editProxyHost->setText(values.ProxyHost);
    editProxyPort->setValue(values.ProxyPort);
    editProxyUser->setText(values.ProxyUser);
    editProxyPass->setText(values.ProxyPass);
    updateProxyFields();

    (values.RepeatForever ? rbRepeatForever : rbRepeatCount)->setChecked(true);
    seRepeatCount->setValue(values.RepeatCount);
    seRepeatCount->setEnabled(!values.RepeatForever);
    seRepeatInterval->setValue(values.RepeatInterval);
    // A stored file that no longer exists leaves no sound selected.
    SelectSoundFile(values.SoundFile);

    editSMTPHost->setText(values.SmtpHost);
    seSMTPPort->setValue(values.SmtpPort);
    editSMTPUser->setText(values.SmtpUser);
    editSMTPPass->setText(values.SmtpPass);
    cbSMTPUseSSL->setChecked(values.SmtpSsl);
    editSMTPSender->setText(values.Sender);

    cbEnableAutoupdate->setChecked(values.CheckForUpdates);
    (values.UpdateNotify ? rbUpdateNotify : rbUpdateInstall)->setChecked(true);
    cbUpdateOptional->setChecked(values.UpdateOptional);
}

TPreferenceValues TDlgPreferences::Values() const
{
    TPreferenceValues values;
    values.ShowHints = cbShowHints->isChecked();
    values.CloseToTray = cbCloseToTray->isChecked();
    values.MinimizeOnStartup = cbMinimizeOnStart->isChecked();
    values.ExtendedBorders = cbExtendedBorders->isChecked();
    values.UseProxy = rbProxyConnection->isChecked();
    values.ProxyHost = editProxyHost->text();
    values.ProxyPort = editProxyPort->value();
    values.ProxyUser = editProxyUser->text();
    values.ProxyPass = editProxyPass->text();
    // With no selection (index -1) the sound file is stored empty.
    values.SoundFile = cbSoundFilename->currentIndex() >= 0 ? cbSoundFilename->currentText() : QString();
    values.RepeatForever = rbRepeatForever->isChecked();
    values.RepeatCount = seRepeatCount->value();
    values.RepeatInterval = seRepeatInterval->value();
    values.SmtpHost = editSMTPHost->text();
    values.SmtpPort = seSMTPPort->value();
    values.SmtpUser = editSMTPUser->text();
    values.SmtpPass = editSMTPPass->text();
    values.SmtpSsl = cbSMTPUseSSL->isChecked();
    values.Sender = editSMTPSender->text();
    values.CheckForUpdates = cbEnableAutoupdate->isChecked();
    values.UpdateNotify = rbUpdateNotify->isChecked();
    values.UpdateOptional = cbUpdateOptional->isChecked();
    return values;
}

void TDlgPreferences::Apply(TStringList& settings)
{
    const TPreferenceValues values = Values();
    // Autorun is set before the preferences are written; it is not part of TPreferenceValues.
    SetAutorun(cbStartOnSystemLaunch->isChecked());
    WritePreferences(settings, values);
    // Registers a newly typed file in the shared SoundFiles list if it is not there yet.
    SelectSoundFile(values.SoundFile);
    // Extended borders are applied to the skins only when the value differs from the one in force.
    if (mSkins && mSkins->ExtendedBorders() != values.ExtendedBorders) mSkins->SetExtendedBorders(values.ExtendedBorders);
    // syncAccountChanged is the signal ShowPreferences ties to its syncChanged callback.
    if (tsSync->apply(settings)) emit syncAccountChanged();
}

void TDlgPreferences::accept()
{
    // Ready closes at once. Working keeps the dialog open with OK disabled until the prepared
    // signal arrives. Refused shows the Sync page so the user sees why.
    switch (tsSync->prepare()) {
    case TSyncPage::TReadiness::Ready:
        QDialog::accept();
        return;
    case TSyncPage::TReadiness::Working:
        btnOK->setEnabled(false);
        return;
    case TSyncPage::TReadiness::Refused:
        SelectPage(pgSync);
        return;
    }
}

void TDlgPreferences::reject()
{
    // A preview still playing is stopped before the dialog goes.
    stopSound();
    // A skin tried on goes back to the one in force when the dialog opened.
    if (mSkins && !mOpeningSkin.isEmpty() && mSkins->SkinName() != mOpeningSkin) mSkins->SetSkin(mOpeningSkin);
    QDialog::reject();
}

void TDlgPreferences::SelectPage(int page)
{
    // Out-of-range pages fall back to General; for example, -1 or 9 both select page 0.
    if (page < pgGeneral || page > pgSync) page = pgGeneral;
    pcPreferences->setCurrentIndex(page);
}

void TDlgPreferences::pageChanged(int index)
{
    // The tab widget reports -1 when it has no current page, and that leaves the description
    // unchanged.
    if (index >= 0 && index <= pgSync) lDescription->setText(LoadMessage(kPageCaptions[index]));
    // Revisiting General refills the list, so the list shows the skins as they are at that moment.
    if (index == pgGeneral) refillSkins();
}

void TDlgPreferences::refillSkins()
{
    // Refilling shows the skins as they are now; it is no choice of the user's.
    mFillingSkins = true;
    const QSignalBlocker blocker(cbSkinList);
    cbSkinList->clear();
    if (mSkins) {
        cbSkinList->addItems(mSkins->AvailableSkins());
        // findText gives -1 when the active skin is not listed, which leaves no selection.
        cbSkinList->setCurrentIndex(cbSkinList->findText(mSkins->SkinName()));
    }
    mFillingSkins = false;
}

void TDlgPreferences::SelectSoundFile(const QString& path)
{
    // Cleared first, so an empty or missing path ends with nothing selected.
    cbSoundFilename->setCurrentIndex(-1);
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    for (int i = 0; i < cbSoundFilename->count(); ++i) {
        // Matching ignores case: "C:/Sounds/Ding.wav" selects a listed "c:/sounds/ding.wav"
        // instead of adding a second entry.
        if (cbSoundFilename->itemText(i).compare(path, Qt::CaseInsensitive) == 0) {
            cbSoundFilename->setCurrentIndex(i);
            return;
        }
    }
    cbSoundFilename->addItem(path);
    cbSoundFilename->setCurrentIndex(cbSoundFilename->count() - 1);
    // A new path joins the shared list as well as this combo box.
    AddSoundFile(path);
}

void TDlgPreferences::chooseSoundFile()
{
    const QString path = mChooseSoundFile ? mChooseSoundFile() : QString();
    if (!path.isEmpty()) SelectSoundFile(path);
}

void TDlgPreferences::SetSoundPlayer(std::unique_ptr<ISoundPlayer> player)
{
    // The old player is stopped before it is replaced, so its sound does not keep playing.
    if (mPlayer) mPlayer->Stop();
    mPlayer = std::move(player);
}

void TDlgPreferences::playSound()
{
    const QString path = cbSoundFilename->currentIndex() >= 0 ? cbSoundFilename->currentText() : QString();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    // The audio system is opened only once somebody listens.
    if (!mPlayer) mPlayer = MakeSoundPlayer();
    mPlayer->Play(path);
}

void TDlgPreferences::stopSound()
{
    if (mPlayer) mPlayer->Stop();
}

void TDlgPreferences::updateProxyFields()
{
    const bool proxy = rbProxyConnection->isChecked();
    // The fields can be edited only while a manual proxy is chosen.
    for (QWidget* field : std::initializer_list<QWidget*>{editProxyHost, editProxyPort, editProxyUser, editProxyPass})
        field->setEnabled(proxy);
}

void TDlgPreferences::SetSmtpTester(TSmtpTester tester)
{
    mSmtpTester = std::move(tester);
    // A null tester, or a test still running, leaves the button disabled.
    btnSendTestMessage->setEnabled(mSmtpTester && !mTestThread);
}

void TDlgPreferences::startSmtpTest()
{
    // Only one test runs at a time.
    if (!mSmtpTester || mTestThread) return;
    // The settings as typed, not yet stored.
    const TSmtpSettings settings = SmtpSettingsOf(Values());
    // Shared between the worker and the finished handler, so the result outlives the worker's
    // lambda.
    auto outcome = std::make_shared<TSmtpTestResult>();
    // The worker works on copies; its outcome reaches the dialog only while the dialog exists.
    mTestThread = QThread::create([tester = mSmtpTester, settings, outcome] {
        try {
            *outcome = tester(settings);
        } catch (const std::exception& error) {
            *outcome = {false, QString::fromLocal8Bit(error.what())};
        }
    });
    // The thread object frees itself once its work is done.
    connect(mTestThread, &QThread::finished, mTestThread, &QObject::deleteLater);
    connect(mTestThread, &QThread::finished, this, [this, outcome] {
        // Cleared before finishSmtpTest, so a new test can start and the button state no longer
        // counts a running test.
        mTestThread = nullptr;
        finishSmtpTest(*outcome);
    });
    btnSendTestMessage->setEnabled(false);
    pbSendTestMessage->setVisible(true);
    lSendTestResult->setText(LoadMessage("msgSMTPTestSending"_ba));
    mTestThread->start();
}

void TDlgPreferences::finishSmtpTest(const TSmtpTestResult& outcome)
{
    pbSendTestMessage->setVisible(false);
    // The button comes back only while a tester is set.
    btnSendTestMessage->setEnabled(static_cast<bool>(mSmtpTester));
    const QString head = LoadMessage(outcome.Ok ? "msgSMTPTestSucceeded"_ba : "msgSMTPTestFailed"_ba);
    // The detail goes on a second line under the head, or the head stands alone when there is no
    // detail.
    lSendTestResult->setText(outcome.Text.isEmpty() ? head : head + u"\n"_s + outcome.Text);
    emit smtpTestFinished(outcome.Ok);
}

int ShowPreferences(QWidget* parent, int page, TSkinManager* skins, std::function<void()> syncChanged)
{
    // Returns -1 without settings or when building or running the dialog throws, 2 when the dialog
    // is cancelled, and 1 after the values are applied.
    if (!Settings) return -1;
    try {
        TDlgPreferences dialog(*Settings, skins, parent);
        if (syncChanged)
            QObject::connect(&dialog, &TDlgPreferences::syncAccountChanged, &dialog, syncChanged);
        dialog.SelectPage(page);
        if (RunModal(dialog) != QDialog::Accepted) return 2;
        // Settings change only here, after acceptance; a cancelled dialog writes nothing.
        dialog.Apply(*Settings);
        return 1;
    } catch (const std::exception&) {
        return -1;
    }
}
