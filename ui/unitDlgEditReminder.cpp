/*
 * Edits one reminder in a dialog with three pages: text, kind, date, time and days; sound
 * playback; and a program to launch, an e-mail recipient and silent mode. The constructor copies
 * the Designer widgets into public pointers, connects them and builds the approximate-time menu.
 * Fill loads a reminder or defaults while mFilling stops the change handlers from re-enabling
 * anything, TryAccept checks the input, and WriteTo stores the fields back. RunReminderEditor
 * pauses the project, builds, fills and runs the dialog either modally or through a settable hook,
 * then restores the pause. EditReminder edits a copy of an existing reminder and commits it by ID,
 * or adds a new one.
 */
#include "ui/unitDlgEditReminder.h"

#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "app/unitPreferences.h"
#include "app/unitProject.h"
#include "infra/unitLog.h"
#include "model/unitIdentity.h"
#include "model/unitReminder.h"
#include "platform/platformCodePage.h"
#include "platform/platformRandom.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitDateField.h"
#include "ui/unitDialogParts.h"
#include "ui/unitDlgNotifications.h"
#include "ui/unitFileDialogs.h"
#include "ui/unitImages.h"
#include "ui/unitLocalizator.h"

#include "ui_unitDlgEditReminder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Side in pixels of the header image that Fill draws from a 24-pixel icon.
constexpr int kIconSide = 48;
// Width that ApplyKind gives the date field for every kind.
constexpr int kDateWidth = 170;
// The morning, afternoon and evening choices add a random offset below this many minutes to their
// base hour.
constexpr int kRandomMinutes = 120;

// Function-local static, so the hook exists on first use; while it is empty, RunReminderEditor
// runs the dialog modally with exec.
TReminderEditorHook& editorHook()
{
    static TReminderEditorHook hook;
    return hook;
}

// Takes the date of now, adds whole days, then either keeps now's time of day (hour < 0) or uses
// the hour plus random minutes. Example: hour 10 with random 37 gives 637 minutes, so 10:37. The
// latest is 16*60+119 = 1079, which is 17:59, so the result never leaves the chosen day.
TDateTime tomorrowAt(TDateTime now, int days, int hour)
{
    const TDateTime day = DateTime::DateOf(now) + days;
    if (hour < 0) return day + DateTime::TimeOf(now);
    const int minutes = hour * 60 + Random::Below(kRandomMinutes);
    return day + DateTime::EncodeTime(minutes / 60, minutes % 60, 0);
}

} // namespace

// TDateTime counts days as a double, so one minute is 1/1440 of a day and whole days are added as
// integers. The tomorrow and after-tomorrow choices go through tomorrowAt.
TDateTime ApproximateMoment(TApproximation item, TDateTime now)
{
    constexpr double kMinute = 1.0 / 1440.0;
    switch (item) {
    case apIn5Minutes: return now + 5 * kMinute;
    case apIn10Minutes: return now + 10 * kMinute;
    case apIn20Minutes: return now + 20 * kMinute;
    case apIn30Minutes: return now + 30 * kMinute;
    case apInAnHour: return now + 60 * kMinute;
    case apInTwoHours: return now + 120 * kMinute;
    case apInFourHours: return now + 240 * kMinute;
    case apTomorrowSameTime: return tomorrowAt(now, 1, -1);
    case apTomorrowMorning: return tomorrowAt(now, 1, 10);
    case apTomorrowAfternoon: return tomorrowAt(now, 1, 14);
    case apTomorrowEvening: return tomorrowAt(now, 1, 16);
    case apAfterTomorrowSameTime: return tomorrowAt(now, 2, -1);
    case apAfterTomorrowMorning: return tomorrowAt(now, 2, 10);
    case apAfterTomorrowAfternoon: return tomorrowAt(now, 2, 14);
    case apAfterTomorrowEvening: return tomorrowAt(now, 2, 16);
    // Seven whole days, with the time of day unchanged.
    case apInAWeek: return now + 7;
    // Qt's addMonths clamps to the end of a shorter month, so January 31 becomes the last day of
    // February.
    case apInAMonth: return DateTime::FromQDateTime(DateTime::ToQDateTime(now).addMonths(1));
    }
    // Reached only for a value outside the listed enumerators; the moment is left unchanged.
    return now;
}

namespace {
// The language template lists the editor's texts.
const bool registered = RegisterTranslatedWindow("dlgEditReminder", [] {
    // Static, so every window built for the language template gets the same empty settings list.
    static const TStringList settings;
    return std::make_unique<TdlgEditReminder>(settings);
});
} // namespace

// The order matters. takeWidgets must run before anything uses the public pointers.
// TranslateWindow runs last, so the named actions from createApproximationMenu already exist when
// it runs.
TdlgEditReminder::TdlgEditReminder(const TStringList& settings, QWidget* parent)
    : QDialog(parent), mUi(std::make_unique<Ui::TdlgEditReminder>()), mSettings(settings), mPlayer(MakeSoundPlayer())
{
    // The layout comes from the Designer file; the closing buttons stand first there so that the
    // language template lists them first, as it always has.
    mUi->setupUi(this);
    // Removes the title-bar help button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    NameFieldsByLabels(this);
    // From here on, all code uses the public pointers instead of mUi.
    takeWidgets();

    // The date, the time and the menu button move with the kind, so they sit at fixed places in
    // a row as high as the style's time field.
    const int rowHeight = dtTime->sizeHint().height();
    for (QWidget* part : std::initializer_list<QWidget*>{dtDate, dtTime, btnApproximately})
        part->resize(part->width(), rowHeight);
    mUi->pnlTime->setFixedHeight(rowHeight);

    // The short captions read badly aloud; the days' full names are spoken instead.
    const QList<QByteArray> dayKeys = {"dayMonday", "dayTuesday", "dayWednesday", "dayThursday",
                                       "dayFriday", "daySaturday", "daySunday"};
    // Walks dayKeys in step with the check boxes; both lists run Monday to Sunday.
    int index = 0;
    for (QCheckBox* day : {cbMonday, cbTuesday, cbWednesday, cbThursday, cbFriday, cbSaturday, cbSunday})
        day->setAccessibleName(LoadMessage(dayKeys.at(index++)));
    btnPlay->setIcon(ActionIcon(u"music_24"_s));
    btnStop->setIcon(ActionIcon(u"music_close_24"_s));

    connectFields();
    createApproximationMenu();
    TranslateWindow(this);
}

// Copies the pointers that setupUi created; the widgets stay owned by the dialog.
void TdlgEditReminder::takeWidgets()
{
    pcMain = mUi->pcMain;
    tsReminder = mUi->tsReminder;
    tsSound = mUi->tsSound;
    tsExtraFeatures = mUi->tsExtraFeatures;
    btnOk = mUi->btnOk;
    btnCancel = mUi->btnCancel;

    cbReminderEnabled = mUi->cbReminderEnabled;
    memoReminderDescr = mUi->memoReminderDescr;
    cbReminderType = mUi->cbReminderType;
    dtDate = mUi->dtDate;
    dtTime = mUi->dtTime;
    btnApproximately = mUi->btnApproximately;
    cbMonday = mUi->cbMonday;
    cbTuesday = mUi->cbTuesday;
    cbWednesday = mUi->cbWednesday;
    cbThursday = mUi->cbThursday;
    cbFriday = mUi->cbFriday;
    cbSaturday = mUi->cbSaturday;
    cbSunday = mUi->cbSunday;

    cbEnableSoundPlayback = mUi->cbEnableSoundPlayback;
    cbSoundFilename = mUi->cbSoundFilename;
    btnSelectSound = mUi->btnSelectSound;
    btnPlay = mUi->btnPlay;
    btnStop = mUi->btnStop;
    rbRepeatForever = mUi->rbRepeatForever;
    rbRepeatCount = mUi->rbRepeatCount;
    seRepeatCount = mUi->seRepeatCount;
    seRepeatInterval = mUi->seRepeatInterval;

    cbLaunchApp = mUi->cbLaunchApp;
    feLaunchApp = mUi->feLaunchApp;
    btnSelectLaunchApp = mUi->btnSelectLaunchApp;
    cbSendEmail = mUi->cbSendEmail;
    editSendEmail = mUi->editSendEmail;
    cbSilentMode = mUi->cbSilentMode;
}

// Most fields call markEdited, which turns a disabled reminder back on. Sound fields call
// markSoundEdited, which may also enable playback. The launch and e-mail boxes only update silent
// mode.
void TdlgEditReminder::connectFields()
{
    connect(btnOk, &QPushButton::clicked, this, &TdlgEditReminder::TryAccept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    connect(memoReminderDescr, &QPlainTextEdit::textChanged, this, &TdlgEditReminder::markEdited);
    connect(dtTime, &QTimeEdit::timeChanged, this, &TdlgEditReminder::markEdited);
    // A change of kind both moves the fields and counts as an edit.
    connect(cbReminderType, &QComboBox::currentIndexChanged, this, [this](int kind) {
        ApplyKind(kind);
        markEdited();
    });
    for (QCheckBox* day : {cbMonday, cbTuesday, cbWednesday, cbThursday, cbFriday, cbSaturday, cbSunday})
        connect(day, &QCheckBox::toggled, this, &TdlgEditReminder::markEdited);

    connect(cbEnableSoundPlayback, &QCheckBox::toggled, this, &TdlgEditReminder::markEdited);
    connect(rbRepeatForever, &QRadioButton::toggled, this, &TdlgEditReminder::markSoundEdited);
    connect(rbRepeatCount, &QRadioButton::toggled, this, &TdlgEditReminder::markSoundEdited);
    connect(seRepeatCount, &QSpinBox::valueChanged, this, &TdlgEditReminder::markSoundEdited);
    connect(seRepeatInterval, &QSpinBox::valueChanged, this, &TdlgEditReminder::markSoundEdited);
    connect(cbSoundFilename, &QComboBox::editTextChanged, this, &TdlgEditReminder::markSoundEdited);
    connect(btnSelectSound, &QToolButton::clicked, this, &TdlgEditReminder::chooseSoundFile);
    connect(btnPlay, &QToolButton::clicked, this, &TdlgEditReminder::playSound);
    connect(btnStop, &QToolButton::clicked, this, [this] {
        // setSoundPlayer can leave no player, so Stop runs only when one exists.
        if (mPlayer) mPlayer->Stop();
    });

    connect(cbLaunchApp, &QCheckBox::toggled, this, &TdlgEditReminder::updateSilentMode);
    connect(cbSendEmail, &QCheckBox::toggled, this, &TdlgEditReminder::updateSilentMode);
    connect(btnSelectLaunchApp, &QToolButton::clicked, this, &TdlgEditReminder::chooseLaunchFile);
}

// Stops any playback still running before the dialog and its player are destroyed.
TdlgEditReminder::~TdlgEditReminder()
{
    if (mPlayer) mPlayer->Stop();
}

// Builds three submenus plus two top-level items. Each action gets an object name and calls
// Approximate with its own item.
void TdlgEditReminder::createApproximationMenu()
{
    pmDateApproximation = new QMenu(this);
    pmDateApproximation->setObjectName(u"pmDateApproximation"_s);
    const auto add = [this](QMenu* menu, const char* name, const QString& caption, TApproximation item) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        // item is captured by value, so each action keeps its own choice.
        connect(action, &QAction::triggered, this, [this, item] { Approximate(item); });
    };
    QMenu* in = pmDateApproximation->addMenu(u"In"_s);
    in->setObjectName(u"mnIn"_s);
    // The submenu and the action that opens it carry the same object name.
    in->menuAction()->setObjectName(u"mnIn"_s);
    add(in, "mnIn5Minutes", u"5 minutes"_s, apIn5Minutes);
    add(in, "mnIn10Minutes", u"10 minutes"_s, apIn10Minutes);
    add(in, "mnIn20Minutes", u"20 minutes"_s, apIn20Minutes);
    add(in, "mnIn30Minutes", u"30 minutes"_s, apIn30Minutes);
    add(in, "mnInAnHour", u"An hour"_s, apInAnHour);
    add(in, "mnInTwoHours", u"Two hours"_s, apInTwoHours);
    add(in, "mnInFourHours", u"Four hours"_s, apInFourHours);
    QMenu* tomorrow = pmDateApproximation->addMenu(u"Tomorrow"_s);
    tomorrow->setObjectName(u"mnTomorrow"_s);
    tomorrow->menuAction()->setObjectName(u"mnTomorrow"_s);
    add(tomorrow, "mnTomorrowSameTime", u"Same time"_s, apTomorrowSameTime);
    add(tomorrow, "mnTomorrowMorning", u"In the morning"_s, apTomorrowMorning);
    add(tomorrow, "mnTomorrowAfternoon", u"Afternoon"_s, apTomorrowAfternoon);
    add(tomorrow, "mnTomorrowEvening", u"In the evening"_s, apTomorrowEvening);
    QMenu* after = pmDateApproximation->addMenu(u"After tomorrow"_s);
    after->setObjectName(u"mnAfterTomorrow"_s);
    after->menuAction()->setObjectName(u"mnAfterTomorrow"_s);
    add(after, "mnAfterTomorrowSameTime", u"Same time"_s, apAfterTomorrowSameTime);
    add(after, "mnAfterTomorrowMorning", u"In the morning"_s, apAfterTomorrowMorning);
    add(after, "mnAfterTomorrowAfternoon", u"Afternoon"_s, apAfterTomorrowAfternoon);
    add(after, "mnAfterTomorrowEvening", u"In the evening"_s, apAfterTomorrowEvening);
    add(pmDateApproximation, "mnInAWeek", u"In a week"_s, apInAWeek);
    add(pmDateApproximation, "mnInAMonth", u"In a month"_s, apInAMonth);

    connect(btnApproximately, &QToolButton::clicked, this, [this] {
        // From the keyboard the menu opens under the button; from the mouse where it was clicked.
        const QPoint at = btnApproximately->underMouse() ? QCursor::pos()
                                                         : btnApproximately->mapToGlobal(
                                                               QPoint(0, btnApproximately->height()));
        pmDateApproximation->popup(at);
    });
}

// Once, monthly and yearly reminders use a date; daily and weekly ones use only a time. ApplyKind
// uses this to show the date field, and TryAccept uses it to validate the date only when it is
// visible.
bool DateFieldShown(int kind)
{
    return kind == rkOnce || kind == rkMonthly || kind == rkYearly;
}

// Overwrites both date and time with the computed moment and leaves the kind alone. The time
// change reaches markEdited through timeChanged.
void TdlgEditReminder::Approximate(TApproximation item)
{
    const QDateTime moment = DateTime::ToQDateTime(ApproximateMoment(item, Clock::Now()));
    dtDate->setDate(moment.date());
    dtTime->setTime(moment.time());
}

// Places the fields at fixed x positions per kind. For example, monthly puts the date at 103 and
// the time at 305; days of week hides the date, shows the day panel and puts the time at 20.
void TdlgEditReminder::ApplyKind(int kind)
{
    // The date field is resized to the time field's current height, so both stay on one row.
    const int row = dtTime->height();
    const bool dateShown = DateFieldShown(kind);
    dtDate->setVisible(dateShown);
    btnApproximately->setVisible(kind == rkOnce);
    mUi->pnlDays->setVisible(kind == rkDaysOfWeek);
    int dateLeft = 20;
    int timeLeft = 222;
    if (kind == rkDaily) timeLeft = 205;
    else if (kind == rkDaysOfWeek) timeLeft = 20;
    else if (kind == rkMonthly || kind == rkYearly) {
        dateLeft = 103;
        timeLeft = 305;
    }
    dtDate->move(dateLeft, 0);
    dtTime->move(timeLeft, 0);
    dtDate->resize(kDateWidth, row);
}

// mFilling makes markEdited and markSoundEdited ignore the signals that setting the fields emits.
// The combo is refilled with SoundFiles first, so selectSoundFile can match a listed entry.
void TdlgEditReminder::Fill(const TReminder& reminder, bool existing)
{
    mFilling = true;
    const std::initializer_list<QCheckBox*> days = {cbMonday, cbTuesday, cbWednesday, cbThursday,
                                                    cbFriday, cbSaturday, cbSunday};
    cbSoundFilename->clear();
    cbSoundFilename->addItems(SoundFiles);
    if (existing) {
        cbReminderEnabled->setChecked(reminder.Enabled != 0);
        memoReminderDescr->setPlainText(reminder.Text);
        // An out-of-range kind falls back to rkOnce; the combo index is used directly as the kind
        // value.
        const int kind = reminder.Kind >= rkOnce && reminder.Kind <= rkYearly ? reminder.Kind : rkOnce;
        cbReminderType->setCurrentIndex(kind);
        const QDateTime start = DateTime::ToQDateTime(reminder.Start);
        dtDate->setDate(start.date());
        dtTime->setTime(start.time());
        int digit = 1;
        // Days are stored as the digits '1' to '7', Monday first; for example, "135" checks
        // Monday, Wednesday and Friday.
        for (QCheckBox* day : days) day->setChecked(reminder.Days.text().contains(static_cast<char>('0' + digit++)));
        readSound(reminder.soundText());
        cbLaunchApp->setChecked(reminder.optionFlag(ReminderOptions::EnableLaunch));
        feLaunchApp->setText(reminder.optionText(QString::fromLatin1(ReminderOptions::LaunchFile)));
        cbSendEmail->setChecked(reminder.optionFlag(ReminderOptions::SendEmail));
        // The recipient is stored in the ANSI code page and converted to a wide string for the
        // field.
        editSendEmail->setText(CodePage::wideFromAnsi(reminder.optionValue(ReminderOptions::Recipient)));
        cbSilentMode->setChecked(reminder.optionFlag(ReminderOptions::SilentMode));
    } else {
        cbReminderEnabled->setChecked(true);
        memoReminderDescr->clear();
        cbReminderType->setCurrentIndex(rkOnce);
        const QDateTime now = DateTime::ToQDateTime(Clock::Now());
        dtDate->setDate(now.date());
        dtTime->setTime(now.time());
        for (QCheckBox* day : days) day->setChecked(false);
        readSound(DefaultSoundText(mSettings));
        cbLaunchApp->setChecked(false);
        feLaunchApp->clear();
        cbSendEmail->setChecked(false);
        editSendEmail->clear();
        cbSilentMode->setChecked(false);
    }
    // Called directly because setCurrentIndex emits no change when the index is already the same,
    // so the layout would otherwise not be refreshed.
    ApplyKind(cbReminderType->currentIndex());
    // Called for the same reason: setChecked emits no toggle when the state is unchanged.
    updateSilentMode();
    mUi->imgIcon->setPixmap(ActionIcon(existing ? u"clock_edit_24"_s : u"clock_add_24"_s).pixmap(kIconSide, kIconSide));
    mFilling = false;
}

// A repeat count of zero or below means repeat forever, and the count box is reset to 1. A
// negative pause shows as 10.
void TdlgEditReminder::readSound(const QString& soundText)
{
    const TReminderSound sound = TReminderSound::fromText(soundText);
    cbEnableSoundPlayback->setChecked(sound.enabled);
    if (sound.count <= 0) {
        rbRepeatForever->setChecked(true);
        seRepeatCount->setValue(1);
    } else {
        rbRepeatCount->setChecked(true);
        seRepeatCount->setValue(sound.count);
    }
    seRepeatInterval->setValue(sound.pause < 0 ? 10 : sound.pause);
    selectSoundFile(sound.file);
}

// A blank path, or one that is not an existing file, clears the selection. Otherwise the path is
// selected; if it is not listed, it is appended both to the combo and to the shared SoundFiles
// list through AddSoundFile.
void TdlgEditReminder::selectSoundFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        cbSoundFilename->setCurrentIndex(-1);
        cbSoundFilename->setEditText(QString());
        return;
    }
    int index = cbSoundFilename->findText(path, Qt::MatchFixedString); // without regard to case
    if (index < 0) {
        cbSoundFilename->addItem(path);
        index = cbSoundFilename->count() - 1;
        AddSoundFile(path);
    }
    cbSoundFilename->setCurrentIndex(index);
    // Sets the edit text too, so currentText matches the selected item exactly.
    cbSoundFilename->setEditText(cbSoundFilename->itemText(index));
}

// Stores the fields in the same encodings Fill reads them from.
void TdlgEditReminder::WriteTo(TReminder& reminder) const
{
    reminder.Enabled = cbReminderEnabled->isChecked() ? 1 : 0;
    reminder.Text = memoReminderDescr->toPlainText();
    reminder.Kind = cbReminderType->currentIndex();
    const QTime time = dtTime->time();
    // The date of a daily or weekly reminder is hidden and only its time counts; a hidden field
    // that holds no date gives today.
    QDate date = dtDate->date();
    if (!date.isValid()) date = DateTime::ToQDate(Clock::Today());
    reminder.Start = DateTime::Combine(DateTime::FromQDate(date),
                                       DateTime::EncodeTime(time.hour(), time.minute(), time.second()));
    // The next due moment restarts from the edited start.
    reminder.NextDue = reminder.Start;
    QByteArray days;
    int digit = 1;
    for (const QCheckBox* day : {cbMonday, cbTuesday, cbWednesday, cbThursday, cbFriday, cbSaturday, cbSunday}) {
        // For example, Tuesday and Sunday checked give "27".
        if (day->isChecked()) days.append(static_cast<char>('0' + digit));
        ++digit;
    }
    reminder.Days = days;
    TReminderSound sound;
    sound.enabled = cbEnableSoundPlayback->isChecked();
    // Repeat forever is stored as 0, which readSound reads back as forever.
    sound.count = rbRepeatForever->isChecked() ? 0 : seRepeatCount->value();
    sound.pause = seRepeatInterval->value();
    sound.file = cbSoundFilename->currentText();
    reminder.setSoundText(sound.toText());
    reminder.setOptionFlag(ReminderOptions::EnableLaunch, cbLaunchApp->isChecked());
    reminder.setOptionText(QString::fromLatin1(ReminderOptions::LaunchFile), feLaunchApp->text());
    reminder.setOptionFlag(ReminderOptions::SendEmail, cbSendEmail->isChecked());
    reminder.setOptionValue(ReminderOptions::Recipient, CodePage::ansiFromWide(editSendEmail->text()));
    reminder.setOptionFlag(ReminderOptions::SilentMode, cbSilentMode->isChecked());
}

// While not filling, any change to a disabled reminder checks its enabled box again.
void TdlgEditReminder::markEdited()
{
    if (!mFilling && !cbReminderEnabled->isChecked()) cbReminderEnabled->setChecked(true);
}

// Besides re-enabling the reminder, switches playback on once the combo names an existing file.
void TdlgEditReminder::markSoundEdited()
{
    if (mFilling) return;
    markEdited();
    const QString file = cbSoundFilename->currentText();
    if (!cbEnableSoundPlayback->isChecked() && !file.isEmpty() && QFileInfo(file).isFile())
        cbEnableSoundPlayback->setChecked(true);
}

// Silent mode can be changed only while launching or e-mail is on; the box keeps its checked state
// while disabled.
void TdlgEditReminder::updateSilentMode()
{
    cbSilentMode->setEnabled(cbLaunchApp->isChecked() || cbSendEmail->isChecked());
}

// An empty path means the file dialog was cancelled, and the current choice stays.
void TdlgEditReminder::chooseSoundFile()
{
    const QString path = AskOpenFileName(this, LoadMessage("msgSoundFileTitle"_ba), LoadMessage("msgSoundFileFilter"_ba),
                                         u"wav"_s, cbSoundFilename->currentText());
    if (path.isEmpty()) return;
    selectSoundFile(path);
}

// Choosing a file also turns launching on.
void TdlgEditReminder::chooseLaunchFile()
{
    const QString path = AskOpenFileName(this, LoadMessage("msgLaunchAppTitle"_ba), LoadMessage("msgAllFilesFilter"_ba), {},
                                         feLaunchApp->text());
    if (path.isEmpty()) return;
    feLaunchApp->setText(path);
    cbLaunchApp->setChecked(true);
}

// Plays only when a player exists and the combo names an existing file.
void TdlgEditReminder::playSound()
{
    const QString file = cbSoundFilename->currentText();
    if (mPlayer && !file.isEmpty() && QFileInfo(file).isFile()) mPlayer->Play(file);
}

// Replaces the player, and the old one is destroyed with its unique_ptr. A null player makes play
// and stop do nothing.
void TdlgEditReminder::setSoundPlayer(std::unique_ptr<ISoundPlayer> player)
{
    mPlayer = std::move(player);
}

// Checks the text first, then a visible date. On failure it shows the error, switches to the
// reminder page, focuses the field and leaves the dialog open.
void TdlgEditReminder::TryAccept()
{
    if (memoReminderDescr->toPlainText().isEmpty()) {
        ShowError(LoadMessage("msgEmptyReminderText"_ba), "OK"_ba);
        pcMain->setCurrentWidget(tsReminder);
        memoReminderDescr->setFocus();
        return;
    }
    if (DateFieldShown(cbReminderType->currentIndex()) && !dtDate->date().isValid()) {
        // An empty date gets a message with an example of the format; a malformed date gets the
        // field's own message.
        ShowError(dtDate->isEmpty() ? FormatMessage(LoadMessage("msgEmptyReminderDate"_ba), {dtDate->example()})
                                    : dtDate->invalidMessage(),
                  "OK"_ba);
        pcMain->setCurrentWidget(tsReminder);
        dtDate->setFocus();
        dtDate->selectAll();
        return;
    }
    accept();
}

// Ctrl+Enter goes through the same checks as the OK button. A plain Enter that reaches the dialog
// is swallowed, so it never reaches the default handling.
void TdlgEditReminder::keyPressEvent(QKeyEvent* event)
{
    if (IsCtrlEnter(*event)) {
        TryAccept();
        return;
    }
    if (IsPlainEnter(*event)) return;
    QDialog::keyPressEvent(event);
}

// Each time the dialog is shown, it grows to fit its pages, opens on the reminder page and focuses
// the text.
void TdlgEditReminder::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    GrowToFitPages(this);
    pcMain->setCurrentWidget(tsReminder);
    memoReminderDescr->setFocus();
}

// An empty hook restores the modal path in RunReminderEditor.
void SetReminderEditorHook(TReminderEditorHook hook)
{
    editorHook() = std::move(hook);
}

// Returns 1 when accepted and written into reminder, 2 when cancelled, and -1 when an exception
// escaped; in that case the reminder is left unchanged.
int RunReminderEditor(QWidget* parent, TProject& project, TReminder& reminder, bool existing)
{
    // No notification starts while the user edits; the pause ends however the editor ends.
    const bool wasPaused = project.Paused;
    project.SetPaused(true);
    int result = -1;
    try {
        TdlgEditReminder dialog(project.SettingsList(), parent);
        dialog.Fill(reminder, existing);
        bool accepted = false;
        if (editorHook()) {
            // Preset to Rejected, so a hook that never accepts reads as a cancel.
            dialog.setResult(QDialog::Rejected);
            dialog.show();
            editorHook()(dialog);
            accepted = dialog.result() == QDialog::Accepted;
        } else {
            accepted = dialog.exec() == QDialog::Accepted;
        }
        if (accepted) {
            dialog.WriteTo(reminder);
            result = 1;
        } else {
            result = 2;
        }
    } catch (const std::exception& error) {
        LogMessage(u"Reminder editor failed: "_s + QString::fromLocal8Bit(error.what()));
        result = -1;
    } catch (...) {
        LogMessage(u"Reminder editor failed"_s);
        result = -1;
    }
    // Restores the previous pause state instead of simply unpausing, so a caller that had paused
    // the project stays paused.
    project.SetPaused(wasPaused);
    return result;
}

bool EditReminder(QWidget* parent, TProject& project, TReminder* reminder)
{
    if (reminder) {
        // The editor works on a copy, so a cancel or failure leaves the listed reminder untouched.
        TReminder copy;
        copy.Assign(reminder);
        const qint32 id = reminder->ID;
        if (RunReminderEditor(parent, project, copy, true) != 1) return false;
        // The list may have changed while the editor was open.
        TReminder* listed = project.Reminders.ById(id);
        if (!listed) return false;
        // Assigns the copy to the record now listed under the ID and notifies the list's listeners
        // of the change.
        listed->Assign(&copy);
        project.Reminders.Notify(listed, leChanged);
        return true;
    }
    // A new reminder gets a fresh key from MakeRecordKey before it is edited.
    auto created = std::make_unique<TReminder>();
    created->Name = MakeRecordKey();
    if (RunReminderEditor(parent, project, *created, false) != 1) return false;
    // If Add fails, created still owns the record and deletes it. Only after Add succeeds is
    // ownership released to the list.
    if (!project.Reminders.Add(created.get())) return false;
    created.release();
    return true;
}
