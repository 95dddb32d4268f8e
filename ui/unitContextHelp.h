#pragma once
// Context help: every control carries a help number; F1, or a click in "What's This?" mode (the
// stand-in for the title-bar help button, which Linux window managers do not draw), opens the
// help page of the number in the web browser.

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QWidget;

inline constexpr char kHelpNumberProperty[] = "helpNumber";

// The help page of a help number ("/contact_list" for 10 …) below the maker's site, with "ru/"
// first for the Russian interface; empty for a number without a page. 0 gives the help start.
QString HelpAddress(int helpNumber, const QString& language);
// The help number a widget carries, or the nearest one of its parents; 0 when none does.
int HelpNumberOf(const QWidget* widget);
void SetHelpNumber(QWidget* widget, int helpNumber);

// Watches the whole application for help requests and hands each control's number to the
// opener; a control without a number asks for nothing.
class TContextHelp : public QObject {
    Q_OBJECT

public:
    using TOpener = std::function<void(int helpNumber)>;

    explicit TContextHelp(TOpener opener, QObject* parent = nullptr);
    ~TContextHelp() override;
    TContextHelp(const TContextHelp&) = delete;
    TContextHelp& operator=(const TContextHelp&) = delete;

    // The "What's This?" action (Shift+F1): the next click on a control asks for its help.
    QAction* WhatsThisAction() const { return mWhatsThis; }
    // A request for the help of widget: its number goes to the opener unless it is 0.
    void RequestHelp(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TOpener mOpener;
    QAction* mWhatsThis;
};
