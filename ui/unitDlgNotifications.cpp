/*
 * Runs the notification pop-up: a frameless, always-on-top window that grows and fades in at the
 * task bar's pop-up position and shows either one reminder's HTML body with action buttons and a
 * delay menu, or a gathered list of lines with buttons of their own. ShowNotification fills and
 * starts it only while it is free; a single-shot timer drives the fade steps and the sound
 * repeats, and Close starts the fade-out that frees it. Clicks become action codes for the handler
 * set by SetActionHandler, and a true answer closes the pop-up or the line. WAV durations and
 * icons for image indexes come from the helpers at the top.
 */
#include "ui/unitDlgNotifications.h"

#include "infra/unitLog.h"
#include "model/unitReminder.h"
#include "platform/platformCodePage.h"
#include "platform/platformDateTime.h"
#include "ui/unitTaskBar.h"

#include "ui_unitDlgNotifications.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtEndian>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFontPixels = 13;
// Used when a sound's pause is negative; it is in seconds and is turned into milliseconds in
// startSound.
constexpr int kDefaultPauseSeconds = 10;

// Reads four bytes at offset as an unsigned little-endian integer; each caller first checks that
// bytes holds at least offset + 4 bytes.
quint32 littleEndian32(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// One icon choice: the image index an action spec names, the desktop theme names to try, and a
// style icon for when the theme has none of them.
struct TImageEntry {
    int Index;
    std::array<const char16_t*, 3> ThemeNames; // tried in order; unused places are null
    QStyle::StandardPixmap Fallback;
};

// The pictures of the image indexes the action specs name.
const TImageEntry kActionImages[] = {
    {6, {u"edit-delete", u"user-trash", nullptr}, QStyle::SP_TrashIcon},
    {18, {u"mail-send", u"mail-message-new", nullptr}, QStyle::SP_CommandLink},
    {24, {u"process-stop", u"media-playback-stop", nullptr}, QStyle::SP_BrowserStop},
    {26, {u"help-contents", u"help-browser", nullptr}, QStyle::SP_DialogHelpButton},
    {31, {u"help-contents", u"help-browser", nullptr}, QStyle::SP_DialogHelpButton},
    {34, {u"dialog-ok", u"emblem-ok", u"object-select"}, QStyle::SP_DialogOkButton},
    {35, {u"document-edit", u"document-properties", u"accessories-text-editor"}, QStyle::SP_FileDialogDetailedView},
    {36, {u"appointment-soon", u"alarm-symbolic", u"chronometer"}, QStyle::SP_BrowserReload},
};

// Press, release and double-click all count, so a click is swallowed whole while the window is not
// yet fully shown.
bool isMouseClick(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}

} // namespace

// Returns the playing time in milliseconds of a RIFF/WAVE stream read from its current position,
// or -1 when the header, a chunk or the format is missing or cut short. Chunks before "data" are
// skipped by their declared size, and only the byte rate is taken from "fmt ".
qint64 WaveDuration(QIODevice& device)
{
    const QByteArray riff = device.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return -1;
    quint32 bytesPerSecond = 0;
    for (;;) {
        const QByteArray chunk = device.read(8);
        if (chunk.size() < 8)
            return -1;
        const quint32 size = littleEndian32(chunk, 4);
        qint64 skip = size + (size & 1); // chunks are padded to an even length
        if (chunk.startsWith("fmt ")) {
            // Only the first 16 bytes of the format are read, and the byte rate sits at offset 8
            // of them; skip covers the rest, so an 18-byte fmt chunk leaves 2 bytes to skip.
            const QByteArray format = device.read(16);
            if (size < 16 || format.size() < 16)
                return -1;
            bytesPerSecond = littleEndian32(format, 8);
            skip -= 16;
        } else if (chunk.startsWith("data")) {
            // A data chunk that comes before any fmt chunk has no byte rate to divide by.
            if (bytesPerSecond == 0)
                return -1;
            // A declared data size larger than what is left in the file is cut to the bytes
            // present, so a truncated file gives the playing time of what it actually holds.
            const qint64 present = std::max<qint64>(0, device.size() - device.pos());
            const qint64 length = std::min<qint64>(size, present);
            // Rounds to the nearest millisecond: 88 200 bytes at 44 100 bytes per second gives (88
            // 200 000 + 22 050) / 44 100 = 2000.
            return (length * 1000 + bytesPerSecond / 2) / bytesPerSecond;
        }
        // Refusing a seek past the end stops the loop when a file ends partway through a chunk.
        if (device.pos() + skip > device.size() || !device.seek(device.pos() + skip))
            return -1;
    }
}

// A file that cannot be opened gives -1, the same as a malformed one.
qint64 WaveDuration(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return WaveDuration(file);
}

// Returns the first theme icon of the index's entry that the desktop provides, else the entry's
// style icon; an index not in the table gives a null icon.
QIcon ActionImage(int imageIndex)
{
    for (const TImageEntry& entry : kActionImages) {
        if (entry.Index != imageIndex)
            continue;
        for (const char16_t* name : entry.ThemeNames) {
            // Names are packed at the front of the array, so the first null ends the list.
            if (!name)
                break;
            const QString themeName = QString::fromUtf16(name);
            if (QIcon::hasThemeIcon(themeName))
                return QIcon::fromTheme(themeName);
        }
        return QApplication::style()->standardIcon(entry.Fallback);
    }
    return {};
}

// On X11 the pop-up bypasses the window manager, like the desktop's own notifications: no task
// bar entry, no focus taken, and it stays exactly where it is placed.
TdlgNotifications::TdlgNotifications()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::X11BypassWindowManagerHint),
      mUi(std::make_unique<Ui::TdlgNotifications>()),
      mImages(ActionImage),
      mTaskBarRefresh([](TTaskBar& taskBar) { taskBar.Refresh(); }),
      mPlayer(MakeSoundPlayer())
{
    // Showing never activates the window, so the pop-up does not take the keyboard from whatever
    // the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    resize(kDesignWidth, kDesignHeight);
    // -1 marks a button slot with no action code.
    mCodes.fill(-1);

    // The desktop's interface face at the window's fixed pixel size.
    QFont face = QApplication::font();
    face.setPixelSize(kFontPixels);
    setFont(face);

    // The timer is single-shot: timerStep restarts it only while a fade or a sound repeat is
    // running, so it sits idle otherwise.
    Timer.setInterval(kTimerInterval);
    Timer.setSingleShot(true);
    connect(&Timer, &QTimer::timeout, this, &TdlgNotifications::timerStep);
}

TdlgNotifications::~TdlgNotifications() = default;

// The controls are made when the first notification comes: a session in which nothing falls due
// never pays for them.
void TdlgNotifications::ensureBuilt()
{
    // mBuilt is set before setupUi, so every later call returns here at once.
    if (mBuilt) return;
    mBuilt = true;
    mUi->setupUi(this);

    const QFont face = font();
    QFont bold = face;
    bold.setBold(true);
    mUi->lblCaption->setFont(bold);
    mUi->htmlDescr->document()->setDefaultFont(face);
    mUi->htmlDescr->document()->setDocumentMargin(5);
    // Monospaced HTML elements in the body use the system's fixed font.
    mUi->htmlDescr->document()->setDefaultStyleSheet(
        u"pre, tt, code, kbd, samp { font-family: \"%1\"; }"_s.arg(
            QFontDatabase::systemFont(QFontDatabase::FixedFont).family()));

    mButtons = {mUi->btnAction1, mUi->btnAction2, mUi->btnAction3, mUi->btnAction4, mUi->btnAction5};
    for (std::size_t i = 0; i < mButtons.size(); ++i) {
        // A click sends whatever code its slot holds in mCodes at the time of the click, so each
        // ShowNotification only needs to refresh the codes, not reconnect the buttons.
        connect(mButtons[i], &QToolButton::clicked, this, [this, i] { chooseAction(mCodes[i], true); });
        mButtons[i]->hide();
    }
    mUi->btnActionMenu->hide();
    connect(mUi->btnActionMenu, &QToolButton::clicked, this, &TdlgNotifications::openMenu);
    // Passing ignoreZero false means a zero close code is still sent; in the gathered list the
    // close button answers every line.
    connect(mUi->btnClose, &QToolButton::clicked, this, [this] { chooseAction(mCloseCode, false); });

    // Clicks before the window is fully shown and every wheel turn are handled here, for the
    // window and everything in it.
    installEventFilter(this);
    // Only the children that exist now are filtered; the list area and the rows made later by
    // showLines install the filter themselves.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children)
        child->installEventFilter(this);
    // The skin's sheet styles the controls when they are polished: before the pop-up's own
    // colours are put on them, never after.
    ensurePolished();
}

bool TdlgNotifications::IsFree() const
{
    return mFree;
}

// Maps transparency 0…255 to a share of fullHeight that never falls below 10 %: with fullHeight
// 200, transparency 127 gives 50 % and 100 pixels, while transparency 0 still gives 20 pixels.
int TdlgNotifications::heightFor(int transparency, int fullHeight)
{
    const int percent = std::clamp(qRound(transparency / 255.0 * 100.0), 10, 100);
    return qRound(fullHeight * percent / 100.0);
}

// Grows with the number of lines up to kVisibleLines, is capped at two thirds of the work area,
// and never drops below kDesignHeight; with a 768-pixel work area the cap is 512.
int TdlgNotifications::gatheredHeight(int lines, int workHeight)
{
    constexpr int kFrame = 24 + 8; // the header above the list, the bevel around it
    const int wanted = kFrame + std::min(lines, kVisibleLines) * kLineHeight;
    return std::max(kDesignHeight, std::min(wanted, workHeight * 2 / 3));
}

// Returns kNotificationBusy while a pop-up is showing or still fading out; otherwise it fills the
// window, starts the sound and the fade-in, and returns kNotificationShown.
int TdlgNotifications::ShowNotification(const TNotification& notification)
{
    if (!mFree)
        return kNotificationBusy;
    ensureBuilt();
    mSourceId = notification.SourceId;
    // From here until the fade-out finishes, any further notification is refused.
    mFree = false;

    // The window starts hidden and fully transparent, so place sizes it at the minimum height of
    // 10 %.
    hide();
    mTransparency = 0;
    setWindowOpacity(0.0);

    applyPalette();
    mUi->lblCaption->setText(u' ' + notification.Caption);
    mCloseCode = notification.CloseCode;
    // Lines present means the gathered list; otherwise the window shows the single HTML body.
    if (notification.Lines.isEmpty()) {
        showBody();
        mUi->htmlDescr->setHtml(notification.Html);
    } else {
        showLines(notification.Lines);
    }

    for (std::size_t i = 0; i < mButtons.size(); ++i)
        mCodes[i] = mGathered ? -1 : setButton(mButtons[i], notification.Actions[i]);
    if (mGathered)
        for (QToolButton* button : mButtons) button->hide();

    // The previous notification's menu is deleted before a new one is built, so menus do not pile
    // up.
    delete mMenu;
    mMenu = nullptr;
    if (!mGathered && notification.Menu && !notification.MenuAction.isEmpty()) {
        mMenu = new QMenu(this);
        mMenu->setObjectName(u"pmDelay"_s);
        buildMenu(mMenu, notification.Menu->Items, [this](qint32 code) { chooseAction(code, true); });
        // Its own code is never sent: the menu's items send theirs.
        setButton(mUi->btnActionMenu, notification.MenuAction);
    } else {
        mUi->btnActionMenu->hide();
    }

    startSound(notification.Sound);

    mFadingIn = true;
    mFadingOut = false;
    mFullyShown = false;
    // The window is placed at its starting size before show, so it first appears already at the
    // task bar's pop-up position.
    place(mTransparency);
    show();
    raise();
    mUi->htmlDescr->verticalScrollBar()->setValue(0);
    Timer.start();
    return kNotificationShown;
}

void TdlgNotifications::CloseNotification(qint32 sourceId)
{
    // Ignored while free or already fading out. In the list, any source other than the one that
    // opened the pop-up removes just its own line; the opening source closes the whole pop-up
    // without answering the other lines.
    if (mFree || mFadingOut) return;
    if (mGathered && sourceId != mSourceId)
        removeLine(sourceId);
    else if (sourceId == mSourceId)
        Close();
}

// Returns the window to the single-body layout and deletes the rows of any earlier list; showLines
// calls it first and then switches to the list.
void TdlgNotifications::showBody()
{
    mGathered = false;
    mFullHeight = kDesignHeight;
    for (const TLine& line : std::as_const(mLines)) delete line.Row;
    mLines.clear();
    if (mLinesArea) mLinesArea->hide();
    mUi->htmlDescr->show();
    mUi->pnlBevel->setGeometry(2, 24, 296, 101);
}

// The list replaces the body and the row of buttons under it: each line carries its own.
void TdlgNotifications::showLines(const QList<TNotificationLine>& lines)
{
    showBody();
    mGathered = true;
    // The task bar is refreshed before its work area caps the list height; an empty work area
    // counts as 768 pixels high.
    TTaskBar& taskBar = TaskBar();
    if (mTaskBarRefresh) mTaskBarRefresh(taskBar);
    const int workHeight = taskBar.WorkArea.isEmpty() ? 768 : taskBar.WorkArea.height();
    mFullHeight = gatheredHeight(int(lines.size()), workHeight);
    mUi->pnlBevel->setGeometry(2, 24, kDesignWidth - 4, mFullHeight - 24 - 4);
    mUi->htmlDescr->hide();
    if (!mLinesArea) {
        mLinesArea = new QScrollArea(mUi->pnlBevel);
        mLinesArea->setObjectName(u"lstLines"_s);
        mLinesArea->setFrameShape(QFrame::NoFrame);
        mLinesArea->setFocusPolicy(Qt::NoFocus);
        mLinesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        mLinesArea->setWidgetResizable(true);
        mLinesArea->installEventFilter(this);
        mLinesArea->viewport()->installEventFilter(this);
    }
    mLinesArea->setGeometry(2, 2, mUi->pnlBevel->width() - 4, mUi->pnlBevel->height() - 4);
    auto* list = new QWidget;
    list->setObjectName(u"pnlLines"_s);
    list->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(2);
    for (const TNotificationLine& line : lines) {
        auto* row = new QWidget(list);
        // Each row is named after its source id.
        row->setObjectName(u"line%1"_s.arg(line.SourceId));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        auto* text = new QLabel(row);
        text->setObjectName(u"lblLine"_s);
        text->setTextFormat(Qt::RichText);
        text->setWordWrap(true);
        text->setText(line.Html);
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        layout->addWidget(text, 1);
        // The id and each button's code are captured by value, so a click answers its own line
        // even after other lines have been removed.
        const qint32 id = line.SourceId;
        const auto addButton = [&](const QString& actionText, const QString& name) -> QToolButton* {
            auto* button = new QToolButton(row);
            button->setObjectName(name);
            button->setFocusPolicy(Qt::NoFocus);
            button->setAutoRaise(true);
            button->setIconSize(QSize(20, 20));
            button->setFixedSize(28, 28);
            const qint32 code = setButton(button, actionText);
            layout->addWidget(button);
            connect(button, &QToolButton::clicked, this, [this, id, code] { chooseLineAction(id, code); });
            return button;
        };
        if (line.Menu && !line.MenuAction.isEmpty()) {
            auto* menu = new QMenu(row);
            menu->setObjectName(u"pmLineDelay"_s);
            buildMenu(menu, line.Menu->Items, [this, id](qint32 code) { chooseLineAction(id, code); });
            QToolButton* later = addButton(line.MenuAction, u"btnLineMenu"_s);
            // The menu button sends no code of its own: the click connection that addButton made
            // is dropped and replaced by opening the line's menu, under the same guards as the
            // other buttons.
            disconnect(later, &QToolButton::clicked, this, nullptr);
            connect(later, &QToolButton::clicked, this, [this, menu] {
                if (mFullyShown && !mInHandler) menu->popup(QCursor::pos());
            });
        }
        // Empty action texts make no button; names follow the slot, so a line with only slot 3
        // filled gets just btnLineAction3.
        for (std::size_t i = 0; i < line.Actions.size(); ++i)
            if (!line.Actions[i].isEmpty()) addButton(line.Actions[i], u"btnLineAction%1"_s.arg(i + 1));
        column->addWidget(row);
        // mLines keeps each line's close code for closeGathered and its row for removeLine.
        mLines.append({line.SourceId, line.CloseCode, row});
    }
    column->addStretch(1);
    mLinesArea->setWidget(list); // the previous list goes with it
    // The new rows get the filter here, because they did not exist when ensureBuilt installed it
    // on the window's children.
    for (QWidget* child : list->findChildren<QWidget*>()) child->installEventFilter(this);
    list->installEventFilter(this);
    mLinesArea->verticalScrollBar()->setValue(0);
    mLinesArea->show();
}

bool TdlgNotifications::answer(qint32 sourceId, qint32 code)
{
    // With no handler every answer counts as done. While the handler runs, mInHandler keeps every
    // button and menu of the window from acting.
    if (!mActionHandler) return true;
    mInHandler = true;
    bool done = true;
    try {
        done = mActionHandler(sourceId, code);
    } catch (const std::exception& error) {
        // A failed action still lets the pop-up go: it would otherwise stay with nothing to do.
        LogMessage(u"Notification action %1 of %2 failed: %3"_s.arg(code).arg(sourceId).arg(
            QString::fromUtf8(error.what())));
    } catch (...) {
        LogMessage(u"Notification action %1 of %2 failed"_s.arg(code).arg(sourceId));
    }
    mInHandler = false;
    return done;
}

void TdlgNotifications::chooseLineAction(qint32 lineId, qint32 code)
{
    // A code of zero or less sends nothing; any real answer stops the sound first.
    if (!mFullyShown || mInHandler || code <= 0) return;
    stopSound();
    // The line stays when the handler returns false.
    if (answer(lineId, code)) removeLine(lineId);
}

void TdlgNotifications::removeLine(qint32 lineId)
{
    for (qsizetype i = 0; i < mLines.size(); ++i) {
        if (mLines[i].SourceId != lineId) continue;
        // Deleted later: the click that answered it may still be on its way out of a button.
        mLines[i].Row->hide();
        mLines[i].Row->deleteLater();
        mLines.removeAt(i);
        break;
    }
    // Removing the last line closes the pop-up.
    if (mLines.isEmpty()) Close();
}

// Closing the whole list answers every open line as its own close would.
void TdlgNotifications::closeGathered()
{
    // Works on a copy, because a handler may call CloseNotification and remove lines while this
    // loop runs; every line gets its close code whatever the handler answers.
    const QList<TLine> open = mLines;
    for (const TLine& line : open) answer(line.SourceId, line.CloseCode);
    for (const TLine& line : open) line.Row->deleteLater();
    mLines.clear();
    Close();
}

void TdlgNotifications::Close()
{
    // Once the window is free this does nothing; otherwise any fade-in turns into a fade-out from
    // the current transparency.
    if (mFree)
        return;
    if (mMenu)
        mMenu->close();
    mFullyShown = false;
    mFadingIn = false;
    mFadingOut = true;
    Timer.start();
    // stopSound leaves the timer running here, because mFadingOut was set before it is called.
    stopSound();
}

void TdlgNotifications::SetActionHandler(TNotificationHandler handler)
{
    mActionHandler = std::move(handler);
}

void TdlgNotifications::SetImages(TImageProvider images)
{
    // A null provider brings back the built-in ActionImage lookup, so setButton always has a
    // provider to call.
    mImages = images ? std::move(images) : TImageProvider(ActionImage);
}

void TdlgNotifications::setSoundPlayer(std::unique_ptr<ISoundPlayer> player)
{
    // The old player is stopped before it is replaced, so any sound it is playing ends.
    if (mPlayer)
        mPlayer->Stop();
    mPlayer = std::move(player);
}

void TdlgNotifications::setTaskBarRefresh(TTaskBarRefresh refresh)
{
    mTaskBarRefresh = std::move(refresh);
}

void TdlgNotifications::timerStep()
{
    Timer.stop();
    if (mFadingIn) {
        // Each tick adds kFadeStep up to kOpaque and grows the window with it; buttons answer only
        // once the last step sets mFullyShown.
        mTransparency = std::min(mTransparency + kFadeStep, kOpaque);
        place(mTransparency);
        setWindowOpacity(mTransparency / double(kOpaque));
        if (mTransparency == kOpaque) {
            mFadingIn = false;
            mFullyShown = true;
        }
    }
    if (mFadingOut) {
        // Fading out changes only the opacity, not the height; at 0 the window hides, its opacity
        // is reset for the next show, and it becomes free.
        mTransparency = std::max(mTransparency - kFadeStep, 0);
        setWindowOpacity(mTransparency / double(kOpaque));
        if (mTransparency == 0) {
            mFadingOut = false;
            mFullyShown = false;
            mFree = true;
            hide();
            setWindowOpacity(1.0);
        }
    }
    // Sound repeats are checked on the same ticks, so a repeating sound keeps the timer alive
    // after the fade-in has ended.
    if (mSoundRepeating)
        repeatSound();
    // Fully shown and silent, the window needs no ticks.
    if (mFadingIn || mFadingOut || mSoundRepeating)
        Timer.start();
}

void TdlgNotifications::SetTextColours(const QColor& background, const QColor& text)
{
    mTextBackground = background;
    mTextColour = text;
    applyPalette();
}

void TdlgNotifications::applyPalette()
{
    if (!mBuilt) return; // the colours are applied when the controls are made
    // Colours follow the current skin: the body on the window colour, the header highlighted.
    QPalette body = palette();
    // Without a set background the body takes the skin's window colour as its base.
    body.setColor(QPalette::Base, mTextBackground.isValid() ? mTextBackground : body.color(QPalette::Window));
    if (mTextColour.isValid()) body.setColor(QPalette::Text, mTextColour);
    mUi->htmlDescr->setPalette(body);

    QPalette header = palette();
    // The header uses the highlight colour pair, so the caption and the close button read as
    // selected text.
    header.setColor(QPalette::Window, header.color(QPalette::Highlight));
    header.setColor(QPalette::WindowText, header.color(QPalette::HighlightedText));
    header.setColor(QPalette::ButtonText, header.color(QPalette::HighlightedText));
    mUi->pnlHeader->setPalette(header);
}

qint32 TdlgNotifications::setButton(QToolButton* button, const QString& actionText)
{
    // The icon comes from the image index, the hint serves as both text and tooltip, and an empty
    // action text hides the button; the returned code is what a click on it sends.
    const TActionSpec action = TActionSpec::Parse(actionText);
    button->setIcon(mImages(action.ImageIndex));
    // Shown in place of a missing picture.
    button->setText(action.Hint);
    button->setToolTip(action.Hint);
    button->setVisible(!actionText.isEmpty());
    return action.Code;
}

void TdlgNotifications::buildMenu(QMenu* menu, const QList<TDelayMenuItem>& items,
                                  const std::function<void(qint32)>& choose)
{
    for (const TDelayMenuItem& item : items) {
        // A hidden item is skipped together with its separator.
        if (!item.Visible)
            continue;
        if (item.Items.isEmpty()) {
            QAction* action = menu->addAction(item.Caption);
            action->setObjectName(CodePage::wideFromAnsi(item.Name));
            action->setData(item.Tag);
            // The item's Tag is the code sent when it is chosen.
            const qint32 code = item.Tag;
            connect(action, &QAction::triggered, this, [choose, code] { choose(code); });
        } else {
            auto* sub = new QMenu(item.Caption, menu);
            sub->setObjectName(CodePage::wideFromAnsi(item.Name));
            buildMenu(sub, item.Items, choose);
            // A branch whose every leaf is hidden offers nothing.
            if (sub->isEmpty()) {
                delete sub;
                continue;
            }
            menu->addMenu(sub);
        }
        if (item.SeparatorAfter)
            menu->addSeparator();
    }
}

void TdlgNotifications::startSound(const QString& soundText)
{
    // Any earlier repetition ends first, so a notification without a usable sound stays silent.
    mSoundRepeating = false;
    const TReminderSound sound = TReminderSound::fromText(soundText);
    const QString& file = sound.file;
    if (!sound.enabled || file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // Only a WAV file whose length can be read is played, since that length decides when a repeat
    // is due.
    const qint64 duration = WaveDuration(file);
    if (duration <= 0)
        return;
    mSoundFile = file;
    mSoundDuration = duration;
    mPlays = 1;
    mLastStart = Clock::TickCount();
    // A count of 0 repeats until the sound is stopped; 1 plays it once.
    mMaxPlays = sound.count;
    // A negative pause would restart the sound at every tick before it has ended.
    mPause = qint64(sound.pause < 0 ? kDefaultPauseSeconds : sound.pause) * 1000;
    if (mPlayer)
        mPlayer->Play(mSoundFile);
    mSoundRepeating = true;
}

void TdlgNotifications::repeatSound()
{
    const qint64 now = Clock::TickCount();
    // A repeat is due once the last play has ended and the pause has passed: for a 2000 ms sound
    // with a 10 s pause, the next start comes 12 000 ms after the last one.
    if (now < mLastStart + mSoundDuration + mPause)
        return;
    // A sound file removed in the meantime ends the repetition.
    if (mSoundFile.isEmpty() || !QFileInfo(mSoundFile).isFile()) {
        mSoundRepeating = false;
        return;
    }
    ++mPlays;
    // mPlays counts the play about to start: with a count of 3, the fourth attempt finds 3 < 4 and
    // stops, so the sound plays three times in all.
    if (mMaxPlays != 0 && mMaxPlays < mPlays) {
        mSoundRepeating = false;
        return;
    }
    mLastStart = now;
    if (mPlayer)
        mPlayer->Play(mSoundFile);
}

void TdlgNotifications::stopSound()
{
    mSoundRepeating = false;
    // During a fade the timer keeps running, because the fade still needs its ticks.
    if (!mFadingIn && !mFadingOut)
        Timer.stop();
    if (mPlayer)
        mPlayer->Stop();
}

void TdlgNotifications::place(int transparency)
{
    // The task bar is refreshed on every call, so each fade step follows a bar that has moved or
    // changed size.
    TTaskBar& taskBar = TaskBar();
    if (mTaskBarRefresh)
        mTaskBarRefresh(taskBar);
    const QSize size(kDesignWidth, heightFor(transparency, mFullHeight));
    setGeometry(QRect(taskBar.PopupPosition(size), size));
}

void TdlgNotifications::chooseAction(qint32 code, bool ignoreZero)
{
    // A handler may ask the user first; the window's buttons wait until it has answered.
    if (!mFullyShown || mInHandler)
        return;
    stopSound();
    // Only the close button passes ignoreZero false; in the list it answers and closes every line
    // instead of sending one code.
    if (mGathered && !ignoreZero) {
        closeGathered();
        return;
    }
    // Buttons and menu items with a zero code send nothing, while the close button still sends its
    // zero code.
    if (ignoreZero && code == 0)
        return;
    // The pop-up stays when the handler returns false.
    if (answer(mSourceId, code))
        Close();
}

void TdlgNotifications::openMenu()
{
    if (mFullyShown && !mInHandler && mMenu)
        mMenu->popup(QCursor::pos());
}

// Scrolls the list in gathered mode, otherwise the HTML body, by half the wheel's angle delta, so
// one notch of 120 moves 60 units. The event is always consumed, so a wheel turn outside the body
// scrolls nothing and reaches no other control.
bool TdlgNotifications::scrollBody(QEvent* event)
{
    const auto* wheel = static_cast<QWheelEvent*>(event);
    QAbstractScrollArea* body = mGathered && mLinesArea ? static_cast<QAbstractScrollArea*>(mLinesArea)
                                                        : static_cast<QAbstractScrollArea*>(mUi->htmlDescr);
    const QPoint at = body->mapFromGlobal(wheel->globalPosition().toPoint());
    if (body->rect().contains(at)) {
        QScrollBar* bar = body->verticalScrollBar();
        bar->setValue(bar->value() - wheel->angleDelta().y() / 2);
    }
    return true;
}

bool TdlgNotifications::eventFilter(QObject* watched, QEvent* event)
{
    // Wheel turns are handled before the click check, so scrolling works even while the window
    // fades in.
    if (event->type() == QEvent::Wheel)
        return scrollBody(event);
    // Until the window is fully shown a click neither reaches it nor activates it.
    if (isMouseClick(event->type()) && !mFullyShown)
        return true;
    return QWidget::eventFilter(watched, event);
}

void TdlgNotifications::closeEvent(QCloseEvent* event)
{
    // Closed by the window system (a session that ends asks every window): never refused, so
    // the window is simply gone and free again, silent, with no timer left running.
    event->accept();
    mFadingIn = false;
    mFadingOut = false;
    mFullyShown = false;
    stopSound();
    Timer.stop();
    if (mMenu)
        mMenu->close();
    mTransparency = 0;
    setWindowOpacity(1.0);
    mFree = true;
}
