/*
 * Saves and restores window placement, list column layout and sort state as text values in a
 * settings list, through SetOption and GetOption. Numbers are written as plain decimal text and
 * read back through parseInt, so spaces around a number are tolerated. Each Restore function
 * applies what parses and keeps the current value for anything missing or malformed. Columns are
 * stored 1-based so that a sign can mark a hidden column, and the sort value uses the same trick
 * for direction.
 */
#include "ui/unitLayout.h"

#include <QHeaderView>
#include <QList>
#include <QRect>
#include <QWidget>

#include <cstdlib>
#include <optional>

namespace {

std::optional<int> parseInt(const QByteArray& text)
{
    bool ok = false;
    // An empty or non-numeric field (including a missing one that comes back empty from value())
    // fails to convert and yields nullopt, which callers treat as "keep the current value".
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QByteArray joinNumbers(const QList<int>& numbers)
{
    QByteArray text;
    for (int number : numbers) {
        if (!text.isEmpty()) text += ',';
        text += QByteArray::number(number);
    }
    return text;
}

QRect normalRect(const QWidget& window)
{
    const QRect normal = window.normalGeometry();
    return normal.isValid() ? normal : window.geometry();
}

// A hidden section reports no size; its own size comes back while it is shown.
int columnWidth(QHeaderView& header, int logical)
{
    if (!header.isSectionHidden(logical)) return header.sectionSize(logical);
    header.showSection(logical);
    const int width = header.sectionSize(logical);
    header.hideSection(logical);
    return width;
}

} // namespace

void SaveWindowLayout(TStringList& settings, const QByteArray& key, const QWidget& window)
{
    const QRect rect = normalRect(window);
    QByteArray value = window.isMaximized() ? QByteArrayLiteral("M") : QByteArray();
    // right and bottom are left + width and top + height, one past QRect::right()/bottom(); a
    // normal rectangle at (10, 20) sized 300×200, maximised, is written as "M|10|20|310|220".
    for (int side : {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()})
        value += '|' + QByteArray::number(side);
    SetOption(settings, key, value);
}

bool RestoreWindowLayout(const TStringList& settings, const QByteArray& key, QWidget& window)
{
    const QByteArray value = GetOption(settings, key).trimmed();
    if (value.isEmpty()) return false;
    // Field 0 holds "M" or nothing and fields 1 to 4 the sides, so a short value such as "|10|20"
    // changes only left and top.
    const QList<QByteArray> fields = value.split('|');
    const QRect current = normalRect(window);
    int sides[4] = {current.left(), current.top(), current.left() + current.width(),
                    current.top() + current.height()};
    for (int i = 0; i < 4; ++i) {
        if (const std::optional<int> side = parseInt(fields.value(i + 1))) sides[i] = *side;
    }
    const QRect rect(sides[0], sides[1], sides[2] - sides[0], sides[3] - sides[1]);
    // Sides that give no area, such as a right not beyond the left, leave the window untouched.
    if (rect.width() <= 0 || rect.height() <= 0) return false;
    // The maximised state is cleared first so the rectangle is set on a normal window; maximising
    // again afterwards keeps that rectangle as the one the window returns to.
    window.setWindowState(window.windowState() & ~Qt::WindowMaximized);
    window.setGeometry(rect);
    if (fields.value(0).trimmed() == "M") window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return true;
}

void SaveColumns(TStringList& settings, const QByteArray& orderKey, const QByteArray& widthKey,
                 QHeaderView& header)
{
    QList<int> order;
    QList<int> widths;
    for (int position = 0; position < header.count(); ++position) {
        const int logical = header.logicalIndex(position);
        // Logical column 0 is written as 1 or -1, so 0 never appears; three columns shown as
        // logical 2, 0, 1 with 0 hidden give "3,-1,2".
        order.append(header.isSectionHidden(logical) ? -(logical + 1) : logical + 1);
        widths.append(columnWidth(header, logical));
    }
    SetOption(settings, orderKey, joinNumbers(order));
    SetOption(settings, widthKey, joinNumbers(widths));
}

bool RestoreColumns(const TStringList& settings, const QByteArray& orderKey, const QByteArray& widthKey,
                    QHeaderView& header)
{
    const QByteArray orderValue = GetOption(settings, orderKey).trimmed();
    if (orderValue.isEmpty()) return false;
    const QList<QByteArray> order = orderValue.split(',');
    const QList<QByteArray> widths = GetOption(settings, widthKey).split(',');
    for (int position = 0; position < order.size() && position < header.count(); ++position) {
        const std::optional<int> number = parseInt(order[position]);
        // Zero, unparsable or out-of-range entries leave that position as it is.
        if (!number || *number == 0 || std::abs(*number) > header.count()) continue;
        const int logical = std::abs(*number) - 1;
        // Positions are filled from the left, so each move brings the column from wherever it is
        // now into this position.
        header.moveSection(header.visualIndex(logical), position);
        header.setSectionHidden(logical, *number < 0);
        // The width list is read by the same position as the order list; widths of 0 or less, and
        // sections the user cannot resize, are left alone.
        const std::optional<int> width = parseInt(widths.value(position));
        if (width && *width > 0 && header.sectionResizeMode(logical) == QHeaderView::Interactive)
            header.resizeSection(logical, *width);
    }
    return true;
}

void SaveSort(TStringList& settings, const QByteArray& key, const QHeaderView& header)
{
    const int column = header.sortIndicatorSection();
    // With no sort column (a negative section) nothing is written and any earlier value stays.
    if (column < 0 || column >= header.count()) return;
    const int number = column + 1;
    // Column 2 sorted ascending is stored as -3 and descending as 3.
    SetOption(settings, key, QByteArray::number(header.sortIndicatorOrder() == Qt::AscendingOrder ? -number : number));
}

bool RestoreSort(const TStringList& settings, const QByteArray& key, QHeaderView& header)
{
    const std::optional<int> value = parseInt(GetOption(settings, key));
    if (!value) return false;
    // A stored 0 gives column -1 and is rejected by the range check below.
    const int column = std::abs(*value) - 1;
    if (column < 0 || column >= header.count()) return false;
    header.setSortIndicator(column, *value <= 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    return true;
}
