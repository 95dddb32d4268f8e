#pragma once
// The update dialog: the components an update brings with their files and sizes, the recent
// changes of the selected component, and the choice of the optional ones.

#include "data/unitMultiOptions.h"
#include "net/unitUpdateSummary.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QSplitter;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

class TdlgAutoUpdate : public QDialog {
    Q_OBJECT

public:
    TdlgAutoUpdate(TMultiOptions& index, const QString& build, bool updateOptional, const QString& language,
                   QWidget* parent = nullptr);

    QTreeWidget* vtUpdates = nullptr;
    QTextBrowser* htmlUpdates = nullptr;
    QLabel* lDescription = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // "Install": the optional components' choices go into the index.
    void accept() override;

private:
    void showChangesOf(QTreeWidgetItem* item);

    TMultiOptions& mIndex;
    QString mBuild;
    QString mLanguage;
    QList<TUpdateComponentRow> mRows;
    const TOptionsList* mShown = nullptr;
};

// 1 for "Install", 2 for "Cancel", -1 when the dialog failed.
int ShowUpdateDialog(TMultiOptions& index, const QString& build, bool updateOptional, const QString& language,
                     QWidget* parent = nullptr);
