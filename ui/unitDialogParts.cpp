/*
 * Builds the labels, fields, buttons and key tests that the dialogs put together, and gives each
 * of them an object name. A label with a buddy passes its text, less a final colon, to that field
 * as its accessible name unless the field already has one; NameFieldsByLabels does the same for
 * the labels already in a window. DialogButtons returns a right-aligned row whose Cancel rejects
 * the dialog and whose accepting button is the default but is left unconnected. GrowToFitPages
 * makes a window taller, never narrower or shorter, when a tab page needs more height than it has.
 */
#include "ui/unitDialogParts.h"

#include "ui/unitEditorsMenu.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

namespace {

// A field named by a label is spoken as the label's text without its colon.
void nameFieldByLabel(const QLabel* label)
{
    QWidget* field = label->buddy();
    // A field that already has a name keeps it, so naming twice, or after a Designer file set a
    // name, changes nothing.
    if (!field || !field->accessibleName().isEmpty()) return;
    QString spoken = label->text();
    if (spoken.endsWith(u':')) spoken.chop(1);
    field->setAccessibleName(spoken);
}

} // namespace

QLabel* DialogLabel(const char* name, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    if (buddy) {
        label->setBuddy(buddy);
        nameFieldByLabel(label);
    }
    return label;
}

void NameFieldsByLabels(QWidget* window)
{
    // findChildren searches the whole tree, so labels on every tab page and in nested widgets are
    // covered.
    for (const QLabel* label : window->findChildren<QLabel*>()) nameFieldByLabel(label);
}

QLineEdit* DialogTextField(const char* name)
{
    auto* field = NamedWidget(new QLineEdit, name);
    AttachEditorsMenu(field);
    return field;
}

QLabel* DialogHint(const char* name, const QString& text)
{
    QLabel* label = DialogLabel(name, text);
    label->setWordWrap(true);
    return label;
}

QToolButton* DialogToolButton(const char* name, const QString& text, const QString& accessibleName)
{
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

bool IsCtrlEnter(const QKeyEvent& event)
{
    // Return on the main keys and Enter on the keypad both count; other modifiers such as Shift
    // are not checked.
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           (event.modifiers() & Qt::ControlModifier);
}

bool IsPlainEnter(const QKeyEvent& event)
{
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           !(event.modifiers() & Qt::ControlModifier);
}

TDialogButtons DialogButtons(QDialog* dialog, const char* acceptName, const QString& acceptText)
{
    TDialogButtons buttons;
    buttons.Accept = new QPushButton(acceptText, dialog);
    buttons.Accept->setObjectName(QString::fromLatin1(acceptName));
    buttons.Cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    buttons.Cancel->setObjectName(QStringLiteral("btnCancel"));
    // Only Cancel is connected here; what the accepting button does is up to the caller.
    buttons.Accept->setDefault(true);
    QObject::connect(buttons.Cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons.Row = new QHBoxLayout;
    buttons.Row->addStretch(1);
    buttons.Row->addWidget(buttons.Accept);
    buttons.Row->addWidget(buttons.Cancel);
    return buttons;
}

void GrowToFitPages(QWidget* window)
{
    int missing = 0;
    for (const QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        // The pages share one place; the one in view has its real size.
        const QWidget* shown = tabs->currentWidget();
        if (!shown) continue;
        for (int index = 0; index < tabs->count(); ++index) {
            const QLayout* layout = tabs->widget(index)->layout();
            if (!layout || !layout->hasHeightForWidth()) continue;
            // Every page is measured at the width of the page in view. For example, if the page in
            // view is 400 wide and 300 tall and another page's wrapped text needs 340 at width
            // 400, missing becomes 40.
            missing = std::max(missing, layout->totalHeightForWidth(shown->width()) - shown->height());
        }
    }
    // Only the height changes; when missing is zero or less, the window keeps its size.
    if (missing > 0) window->resize(window->width(), window->height() + missing);
}
