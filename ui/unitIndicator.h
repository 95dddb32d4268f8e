#pragma once
// The small animated pictures of the main window's status bar that show background work: letters
// of congratulation being sent, an update being downloaded or installed, a feedback message being
// posted. TquorelImage is the animated picture; TActivityIndicator gives it the roles, hints and
// "Cancel" menus of that work.

#include "ui/unitImages.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

class QAction;
class QMenu;

// A picture of an image list that can step through a range of its frames.
class TquorelImage : public QWidget {
    Q_OBJECT

public:
    // How often the animation looks whether the next frame is due.
    static constexpr int kStepInterval = 50;

    explicit TquorelImage(QWidget* parent = nullptr);

    // Filled behind the picture; an invalid colour ("none", the default) leaves it transparent.
    QColor BackgroundColor() const { return mBackgroundColor; }
    void SetBackgroundColor(const QColor& colour);
    bool AnimationEnabled() const { return mAnimationEnabled; }
    // Shows the first frame and animates (true), or shows nothing and stops (false).
    void SetAnimationEnabled(bool flag);
    // Milliseconds for one pass from the first to the last frame.
    qint32 AnimationTime() const { return mAnimationTime; }
    void SetAnimationTime(qint32 value);
    qint32 AnimaitonFirstFrame() const { return mFirstFrame; }
    void SetAnimaitonFirstFrame(qint32 value);
    qint32 AnimationLastFrame() const { return mLastFrame; }
    void SetAnimationLastFrame(qint32 value);
    // Comma-separated extra milliseconds for frames first, first + 1, …; empty, non-numeric or
    // non-positive entries add nothing.
    QString FrameDelays() const { return mFrameDelays; }
    void SetFrameDelays(const QString& value);
    // Not owned; the control takes the list's image size.
    const TImageList* Images() const { return mImages; }
    void SetImages(const TImageList* list);
    // -1 shows nothing.
    qint32 ImageIndex() const { return mImageIndex; }
    void SetImageIndex(qint32 index);

    // One step of the animation at the clock's tick count: the next frame once the frame interval
    // (plus the current frame's extra time) has passed. Called by the control's own timer, which
    // runs only while the animation can move.
    void AnimationStep();
    bool isAnimationTimerActive() const { return mTimer.isActive(); }
    // The extra milliseconds FrameDelays gives frame (0 for none).
    qint32 FrameDelay(qint32 frame) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool canAnimate() const;
    void updateTimer();

    QColor mBackgroundColor;
    bool mAnimationEnabled = false;
    qint32 mAnimationTime = 0;
    qint32 mFirstFrame = 0;
    qint32 mLastFrame = 0;
    QString mFrameDelays;
    const TImageList* mImages = nullptr;
    qint32 mImageIndex = -1;

    qint64 mLastStep = 0; // tick count of the last frame step
    qint64 mHoldUntil = 0; // tick count until which the current frame is held; 0 for none
    QTimer mTimer;
};

// What an indicator shows.
enum class TIndicatorRole {
    None,
    Mail,           // letters of congratulation being sent
    UpdateDownload, // an update being checked and downloaded
    UpdateInstall,  // an update being installed; cannot be cancelled
    Feedback,       // a feedback message being posted
    Sync,           // a sync with the account's server; runs to its end
};

struct TIndicatorRoleData {
    qint32 FirstFrame = 0;
    qint32 LastFrame = 0;
    qint32 AnimationTime = 0;
    QString FrameDelays;
    QByteArray HintKey; // the message shown as the tooltip
    bool HasMenu = false;
};
TIndicatorRoleData IndicatorRoleData(TIndicatorRole role);

// The frames of all indicators in one list (the image list of the animations); indexes outside
// the roles' ranges hold empty pictures.
inline constexpr int kAnimationFrameCount = 76;
// The two-tone templates (silver and gray), one per index; null outside the roles' ranges.
QList<QImage> AnimationTemplates();
// The templates recoloured for a skin's border colour.
TImageList AnimationFrames(const QColor& border);

// One status-bar indicator: idle (hidden) or busy in a role (shown, animated, with its hint and,
// when the role can be cancelled, a context menu with the single item "Cancel").
class TActivityIndicator : public TquorelImage {
    Q_OBJECT

public:
    // name: the indicator's component name ("bimCongrat"); menuName: its menu's ("pmCongrat").
    TActivityIndicator(const QString& name, const QString& menuName, QWidget* parent = nullptr);
    ~TActivityIndicator() override;

    // Takes the role's frames, hint and menu, shows the indicator and animates it.
    void Start(TIndicatorRole role);
    // Stops, hides, clears the hint; idle again.
    void Stop();
    bool IsBusy() const { return mRole != TIndicatorRole::None; }
    TIndicatorRole Role() const { return mRole; }

    // The menu the indicator offers now: its "Cancel" menu while busy in a role that has one.
    QMenu* Menu() const;
    // The menu itself and its item, whatever the role (for translating them).
    QMenu* CancelMenu() const { return mMenu; }
    QAction* CancelAction() const { return mCancel; }

signals:
    // "Cancel" was chosen; the owner asks the worker to stop.
    void cancelRequested();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TIndicatorRole mRole = TIndicatorRole::None;
    QMenu* mMenu = nullptr;
    QAction* mCancel = nullptr;
};
