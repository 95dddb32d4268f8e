/*
 * Builds a check list of persons for one holiday, lets the user tick them, and writes the ticks
 * back into the persons. TIdentityCheckModel copies the persons into sorted rows when it is
 * constructed, so later changes to the list do not reach an open dialog. TdlgCheckIdentities shows
 * those rows, and a double click away from the check box toggles a row. People runs the dialog
 * modally. After OK it looks the holiday up again by ID and passes the rows to
 * ApplyIdentityChoice, which edits each person's Holidays text, rebuilds the nearest holidays and
 * saves. CheckIdentities reaches People from a nearest-holidays row.
 */
#include "ui/unitdlgCheckIdentities.h"

#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "app/unitScheduler.h"
#include "ui/unitContextHelp.h"
#include "ui/unitDialogParts.h"
#include "ui/unitImages.h"
#include "ui/unitListConventions.h"
#include "ui/unitLocalizator.h"
#include "ui/unitModalRun.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

TIdentityCheckModel::TIdentityCheckModel(const TIdentityList& persons, const QByteArray& holidayKey, QObject* parent)
    : QAbstractListModel(parent)
{
    // Compares the rows' display names, because the row's Name field holds DisplayName while
    // PersonKey holds the person's Name.
    const auto before = [](const TRow& a, const TRow& b) { return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0; };
    for (int i = 0; i < persons.Count(); ++i) {
        const TIdentity* person = persons.Item(i);
        // Null entries in the list are skipped.
        if (!person) continue;
        TStringList chosen;
        chosen.SetText(person->Holidays);
        // A row starts checked when GetOption finds a non-empty value under holidayKey in the
        // person's parsed Holidays text.
        const TRow row{person->Name, person->DisplayName, !GetOption(chosen, holidayKey).isEmpty()};
        // Each row is inserted at its sorted place, so mRows stays ordered after every insertion
        // and needs no separate sort.
        const auto at = std::lower_bound(mRows.begin(), mRows.end(), row, before);
        // Display names that differ only in case count as duplicates. If "anna" is met after
        // "Anna", the later person gets no row, and the first one met wins.
        if (at != mRows.end() && at->Name.compare(row.Name, Qt::CaseInsensitive) == 0) continue;
        mRows.insert(at, row);
    }
}

int TIdentityCheckModel::rowCount(const QModelIndex& parent) const
{
    // The model is a flat list: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(mRows.size());
}

QVariant TIdentityCheckModel::data(const QModelIndex& index, int role) const
{
    // checkIndex also rejects rows past the end of mRows, so at() below stays in range.
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const TRow& row = mRows.at(index.row());
    if (role == Qt::DisplayRole) return row.Name;
    if (role == Qt::CheckStateRole) return row.Checked ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool TIdentityCheckModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        role != Qt::CheckStateRole)
        return false;
    // Any state other than Checked, including PartiallyChecked, stores false.
    mRows[index.row()].Checked = value.value<Qt::CheckState>() == Qt::Checked;
    // Only the check role is reported as changed, so the view repaints just the box.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TIdentityCheckModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return Qt::NoItemFlags;
    // ItemIsUserCheckable lets the view itself toggle a row on a box click or the space key,
    // through setData.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

void TIdentityCheckModel::Toggle(int row)
{
    // Rows out of range are ignored.
    if (row < 0 || row >= mRows.size()) return;
    // Goes through setData rather than flipping the field directly, so that dataChanged reaches
    // the view.
    setData(index(row), mRows.at(row).Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

namespace {
// The language template lists the dialog's texts.
const bool registered = RegisterTranslatedWindow("dlgCheckIdentities", [] {
    // Static, so the list whose reference reaches the constructor stays alive after this lambda
    // returns.
    static const TIdentityList persons;
    return std::make_unique<TdlgCheckIdentities>(persons, THoliday());
});
} // namespace

TdlgCheckIdentities::TdlgCheckIdentities(const TIdentityList& persons, const THoliday& holiday, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"dlgCheckIdentities"_s);
    resize(392, 470);
    SetHelpNumber(this, kHelpNumber);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // The English texts and object names are set here, before TranslateWindow runs at the end of
    // the constructor.
    auto* heading = new QLabel(u"Check every person, you wish to congratulate with the selected holiday."_s, this);
    heading->setObjectName(u"lHeading"_s);
    heading->setWordWrap(true);
    top->addWidget(heading, 1);
    auto* picture = new QLabel(this);
    picture->setPixmap(ActionIcon(u"clients_ok_24"_s).pixmap(48, 48));
    picture->setFixedSize(48, 48);
    top->addWidget(picture);
    layout->addLayout(top);

    // The model receives the holiday's Name as the key to look up in each person's Holidays text.
    mModel = new TIdentityCheckModel(persons, holiday.Name, this);
    vtIdentities = new QTreeView(this);
    vtIdentities->setObjectName(u"vtIdentities"_s);
    vtIdentities->setModel(mModel);
    vtIdentities->setRootIsDecorated(false);
    vtIdentities->setUniformRowHeights(true);
    vtIdentities->setAlternatingRowColors(true);
    vtIdentities->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // With editing off, a row's tick changes only through the check box, the space key or the
    // double-click handling in eventFilter.
    vtIdentities->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vtIdentities->header()->hide();
    vtIdentities->setMinimumSize(384, 380);
    // The filter sits on the viewport because mouse events for the rows are delivered there, not
    // to the view.
    vtIdentities->viewport()->installEventFilter(this);
    layout->addWidget(vtIdentities, 1);

    const TDialogButtons buttons = DialogButtons(this, "btnOk", u"OK"_s);
    btnOk = buttons.Accept;
    btnCancel = buttons.Cancel;
    layout->addLayout(buttons.Row);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // Ctrl with either Return or Enter presses OK from anywhere in the dialog.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, btnOk, &QPushButton::click);
    // The window title is set after the translation step, so the holiday's title replaces whatever
    // caption the translation gave.
    TranslateWindow(this);
    // The caption is the holiday's own title.
    setWindowTitle(holiday.Title);

    // Typing searches the names anywhere, as in the main window's lists; cut-off names show a hint.
    mConventions = new TListConventions(nullptr, this);
    mConventions->AddView(vtIdentities);
    mConventions->SetActiveView([this] { return vtIdentities; });
    // Hints are on when no settings are loaded, or when ShowHints is set.
    mConventions->SetHintsAllowed([] { return !Settings || GetBool(*Settings, SettingKeys::ShowHints); });
    mConventions->SetTextReserve(vtIdentities, 0, 20);
}

bool TdlgCheckIdentities::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == vtIdentities->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* click = static_cast<QMouseEvent*>(event);
        const QModelIndex index = vtIdentities->indexAt(click->position().toPoint());
        const QRect row = vtIdentities->visualRect(index);
        // With kToggleOffset 20, a double click 5 pixels into the row goes to the default
        // handling, while one 30 pixels in toggles the row. Clicks below the last row give an
        // invalid index and are passed on.
        if (index.isValid() && click->position().x() - row.left() >= kToggleOffset) {
            mModel->Toggle(index.row());
            // Returning true consumes the double click, so the view does not act on it a second
            // time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ApplyIdentityChoice(TProject& project, const THoliday& holiday, const QList<TIdentityCheckModel::TRow>& rows)
{
    // The key is the holiday's ID as decimal text, for example ID 42 gives "42".
    const QByteArray key = QByteArray::number(holiday.ID);
    for (const TIdentityCheckModel::TRow& row : rows) {
        // Rows whose person is no longer in the project are skipped.
        TIdentity* person = project.Persons.ByName(row.PersonKey);
        if (!person) continue;
        TStringList chosen;
        chosen.SetText(person->Holidays);
        // A checked row stores "+". An unchecked row passes an empty value for the same key.
        SetOption(chosen, key, row.Checked ? "+"_ba : QByteArray());
        person->Holidays = TrimBlanks(chosen.Text());
    }
    // The nearest holidays are rebuilt before they are saved, so the saved list reflects the new
    // ticks.
    project.RebuildHoliminders();
    project.SaveHoliminders();
    project.SavePersons();
}

int People(QWidget* parent, TProject& project, THoliday* holiday)
{
    // A null holiday fails at once with -1.
    if (!holiday) return -1;
    try {
        // The ID is taken before the dialog opens because the holiday object may not survive a
        // calendar reload while the dialog is showing.
        const qint32 id = holiday->ID;
        TdlgCheckIdentities dialog(project.Persons, *holiday, parent);
        // Any result other than Accepted counts as cancelled and returns 2.
        if (RunModal(dialog) != QDialog::Accepted) return 2;
        // The calendar may have been reloaded while the dialog was open.
        const THoliday* current = project.Holidays.ById(id);
        if (!current) return -1;
        // The rows are written against the holiday found again by ID, not against the pointer
        // passed in.
        ApplyIdentityChoice(project, *current, dialog.model()->Rows());
        return 1;
    } catch (const std::exception&) {
        return -1;
    }
}

int CheckIdentities(QWidget* parent, TProject& project, THoliminder* participant)
{
    if (!participant) return -1;
    bool ok = false;
    // The row's key text is trimmed and read as an integer, so " 42 " gives holiday 42. Text that
    // is no number, such as "abc", leaves ok false, and People then returns -1.
    const qint32 id = participant->Name.text().trimmed().toInt(&ok);
    return People(parent, project, ok ? project.Holidays.ById(id) : nullptr);
}
