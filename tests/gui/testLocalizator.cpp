// Translating windows: a window's texts recorded and translated property by property, and back
// to English; texts set at run time and item lists of another length left alone; the main
// window's "Language" submenu switching every window, the pop-up's menu and Qt's own texts at
// once and storing the choice; the language chosen at the first start; Russian leaving no English.
//
// With PELORA_SCREENSHOTS=FOLDER the main window is also saved there as pictures, in German and
// Russian, with its "Options" menu open.

#include "ui/unitLocalizator.h"

#include "app/unitLanguageFile.h"
#include "app/unitLanguageTexts.h"
#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "infra/unitCrypt.h"
#include "infra/unitFileUtils.h"
#include "support/testSupport.h"
#include "ui/unitMain.h"
#include "ui/unitRecordTable.h"
#include "ui/unitSkins.h"
#include "ui/unitTrayIcon.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A window of every kind of component the translator knows.
class TdlgSample : public QDialog {
public:
    // Every child is made and named before TranslateWindow runs, so that call can record each
    // component's English and show the language in force. The label and the button box are left
    // without names to test how unnamed components are handled.
    TdlgSample()
    {
        // This object name is the section under which the window's texts are recorded in
        // BuiltInTexts and looked up in a language file, as "[dlgSample]" in kSampleGerman.
        setObjectName(u"dlgSample"_s);
        setWindowTitle(u"Sample"_s);
        auto* tabs = new QTabWidget(this);
        auto* page = new QWidget;
        // A tab's text and tooltip are keyed through the page's name, as "tsGeneral.Caption" and
        // "tsGeneral.Hint".
        page->setObjectName(u"tsGeneral"_s);
        tabs->addTab(page, u"General"_s);
        tabs->setTabToolTip(0, u"General settings"_s);
        lblName = new QLabel(u"Name:"_s, page);
        lblName->setObjectName(u"lblName"_s);
        lblStatus = new QLabel(u"Ready"_s, page);
        lblStatus->setObjectName(u"lblStatus"_s);
        edName = new QLineEdit(page);
        edName->setObjectName(u"edName"_s);
        edName->setPlaceholderText(u"Your name"_s);
        cbKind = new QComboBox(page);
        cbKind->setObjectName(u"cbKind"_s);
        // Five items, while the sample language gives four lines for this list, so the test can
        // check that a list of another length stays as it is.
        cbKind->addItems({u"One"_s, u"Two"_s, u"Three"_s, u"Four"_s, u"Five"_s});
        cbPeriod = new QComboBox(page);
        cbPeriod->setObjectName(u"cbPeriod"_s);
        cbPeriod->addItems({u"Day"_s, u"Week"_s, u"Month"_s});
        btnBrowse = new QPushButton(u"Browse..."_s, page);
        btnBrowse->setObjectName(u"btnBrowse"_s);
        btnBrowse->setToolTip(u"Choose a file"_s);
        gbOptions = new QGroupBox(u"Options"_s, page);
        gbOptions->setObjectName(u"gbOptions"_s);
        sePause = new QSpinBox(page);
        sePause->setObjectName(u"sePause"_s);
        // The suffix is a translated property of its own, keyed "sePause.Suffix".
        sePause->setSuffix(u" min"_s);
        actSave = new QAction(u"Save"_s, this);
        actSave->setObjectName(u"actSave"_s);
        actSave->setToolTip(u"Save the record"_s);
        // The model has no rows and two columns. Its header captions and the tooltip of column 1
        // are recorded under the single key "vtEvents" as caption and tooltip lines per column.
        // Column 0 has no tooltip, so that line is empty.
        auto* model = new QStandardItemModel(0, 2, this);
        model->setHorizontalHeaderLabels({u"Name"_s, u"Date"_s});
        model->setHeaderData(1, Qt::Horizontal, u"Day of the event"_s, Qt::ToolTipRole);
        vtEvents = new QTreeView(page);
        vtEvents->setObjectName(u"vtEvents"_s);
        vtEvents->setModel(model);
        // The test expects TranslateWindow to name this label from its text, as "lbl_SoundFile",
        // which is the key the sample language uses.
        lblSound = new QLabel(u"Sound file:"_s, page); // no name of its own
        // The OK button is made by Qt and is expected to keep an empty object name.
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok, page);
        TranslateWindow(this);
    }

    // Public members give the tests direct access to each translated component.
    QLabel* lblName;
    QLabel* lblStatus;
    QLineEdit* edName;
    QComboBox* cbKind;
    QComboBox* cbPeriod;
    QPushButton* btnBrowse;
    QGroupBox* gbOptions;
    QSpinBox* sePause;
    QAction* actSave;
    QTreeView* vtEvents;
    QLabel* lblSound;
    QDialogButtonBox* buttons;

    // Reads the first QTabWidget found, which in this window is the only one, at tab 0.
    QString tabText() const { return findChild<QTabWidget*>()->tabText(0); }
    QString tabHint() const { return findChild<QTabWidget*>()->tabToolTip(0); }
    // Reads the header straight from the view's model, for the display role unless another role is
    // asked for.
    QString column(int section, int role = Qt::DisplayRole) const
    {
        return vtEvents->model()->headerData(section, Qt::Horizontal, role).toString();
    }
};

// The readable form of a language. "[General]" holds messages read with LoadMessage; "[dlgSample]"
// holds "name.Property" keys. Each "\\n" becomes a backslash and "n" in the text, which separates
// list lines. It is enciphered into German.lng by sampleLanguage.
const QByteArray kSampleGerman = "[General]\n"
                                 "msgToday=Heute\n"
                                 "[dlgSample]\n"
                                 "Caption=Beispiel\n"
                                 "tsGeneral.Caption=Allgemein\n"
                                 "tsGeneral.Hint=Allgemeine Einstellungen\n"
                                 "lblName.Caption=Name:\n"
                                 "lblStatus.Caption=Bereit\n"
                                 "edName.TextHint=Ihr Name\n"
                                 "cbKind.Items=Eins\\nZwei\\nDrei\\nVier\n"
                                 "cbPeriod.Items=Tag\\nWoche\\nMonat\n"
                                 "btnBrowse.Caption=Durchsuchen...\n"
                                 "btnBrowse.Hint=Datei auswählen\n"
                                 "gbOptions.Caption=Optionen\n"
                                 "sePause.Suffix= Min.\n"
                                 "actSave.Caption=Speichern\n"
                                 "actSave.Hint=Eintrag speichern\n"
                                 "vtEvents=Name\\n\\nDatum\\nTag des Ereignisses\n"
                                 "lbl_SoundFile.Caption=Tondatei:\n"_ba;

// Every text a user can see on the window and the menus it owns.
QStringList visibleTexts(QWidget* window, const QList<QObject*>& extra)
{
    // Starts from every descendant of the window, then adds the extra roots and their descendants.
    // The extra roots are objects outside the window's tree, such as the tray menu.
    QList<QObject*> objects = window->findChildren<QObject*>();
    objects += extra;
    for (QObject* root : extra) objects += root->findChildren<QObject*>();
    // Actions shown in the window's menus but owned elsewhere count too.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Actions can appear in several widgets, so one may be listed more than once. Duplicates
        // do no harm, because callers only look for texts that should not be there.
        for (QAction* action : widget->actions()) objects += action;
    }
    QStringList texts;
    for (QObject* object : std::as_const(objects)) {
        // Qt names its internal helper objects with "qt_", and their texts are not the program's
        // to translate.
        if (object->objectName().startsWith(u"qt_"_s)) continue;
        // QAction is tested first because it is not a widget. A tree view counts only when its
        // header is shown, since hidden column captions are never seen.
        if (auto* action = qobject_cast<QAction*>(object)) {
            if (action->isSeparator()) continue;
            texts << action->text() << action->toolTip() << action->statusTip();
        } else if (auto* menu = qobject_cast<QMenu*>(object)) {
            texts << menu->title();
        } else if (auto* label = qobject_cast<QLabel*>(object)) {
            texts << label->text();
        } else if (auto* tabs = qobject_cast<QTabWidget*>(object)) {
            for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i) << tabs->tabToolTip(i);
        } else if (auto* combo = qobject_cast<QComboBox*>(object)) {
            for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        } else if (auto* view = qobject_cast<QTreeView*>(object); view && view->model() && !view->header()->isHidden()) {
            for (int i = 0; i < view->model()->columnCount(); ++i)
                texts << view->model()->headerData(i, Qt::Horizontal).toString()
                      << view->model()->headerData(i, Qt::Horizontal, Qt::ToolTipRole).toString();
        }
        // Every widget's tooltip is added whatever its kind, including widgets matched above.
        if (auto* widget = qobject_cast<QWidget*>(object)) texts << widget->toolTip();
    }
    // Unset tooltips and empty texts are dropped, so only real texts remain.
    texts.removeAll(QString());
    return texts;
}

// Searches the menu bar's descendants by object name and returns null when none matches.
QMenu* menuNamed(const TfrmMain& window, const QString& name)
{
    return window.menuBar()->findChild<QMenu*>(name);
}

// Emits the Options menu's aboutToShow, as opening it would, before reading the Language submenu.
// Each item comes back as its text with " *" added when it is checked, e.g. "German *".
QStringList languageItems(TfrmMain& window)
{
    emit menuNamed(window, u"mnOptions"_s)->aboutToShow();
    QStringList items;
    for (QAction* action : window.mnLanguage->actions()) items << action->text() + (action->isChecked() ? u" *"_s : QString());
    return items;
}

// Captions are compared exactly, "&" included. The first match is returned, or null when no item
// has that caption.
QAction* languageItem(TfrmMain& window, const QString& caption)
{
    emit menuNamed(window, u"mnOptions"_s)->aboutToShow();
    for (QAction* action : window.mnLanguage->actions()) {
        if (action->text() == caption) return action;
    }
    return nullptr;
}

// Returns the caption of the delay menu item with this name, or an empty string when no item has
// it.
QString delayCaption(const TfrmMain& window, const QByteArray& name)
{
    for (const TDelayMenuItem& item : window.delayMenu().Items) {
        if (item.Name == name) return item.Caption;
    }
    return {};
}

// The texts of window's visible controls that do not fit their place, each as "name: text".
QStringList clippedTexts(QWidget* window)
{
    QStringList found;
    const auto note = [&found](const QWidget* widget, const QString& text) {
        found.append(widget->objectName() + u": "_s + text);
    };
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        // Hidden labels, empty ones and labels that show a pixmap are skipped. A word-wrapped
        // label fits when the height it needs at its current width is no more than its height. Any
        // other label fits when its minimum width is no more than its width. For example, a label
        // 80 px wide whose text needs 95 px is reported.
        if (!label->isVisible() || label->text().isEmpty() || !label->pixmap().isNull()) continue;
        const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                            : label->minimumSizeHint().width() <= label->width();
        if (!fits) note(label, label->text());
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // Tool buttons are skipped. Other buttons are reported when their preferred width exceeds
        // the width they were given.
        if (!button->isVisible() || button->text().isEmpty() || qobject_cast<const QToolButton*>(button)) continue;
        if (button->sizeHint().width() > button->width()) note(button, button->text());
    }
    for (const QHeaderView* header : window->findChildren<QHeaderView*>()) {
        // Only horizontal headers with a model are measured.
        if (!header->isVisible() || header->orientation() != Qt::Horizontal || !header->model()) continue;
        for (int section = 0; section < header->count(); ++section) {
            const QString caption = header->model()->headerData(section, Qt::Horizontal).toString();
            // Hidden sections and blank captions have nothing to clip.
            if (header->isSectionHidden(section) || caption.trimmed().isEmpty()) continue;
            if (CaptionWidth(header, section) > header->sectionSize(section)) note(header, caption);
        }
    }
    return found;
}

} // namespace

// QtTest runs the private slots in order, and cleanup runs after each test function.
class TestLocalizator : public QObject {
    Q_OBJECT

private:
    // A fresh home for each test that calls startProfile. It is held by pointer so cleanup can
    // tell whether options were initialized and need finalizing.
    std::unique_ptr<QTemporaryDir> mProfile;
    // One folder for the whole run, holding the language file made by sampleLanguage.
    QTemporaryDir mFolder;

    // Points HOME and the XDG data and config folders into a new temporary folder. Options and
    // config.dat are then read and written there, apart from the user's real profile. The config
    // file is written only when text is given. InitializeOptions comes last so it sees the new
    // folders.
    void startProfile(const QByteArray& config = {})
    {
        mProfile = std::make_unique<QTemporaryDir>();
        QVERIFY(mProfile->isValid());
        qputenv("HOME", mProfile->path().toUtf8());
        qputenv("XDG_DATA_HOME", mProfile->filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", mProfile->filePath(u"config"_s).toUtf8());
        if (!config.isEmpty()) {
            QDir().mkpath(mProfile->filePath(u"data/quorel/Pelora"_s));
            TestSupport::writeFile(mProfile->filePath(u"data/quorel/Pelora/config.dat"_s), config);
        }
        InitializeOptions();
    }

    // Parses kSampleGerman and stops the whole run if it does not parse. It then enciphers the
    // result with the same fixed key set in initTestCase and writes German.lng, replacing any
    // earlier copy, and returns the path.
    QString sampleLanguage()
    {
        TMultiOptions texts;
        const QString error = ParseReadableLanguageText(kSampleGerman, texts);
        if (!error.isEmpty()) qFatal("%s", qPrintable(error));
        const QString path = mFolder.filePath(u"German.lng"_s);
        TestSupport::writeFile(path, EncipherLanguageText(texts, FixedCipherKey()));
        return path;
    }

    // Does nothing unless the screenshots variable names a folder. The window gets a fixed size so
    // pictures of different languages match. Each popup is waited on until exposed, grabbed, then
    // hidden before the next one is shown. Files are named main-, options- and remind-later-
    // followed by the language.
    void saveScreenshots(TfrmMain& window, const QString& language)
    {
        const QString folder = qEnvironmentVariable("PELORA_SCREENSHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        window.resize(900, 520);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.grab().save(folder + u"/main-"_s + language + u".png"_s);
        QMenu* options = menuNamed(window, u"mnOptions"_s);
        options->popup(window.mapToGlobal(QPoint(60, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(options));
        options->grab().save(folder + u"/options-"_s + language + u".png"_s);
        options->hide();
        window.pmDelay->popup(window.mapToGlobal(QPoint(60, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(window.pmDelay));
        window.pmDelay->grab().save(folder + u"/remind-later-"_s + language + u".png"_s);
        window.pmDelay->hide();
        window.hide();
    }

private slots:
    void initTestCase()
    {
        // Language files are enciphered with FixedCipherKey, so the localizer must use the same
        // key to read them.
        Localizator().Key = FixedCipherKey();
    }

    void cleanup()
    {
        // An empty path means English, so each test starts untranslated whatever the last one
        // switched to.
        Localizator().SwitchLanguage(QString());
        if (mProfile) {
            FinalizeOptions();
            mProfile.reset();
        }
    }

    // Checks that switching retranslates a window that is already open, that a window opened later
    // is translated, and that switching back restores the recorded English while keeping the
    // selections and texts set at run time.
    void windowTranslatedAndBack()
    {
        TdlgSample window;
        // The selections are set before the switch, so the test can check that retranslating the
        // items keeps them.
        window.cbKind->setCurrentIndex(3);
        window.cbPeriod->setCurrentIndex(2);
        // This text differs from the recorded "Ready". The test expects it to survive both
        // switches even though the language has a text for lblStatus.
        window.lblStatus->setText(u"Saved 3 records"_s); // a text of the running program
        // The recorded English is stored with list lines joined by "\r\n".
        const TOptionsList* recorded = Localizator().BuiltInTexts.FindSection("dlgSample");
        QVERIFY(recorded);
        QCOMPARE(GetOption(*recorded, "lblName.Caption"), "Name:"_ba);
        QCOMPARE(GetOption(*recorded, "cbKind.Items"), "One\r\nTwo\r\nThree\r\nFour\r\nFive"_ba);
        QCOMPARE(GetOption(*recorded, "vtEvents"), "Name\r\n\r\nDate\r\nDay of the event"_ba);
        QCOMPARE(GetOption(*recorded, "actSave.Hint"), "Save the record"_ba);

        // Switching to a file path retranslates every open window in place.
        Localizator().SwitchLanguage(sampleLanguage());
        QCOMPARE(window.windowTitle(), u"Beispiel"_s);
        QCOMPARE(window.tabText(), u"Allgemein"_s);
        QCOMPARE(window.tabHint(), u"Allgemeine Einstellungen"_s);
        QCOMPARE(window.edName->placeholderText(), u"Ihr Name"_s);
        QCOMPARE(window.btnBrowse->text(), u"Durchsuchen..."_s);
        QCOMPARE(window.btnBrowse->toolTip(), u"Datei auswählen"_s);
        QCOMPARE(window.gbOptions->title(), u"Optionen"_s);
        QCOMPARE(window.sePause->suffix(), u" Min."_s);
        QCOMPARE(window.actSave->text(), u"Speichern"_s);
        QCOMPARE(window.actSave->toolTip(), u"Eintrag speichern"_s);
        QCOMPARE(window.column(0), u"Name"_s);
        QCOMPARE(window.column(1), u"Datum"_s);
        QCOMPARE(window.column(1, Qt::ToolTipRole), u"Tag des Ereignisses"_s);
        QCOMPARE(window.cbPeriod->itemText(1), u"Woche"_s);
        QCOMPARE(window.cbPeriod->currentIndex(), 2);
        // Four lines for five items: the list stays as it is.
        QCOMPARE(window.cbKind->itemText(0), u"One"_s);
        // The untouched list also keeps its selection.
        QCOMPARE(window.cbKind->currentIndex(), 3);
        QCOMPARE(window.lblStatus->text(), u"Saved 3 records"_s);
        QCOMPARE(LoadMessage("msgToday"), u"Heute"_s);
        // Named after its text when recorded; Qt's own buttons are Qt's to translate.
        QCOMPARE(window.lblSound->objectName(), u"lbl_SoundFile"_s);
        QCOMPARE(window.lblSound->text(), u"Tondatei:"_s);
        QVERIFY(window.buttons->button(QDialogButtonBox::Ok)->objectName().isEmpty());

        // A window opened while the language is in force records English and shows German.
        TdlgSample second;
        // The second window shows German, yet its recorded English is still the original, not the
        // German it now shows.
        QCOMPARE(second.btnBrowse->text(), u"Durchsuchen..."_s);
        QCOMPARE(GetOption(*Localizator().BuiltInTexts.FindSection("dlgSample"), "btnBrowse.Caption"), "Browse..."_ba);

        // An empty path restores the recorded English in both windows.
        Localizator().SwitchLanguage(QString());
        for (TdlgSample* sample : {&window, &second}) {
            QCOMPARE(sample->windowTitle(), u"Sample"_s);
            QCOMPARE(sample->tabText(), u"General"_s);
            QCOMPARE(sample->edName->placeholderText(), u"Your name"_s);
            QCOMPARE(sample->btnBrowse->toolTip(), u"Choose a file"_s);
            QCOMPARE(sample->sePause->suffix(), u" min"_s);
            QCOMPARE(sample->actSave->text(), u"Save"_s);
            QCOMPARE(sample->column(1), u"Date"_s);
            QCOMPARE(sample->cbPeriod->itemText(1), u"Week"_s);
            QCOMPARE(sample->lblSound->text(), u"Sound file:"_s);
        }
        QCOMPARE(window.cbPeriod->currentIndex(), 2);
        QCOMPARE(window.lblStatus->text(), u"Saved 3 records"_s);
        QCOMPARE(LoadMessage("msgToday"), u"Today"_s);
    }

    // Checks that one menu choice translates menus, actions, lazily made pages, the tray menu, the
    // delay menu, messages and Qt's own buttons, and that it stores the choice.
    void languageMenuSwitchesAtOnce()
    {
        startProfile();
        TfrmMain window;
        // What the build ships, in alphabetical order after English.
        QCOMPARE(languageItems(window), (QStringList{u"English *"_s, u"French"_s, u"German"_s, u"Italian"_s,
                                                    u"Russian"_s, u"Ukrainian"_s}));
        QAction* german = languageItem(window, u"German"_s);
        QVERIFY(german);
        // Triggering the action is the same path as a user picking it from the menu.
        german->trigger();

        QCOMPARE(menuNamed(window, u"mnFile"_s)->title(), u"&Datei"_s);
        QCOMPARE(window.mnLanguage->title(), u"&Sprache"_s);
        QCOMPARE(window.actExit->text(), u"&Beenden"_s);
        QCOMPARE(window.actFeedback->toolTip(), u"Feedback senden..."_s);
        QCOMPARE(window.actAddIdentity->toolTip(), u"Hinzufügen"_s);
        // A page first opened after the switch comes in the language chosen.
        QVERIFY(!window.cbHolidaysFilter);
        // The holidays page's filter is null until the page is first shown, so this checks a
        // control made after the switch.
        window.pcMain->setCurrentIndex(TfrmMain::kHolidaysPage);
        QCOMPARE(window.cbHolidaysFilter->itemText(0), u"Heute"_s);
        // The tray menu lives outside the window's tree and is still switched.
        QCOMPARE(window.trayIcon()->Menu()->actions().first()->text(), u"Pelora wiederherstellen"_s);
        QCOMPARE(delayCaption(window, "mnDelay10Min"), u"In 10 Minuten"_s);
        QCOMPARE(LoadMessage("msgToday"), u"Heute"_s);
        // Qt's own texts follow: a standard button made now.
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        // "&" is removed because where Qt puts the access key is not under test.
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&'), u"Abbrechen"_s);
        // Stored at once, without "&".
        QVERIFY(TestSupport::readFile(ConfigFile()).contains("Language=German\r\n"));
        // Exactly one item is checked after the switch.
        QCOMPARE(languageItems(window).filter(u"*"_s), QStringList{u"German *"_s});

        // languageItem would return null if no item matched. The test relies on "English" being
        // present, as the menu check above showed.
        languageItem(window, u"English"_s)->trigger();
        QCOMPARE(menuNamed(window, u"mnFile"_s)->title(), u"&File"_s);
        QCOMPARE(window.actExit->text(), u"E&xit"_s);
        QCOMPARE(window.actAddIdentity->toolTip(), u"Add"_s);
        QCOMPARE(delayCaption(window, "mnDelay10Min"), u"In 10 minutes"_s);
        // QTRY_COMPARE polls, processing events, until the text matches or the timeout ends. This
        // button already exists and has to change in place, unlike the German one, which was made
        // after the switch.
        QTRY_COMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&'), u"Cancel"_s);
        QVERIFY(TestSupport::readFile(ConfigFile()).contains("Language=English\r\n"));
        QCOMPARE(languageItems(window).first(), u"English *"_s);
    }

    void languageAtFirstStart_data()
    {
        // Each row gives the system's language, the stored config.dat, and the File menu title the
        // main window should show.
        QTest::addColumn<QString>("system");    // the system's language
        QTest::addColumn<QByteArray>("config"); // config.dat
        QTest::addColumn<QString>("fileMenu");
        QTest::newRow("system language with a file") << u"Russian"_s << QByteArray() << u"&Файл"_s;
        QTest::newRow("system language without a file") << u"Klingon"_s << QByteArray() << u"&File"_s;
        // A stored choice takes precedence over the system's language.
        QTest::newRow("the stored choice wins") << u"Russian"_s << "Language=Italian\r\n"_ba << u"&File"_s;
        QTest::newRow("English stored") << u"German"_s << "Language=English\r\n"_ba << u"&File"_s;
        QTest::newRow("Ukrainian stored") << u"German"_s << "Language=Ukrainian\r\n"_ba << u"&Файл"_s;
    }

    // The main window is built after LanguageName is set, since each row expects the language to
    // be chosen during construction. The stored option must equal the config's value. For
    // "Language=Italian\r\n", 18 bytes, mid(9, 7) skips "Language=" and drops "\r\n", giving
    // "Italian". With no config it must stay empty.
    void languageAtFirstStart()
    {
        QFETCH(QString, system);
        QFETCH(QByteArray, config);
        QFETCH(QString, fileMenu);
        startProfile(config);
        LanguageName = system;
        TfrmMain window;
        QCOMPARE(menuNamed(window, u"mnFile"_s)->title(), fileMenu);
        // Nothing is stored until the user chooses.
        QCOMPARE(GetOption(*Settings, "Language"), config.isEmpty() ? QByteArray() : config.mid(9, config.size() - 11));
    }

    void russianLeavesNoEnglish_data()
    {
        QTest::addColumn<QByteArray>("section");
        // One row per translated window, named by its section.
        for (const auto& [section, factory] : TranslatedWindowFactories()) QTest::newRow(section.constData()) << section;
    }

    void russianLeavesNoEnglish()
    {
        QFETCH(QByteArray, section);
        // The stored choice and the explicit switch both select the shipped Russian file before
        // the window is made.
        startProfile("Language=Russian\r\n"_ba);
        Localizator().SwitchLanguage(LanguageFilePath(LanguagesFolder(), u"Russian"_s));
        std::unique_ptr<QWidget> window;
        // Builds only the window whose section matches the row. If names repeated, the last match
        // would be kept.
        for (const auto& [name, factory] : TranslatedWindowFactories()) {
            if (name == section) window = factory();
        }
        QVERIFY(window);
        QList<QObject*> parts;
        auto* main = qobject_cast<TfrmMain*>(window.get());
        // The tray menu is passed as an extra root because it is not a descendant of the main
        // window.
        if (main) parts.append(main->trayIcon()->Menu());
        QStringList texts = visibleTexts(window.get(), parts);
        // visibleTexts reads only descendants, so the window's own title is added here.
        texts.append(window->windowTitle());
        // Names of the user's own choosing (skins) are no language.
        // Nor are the sound files' paths.
        if (auto* sounds = window->findChild<QComboBox*>(u"cbSoundFilename"_s)) {
            // The sound list items are file paths, not translated texts, so each is removed from
            // the list.
            for (int i = 0; i < sounds->count(); ++i) texts.removeAll(sounds->itemText(i));
        }
        if (auto* skins = window->findChild<QComboBox*>(u"cbSkinList"_s)) {
            for (int i = 0; i < skins->count(); ++i) texts.removeAll(skins->itemText(i));
        }
        // Two or more consecutive Latin letters count as English. The names in "kept" are removed
        // first, so they alone never fail. A lone letter such as "F" passes, while "OK" is
        // reported.
        static const QRegularExpression kept(u"Pelora|SSL/TLS"_s);
        static const QRegularExpression latin(u"[A-Za-z]{2,}"_s);
        QStringList english;
        // Each text is taken by value, so removing the kept names leaves the collected list
        // unchanged.
        for (QString text : std::as_const(texts)) {
            text.remove(kept);
            if (text.contains(latin)) english << text;
        }
        QVERIFY2(english.isEmpty(), qPrintable(english.join(u" | "_s)));
        if (main) {
            // The delay menu captions are checked against the same pattern on their own, without
            // removing the kept names.
            for (const TDelayMenuItem& item : main->delayMenu().Items)
                QVERIFY2(!item.Caption.contains(latin), qPrintable(item.Caption));
            saveScreenshots(*main, u"Russian"_s);
        }
    }

    void shippedLanguagesFitTheirTexts_data()
    {
        QTest::addColumn<QByteArray>("section");
        for (const auto& [section, factory] : TranslatedWindowFactories()) QTest::newRow(section.constData()) << section;
    }

    // Every shipped language, in every window: no caption, label or button text is cut off, and
    // no column caption is narrower than its text and the sort mark.
    void shippedLanguagesFitTheirTexts()
    {
        // One row per window. Each row opens that window in English and in every shipped language
        // and gathers all clipped texts before failing.
        QFETCH(QByteArray, section);
        startProfile();
        // Measured in the program's own look, style sheet and all.
        TSkinManager skins;
        // The default skin is applied first, so sizes are measured with the program's own style.
        skins.SetSkin(QString::fromUtf16(kDefaultSkinName));
        QStringList languages;
        FindFiles(LanguagesFolder() + u"*.lng"_s, languages, 0, true, false);
        // At least five language files must be found, so a missing languages folder cannot pass
        // silently.
        QVERIFY(languages.size() >= 5);
        languages.prepend(QString()); // English
        QStringList clipped;
        for (const QString& path : std::as_const(languages)) {
            // The switch comes before the window is made, so the window is built and laid out in
            // that language.
            Localizator().SwitchLanguage(path);
            const QString language = path.isEmpty() ? u"English"_s : LanguageOfFile(path);
            std::unique_ptr<QWidget> window;
            for (const auto& [name, factory] : TranslatedWindowFactories())
                if (name == section) window = factory();
            QVERIFY(window);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            // Each page of each tab control in turn, as the user would open it.
            QList<std::pair<QTabWidget*, int>> pages{{nullptr, 0}};
            for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
                for (int page = 0; page < tabs->count(); ++page) pages.append({tabs, page});
            for (const auto& [tabs, page] : std::as_const(pages)) {
                if (tabs) tabs->setCurrentIndex(page);
                // A short wait lets the new page's layout settle before it is measured.
                QTest::qWait(1);
                // Each fault is prefixed with the language and kept once, although it may be found
                // again on other pages.
                for (const QString& fault : clippedTexts(window.get()))
                    if (!clipped.contains(language + u": "_s + fault)) clipped.append(language + u": "_s + fault);
            }
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u"\n"_s)));
    }

    // In every shipped language each menu, each of their items and each page tab has an access
    // key, and no two of one menu (or of the menu bar and the tabs) share one.
    void accessKeysInEveryLanguage()
    {
        // Builds a fresh main window in English and in each shipped language, and collects every
        // missing or repeated access key before failing once.
        startProfile();
        QStringList languages;
        FindFiles(LanguagesFolder() + u"*.lng"_s, languages, 0, true, false);
        languages.prepend(QString()); // English
        QStringList faults;
        const auto key = [](const QString& text) {
            // "&&" is a literal ampersand, so it is replaced by two characters of the same length
            // before searching. Positions then still match the original text. For "Save && E&xit"
            // the '&' found is at 9, giving 'x'. No '&', or '&' as the last character, gives a
            // null QChar.
            const qsizetype at = QString(text).replace(u"&&"_s, u"__"_s).indexOf(u'&');
            return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
        };
        // A text with no key, or with a key already seen in the same group, is a fault. Keys are
        // compared in lower case.
        const auto check = [&](const QString& where, const QStringList& texts) {
            QSet<QChar> seen;
            for (const QString& text : texts) {
                const QChar letter = key(text);
                if (letter.isNull() || seen.contains(letter)) faults.append(where + u": "_s + text);
                seen.insert(letter);
            }
        };
        for (const QString& path : std::as_const(languages)) {
            Localizator().SwitchLanguage(path);
            const QString language = path.isEmpty() ? u"English"_s : LanguageOfFile(path);
            TfrmMain window;
            QStringList top;
            // Each top menu's items, separators left out, form one group. The top menu's own text
            // joins the menu bar group.
            for (QAction* item : window.menuBar()->actions()) {
                top.append(item->text());
                QStringList items;
                for (QAction* entry : item->menu()->actions())
                    if (!entry->isSeparator()) items.append(entry->text());
                check(language + u" "_s + item->text(), items);
            }
            // The page tabs' texts join the menu bar's in one check, so a tab and a top menu may
            // not share a key.
            for (int tab = 0; tab < window.pcMain->count(); ++tab) top.append(window.pcMain->tabText(tab));
            check(language + u" menu bar and tabs"_s, top);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }

    void germanScreenshots()
    {
        // Runs only when a screenshots folder is given. The German language comes from the stored
        // choice, read when the main window is built.
        if (qEnvironmentVariableIsEmpty("PELORA_SCREENSHOTS")) QSKIP("pictures only when asked for");
        startProfile("Language=German\r\n"_ba);
        TfrmMain window;
        saveScreenshots(window, u"German"_s);
    }
};

// QTEST_MAIN creates the application object the widgets need and runs the slots. The moc include
// is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestLocalizator)
#include "testLocalizator.moc"
