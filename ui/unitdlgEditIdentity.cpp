/*
 * Edits one person in a two-page dialog: general fields, plus a holiday list with ticks and
 * private dates. The holiday list is a THolidayChoiceModel bound to two working copies,
 * mPrivateDates and mHolidays. Fill loads those copies from the person, the list edits them, and
 * WriteTo copies them back. Filters hide rows without removing them. A delegate gives the date
 * column an in-place date field, and any open date edit is closed before filtering, writing or
 * accepting. RunIdentityEditor calls Fill, runs the dialog either modally or through an installed
 * hook, and calls WriteTo only on acceptance. EditIdentity edits a copy of an existing person, or
 * builds a new one and adds it.
 */
#include "ui/unitdlgEditIdentity.h"

#include "app/unitMessages.h"
#include "app/unitProject.h"
#include "infra/unitLog.h"
#include "infra/unitStrUtils.h"
#include "model/unitHoliday.h"
#include "model/unitIdentity.h"
#include "platform/platformCodePage.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitDateField.h"
#include "ui/unitDialogParts.h"
#include "ui/unitHolidayChoiceModel.h"
#include "ui/unitImages.h"
#include "ui/unitListConventions.h"
#include "ui/unitMain.h"
#include "ui/unitSkins.h"
#include "ui/unitLocalizator.h"

#include "ui_unitdlgEditIdentity.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

constexpr int kIconSide = 48;
constexpr int kRowPadding = 7;
constexpr int kNameColumnWidth = 344;
constexpr int kDateColumnWidth = 100;

// The filters' words as the calendar spells them; the boxes' captions may be translated.
const QList<QByteArray> kCountries = {{}, "France", "Germany", "Italy", "Russia", "Ukraine", "United Kingdom", "USA"};
// Entry 0 is empty and lines up with each box's first item. value() also gives an empty entry for
// -1 or for an index past the end.
const QList<QByteArray> kCategories = {{}, "Private", "State", "Professional", "Religion", "Other"};

// A function-local static holds one hook shared by every editor; it is empty until
// SetIdentityEditorHook sets it.
TIdentityEditorHook& editorHook()
{
    static TIdentityEditorHook hook;
    return hook;
}

// The in-place date field of a private holiday's "Date" cell.
class TInplaceDateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The list's rows take this column's height: room for the check boxes and the date field that
    // opens in a row, which the style's text height alone does not give.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The row height is at least the font height plus kRowPadding. For example, a 16-pixel
        // font gives rows of at least 23 pixels.
        size.setHeight(std::max(size.height(), option.fontMetrics.height() + kRowPadding));
        return size;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // A new field is made for every edit. mEditor keeps the latest one, and the QPointer
        // clears itself when that field is deleted.
        auto* editor = new TDateField(parent);
        editor->setObjectName(u"deInplace"_s);
        editor->setAccessibleName(u"Date of the holiday"_s);
        // Choosing a day in the calendar ends the edit, as Enter does.
        connect(editor, &TDateField::datePicked, editor, [this, editor] { finish(editor); });
        mEditor = editor;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // A cell whose edit data is not a date gives an invalid QDate, which leaves the field
        // empty.
        static_cast<TDateField*>(editor)->setDate(index.data(Qt::EditRole).toDate());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // An empty field or text that is no date keeps the day stored so far.
        const QDate date = static_cast<TDateField*>(editor)->date();
        // Typing an invalid day and leaving the field therefore keeps the previous date in the
        // model.
        if (date.isValid()) model->setData(index, date, Qt::EditRole);
    }

    // Ends an edit in progress, keeping the date chosen so far.
    void finishOpenEdit() const
    {
        // Does nothing when no field is open or the last field has already been destroyed.
        if (mEditor) finish(mEditor);
    }

    TDateField* openEditor() const { return mEditor; }

protected:
    // Enter on text that is no date says so and leaves the field open for a correction.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // The base delegate installs itself as an event filter on the editors it creates, which is
        // how key presses reach this method.
        auto* field = qobject_cast<TDateField*>(object);
        if (field && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !field->isValid()) {
                ShowErrorLogged(field->invalidMessage(), "OK"_ba);
                field->setFocus();
                field->selectAll();
                // Consuming Enter stops the base filter from committing and closing the field.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    void finish(QWidget* editor) const
    {
        // finish is called from const methods, but emitting a signal needs a non-const object.
        auto* self = const_cast<TInplaceDateDelegate*>(this);
        // Commits before closing, so the date reaches the model before the view destroys the
        // field.
        emit self->commitData(editor);
        emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

    // Mutable because createEditor, which sets it, is const.
    mutable QPointer<TDateField> mEditor;
};

} // namespace

namespace {
// The language template lists the editor's texts.
const bool registered = RegisterTranslatedWindow("dlgEditIdentity", [] {
    // Static, so the calendar whose reference the dialog and its model receive stays valid after
    // this lambda returns.
    static const THolidayList calendar;
    return std::make_unique<TdlgEditIdentity>(calendar, 0);
});
} // namespace

// The model is handed the working copies mPrivateDates and mHolidays; Fill later loads them and
// WriteTo reads them back.
TdlgEditIdentity::TdlgEditIdentity(const THolidayList& calendar, int countryIndex, QWidget* parent)
    : QDialog(parent), mUi(std::make_unique<Ui::TdlgEditIdentity>()),
      mModel(std::make_unique<THolidayChoiceModel>(calendar, mPrivateDates, mHolidays))
{
    // The layout comes from the Designer file; the closing buttons stand first there so that the
    // language template lists them first, as it always has.
    mUi->setupUi(this);
    // Removes the title bar's context-help button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    NameFieldsByLabels(this);
    // The widgets from mUi exist only after setupUi, so they are taken here, and everything below
    // relies on those members.
    takeWidgets();
    // Most contacts are grown-ups: an empty birthday's calendar opens a generation back.
    deBirthday->setCalendarStart(DateTime::ToQDate(Clock::Today()).addYears(-30));
    setUpHolidayList();
    connectFields();
    TranslateWindow(this);

    // The main window's row colours, when it is there to give them.
    if (auto* main = qobject_cast<TfrmMain*>(parent ? parent->window() : nullptr); main && main->skinManager()) {
        const TRowColours colours = main->skinManager()->RowColours();
        QPalette palette = vtHolidays->palette();
        palette.setColor(QPalette::Base, colours.Even);
        palette.setColor(QPalette::AlternateBase, colours.Odd);
        vtHolidays->setPalette(palette);
    }

    // An index outside the box's range, such as -1 or 99, falls back to item 0.
    cbCountries->setCurrentIndex(countryIndex >= 0 && countryIndex < cbCountries->count() ? countryIndex : 0);
    // Called directly because setCurrentIndex emits no signal when the index does not change, as
    // when it stays 0.
    ApplyFilter();
    pcMain->setCurrentWidget(tsGeneral);
    // Called directly for the same reason: setCurrentWidget emits currentChanged only when the
    // page actually changes.
    pageChanged();
}

TdlgEditIdentity::~TdlgEditIdentity()
{
    // The view lets go of the model before the model goes.
    vtHolidays->setModel(nullptr);
}

void TdlgEditIdentity::takeWidgets()
{
    lCaption = mUi->lCaption;
    pcMain = mUi->pcMain;
    tsGeneral = mUi->tsGeneral;
    tsHolidays = mUi->tsHolidays;
    btnOK = mUi->btnOK;
    btnCancel = mUi->btnCancel;
    editName = mUi->editName;
    deBirthday = mUi->deBirthday;
    cbYearUnknown = mUi->cbYearUnknown;
    cbSex = mUi->cbSex;
    editEmail = mUi->editEmail;
    cbGroups = mUi->cbGroups;
    vtHolidays = mUi->vtHolidays;
    cbCountries = mUi->cbCountries;
    cbCategories = mUi->cbCategories;
    editFilterName = mUi->editFilterName;
}

void TdlgEditIdentity::setUpHolidayList()
{
    // The delegate is parented to the view and applies to the date column only.
    vtHolidays->setItemDelegateForColumn(THolidayChoiceModel::colDate, new TInplaceDateDelegate(vtHolidays));
    vtHolidays->setModel(mModel.get());
    vtHolidays->header()->resizeSection(THolidayChoiceModel::colName, kNameColumnWidth);
    vtHolidays->header()->resizeSection(THolidayChoiceModel::colDate, kDateColumnWidth);
    vtHolidays->header()->setSectionResizeMode(THolidayChoiceModel::colName, QHeaderView::Stretch);
    vtHolidays->installEventFilter(this);
    // Two filters: key presses reach the view itself, while tooltip, wheel and leave events reach
    // its viewport.
    vtHolidays->viewport()->installEventFilter(this);
}

void TdlgEditIdentity::connectFields()
{
    connect(btnOK, &QPushButton::clicked, this, &TdlgEditIdentity::TryAccept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(pcMain, &QTabWidget::currentChanged, this, &TdlgEditIdentity::pageChanged);
    connect(cbSex, &QComboBox::currentIndexChanged, this, &TdlgEditIdentity::ApplyFilter);
    connect(cbYearUnknown, &QCheckBox::toggled, this, &TdlgEditIdentity::yearUnknownToggled);
    // Any scroll closes an open date field and keeps its date, so the field is not left over the
    // wrong row.
    connect(vtHolidays->verticalScrollBar(), &QScrollBar::valueChanged, this, &TdlgEditIdentity::endDateEdit);
    connect(cbCountries, &QComboBox::currentIndexChanged, this, &TdlgEditIdentity::ApplyFilter);
    connect(cbCategories, &QComboBox::currentIndexChanged, this, &TdlgEditIdentity::ApplyFilter);
    connect(editFilterName, &QLineEdit::textChanged, this, &TdlgEditIdentity::ApplyFilter);
}

void TdlgEditIdentity::ApplyFilter()
{
    // Returns early while the widgets are not yet taken.
    if (!vtHolidays || !cbCountries || !cbCategories || !editFilterName) return;
    // An open date field is closed before rows are hidden, so it does not stay on a row that
    // disappears.
    endDateEdit();
    THolidayFilter filter;
    filter.Sex = cbSex->currentIndex();
    filter.Name = editFilterName->text();
    filter.Category = kCategories.value(cbCategories->currentIndex());
    filter.Country = kCountries.value(cbCountries->currentIndex());
    // Rows are only hidden, so model row numbers still match the calendar's order.
    for (int row = 0; row < mModel->rowCount(); ++row)
        vtHolidays->setRowHidden(row, {}, !HolidayPassesFilter(mModel->Holiday(row), filter));
}

void TdlgEditIdentity::Fill(const TIdentity& person, const TIdentityList& persons, bool existing)
{
    cbGroups->clear();
    // The group choices are rebuilt from all persons on every Fill.
    cbGroups->addItems(GroupsOfPersons(persons));
    if (existing) {
        editName->setText(person.DisplayName);
        {
            // The blocker keeps yearUnknownToggled from running, since it could move focus; the
            // fixed year is set explicitly on the next line.
            const QSignalBlocker quiet(cbYearUnknown);
            cbYearUnknown->setChecked(person.yearUnknown());
        }
        deBirthday->setFixedYear(person.yearUnknown() ? kYearUnknownYear : 0);
        // A Birthday of 0 means none and shows an empty field.
        deBirthday->setDate(person.Birthday == 0 ? QDate() : DateTime::ToQDate(person.Birthday));
        // Any Sex value other than male or female shows as unknown.
        cbSex->setCurrentIndex(person.Sex == psMale || person.Sex == psFemale ? person.Sex : psUnknown);
        cbGroups->setEditText(person.Groups);
        mPrivateDates.SetText(person.PrivateDates);
        mHolidays.SetText(person.Holidays);
        // The address is stored in the ANSI code page and shown converted to Unicode.
        editEmail->setText(CodePage::wideFromAnsi(person.Email));
    } else {
        editName->clear();
        {
            const QSignalBlocker quiet(cbYearUnknown);
            cbYearUnknown->setChecked(false);
        }
        deBirthday->setFixedYear(0);
        deBirthday->setDate(QDate());
        cbSex->setCurrentIndex(psUnknown);
        cbGroups->setEditText(QString());
        mPrivateDates.Clear();
        mHolidays.Clear();
        editEmail->clear();
    }
    // The ticks come from the working copies just read.
    if (mModel->rowCount() > 0)
        emit mModel->dataChanged(mModel->index(0, 0), mModel->index(mModel->rowCount() - 1, 1));
    ApplyFilter();
    mUi->imgIcon->setPixmap(ActionIcon(existing ? u"user_edit_24"_s : u"user_add_24"_s).pixmap(kIconSide, kIconSide));
}

void TdlgEditIdentity::WriteTo(TIdentity& person)
{
    endDateEdit();
    person.DisplayName = editName->text();
    // Control characters in the group text are trimmed before it is stored.
    person.Groups = TrimControlW(cbGroups->currentText());
    // An empty field is no birthday (0).
    const QDate birthday = deBirthday->date();
    // For example, an empty field stores 0, and a valid date is stored as the project's date
    // value.
    person.Birthday = birthday.isValid() ? DateTime::FromQDate(birthday) : 0;
    person.setYearUnknown(cbYearUnknown->isChecked());
    person.Sex = cbSex->currentIndex();
    // Before the copies are written back, every key that OtherSexHolidayKeys returns for the
    // chosen sex is set empty in both the private dates and the ticks.
    for (const QByteArray& key : OtherSexHolidayKeys(mModel->Calendar(), person.Sex)) {
        SetOption(mPrivateDates, key, {});
        SetOption(mHolidays, key, {});
    }
    person.PrivateDates = mPrivateDates.Text();
    person.Holidays = mHolidays.Text();
    // The conversion happens only after TryAccept has checked that each character fits the code
    // page.
    person.Email = CodePage::ansiFromWide(editEmail->text());
}

void TdlgEditIdentity::TryAccept()
{
    // The open date edit is closed first, so a date still being typed is counted.
    endDateEdit();
    // The checks run in order, name, then birthday, then email. The first failure switches to the
    // General page, selects the field and returns without accepting.
    if (editName->text().isEmpty()) {
        ShowErrorLogged(LoadMessage("msgEmptyUserName"_ba), "OK"_ba);
        pcMain->setCurrentWidget(tsGeneral);
        editName->setFocus();
        editName->selectAll();
        return;
    }
    if (!deBirthday->isValid()) {
        ShowErrorLogged(deBirthday->invalidMessage(), "OK"_ba);
        pcMain->setCurrentWidget(tsGeneral);
        deBirthday->setFocus();
        deBirthday->selectAll();
        return;
    }
    // An address the code page cannot hold would be stored with "?" in place of those characters.
    const QString outside = CharactersOutsideCodePage(editEmail->text());
    if (!outside.isEmpty()) {
        // The message marks the place for the characters with "%s", which is replaced directly
        // rather than through arg().
        ShowErrorLogged(LoadMessage("msgEmailOutsideCodePage"_ba).replace(u"%s"_s, outside), "OK"_ba);
        pcMain->setCurrentWidget(tsGeneral);
        editEmail->setFocus();
        editEmail->selectAll();
        return;
    }
    accept();
}

void TdlgEditIdentity::pageChanged()
{
    // Hides any hint left from the holiday list when the page changes.
    QToolTip::hideText();
    lCaption->setText(LoadMessage(pcMain->currentWidget() == tsHolidays ? "msgDlgIdentityHolidays"_ba
                                                                         : "msgDlgIdentityGeneral"_ba));
}

void TdlgEditIdentity::yearUnknownToggled(bool unknown)
{
    // Checked: the field takes day and month alone; unchecked, it wants the year typed again.
    deBirthday->setFixedYear(unknown ? kYearUnknownYear : 0);
    // Focus moves only when the field has text, so the user can retype the year.
    if (!unknown && !deBirthday->isEmpty()) deBirthday->setFocus();
}

void TdlgEditIdentity::endDateEdit()
{
    if (!vtHolidays) return;
    // The date column's delegate is the TInplaceDateDelegate set in setUpHolidayList; with no
    // delegate set the pointer is null and nothing happens.
    if (auto* delegate = static_cast<TInplaceDateDelegate*>(vtHolidays->itemDelegateForColumn(
            THolidayChoiceModel::colDate)))
        delegate->finishOpenEdit();
}

bool TdlgEditIdentity::TypeAhead(const QString& text)
{
    // Only single characters that TListConventions accepts as search keys take part.
    if (text.size() != 1 || !TListConventions::IsSearchKey(text.at(0))) return false;
    const qint64 now = Clock::TickCount();
    // A key pressed more than kSearchGap ticks after the last one starts a new search. Keys typed
    // closer together build on it, so "c" then "h" searches "ch".
    if (now - mLastKeyTick > kSearchGap) mSearchText.clear();
    // A blank that starts no search ticks the row, as the keyboard user expects of a check list.
    if (text == u" "_s && mSearchText.isEmpty()) return false;
    mLastKeyTick = now;
    mSearchText += text.toLower();
    // The predicate makes FindRow skip rows hidden by the filters.
    const int row = mModel->FindRow(mSearchText, [this](int candidate) { return !vtHolidays->isRowHidden(candidate, {}); });
    if (row >= 0) {
        const QModelIndex found = mModel->index(row, THolidayChoiceModel::colName);
        vtHolidays->setCurrentIndex(found);
        vtHolidays->scrollTo(found);
    }
    // Returns true even without a match, so the key is still consumed.
    return true;
}

bool TdlgEditIdentity::showTitleHint(const QPoint& pos, const QPoint& globalPos)
{
    const QModelIndex index = vtHolidays->indexAt(pos);
    // Every path returns true, so the view never shows its own tooltip.
    if (!index.isValid() || index.column() != THolidayChoiceModel::colName) {
        QToolTip::hideText();
        return true;
    }
    const QString title = index.data().toString();
    // The check box takes its room before the text.
    const int room = vtHolidays->visualRect(index).width() -
                     vtHolidays->style()->pixelMetric(QStyle::PM_IndicatorWidth) - 12;
    if (vtHolidays->fontMetrics().horizontalAdvance(title) <= room) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(globalPos, title, vtHolidays->viewport());
    return true;
}

bool TdlgEditIdentity::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == vtHolidays->viewport()) {
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            return showTitleHint(help->pos(), help->globalPos());
        }
        // Scrolling or leaving the list hides a hint that would otherwise stay on screen.
        if (event->type() == QEvent::Wheel || event->type() == QEvent::Leave) QToolTip::hideText();
    } else if (watched == vtHolidays && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl and Alt combinations skip the search, so they reach their shortcuts.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && TypeAhead(key->text())) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TdlgEditIdentity::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Enter runs the same checks as the OK button.
    if (IsCtrlEnter(*event)) {
        TryAccept();
        return;
    }
    // Plain Enter is swallowed, so it neither triggers a default button nor closes the dialog.
    if (IsPlainEnter(*event)) return;
    QDialog::keyPressEvent(event);
}

void TdlgEditIdentity::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus goes to the name only on the first show, not each time the dialog is shown again.
    if (!mFirstActivation) return;
    mFirstActivation = false;
    editName->setFocus();
    editName->selectAll();
}

void SetIdentityEditorHook(TIdentityEditorHook hook)
{
    // Setting an empty hook brings back the modal exec() path.
    editorHook() = std::move(hook);
}

int RunIdentityEditor(QWidget* parent, const TIdentityList& persons, const THolidayList& calendar, TIdentity& person,
                      bool existing, int countryIndex)
{
    try {
        TdlgEditIdentity dialog(calendar, countryIndex, parent);
        dialog.Fill(person, persons, existing);
        bool accepted = false;
        // With a hook set, the dialog is shown without a modal loop and the hook drives it. The
        // result is preset to Rejected, so a hook that never accepts counts as a cancel.
        if (editorHook()) {
            dialog.setResult(QDialog::Rejected);
            dialog.show();
            editorHook()(dialog);
            accepted = dialog.result() == QDialog::Accepted;
        } else {
            accepted = dialog.exec() == QDialog::Accepted;
        }
        // A cancel returns 2 and leaves person untouched; WriteTo runs only after acceptance.
        if (!accepted) return 2;
        dialog.WriteTo(person);
        return 1;
    } catch (const std::exception& error) {
        // Any failure is logged, and the function then returns -1.
        LogMessage(u"Person editor failed: "_s + QString::fromLocal8Bit(error.what()));
    } catch (...) {
        LogMessage(u"Person editor failed"_s);
    }
    return -1;
}

bool EditIdentity(QWidget* parent, TProject& project, TIdentity* person)
{
    auto* main = qobject_cast<TfrmMain*>(parent ? parent->window() : nullptr);
    const int countryIndex = main ? main->HolidaysCountry() : 0;
    if (person) {
        // The editor works on a copy, so a cancel or a failure leaves the listed person unchanged.
        TIdentity copy;
        copy.Assign(person);
        // The ID is kept so the person can be found again after the editor closes.
        const qint32 id = person->ID;
        if (RunIdentityEditor(parent, project.Persons, project.Holidays, copy, true, countryIndex) != 1) return false;
        // The list may have changed while the editor was open.
        TIdentity* listed = project.Persons.ById(id);
        if (!listed) return false;
        listed->Assign(&copy);
        project.Persons.Notify(listed, leChanged);
        return true;
    }
    auto created = std::make_unique<TIdentity>();
    // A new person gets a fresh key from MakeRecordKey before editing.
    created->Name = MakeRecordKey();
    if (RunIdentityEditor(parent, project.Persons, project.Holidays, *created, false, countryIndex) != 1) return false;
    // If Add fails, the unique_ptr still owns the new record and deletes it.
    if (!project.Persons.Add(created.get())) return false;
    // The record is released only after Add has succeeded.
    created.release();
    return true;
}
