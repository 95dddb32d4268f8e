/*
 * Animates the activity indicators shown for a running download, installation, feedback, mail or
 * sync. The image widget paints one picture of a TImageList at mImageIndex and steps from the
 * first to the last frame on a timer, spreading AnimationTime evenly over the steps and holding
 * some frames longer according to a comma list of delays. TActivityIndicator takes those settings
 * from IndicatorRoleData for a role, shows itself while running, and offers a Cancel context menu
 * only for roles that allow it. AnimationTemplates places each SVG strip's frames at fixed
 * positions in one list, and AnimationFrames recolours that list for a border colour.
 */
#include "ui/unitIndicator.h"

#include "app/unitMessages.h"
#include "platform/platformDateTime.h"
#include "ui/unitSkins.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// The frame strips and the index of their first frame in the list of animations.
struct TFrameStrip {
    const char16_t* Resource;
    qint32 FirstFrame;
};

// Each FirstFrame matches the first frame that its roles in IndicatorRoleData start from, so a
// strip's frames land where those roles look for them.
constexpr TFrameStrip kFrameStrips[] = {
    {u":/images/frames/download.svg", 8},
    {u":/images/frames/install.svg", 14},
    {u":/images/frames/feedback.svg", 39},
    {u":/images/frames/mail.svg", 62},
};

} // namespace

TquorelImage::TquorelImage(QWidget* parent) : QWidget(parent)
{
    resize(16, 16);
    setAttribute(Qt::WA_TranslucentBackground);
    // The timer only polls: AnimationStep compares tick counts itself, so frames advance at the
    // derived interval, rounded up to the next timer tick.
    mTimer.setInterval(kStepInterval);
    connect(&mTimer, &QTimer::timeout, this, &TquorelImage::AnimationStep);
}

void TquorelImage::SetBackgroundColor(const QColor& colour)
{
    mBackgroundColor = colour;
    update();
}

void TquorelImage::SetAnimationEnabled(bool flag)
{
    mAnimationEnabled = flag;
    // Clears any hold left by the previous run; when disabling, index -1 leaves only the
    // background painted.
    mHoldUntil = 0;
    mLastStep = Clock::TickCount(); // the first frame gets its full interval
    SetImageIndex(flag ? mFirstFrame : -1);
    updateTimer();
}

void TquorelImage::SetAnimationTime(qint32 value)
{
    mAnimationTime = value;
    updateTimer();
}

void TquorelImage::SetAnimaitonFirstFrame(qint32 value)
{
    mFirstFrame = value;
    updateTimer();
}

void TquorelImage::SetAnimationLastFrame(qint32 value)
{
    mLastFrame = value;
    updateTimer();
}

void TquorelImage::SetFrameDelays(const QString& value)
{
    mFrameDelays = value;
}

void TquorelImage::SetImages(const TImageList* list)
{
    mImages = list;
    if (list)
        setFixedSize(list->Size());
    update();
}

void TquorelImage::SetImageIndex(qint32 index)
{
    mImageIndex = index;
    update();
}

qint32 TquorelImage::FrameDelay(qint32 frame) const
{
    // The frame's position in the delay list; with first frame 39 and delays "100,,1500", frame 39
    // holds 100 longer, frame 40 not at all, frame 41 1500, and frame 42 or later not at all.
    const qsizetype entry = frame - mFirstFrame;
    const QStringList entries = mFrameDelays.split(u',');
    if (entry < 0 || entry >= entries.size())
        return 0;
    bool ok = false;
    const qint32 delay = entries.at(entry).trimmed().toInt(&ok);
    // Unparsable, empty or non-positive entries mean no extra hold.
    return ok && delay > 0 ? delay : 0;
}

bool TquorelImage::canAnimate() const
{
    // Needs at least two frames, a non-zero time and enabling; otherwise the timer stops and the
    // current frame stays.
    return mAnimationTime != 0 && mAnimationEnabled && mLastFrame > mFirstFrame;
}

void TquorelImage::updateTimer()
{
    if (canAnimate())
        mTimer.start();
    else
        mTimer.stop();
}

void TquorelImage::AnimationStep()
{
    if (!canAnimate())
        return;
    const qint64 now = Clock::TickCount();
    if (mHoldUntil != 0) {
        if (now < mHoldUntil)
            return;
        // The extra time is over; the frame's own interval counts from here.
        mLastStep = mHoldUntil;
        mHoldUntil = 0;
    }
    // The time is spread evenly over the steps: the Mail role's frames 62 to 75 over 1000 give
    // 1000 / 13 = 76 per step after integer division.
    const qint64 interval = mAnimationTime / (mLastFrame - mFirstFrame);
    if (now - mLastStep < interval)
        return;
    mLastStep = now;
    // After the last frame, or from -1 or any index outside the range, the animation starts over
    // at the first frame.
    const qint32 next = mImageIndex >= mFirstFrame && mImageIndex < mLastFrame ? mImageIndex + 1 : mFirstFrame;
    SetImageIndex(next);
    if (const qint32 delay = FrameDelay(next); delay > 0)
        mHoldUntil = now + delay;
}

QSize TquorelImage::sizeHint() const
{
    return mImages ? mImages->Size() : QSize(16, 16);
}

void TquorelImage::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    if (mBackgroundColor.isValid())
        painter.fillRect(rect(), mBackgroundColor);
    // An index outside the list, such as -1 while stopped, draws nothing over the background.
    if (mImages && mImageIndex >= 0 && mImageIndex < mImages->Count())
        painter.drawPixmap(0, 0, mImages->Image(mImageIndex));
}

TIndicatorRoleData IndicatorRoleData(TIndicatorRole role)
{
    switch (role) {
    case TIndicatorRole::Mail:
        // Fields in order: first frame, last frame, total animation time, per-frame delays,
        // message key of the hint, and whether Cancel is offered.
        return {62, 75, 1000, QString(), "msgHintSendMail"_ba, true};
    case TIndicatorRole::UpdateDownload:
        return {8, 13, 1000, QString(), "msgHintUpdateDownload"_ba, true};
    case TIndicatorRole::UpdateInstall:
        return {14, 18, 1000, QString(), "msgHintUpdateInstall"_ba, false};
    case TIndicatorRole::Feedback:
        return {39, 59, 2000, u"100,,,,,,,,,,,,,1500"_s, "msgHintFeedback"_ba, true};
    case TIndicatorRole::Sync:
        // Sync reuses the download frames, but without the Cancel menu.
        return {8, 13, 1000, QString(), "msgHintSync"_ba, false};
    case TIndicatorRole::None:
        break;
    }
    // None gives default-constructed data.
    return {};
}

QList<QImage> AnimationTemplates()
{
    // Starts as kAnimationFrameCount null images; positions that no strip covers stay null, and
    // strip frames past the end are dropped.
    QList<QImage> templates(kAnimationFrameCount);
    for (const TFrameStrip& strip : kFrameStrips) {
        const QList<QImage> frames = FrameStrip(QString::fromUtf16(strip.Resource));
        for (qsizetype i = 0; i < frames.size() && strip.FirstFrame + i < kAnimationFrameCount; ++i)
            templates[strip.FirstFrame + i] = frames.at(i);
    }
    return templates;
}

TImageList AnimationFrames(const QColor& border)
{
    const auto [first, second] = IndicatorTemplateColours(border);
    // The two tones of the templates are replaced by the two colours derived from the border.
    return RecolourTemplates(AnimationTemplates(), first, second);
}

TActivityIndicator::TActivityIndicator(const QString& name, const QString& menuName, QWidget* parent)
    : TquorelImage(parent), mMenu(new QMenu(this)), mCancel(new QAction(u"Cancel"_s, mMenu))
{
    setObjectName(name);
    mMenu->setObjectName(menuName);
    mCancel->setObjectName(menuName + u"Cancel"_s);
    mMenu->addAction(mCancel);
    connect(mCancel, &QAction::triggered, this, &TActivityIndicator::cancelRequested);
    hide();
}

TActivityIndicator::~TActivityIndicator() = default;

void TActivityIndicator::Start(TIndicatorRole role)
{
    if (role == TIndicatorRole::None) {
        Stop();
        return;
    }
    const TIndicatorRoleData data = IndicatorRoleData(role);
    // A "Cancel" still open from the download must not reach an installation.
    if (!data.HasMenu)
        mMenu->hide();
    mRole = role;
    // Frame range and timing are set before enabling, because SetAnimationEnabled jumps to the new
    // first frame and restarts the timer.
    SetAnimaitonFirstFrame(data.FirstFrame);
    SetAnimationLastFrame(data.LastFrame);
    SetAnimationTime(data.AnimationTime);
    SetFrameDelays(data.FrameDelays);
    setToolTip(LoadMessage(data.HintKey));
    SetAnimationEnabled(true);
    show();
}

void TActivityIndicator::Stop()
{
    // The role is cleared first, so Menu() returns null from here on.
    mRole = TIndicatorRole::None;
    SetAnimationEnabled(false);
    hide();
    setToolTip(QString());
    mMenu->hide();
}

QMenu* TActivityIndicator::Menu() const
{
    // A role without Cancel gives null even while running, so no context menu appears.
    return IsBusy() && IndicatorRoleData(mRole).HasMenu ? mMenu : nullptr;
}

void TActivityIndicator::contextMenuEvent(QContextMenuEvent* event)
{
    if (QMenu* menu = Menu()) {
        menu->popup(event->globalPos());
        event->accept();
        return;
    }
    // An ignored event passes on to the parent widget, which may show its own menu.
    event->ignore();
}
