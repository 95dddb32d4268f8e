#pragma once
// One list page of the main window: a toolbar strip 36 high with the page's tools and, at its
// right end, the filter panel ("View:" and the filter drop-downs); below it the page's list.
// Tab runs through the buttons, the filters and the list, in that order, each named for screen
// readers.

#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QTabWidget;
class TRecordTable;
class QWidget;

struct TListPageLayout {
    const char* PageName; // the name the tab's texts are translated under
    QIcon Icon;
    QString Title;
    QList<QAction*> Tools; // null for a divider
    int FilterWidth;
    QString ViewName;
    int HelpNumber; // for the list and the filters
};

// Makes the page's filter drop-downs with the filter panel as their parent. They are made once
// the page has its place in the window: a drop-down moved to another parent later would have Qt
// build and style its pop-up list long before anyone opens it.
using TFilterFactory = std::function<QList<QComboBox*>(QWidget* panel)>;

// Adds an empty page as the last tab of tabs, with its name, icon and title.
QWidget* AddListPage(QTabWidget* tabs, const TListPageLayout& layout);
// Makes the page's toolbar, filters and list in page (from AddListPage); returns the list. A page
// can be filled long after it was added, when it is first opened.
TRecordTable* FillListPage(QWidget* page, const TListPageLayout& layout, const TFilterFactory& makeFilters);
