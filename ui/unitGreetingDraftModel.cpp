/*
 * Table model over the drafts it is given, with three fixed columns. Only drafts still to be sent
 * show and take a check box in the status column; the others show a picture for their status
 * instead. Status and e-mail hints travel through HintRole. SetLetter and SetLetterForAll change
 * subject and text without signals, since no column shows them.
 */
#include "ui/unitGreetingDraftModel.h"

#include "app/unitMessages.h"
#include "platform/platformCodePage.h"
#include "ui/unitImages.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A draft still to be sent gets no picture, as its cell shows a check box.
QString statusImage(TDraftStatus status)
{
    switch (status) {
    case TDraftStatus::Sending: return u"mail_next_24"_s;
    case TDraftStatus::Sent: return u"doc_ok_24"_s;
    case TDraftStatus::NoEmail: return u"del_24"_s;
    case TDraftStatus::ToSend: break;
    }
    return {};
}

} // namespace

TGreetingDraftModel::TGreetingDraftModel(QList<TGreetingDraft> drafts, QObject* parent)
    : QAbstractTableModel(parent), mDrafts(std::move(drafts))
{
}

int TGreetingDraftModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: any valid parent has no rows below it.
    return parent.isValid() ? 0 : static_cast<int>(mDrafts.size());
}

int TGreetingDraftModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : colCount;
}

QString TGreetingDraftModel::StatusHint(const TGreetingDraft& draft)
{
    switch (draft.Status) {
    case TDraftStatus::Sent: return LoadMessage("msgGreetingSent"_ba);
    case TDraftStatus::Sending: return LoadMessage("msgGreetingSending"_ba);
    case TDraftStatus::NoEmail: return LoadMessage("msgNoEmailSpecified"_ba);
    case TDraftStatus::ToSend: break;
    }
    // A draft still to be sent falls through to the hint about unticking it.
    return LoadMessage("msgUncheckIdentity"_ba);
}

QVariant TGreetingDraftModel::data(const QModelIndex& index, int role) const
{
    // checkIndex rejects out-of-range rows and columns and any index with a parent, so the at()
    // below stays in range.
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const TGreetingDraft& draft = mDrafts.at(index.row());
    switch (index.column()) {
    case colStatus:
        if (role == Qt::CheckStateRole && draft.Status == TDraftStatus::ToSend)
            return draft.Checked ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DecorationRole && draft.Status != TDraftStatus::ToSend) return ActionIcon(statusImage(draft.Status));
        if (role == HintRole) return StatusHint(draft);
        break;
    case colEmail:
        // Drafts without an address get no mail picture; the hint gives the address converted by
        // CodePage::wideFromAnsi.
        if (role == Qt::DecorationRole && draft.Status != TDraftStatus::NoEmail) return ActionIcon(u"mail_24"_s);
        if (role == HintRole) return CodePage::wideFromAnsi(draft.Email);
        break;
    case colName:
        if (role == Qt::DisplayRole) return draft.Name;
        break;
    default:
        break;
    }
    return {};
}

bool TGreetingDraftModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return false;
    TGreetingDraft& draft = mDrafts[index.row()];
    // Only the tick of a draft still to be sent can change; every other edit is refused.
    if (index.column() != colStatus || role != Qt::CheckStateRole || draft.Status != TDraftStatus::ToSend)
        return false;
    draft.Checked = value.value<Qt::CheckState>() == Qt::Checked;
    // Only the check role is reported, since nothing else in the cell changed.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TGreetingDraftModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == colStatus && mDrafts.at(index.row()).Status == TDraftStatus::ToSend)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

QVariant TGreetingDraftModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the name column has a caption of its own; other headers come from the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == colName) return u"Name"_s;
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TGreetingDraftModel::SetLetter(int row, const QString& subject, const QString& text)
{
    // An out-of-range row is ignored.
    if (row < 0 || row >= mDrafts.size()) return;
    mDrafts[row].Subject = subject;
    mDrafts[row].Text = text;
}

void TGreetingDraftModel::SetLetterForAll(const QString& subject, const QString& text)
{
    for (TGreetingDraft& draft : mDrafts) {
        draft.Subject = subject;
        draft.Text = text;
    }
}
