#pragma once
// What the main window's three lists share: the wheel scrolls the active list under the pointer
// even without the focus, typing searches the visible rows, cut-off texts (and icons) show a hint
// while the pointer rests on them. Works on any item model the views carry.

#include "ui/unitModalWatcher.h"

#include <QHash>
#include <QLabel>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QAbstractItemView;
class QWheelEvent;
class QWidget;

// The hint for icon number icon (from 0) of an icon cell; empty for none.
using TIconHint = std::function<QString(const QModelIndex& index, int icon)>;

class TListConventions : public QObject {
    Q_OBJECT

public:
    static constexpr int kRowsPerNotch = 3;
    static constexpr qint64 kSearchGap = 1000;
    static constexpr qint64 kHintSuppression = 1000;
    static constexpr int kHintCheckInterval = 100;
    static constexpr int kHintRaise = 10;
    static constexpr int kIconWidth = 24;
    static constexpr int kHintMaxWidth = 180;
    static constexpr int kHintDuration = 15000;

    // Watches the application for wheel events inside window, modal dialogs and deactivation.
    explicit TListConventions(QWidget* window, QObject* parent = nullptr);
    ~TListConventions() override;
    TListConventions(const TListConventions&) = delete;
    TListConventions& operator=(const TListConventions&) = delete;

    void AddView(QAbstractItemView* view);
    // The list of the active page; the wheel scrolls only this one.
    void SetActiveView(std::function<QAbstractItemView*()> active) { mActiveView = std::move(active); }
    // Whether hints are wanted at all ("Show Hints").
    void SetHintsAllowed(std::function<bool()> allowed) { mHintsAllowed = std::move(allowed); }
    // Where the pointer is (global); the system cursor until replaced.
    void SetCursorPosition(std::function<QPoint()> position) { mCursorPosition = std::move(position); }

    // The columns whose display texts the search looks at; all columns when none are set.
    void SetSearchColumns(QAbstractItemView* view, const QList<int>& columns);
    // Columns that show icons 24 pixels apart; their hints come from hint.
    void SetIconColumns(QAbstractItemView* view, const QList<int>& columns, TIconHint hint);
    // Width taken from a text column before its text, such as a check-box image.
    void SetTextReserve(QAbstractItemView* view, int column, int width);

    // A typed key in view: appends to the search text and, for a printable key, searches.
    // Answers whether the key was used up (every printable one is; control keys go on to the view).
    bool KeyTyped(QAbstractItemView* view, const QString& text);
    QString SearchText() const { return mSearchText; }
    static bool IsSearchKey(QChar key);
    // The first visible row from the top whose searched texts contain text (lower case).
    QModelIndex FindRow(QAbstractItemView* view, const QString& text) const;

    // Scrolls the active list when globalPos is over it; always handled.
    void Wheel(const QPoint& globalPos, int angleDelta);

    // The pointer at pos (view's viewport coordinates) over view.
    void HoverAt(QAbstractItemView* view, const QPoint& pos);
    // The hover state of view is forgotten and the hint hidden.
    void ForgetHover(QAbstractItemView* view);
    void HideHint();
    bool HintShown() const;
    QString HintText() const;
    QPoint HintPosition() const { return mHintPosition; }
    const QWidget* HintWindow() const { return &mHint; }
    // One check of TimerHint: the hint goes when the pointer has left its list.
    void TimerHintStep();

    void NoteModalClosed() { mModalClosedTick = ClockTick(); }
    void NoteSkinChanged() { mSkinChangedTick = ClockTick(); }
    bool HintsSuppressed() const;

    QTimer TimerHint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TViewState {
        QList<int> SearchColumns;
        QList<int> IconColumns;
        TIconHint IconHint;
        QHash<int, int> Reserves;
        QPersistentModelIndex HoverRow;
        int HoverColumn = -1;
        int HoverIcon = -1;
        QString LastHint;
    };

    static qint64 ClockTick();
    QAbstractItemView* viewOf(QObject* watched) const;
    bool handleViewEvent(QAbstractItemView* view, QObject* watched, QEvent* event);
    bool textCutOff(QAbstractItemView* view, const QModelIndex& index, const QString& text) const;
    void showHint(QAbstractItemView* view, const QString& text, const QPoint& globalPos);
    bool findIn(QAbstractItemView* view, const QModelIndex& parent, const QString& text, QModelIndex& found) const;

    QPointer<QWidget> mWindow;
    QList<QPointer<QAbstractItemView>> mViews;
    QHash<const QAbstractItemView*, TViewState> mStates;
    std::function<QAbstractItemView*()> mActiveView;
    std::function<bool()> mHintsAllowed;
    std::function<QPoint()> mCursorPosition;
    QString mSearchText;
    std::optional<qint64> mLastKeyTick;
    std::optional<qint64> mModalClosedTick;
    std::optional<qint64> mSkinChangedTick;
    TModalWatcher mModalWatcher;
    QLabel mHint;
    QTimer mHintExpiry;
    QPointer<QAbstractItemView> mHintView;
    QPoint mHintPosition;
    int mWheelRemainder = 0;
};
