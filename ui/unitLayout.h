#pragma once
// Window placement and list column layout kept in the settings: the "Layout" value of a window,
// the column order, visibility and widths of a list, and its sort column and direction.

#include "data/unitOptionsList.h"

#include <QByteArray>

class QHeaderView;
class QWidget;

// "M" when maximised or nothing, then "|" left "|" top "|" right "|" bottom of the normal
// (restored) rectangle; right and bottom lie just outside it.
void SaveWindowLayout(TStringList& settings, const QByteArray& key, const QWidget& window);
// Sides that parse replace the current ones; "M" maximises. False when the value is empty or the
// rectangle it gives cannot be applied.
bool RestoreWindowLayout(const TStringList& settings, const QByteArray& key, QWidget& window);

// For each display position: the column's index + 1, negated when hidden; and its width.
void SaveColumns(TStringList& settings, const QByteArray& orderKey, const QByteArray& widthKey,
                 QHeaderView& header);
// Moves, hides and sizes (resizable columns only) the columns; items that do not parse are
// skipped. False only when the order value is empty.
bool RestoreColumns(const TStringList& settings, const QByteArray& orderKey, const QByteArray& widthKey,
                    QHeaderView& header);

// The sort column + 1 when sorted in reverse, -(column + 1) in forward (A to Z) order.
void SaveSort(TStringList& settings, const QByteArray& key, const QHeaderView& header);
// A value of 0 or less is forward order. False when the value is empty or does not parse.
bool RestoreSort(const TStringList& settings, const QByteArray& key, QHeaderView& header);
