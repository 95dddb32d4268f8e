// The built-in message table: every key with its English text, how values are stored and
// decoded, key matching, and the lookup a language puts in front of the table.

#include "app/unitMessages.h"

#include "support/testSupport.h"

#include <QTest>

#include <iterator>

using namespace Qt::StringLiterals;

namespace {

// One expected table entry: the key as the table spells it and the English text LoadMessage
// returns for it.
struct TExpectedMessage {
    // Spelled exactly, since tableHoldsTheseKeysInOrder compares keys byte for byte, although
    // lookup itself ignores case.
    const char* Key;
    // A null-terminated UTF-16 literal with the C++ escapes already applied, so "\r\n", quotes and
    // placeholders such as %s or %1 compare as a caller receives them.
    const char16_t* Text;
};

// The table in its order, with the texts as shown (escapes already read).
const TExpectedMessage kTable[] = {
    {"msgInfoDialogCaption", u"Information"},
    {"msgWarningDialogCaption", u"Warning"},
    {"msgErrorDialogCaption", u"Error"},
    {"msgConfirmDialogCaption", u"Confirm"},
    {"Yes", u"Yes"},
    {"No", u"No"},
    {"OK", u"OK"},
    {"Cancel", u"Cancel"},
    {"dayMonday", u"Monday"},
    {"dayTuesday", u"Tuesday"},
    {"dayWednesday", u"Wednesday"},
    {"dayThursday", u"Thursday"},
    {"dayFriday", u"Friday"},
    {"daySaturday", u"Saturday"},
    {"daySunday", u"Sunday"},
    {"msgBeforeYesterday", u"The day before yesterday"},
    {"msgYesterday", u"Yesterday"},
    {"msgToday", u"Today"},
    {"msgTomorrow", u"Tomorrow"},
    {"msgAfterTomorrow", u"The day after tomorrow"},
    {"msgDay", u"day"},
    {"msgDays", u"days"},
    {"msgDaysIn", u"In"},
    {"msgDaysAgo", u"ago"},
    {"msgPerson", u"person"},
    {"msgPersons", u"persons"},
    {"msgNoSMTPHostSpecified", u"SMTP host is not specified"},
    {"msgNoSMTPPortSpecified", u"SMTP port is not specified"},
    {"msgNoRecipientSpecified", u"Recipient e-mail is not specified"},
    {"msgNoSenderSpecified", u"Sender e-mail is not specified"},
    {"msgInvalidRecipient", u"Invalid recipient e-mail"},
    {"msgInvalidSender", u"Invalid sender e-mail"},
    {"msgDontForget", u"Don't forget to congratulate:"},
    {"msgProgramComponents", u"General program components"},
    {"msgNeedRestart", u"You need to restart Pelora in order to install this update"},
    {"msgRestart", u"Restart"},
    {"msgUpdateSuccessful", u"The program has been successfully updated"},
    {"msgAbout", u"About"},
    {"msgAboutVersion", u"Version: %s (Build %s)"},
    {"msgEmptyBugDescription", u"Please enter the message text"},
    {"msgHelpNotOpened",
     u"The help page could not be opened: no program for web pages was found. Open this address in your "
     u"browser:\r\n\r\n%1"},
    {"msgQuitWithoutTray",
     u"This desktop has no notification area for Pelora to wait in. Quit Pelora?\r\n\r\nWith \"No\" Pelora "
     u"keeps running, minimised to the task bar, and reminds you as usual."},
    {"msgNoUpdates", u"There are no updates available"},
    {"msgUpdateCheckFailed", u"The update check failed: %s"},
    {"msgTimeLimitReached", u"The time limit was reached"},
    {"capPrefGeneral", u"Configure the program's view and appearance."},
    {"capPrefInternet", u"Configure how Pelora connects to the Internet. These settings will be used by the \"Automatic Updates\" and \"Send Feedback\" features."},
    {"capPrefSounds", u"Specify the settings for the sound alerts. These settings will be used for all holidays reminders, and as the default settings for all new custom reminders."},
    {"capPrefEmail", u"Specify the e-mail server settings, you wish to use to send the letters of congratulation."},
    {"capPrefUpdates", u"Enable the \"Automatic Updates\" feature, to get the new updates as soon, as they are available."},
    {"capPrefSync", u"Keep your persons and reminders on a CardDAV and CalDAV server, the same on every computer and phone that uses it."},
    {"msgDlgIdentityGeneral", u"Specify general person information, then use the \"Holidays\" tab to select the holidays you wish to congratulate this person with."},
    {"msgDlgIdentityHolidays", u"Check all the holidays, you would like to congratulate this person with. Click the \"Date\" column to modify the dates for the private holidays."},
    {"msgEmptyUserName", u"Please specify the person name"},
    {"msgEmptyReminderText", u"Please specify the reminder text"},
    {"msgEmailOutsideCodePage", u"The e-mail address cannot be stored with these characters: %s\r\nPlease write the address without them."},
    {"msgGreetingSelection", u"Congratulations (%s)"},
    {"msgNobodyToCongrat", u"You select nobody to congratulate with this holiday"},
    {"msgEverybodyCongrat", u"You have already congratulated all the selected people"},
    {"msgNoTextSpecified", u"No congratulations were sent, because no greeting texts were specified"},
    {"msgPartiallyQueued", u"The messages has been queued. Some people wouldn`t be congratulated because no greeting texts were specified"},
    {"msgGreetingsQueued", u"The messages has been queued and will be send soon"},
    {"msgHintSendMail", u"Sending the letters of congratulation. Right-click this icon for additional options"},
    {"msgHintUpdateDownload", u"Downloading the updates. Right-click this icon for additional options"},
    {"msgHintUpdateInstall", u"Installing the updates"},
    {"msgHintFeedback", u"Sending feedback messages. Right-click this icon for additional options"},
    {"msgSMTPComplete", u"Message(s) has been sent"},
    {"mgsSMTPFailed", u"Failed to send some messages: \r\n\r\n%s\r\n\r\nClick here to check the settings"},
    {"msgFeedbackComplete", u"Thank you! Your message has been sent."},
    {"msgFeedbackFailed", u"Error sending the message. Click here to check the connection settings"},
    {"msgIdentitiesExists", u"Some people already exists. Do you wish to overwrite them?"},
    {"msgRemindersExists", u"Some reminders already exists. Do you wish to overwrite them?"},
    {"msgImportContactsTitle", u"Import Contacts"},
    {"msgImportFilter", u"Contact Files (*.csv;*.vcf)|*.csv;*.vcf|Comma Separated Values (*.csv)|*.csv|vCard Files (*.vcf)|*.vcf|All Files (*.*)|*.*"},
    {"msgContactsImported", u"Contacts imported from %s:\r\n%d added, %d updated, %d unchanged, %d skipped."},
    {"msgImportNotTaken", u"Values not taken: %d"},
    {"msgImportNotTakenValue", u"%s, %s \"%s\": %s"},
    {"msgImportMoreNotTaken", u"... and %d more (all of them are named in the log)."},
    {"msgImportDateUnknown", u"not a date in a form the program reads"},
    {"msgImportDateAmbiguous", u"day and month can be read either way round"},
    {"msgImportNoSuchDay", u"there is no such day"},
    {"msgImportNoYear", u"an anniversary without a year cannot be kept"},
    {"msgImportSexUnknown", u"not a sex the program knows"},
    {"msgImportEmailOutsideCodePage", u"the address holds characters it cannot be stored with"},
    {"msgImportNoColumn", u"no column for it in the header line"},
    {"msgBackupTitle", u"Backup Data"},
    {"msgRestoreTitle", u"Restore Data"},
    {"msgBackupFilter", u"Pelora Backups (*.pbk)|*.pbk|All Files (*.*)|*.*"},
    {"msgImportCalendarTitle", u"Import Calendar"},
    {"msgExportCalendarTitle", u"Export Calendar"},
    {"msgCalendarFilter", u"iCalendar Files (*.ics)|*.ics|All Files (*.*)|*.*"},
    {"msgNotCalendarFile", u"%s is not an iCalendar file."},
    {"msgCalendarImported", u"Reminders imported from %s:\r\n%d added, %d updated, %d unchanged, %d skipped."},
    {"msgEventsSkippedBecause", u"%d skipped: %s"},
    {"msgEventSkipUnreadable", u"the event holds values the program cannot read"},
    {"msgEventSkipNoStart", u"the event has no start"},
    {"msgEventSkipCancelled", u"the event is cancelled"},
    {"msgEventSkipUnknownZone", u"the event's time zone is unknown"},
    {"msgEventSkipAllDay", u"an all-day event without an alarm has no time to remind at"},
    {"msgEventSkipInterval", u"it repeats at longer intervals (every second day, week, ...)"},
    {"msgEventSkipCountOrUntil", u"its repetition ends after some times or on a date"},
    {"msgEventSkipSeveralDays", u"it repeats on several days of the month or year, or on a weekday of the month"},
    {"msgEventSkipExceptions", u"some of its dates are left out, added or changed"},
    {"msgEventSkipDayNotInEveryMonth", u"it falls on a day some months or years lack"},
    {"msgEventSkipOtherRule", u"its repetition is one a reminder cannot hold"},
    {"msgEventSkipPeloraDates", u"a birthday or holiday Pelora shows from its own lists"},
    {"msgEventSkipInThePast", u"a one-time event in the past"},
    {"msgCalendarExported", u"The calendar was written to %s:\r\n%d reminders, %d birthdays, %d private holidays, %d holidays."},
    {"msgCalendarExportFailed", u"The calendar could not be written to %s: %s"},
    {"msgCalendarBirthday", u"Birthday: %1"},
    {"msgCalendarBornIn", u"Born in %1"},
    {"msgCalendarPrivateHoliday", u"%2: %1"},
    {"msgReminderDisabled", u"This reminder is disabled"},
    {"msgRemindOnce", u"Remind once"},
    {"msgRemindDaily", u"Remind every day"},
    {"msgRemindDaysOfWeek", u"Remind in the following days: %s"},
    {"msgRemindMonthly", u"Remind once a month"},
    {"msgRemindYear", u"Remind once a year"},
    {"msgAttention", u"Attention"},
    {"msgDisableNotifics", u"No new reminders will appear until you close the dialog"},
    {"msgNothingCelebrarte", u"<No holidays today>"},
    {"msgTodayCelebrate", u"Today's holidays:"},
    {"msgHolidayPrivate", u"Private holiday"},
    {"msgHolidayState", u"State holiday"},
    {"msgHolidayProfession", u"Professional holiday"},
    {"msgHolidayInFrance", u"Celebrating in France"},
    {"msgHolidayInGermany", u"Celebrating in Germany"},
    {"msgHolidayInItaly", u"Celebrating in Italy"},
    {"msgHolidayInRussia", u"Celebrating in Russia"},
    {"msgHolidayInUkraine", u"Celebrating in Ukraine"},
    {"msgHolidayInUSA", u"Celebrating in the USA"},
    {"msgHolidayInUK", u"Celebrating in the United Kingdom"},
    {"msgPlaySound", u"Play the sound"},
    {"msgPlaySoundInfinite", u"Repeat infinite times"},
    {"msgSilentMode", u"Silent mode"},
    {"msgLaunchApp", u"Launch an application"},
    {"msgSendEmail", u"Send an e-mail message"},
    {"msgUnknown", u"Unknown"},
    {"msgWomen", u"Women"},
    {"msgMen", u"Men"},
    {"msgNoEmailSpecified", u"E-mail is not specified. No messages will be sent."},
    {"msgGreetingSent", u"The letter of congratulation has already been sent."},
    {"msgGreetingSending", u"The letter of congratulation has already been queued."},
    {"msgUncheckIdentity", u"Uncheck this checkbox, if you don't wish to send the message to the selected person at this time."},
    {"msgDeleteIdentity", u"Are you sure you wish to delete this person?"},
    {"msgDeleteIdentities", u"Are you sure you wish to delete the selected contacts?"},
    {"msgDeleteReminder", u"Are you sure you wish to delete this reminder?"},
    {"msgReminder", u"Reminder"},
    {"msgHoliday", u"Holiday reminder"},
    {"msgWhileAway", u"While you were away"},
    {"msgActionMenu", u"1|36|Remind later..."},
    {"msgActionComplete", u"2|34|OK"},
    {"msgActionEdit", u"3|35|Edit..."},
    {"msgActionDisable", u"4|24|Disable"},
    {"msgActionDelete", u"5|6|Remove..."},
    {"msgActionHelp", u"6|26|Help..."},
    {"msgActionHolComplete", u"7|34|OK"},
    {"msgActionHolCongrat", u"8|18|Congratulate..."},
    {"msgActionHolHelp", u"9|31|Help..."},
    {"msgNotSet", u"Click to modify"},
    {"msgCannotOpenFile", u"Cannot open a file (%s)"},
    {"msgSoundFilter", u"Sounds (*.wav);;All Files (*)"},
    {"msgSoundFileTitle", u"Sound file"},
    {"msgSoundFileFilter", u"Sounds (*.wav)|*.wav|All Files (*.*)|*.*"},
    {"msgLaunchAppTitle", u"Launch application"},
    {"msgAllFilesFilter", u"All Files (*.*)|*.*"},
    {"msgDamagedFileTitle", u"Damaged data file"},
    {"msgDamagedFileRecovered",
     u"%1 was damaged. %2 records could be read and were kept; the damaged file is kept as %3"},
    {"msgDamagedFileNotCopied",
     u"%1 was damaged. %2 records could be read and were kept; the damaged file could not be copied aside, so "
     u"Pelora does not write it until the next start"},
    {"msgUnreadableFile",
     u"%1 cannot be read: %2 Pelora does not write it in this run; give the file back to your user (or "
     u"repair it) and start Pelora again"},
    {"msgFileNotWrittenThisRun",
     u"%1 is not written in this run (it could not be read, or its damaged or backup copy could not be "
     u"kept aside)"},
    {"msgChangesNotSavedTitle", u"Changes not saved"},
    {"msgChangesNotSaved", u"Your changes could not be saved: %1 Pelora tries again with the next change and at exit."},
    {"msgChangesSavedAgain", u"Your changes are saved again."},
    {"msgUnsavedChangesExit", u"Some changes could not be saved: %1\r\n\r\nQuit anyway and lose them?"},
    {"msgDataFolderInUse",
     u"Pelora is already running on the data folder %1, in another session or from another login. Only one "
     u"Pelora may use a data folder at a time; close the other one first."},
    {"msgDataFolderLockFailed",
     u"Pelora cannot lock its data folder %1 (%2), so it cannot make sure that no other Pelora uses the same "
     u"data. Check that the folder exists and that you may write into it."},
    {"msgSMTPTestSubject", u"Pelora test message"},
    {"msgSMTPTestText", u"This is a test message from Pelora. Your e-mail settings work."},
    {"msgSMTPTestSending", u"Sending a test message to the reply address..."},
    {"msgSMTPTestSucceeded", u"The test message has been sent. The server answered:"},
    {"msgSMTPTestFailed", u"The test message could not be sent:"},
    {"msgPasswordInKeyring", u"The password is stored in the desktop's keyring"},
    {"msgPasswordInConfig", u"The password is stored in config.dat"},
    {"msgDateNotSet", u"No date (type it like %s)"},
    {"msgPickDate", u"Choose the date in the calendar"},
    {"msgInvalidDate", u"\"%s\" is not a date. Type the whole date, like %s, or choose it in the calendar."},
    {"msgInvalidDayMonth", u"\"%s\" is not a day of the year. Type the day and month, like %s, or choose the day in the calendar."},
    {"msgEmptyReminderDate", u"Please specify the date of the reminder, like %s"},
    {"msgStatusListed", u"%s of %s listed"},
    {"msgStatusNextReminder", u"Next reminder: %s, %s"},
    {"msgSyncBadAddress", u"%s is not the address of a sync server. Type an address that begins with https:// (or http://)."},
    {"msgSyncPlainRefused", u"Pelora sends your password to %s only over an encrypted connection. Use the server's https:// address, or allow unencrypted connections for this server."},
    {"msgSyncCertificateRefused", u"The sync server %s was refused: its certificate is not trusted (%s). Its SHA-256 fingerprint is %s. Trust this certificate only if you know it is your server's own."},
    {"msgSyncUnreachable", u"The sync server %s cannot be reached: %s. Nothing was changed; Pelora tries again later."},
    {"msgSyncWrongPassword", u"The sync server %s did not accept the user name %s with this password. Check both and try again."},
    {"msgSyncServerBusy", u"The sync server %s cannot answer now (%s). Nothing was changed; Pelora tries again later."},
    {"msgSyncServerRefused", u"The sync server %s refused the request: %s"},
    {"msgSyncBadAnswer", u"The sync server %s gave an answer Pelora cannot read (%s)."},
    {"msgSyncNoService", u"No address book or calendar service was found at %s. Check the address; some providers give a longer one for their CardDAV and CalDAV service."},
    {"msgSyncNoAddressBookHome", u"The sync server %s keeps no address books for this account (%s), so Pelora cannot make one there."},
    {"msgSyncNoCalendarHome", u"The sync server %s keeps no calendars for this account (%s), so Pelora cannot make one there."},
    {"msgSyncTesting", u"Asking the server for your address books and calendars..."},
    {"msgSyncTestSucceeded", u"The server accepted the account. Choose the address book and the calendar Pelora keeps in step with, then click OK."},
    {"msgSyncMakeCollection", u"Make a new one named \"%s\""},
    {"msgSyncMaking", u"Making the new address book and calendar on the server..."},
    {"msgSyncTestFirst", u"Click \"Test connection\" first: the sync account is stored only once the server has accepted it. Cancel leaves the sync as it was."},
    {"msgSyncFingerprint", u"SHA-256 fingerprint of the certificate: %s"},
    {"msgSyncRemoved", u"The sync account is removed when you click OK. The address book and calendar stay on the server."},
    {"msgSyncStateUnreadable", u"%s is not a sync state the program can read (%s); the sync does not run until it is removed or restored."},
    {"msgSyncWaiting", u"Sync: waiting for the first sync"},
    {"msgSyncRunning", u"Syncing..."},
    {"msgSyncLast", u"Last sync: %s"},
    {"msgSyncFailed", u"Sync failed: %s"},
    {"msgSyncNeedsConfirmation", u"Sync stopped: it would remove %s records. Choose \"Sync Now and Allow Removals\" in the tray menu to let it go on."},
    {"msgSyncNoAccount", u"No sync account is set up."},
    {"msgHintSync", u"Syncing with the server"},
};

} // namespace

// Tests of the built-in message table and of LoadMessage, which asks an installed lookup first and
// falls back to the table. The lookup set by SetMessageLookup stays in place between calls, so
// cleanup() removes it after each slot.
class TestMessages : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function, also after one that stopped at a failed check.
    void cleanup();
    void everyKeyResolves_data();
    void everyKeyResolves();
    void tableHoldsTheseKeysInOrder();
    void storedFormIsPrintableLines();
    void keysIgnoreCase_data();
    void keysIgnoreCase();
    void unknownKeysAreEmpty_data();
    void unknownKeysAreEmpty();
    void decodeValue_data();
    void decodeValue();
    void lookupAnswersFirst();
    void emptyLookupAnswerFallsBack();
    void removingTheLookupRestoresEnglish();
};

void TestMessages::cleanup()
{
    // An empty function object removes the lookup, as removingTheLookupRestoresEnglish shows, so
    // the next slot starts from the English table alone.
    SetMessageLookup({});
}

// Each row is tagged with its key, so a failure report names the message whose text differs.
void TestMessages::everyKeyResolves_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("text");
    for (const TExpectedMessage& entry : kTable)
        QTest::newRow(entry.Key) << QByteArray(entry.Key) << QStringView(entry.Text).toString();
}

// Both paths are checked: BuiltInMessage reads only the table, and LoadMessage, with no lookup
// installed after cleanup, must fall through to the same text.
void TestMessages::everyKeyResolves()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, text);
    QCOMPARE(BuiltInMessage(key), text);
    QCOMPARE(LoadMessage(key), text);
}

// Adding, removing, renaming or moving a key in the table makes this fail until kTable is changed
// the same way.
void TestMessages::tableHoldsTheseKeysInOrder()
{
    QList<QByteArray> expected;
    for (const TExpectedMessage& entry : kTable)
        expected.append(QByteArray(entry.Key));
    // BuiltInMessageKeys lists the keys in the order they are stored, which is compared entry by
    // entry with kTable.
    QCOMPARE(BuiltInMessageKeys(), expected);
    QCOMPARE(BuiltInMessageKeys().size(), qsizetype(std::size(kTable)));
}

// BuiltInMessagesText is the stored form of the table: one "key=value" line per entry, with blank
// lines and "//" comment lines between them.
void TestMessages::storedFormIsPrintableLines()
{
    const QByteArray text = BuiltInMessagesText();
    QVERIFY(!text.isEmpty());
    int entries = 0;
    // Lines are split on LF alone; a CR left at a line end would fail the printable check below,
    // so the stored text uses bare LF line ends.
    for (const QByteArray& line : text.split('\n')) {
        // Blank lines separate groups and are neither entries nor errors.
        if (line.isEmpty())
            continue;
        // Comments must never be taken for entries.
        if (line.startsWith("//")) {
            // A comment holding '=' could be read as a key before it, so comments may not contain
            // the sign at all.
            QVERIFY2(!line.contains('='), line.constData());
            continue;
        }
        // indexOf returns -1 when '=' is missing and 0 when the key before it is empty, so "> 0"
        // rejects both.
        QVERIFY2(line.indexOf('=') > 0, line.constData());
        // Only printable ASCII from 0x20 to 0x7E is allowed, so line breaks, tabs and non-ASCII
        // letters in values must be stored percent-encoded, as decodeValue shows.
        for (const char c : line)
            QVERIFY2(c >= 0x20 && c < 0x7F, line.constData());
        ++entries;
    }
    // The number of entry lines must equal kTable's size, so every key has exactly one stored
    // line.
    QCOMPARE(entries, int(std::size(kTable)));
}

void TestMessages::keysIgnoreCase_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("text");
    // The whole key matches in any case, while the text keeps the table's case: "ok" gives "OK".
    QTest::newRow("lower") << "msgtoday"_ba << u"Today"_s;
    QTest::newRow("upper") << "MSGTODAY"_ba << u"Today"_s;
    QTest::newRow("button") << "ok"_ba << u"OK"_s;
    // This spelling differs from the table's only in its first letter.
    QTest::newRow("mixed") << "MsgRemindDaysOfWeek"_ba << u"Remind in the following days: %s"_s;
}

// Only LoadMessage is asked here, so case-blind matching is required of it; BuiltInMessage is not
// tested with these keys.
void TestMessages::keysIgnoreCase()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, text);
    QCOMPARE(LoadMessage(key), text);
}

void TestMessages::unknownKeysAreEmpty_data()
{
    QTest::addColumn<QByteArray>("key");
    // Each row must match no entry: an unknown key, an empty key, a comment line of the stored
    // text, a whole "key=value" line, a value used as a key, and the start of existing keys.
    QTest::newRow("unknown") << "msgNoSuchMessage"_ba;
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("comment text") << "// Days of the week"_ba;
    QTest::newRow("key with separator") << "msgToday=Today"_ba;
    QTest::newRow("value as key") << "Today"_ba;
    // "msgTo" is a proper prefix of msgToday and msgTomorrow, so keys must match in full.
    QTest::newRow("prefix of a key") << "msgTo"_ba;
}

void TestMessages::unknownKeysAreEmpty()
{
    QFETCH(QByteArray, key);
    // Both return an empty string for a key they cannot match rather than raising.
    QVERIFY(LoadMessage(key).isEmpty());
    QVERIFY(BuiltInMessage(key).isEmpty());
}

// Stored values use percent escapes: "%XX" with two upper-case hex digits becomes that byte, and
// the resulting bytes are then read as text.
void TestMessages::decodeValue_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");
    // A value with no '%' comes back unchanged.
    QTest::newRow("plain") << "Today"_ba << u"Today"_s;
    // "%25" is the escaped '%', so placeholders such as %s are stored as "%25s".
    QTest::newRow("percent") << "%25s of %25s"_ba << u"%s of %s"_s;
    QTest::newRow("line break") << "a%0D%0Ab"_ba << u"a\r\nb"_s;
    // A '%' not followed by two hex digits is kept as it is.
    QTest::newRow("bare percent stays") << "file (%s)"_ba << u"file (%s)"_s;
    // Lower-case hex is not decoded, so "%4a" stays four characters.
    QTest::newRow("lower-case hex stays") << "%4a"_ba << u"%4a"_s;
    // Decoded bytes that are valid UTF-8 are read as UTF-8: C3 BC and C3 9F each give one
    // character.
    QTest::newRow("utf-8") << "Gr%C3%BC%C3%9Fe"_ba << u"Grüße"_s;
    // Two-byte sequences outside Latin-1 decode the same way, one character per pair.
    QTest::newRow("cyrillic") << "%D0%94%D0%B0"_ba << u"Да"_s;
    // Not UTF-8: the code page (1252 here) reads the bytes.
    QTest::newRow("code page fallback") << "M%FCller"_ba << u"Müller"_s;
    // An empty stored value decodes to a null QString.
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestMessages::decodeValue()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    // Selects code page 1252 for this slot, so the fallback row, where the lone byte FC is not
    // valid UTF-8, reads the same whatever the system's setting.
    TestSupport::CodePageScope codePage(1252);
    QCOMPARE(DecodeMessageValue(stored), text);
}

// An installed lookup is asked first and its non-empty answer is returned, even for a key the
// table lacks.
void TestMessages::lookupAnswersFirst()
{
    QList<QByteArray> asked;
    // asked is captured by reference and ends with this slot; cleanup() removes the lookup before
    // any later call could reach it.
    SetMessageLookup([&asked](const QByteArray& key) {
        asked.append(key);
        if (key == "msgToday")
            return u"Heute"_s;
        if (key == "msgOnlyTranslated")
            return u"Nur hier"_s;
        // An empty QString is how the lookup says it has no text for a key.
        return QString();
    });
    QCOMPARE(LoadMessage("msgToday"_ba), u"Heute"_s);
    QCOMPARE(LoadMessage("msgOnlyTranslated"_ba), u"Nur hier"_s);
    // Each LoadMessage asks the lookup exactly once, with the key as passed, in call order.
    QCOMPARE(asked, QList<QByteArray>({"msgToday"_ba, "msgOnlyTranslated"_ba}));
    // The table itself stays English.
    QCOMPARE(BuiltInMessage("msgToday"_ba), u"Today"_s);
}

void TestMessages::emptyLookupAnswerFallsBack()
{
    // A lookup that always answers empty changes nothing: table keys fall back to English.
    SetMessageLookup([](const QByteArray&) { return QString(); });
    QCOMPARE(LoadMessage("msgTomorrow"_ba), u"Tomorrow"_s);
    QCOMPARE(LoadMessage("Cancel"_ba), u"Cancel"_s);
    // A key known to neither the lookup nor the table stays empty even though the lookup was
    // asked.
    QVERIFY(LoadMessage("msgNoSuchMessage"_ba).isEmpty());
}

void TestMessages::removingTheLookupRestoresEnglish()
{
    // While installed, a non-empty answer overrides every key, including ones the table holds.
    SetMessageLookup([](const QByteArray&) { return u"translated"_s; });
    QCOMPARE(LoadMessage("msgToday"_ba), u"translated"_s);
    // Passing {} removes the lookup, the same call cleanup() makes.
    SetMessageLookup({});
    QCOMPARE(LoadMessage("msgToday"_ba), u"Today"_s);
}

QTEST_GUILESS_MAIN(TestMessages)
#include "testMessages.moc"
