/*
 * Shows one greeting draft per person in a list on the left. On the right, a stacked page shows
 * either the editable subject and text, or a notice for a person already congratulated or without
 * an e-mail address. A change of the list's current row calls showDraft, which fills the page;
 * edits in the two fields go back to the model through storeLetter, except while showDraft itself
 * is filling them. ChooseGreets pauses the project, plans the congratulation, runs the dialog
 * modally, and on acceptance queues the model's drafts. It returns the plan's outcome, crCancelled
 * or crFailed when no letters are queued.
 */
#include "ui/unitDlgChooseGreets.h"

#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "app/unitProject.h"
#include "ui/unitContextHelp.h"
#include "ui/unitDialogParts.h"
#include "ui/unitEditorsMenu.h"
#include "ui/unitGreetingDraftModel.h"
#include "ui/unitImages.h"
#include "ui/unitListConventions.h"
#include "ui/unitLocalizator.h"
#include "ui/unitModalRun.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel* boldLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QLabel* plainLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

QLabel* pictureLabel(const QString& image, int side, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(ActionIcon(image).pixmap(side, side));
    label->setFixedSize(side, side);
    return label;
}

QString captionFor(const QString& title)
{
    QString caption = LoadMessage("msgGreetingSelection"_ba);
    // Without a text in the message table, an English caption is used. Only the first "%s" is
    // replaced; a caption without one is shown unchanged. For example, "Congratulations (%s)" with
    // the title "New Year" gives "Congratulations (New Year)".
    if (caption.isEmpty()) caption = u"Congratulations (%s)"_s;
    const qsizetype at = caption.indexOf(u"%s"_s);
    return at < 0 ? caption : caption.replace(at, 2, title);
}

// Pauses the project for the dialog's life and puts the pause back as it was, whatever happens.
class TPauseGuard {
public:
    // The old state is read before the pause is set, so a project that was already paused is still
    // paused afterwards.
    explicit TPauseGuard(TProject& project) : mProject(project), mWasPaused(project.Paused)
    {
        mProject.SetPaused(true);
    }
    // Runs on every way out of ChooseGreets: the early returns, a normal end, and the exception
    // path.
    ~TPauseGuard() { mProject.SetPaused(mWasPaused); }
    TPauseGuard(const TPauseGuard&) = delete;
    TPauseGuard& operator=(const TPauseGuard&) = delete;

private:
    TProject& mProject;
    bool mWasPaused;
};

// The language template lists the dialog's texts.
const bool registered = RegisterTranslatedWindow("dlgChooseGreets", [] {
    // The registration runs during static initialization, because registered is a namespace-scope
    // variable with an initializer.
    return std::make_unique<TdlgChooseGreets>(TCongratulationPlan{}, QString());
});

} // namespace

TdlgChooseGreets::TdlgChooseGreets(const TCongratulationPlan& plan, const QString& holidayTitle, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"dlgChooseGreets"_s);
    resize(600, 400);
    SetHelpNumber(this, kHelpNumber);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lHeading = boldLabel(u"Select the person in the left, then enter the message subject and text in the right."_s,
                         "lHeading", this);
    top->addWidget(lHeading, 1);
    top->addWidget(pictureLabel(u"mail_next_24"_s, 48, this));
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    mModel = new TGreetingDraftModel(plan.Drafts, this);
    vtUsers = new QTreeView(this);
    vtUsers->setObjectName(u"vtUsers"_s);
    vtUsers->setModel(mModel);
    vtUsers->setRootIsDecorated(false);
    vtUsers->setUniformRowHeights(true);
    vtUsers->setAlternatingRowColors(true);
    vtUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    vtUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    vtUsers->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    vtUsers->setFixedWidth(215);
    vtUsers->setMinimumHeight(276);
    vtUsers->header()->setStretchLastSection(true);
    vtUsers->header()->setSectionResizeMode(QHeaderView::Fixed);
    // Both icon columns get a fixed 19 + 6 = 25 pixels; in Fixed mode the user cannot drag them
    // wider.
    vtUsers->header()->resizeSection(TGreetingDraftModel::colStatus, 19 + 6);
    vtUsers->header()->resizeSection(TGreetingDraftModel::colEmail, 19 + 6);
    vtUsers->header()->hide();
    middle->addWidget(vtUsers);

    pcGreeting = new QStackedWidget(this);
    pcGreeting->setObjectName(u"pcGreeting"_s);
    pcGreeting->addWidget(createMessagePage());
    pcGreeting->addWidget(createNoticePage("tsGreetingSent", u"Congratulations sent"_s,
                                           u"You have already congratulated this person with the current holiday."_s));
    pcGreeting->addWidget(createNoticePage(
        "tsNoEmailSpecified", u"E-mail address is not specified"_s,
        u"You need to specify the person's e-mail address in order to send the letters of congratulation."_s));
    // The pages keep the order they were added in: 0 is the message page, 1 and 2 are the notices.
    tsGreetingSent = pcGreeting->widget(1);
    tsNoEmailSpecified = pcGreeting->widget(2);
    middle->addWidget(pcGreeting, 1);
    layout->addLayout(middle, 1);

    const TDialogButtons buttons = DialogButtons(this, "btnOK", u"Send"_s);
    btnOK = buttons.Accept;
    btnCancel = buttons.Cancel;
    layout->addLayout(buttons.Row);
    // DialogButtons leaves the accepting button unconnected, so it is connected here; Cancel
    // already rejects.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Texts are found by object name, so this call comes after every named widget has been built.
    TranslateWindow(this);
    // The caption names the holiday; its text comes from the messages.
    setWindowTitle(captionFor(holidayTitle));

    // Cut-off names and the cells' pictures explain themselves in a hint; TimerHint hides it once
    // the pointer has left the list. The wheel keeps its own meaning over the text.
    mConventions = new TListConventions(nullptr, this);
    mConventions->AddView(vtUsers);
    mConventions->SetActiveView([this] { return vtUsers; });
    // Hints are shown when there are no Settings, or when the ShowHints setting is on.
    mConventions->SetHintsAllowed([] { return !Settings || GetBool(*Settings, SettingKeys::ShowHints); });
    mConventions->SetIconColumns(vtUsers, {TGreetingDraftModel::colStatus, TGreetingDraftModel::colEmail},
                                 [](const QModelIndex& index, int icon) {
                                     // Only the first icon column has a hint, taken from the
                                     // model's HintRole; the other gets none.
                                     return icon == 0 ? index.data(TGreetingDraftModel::HintRole).toString()
                                                      : QString();
                                 });

    // When no row is current, -1 is passed, which empties the message page and disables it.
    connect(vtUsers->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showDraft(current.isValid() ? current.row() : -1); });
    connect(editSubject, &QLineEdit::textChanged, this, &TdlgChooseGreets::storeLetter);
    connect(memoMessageText, &QPlainTextEdit::textChanged, this, &TdlgChooseGreets::storeLetter);
    // Copies the subject and text now in the fields into the model for every draft, by way of
    // SetLetterForAll.
    connect(btnCopyMessage, &QPushButton::clicked, this,
            [this] { mModel->SetLetterForAll(editSubject->text(), memoMessageText->toPlainText()); });

    // setCurrentRow ignores a negative or out-of-range row and then fires no signal, so for a
    // negative row the empty page is set up here directly.
    setCurrentRow(plan.FirstToSend);
    if (plan.FirstToSend < 0) showDraft(-1);
}

TdlgChooseGreets::~TdlgChooseGreets() = default;

QWidget* TdlgChooseGreets::createMessagePage()
{
    tsGreeting = new QWidget;
    tsGreeting->setObjectName(u"tsGreeting"_s);
    auto* layout = new QVBoxLayout(tsGreeting);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* subjectLabel = plainLabel(u"Subject:"_s, "lSubject", tsGreeting);
    editSubject = new QLineEdit(tsGreeting);
    editSubject->setObjectName(u"editSubject"_s);
    AttachEditorsMenu(editSubject);
    subjectLabel->setBuddy(editSubject);
    auto* textLabel = plainLabel(u"Message Text:"_s, "lMessageText", tsGreeting);
    memoMessageText = new QPlainTextEdit(tsGreeting);
    memoMessageText->setObjectName(u"memoMessageText"_s);
    memoMessageText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    AttachEditorsMenu(memoMessageText);
    textLabel->setBuddy(memoMessageText);
    btnCopyMessage = new QPushButton(u"Use this message for every person in the list"_s, tsGreeting);
    btnCopyMessage->setObjectName(u"btnCopyMessage"_s);
    layout->addWidget(subjectLabel);
    layout->addWidget(editSubject);
    layout->addWidget(textLabel);
    layout->addWidget(memoMessageText, 1);
    layout->addWidget(btnCopyMessage);
    return tsGreeting;
}

QWidget* TdlgChooseGreets::createNoticePage(const char* name, const QString& title, const QString& text)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(page);
    auto* heading = new QHBoxLayout;
    heading->addWidget(pictureLabel(u"mail_24"_s, 24, page));
    heading->addWidget(boldLabel(title, (QByteArray(name) + "Title").constData(), page), 1);
    layout->addLayout(heading);
    layout->addWidget(plainLabel(text, (QByteArray(name) + "Text").constData(), page));
    layout->addStretch(1);
    return page;
}

int TdlgChooseGreets::currentRow() const
{
    const QModelIndex current = vtUsers->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TdlgChooseGreets::setCurrentRow(int row)
{
    if (row < 0 || row >= mModel->rowCount()) return;
    // Making the row current sends currentRowChanged, which calls showDraft for it; focus then
    // moves to the list.
    vtUsers->setCurrentIndex(mModel->index(row, TGreetingDraftModel::colName));
    vtUsers->setFocus();
}

void TdlgChooseGreets::showDraft(int row)
{
    // Filling the fields is no edit of the letter.
    mFilling = true;
    if (row < 0) {
        editSubject->clear();
        memoMessageText->clear();
        pcGreeting->setCurrentWidget(tsGreeting);
        // With no person chosen, the message page stays in view but is empty and disabled.
        tsGreeting->setEnabled(false);
    } else {
        const TGreetingDraft& draft = mModel->Draft(row);
        switch (draft.Status) {
        case TDraftStatus::ToSend:
            editSubject->setText(draft.Subject);
            memoMessageText->setPlainText(draft.Text);
            tsGreeting->setEnabled(true);
            pcGreeting->setCurrentWidget(tsGreeting);
            break;
        case TDraftStatus::Sent:
        // A letter being sent is shown like one already sent and cannot be edited.
        case TDraftStatus::Sending:
            pcGreeting->setCurrentWidget(tsGreetingSent);
            break;
        case TDraftStatus::NoEmail:
            pcGreeting->setCurrentWidget(tsNoEmailSpecified);
            break;
        }
    }
    mFilling = false;
}

void TdlgChooseGreets::storeLetter()
{
    if (mFilling) return;
    const int row = currentRow();
    // Only drafts still to be sent take edits; rows that show a notice keep their letters as they
    // are.
    if (row < 0 || mModel->Draft(row).Status != TDraftStatus::ToSend) return;
    mModel->SetLetter(row, editSubject->text(), memoMessageText->toPlainText());
}

int ChooseGreets(QWidget* parent, TProject& project, THoliminder* participant)
{
    // Without a participant, the call fails before the project is paused.
    if (!participant) return crFailed;
    TPauseGuard pause(project);
    try {
        const TCongratulationPlan plan = PlanCongratulation(project, *participant);
        // A nonzero outcome from planning is returned as it is, and the dialog never opens; the
        // guard lifts the pause.
        if (plan.Outcome != 0) return plan.Outcome;
        // The list may be rebuilt while the dialog is open; the letters take the occurrence as it
        // was when the dialog opened.
        THoliminder occurrence;
        occurrence.Assign(participant);
        TdlgChooseGreets dialog(plan, occurrence.Title, parent);
        // Any result other than Accepted gives crCancelled, and nothing is queued.
        if (RunModal(dialog) != QDialog::Accepted) return crCancelled;
        // The drafts are read from the dialog's model after it closes but before the dialog is
        // destroyed at the end of the try block.
        return QueueGreetings(project, occurrence, dialog.model()->Drafts());
    } catch (const std::exception&) {
        // Exceptions from planning, from the dialog or from queuing all become crFailed. The guard
        // is declared outside the try block, so it still restores the pause when this value is
        // returned.
        return crFailed;
    }
}
