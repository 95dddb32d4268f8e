#pragma once
// The clipboard menu of text fields (undo, cut, copy, paste, delete, select all) that replaces Qt's
// own on every field marked for it, in the main window and in dialogs alike.

#include <QList>
#include <QMenu>
#include <QPointer>

class QAction;

// What the menu offers for a field.
struct TEditorsMenuState {
    bool UndoVisible = false;
    bool Undo = false;
    bool Cut = false;
    bool Copy = false;
    bool Paste = false;
    bool Delete = false;
    bool SelectAll = false;
};
TEditorsMenuState EditorsMenuStateFor(const QWidget* field);

// Marks field: a right click opens this menu instead of Qt's own (the main window's filter sees it).
void AttachEditorsMenu(QWidget* field);
bool HasEditorsMenu(const QObject* object);

class TEditorsMenu : public QMenu {
    Q_OBJECT

public:
    explicit TEditorsMenu(QWidget* parent);

    // Items shown and enabled by field's state.
    void Prepare(QWidget* field);
    void PopupFor(QWidget* field, const QPoint& globalPos);

private:
    void apply(int item);

    QList<QAction*> mItems;
    QPointer<QWidget> mField;
};
