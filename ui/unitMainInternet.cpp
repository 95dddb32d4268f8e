// The main window's side of the internet workers: the feedback sender it hands to the project,
// the automatic updater of the settings unit, their indicators, balloons and dialogs.

#include "ui/unitMain.h"

#include "app/unitMessages.h"
#include "app/unitOptions.h"
#include "infra/unitCrypt.h"
#include "infra/unitExceptions.h"
#include "infra/unitLog.h"
#include "net/unitAutoUpdater2.h"
#include "net/unitFeedbackThread.h"
#include "net/unitProgramUpdater.h"
#include "platform/platformCodePage.h"
#include "ui/unitAlphaDialogs.h"
#include "ui/unitAutoUpdater2AlphaDialog.h"
#include "ui/unitIndicator.h"
#include "ui/unitTrayIcon.h"

#include <QAction>
#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kUpdateCheckInterval = 7LL * 24 * 60 * 60; // seconds

// The outcome of a check the user asked for that ended without an update to install; nothing
// when the user cancelled or declined it.
std::optional<TBalloon> updateCheckBalloon(qint32 kind, qint32 code, const QString& outcome,
                                           const QString& detail)
{
    if (kind == 100 && code == UpdateErrors::Cancelled) return std::nullopt;
    const QString title = BalloonCaption(TBalloonIcon::Information);
    if (kind == 100 && (code == UpdateErrors::NoUpdates || code == UpdateErrors::ManagedInstallation)) {
        const QString text = code == UpdateErrors::NoUpdates ? LoadMessage("msgNoUpdates"_ba) : outcome;
        return MakeBalloon(title, text, TBalloonIcon::Information, 10, btNone);
    }
    QString reason = outcome;
    if (kind == 100 && code == UpdateErrors::TimeLimit)
        reason =
            LoadMessage("msgTimeLimitReached"_ba) + (detail.isEmpty() ? QString() : u" ("_s + detail + u')');
    QString text = LoadMessage("msgUpdateCheckFailed"_ba);
    text.replace(u"%s"_s, reason);
    // The network's failures lead to the connection settings.
    const bool network =
        kind == 3 || (kind == 100 && (code == UpdateErrors::TimeLimit || code == UpdateErrors::NoAnswer));
    return MakeBalloon(BalloonCaption(TBalloonIcon::Error), text, TBalloonIcon::Error, 20,
                       network ? btConnectionSettings : btNone);
}

} // namespace

bool AutomaticUpdateCheckDue(const TStringList& settings, TDateTime now)
{
    if (!GetBool(settings, SettingKeys::CheckForUpdates)) return false;
    bool ok = false;
    qint64 seconds = DecipherText(GetOption(settings, SettingKeys::LastUpdateCheck), FixedCipherKey()).toLongLong(&ok);
    if (!ok) seconds = 0;
    return DateTime::ToQDateTime(now).toSecsSinceEpoch() - seconds > kUpdateCheckInterval;
}

QByteArray LastUpdateCheckValue(TDateTime moment)
{
    return EncipherText(QByteArray::number(DateTime::ToQDateTime(moment).toSecsSinceEpoch()), FixedCipherKey());
}

TUpdateRequest UpdateCheckRequest(const TStringList& settings)
{
    return {{"build"_ba, CodePage::ansiFromWide(BuildText)},
            {"plang"_ba, "English"_ba},
            {"llang"_ba, CodePage::ansiFromWide(LanguageName)},
            {"cntrs"_ba, GetOption(settings, SettingKeys::StartCounter)}};
}

void TfrmMain::NoteUpdateReady()
{
    UpdateReady = true;
    startDialogTimer();
}

bool TfrmMain::runUpdateRestart()
{
    const bool ask = GetOption(settingsList(), "On Update Action"_ba) == "Notify";
    if (ask) {
        ShowFromTray();
        ShowInformation(LoadMessage("msgNeedRestart"_ba), "msgRestart"_ba);
    } else if (isVisible()) {
        return false; // the restart waits until the window is hidden
    }
    const TProgramStarter start = mProgramStarter ? mProgramStarter : [](const QString& program,
                                                                          const QStringList& arguments,
                                                                          const QString& folder) {
        return QProcess::startDetached(program, arguments, folder);
    };
    if (!start(QCoreApplication::applicationFilePath(), {u"/autoupdate"_s}, ProgramFolder)) {
        // Quitting now would leave the user with no program at all; the update waits for the
        // next start.
        UpdateReady = false;
        return false;
    }
    mRestartStarted = true;
    // The window closes for good whether shown or hidden; it is not brought up first.
    Exit();
    return true;
}

void TfrmMain::CheckForUpdates(bool byProgram)
{
    if (byProgram && !AutomaticUpdateCheckDue(settingsList(), Clock::Now())) return;
    // Without an updater there is no check to start, and none is recorded.
    if (!mUpdateCheck) return;
    mUpdateCheck(UpdateCheckRequest(settingsList()), !byProgram);
    SetOption(settingsList(), SettingKeys::LastUpdateCheck, LastUpdateCheckValue(Clock::Now()));
    SaveSettings();
}

void TfrmMain::createInternetServices()
{
    // The feedback sender: started now, resting until a message is queued.
    auto feedback = std::make_unique<TFeedbackThread>();
    mFeedback = feedback.get();
    mFeedback->OnStart = [this](TFeedbackThread*) { FeedbackStarted(); };
    mFeedback->OnDone = [this](TFeedbackThread*) { FeedbackDone(); };
    mFeedback->OnError = [this](TFeedbackThread*, qint32, const QByteArray&, qint32 code) { FeedbackFailed(code); };
    mProject->SetFeedbackSender(std::move(feedback));
    connect(bimFeedback, &TActivityIndicator::cancelRequested, this, [this] {
        if (mFeedback) mFeedback->Cancel();
    });
    SetActionAvailable(actFeedback, true);
    connect(actFeedback, &QAction::triggered, this, &TfrmMain::SendFeedback);

    // Without the settings unit's updater there is no check to run and nothing to cancel.
    bimUpdate->CancelAction()->setEnabled(AutoUpdater != nullptr);
    if (!AutoUpdater) return;
    mProject->UpdaterProxy = AutoUpdater;
    AutoUpdater->OnStage = [this](TAutoUpdater* sender) { UpdaterStage(sender->Stage.load()); };
    AutoUpdater->OnConfirm = [this](TAutoUpdater*, TMultiOptions& index) { return UpdaterConfirm(index); };
    AutoUpdater->OnFinish = [this](TAutoUpdater* sender) {
        UpdaterFinished(sender->Stage.load(), sender->InstalledSections.load());
    };
    AutoUpdater->OnError = [this](TAutoUpdater* sender, bool byUser) {
        UpdaterFailed(sender->ErrorKind, sender->ErrorCode, sender->OutcomeText(), sender->ErrorDetail,
                      byUser);
    };
    connect(bimUpdate, &TActivityIndicator::cancelRequested, this, [] {
        if (AutoUpdater) AutoUpdater->Cancel();
    });
    mUpdateCheck = [](const TUpdateRequest& request, bool byUser) {
        TStringList parameters;
        for (const auto& [name, value] : request)
            parameters.Add(name + '=' + EscapeOptionValue(value));
        AutoUpdater->SetRequestParameters(&parameters);
        // The flag comes back with the outcome: a check from the menu tells it.
        AutoUpdater->StartCheck(byUser);
    };
    SetActionAvailable(actCheckUpdates, true);
}

void TfrmMain::AnnounceStartupUpdate()
{
    // A start that installed an update says so, in the user's language: the window loads it after
    // this, so the balloon waits for the event loop.
    if (QCoreApplication::arguments().value(1) == u"/autoupdate"_s && AutoUpdater &&
        AutoUpdater->ErrorKind == 0)
        QTimer::singleShot(0, this, [this] {
            if (mTray) mTray->ShowBalloon(UpdateSuccessfulBalloon());
        });
}

void TfrmMain::detachInternetServices()
{
    // The workers outlive this window (the updater) or stop after it let go (the sender); neither
    // may call into it any more. Both callbacks run on this thread, so clearing here is safe.
    if (AutoUpdater) {
        AutoUpdater->OnStage = nullptr;
        AutoUpdater->OnConfirm = nullptr;
        AutoUpdater->OnFinish = nullptr;
        AutoUpdater->OnError = nullptr;
    }
    if (mFeedback) {
        mFeedback->OnStart = nullptr;
        mFeedback->OnDone = nullptr;
        mFeedback->OnError = nullptr;
    }
    mUpdateCheck = nullptr;
}

void TfrmMain::SendFeedback()
{
    if (!mFeedback) return;
    TStringList& list = settingsList();
    TFeedbackForm form;
    form.SaveSenderInfo = GetBool(list, SettingKeys::SaveSenderInfo);
    if (form.SaveSenderInfo) {
        form.SenderName = GetOption(list, SettingKeys::SenderName);
        form.SenderEmail = GetOption(list, SettingKeys::SenderEmail);
    }
    const bool sent = mFeedbackDialog ? mFeedbackDialog(form) : ShowFeedbackDialog(form, this);
    if (!sent) return;
    if (form.SaveSenderInfo) {
        SetOption(list, SettingKeys::SenderName, form.SenderName);
        SetOption(list, SettingKeys::SenderEmail, form.SenderEmail);
    } else {
        SetOption(list, SettingKeys::SenderName, {});
        SetOption(list, SettingKeys::SenderEmail, {});
    }
    SetBool(list, SettingKeys::SaveSenderInfo, form.SaveSenderInfo);
    mFeedback->QueueMessage(CodePage::ansiFromWide(form.Text), form.SenderName, form.AttachDebug, form.SenderEmail);
    SaveSettings();
}

void TfrmMain::UpdaterStage(qint32 stage)
{
    bimUpdate->Start(stage == TAutoUpdater::kStageChecking ? TIndicatorRole::UpdateDownload
                                                           : TIndicatorRole::UpdateInstall);
}

bool TfrmMain::UpdaterConfirm(TMultiOptions& index)
{
    if (index.Count() == 0) return false;
    TStringList& list = settingsList();
    const bool optional = GetBool(list, SettingKeys::UpdateOptional);
    if (GetOption(list, SettingKeys::OnUpdateAction) != "Notify") {
        for (int i = 0; i < index.Count(); ++i) {
            TOptionsList* section = index.Section(i);
            if (section && IsComponentSection(*section) && IsOptional(*section))
                SetBool(*section, "Checked", optional);
        }
        return true;
    }
    ShowFromTray();
    if (mUpdateDialog) return mUpdateDialog(index) == 1;
    QString language = CodePage::wideFromAnsi(GetOption(list, "Language"_ba));
    if (language.isEmpty()) language = LanguageName;
    return ShowUpdateDialog(index, BuildText, optional, language, this) == 1;
}

void TfrmMain::UpdaterFinished(qint32 stage, qint32 installedSections)
{
    if (stage == TAutoUpdater::kStageRestartNeeded) NoteUpdateReady();
    else if (stage == TAutoUpdater::kStageFinished && installedSections > 0 && mTray)
        mTray->ShowBalloon(UpdateSuccessfulBalloon());
    // After the downloads the installation follows at once; its stage shows the indicator again.
    bimUpdate->Stop();
}

void TfrmMain::UpdaterFailed(qint32 errorKind, qint32 errorCode, const QString& outcome,
                             const QString& detail, bool byUser)
{
    LogMessage(u"AutoUpdater: %1 [%2]"_s.arg(outcome, CallStackText()));
    bimUpdate->Stop();
    if (!byUser || !mTray) return;
    if (const std::optional<TBalloon> balloon = updateCheckBalloon(errorKind, errorCode, outcome, detail))
        mTray->ShowBalloon(*balloon);
}

void TfrmMain::FeedbackStarted()
{
    bimFeedback->Start(TIndicatorRole::Feedback);
}

void TfrmMain::FeedbackDone()
{
    bimFeedback->Stop();
    if (mTray) mTray->ShowBalloon(FeedbackSentBalloon());
}

void TfrmMain::FeedbackFailed(qint32 errorCode)
{
    bimFeedback->Stop();
    const std::optional<TBalloon> balloon = FeedbackFailedBalloon(errorCode);
    if (balloon && mTray) mTray->ShowBalloon(*balloon);
}
