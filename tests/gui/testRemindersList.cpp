// The reminders list: its model under the item model tester, "Date" and the one-line text, the
// icon letters and hints, the five filters, the sort with reminders never due last, the check
// boxes saving at once, and adding, editing and removing through the window's actions.

#include "ui/unitRemindersList.h"

#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitListConventions.h"
#include "ui/unitMain.h"
#include "ui/unitDlgEditReminder.h"
#include "ui/unitRecordTable.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QApplication>
#include <QMouseEvent>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A fixed day for every test; init puts the clock at noon on it, so dates, filters and "today" are
// compared against known values rather than the real date.
const TDateTime kToday = DateTime::EncodeDate(2024, 3, 10);

// The project timer is turned off, so nothing changes on its own during a test;
// newDayMovesTheTodayFilter calls OnTimer by hand instead.
TProjectOptions quietProject()
{
    TProjectOptions options;
    options.StartTimer = false;
    return options;
}

// The reminders reminders.dat holds now (text and enabled), read by a project of its own.
QStringList storedReminders(const TProject& project)
{
    TProjectOptions options;
    options.StartTimer = false;
    // A second project on the same paths, opened read-only, reads back only what was written to
    // disk, not what is in the window's memory.
    options.ReadOnly = true;
    TProject check(project.Paths(), options);
    check.LoadReminders();
    QStringList texts;
    for (int i = 0; i < check.Reminders.Count(); ++i) {
        const TReminder* reminder = check.Reminders.Item(i);
        texts.append(reminder->Text + (reminder->Enabled ? u""_s : u" (off)"_s));
    }
    // The list is sorted so the comparison does not depend on the order in which records are
    // stored.
    texts.sort();
    return texts;
}

} // namespace

// Each test opens its own window over a fresh temporary profile; init resets the clock and edit
// count, and cleanup tears everything down in a fixed order.
class TestRemindersList : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> mProfile;
    std::unique_ptr<TfrmMain> mWindow;
    // Counts calls to the editor set in openWindow, covering adds and edits alike.
    int mEdits = 0;
    // The text that editor writes into the added or edited reminder on the next call.
    QString mNextText;

    TfrmMain& openWindow()
    {
        mProfile = std::make_unique<QTemporaryDir>();
        // HOME and the XDG directories point into the temporary profile before InitializeOptions
        // runs, so settings and data go there and not into the user's own profile.
        qputenv("HOME", mProfile->path().toUtf8());
        qputenv("XDG_DATA_HOME", mProfile->filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", mProfile->filePath(u"config"_s).toUtf8());
        InitializeOptions();
        mWindow = std::make_unique<TfrmMain>(quietProject());
        // The reminders page is built first, so list() has a list to return.
        mWindow->EnsurePage(TfrmMain::kRemindersPage);
        // What the reminder editor does on "OK".
        list().SetEditor([this](QWidget*, TProject& project, TReminder* reminder) {
            ++mEdits;
            // A null reminder means "add": the new record gets a key, is enabled, and has Start
            // and NextDue one day after now, then goes straight into the project's list.
            if (!reminder) {
                auto* added = new TReminder;
                added->Name = MakeRecordKey();
                added->Text = mNextText;
                added->Enabled = 1;
                added->NextDue = added->Start = Clock::Now() + 1;
                project.Reminders.Add(added);
                return true;
            }
            // An edit changes a copy and assigns it back, then sends leChanged so the list and
            // storage learn of the change.
            TReminder copy;
            copy.Assign(reminder);
            copy.Text = mNextText;
            reminder->Assign(&copy);
            project.Reminders.Notify(reminder, leChanged);
            return true;
        });
        mWindow->pcMain->setCurrentIndex(1);
        // The window is shown and pending events are run, so the view has geometry before any
        // visualRect, hover or click.
        mWindow->show();
        QCoreApplication::processEvents();
        return *mWindow;
    }

    TRemindersList& list() { return *mWindow->remindersList(); }
    TProject& project() { return *mWindow->project(); }

    // Records go straight into the project's list, bypassing the editor, so mEdits stays
    // unchanged.
    TReminder* addReminder(const QString& text, TDateTime nextDue, qint32 enabled = 1)
    {
        auto* reminder = new TReminder;
        reminder->Name = MakeRecordKey();
        reminder->Text = text;
        reminder->NextDue = nextDue;
        reminder->Start = nextDue - 10; // a start in the past would move NextDue on
        reminder->Enabled = enabled;
        project().Reminders.Add(reminder);
        return reminder;
    }

    // Rows are read through the proxy, so the result is filtered and in display order.
    QStringList shownTexts()
    {
        QStringList texts;
        const TRecordListView& view = list().ListView();
        for (int row = 0; row < view.Proxy()->rowCount(); ++row)
            texts.append(static_cast<TReminder*>(view.RecordAt(view.Proxy()->index(row, 0)))->Text);
        return texts;
    }

    // The record's source row is mapped through the proxy to the index the view actually shows.
    QModelIndex shownIndex(const TNamedObject* record, int column = 0)
    {
        TRecordListView& view = list().ListView();
        return view.Proxy()->mapFromSource(view.Model()->index(view.Model()->RowOf(record), column));
    }

private slots:
    void init()
    {
        // Noon on kToday, before each test.
        Clock::setNow(kToday + DateTime::EncodeTime(12, 0, 0));
        mEdits = 0;
    }

    void cleanup()
    {
        // The window goes before the options are finalized, and the profile directory is removed
        // last. The real clock and an empty dialog-answer queue are then restored for the next
        // test.
        mWindow.reset();
        FinalizeOptions();
        mProfile.reset();
        Clock::useSystemClock();
        ClearDialogAnswers();
    }

    void oneLineText_data()
    {
        // A CR LF pair becomes one blank, and a run of pairs collapses to one blank. A lone LF is
        // dropped, leading breaks vanish, and a trailing break leaves one blank; "a\r\n\r\n\r\nb"
        // gives "a b".
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("CR LF breaks") << u"Call\r\nAnna\r\nnow"_s << u"Call Anna now"_s;
        QTest::newRow("a run of breaks is one blank") << u"a\r\n\r\n\r\nb"_s << u"a b"_s;
        QTest::newRow("line feeds alone are dropped") << u"a\nb"_s << u"ab"_s;
        QTest::newRow("none at the very start") << u"\r\n\r\nhello"_s << u"hello"_s;
        QTest::newRow("one at the end") << u"bye\r\n"_s << u"bye "_s;
        QTest::newRow("plain") << u"plain"_s << u"plain"_s;
    }

    void oneLineText()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(OneLineText(text), line);
    }

    void dateText()
    {
        const TDateTime now = kToday + DateTime::EncodeTime(9, 0, 0);
        const TDateTime today = kToday + DateTime::EncodeTime(14, 30, 0);
        const TDateTime tomorrow = today + 1;
        // It is 9:00 now and the reminder is at 14:30 on the same day, so only the time is shown.
        const QString time = ReminderDateText(today, now);
        // Today's shows the time alone, with its seconds; another day's the date before it.
        QVERIFY2(time.contains(u"30"_s) && time.contains(u"00"_s), qPrintable(time));
        // Neither the year nor a "/24" date part may appear.
        QVERIFY(!time.contains(u"2024"_s) && !time.contains(u"24"_s.prepend(u'/')));
        // The next day's reminder shows the locale's short date for 11 March, one blank, then the
        // same time text.
        QCOMPARE(ReminderDateText(tomorrow, now),
                 QLocale::system().toString(QDate(2024, 3, 11), QLocale::ShortFormat) + u' ' + time);
        // A zero date, meaning never due, gives an empty string.
        QCOMPARE(ReminderDateText(0, now), QString());
    }

    void iconLetters_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("sound");
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<QByteArray>("letters");
        // The letters always fill five bytes, padded with blanks. Kinds 0 to 4 give o, d, w, m, y,
        // and kind 9 gives none. A sound field starting "1" gives S, or R when its second item is
        // 0. Silent mode with launch gives "sL", and e-mail gives E. Silent mode without any
        // action leaves S in place.
        const QByteArray silentLaunch = "SilentMode=TRUE\r\nEnableLaunch=TRUE\r\n";
        QTest::newRow("once, silent") << 0 << "0|1|10|a.wav"_ba << QByteArray() << "o    "_ba;
        QTest::newRow("daily with sound") << 1 << "1|3|10|a.wav"_ba << QByteArray() << "dS   "_ba;
        QTest::newRow("weekly, sound for ever") << 2 << "1|0|10|a.wav"_ba << QByteArray() << "wR   "_ba;
        QTest::newRow("monthly, silent launch") << 3 << "1|0|10|a.wav"_ba << silentLaunch << "msL  "_ba;
        QTest::newRow("yearly, e-mail") << 4 << "1|2"_ba << "SendEmail=TRUE\r\n"_ba << "ySE  "_ba;
        QTest::newRow("silent without actions keeps the sound icon")
            << 0 << "1|2|10|a.wav"_ba << "SilentMode=TRUE\r\n"_ba << "oS   "_ba;
        QTest::newRow("unknown kind, both actions")
            << 9 << QByteArray() << "EnableLaunch=TRUE\r\nSendEmail=TRUE\r\n"_ba << "LE   "_ba;
    }

    void iconLetters()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, sound);
        QFETCH(QByteArray, options);
        QFETCH(QByteArray, letters);
        TReminder reminder;
        reminder.Kind = kind;
        reminder.Sound = sound;
        reminder.Options = options;
        QCOMPARE(ReminderIconLetters(reminder), letters);
    }

    void daysOfWeekHint()
    {
        TReminder reminder;
        reminder.Kind = rkDaysOfWeek;
        // The digits "1", "3" and "5" name Monday, Wednesday and Friday; the later test's "67"
        // gives Saturday and Sunday.
        reminder.Days = "135";
        QCOMPARE(ReminderIconHint(reminder, 'w'), u"Remind in the following days: Monday, Wednesday, Friday"_s);
        QCOMPARE(ReminderIconHint(reminder, 'R'), u"Repeat infinite times"_s);
        // A blank letter has no hint.
        QCOMPARE(ReminderIconHint(reminder, ' '), QString());
    }

    void filters_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("shown");
        // today, in six days, in seven days, in 30 days, past, never due, disabled today
        QTest::newRow("all") << int(rfAll)
                             << QStringList{u"today"_s, u"six"_s, u"seven"_s, u"thirty"_s, u"past"_s, u"never"_s, u"off"_s};
        QTest::newRow("todays") << int(rfToday) << QStringList{u"today"_s, u"off"_s};
        // The week filter keeps past, never-due and disabled reminders and drops only those seven
        // or more days ahead; "Today" keeps the disabled one due today; "Only active" drops
        // never-due and disabled reminders.
        QTest::newRow("week ahead: upper bound only")
            << int(rfWeek) << QStringList{u"today"_s, u"six"_s, u"past"_s, u"never"_s, u"off"_s};
        QTest::newRow("month ahead")
            << int(rfMonth) << QStringList{u"today"_s, u"six"_s, u"seven"_s, u"thirty"_s, u"past"_s, u"never"_s, u"off"_s};
        QTest::newRow("only active") << int(rfActive)
                                     << QStringList{u"today"_s, u"six"_s, u"seven"_s, u"thirty"_s, u"past"_s};
    }

    void filters()
    {
        QFETCH(int, filter);
        QFETCH(QStringList, shown);
        openWindow();
        // 18:00 is after the noon clock, so "today" is still ahead on the same day.
        const TDateTime at = kToday + DateTime::EncodeTime(18, 0, 0);
        addReminder(u"today"_s, at);
        addReminder(u"six"_s, at + 6);
        addReminder(u"seven"_s, at + 7);
        addReminder(u"thirty"_s, at + 30);
        addReminder(u"past"_s, at - 3);
        addReminder(u"never"_s, 0);
        addReminder(u"off"_s, at, 0);
        mWindow->cbRemindersFilter->setCurrentIndex(filter);
        QStringList texts = shownTexts();
        texts.sort();
        shown.sort();
        QCOMPARE(texts, shown);
        // Any filter other than "all" is stored in the "Filters" setting, starting with its number
        // and '|'.
        if (filter != rfAll) QVERIFY(GetOption(*Settings, "Filters"_ba).startsWith(QByteArray::number(filter) + '|'));
    }

    // Left open past midnight, "Today" shows the new day's reminders without any change to them.
    void newDayMovesTheTodayFilter()
    {
        openWindow();
        mWindow->LoadHolidaysNow();
        addReminder(u"tomorrow"_s, kToday + 1 + DateTime::EncodeTime(9, 0, 0));
        mWindow->cbRemindersFilter->setCurrentIndex(rfToday);
        QCOMPARE(shownTexts(), QStringList());

        // The clock moves 15 seconds past midnight, and OnTimer is called by hand because the
        // timer is off; the reminder itself is not touched.
        Clock::setNow(kToday + 1 + DateTime::EncodeTime(0, 0, 15));
        project().OnTimer();
        QCOMPARE(shownTexts(), QStringList{u"tomorrow"_s});
    }

    void neverDueSortsLast()
    {
        openWindow();
        // The tester checks the proxy's consistency on every change for the rest of the test and
        // reports through QtTest.
        QAbstractItemModelTester tester(list().ListView().Proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        addReminder(u"b"_s, 0);
        addReminder(u"a"_s, kToday + 3);
        addReminder(QString(), kToday + 1);
        QHeaderView* header = mWindow->vtReminders->header();
        // Sorting ascending by date puts the empty-text reminder (in one day) first, then "a" (in
        // three days), with never-due "b" last. Descending reverses the whole order, so "b" comes
        // first.
        header->setSortIndicator(1, Qt::AscendingOrder);
        QCOMPARE(shownTexts(), (QStringList{QString(), u"a"_s, u"b"_s}));
        header->setSortIndicator(1, Qt::DescendingOrder);
        QCOMPARE(shownTexts(), (QStringList{u"b"_s, u"a"_s, QString()}));
        // Sorting by text puts "a" before "b" and the empty text last.
        header->setSortIndicator(0, Qt::AscendingOrder);
        QCOMPARE(shownTexts(), (QStringList{u"a"_s, u"b"_s, QString()}));
        // The icon column does not sort: the order stays.
        header->setSortIndicator(2, Qt::AscendingOrder);
        // The indicator stays on the text column.
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(shownTexts(), (QStringList{u"a"_s, u"b"_s, QString()}));
    }

    void checkBoxSavesAtOnce()
    {
        openWindow();
        mWindow->cbRemindersFilter->setCurrentIndex(rfActive);
        TReminder* reminder = addReminder(u"Water the plants"_s, kToday + 2);
        // A newly added reminder becomes the selected one.
        QCOMPARE(list().SelectedReminder(), reminder);
        TRecordTable* view = mWindow->vtReminders;
        const QModelIndex cell = shownIndex(reminder);
        QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(cell.flags() & Qt::ItemIsUserCheckable);
        // A click on the box: disabled, saved, and under "Only active" hidden with the selection gone.
        QVERIFY(view->model()->setData(cell, Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(reminder->Enabled, 0);
        // Reading the file back shows the change was saved without any explicit save.
        QCOMPARE(storedReminders(project()), QStringList{u"Water the plants (off)"_s});
        QVERIFY(shownTexts().isEmpty());
        QCOMPARE(list().SelectedReminder(), nullptr);
    }

    void addEditRemoveThroughTheActions()
    {
        openWindow();
        mNextText = u"Call Anna"_s;
        // The action calls the editor with no reminder, so a record is added; it is then saved and
        // selected.
        mWindow->actAddReminder->trigger();
        QCOMPARE(storedReminders(project()), QStringList{u"Call Anna"_s});
        QCOMPARE(list().SelectedReminder()->Text, u"Call Anna"_s);
        // Queued events run before the edit action's enabled state is checked.
        QCoreApplication::processEvents();
        QVERIFY(mWindow->actEditReminder->isEnabled());

        mNextText = u"Call Anna back"_s;
        mWindow->actEditReminder->trigger();
        QCOMPARE(storedReminders(project()), QStringList{u"Call Anna back"_s});

        // A double-click edits as well.
        mNextText = u"Call Anna today"_s;
        TRecordTable* view = mWindow->vtReminders;
        // A press and release select the cell, then a double-click event is sent directly. mEdits
        // reaches 3 from the add, the edit and this double-click.
        const QPoint at = view->visualRect(shownIndex(list().SelectedReminder(), 1)).center();
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &click);
        QCOMPARE(mEdits, 3);
        QCOMPARE(storedReminders(project()), QStringList{u"Call Anna today"_s});

        // The queued "Yes" answers the delete confirmation; AnsweredDialogs records the one
        // question asked.
        QueueDialogAnswer("Yes"_ba);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(AnsweredDialogs().size(), 1);
        QCOMPARE(AnsweredDialogs().first().Text, u"Are you sure you wish to delete this reminder?"_s);
        QCOMPARE(project().Reminders.Count(), 0);
        QCOMPARE(storedReminders(project()), QStringList());
    }

    // The real reminder editor, driven through its test hook.
    void addAndEditThroughTheReminderEditor()
    {
        openWindow();
        // The editor from openWindow is replaced by the real one, which the hook fills in and
        // accepts.
        list().SetEditor(&EditReminder);
        QString text = u"Real reminder"_s;
        // text is captured by reference, so changing it before the second trigger changes what the
        // edit writes.
        SetReminderEditorHook([&text](TdlgEditReminder& dialog) {
            dialog.memoReminderDescr->setPlainText(text);
            dialog.TryAccept();
        });
        mWindow->actAddReminder->trigger();
        QCOMPARE(storedReminders(project()), QStringList{u"Real reminder"_s});
        QVERIFY(list().SelectedReminder());
        text = u"Real reminder, changed"_s;
        mWindow->actEditReminder->trigger();
        SetReminderEditorHook(nullptr);
        QCOMPARE(storedReminders(project()), QStringList{u"Real reminder, changed"_s});
    }

    void iconHintsFromTheDrawnLetters()
    {
        openWindow();
        TReminder* reminder = addReminder(u"Weekly"_s, kToday + 2);
        reminder->Kind = rkDaysOfWeek;
        reminder->Days = "67";
        reminder->Sound = "1|0|10|a.wav";
        project().Reminders.Notify(reminder, leChanged);
        // Painting the viewport fills StatusIcons with the drawn letters, which the hint lookup
        // then uses.
        mWindow->vtReminders->viewport()->grab();
        QCOMPARE(reminder->StatusIcons, "wR   "_ba);
        SetBool(*Settings, SettingKeys::ShowHints, true);
        TRecordTable* view = mWindow->vtReminders;
        const QRect cell = view->visualRect(shownIndex(reminder, TRemindersModel::ColumnIcons));
        // A point just inside the icon cell's top-left falls on the first letter, 'w', so the days
        // hint is shown.
        mWindow->listConventions()->HoverAt(view, cell.topLeft() + QPoint(3, 5));
        QCOMPARE(mWindow->listConventions()->HintText(), u"Remind in the following days: Saturday, Sunday"_s);
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn, with init before and
// cleanup after each one.
QTEST_MAIN(TestRemindersList)
#include "testRemindersList.moc"
