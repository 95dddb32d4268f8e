#pragma once
// The one notification pop-up: a small frameless window that grows out of the corner next to the
// desktop's panel while it fades in, shows a header, an HTML body, up to five action buttons and
// the remind-later menu, plays the reminder's sound (repeated as asked), hands the user's choice
// to its owner and never takes the keyboard focus.

#include "app/unitNotifications.h"
#include "ui/unitSoundPlayer.h"

#include <QColor>
#include <QIcon>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QIODevice;
class QMenu;
class QScrollArea;
class QToolButton;
class TTaskBar;

namespace Ui {
class TdlgNotifications;
}

// Milliseconds of sound in a wave file: its data size over its bytes per second, rounded. The
// chunks are walked, so a header with extra chunks reads right; a data size beyond the end of the
// file counts only the bytes there. -1 when there is no "RIFF"/"WAVE" header, no format chunk
// before the data, no data chunk or no bytes per second. Reads from the device's position.
qint64 WaveDuration(QIODevice& device);
// The same for a file; -1 when it cannot be read.
qint64 WaveDuration(const QString& path);

// The picture of an image index of the program's image list: a desktop theme icon, or a style
// icon when the theme has none; null for an index without a picture.
QIcon ActionImage(int imageIndex);

// Called with (notification ID, action code); true lets the pop-up close.
using TNotificationHandler = std::function<bool(qint32 id, qint32 code)>;
using TImageProvider = std::function<QIcon(int imageIndex)>;
// Refreshes the task bar from wherever the panel geometry comes from.
using TTaskBarRefresh = std::function<void(TTaskBar& taskBar)>;

class TdlgNotifications : public QWidget, public INotificationSink {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 300;
    static constexpr int kDesignHeight = 160;
    static constexpr int kTimerInterval = 50;
    static constexpr int kFadeStep = 30;
    static constexpr int kOpaque = 255;

    // A top-level window without a parent, so it keeps showing while the main window is hidden.
    TdlgNotifications();
    ~TdlgNotifications() override;
    TdlgNotifications(const TdlgNotifications&) = delete;
    TdlgNotifications& operator=(const TdlgNotifications&) = delete;

    bool IsFree() const override;
    int ShowNotification(const TNotification& notification) override;
    void CloseNotification(qint32 sourceId) override;
    // Starts fading out and silences the sound; nothing while no notification is shown.
    void Close();

    // The owner's handler; without one every action closes the window.
    void SetActionHandler(TNotificationHandler handler);
    // Pictures for the buttons' image indexes; ActionImage until set.
    void SetImages(TImageProvider images);
    void setSoundPlayer(std::unique_ptr<ISoundPlayer> player);
    // How the task bar is refreshed before each placement; TTaskBar::Refresh until set.
    void setTaskBarRefresh(TTaskBarRefresh refresh);
    // The text view's colours (the skin's edit-field and text colours); kept for every later
    // notification.
    void SetTextColours(const QColor& background, const QColor& text);

    // One tick of the 50 ms timer: a fade step and the sound's repetition.
    void timerStep();

    qint32 sourceId() const { return mSourceId; }
    int transparency() const { return mTransparency; }
    bool isFadingIn() const { return mFadingIn; }
    bool isFadingOut() const { return mFadingOut; }
    bool isFullyShown() const { return mFullyShown; }
    bool isSoundRepeating() const { return mSoundRepeating; }
    bool isTimerActive() const { return Timer.isActive(); }
    // The remind-later menu of the notification shown; null without one.
    QMenu* delayMenu() const { return mMenu; }
    // A gathered showing: the scrolling list of its open lines (null before the first one).
    QScrollArea* linesArea() const { return mLinesArea; }
    bool isGathered() const { return mGathered; }
    int openLines() const { return int(mLines.size()); }

    // The window's height while it is transparency (0 … 255) opaque: from 10 to 100 per cent of
    // fullHeight.
    static int heightFor(int transparency, int fullHeight = kDesignHeight);
    // The full height of a gathered showing of lines on a work area workHeight pixels high: the
    // design height at least, room for up to kVisibleLines lines, never more than two thirds of
    // the work area; the rest scrolls.
    static constexpr int kLineHeight = 34;
    static constexpr int kVisibleLines = 6;
    static int gatheredHeight(int lines, int workHeight);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ensureBuilt();
    void applyPalette();
    // Shows the button when its action text is not empty; answers its action code.
    qint32 setButton(QToolButton* button, const QString& actionText);
    // Each leaf sends its tag to choose.
    void buildMenu(QMenu* menu, const QList<TDelayMenuItem>& items, const std::function<void(qint32)>& choose);
    void showLines(const QList<TNotificationLine>& lines);
    void showBody();
    // Runs the action handler for one answer; true when the answer is done with (also when the
    // handler failed, which goes to the log).
    bool answer(qint32 sourceId, qint32 code);
    void chooseLineAction(qint32 lineId, qint32 code);
    void removeLine(qint32 lineId);
    void closeGathered();
    void startSound(const QString& soundText);
    void repeatSound();
    void stopSound();
    void place(int transparency);
    void chooseAction(qint32 code, bool ignoreZero);
    void openMenu();
    bool scrollBody(QEvent* event);

    std::unique_ptr<Ui::TdlgNotifications> mUi;
    bool mBuilt = false;
    QTimer Timer;
    QMenu* mMenu = nullptr;
    QScrollArea* mLinesArea = nullptr;
    struct TLine {
        qint32 SourceId = -1;
        qint32 CloseCode = 0;
        QWidget* Row = nullptr;
    };
    QList<TLine> mLines;
    bool mGathered = false;
    int mFullHeight = kDesignHeight;
    std::array<QToolButton*, 5> mButtons{};
    std::array<qint32, 5> mCodes{};
    qint32 mCloseCode = 0;

    qint32 mSourceId = -1;
    bool mFree = true;
    bool mFadingIn = false;
    bool mFadingOut = false;
    bool mFullyShown = false;
    bool mSoundRepeating = false;
    bool mInHandler = false;
    int mTransparency = 0;

    QString mSoundFile;
    qint64 mSoundDuration = 0;
    qint32 mPlays = 0;
    qint32 mMaxPlays = 0;
    qint64 mPause = 0;
    qint64 mLastStart = 0;

    TNotificationHandler mActionHandler;
    TImageProvider mImages;
    TTaskBarRefresh mTaskBarRefresh;
    QColor mTextBackground;
    QColor mTextColour;
    std::unique_ptr<ISoundPlayer> mPlayer;
};
