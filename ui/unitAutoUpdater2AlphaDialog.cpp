/*
 * Builds the update dialog: a tree of component rows with their files and sizes, a browser showing
 * the selected component's recent changes, and Install and Cancel buttons. The rows come from
 * UpdateComponentRows, and each tree item stores its row's index so that selection and acceptance
 * can find the row again. Selecting an item loads that row's change history. Accepting passes the
 * checked optional components to ApplyUpdateChoices before the dialog closes. ShowUpdateDialog
 * runs the dialog modally and turns the outcome into 1, 2 or -1.
 */
#include "ui/unitAutoUpdater2AlphaDialog.h"

#include "app/unitMessages.h"
#include "ui/unitLocalizator.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Index into mRows, set alike on a component item and on each of its file children, so any of them
// leads back to the same row.
constexpr int kRowRole = Qt::UserRole + 1;

// An empty text for the key in the current language falls back to the given English text.
QString messageOr(const QByteArray& key, const QString& fallback)
{
    const QString text = LoadMessage(key);
    return text.isEmpty() ? fallback : text;
}

// A negative size stands for an unknown one and shows as "?".
QString sizeText(qint64 size)
{
    return size < 0 ? u"?"_s : QString::number(size);
}

// The language template lists the dialog's texts.
const bool registered = RegisterTranslatedWindow("dlgAutoUpdate", [] {
    // Static because the dialog keeps a reference to its index, and that index must outlive the
    // dialog the factory returns.
    static TMultiOptions index;
    return std::make_unique<TdlgAutoUpdate>(index, QString(), false, QString());
});

} // namespace

TdlgAutoUpdate::TdlgAutoUpdate(TMultiOptions& index, const QString& build, bool updateOptional,
                               const QString& language, QWidget* parent)
    : QDialog(parent), mIndex(index), mBuild(build), mLanguage(language)
{
    setObjectName(u"dlgAutoUpdate"_s);
    setWindowTitle(u"Program update"_s);
    resize(560, 460);
    auto* layout = new QVBoxLayout(this);
    lDescription = new QLabel(u"The following components will be updated. Select the component, to see the list of it's recent changes."_s, this);
    lDescription->setObjectName(u"lDescription"_s);
    lDescription->setWordWrap(true);
    layout->addWidget(lDescription);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    vtUpdates = new QTreeWidget(splitter);
    vtUpdates->setObjectName(u"vtUpdates"_s);
    vtUpdates->setColumnCount(2);
    vtUpdates->setHeaderLabels({u"Program component"_s, u"Size (bytes)"_s});
    vtUpdates->header()->resizeSection(0, 370);
    vtUpdates->header()->resizeSection(1, 120);
    vtUpdates->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    vtUpdates->setUniformRowHeights(true);
    htmlUpdates = new QTextBrowser(splitter);
    htmlUpdates->setObjectName(u"htmlUpdates"_s);
    layout->addWidget(splitter, 1);

    mRows = UpdateComponentRows(index, language, updateOptional,
                                messageOr("msgProgramComponents"_ba, u"General program components"_s));
    QFont bold = vtUpdates->font();
    bold.setBold(true);
    for (qsizetype r = 0; r < mRows.size(); ++r) {
        const TUpdateComponentRow& row = mRows.at(r);
        auto* item = new QTreeWidgetItem(vtUpdates, {row.Caption, sizeText(row.Size)});
        item->setData(0, kRowRole, int(r));
        item->setFont(0, bold);
        item->setFont(1, bold);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // Only optional rows get a check box, and accept passes on only rows that have one.
        if (row.Checkable) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, row.Checked ? Qt::Checked : Qt::Unchecked);
        }
        for (const TUpdateFileRow& file : row.Files) {
            auto* child = new QTreeWidgetItem(item, {file.Caption, sizeText(file.Size)});
            child->setData(0, kRowRole, int(r));
            child->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        }
        item->setExpanded(true);
    }
    connect(vtUpdates, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { showChangesOf(current); });
    // Setting the current item may already have loaded the changes through the signal; the
    // explicit call then returns early on the mShown check, so the HTML is built once.
    if (vtUpdates->topLevelItemCount() > 0) {
        vtUpdates->setCurrentItem(vtUpdates->topLevelItem(0));
        showChangesOf(vtUpdates->topLevelItem(0));
    }

    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(u"Install"_s, QDialogButtonBox::AcceptRole);
    btnOk->setObjectName(u"btnOk"_s);
    btnCancel = buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(u"btnCancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Ctrl+Return and keypad Ctrl+Enter install without moving to the button. QDialog::accept is
    // virtual, so these and the Install button all run the overriding accept and apply the
    // choices.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QDialog::accept);
    // Runs last, once every named part exists.
    TranslateWindow(this);
}

void TdlgAutoUpdate::showChangesOf(QTreeWidgetItem* item)
{
    const TOptionsList* section = nullptr;
    if (item) {
        const QVariant row = item->data(0, kRowRole);
        if (row.isValid()) section = mRows.value(row.toInt()).Section;
    }
    // Moving between a component and its own files keeps the same section, so the history is not
    // rebuilt; a null section always clears the browser.
    if (section == mShown && section) return;
    mShown = section;
    htmlUpdates->clear();
    if (section) htmlUpdates->setHtml(UpdateChangesHtml(*section, mLanguage, mBuild));
}

void TdlgAutoUpdate::accept()
{
    QList<const TOptionsList*> checked;
    for (int i = 0; i < vtUpdates->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = vtUpdates->topLevelItem(i);
        // Only top-level items are read, because file children carry no check box.
        const TUpdateComponentRow& row = mRows.at(item->data(0, kRowRole).toInt());
        if (row.Checkable && item->checkState(0) == Qt::Checked) checked.append(row.Section);
    }
    // The choices are stored before QDialog::accept closes the dialog. Cancel and Esc go through
    // the inherited reject, which leaves the index untouched.
    ApplyUpdateChoices(mIndex, checked);
    QDialog::accept();
}

int ShowUpdateDialog(TMultiOptions& index, const QString& build, bool updateOptional, const QString& language,
                     QWidget* parent)
{
    try {
        TdlgAutoUpdate dialog(index, build, updateOptional, language, parent);
        // An exception from building or running the dialog becomes -1, so callers get a code
        // instead of an exception.
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    } catch (...) {
        return -1;
    }
}
