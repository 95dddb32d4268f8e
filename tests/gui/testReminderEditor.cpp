// The reminder editor: what it shows for a reminder and writes back, the layout per kind, the
// approximation menu with fixed random minutes, the sound page, silent mode, the refusal of an
// empty text, the project's pause, and the road from a notification's "Edit..." to the editor.

#include "ui/unitDlgEditReminder.h"

#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "app/unitPreferences.h"
#include "app/unitProject.h"
#include "infra/unitLog.h"
#include "model/unitReminder.h"
#include "platform/platformCodePage.h"
#include "platform/platformRandom.h"
#include "support/testSupport.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitDateField.h"
#include "ui/unitDlgNotifications.h"
#include "ui/unitFileDialogs.h"
#include "ui/unitMain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Lines handed to the log writer while failingEditorChangesNothingAndLogs runs. That test clears
// the list first, and recordLog only ever appends to it.
QStringList logged;
// SetLogWriter takes a plain function, so the lines it receives have to land in the file-level
// list above rather than in test state.
void recordLog(const QString& text)
{
    logged.append(text);
}

// Shared between the test and the fake player. The dialog takes the player as a unique_ptr, so the
// test keeps its own shared_ptr to read the paths played and the stop count afterwards.
struct TSoundLog {
    QStringList Played;
    int Stops = 0;
};

// Stands in for real playback: Play records the path and Stop counts calls, so the sound page can
// be checked without audio.
class TFakePlayer : public ISoundPlayer {
public:
    explicit TFakePlayer(std::shared_ptr<TSoundLog> log) : mLog(std::move(log)) {}
    void Play(const QString& path) override { mLog->Played.append(path); }
    void Stop() override { ++mLog->Stops; }

private:
    std::shared_ptr<TSoundLog> mLog;
};

// Adds the encoded date and time of day into one TDateTime. For example, at(2024, 3, 10, 12, 0) is
// the clock time that init sets, and the seconds default to 0.
TDateTime at(int year, int month, int day, int hour, int minute, int second = 0)
{
    return DateTime::EncodeDate(year, month, day) + DateTime::EncodeTime(hour, minute, second);
}

// Turns StartTimer off for every project and main window built in these tests.
TProjectOptions quietProject()
{
    TProjectOptions options;
    options.StartTimer = false;
    return options;
}

} // namespace

// Each test runs in a fresh temporary profile with the clock fixed at 2024-03-10 12:00. Queued
// dialog answers are cleared before the test, and the editor hook and options are torn down after
// it.
class TestReminderEditor : public QObject {
    Q_OBJECT

private:
    // Replaced in each init; QTemporaryDir removes the previous folder when it is destroyed.
    std::unique_ptr<QTemporaryDir> mProfile;
    // Holds only the four bytes "RIFF". The tests need the file to exist; nothing decodes it. The
    // name contains a space.
    QString mWave; // an existing sound file

    // The environment has to point at the temporary folder before InitializeOptions runs,
    // otherwise UserFolder would resolve into the real home. The QVERIFY after it catches that
    // case.
    void startProfile()
    {
        mProfile = std::make_unique<QTemporaryDir>();
        QVERIFY(mProfile->isValid());
        qputenv("HOME", mProfile->path().toUtf8());
        qputenv("XDG_DATA_HOME", mProfile->filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", mProfile->filePath(u"config"_s).toUtf8());
        InitializeOptions();
        QVERIFY(UserFolder.startsWith(mProfile->path()));
        mWave = mProfile->filePath(u"Ding Dong.wav"_s);
        TestSupport::writeFile(mWave, "RIFF");
    }

    // Builds the project from UserFolder and CommonFolder, which only exist after startProfile has
    // called InitializeOptions.
    std::unique_ptr<TProject> makeProject()
    {
        return std::make_unique<TProject>(TProjectPaths::InFolders(UserFolder, CommonFolder), quietProject());
    }

private slots:
    // Fixes the ANSI code page to 1252, so that ansiFromWide gives the same bytes on every machine
    // and the non-1252 file name test has a known code page to exceed.
    void initTestCase()
    {
        QVERIFY(CodePage::setAnsiCodePage(1252));
    }

    // The clock is set before the profile and the dialogs, so dates filled in by Fill always come
    // out as 2024-03-10 12:00. Answers queued by an earlier test must not reach this one.
    void init()
    {
        Clock::setNow(at(2024, 3, 10, 12, 0));
        startProfile();
        ClearDialogAnswers();
        ClearFileDialogAnswers();
    }

    // Drops the hook so that no later test runs a previous test's lambda, whose captured locals
    // are gone by then. FinalizeOptions pairs with the InitializeOptions call in init.
    void cleanup()
    {
        SetReminderEditorHook({});
        FinalizeOptions();
    }

    void cleanupTestCase()
    {
        Clock::useSystemClock();
    }

    // The sound text is "playback|count|pause|file". A count of 0 or less is shown as "repeat
    // forever" with the spin box at 1, and written back as 0. A negative pause is shown and
    // written as 10, while a pause of 0 stays 0. A file that does not exist is dropped on writing.
    void fillAndWriteBack_data()
    {
        QTest::addColumn<qint32>("kind");
        QTest::addColumn<QByteArray>("days");
        QTest::addColumn<QByteArray>("sound");
        QTest::addColumn<QByteArray>("soundWritten");
        QTest::addColumn<bool>("playsForever");
        QTest::addColumn<qint32>("count");
        QTest::addColumn<qint32>("pause");
        // "@" stands for the existing wave file.
        QTest::newRow("once, counted plays") << qint32(rkOnce) << ""_ba << "1|3|5|@"_ba << "1|3|5|@"_ba << false
                                             << 3 << 5;
        // Daily hides the date field, yet the start date still round-trips unchanged, as
        // fillAndWriteBack checks through written.Start.
        QTest::newRow("daily keeps the hidden date") << qint32(rkDaily) << ""_ba << "0|1|10|"_ba << "0|1|10|"_ba
                                                     << false << 1 << 10;
        // Days is written back as it came, even for a one-time reminder that does not show the
        // weekday boxes.
        QTest::newRow("weekdays stored whatever the kind") << qint32(rkOnce) << "257"_ba << "1|0|10|@"_ba
                                                           << "1|0|10|@"_ba << true << 1 << 10;
        QTest::newRow("days of the week") << qint32(rkDaysOfWeek) << "13"_ba << "1|2|0|@"_ba << "1|2|0|@"_ba
                                          << false << 2 << 0;
        // The missing path keeps its other fields, but the file part is written back empty.
        QTest::newRow("sound file gone") << qint32(rkMonthly) << ""_ba << "1|2|7|/gone/bell.wav"_ba
                                         << "1|2|7|"_ba << false << 2 << 7;
        // Traced: count -4 becomes forever, so the spin box shows 1 and 0 is written back. Pause
        // -3 becomes 10, so "1|-4|-3|@" is written as "1|0|10|@".
        QTest::newRow("negative pause shown as 10") << qint32(rkYearly) << ""_ba << "1|-4|-3|@"_ba
                                                    << "1|0|10|@"_ba << true << 1 << 10;
        // The count spin box has to allow at least 10000, otherwise the value would be clamped and
        // the comparison would fail.
        QTest::newRow("the largest count") << qint32(rkOnce) << ""_ba << "1|10000|10|@"_ba << "1|10000|10|@"_ba
                                           << false << 10000 << 10;
    }

    // Fills the dialog from a reminder, then writes it into a fresh one. written.Options is preset
    // because WriteTo updates entries in the existing options: the unknown Colour entry survives,
    // while SendEmail and SilentMode are written as "FALSE". NextDue comes back equal to Start,
    // not to the reminder's 2024-04-05.
    void fillAndWriteBack()
    {
        QFETCH(qint32, kind);
        QFETCH(QByteArray, days);
        QFETCH(QByteArray, sound);
        QFETCH(QByteArray, soundWritten);
        QFETCH(bool, playsForever);
        QFETCH(qint32, count);
        QFETCH(qint32, pause);
        // The wave path is converted to code-page bytes so that '@' in the byte rows can be
        // replaced with it.
        const QByteArray wave = CodePage::ansiFromWide(mWave);
        TReminder reminder;
        reminder.Text = u"Pay the rent"_s;
        reminder.Enabled = 1;
        reminder.Kind = kind;
        reminder.Start = at(2023, 11, 5, 7, 45, 30);
        reminder.NextDue = at(2024, 4, 5, 7, 45, 30);
        reminder.Days = days;
        reminder.Sound = QByteArray(sound).replace('@', wave);
        // An option entry the editor has no control for, used to check that it is kept.
        reminder.Options = "Colour=blue\r\n"_ba;
        reminder.setOptionFlag(ReminderOptions::EnableLaunch, true);
        reminder.setOptionValue(ReminderOptions::LaunchFile, "/usr/bin/true"_ba);
        // A recipient without the SendEmail flag, so the send-mail box must stay unticked.
        reminder.setOptionValue(ReminderOptions::Recipient, "ann@example.com"_ba);

        // Settings is the global set up by InitializeOptions in init.
        TdlgEditReminder dialog(*Settings);
        // true takes the reminder's own values. The tests pass false for a new reminder, in which
        // case defaults such as the default sound apply.
        dialog.Fill(reminder, true);
        QCOMPARE(dialog.cbReminderType->currentIndex(), kind);
        QCOMPARE(dialog.rbRepeatForever->isChecked(), playsForever);
        QCOMPARE(dialog.seRepeatCount->value(), count);
        QCOMPARE(dialog.seRepeatInterval->value(), pause);
        QVERIFY(dialog.cbLaunchApp->isChecked());
        QVERIFY(!dialog.cbSendEmail->isChecked());
        // Enabled because launching is ticked; see silentModeOnlyWhenItCanApply.
        QVERIFY(dialog.cbSilentMode->isEnabled());

        TReminder written;
        written.Options = reminder.Options;
        dialog.WriteTo(written);
        QCOMPARE(written.Text, reminder.Text);
        QCOMPARE(written.Enabled, 1);
        QCOMPARE(written.Kind, kind);
        QCOMPARE(written.Start, reminder.Start);
        QCOMPARE(written.NextDue, written.Start);
        QCOMPARE(written.Days, days);
        QCOMPARE(written.Sound, QByteArray(soundWritten).replace('@', wave));
        QCOMPARE(written.optionValue("Colour"_ba), "blue"_ba); // entries the editor does not know stay
        QVERIFY(written.optionFlag(ReminderOptions::EnableLaunch));
        QCOMPARE(written.optionValue(ReminderOptions::LaunchFile), "/usr/bin/true"_ba);
        QCOMPARE(written.optionValue(ReminderOptions::SendEmail), "FALSE"_ba);
        QCOMPARE(written.optionValue(ReminderOptions::Recipient), "ann@example.com"_ba);
        QCOMPARE(written.optionValue(ReminderOptions::SilentMode), "FALSE"_ba);
    }

    // DefaultSound "1|0|25|file" reads as playback on, count 0 (so repeat forever) and a pause of
    // 25. The date and time come from the clock set in init.
    void newReminderTakesTheDefaults()
    {
        SetOption(*Settings, SettingKeys::DefaultSound, "1|0|25|"_ba + CodePage::ansiFromWide(mWave));
        // Cleared so the test can see the default's file being added to the known sound files.
        SoundFiles.clear();
        TdlgEditReminder dialog(*Settings);
        dialog.Fill(TReminder(), false);
        QVERIFY(dialog.cbReminderEnabled->isChecked());
        QVERIFY(dialog.memoReminderDescr->toPlainText().isEmpty());
        QCOMPARE(dialog.cbReminderType->currentIndex(), int(rkOnce));
        QCOMPARE(dialog.dtDate->date(), QDate(2024, 3, 10));
        QCOMPARE(dialog.dtTime->time(), QTime(12, 0));
        QVERIFY(dialog.cbEnableSoundPlayback->isChecked());
        QVERIFY(dialog.rbRepeatForever->isChecked());
        QCOMPARE(dialog.seRepeatInterval->value(), 25);
        // The default's file was not known yet: it is selected and joins the known sound files.
        QCOMPARE(dialog.cbSoundFilename->currentText(), mWave);
        QVERIFY(SoundFiles.contains(mWave));
        QVERIFY(!dialog.cbLaunchApp->isChecked());
        // Neither launching nor mail is ticked, so silent mode cannot apply.
        QVERIFY(!dialog.cbSilentMode->isEnabled());
    }

    // A sound file whose name the code page (1252 here) cannot hold: the editor shows it, plays it
    // and stores it in full, for a reminder and from the default of new reminders.
    void soundFileBeyondTheCodePage_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("the reminder's own") << true;
        QTest::newRow("the default of new reminders") << false;
    }

    // The path is kept as a wide string in soundText, so nothing is lost from it. Sound holds the
    // code-page bytes, which cannot represent every character of this name.
    void soundFileBeyondTheCodePage()
    {
        QFETCH(bool, existing);
        QVERIFY(QDir(mProfile->path()).mkpath(u"Музыка"_s));
        const QString wave = mProfile->filePath(u"Музыка/звонок.wav"_s);
        TestSupport::writeFile(wave, "RIFF");
        const QString text = u"1|3|20|"_s + wave;
        SoundFiles.clear();
        TReminder reminder;
        reminder.Text = u"Позвонить маме"_s;
        // Either the reminder carries the text, or the setting for new reminders does; Fill is
        // told which of the two to use through existing.
        if (existing)
            reminder.setSoundText(text);
        else
            SetDefaultSoundText(*Settings, text);
        auto log = std::make_shared<TSoundLog>();
        TdlgEditReminder dialog(*Settings);
        dialog.setSoundPlayer(std::make_unique<TFakePlayer>(log));
        dialog.Fill(reminder, existing);
        QCOMPARE(dialog.cbSoundFilename->currentText(), wave);
        // Exactly one entry, because the list was cleared and the file was added once.
        QCOMPARE(SoundFiles, QStringList{wave});
        QCOMPARE(dialog.seRepeatCount->value(), 3);
        dialog.btnPlay->click();
        // The player receives the full wide path, not a code-page conversion of it.
        QCOMPARE(log->Played, QStringList{wave});

        TReminder written;
        dialog.WriteTo(written);
        QCOMPARE(written.soundText(), text);
        QCOMPARE(written.Sound, CodePage::ansiFromWide(text)); // what older builds read
    }

    // SoundFiles is seeded with the reminder's file beforehand. The combo box ends with one entry
    // and the list stays at one, so a file that is already known is not appended again.
    void knownSoundFileIsNotAddedTwice()
    {
        SoundFiles = QStringList{mWave};
        TReminder reminder;
        reminder.Text = u"x"_s;
        reminder.Sound = "1|1|10|"_ba + CodePage::ansiFromWide(mWave);
        TdlgEditReminder dialog(*Settings);
        dialog.Fill(reminder, true);
        QCOMPARE(dialog.cbSoundFilename->count(), 1);
        QCOMPARE(dialog.cbSoundFilename->currentText(), mWave);
        QCOMPARE(SoundFiles, QStringList{mWave});
    }

    // Positions are pixel x coordinates within each field's parent. The row numbers are combo
    // indexes, which equal the reminder kinds: fillAndWriteBack compares currentIndex with Kind
    // directly.
    void layoutPerKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("dateLeft"); // -1: hidden
        QTest::addColumn<int>("timeLeft");
        QTest::addColumn<bool>("approximately");
        QTest::addColumn<bool>("weekdays");
        QTest::newRow("once") << 0 << 20 << 222 << true << false;
        QTest::newRow("every day") << 1 << -1 << 205 << false << false;
        QTest::newRow("days of the week") << 2 << -1 << 20 << false << true;
        QTest::newRow("monthly") << 3 << 103 << 305 << false << false;
        QTest::newRow("yearly") << 4 << 103 << 305 << false << false;
    }

    // show() comes first, because isVisible stays false for every child until the dialog is shown.
    // The kind is changed afterwards so that the layout is redone on a live dialog.
    void layoutPerKind()
    {
        QFETCH(int, kind);
        QFETCH(int, dateLeft);
        QFETCH(int, timeLeft);
        QFETCH(bool, approximately);
        QFETCH(bool, weekdays);
        TdlgEditReminder dialog(*Settings);
        dialog.Fill(TReminder(), false);
        dialog.show();
        dialog.cbReminderType->setCurrentIndex(kind);
        QCOMPARE(dialog.dtDate->isVisible(), dateLeft >= 0);
        if (dateLeft >= 0) QCOMPARE(dialog.dtDate->x(), dateLeft);
        QVERIFY(dialog.dtTime->isVisible());
        QCOMPARE(dialog.dtTime->x(), timeLeft);
        QCOMPARE(dialog.btnApproximately->isVisible(), approximately);
        QCOMPARE(dialog.cbMonday->isVisible(), weekdays);
        QCOMPARE(dialog.cbSunday->isVisible(), weekdays);
    }

    // The clock is set to 2024-01-31 09:30, and the random value is the number of minutes added to
    // a base time. Tomorrow morning gives 10:00 plus 0 to 119 minutes (0 gives 10:00, 119 gives
    // 11:59). Afternoon 61 gives 14:00 + 61 = 15:01, and the evening row 5 gives 16:00 + 5 =
    // 16:05. One month after January 31 lands on February 29 in the leap year 2024.
    void approximationMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<qint32>("random");
        QTest::addColumn<QDateTime>("expected");
        const QDate today(2024, 1, 31);
        QTest::newRow("in 5 minutes") << u"mnIn5Minutes"_s << 0 << QDateTime(today, QTime(9, 35));
        QTest::newRow("in an hour") << u"mnInAnHour"_s << 0 << QDateTime(today, QTime(10, 30));
        QTest::newRow("in four hours") << u"mnInFourHours"_s << 0 << QDateTime(today, QTime(13, 30));
        QTest::newRow("tomorrow, same time") << u"mnTomorrowSameTime"_s << 0
                                             << QDateTime(today.addDays(1), QTime(9, 30));
        QTest::newRow("tomorrow morning, first minute") << u"mnTomorrowMorning"_s << 0
                                                        << QDateTime(today.addDays(1), QTime(10, 0));
        QTest::newRow("tomorrow morning, last minute") << u"mnTomorrowMorning"_s << 119
                                                       << QDateTime(today.addDays(1), QTime(11, 59));
        QTest::newRow("tomorrow afternoon") << u"mnTomorrowAfternoon"_s << 61
                                            << QDateTime(today.addDays(1), QTime(15, 1));
        QTest::newRow("after tomorrow evening") << u"mnAfterTomorrowEvening"_s << 5
                                                << QDateTime(today.addDays(2), QTime(16, 5));
        QTest::newRow("after tomorrow, same time") << u"mnAfterTomorrowSameTime"_s << 0
                                                   << QDateTime(today.addDays(2), QTime(9, 30));
        QTest::newRow("in a week") << u"mnInAWeek"_s << 0 << QDateTime(today.addDays(7), QTime(9, 30));
        QTest::newRow("in a month, shorter month") << u"mnInAMonth"_s << 0
                                                   << QDateTime(QDate(2024, 2, 29), QTime(9, 30));
    }

    // The action is looked up by its object name in the menu and triggered directly. queueForTests
    // supplies the next random value, and the rows that add no random minutes pass 0.
    void approximationMenu()
    {
        QFETCH(QString, item);
        QFETCH(qint32, random);
        QFETCH(QDateTime, expected);
        Clock::setNow(at(2024, 1, 31, 9, 30));
        Random::queueForTests({random});
        TdlgEditReminder dialog(*Settings);
        dialog.Fill(TReminder(), false);
        auto* action = dialog.pmDateApproximation->findChild<QAction*>(item);
        QVERIFY(action);
        action->trigger();
        QCOMPARE(QDateTime(dialog.dtDate->date(), dialog.dtTime->time()), expected);
        TReminder written;
        dialog.WriteTo(written);
        // WriteTo has to carry the approximated moment into Start unchanged.
        QCOMPARE(DateTime::ToQDateTime(written.Start), expected);
    }

    void silentModeOnlyWhenItCanApply_data()
    {
        QTest::addColumn<bool>("launch");
        QTest::addColumn<bool>("mail");
        QTest::newRow("neither") << false << false;
        QTest::newRow("launch") << true << false;
        QTest::newRow("mail") << false << true;
        QTest::newRow("both") << true << true;
    }

    // The clicks land 5 pixels from the left edge, on the check box itself. The dialog is shown
    // first so that mouse events reach it.
    void silentModeOnlyWhenItCanApply()
    {
        QFETCH(bool, launch);
        QFETCH(bool, mail);
        TdlgEditReminder dialog(*Settings);
        dialog.Fill(TReminder(), false);
        dialog.show();
        dialog.pcMain->setCurrentWidget(dialog.tsExtraFeatures);
        if (launch) QTest::mouseClick(dialog.cbLaunchApp, Qt::LeftButton, {}, QPoint(5, dialog.cbLaunchApp->height() / 2));
        if (mail) QTest::mouseClick(dialog.cbSendEmail, Qt::LeftButton, {}, QPoint(5, dialog.cbSendEmail->height() / 2));
        QCOMPARE(dialog.cbSilentMode->isEnabled(), launch || mail);
        // Unticking both takes it away again.
        dialog.cbLaunchApp->setChecked(false);
        dialog.cbSendEmail->setChecked(false);
        QVERIFY(!dialog.cbSilentMode->isEnabled());
    }

    void editingEnablesTheReminder_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("playbackChecked");
        QTest::newRow("text typed") << 0 << false;
        QTest::newRow("kind changed") << 1 << false;
        QTest::newRow("weekday ticked") << 2 << false;
        QTest::newRow("count changed, file exists") << 3 << true;
        QTest::newRow("repeat mode chosen") << 4 << true;
    }

    // The reminder starts disabled, with sound text "0|2|10|file": playback off, count 2, pause
    // 10. Any of the edits ticks Enabled, but only the sound-page edits (codes 3 and 4) also tick
    // playback.
    void editingEnablesTheReminder()
    {
        QFETCH(int, change);
        QFETCH(bool, playbackChecked);
        TReminder reminder;
        reminder.Text = u"Water the plants"_s;
        reminder.Enabled = 0;
        reminder.Sound = "0|2|10|"_ba + CodePage::ansiFromWide(mWave);
        TdlgEditReminder dialog(*Settings);
        dialog.Fill(reminder, true);
        // Filling alone changes nothing.
        QVERIFY(!dialog.cbReminderEnabled->isChecked());
        QVERIFY(!dialog.cbEnableSoundPlayback->isChecked());
        // Each code changes one control: 0 is the text, 1 the kind, 2 a weekday, 3 the repeat
        // count and 4 the repeat mode.
        switch (change) {
        case 0: dialog.memoReminderDescr->insertPlainText(u"!"_s); break;
        case 1: dialog.cbReminderType->setCurrentIndex(rkDaily); break;
        case 2: dialog.cbFriday->setChecked(true); break;
        case 3: dialog.seRepeatCount->setValue(4); break;
        case 4: dialog.rbRepeatForever->setChecked(true); break;
        }
        QVERIFY(dialog.cbReminderEnabled->isChecked());
        QCOMPARE(dialog.cbEnableSoundPlayback->isChecked(), playbackChecked);
    }

    // Uses a new reminder with the known sound files cleared, so the combo box starts without a
    // file and Play has nothing to pass on.
    void soundPage()
    {
        auto log = std::make_shared<TSoundLog>();
        SoundFiles.clear();
        TdlgEditReminder dialog(*Settings);
        dialog.setSoundPlayer(std::make_unique<TFakePlayer>(log));
        dialog.Fill(TReminder(), false);
        dialog.show();
        dialog.pcMain->setCurrentWidget(dialog.tsSound);

        // Nothing to play yet.
        dialog.btnPlay->click();
        QVERIFY(log->Played.isEmpty());

        // The queued path is what the next file dialog returns, and AskedFileFilters records the
        // filter it was asked with.
        QueueFileDialogAnswer(mWave);
        dialog.btnSelectSound->click();
        QCOMPARE(AskedFileFilters(), (QStringList{u"Sounds (*.wav);;All Files (*.*)"_s}));
        QCOMPARE(dialog.cbSoundFilename->currentText(), mWave);
        QVERIFY(SoundFiles.contains(mWave));
        QVERIFY(dialog.cbEnableSoundPlayback->isChecked()); // a chosen file switches playback on

        // Cancelling the file dialog keeps the file.
        QueueFileDialogAnswer(QString());
        dialog.btnSelectSound->click();
        QCOMPARE(dialog.cbSoundFilename->currentText(), mWave);

        dialog.btnPlay->click();
        QCOMPARE(log->Played, QStringList{mWave});
        // Compared against the count taken just before the click, so only the Stop button's own
        // call is measured.
        const int stopsBefore = log->Stops;
        dialog.btnStop->click();
        QCOMPARE(log->Stops, stopsBefore + 1);
    }

    // Choosing a program through the file dialog fills the field and also ticks launching, which
    // in turn enables silent mode.
    void launchFileFromTheFileDialog()
    {
        TdlgEditReminder dialog(*Settings);
        dialog.Fill(TReminder(), false);
        QueueFileDialogAnswer(u"/usr/bin/true"_s);
        dialog.btnSelectLaunchApp->click();
        QCOMPARE(dialog.feLaunchApp->text(), u"/usr/bin/true"_s);
        QVERIFY(dialog.cbLaunchApp->isChecked());
        QVERIFY(dialog.cbSilentMode->isEnabled());
        QCOMPARE(dialog.feLaunchApp->maxLength(), 255);
    }

    // The page is switched to Sound first, to show that the refusal brings the user back to the
    // Reminder page. result() is still Rejected here because QDialog starts with result 0 and
    // nothing accepted it. The single queued "OK" answers the error message.
    void emptyTextIsRefused()
    {
        TdlgEditReminder dialog(*Settings);
        dialog.Fill(TReminder(), false);
        dialog.show();
        dialog.pcMain->setCurrentWidget(dialog.tsSound);
        QueueDialogAnswer("OK"_ba);
        dialog.btnOk->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.isVisible());
        QCOMPARE(AnsweredDialogs().size(), 1);
        QCOMPARE(AnsweredDialogs().first().Text, LoadMessage("msgEmptyReminderText"_ba));
        QCOMPARE(AnsweredDialogs().first().Kind, int(dkError));
        QCOMPARE(dialog.pcMain->currentWidget(), dialog.tsReminder);

        // With a text, the same button now accepts.
        dialog.memoReminderDescr->setPlainText(u"Now there is a text"_s);
        dialog.btnOk->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Dates are typed in German order (day.month.year) because the date field's locale is switched
    // to de_DE in the test. A null start means the input is refused. 29.02.2027 does not exist,
    // and an empty date is refused for kinds that show the date.
    void typedDateIsTheDateTyped_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("start"); // null: refused
        QTest::newRow("once, leap day") << int(rkOnce) << u"29.02.2028"_s << QDate(2028, 2, 29);
        QTest::newRow("yearly, one-digit day") << int(rkYearly) << u"1.4.2024"_s << QDate(2024, 4, 1);
        QTest::newRow("once, no leap year") << int(rkOnce) << u"29.02.2027"_s << QDate();
        QTest::newRow("monthly, empty") << int(rkMonthly) << QString() << QDate();
        // The hidden date of a daily reminder is not asked for; it falls back to today.
        QTest::newRow("daily, empty") << int(rkDaily) << QString() << QDate(2024, 3, 10);
    }

    // The field is cleared and focused before the keys are typed, so only the typed text counts.
    // After acceptance the time stays at the 12:00 that the clock gave on Fill.
    void typedDateIsTheDateTyped()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(QDate, start);
        TdlgEditReminder dialog(*Settings);
        dialog.Fill(TReminder(), false);
        dialog.dtDate->setLocale(QLocale(u"de_DE"_s));
        dialog.memoReminderDescr->setPlainText(u"Dentist"_s);
        dialog.cbReminderType->setCurrentIndex(kind);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.dtDate->clear();
        dialog.dtDate->setFocus();
        QTest::keyClicks(dialog.dtDate, typed);
        QueueDialogAnswer("OK"_ba);
        dialog.btnOk->click();
        // A refusal shows one error, either the empty-date message filled with a sample date or
        // the field's own invalid-input text, and then hands focus back to the date field.
        if (!start.isValid()) {
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QCOMPARE(AnsweredDialogs().size(), 1);
            QCOMPARE(AnsweredDialogs().first().Text,
                     typed.isEmpty() ? FormatMessage(LoadMessage("msgEmptyReminderDate"_ba), {u"31.12.1990"_s})
                                     : dialog.dtDate->invalidMessage());
            QCOMPARE(dialog.focusWidget(), dialog.dtDate);
            return;
        }
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        TReminder written;
        dialog.WriteTo(written);
        QCOMPARE(DateTime::ToQDate(DateTime::DateOf(written.Start)), start);
        QCOMPARE(DateTime::ToQDateTime(written.Start).time(), QTime(12, 0));
    }

    // Ctrl+Return inside the multi-line text accepts and closes the dialog instead of inserting a
    // line break.
    void ctrlEnterIsOk()
    {
        TdlgEditReminder dialog(*Settings);
        dialog.Fill(TReminder(), false);
        dialog.show();
        dialog.memoReminderDescr->setPlainText(u"Stretch"_s);
        QTest::keyClick(dialog.memoReminderDescr, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }

    // Each page is checked with the kind set so that the most controls are visible: days of the
    // week on the Reminder page, and once elsewhere. Launching is ticked before showing.
    void everyControlHasANameAndATabStop()
    {
        TdlgEditReminder dialog(*Settings);
        dialog.Fill(TReminder(), false);
        dialog.cbLaunchApp->setChecked(true);
        dialog.show();
        QStringList order;
        for (QWidget* page : {dialog.tsReminder, dialog.tsSound, dialog.tsExtraFeatures}) {
            dialog.pcMain->setCurrentWidget(page);
            dialog.cbReminderType->setCurrentIndex(page == dialog.tsReminder ? rkDaysOfWeek : rkOnce);
            for (QWidget* widget : page->findChildren<QWidget*>()) {
                // Only widgets that Tab can reach on the shown dialog are checked.
                if (!widget->isVisibleTo(&dialog) || !(widget->focusPolicy() & Qt::TabFocus)) continue;
                // The inner editors of combo and spin boxes belong to their parent control and
                // have no names of their own.
                if (widget->parentWidget() && qobject_cast<QComboBox*>(widget->parentWidget())) continue;
                if (qobject_cast<QAbstractSpinBox*>(widget->parentWidget())) continue;
                const auto* button = qobject_cast<QAbstractButton*>(widget);
                // A button without an accessible name may use its caption, while other widgets
                // need an accessible name. An empty name or a bare "..." fails the check.
                const QString name = widget->accessibleName().isEmpty() && button ? button->text()
                                                                                   : widget->accessibleName();
                QVERIFY2(!name.isEmpty() && name != u"..."_s, qPrintable(widget->objectName()));
            }
        }
        // Tab walks the Reminder page top to bottom.
        dialog.pcMain->setCurrentWidget(dialog.tsReminder);
        dialog.cbReminderType->setCurrentIndex(rkDaysOfWeek);
        QWidget* widget = dialog.cbReminderEnabled;
        for (QWidget* expected : std::initializer_list<QWidget*>{dialog.memoReminderDescr, dialog.cbReminderType,
                                                                 dialog.dtTime, dialog.cbMonday}) {
            do
                widget = widget->nextInFocusChain();
            // The skip over line edits passes by the inner editors of the time and combo boxes.
            // With days of the week the date field is hidden, so the time field is followed by
            // Monday.
            while (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(&dialog) ||
                   qobject_cast<QLineEdit*>(widget));
            QCOMPARE(widget->objectName(), expected->objectName());
        }
    }

    void everyTextHasAnObjectName()
    {
        // The interface language finds the texts by the names of their controls.
        TdlgEditReminder dialog(*Settings);
        // Controls with empty text are skipped; only visible wording has to be found by name.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (!label->text().isEmpty()) QVERIFY2(!label->objectName().isEmpty(), qPrintable(label->text()));
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            if (!button->text().isEmpty()) QVERIFY2(!button->objectName().isEmpty(), qPrintable(button->text()));
        for (const QAction* action : dialog.pmDateApproximation->findChildren<QAction*>())
            if (!action->text().isEmpty()) QVERIFY2(!action->objectName().isEmpty(), qPrintable(action->text()));
    }

    // Counts leChanged events from the list, and the subscriber keeps the list going by returning
    // eaContinue. The hook plays the user's part inside the editor.
    void editorOnTheProjectsList()
    {
        std::unique_ptr<TProject> project = makeProject();
        int changes = 0;
        project->Reminders.Subscribe(this, [&changes](TNamedObject*, int event) {
            if (event == leChanged) ++changes;
            return quint8(eaContinue);
        });
        bool pausedWhileOpen = false;

        // A new reminder joins the list only on "OK", with a key of its own.
        SetReminderEditorHook([&](TdlgEditReminder& dialog) {
            pausedWhileOpen = project->Paused;
            dialog.memoReminderDescr->setPlainText(u"Dentist"_s);
            dialog.TryAccept();
        });
        QVERIFY(EditReminder(nullptr, *project, nullptr));
        QVERIFY(pausedWhileOpen);
        QVERIFY(!project->Paused);
        QCOMPARE(project->Reminders.Count(), 1);
        TReminder* added = project->Reminders.Item(0);
        QCOMPARE(added->Text, u"Dentist"_s);
        QVERIFY(!added->Name.isEmpty());
        // The new record has been given a non-empty Name and a positive ID.
        QVERIFY(added->ID > 0);

        // This hook neither accepts nor rejects, so EditReminder reports false and nothing is
        // added.
        SetReminderEditorHook([](TdlgEditReminder& dialog) { dialog.memoReminderDescr->setPlainText(u"Never"_s); });
        QVERIFY(!EditReminder(nullptr, *project, nullptr));
        QCOMPARE(project->Reminders.Count(), 1);

        // Editing works on a copy: "Cancel" leaves the record alone, "OK" copies back with Changed.
        SetReminderEditorHook([](TdlgEditReminder& dialog) {
            dialog.memoReminderDescr->setPlainText(u"Dentist at nine"_s);
            dialog.reject();
        });
        QVERIFY(!EditReminder(nullptr, *project, added));
        QCOMPARE(added->Text, u"Dentist"_s);
        // Cancel raises no change event.
        QCOMPARE(changes, 0);
        SetReminderEditorHook([](TdlgEditReminder& dialog) {
            dialog.memoReminderDescr->setPlainText(u"Dentist at nine"_s);
            dialog.TryAccept();
        });
        QVERIFY(EditReminder(nullptr, *project, added));
        QCOMPARE(added->Text, u"Dentist at nine"_s);
        // Exactly one change event for one accepted edit.
        QCOMPARE(changes, 1);

        // A pause the user set stays after the editor.
        project->SetPaused(true);
        // Since the user had paused the project before the editor opened, closing the editor must
        // not resume it.
        SetReminderEditorHook([](TdlgEditReminder& dialog) { dialog.reject(); });
        QVERIFY(!EditReminder(nullptr, *project, nullptr));
        QVERIFY(project->Paused);
        // The subscriber lambda captures this test's locals by reference, so it must go before
        // they do.
        project->Reminders.ClearSubscribers();
    }

    // The hook throws after TryAccept has already accepted a changed text. All three runs must log
    // and change nothing: the copy, the listed reminder and the list size. The project must not
    // stay paused either.
    void failingEditorChangesNothingAndLogs()
    {
        std::unique_ptr<TProject> project = makeProject();
        auto* reminder = new TReminder;
        reminder->Text = u"Keep me"_s;
        QVERIFY(project->Reminders.Add(reminder));
        logged.clear();
        // The previous writer is put back before the checks, so a failing check does not leave
        // recordLog installed.
        const TLogWriter previous = CurrentLogWriter();
        SetLogWriter(&recordLog);
        SetReminderEditorHook([](TdlgEditReminder& dialog) {
            dialog.memoReminderDescr->setPlainText(u"Half done"_s);
            dialog.TryAccept();
            throw std::runtime_error("the dialog broke");
        });
        TReminder copy;
        copy.Assign(reminder);
        // RunReminderEditor reports the failure as -1, and the copy keeps its text even though
        // TryAccept had run.
        QCOMPARE(RunReminderEditor(nullptr, *project, copy, true), -1);
        QCOMPARE(copy.Text, u"Keep me"_s);
        QVERIFY(!EditReminder(nullptr, *project, reminder));
        QVERIFY(!EditReminder(nullptr, *project, nullptr));
        SetLogWriter(previous);
        QCOMPARE(reminder->Text, u"Keep me"_s);
        QCOMPARE(project->Reminders.Count(), 1);
        QVERIFY(!project->Paused);
        // Three lines, one for each of the three failing runs above.
        QCOMPARE(logged.size(), 3);
        QVERIFY(logged.first().contains(u"the dialog broke"_s));
    }

    // The main window owns the project that the notification action goes through. The hook edits
    // the text and moves the reminder to tomorrow at the same time.
    void editFromTheNotificationOpensTheEditor()
    {
        TProjectOptions options = quietProject();
        TfrmMain window(options);
        auto* reminder = new TReminder;
        reminder->Name = MakeRecordKey();
        reminder->Text = u"Call Anna"_s;
        reminder->Enabled = 1;
        // TDateTime counts in days, so 1.0/24 is one hour and the reminder is already due.
        reminder->Start = Clock::Now() - 1.0 / 24;
        reminder->NextDue = reminder->Start;
        QVERIFY(window.project()->Reminders.Add(reminder));
        const qint32 id = reminder->ID;

        QString shown;
        SetReminderEditorHook([&shown](TdlgEditReminder& dialog) {
            shown = dialog.memoReminderDescr->toPlainText();
            dialog.memoReminderDescr->setPlainText(u"Call Anna tomorrow"_s);
            dialog.Approximate(apTomorrowSameTime);
            dialog.TryAccept();
        });
        // The action is accepted at once, but the editor only opens later through the event loop,
        // which QTRY_COMPARE spins until the hook has run.
        QVERIFY(window.project()->HandleNotificationAction(id, naEdit));
        QVERIFY(shown.isEmpty()); // nothing opens inside the pop-up's handler
        QTRY_COMPARE(shown, u"Call Anna"_s);
        TReminder* edited = window.project()->Reminders.ById(id);
        // Traced: the clock stands at 2024-03-10 12:00, so tomorrow at the same time is
        // Clock::Now() + 1, one day later.
        QCOMPARE(edited->Text, u"Call Anna tomorrow"_s);
        // The reminder is due again tomorrow, so it does not come back at the next tick.
        QCOMPARE(DateTime::ToQDateTime(edited->NextDue), DateTime::ToQDateTime(Clock::Now() + 1));
        // Since NextDue lies a day ahead, the tick plans no reminder now.
        QVERIFY(!window.project()->PlanTick(Clock::Now(), true).Reminder);
    }
};

// QTEST_MAIN runs every private slot as a test. The moc include that follows is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReminderEditor)
#include "testReminderEditor.moc"
