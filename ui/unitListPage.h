#pragma once
// One list page of the main window: a toolbar strip 36 high with the page's tools and, at its
// right end, the filter panel ("View:" and the filter drop-downs); below it the page's list.
// Tab runs through the buttons, the filters and the list, in that order, each named for screen
// readers.

#include <QList>
#include <QString>

class QAction;
class QComboBox;
class QTreeView;
class QWidget;

// tools: the toolbar's actions, null for a divider. view receives the new list; helpNumber goes
// to the list and the filters.
QWidget* CreateListPage(const QList<QAction*>& tools, int filterWidth, const QList<QComboBox*>& filters,
                        QTreeView*& view, const QString& viewName, int helpNumber);
