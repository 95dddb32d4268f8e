// The congratulation dialog: who is offered and in what state (from a usage-history fixture and
// the queue), the letters it queues and its outcome codes, "Use this message for every person in
// the list", Unicode letters, the pause around it, and what each outcome does to the notice of a
// notification whose "Congratulate..." opened it.

#include "ui/unitDlgChooseGreets.h"

#include "app/unitCongratulation.h"
#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "data/unitUtf8.h"
#include "support/testSupport.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitGreetingDraftModel.h"
#include "ui/unitMain.h"
#include "ui/unitModalRun.h"
#include "ui/unitTrayIcon.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Key becomes both the person's Name and its key in the occurrence's participant list. An empty
// Email stands for a person without an address.
struct TPersonSpec {
    const char* Key;
    QString Name;
    const char* Email;
};

// Anna was congratulated on her birthday this year, boris last year, Clara on another holiday
// (her birthday letter is still queued); Dmitri has no address.
const QList<TPersonSpec> kPersons = {
    {"a1b2c3d4", u"Anna"_s, "anna@example.org"},
    {"b2c3d4e5", u"boris"_s, "boris@example.org"},
    {"c3d4e5f6", u"Clara"_s, "clara@example.org"},
    {"d4e5f6a7", u"Dmitri"_s, ""},
    {"e5f6a7b8", u"Eva"_s, "eva@example.org"},
};

// A project with the persons, the usage-history fixture and a birthday occurrence today.
struct TDesk {
    // history.dat is copied from the fixture into this folder before the project is created.
    QTemporaryDir Folder;
    // Passed to the project by pointer. Because it is declared before Project, it is destroyed
    // after it.
    TOptionsList Settings;
    std::unique_ptr<TProject> Project;
    // Points to the occurrence that is added to Project->Holiminders in the constructor.
    THoliminder* Birthday = nullptr;

    // Defaults to every person in kPersons. nobodyOrEverybody passes a subset to build its edge
    // cases.
    explicit TDesk(const QList<TPersonSpec>& persons = kPersons)
    {
        TestSupport::writeFile(Folder.filePath(u"history.dat"_s), TestSupport::fixture("congratulation-history.dat"));
        SetOption(Settings, SettingKeys::Sender, "me@example.org"_ba);
        TProjectOptions options;
        options.StartTimer = false;
        options.ReadOnly = true;
        options.Settings = &Settings;
        Project = std::make_unique<TProject>(TProjectPaths::InFolders(Folder.path() + u'/', Folder.path() + u'/'),
                                             options);
        TOptionsList participants;
        for (const TPersonSpec& entry : persons) {
            auto* person = new TIdentity;
            person->Name = entry.Key;
            person->DisplayName = entry.Name;
            person->Email = entry.Email;
            Project->Persons.Add(person);
            // Each participant entry maps a person's key to their display name in UTF-8. Its
            // Text() becomes the occurrence's Participants.
            SetOption(participants, entry.Key, Utf8FromWide(entry.Name));
        }
        Birthday = new THoliminder;
        // The Name "1" matches the HolidayId 1 that queueLetterFor and the expected letters carry.
        Birthday->Name = "1";
        Birthday->Title = u"Birthday"_s;
        Birthday->Date = Clock::Today();
        Birthday->NotifyAt = Clock::Today();
        Birthday->Participants = participants.Text();
        Project->Holiminders.Add(Birthday);
        // Clara's letter for this birthday waits in the queue.
        for (const TPersonSpec& entry : persons)
            if (entry.Name == u"Clara"_s) queueLetterFor(entry.Key, gsQueued);
    }

    // The "queued-" name prefix lets letters() tell these prepared letters apart from the ones the
    // dialog adds.
    void queueLetterFor(const QByteArray& personKey, qint32 status)
    {
        auto* letter = new TGreeting;
        letter->Name = "queued-" + personKey;
        letter->HolidayId = 1;
        letter->PersonKey = personKey;
        letter->Status = status;
        Project->Greetings.Add(letter);
    }

    // Returns the dialog's letters in the project's order, leaving out the prepared ones. Tests
    // compare recipients and person keys in this order.
    QList<TGreeting*> letters() const
    {
        QList<TGreeting*> result;
        for (int i = 0; i < Project->Greetings.Count(); ++i)
            if (!Project->Greetings.Item(i)->Name.text().startsWith("queued-")) result.append(Project->Greetings.Item(i));
        return result;
    }
};

// Turns a status into readable text for list comparisons. A value outside the four cases gives an
// empty string.
QString statusName(TDraftStatus status)
{
    switch (status) {
    case TDraftStatus::ToSend: return u"to send"_s;
    case TDraftStatus::Sending: return u"sending"_s;
    case TDraftStatus::Sent: return u"sent"_s;
    case TDraftStatus::NoEmail: return u"no e-mail"_s;
    }
    return {};
}

// Types a letter for the person in row as the user would: focus the row, then the fields.
void typeLetter(TdlgChooseGreets& dialog, int row, const QString& subject, const QString& text)
{
    // The row is chosen first so the edited fields belong to that person's letter. Clearing before
    // typing replaces any text already there, and an empty text just leaves the field blank.
    dialog.setCurrentRow(row);
    dialog.editSubject->clear();
    QTest::keyClicks(dialog.editSubject, subject);
    dialog.memoMessageText->clear();
    QTest::keyClicks(dialog.memoMessageText, text);
}

// Finds a row by display name, or returns -1. The model sorts rows, so tests cannot rely on the
// order of kPersons.
int rowOf(const TdlgChooseGreets& dialog, const QString& name)
{
    for (int row = 0; row < dialog.model()->rowCount(); ++row)
        if (dialog.model()->Draft(row).Name == name) return row;
    return -1;
}

} // namespace

class TestDlgChooseGreets : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A fixed clock keeps Today() and the judgement of which letters were sent this year the
        // same on every run.
        Clock::setNow(DateTime::EncodeDate(2024, 5, 10) + DateTime::EncodeTime(9, 0, 0));
    }

    void cleanup()
    {
        SetModalRunner({});
        Clock::useSystemClock();
        // Drops dialog answers that a test queued but did not use, so they cannot answer a later
        // test's dialog.
        ClearDialogAnswers();
    }

    // Sent this year, queued, without address and to be congratulated, as the dialog shows them.
    void personStatesFromHistoryAndQueue()
    {
        TDesk desk;
        int shown = 0;
        SetModalRunner([&shown](QDialog& dialog) {
            // Counting calls proves the dialog opened exactly once.
            ++shown;
            auto& greets = static_cast<TdlgChooseGreets&>(dialog);
            QAbstractItemModelTester tester(greets.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            QStringList rows;
            for (int row = 0; row < greets.model()->rowCount(); ++row) {
                const TGreetingDraft& draft = greets.model()->Draft(row);
                // Rows without a check box return an invalid QVariant, which adds no suffix to the
                // row text.
                const QVariant check = greets.model()->index(row, TGreetingDraftModel::colStatus).data(Qt::CheckStateRole);
                rows.append(draft.Name + u": "_s + statusName(draft.Status) +
                            (check.isValid() ? (check.value<Qt::CheckState>() == Qt::Checked ? u" [x]"_s : u" [ ]"_s)
                                             : QString()));
            }
            // Sorted without regard to case; only persons still to congratulate have a check box.
            const QStringList expected{u"Anna: sent"_s, u"boris: to send [x]"_s, u"Clara: sending"_s,
                                       u"Dmitri: no e-mail"_s, u"Eva: to send [x]"_s};
            [&] { QCOMPARE(rows, expected); }();
            // The first person to congratulate is focused, with the occurrence's title as subject.
            [&] { QCOMPARE(greets.model()->Draft(greets.currentRow()).Name, u"boris"_s); }();
            [&] { QCOMPARE(greets.editSubject->text(), u"Birthday"_s); }();
            // Each state has its own page. A person still to congratulate gets the editor, sent
            // and sending letters both show tsGreetingSent, and a person without an address shows
            // tsNoEmailSpecified.
            [&] { QCOMPARE(greets.pcGreeting->currentWidget(), greets.tsGreeting); }();
            greets.setCurrentRow(rowOf(greets, u"Anna"_s));
            [&] { QCOMPARE(greets.pcGreeting->currentWidget(), greets.tsGreetingSent); }();
            greets.setCurrentRow(rowOf(greets, u"Clara"_s));
            [&] { QCOMPARE(greets.pcGreeting->currentWidget(), greets.tsGreetingSent); }();
            greets.setCurrentRow(rowOf(greets, u"Dmitri"_s));
            [&] { QCOMPARE(greets.pcGreeting->currentWidget(), greets.tsNoEmailSpecified); }();
            // The status cell explains itself; the e-mail cell shows the address.
            const std::pair<QString, QByteArray> hints[] = {{u"Anna"_s, "msgGreetingSent"_ba},
                                                            {u"boris"_s, "msgUncheckIdentity"_ba},
                                                            {u"Clara"_s, "msgGreetingSending"_ba},
                                                            {u"Dmitri"_s, "msgNoEmailSpecified"_ba}};
            for (const auto& [name, key] : hints) {
                const QModelIndex status = greets.model()->index(rowOf(greets, name), TGreetingDraftModel::colStatus);
                [&] { QCOMPARE(status.data(TGreetingDraftModel::HintRole).toString(), LoadMessage(key)); }();
            }
            [&] {
                QCOMPARE(greets.model()->index(rowOf(greets, u"Eva"_s), TGreetingDraftModel::colEmail)
                             .data(TGreetingDraftModel::HintRole).toString(),
                         u"eva@example.org"_s);
            }();
            // A person with a state cannot be ticked.
            const QModelIndex anna = greets.model()->index(rowOf(greets, u"Anna"_s), TGreetingDraftModel::colStatus);
            [&] { QVERIFY(!greets.model()->setData(anna, Qt::Checked, Qt::CheckStateRole)); }();
            [&] { QVERIFY(!(greets.model()->flags(anna) & Qt::ItemIsUserCheckable)); }();
            return int(QDialog::Rejected);
        });
        // A rejected dialog gives crCancelled and adds no letters.
        QCOMPARE(ChooseGreets(nullptr, *desk.Project, desk.Birthday), int(crCancelled));
        QCOMPARE(shown, 1);
        QVERIFY(desk.letters().isEmpty());
    }

    // The outcomes that need no dialog.
    void nobodyOrEverybody_data()
    {
        // Here 0 is Anna, 1 is boris and 3 is Dmitri.
        QTest::addColumn<QList<int>>("persons"); // indexes into kPersons
        QTest::addColumn<bool>("emptyParticipants");
        QTest::addColumn<int>("result");
        // boris is present and has an address, but his Participants text is blanked to whitespace
        // and line breaks, which counts as nobody.
        QTest::newRow("no participants") << QList<int>{1} << true << int(crNobodyToCongratulate);
        QTest::newRow("nobody has an address") << QList<int>{3} << false << int(crEverybodyCongratulated);
        QTest::newRow("congratulated this year or without address")
            << QList<int>{0, 3} << false << int(crEverybodyCongratulated);
    }

    void nobodyOrEverybody()
    {
        QFETCH(QList<int>, persons);
        QFETCH(bool, emptyParticipants);
        QFETCH(int, result);
        QList<TPersonSpec> specs;
        for (int index : persons) specs.append(kPersons.at(index));
        TDesk desk(specs);
        if (emptyParticipants) desk.Birthday->Participants = " \r\n"_ba;
        bool shown = false;
        SetModalRunner([&shown](QDialog&) {
            shown = true;
            return int(QDialog::Rejected);
        });
        QCOMPARE(ChooseGreets(nullptr, *desk.Project, desk.Birthday), result);
        QVERIFY(!shown);
        // When the result is known without a dialog, the project is left unpaused.
        QVERIFY(!desk.Project->Paused);
    }

    // Which checked persons have a text decides the outcome; the order does not.
    void sendingOutcomes_data()
    {
        QTest::addColumn<QString>("borisText");
        QTest::addColumn<bool>("borisChecked");
        QTest::addColumn<QString>("evaText");
        QTest::addColumn<bool>("evaChecked");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("recipients");
        // A ticked person without text is enough to make the result partly queued. Only ticked
        // persons with text get letters, and a person left unticked has no effect whether or not
        // they have text.
        QTest::newRow("both written") << u"Hi B"_s << true << u"Hi E"_s << true << int(crQueued)
                                      << QStringList{u"boris@example.org"_s, u"eva@example.org"_s};
        QTest::newRow("first written, second not") << u"Hi B"_s << true << QString() << true << int(crPartlyQueued)
                                                   << QStringList{u"boris@example.org"_s};
        QTest::newRow("second written, first not") << QString() << true << u"Hi E"_s << true << int(crPartlyQueued)
                                                   << QStringList{u"eva@example.org"_s};
        QTest::newRow("no texts") << QString() << true << QString() << true << int(crNoTexts) << QStringList{};
        QTest::newRow("unticked without text") << u"Hi B"_s << true << QString() << false << int(crQueued)
                                               << QStringList{u"boris@example.org"_s};
        QTest::newRow("nobody ticked") << u"Hi B"_s << false << u"Hi E"_s << false << int(crNothingChecked)
                                       << QStringList{};
    }

    void sendingOutcomes()
    {
        QFETCH(QString, borisText);
        QFETCH(bool, borisChecked);
        QFETCH(QString, evaText);
        QFETCH(bool, evaChecked);
        QFETCH(int, result);
        QFETCH(QStringList, recipients);
        TDesk desk;
        SetModalRunner([&](QDialog& dialog) {
            auto& greets = static_cast<TdlgChooseGreets&>(dialog);
            const std::pair<QString, std::pair<QString, bool>> letters[] = {{u"boris"_s, {borisText, borisChecked}},
                                                                            {u"Eva"_s, {evaText, evaChecked}}};
            for (const auto& [name, letter] : letters) {
                const int row = rowOf(greets, name);
                typeLetter(greets, row, u"Happy birthday"_s, letter.first);
                greets.model()->setData(greets.model()->index(row, TGreetingDraftModel::colStatus),
                                        letter.second ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            }
            // OK's result becomes the runner's return value, and ChooseGreets turns it into one of
            // the cr codes.
            greets.btnOK->click();
            return greets.result();
        });
        QCOMPARE(ChooseGreets(nullptr, *desk.Project, desk.Birthday), result);
        QStringList queued;
        // Recipients are turned into QString through fromLatin1 so they can be compared with the
        // expected list.
        for (const TGreeting* letter : desk.letters()) queued.append(QString::fromLatin1(letter->Recipient));
        QCOMPARE(queued, recipients);
    }

    // One message for all; the letters carry everything the sender needs, the text unaltered
    // even where the ANSI code page has no such characters.
    void oneMessageForEveryPerson()
    {
        // Sets the Western European ANSI code page for this scope, so Cyrillic, Greek, Chinese and
        // emoji cannot pass through it without change.
        TestSupport::CodePageScope westernEurope(1252);
        TDesk desk;
        const QString subject = u"С днём рождения 🎂"_s;
        const QString text = u"Всего наилучшего!\nΧρόνια πολλά — 祝你生日快乐"_s;
        bool pausedMeanwhile = false;
        SetModalRunner([&](QDialog& dialog) {
            // Read while the dialog is open, to prove the project is paused for that time.
            pausedMeanwhile = desk.Project->Paused;
            auto& greets = static_cast<TdlgChooseGreets&>(dialog);
            greets.setCurrentRow(rowOf(greets, u"boris"_s));
            greets.editSubject->setText(subject);
            greets.memoMessageText->setPlainText(text);
            // Copies the current person's subject and text to the other persons. Eva's page
            // showing the same text is the proof.
            greets.btnCopyMessage->click();
            // The other person shows the copied letter.
            greets.setCurrentRow(rowOf(greets, u"Eva"_s));
            [&] { QCOMPARE(greets.memoMessageText->toPlainText(), text); }();
            greets.btnOK->click();
            return greets.result();
        });
        QCOMPARE(ChooseGreets(nullptr, *desk.Project, desk.Birthday), int(crQueued));
        QVERIFY(pausedMeanwhile);
        QVERIFY(!desk.Project->Paused);
        const QList<TGreeting*> letters = desk.letters();
        QCOMPARE(letters.size(), 2);
        for (const TGreeting* letter : letters) {
            QCOMPARE(letter->Subject, subject);
            QCOMPARE(letter->Body, text);
            QCOMPARE(letter->HolidayId, 1);
            QCOMPARE(letter->Sender, "me@example.org"_ba);
            QCOMPARE(letter->OccurrenceDate, desk.Birthday->Date);
            QCOMPARE(letter->Status, qint32(gsQueued));
            QCOMPARE(letter->Held, 0);
            QVERIFY(!letter->Name.isEmpty());
            QVERIFY(letter->ID != 0);
        }
        // Letters follow the dialog's row order, so boris comes before Eva.
        QCOMPARE(letters.at(0)->PersonKey, "b2c3d4e5"_ba);
        QCOMPARE(letters.at(1)->PersonKey, "e5f6a7b8"_ba);
    }

    // A pause the project was already in stays; the dialog's own pause always ends.
    void pauseEndsWhateverHappens()
    {
        TDesk desk;
        // The runner throws. ChooseGreets still returns crFailed and ends the pause it started.
        SetModalRunner([](QDialog&) -> int { throw std::runtime_error("broken"); });
        QCOMPARE(ChooseGreets(nullptr, *desk.Project, desk.Birthday), int(crFailed));
        QVERIFY(!desk.Project->Paused);
        // A pause set before the call is left in place after a failure.
        desk.Project->SetPaused(true);
        QCOMPARE(ChooseGreets(nullptr, *desk.Project, desk.Birthday), int(crFailed));
        QVERIFY(desk.Project->Paused);
        QVERIFY(desk.letters().isEmpty());
        // A null occurrence also gives crFailed.
        QCOMPARE(ChooseGreets(nullptr, *desk.Project, nullptr), int(crFailed));
    }

    // The notice of a notification whose "Congratulate..." opened the dialog: it stays done when
    // letters went out or nobody is left, and comes back when nothing was sent.
    void noticeAfterTheOutcome_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("noticeBack");
        // Each row name starts with the numeric code of its result. The notice comes back only for
        // no texts, nobody ticked, cancelled and failed.
        QTest::newRow("1 queued") << int(crQueued) << false;
        QTest::newRow("4 partly queued") << int(crPartlyQueued) << false;
        QTest::newRow("5 no texts") << int(crNoTexts) << true;
        QTest::newRow("7 nobody") << int(crNobodyToCongratulate) << false;
        QTest::newRow("8 everybody done") << int(crEverybodyCongratulated) << false;
        QTest::newRow("0 nobody ticked") << int(crNothingChecked) << true;
        QTest::newRow("2 cancelled") << int(crCancelled) << true;
        QTest::newRow("-1 failed") << int(crFailed) << true;
    }

    void noticeAfterTheOutcome()
    {
        QFETCH(int, result);
        QFETCH(bool, noticeBack);
        QTemporaryDir profile;
        // Both XDG variables point into a temporary profile before InitializeOptions, so the main
        // window's settings and data live there. FinalizeOptions runs after the block, once the
        // window is gone.
        qputenv("XDG_DATA_HOME", profile.filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", profile.filePath(u"config"_s).toUtf8());
        InitializeOptions();
        {
            TProjectOptions options;
            options.StartTimer = false;
            TfrmMain window(options);
            TProject& project = *window.project();
            auto* participant = new THoliminder;
            participant->Name = "1";
            participant->Title = u"Birthday"_s;
            participant->Date = Clock::Today();
            participant->NotifyAt = Clock::Today();
            participant->Names = u"Anna"_s;
            project.Holiminders.Add(participant);
            int runs = 0;
            // Replaces the dialog with a lambda that counts its calls and returns the row's
            // result.
            window.SetCongratulationRunner([&runs, result](THoliminder&) {
                ++runs;
                return result;
            });
            // "Congratulate..." in the pop-up: the notice is cleared, the dialog waits for the timer.
            QVERIFY(project.HandleNotificationAction(participant->ID, naHolidayCongratulate));
            QCOMPARE(participant->NotifyAt, 0.0);
            QCOMPARE(runs, 0);
            QVERIFY(window.isDialogTimerActive());
            window.TimerDialogsStep();
            QCOMPARE(runs, 1);
            QCOMPARE(participant->NotifyAt, noticeBack ? Clock::Today() : 0.0);
            // A notice given back is due again at once.
            QCOMPARE(project.PlanTick(Clock::Now(), true).Holiminder == participant, noticeBack);
        }
        FinalizeOptions();
    }

    // The whole road from the pop-up: the real dialog opens, sends, and the balloon tells.
    void popupCongratulationQueuesAndTells()
    {
        QTemporaryDir profile;
        qputenv("XDG_DATA_HOME", profile.filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", profile.filePath(u"config"_s).toUtf8());
        InitializeOptions();
        SetOption(*Settings, SettingKeys::Sender, "me@example.org"_ba);
        {
            TProjectOptions options;
            options.StartTimer = false;
            TfrmMain window(options);
            TProject& project = *window.project();
            auto* person = new TIdentity;
            person->Name = "b2c3d4e5";
            person->DisplayName = u"boris"_s;
            person->Email = "boris@example.org";
            project.Persons.Add(person);
            THoliminder* birthday = nullptr;
            // The main window's project may already have an occurrence named "1". It is reused if
            // so, and created otherwise.
            for (int i = 0; i < project.Holiminders.Count(); ++i)
                if (project.Holiminders.Item(i)->Name == "1") birthday = project.Holiminders.Item(i);
            if (!birthday) {
                birthday = new THoliminder;
                birthday->Name = "1";
                birthday->Title = u"Birthday"_s;
                birthday->Date = Clock::Today();
                project.Holiminders.Add(birthday);
            }
            TOptionsList participants;
            SetOption(participants, "b2c3d4e5", "boris");
            birthday->Participants = participants.Text();
            birthday->NotifyAt = Clock::Today();
            SetModalRunner([](QDialog& dialog) {
                auto& greets = static_cast<TdlgChooseGreets&>(dialog);
                greets.memoMessageText->setPlainText(u"Happy birthday!"_s);
                greets.btnOK->click();
                return greets.result();
            });
            QVERIFY(project.HandleNotificationAction(birthday->ID, naHolidayCongratulate));
            window.TimerDialogsStep();
            QCOMPARE(project.Greetings.Count(), 1);
            QCOMPARE(project.Greetings.Item(0)->Body, u"Happy birthday!"_s);
            QCOMPARE(birthday->NotifyAt, 0.0);
            // Queued letters are reported in the tray balloon rather than in a dialog.
            QCOMPARE(window.trayIcon()->LastBalloon().Text, LoadMessage("msgGreetingsQueued"_ba));

            // Again: Boris's letter is still queued, so nobody is left and an information dialog says so.
            birthday->NotifyAt = Clock::Today();
            // Answers the coming information dialog with OK in advance, so no real message box
            // waits for input.
            QueueDialogAnswer("OK"_ba);
            QVERIFY(project.HandleNotificationAction(birthday->ID, naHolidayCongratulate));
            window.TimerDialogsStep();
            QCOMPARE(AnsweredDialogs().size(), 1);
            QCOMPARE(AnsweredDialogs().at(0).Text, LoadMessage("msgEverybodyCongrat"_ba));
            QCOMPARE(birthday->NotifyAt, 0.0);
        }
        FinalizeOptions();
    }
};

QTEST_MAIN(TestDlgChooseGreets)
#include "testDlgChooseGreets.moc"
