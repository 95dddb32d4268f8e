/*
 * Decides from four environment values whether to force Qt's X11 platform. SelectDisplayPlatform
 * reads those values, sets QT_QPA_PLATFORM if a platform was chosen, logs the reason, and names
 * the desktop entry.
 */
#include "ui/unitDisplayPlatform.h"

#include "infra/unitLog.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

TDisplayPlatformChoice ChooseDisplayPlatform(const QString& qpaPlatform, const QString& sessionType,
                                             const QString& waylandDisplay, const QString& x11Display)
{
    // The user's own setting wins. Platform stays empty, so only the log line results.
    if (!qpaPlatform.isEmpty())
        return {QString(), u"Display platform chosen by QT_QPA_PLATFORM: "_s + qpaPlatform};
    // A session type of "wayland" in any case, or any WAYLAND_DISPLAY, marks a Wayland session;
    // otherwise nothing is set and nothing is logged.
    const bool wayland =
        sessionType.compare(u"wayland"_s, Qt::CaseInsensitive) == 0 || !waylandDisplay.isEmpty();
    if (!wayland) return {};
    if (!x11Display.isEmpty())
        return {u"xcb"_s, u"Wayland session: running through XWayland on display "_s + x11Display};
    return {QString(),
            u"Wayland session without XWayland: running natively; pop-ups are placed by the compositor"_s};
}

void SelectDisplayPlatform()
{
    const TDisplayPlatformChoice choice = ChooseDisplayPlatform(
        qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("XDG_SESSION_TYPE"),
        qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("DISPLAY"));
    // The variable must be written before the application object exists, because Qt reads it when
    // that object is created.
    if (!choice.Platform.isEmpty()) qputenv("QT_QPA_PLATFORM", choice.Platform.toLocal8Bit());
    if (!choice.LogLine.isEmpty()) LogMessage(choice.LogLine);
    // The Wayland app id and the X11 desktop-file hint: the menu entry's name.
    QGuiApplication::setDesktopFileName(u"com.quorel.Pelora"_s);
}
