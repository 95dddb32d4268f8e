#pragma once
// Notices modal dialogs opening and closing anywhere in the program. When one opens, the mouse
// and keyboard input still waiting for delivery is dropped, so a click or key meant for the
// window behind cannot land in a dialog that popped up under it. (Input from the window system
// for the windows a modal dialog blocks is already refused by Qt.)

#include <QObject>

class TModalWatcher : public QObject {
    Q_OBJECT

public:
    explicit TModalWatcher(QObject* parent = nullptr);
    ~TModalWatcher() override;
    TModalWatcher(const TModalWatcher&) = delete;
    TModalWatcher& operator=(const TModalWatcher&) = delete;

    // Removes the posted mouse, wheel and keyboard events of the whole program.
    static void DiscardPendingInput();

signals:
    void modalOpened();
    void modalClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
