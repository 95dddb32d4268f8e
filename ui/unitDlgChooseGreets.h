#pragma once
// The congratulation dialog: the persons of one holiday occurrence with who has been
// congratulated already, a subject and a text per person (or one for all), and "Send", which
// queues the letters on the project's congratulation queue.

#include "app/unitCongratulation.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeView;
class QWidget;
class TGreetingDraftModel;
class TListConventions;
class TProject;
class THoliminder;

class TdlgChooseGreets : public QDialog {
    Q_OBJECT

public:
    static constexpr int kHelpNumber = 140;

    TdlgChooseGreets(const TCongratulationPlan& plan, const QString& holidayTitle, QWidget* parent = nullptr);
    ~TdlgChooseGreets() override;

    TGreetingDraftModel* model() const { return mModel; }
    // The person whose letter the right side shows; -1 for none.
    int currentRow() const;
    void setCurrentRow(int row);

    QTreeView* vtUsers = nullptr;
    QStackedWidget* pcGreeting = nullptr;
    QWidget* tsGreeting = nullptr;
    QWidget* tsGreetingSent = nullptr;
    QWidget* tsNoEmailSpecified = nullptr;
    QLineEdit* editSubject = nullptr;
    QPlainTextEdit* memoMessageText = nullptr;
    QPushButton* btnCopyMessage = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lHeading = nullptr;

private:
    QWidget* createMessagePage();
    QWidget* createNoticePage(const char* name, const QString& title, const QString& text);
    void showDraft(int row);
    void storeLetter();

    TGreetingDraftModel* mModel = nullptr;
    TListConventions* mConventions = nullptr;
    bool mFilling = false;
};

// Congratulates on an occurrence: plans it, shows the dialog when somebody waits for a letter
// and queues the letters. The project is paused meanwhile. Answers the outcome code
// (TCongratulationResult; crCancelled when the dialog was closed without sending).
int ChooseGreets(QWidget* parent, TProject& project, THoliminder* participant);
