/*
 * Maps help numbers to help pages and turns F1 presses and "What's This?" clicks anywhere in the
 * application into help requests. A widget's number is a dynamic property, found on the widget
 * itself or on its nearest numbered parent. TContextHelp filters the application's events and
 * hands any nonzero number to its opener.
 */
#include "ui/unitContextHelp.h"

#include "net/unitServerAddress.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QVariant>
#include <QWhatsThis>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

struct THelpPage {
    int Number;
    const char16_t* Page;
};

const THelpPage kHelpPages[] = {
    {10, u"/contact_list"},     {20, u"/reminder_list"},     {30, u"/holiday_list"},
    {40, u"/preferences"},      {50, u"/view_and_appearance"}, {60, u"/proxy_settings"},
    {70, u"/sound_settings"},   {80, u"/email_settings"},    {90, u"/automatic_updates"},
    {100, u"/contact_editor"},  {110, u"/reminder_editor"},  {120, u"/holiday_participants"},
    {130, u"/notifications"},   {140, u"/congratulations"},  {160, u"/support"},
};

} // namespace

// Concatenates ServerAddress, "ru/" for Russian, "help" and the page. For example, 40 in Russian
// gives the server address followed by "ru/help/preferences"; a number not in the table gives an
// empty string.
QString HelpAddress(int helpNumber, const QString& language)
{
    QString base = ServerAddress();
    if (language == u"Russian"_s) base += u"ru/"_s;
    base += u"help"_s;
    if (helpNumber == 0) return base;
    for (const THelpPage& page : kHelpPages) {
        if (page.Number == helpNumber) return base + QString::fromUtf16(page.Page);
    }
    return {};
}

int HelpNumberOf(const QWidget* widget)
{
    // The first widget on the way up that has the property wins, so a control's own number
    // overrides its window's.
    for (; widget; widget = widget->parentWidget()) {
        const QVariant number = widget->property(kHelpNumberProperty);
        if (number.isValid()) return number.toInt();
    }
    return 0;
}

void SetHelpNumber(QWidget* widget, int helpNumber)
{
    widget->setProperty(kHelpNumberProperty, helpNumber);
}

TContextHelp::TContextHelp(TOpener opener, QObject* parent)
    : QObject(parent), mOpener(std::move(opener)), mWhatsThis(QWhatsThis::createAction(this))
{
    mWhatsThis->setObjectName(u"actWhatsThis"_s);
    // Qt's caption has no access key; the Help menu's items all have one.
    mWhatsThis->setText(u"&What's This?"_s);
    // A filter on the application sees events for every widget, including widgets created later;
    // the destructor removes it again.
    QCoreApplication::instance()->installEventFilter(this);
}

TContextHelp::~TContextHelp()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

void TContextHelp::RequestHelp(const QWidget* widget)
{
    const int number = HelpNumberOf(widget);
    if (number != 0 && mOpener) mOpener(number);
}

bool TContextHelp::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a bare F1 counts, so Shift+F1 and other combinations pass on. A bare F1 is consumed
        // even when no number is found.
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
        RequestHelp(widget);
        return true;
    }
    case QEvent::QueryWhatsThis:
        // The pointer shows the help cursor only over controls that have a page.
        event->setAccepted(HelpNumberOf(widget) != 0);
        // Returning true keeps the widget from answering the query itself.
        return true;
    case QEvent::WhatsThis:
        // Asked for once, at the control clicked; the mode ends with the answer.
        event->accept();
        // The mode is left before the page is opened, so the normal cursor returns.
        QWhatsThis::leaveWhatsThisMode();
        RequestHelp(widget);
        return true;
    default:
        return false;
    }
}
