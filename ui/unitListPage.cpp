/*
 * Builds a list page in two steps: AddListPage puts an empty, named page into the tab widget, and
 * FillListPage later lays out a fixed-height toolbar on it, with the page's actions, an expanding
 * spacer and a fixed-width filter panel, and places the record table below. The caller's factory
 * makes the filter drop-downs only after the panel has its place in the toolbar. Keyboard focus
 * then runs from the toolbar buttons through the filters to the table. A page that is visible
 * while it is filled is hidden for the fill and shown again at the end.
 */
#include "ui/unitListPage.h"

#include "ui/unitContextHelp.h"
#include "ui/unitRecordTable.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kToolbarHeight = 36;

// Links keyboard focus in a chain: each toolbar button that shows an action, then the filters,
// then the list. Separators and widget actions are skipped, because the spacer and the filter
// panel are no QToolButton. With two buttons, one filter and the view, the chain has four entries
// and gets three setTabOrder calls.
void chainTabOrder(QToolBar* toolbar, const QList<QComboBox*>& filters, TRecordTable* view)
{
    QList<QWidget*> chain;
    for (QAction* action : toolbar->actions()) {
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
        if (!button || action->isSeparator()) continue;
        // TabFocus makes the button reachable by Tab but not by a click, so clicking a tool button
        // leaves focus where it was.
        button->setFocusPolicy(Qt::TabFocus);
        // Read aloud without its access-key marker.
        button->setAccessibleName(QString(action->text()).remove(u'&'));
        chain.append(button);
    }
    for (QComboBox* filter : filters) chain.append(filter);
    chain.append(view);
    // Each call puts one widget right after the one before it, so the whole chain follows the
    // order in which it was built.
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

} // namespace

QWidget* AddListPage(QTabWidget* tabs, const TListPageLayout& layout)
{
    auto* page = new QWidget;
    // PageName is read as Latin-1 and becomes the page's object name.
    page->setObjectName(QString::fromLatin1(layout.PageName));
    tabs->addTab(page, layout.Icon, layout.Title);
    return page;
}

TRecordTable* FillListPage(QWidget* page, const TListPageLayout& layout, const TFilterFactory& makeFilters)
{
    // Everything on the page is made in its place (see TFilterFactory), and shown with the page:
    // a page that is on screen already is hidden while it is filled.
    const bool shown = page->isVisible();
    if (shown) page->hide();
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    auto* toolbar = new QToolBar(page);
    // The strip stays kToolbarHeight high whatever size its contents ask for.
    toolbar->setFixedHeight(kToolbarHeight);
    toolbar->setIconSize(QSize(24, 24));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (QAction* action : layout.Tools) {
        // A null entry in Tools stands for a divider.
        if (action) toolbar->addAction(action);
        else toolbar->addSeparator();
    }
    // The expanding spacer takes up the free width, which pushes the filter panel to the toolbar's
    // right end.
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    // The panel is made without a parent; QToolBar::addWidget reparents it into the toolbar.
    auto* filterPanel = new QWidget;
    filterPanel->setFixedWidth(layout.FilterWidth);
    toolbar->addWidget(filterPanel);
    pageLayout->addWidget(toolbar);

    auto* view = new TRecordTable(page);
    view->setObjectName(layout.ViewName);
    pageLayout->addWidget(view);

    // The panel has its place now; its drop-downs are made in it.
    auto* filterLayout = new QHBoxLayout(filterPanel);
    filterLayout->setContentsMargins(4, 0, 4, 0);
    filterLayout->addWidget(new QLabel(u"View:"_s, filterPanel));
    // The factory gets the panel as parent; each returned drop-down is added with stretch 1, so
    // they share the width left after the label.
    const QList<QComboBox*> filters = makeFilters(filterPanel);
    for (QComboBox* filter : filters) filterLayout->addWidget(filter, 1);

    chainTabOrder(toolbar, filters, view);
    // The list and the filter panel get the same help number.
    SetHelpNumber(view, layout.HelpNumber);
    SetHelpNumber(filterPanel, layout.HelpNumber);
    // The page is shown again only if it was visible on entry, so a page filled in the background
    // stays hidden.
    if (shown) page->show();
    return view;
}
