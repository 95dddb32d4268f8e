#include "ui/unitListPage.h"

#include "ui/unitContextHelp.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kToolbarHeight = 36;

QWidget* createFilterPanel(int width, const QList<QComboBox*>& filters)
{
    auto* panel = new QWidget;
    panel->setFixedWidth(width);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(new QLabel(u"View:"_s, panel));
    for (QComboBox* filter : filters) layout->addWidget(filter, 1);
    return panel;
}

void chainTabOrder(QToolBar* toolbar, const QList<QComboBox*>& filters, QTreeView* view)
{
    QList<QWidget*> chain;
    for (QAction* action : toolbar->actions()) {
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
        if (!button || action->isSeparator()) continue;
        button->setFocusPolicy(Qt::TabFocus);
        button->setAccessibleName(action->text());
        chain.append(button);
    }
    for (QComboBox* filter : filters) chain.append(filter);
    chain.append(view);
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

} // namespace

QWidget* CreateListPage(const QList<QAction*>& tools, int filterWidth, const QList<QComboBox*>& filters,
                        QTreeView*& view, const QString& viewName, int helpNumber)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolbar = new QToolBar(page);
    toolbar->setFixedHeight(kToolbarHeight);
    toolbar->setIconSize(QSize(24, 24));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (QAction* action : tools) {
        if (action) toolbar->addAction(action);
        else toolbar->addSeparator();
    }
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    QWidget* filterPanel = createFilterPanel(filterWidth, filters);
    toolbar->addWidget(filterPanel);
    layout->addWidget(toolbar);

    view = new QTreeView(page);
    view->setObjectName(viewName);
    chainTabOrder(toolbar, filters, view);
    SetHelpNumber(view, helpNumber);
    SetHelpNumber(filterPanel, helpNumber);
    layout->addWidget(view);
    return page;
}
