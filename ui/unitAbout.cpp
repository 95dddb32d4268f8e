/*
 * Shows the About box. TDlgAbout stacks the program name, a version line and a link to
 * ServerAddress in a fixed-size dialog, taking each caption from the message table with an English
 * fallback, and opens the link through Shell::ShellOpen. ShowAbout fills it with VersionText and
 * BuildText and runs it modally until OK, Ctrl+Enter or Escape.
 */
#include "ui/unitAbout.h"

#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "net/unitServerAddress.h"
#include "platform/platformShell.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The message's text, or the English one while no table knows the key.
QString messageOr(const QByteArray& key, const QString& english)
{
    const QString text = LoadMessage(key);
    return text.isEmpty() ? english : text;
}

} // namespace

QString AboutVersionLine(const QString& format, const QString& version, const QString& build)
{
    return FormatMessage(format, {version, build});
}

TDlgAbout::TDlgAbout(const QString& version, const QString& build, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(messageOr("msgAbout"_ba, u"About"_s));
    auto* layout = new QVBoxLayout(this);

    auto* name = new QLabel(u"Pelora"_s, this);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPixelSize(20);
    name->setFont(bold);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);

    mVersion = new QLabel(AboutVersionLine(messageOr("msgAboutVersion"_ba, u"Version: %s (Build %s)"_s), version, build), this);
    mVersion->setAlignment(Qt::AlignCenter);
    layout->addWidget(mVersion);

    const QString site = ServerAddress();
    // The address is escaped once and used for both the href and the shown text, so a character
    // such as & stays literal in the markup.
    mSiteLink = new QLabel(u"<a href=\"%1\">%1</a>"_s.arg(site.toHtmlEscaped()), this);
    mSiteLink->setAlignment(Qt::AlignCenter);
    mSiteLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The desktop's opener, as for every address the program opens.
    connect(mSiteLink, &QLabel::linkActivated, this, [](const QString& link) { Shell::ShellOpen(link); });
    layout->addWidget(mSiteLink);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // Ctrl with either Return or the keypad's Enter accepts, as OK does.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QDialog::accept);
    // Escape closes through QDialog itself.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TDlgAbout::versionLine() const
{
    // The label's own text, so the filled-in version line can be read back.
    return mVersion->text();
}

void ShowAbout(QWidget* parent)
{
    TDlgAbout dialog(VersionText, BuildText, parent);
    dialog.exec();
}
