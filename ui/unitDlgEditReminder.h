#pragma once
// The reminder editor: text, schedule, sound and extra actions of one reminder.

#include "platform/platformDateTime.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

class ISoundPlayer;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class QWidget;
class TDateField;
class TProject;
class TReminder;
class TStringList;

namespace Ui {
class TdlgEditReminder;
}

// Edits reminder in place on a copy, or creates a new one when reminder is null. On "OK" the
// changes are copied back (the list hears Changed) or the new reminder is added to the project's
// list; true when the list was changed. The project is paused while the editor is open.
bool EditReminder(QWidget* parent, TProject& project, TReminder* reminder);

// The editor on reminder itself: 1 for "OK" (reminder then holds the edited values), 2 for
// "Cancel", -1 when the dialog failed (written to the log; reminder unchanged). Pauses the
// project while it runs.
int RunReminderEditor(QWidget* parent, TProject& project, TReminder& reminder, bool existing);

class TdlgEditReminder;
// Tests: while a hook is set, each editor run shows the filled dialog, hands it to the hook instead
// of waiting for the user and ends with what the hook left (accept() or TryAccept() for "OK",
// anything else is "Cancel"). An empty hook puts the user back.
using TReminderEditorHook = std::function<void(TdlgEditReminder& dialog)>;
void SetReminderEditorHook(TReminderEditorHook hook);

// The items of the date-approximation menu.
enum TApproximation : int {
    apIn5Minutes, apIn10Minutes, apIn20Minutes, apIn30Minutes, apInAnHour, apInTwoHours, apInFourHours,
    apTomorrowSameTime, apTomorrowMorning, apTomorrowAfternoon, apTomorrowEvening,
    apAfterTomorrowSameTime, apAfterTomorrowMorning, apAfterTomorrowAfternoon, apAfterTomorrowEvening,
    apInAWeek, apInAMonth,
};
// The moment an item sets, from now; the parts of the day take their random minutes (0 to 119)
// from the program's random source.
TDateTime ApproximateMoment(TApproximation item, TDateTime now);
// Whether a reminder of kind shows (and needs) the date field: once, monthly, yearly.
bool DateFieldShown(int kind);

class TdlgEditReminder : public QDialog {
    Q_OBJECT

public:
    // settings: where a new reminder's "DefaultSound" comes from.
    TdlgEditReminder(const TStringList& settings, QWidget* parent = nullptr);
    ~TdlgEditReminder() override;

    // Fills the controls; a new reminder (existing false) takes the defaults instead.
    void Fill(const TReminder& reminder, bool existing);
    // Writes the controls into reminder, keeping its option entries the editor does not know.
    void WriteTo(TReminder& reminder) const;

    // Shows the layout of a kind (0 … 4).
    void ApplyKind(int kind);
    // Sets the date and time fields as the menu item does.
    void Approximate(TApproximation item);
    void setSoundPlayer(std::unique_ptr<ISoundPlayer> player);

    // OK: refuses an empty text, else accepts.
    void TryAccept();

    QTabWidget* pcMain = nullptr;
    QWidget* tsReminder = nullptr;
    QWidget* tsSound = nullptr;
    QWidget* tsExtraFeatures = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    QCheckBox* cbReminderEnabled = nullptr;
    QPlainTextEdit* memoReminderDescr = nullptr;
    QComboBox* cbReminderType = nullptr;
    TDateField* dtDate = nullptr;
    QTimeEdit* dtTime = nullptr;
    QToolButton* btnApproximately = nullptr;
    QCheckBox* cbMonday = nullptr;
    QCheckBox* cbTuesday = nullptr;
    QCheckBox* cbWednesday = nullptr;
    QCheckBox* cbThursday = nullptr;
    QCheckBox* cbFriday = nullptr;
    QCheckBox* cbSaturday = nullptr;
    QCheckBox* cbSunday = nullptr;
    QMenu* pmDateApproximation = nullptr;

    QCheckBox* cbEnableSoundPlayback = nullptr;
    QComboBox* cbSoundFilename = nullptr;
    QToolButton* btnSelectSound = nullptr;
    QToolButton* btnPlay = nullptr;
    QToolButton* btnStop = nullptr;
    QRadioButton* rbRepeatForever = nullptr;
    QRadioButton* rbRepeatCount = nullptr;
    QSpinBox* seRepeatCount = nullptr;
    QSpinBox* seRepeatInterval = nullptr;

    QCheckBox* cbLaunchApp = nullptr;
    QLineEdit* feLaunchApp = nullptr;
    QToolButton* btnSelectLaunchApp = nullptr;
    QCheckBox* cbSendEmail = nullptr;
    QLineEdit* editSendEmail = nullptr;
    QCheckBox* cbSilentMode = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void takeWidgets();
    void connectFields();
    void createApproximationMenu();
    void readSound(const QString& soundText);
    // Selects path in the sound list (adding it, and to the known sound files, when new); an
    // empty path or a file that does not exist leaves the field empty.
    void selectSoundFile(const QString& path);
    void markEdited();
    void markSoundEdited();
    void updateSilentMode();
    void chooseSoundFile();
    void chooseLaunchFile();
    void playSound();

    std::unique_ptr<Ui::TdlgEditReminder> mUi;
    const TStringList& mSettings;
    std::unique_ptr<ISoundPlayer> mPlayer;
    bool mFilling = false;
};
