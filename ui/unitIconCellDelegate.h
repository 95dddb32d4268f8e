#pragma once
// Paints the cells of the lists: icon cells as pictures side by side from the cell's left edge,
// 24 pixels apart, one per letter the model gives (RecordIconsRole); the letters drawn go back to
// the model, which keeps them in the record for the hover hints. Check boxes take the skin's own
// check images when the window hands them over.

#include <QIcon>
#include <QList>
#include <QStyledItemDelegate>

#include <functional>

class TImageList;

// The picture of an icon letter; a null icon draws nothing but keeps the letter's place.
using TLetterIcon = std::function<QIcon(char letter)>;

class TIconCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kIconSize = 24;

    TIconCellDelegate(QList<int> iconColumns, TLetterIcon letterIcon, QObject* parent = nullptr);

    // 0 unchecked, 1 checked; null for the style's own check boxes. Not owned.
    void SetCheckImages(const TImageList* images) { mCheckImages = images; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintIcons(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintCheckImage(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    QList<int> mIconColumns;
    TLetterIcon mLetterIcon;
    const TImageList* mCheckImages = nullptr;
};
