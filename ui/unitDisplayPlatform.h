#pragma once
// Which of Qt's display platforms the program runs on. On a Wayland session it goes through
// XWayland (the X11 platform) where there is one: Wayland lets no program place its own windows,
// and the pop-up, its place above the panel and the tray icon need that. Without XWayland it
// runs natively, and the compositor places the pop-up. A platform the user chose with
// QT_QPA_PLATFORM is always kept.

#include <QString>

struct TDisplayPlatformChoice {
    QString Platform; // for QT_QPA_PLATFORM; empty leaves Qt's own choice
    QString LogLine;  // what the log is told; empty for nothing
};

// The choice from the environment's QT_QPA_PLATFORM, XDG_SESSION_TYPE, WAYLAND_DISPLAY and
// DISPLAY.
TDisplayPlatformChoice ChooseDisplayPlatform(const QString& qpaPlatform, const QString& sessionType,
                                             const QString& waylandDisplay, const QString& x11Display);

// Applies the choice for this process and names the desktop entry the windows belong to; called
// before the application object exists, after the log is set up.
void SelectDisplayPlatform();
