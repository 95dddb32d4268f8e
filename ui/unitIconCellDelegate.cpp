/*
 * Paints list cells. Columns named as icon columns get the styled background and then one picture
 * per letter from RecordIconsRole, laid out from the left edge. Every other cell is painted by the
 * base delegate, with the skin's check image drawn over the check box when images were handed over
 * and the cell has a check state. paintIcons writes the letters it drew back to the model, so the
 * record keeps only the icons that are visible.
 */
#include "ui/unitIconCellDelegate.h"

#include "ui/unitImages.h"
#include "ui/unitRecordListModel.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>

TIconCellDelegate::TIconCellDelegate(QList<int> iconColumns, TLetterIcon letterIcon, QObject* parent)
    : QStyledItemDelegate(parent), mIconColumns(std::move(iconColumns)), mLetterIcon(std::move(letterIcon))
{
}

void TIconCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (mIconColumns.contains(index.column())) {
        paintIcons(painter, option, index);
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
    if (mCheckImages && index.data(Qt::CheckStateRole).isValid()) paintCheckImage(painter, option, index);
}

void TIconCellDelegate::paintIcons(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The background is drawn with its text and icon cleared, so selection and alternate colours
    // show under the pictures.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const QByteArray letters = index.data(RecordIconsRole).toByteArray();
    // The icons are centred vertically in the cell.
    const int top = option.rect.top() + (option.rect.height() - kIconSize) / 2;
    // Whole icons only, as many as the cell holds; the hint must not name one that is not seen.
    const int room = std::max(0, option.rect.width() / kIconSize);
    QByteArray drawn;
    for (int i = 0; i < letters.size() && i < room; ++i) {
        // A space is padding and ends the letters.
        if (letters.at(i) == ' ') break;
        const QIcon icon = mLetterIcon ? mLetterIcon(letters.at(i)) : QIcon();
        if (!icon.isNull()) icon.paint(painter, QRect(option.rect.left() + i * kIconSize, top, kIconSize, kIconSize));
        drawn += letters.at(i);
    }
    // Drawn as they are now: the hover hint reads the letters from the record.
    const_cast<QAbstractItemModel*>(index.model())->setData(index, drawn, RecordIconsRole);
}

// The box is first filled with the row's background (highlight, alternate or base) to hide the
// style's indicator, and the image is then centred in it, shrunk to fit. A null image or an empty
// box leaves the style's own check box.
void TIconCellDelegate::paintCheckImage(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, widget);
    const bool checked = item.checkState == Qt::Checked;
    const QPixmap image = mCheckImages->Image(checked ? 1 : 0);
    if (image.isNull() || box.isEmpty()) return;
    QPalette::ColorRole role = QPalette::Base;
    if (item.state & QStyle::State_Selected) role = QPalette::Highlight;
    else if (item.features & QStyleOptionViewItem::Alternate) role = QPalette::AlternateBase;
    painter->fillRect(box, item.palette.brush(role));
    const QSize size = image.deviceIndependentSize().toSize().boundedTo(box.size());
    painter->drawPixmap(QRect(box.center() - QPoint(size.width() / 2, size.height() / 2), size), image);
}
