/*
 * Filters events of the main window and of each registered item view to give the lists shared
 * behaviour. Per-view settings and hover state live in mStates, keyed by view. AddView replaces
 * that state, so it must come before the Set… calls for the same view. Key presses run through
 * KeyTyped, FindRow and findIn to move the selection. Wheel events anywhere in the window go to
 * Wheel, which scrolls the active list. Pointer moves go to HoverAt, which picks a hint and shows
 * it through showHint. TimerHint, the expiry timer, modal dialogs, application deactivation and
 * the pointer leaving the window all take the hint away again.
 */
#include "ui/unitListConventions.h"

#include "platform/platformCodePage.h"
#include "platform/platformDateTime.h"
#include "ui/unitRecordListModel.h"
#include "ui/unitRecordTable.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QWheelEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// angleDelta reports one ordinary wheel notch as 120 (eighths of a degree).
constexpr int kWheelNotch = 120;

// Line breaks count as one space, in the width test and in the hint.
QString oneLine(QString text)
{
    // The pair is replaced first so that a CR LF line break becomes one space, not two.
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

TListConventions::TListConventions(QWidget* window, QObject* parent)
    : QObject(parent), mWindow(window), mHint(nullptr, Qt::ToolTip)
{
    // Replaceable through SetCursorPosition; the hint poll and the Leave check read the pointer
    // only through this function.
    mCursorPosition = [] { return QCursor::pos(); };
    mHint.setObjectName(u"lHint"_s);
    mHint.setWordWrap(true);
    mHint.setMaximumWidth(kHintMaxWidth);
    mHint.setMargin(3);
    mHint.setForegroundRole(QPalette::ToolTipText);
    mHint.setBackgroundRole(QPalette::ToolTipBase);
    mHint.setAutoFillBackground(true);
    // The hint must take no pointer events, or the window would see the pointer leave onto it and
    // take it away at once.
    mHint.setWindowFlags(Qt::ToolTip | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    mHint.setAttribute(Qt::WA_TransparentForMouseEvents);
    mHint.setAttribute(Qt::WA_ShowWithoutActivating);

    // While a hint is up, TimerHint checks every 100 ms whether the pointer has left the list, and
    // the single-shot expiry removes the hint after 15 s in any case.
    TimerHint.setInterval(kHintCheckInterval);
    connect(&TimerHint, &QTimer::timeout, this, &TListConventions::TimerHintStep);
    mHintExpiry.setSingleShot(true);
    mHintExpiry.setInterval(kHintDuration);
    connect(&mHintExpiry, &QTimer::timeout, this, &TListConventions::HideHint);
    connect(&mModalWatcher, &TModalWatcher::modalOpened, this, &TListConventions::HideHint);
    // Closing a modal dialog starts a 1000 ms period in which HintsSuppressed blocks new hints.
    connect(&mModalWatcher, &TModalWatcher::modalClosed, this, &TListConventions::NoteModalClosed);

    // Only the window and the lists' own widgets are watched: the rest of the program's events
    // never pass through here.
    if (window) window->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) HideHint();
    });
}

TListConventions::~TListConventions() = default;

qint64 TListConventions::ClockTick()
{
    return Clock::TickCount();
}

void TListConventions::AddView(QAbstractItemView* view)
{
    mViews.append(view);
    mStates.insert(view, TViewState());
    // Without mouse tracking, MouseMove reaches the viewport only while a button is held, and
    // hover hints would never appear.
    view->setMouseTracking(true);
    view->viewport()->setMouseTracking(true);
    QHeaderView* header = ColumnHeader(view);
    // Header events reach eventFilter only for the window-wide wheel handling, because viewOf
    // matches just the view and its viewport.
    for (QWidget* widget : {static_cast<QWidget*>(view), view->viewport(), static_cast<QWidget*>(header),
                            header ? header->viewport() : nullptr})
        if (widget) widget->installEventFilter(this);
}

void TListConventions::SetSearchColumns(QAbstractItemView* view, const QList<int>& columns)
{
    // operator[] creates a default state for a view not yet added.
    mStates[view].SearchColumns = columns;
}

void TListConventions::SetIconColumns(QAbstractItemView* view, const QList<int>& columns, TIconHint hint)
{
    TViewState& state = mStates[view];
    state.IconColumns = columns;
    state.IconHint = std::move(hint);
}

void TListConventions::SetTextReserve(QAbstractItemView* view, int column, int width)
{
    mStates[view].Reserves.insert(column, width);
}

bool TListConventions::IsSearchKey(QChar key)
{
    const char16_t code = key.unicode();
    // Only these four punctuation marks, ASCII digits and ASCII letters count among the 7-bit
    // characters; 'a' is a search key, '!' is not.
    if (code == u' ' || code == u'-' || code == u'.' || code == u'_') return true;
    if ((code >= u'0' && code <= u'9') || (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z'))
        return true;
    if (code < 0x80) return false;
    // The letters of the code page's upper half; an unmappable character comes back as "?".
    const QByteArray ansi = CodePage::ansiFromWide(QString(key));
    // A non-ASCII character counts only when it converts to a single byte of 192 or more in the
    // ANSI code page.
    return ansi.size() == 1 && static_cast<unsigned char>(ansi.at(0)) >= 192;
}

bool TListConventions::KeyTyped(QAbstractItemView* view, const QString& text)
{
    if (text.isEmpty()) return false;
    const qint64 now = ClockTick();
    // Every key with text extends or restarts the search text, whether or not it is a search key.
    // Keys 'a' at 0 ms and 'b' at 400 ms give "ab", but 'c' at 1500 ms restarts with "c" because
    // 1100 ms exceeds kSearchGap.
    const QString key = text.left(1).toLower();
    if (mLastKeyTick && now - *mLastKeyTick <= kSearchGap)
        mSearchText += key;
    else
        mSearchText = key;
    mLastKeyTick = now;
    // Other printable characters are used up too, so the view's own search never runs.
    if (!IsSearchKey(text.at(0))) return text.at(0).isPrint();

    const QModelIndex found = FindRow(view, mSearchText);
    // Column 0 of the found row becomes current and its whole row the only selection. When nothing
    // matches, the selection stays as it is but the key is still used up.
    if (found.isValid() && view->selectionModel()) {
        view->selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
        view->scrollTo(found);
    }
    return true;
}

QModelIndex TListConventions::FindRow(QAbstractItemView* view, const QString& text) const
{
    QModelIndex found;
    if (view->model()) findIn(view, view->rootIndex(), text, found);
    return found;
}

// Walks the rows top-down and descends into an expanded tree row right after the row itself, so
// the first hit is the first matching row in display order. Hidden rows, and everything under
// them, are skipped. found is always the column-0 index of the row.
bool TListConventions::findIn(QAbstractItemView* view, const QModelIndex& parent, const QString& text,
                              QModelIndex& found) const
{
    const QAbstractItemModel* model = view->model();
    const auto* tree = qobject_cast<const QTreeView*>(view);
    const auto* table = qobject_cast<const QTableView*>(view);
    const auto rowHidden = [&](int row) {
        // Only tree and table views can hide rows here; any other view searches every row.
        return tree ? tree->isRowHidden(row, parent) : table && table->isRowHidden(row);
    };
    QList<int> columns = mStates.value(view).SearchColumns;
    // A model that prepares its searched texts gives them all in one piece.
    const bool prepared = model->rowCount(parent) > 0 &&
                          model->index(0, 0, parent).data(RecordSearchRole).typeId() == QMetaType::QString;
    if (prepared) columns = {0};
    if (columns.isEmpty())
        for (int column = 0; column < model->columnCount(parent); ++column) columns.append(column);
    for (int row = 0; row < model->rowCount(parent); ++row) {
        if (rowHidden(row)) continue;
        for (int column : std::as_const(columns)) {
            const QModelIndex cell = model->index(row, column, parent);
            const QString searched = prepared ? cell.data(RecordSearchRole).toString()
                                              : cell.data(Qt::DisplayRole).toString().toLower();
            if (searched.contains(text)) {
                found = model->index(row, 0, parent);
                return true;
            }
        }
        const QModelIndex first = model->index(row, 0, parent);
        if (tree && tree->isExpanded(first) && findIn(view, first, text, found)) return true;
    }
    return false;
}

void TListConventions::Wheel(const QPoint& globalPos, int angleDelta)
{
    QAbstractItemView* view = mActiveView ? mActiveView() : nullptr;
    if (!view || !view->isVisibleTo(mWindow)) return;
    // The view's own rectangle runs from the top of its header to its bottom.
    if (!view->rect().contains(view->mapFromGlobal(globalPos))) return;

    // Small deltas from fine-grained devices add up across events. Three deltas of 40 make one
    // notch with nothing left over, and -200 gives -1 notch with -80 kept, since the division
    // truncates toward zero.
    mWheelRemainder += angleDelta;
    const int notches = mWheelRemainder / kWheelNotch;
    mWheelRemainder -= notches * kWheelNotch;
    if (notches == 0) return;
    int step = kRowsPerNotch;
    // Per-item scrolling moves 3 rows per notch. Per-pixel scrolling moves 3 times the first row's
    // height, for example 60 pixels for 20-pixel rows, or 3 font lines when the list has no rows.
    if (view->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        const QModelIndex first = view->model() ? view->model()->index(0, 0, view->rootIndex()) : QModelIndex();
        const int rowHeight = first.isValid() ? view->visualRect(first).height() : 0;
        step *= rowHeight > 0 ? rowHeight : view->fontMetrics().height();
    }
    QScrollBar* bar = view->verticalScrollBar();
    // A positive delta (wheel away from the user) lowers the value and scrolls up.
    bar->setValue(bar->value() - notches * step);
    // The content has moved under a still pointer, so the hover is checked again.
    HoverAt(view, view->viewport()->mapFromGlobal(globalPos));
}

bool TListConventions::HintsSuppressed() const
{
    // An unset callback counts as allowed; the two timed checks block hints for 1000 ms after a
    // modal dialog closes or the skin changes.
    if (mHintsAllowed && !mHintsAllowed()) return true;
    const qint64 now = ClockTick();
    if (mModalClosedTick && now - *mModalClosedTick < kHintSuppression) return true;
    if (mSkinChangedTick && now - *mSkinChangedTick < kHintSuppression) return true;
    return false;
}

bool TListConventions::textCutOff(QAbstractItemView* view, const QModelIndex& index, const QString& text) const
{
    // The text's advance plus the focus-frame margin + 1 on both sides is compared with the
    // section width less 3 and less the column's reserve. With a margin metric of 2, a 100-pixel
    // text needs 106, and a 120 section with a 16 reserve offers 101, so the text counts as cut
    // off. A text exactly filling the room counts as cut off too.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int width = QFontMetrics(view->font()).horizontalAdvance(text) + 2 * margin;
    const int room = ColumnHeader(view)->sectionSize(index.column()) - 3 -
                     mStates.value(view).Reserves.value(index.column());
    return width >= room;
}

void TListConventions::HoverAt(QAbstractItemView* view, const QPoint& pos)
{
    // While hints are suppressed, the hover state is not updated and a hint already shown is left
    // to the timers.
    if (!mStates.contains(view) || HintsSuppressed()) return;
    TViewState& state = mStates[view];
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid()) {
        // Off any cell, the hover is cleared but the hint is not hidden here; the pointer poll or
        // the expiry removes it.
        state.HoverRow = QPersistentModelIndex();
        state.HoverColumn = state.HoverIcon = -1;
        return;
    }
    int icon = -1;
    const bool iconColumn = state.IconColumns.contains(index.column());
    // The icon number is the distance from the section's left edge divided by 24, so 60 pixels in
    // gives icon 2.
    if (iconColumn) icon = (pos.x() - ColumnHeader(view)->sectionViewportPosition(index.column())) / kIconWidth;
    const QModelIndex row = index.siblingAtColumn(0);
    // Moves within the same cell (and the same icon) end here, so the hint is not rebuilt or moved
    // on each pointer move.
    if (state.HoverRow == row && state.HoverColumn == index.column() && state.HoverIcon == icon) return;
    state.HoverRow = row;
    state.HoverColumn = index.column();
    state.HoverIcon = icon;

    QString hint;
    if (iconColumn) {
        if (state.IconHint) hint = state.IconHint(index, icon);
    } else {
        const QString text = oneLine(index.data(Qt::DisplayRole).toString());
        if (!text.isEmpty() && textCutOff(view, index, text)) hint = text;
    }
    if (hint.isEmpty()) {
        HideHint();
        return;
    }
    state.LastHint = hint;
    showHint(view, hint, view->viewport()->mapToGlobal(pos));
}

void TListConventions::showHint(QAbstractItemView* view, const QString& text, const QPoint& globalPos)
{
    mHintView = view;
    // The hint's bottom edge sits 10 pixels above the pointer.
    mHintPosition = globalPos - QPoint(0, kHintRaise);
    mHint.setText(text);
    mHint.adjustSize();
    // It stands on that point, above the pointer: under the pointer it would take the pointer's
    // moves from the list. Near the screen's right edge it moves left to be read whole.
    const QScreen* screen = view->screen();
    const auto place = [this, screen] {
        QPoint topLeft = mHintPosition - QPoint(0, mHint.height());
        if (screen) {
            const QRect room = screen->availableGeometry();
            const int width = mHint.frameGeometry().width();
            // The left edge is clamped into the screen's available area. With a right edge of 1919
            // and a hint 180 wide, a pointer at x 1850 puts the hint at 1740.
            topLeft.setX(std::max(room.left(), std::min(topLeft.x(), room.right() + 1 - width)));
        }
        mHint.move(topLeft);
    };
    place();
    mHint.show();
    // Its frame is known once it is shown.
    place();
    // Both timers restart with each new hint, so the 15 s expiry counts from the latest one.
    TimerHint.start();
    mHintExpiry.start();
}

void TListConventions::HideHint()
{
    TimerHint.stop();
    mHintExpiry.stop();
    mHint.hide();
    // With no hint view, a pending TimerHint tick only hides again.
    mHintView = nullptr;
}

bool TListConventions::HintShown() const
{
    return mHint.isVisible();
}

QString TListConventions::HintText() const
{
    return HintShown() ? mHint.text() : QString();
}

void TListConventions::ForgetHover(QAbstractItemView* view)
{
    if (mStates.contains(view)) {
        TViewState& state = mStates[view];
        state.HoverRow = QPersistentModelIndex();
        state.HoverColumn = state.HoverIcon = -1;
        // Clearing the hover makes the next pointer move over the same cell build its hint anew.
        state.LastHint.clear();
    }
    HideHint();
}

void TListConventions::TimerHintStep()
{
    // mHintView is a QPointer, so a list deleted while its hint shows reads as null here.
    if (!mHintView) {
        HideHint();
        return;
    }
    // The test is against the whole list rectangle, header included, not the hovered cell.
    if (!mHintView->rect().contains(mHintView->mapFromGlobal(mCursorPosition()))) HideHint();
}

QAbstractItemView* TListConventions::viewOf(QObject* watched) const
{
    for (const QPointer<QAbstractItemView>& view : mViews)
        if (view && (watched == view || watched == view->viewport())) return view;
    return nullptr;
}

bool TListConventions::handleViewEvent(QAbstractItemView* view, QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Only presses aimed at the view itself are taken. With Ctrl, Alt or Meta the key goes on
        // to the view so shortcuts still work; Shift is allowed so capitals can be typed.
        if (auto* key = static_cast<QKeyEvent*>(event); watched == view &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return KeyTyped(view, key->text());
        break;
    case QEvent::MouseMove:
        // Positions come from the viewport, matching the viewport coordinates HoverAt expects.
        if (watched == view->viewport()) HoverAt(view, static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::Resize:
    case QEvent::ContextMenu:
    case QEvent::MouseButtonDblClick:
        // After a resize, context menu or double click, the hover is forgotten so the hint does
        // not stay over a changed list.
        ForgetHover(view);
        break;
    default:
        break;
    }
    return false;
}

bool TListConventions::eventFilter(QObject* watched, QEvent* event)
{
    if (QAbstractItemView* view = viewOf(watched)) {
        if (handleViewEvent(view, watched, event)) return true;
    }
    switch (event->type()) {
    case QEvent::Wheel:
        // Any wheel event over a watched widget of this window is taken, even when Wheel scrolls
        // nothing, so the lists never scroll on their own.
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && mWindow && widget->window() == mWindow) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            Wheel(wheel->globalPosition().toPoint(), wheel->angleDelta().y());
            return true;
        }
        break;
    case QEvent::Leave:
        // A pointer still over the window has only gone onto a window of its own (the hint).
        if (watched == mWindow && !mWindow->rect().contains(mWindow->mapFromGlobal(mCursorPosition())))
            for (const QPointer<QAbstractItemView>& view : std::as_const(mViews)) ForgetHover(view);
        break;
    default:
        break;
    }
    return false;
}
