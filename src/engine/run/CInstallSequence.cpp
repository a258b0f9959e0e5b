#include "engine/run/CInstallSequence.h"

#include "engine/base/CEngineEvent.h"
#include "engine/base/CEngineEventPoster.h"
#include "engine/web/CFinalStep.h"
#include "engine/run/CInstaller.h"
#include "engine/local/CLocationCheck.h"
#include "engine/web/CPostInstallTask.h"
#include "engine/run/CServerTestStep.h"
#include "engine/web/CWebServerCheck.h"
#include "engine/base/EngineCodes.h"
#include "engine/run/RemainingTasks.h"
#include "engine/base/SecretFilter.h"
#include "ftp/FTPSettings.h"
#include "ftp/FtpTlsPeer.h"
#include "package/package_description.h"
#include "platform/LogEscaping.h"
#include "platform/UrlEscaping.h"
#include "translation/Translate.h"

#include <algorithm>
#include <chrono>
#include <deque>

namespace {

// How long the sequence waits for a worker that was told to end.
constexpr int kWorkerEndMs = 60000;
// The transfer rate goes to the upload pool after this long in a stage, at most this often.
constexpr std::chrono::seconds kRateAfter{5};
constexpr std::chrono::milliseconds kRateEvery{500};

// The front end as the sequence sees it: every text passes the password filter on its way.
class FilteredFrontEnd : public CSequenceFrontEnd {
public:
    FilteredFrontEnd(CInstaller& installer, CSequenceFrontEnd& front_end) : installer_(installer), front_(front_end) {}

    void ShowStep(SequenceStep step, const wxString& task_line) override { front_.ShowStep(step, Shown(task_line)); }
    void ShowStage(int code, const wxString& task_line) override { front_.ShowStage(code, Shown(task_line)); }
    void ShowProgress(const CEngineEvent& report) override { front_.ShowProgress(report); }
    void Ask(const SequenceQuestion& question) override
    {
        SequenceQuestion shown = question;
        shown.text = Shown(question.text);
        front_.Ask(shown);
    }
    void ShowNotice(SequenceNoticeKind kind, const wxString& text) override { front_.ShowNotice(kind, Shown(text)); }
    void Finished(SequenceOutcome outcome) override { front_.Finished(outcome); }

private:
    wxString Shown(const wxString& text) const { return secretfilter::Shown(text, installer_.TakeSettings()); }

    CInstaller& installer_;
    CSequenceFrontEnd& front_;
};

}  // namespace

class CInstallSequence::Impl {
public:
    Impl(CInstaller& installer, CSequenceFrontEnd& front_end)
        : installer_(installer), front_(installer, front_end), server_test_(installer)
    {
    }

    void Start(CEngineEventPoster& reports, const SequenceOptions& options);
    void HandleEvent(const CEngineEvent& event);
    void Answer(int answer);
    void Cancel();
    void RollBack();
    void RunUntilFinished(wxEvtHandler& handler, const std::function<bool()>& stop_requested);
    bool Interrupt(int within_ms);

    bool IsFinished() const { return phase_ == Phase::Finished; }
    bool Failed() const { return failed_; }
    const wxString& FailureCause() const { return failure_cause_; }
    bool RollingBack() const { return phase_ == Phase::RollingBack; }
    int CurrentStage() const { return current_stage_; }
    void Pause() { if (phase_ != Phase::Finished) installer_.PauseCurrent(); }
    void Resume() { if (phase_ != Phase::Finished) installer_.ResumeCurrent(); }

private:
    using Clock = std::chrono::steady_clock;
    enum class Phase { Idle, Location, WebServer, Tasks, RollingBack, Finished };
    // What the open question decides.
    enum class Pending { None, CreateFolder, ServerTest, Retry, ErrorReport, Message, WorkerQuestion };

    void Dispatch(const CEngineEvent& event);
    void DispatchRollback(const CEngineEvent& event);
    void RollbackEnded(bool complete);
    bool Defers(const CEngineEvent& event) const;
    void ReplayDeferred();

    void OnStage(int code);
    void OnProgress(const CEngineEvent& event);
    void OnDone(const CEngineEvent& event);
    void OnError(const CEngineEvent& event);
    void OnLoaderError(const CEngineEvent& event, const wxString& text);
    void LoaderTaskEnded(const wxString& text, int extra);
    void OnWebServerReport(const CEngineEvent& event);
    void OnServerTestReport(const CEngineEvent& event);

    void CheckLocation();
    void CreateFolder();
    void CheckWebServer();
    void StartFirstTask();
    wxString UpgradeLine() const;
    void StartStep(SequenceStep step);
    void AskRetry(SequenceStep step, int code, const wxString& question, const wxString& reason, bool tidy);
    void Ask(Pending pending, SequenceQuestionKind kind, SequenceButtons buttons, const wxString& text,
             int code = -1, bool offer_report = false, bool needs_answer = false);
    void GiveUp(const wxString& text, bool tidy);
    void Fail(const wxString& text);
    void Tidy();
    void FinishRun();
    void End(SequenceOutcome outcome, int wait_ms = kWorkerEndMs);

    CInstaller& installer_;
    FilteredFrontEnd front_;
    CServerTestStep server_test_;
    CEngineEventPoster* reports_ = nullptr;
    SequenceOptions options_;
    Phase phase_ = Phase::Idle;
    bool failed_ = false;
    wxString failure_cause_;
    int current_stage_ = -1;
    int loader_attempts_ = 0;
    int loader_retries_ = 0;  // OK answers to the Loader step's questions (try again)
    wxString given_web_address_;
    uint64_t handled_ = 0;
    Clock::time_point stage_start_ = Clock::now();
    Clock::time_point last_rate_ = Clock::time_point{};

    // The open question and what its answer acts on.
    Pending pending_ = Pending::None;
    SequenceStep retry_step_ = STEP_UPLOAD;
    wxString pending_reason_;
    bool pending_tidy_ = true;
    bool pending_needs_answer_ = false;
    int pending_extra_ = kNoExtra;
    // Reports that came while a question was open; handled once it is answered.
    std::deque<std::unique_ptr<CEngineEvent>> deferred_;
    // What the run started from: going back removes what came after and restores the rest.
    created_marks marks_;
    install_steps steps_at_start_;
    bool archive_mode_tried_at_start_ = false;
};

// ---------------------------------------------------------------------------------------------
// Events

void CInstallSequence::Impl::Start(CEngineEventPoster& reports, const SequenceOptions& options)
{
    reports_ = &reports;
    options_ = options;
    phase_ = Phase::Location;
    failed_ = false;
    failure_cause_.clear();
    current_stage_ = -1;
    loader_attempts_ = 0;
    loader_retries_ = 0;
    pending_ = Pending::None;
    deferred_.clear();
    marks_ = installer_.CreatedMarks();
    steps_at_start_ = installer_.LiveSettings().steps;
    archive_mode_tried_at_start_ = installer_.LiveProgress().archive_mode_tried;
    installer_.LiveProgress().alternative_loader = false;
    given_web_address_ = installer_.LiveSettings().http_url;
    installer_.SetListener(&reports);
    installer_.SetQuestionListener(&reports);
    if (options_.check_location) CheckLocation();
    else StartFirstTask();
}

void CInstallSequence::Impl::HandleEvent(const CEngineEvent& event)
{
    ++handled_;
    if (phase_ == Phase::Idle || phase_ == Phase::Finished) return;
    if (pending_ != Pending::None && Defers(event)) {
        deferred_.emplace_back(static_cast<CEngineEvent*>(event.Clone()));
        return;
    }
    Dispatch(event);
}

// Stage and progress reports are shown at once; everything that may start, stop or ask waits
// for the open question.
bool CInstallSequence::Impl::Defers(const CEngineEvent& event) const
{
    if (event.GetEventType() == EVT_ENGINE_QUESTION) return true;
    const int id = event.GetId();
    return id != ENGINE_EVENT_STAGE && id != ENGINE_EVENT_PROGRESS && id != ENGINE_EVENT_TEST_STAGE;
}

void CInstallSequence::Impl::ReplayDeferred()
{
    while (pending_ == Pending::None && phase_ != Phase::Finished && !deferred_.empty()) {
        std::unique_ptr<CEngineEvent> event = std::move(deferred_.front());
        deferred_.pop_front();
        Dispatch(*event);
    }
}

void CInstallSequence::Impl::Dispatch(const CEngineEvent& event)
{
    if (phase_ == Phase::RollingBack) {
        DispatchRollback(event);
        return;
    }
    if (event.GetEventType() == EVT_ENGINE_QUESTION) {
        Ask(Pending::WorkerQuestion, QUESTION_WORKER_YES_NO, BUTTONS_YES_NO, event.text);
        return;
    }
    if (phase_ == Phase::WebServer && event.GetId() != ENGINE_EVENT_STAGE) {
        OnWebServerReport(event);
        return;
    }
    switch (event.GetId()) {
        case ENGINE_EVENT_STAGE:
            OnStage(event.code);
            break;
        case ENGINE_EVENT_PROGRESS:
            OnProgress(event);
            break;
        case ENGINE_EVENT_DONE:
            OnDone(event);
            break;
        case ENGINE_EVENT_ERROR:
            OnError(event);
            break;
        case ENGINE_EVENT_TEST_RESULT:
            // The server test ends with its result (the web address search's, or false for a
            // local folder); the HTTP test follows its result with done 7.
            if (phase_ == Phase::Location) {
                if (options_.test_web_server) CheckWebServer();
                else StartFirstTask();
            }
            break;
        case ENGINE_EVENT_WEB_ADDRESS_FOUND:
            // The worker leaves the live settings alone; the address is taken here.
            if (phase_ == Phase::Location) installer_.LiveSettings().http_url = event.text;
            break;
        case ENGINE_EVENT_FTP_ENCRYPTION:
        case ENGINE_EVENT_UNTRUSTED_CERTIFICATE:
        case ENGINE_EVENT_UNKNOWN_HOST_KEY:
        case ENGINE_EVENT_TEST_FAILED:
            if (phase_ == Phase::Location) OnServerTestReport(event);
            break;
        default:
            break;
    }
}

void CInstallSequence::Impl::Answer(int answer)
{
    const Pending pending = pending_;
    if (pending == Pending::None) return;
    pending_ = Pending::None;
    const bool yes = answer == ANSWER_OK;
    switch (pending) {
        case Pending::CreateFolder:
            if (yes) {
                CreateFolder();
            } else {
                const wxString text =
                    CLocationCheck(installer_.LiveSettings().local_dir).FailureText(LOCATION_FAILED_DECLINED);
                front_.ShowNotice(NOTICE_ERROR, text);
                Fail(text);
            }
            break;
        case Pending::ServerTest:
            if (server_test_.Answer(yes)) StartStep(STEP_LOCATION_CHECK);
            else GiveUp(pending_reason_, true);
            break;
        case Pending::Retry:
            if (yes) StartStep(retry_step_);
            else GiveUp(pending_reason_, pending_tidy_);
            break;
        case Pending::ErrorReport:
            // With needs-answer the worker goes on unless the user chose Cancel; without it the
            // task has ended already.
            if (pending_needs_answer_) {
                installer_.AnswerQuestion(yes ? ANSWER_OK : ANSWER_CANCEL);
                if (yes) {
                    ++loader_retries_;
                    break;
                }
            }
            LoaderTaskEnded(pending_reason_, pending_extra_);
            break;
        case Pending::Message:
            break;
        case Pending::WorkerQuestion:
            installer_.AnswerQuestion(yes ? ANSWER_OK : ANSWER_CANCEL);
            break;
        case Pending::None:
            break;
    }
    ReplayDeferred();
}

void CInstallSequence::Impl::Cancel()
{
    if (phase_ == Phase::Idle || phase_ == Phase::Finished) return;
    pending_ = Pending::None;
    deferred_.clear();
    installer_.CancelCurrent();
    End(OUTCOME_CANCELLED);
}

void CInstallSequence::Impl::RollBack()
{
    if (phase_ == Phase::Idle || phase_ == Phase::Finished || phase_ == Phase::RollingBack) return;
    pending_ = Pending::None;
    deferred_.clear();
    installer_.CancelCurrent();
    phase_ = Phase::RollingBack;
    installer_.Log().Write("Installation stopped by going back: removing what it made.\n");
    installer_.LiveSettings().steps = steps_at_start_;
    installer_.LiveProgress().archive_mode_tried = archive_mode_tried_at_start_;
    if (installer_.Upgrading()) {
        // What the upgrade replaced is put back from its copies; nothing else of the old
        // installation goes.
        front_.ShowStep(STEP_ROLL_BACK, Translate("Rolling back the upgrade"));
        if (!installer_.StartUpgradeRollBack()) RollbackEnded(false);
        return;
    }
    front_.ShowStep(STEP_ROLL_BACK, Translate("Removing partial installation"));
    CEngineEventPoster* reports = reports_;
    const bool started = installer_.StartRemoveRun(reports_, marks_, [reports](bool complete) {
        reports->ReportRemovalDone(DONE_RUN_REMOVED, complete ? REMOVAL_COMPLETE : REMOVAL_INCOMPLETE);
    });
    if (!started) RollbackEnded(false);
}

// While the run is removed, only the removal's reports count; what the cancelled task still had
// queued is passed over.
void CInstallSequence::Impl::DispatchRollback(const CEngineEvent& event)
{
    if (event.GetEventType() != EVT_ENGINE_REPORT) return;
    const bool removal =
        event.code == STAGE_REMOVE_FTP || event.code == STAGE_REMOVE_LOCAL || event.code == STAGE_UPGRADE;
    switch (event.GetId()) {
        case ENGINE_EVENT_STAGE:
            if (removal) OnStage(event.code);
            break;
        case ENGINE_EVENT_PROGRESS:
            if (removal) front_.ShowProgress(event);
            break;
        case ENGINE_EVENT_DONE:
            if (event.code == DONE_RUN_REMOVED) RollbackEnded(event.extra == REMOVAL_COMPLETE);
            if (event.code == DONE_UPGRADE_ROLLED_BACK) {
                front_.ShowNotice(NOTICE_UPGRADE_SUMMARY, event.text);
                RollbackEnded(true);
            }
            break;
        case ENGINE_EVENT_ERROR:
            if (event.code == ERROR_UPGRADE) {
                front_.ShowNotice(NOTICE_ERROR, event.text);
                failed_ = true;
                failure_cause_ = event.text;
                End(OUTCOME_FAILED);
            }
            break;
        default:
            break;
    }
}

void CInstallSequence::Impl::RollbackEnded(bool complete)
{
    if (!complete) {
        installer_.Log().Write("Not everything this installation made could be removed.\n");
        front_.ShowNotice(
            NOTICE_ERROR,
            wxString::Format(Translate("It was not possible to delete some files or folders\nfrom the "
                                       "folder '%s'."),
                             installer_.LiveSettings().package_folder_name) +
                "\n\n" + Translate("You may need to delete these items manually.") + "\n");
    }
    failed_ = false;
    End(OUTCOME_ROLLED_BACK);
}

void CInstallSequence::Impl::RunUntilFinished(wxEvtHandler& handler, const std::function<bool()>& stop_requested)
{
    while (phase_ != Phase::Idle && phase_ != Phase::Finished) {
        if (stop_requested && stop_requested()) return;
        const uint64_t seen = handled_;
        if (reports_->Posted() > seen) {
            handler.ProcessPendingEvents();
            // A posted event that is not in the queue yet: wait for the poster's next post.
            if (handled_ == seen) reports_->WaitForPostAfter(reports_->Posted(), 10);
        } else {
            reports_->WaitForPostAfter(seen, 1000);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Reports

void CInstallSequence::Impl::OnStage(int code)
{
    current_stage_ = code;
    stage_start_ = Clock::now();
    last_rate_ = Clock::time_point{};
    wxString line;
    switch (code) {
        case STAGE_UPLOAD:
            line = Translate("Transferring Package");
            break;
        case STAGE_LOCAL_UNPACK:
            line = Translate("Unpacking files");
            break;
        case STAGE_REMOVE_FTP:
        case STAGE_REMOVE_LOCAL:
            line = Translate("Removing partial installation");
            break;
        case STAGE_LOADER_CHECK:
            loader_attempts_ = 0;
            line = Translate("Installing Quorvex Loaders");
            break;
        case STAGE_LOADER_TRANSFER:
            line = loader_attempts_ > 0
                       ? wxString::Format(Translate("Installing Quorvex Loaders (attempt %i)"), loader_attempts_ + 1)
                       : Translate("Installing Quorvex Loaders");
            ++loader_attempts_;
            break;
        case STAGE_PERMISSIONS:
            line = Translate("Setting package file and folder permissions");
            break;
        case STAGE_UPGRADE:
            line = phase_ == Phase::RollingBack ? Translate("Rolling back the upgrade") : UpgradeLine();
            break;
        default:
            break;
    }
    front_.ShowStage(code, line);
}

void CInstallSequence::Impl::OnProgress(const CEngineEvent& event)
{
    front_.ShowProgress(event);
    if (event.code != STAGE_UPLOAD && event.code != STAGE_LOCAL_UNPACK) return;
    const Clock::time_point now = Clock::now();
    if (now - stage_start_ <= kRateAfter || now - last_rate_ < kRateEvery) return;
    last_rate_ = now;
    const double seconds = std::chrono::duration<double>(now - stage_start_).count();
    installer_.ReportTransferRate(static_cast<int>(static_cast<double>(event.rate_bytes) / seconds / 1024));
}

void CInstallSequence::Impl::OnDone(const CEngineEvent& event)
{
    engine_settings& settings = installer_.LiveSettings();
    switch (event.code) {
        case DONE_UPGRADE:
            front_.ShowNotice(NOTICE_UPGRADE_SUMMARY, event.text);
            [[fallthrough]];
        case DONE_UPLOAD:
        case DONE_LOCAL_INSTALL:
            if (options_.transfer_only) {
                End(failed_ ? OUTCOME_FAILED : OUTCOME_INSTALLED);
                break;
            }
            settings.steps.package_uploaded = true;
            StartStep(STEP_LOADER_CHECK);
            break;
        case DONE_UPGRADE_ROLLED_BACK:
            front_.ShowNotice(NOTICE_UPGRADE_SUMMARY, event.text);
            Tidy();
            break;
        case DONE_LOADER_CHECK:
            // Without the web server the check could not ask about the Loaders: not verified.
            if (LoaderCheckMarksStep(installer_.Description(), settings.http_enabled))
                settings.steps.product_verified = true;
            // A package that runs its script only after the configuration leaves it to the
            // configuration tool; an upgrade or repair does not run it again once it ran.
            if (installer_.Description().post_install_after_config() ||
                (installer_.Upgrading() && settings.steps.post_install_script))
                Tidy();
            else StartStep(STEP_POST_INSTALL);
            break;
        case DONE_POST_INSTALL:
            if (CPostInstallTask::MarksStep(installer_.Description(), installer_.TakeSettings()))
                settings.steps.post_install_script = true;
            // What the script printed is the installation's own news: shown beside the progress
            // and kept in the log, while the installation goes on.
            if (!event.text.empty()) {
                installer_.Log().Write("Post-install script output: " + EscapeForLog(event.text) + "\n");
                front_.ShowNotice(NOTICE_SCRIPT_OUTPUT, event.text);
            }
            Tidy();
            break;
        case DONE_TIDY:
            FinishRun();
            break;
        default:
            break;
    }
}

void CInstallSequence::Impl::OnError(const CEngineEvent& event)
{
    const wxString text = event.extra == kExtraSilent ? wxString() : event.text;
    const wxString retry = "\n" + Translate("Retry?");
    switch (event.code) {
        case ERROR_UPLOAD:
            AskRetry(STEP_UPLOAD, event.code, Translate("Error uploading file to FTP server:\n") + text + retry, text,
                     true);
            break;
        case ERROR_LOCAL_INSTALL:
            AskRetry(STEP_LOCAL_UNPACK, event.code, text + retry, text, true);
            break;
        case ERROR_UPGRADE:
            AskRetry(STEP_UPGRADE, event.code, text + retry, text, true);
            break;
        case ERROR_TOO_MANY_CONNECTIONS: {
            // The pool paused itself when it reported: let it go and end it.
            installer_.ResumeCurrent();
            installer_.CancelCurrent();
            const int connections = installer_.Connections();
            if (connections >= 2) {
                installer_.Log().Write("FTP error:" + text +
                                       wxString::Format("Too many FTP connections (%i)... silently dropping to %i "
                                                        "connections\n",
                                                        connections, connections / 2));
                installer_.SetConnections(connections / 2);
                front_.ShowNotice(NOTICE_CONNECTIONS_REDUCED, wxString::Format("%i", connections / 2));
                StartStep(STEP_UPLOAD);
            } else {
                AskRetry(STEP_UPLOAD, event.code, text + retry, text, true);
            }
            break;
        }
        case ERROR_PERMISSIONS: {
            installer_.ResumeCurrent();
            installer_.CancelCurrent();
            const wxString message = Translate("An error was encountered while setting permissions on the FTP server.\n") +
                                     Translate("The server returned the following response:\n\n") + text;
            AskRetry(STEP_UPLOAD, event.code, message + retry, message, true);
            break;
        }
        case ERROR_LOADER:
            OnLoaderError(event, text);
            break;
        default:
            if (!text.empty()) Ask(Pending::Message, QUESTION_MESSAGE, BUTTONS_OK, text, event.code, event.offer_report);
            break;
    }
}

// The Loader step's report: shown through the error-report step unless it is silent. A worker
// that waits for the answer goes on after OK; otherwise the task has ended.
void CInstallSequence::Impl::OnLoaderError(const CEngineEvent& event, const wxString& text)
{
    if (event.needs_answer && options_.loader_retries != SequenceOptions::kRetriesAsked &&
        loader_retries_ >= options_.loader_retries) {
        // Tried again as often as this run may: the question is the failure's reason.
        installer_.Log().Write(wxString::Format("The Loader step was tried again %i times: giving up.\n", loader_retries_));
        installer_.AnswerQuestion(ANSWER_CANCEL);
        LoaderTaskEnded(text, event.extra);
        return;
    }
    if (text.empty()) {
        // Nothing to show, so nobody could answer: a waiting worker takes Cancel.
        if (event.needs_answer) installer_.AnswerQuestion(ANSWER_CANCEL);
        LoaderTaskEnded(text, event.extra);
        return;
    }
    pending_reason_ = text;
    pending_needs_answer_ = event.needs_answer;
    pending_extra_ = event.extra;
    Ask(Pending::ErrorReport, QUESTION_ERROR_REPORT, event.needs_answer ? BUTTONS_OK_CANCEL : BUTTONS_OK, text,
        event.code, event.offer_report, event.needs_answer);
}

// The Loader task has ended with its report: with the alternative transfer chosen it runs again
// (the client relay), otherwise the installation has failed.
void CInstallSequence::Impl::LoaderTaskEnded(const wxString& text, int extra)
{
    // Nothing else may start before it has ended.
    installer_.WaitUntilIdle(kWorkerEndMs);
    if (extra == kExtraLoaderHelperPage)
        front_.ShowNotice(NOTICE_LOADER_HELPER_PAGE, StripCredentials(installer_.TakeSettings().LoaderHelperUrl()));
    if (!installer_.LiveProgress().alternative_loader) {
        GiveUp(text, true);
        return;
    }
    if (!text.empty()) front_.ShowNotice(NOTICE_ERROR, text);
    StartStep(STEP_LOADER_CHECK);
}

// The server test's rules are the wizard page's too (CServerTestStep); a refused question gives
// up with the failure that asked it.
void CInstallSequence::Impl::OnServerTestReport(const CEngineEvent& event)
{
    const ServerTestTurn turn = server_test_.OnReport(event);
    switch (turn.action) {
        case ServerTestAction::Notice:
            if (!turn.text.empty()) front_.ShowNotice(turn.notice, turn.text);
            break;
        case ServerTestAction::Ask:
            pending_reason_ = turn.refused;
            Ask(Pending::ServerTest, turn.question, BUTTONS_YES_NO, turn.text);
            break;
        case ServerTestAction::Fail:
            GiveUp(turn.text, true);
            break;
        case ServerTestAction::None:
            break;
    }
}

// The HTTP test's reports: the flags they stand for are set on this thread.
void CInstallSequence::Impl::OnWebServerReport(const CEngineEvent& event)
{
    switch (CWebServerCheck(installer_.LiveSettings(), installer_.LiveProgress()).OnReport(event)) {
        case WEB_TEST_PASSED:
            StartFirstTask();
            break;
        case WEB_TEST_LOGIN_NEEDED:
            front_.ShowNotice(NOTICE_WEB_LOGIN_NEEDED, CWebServerCheck::LoginNeededText());
            GiveUp(wxString(), true);
            break;
        case WEB_TEST_FAILED:
            GiveUp(event.text, true);
            break;
        case WEB_TEST_GOING_ON:
        case WEB_TEST_NOT_ITS_OWN:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Steps

// The install location page: the folder must exist, or be created when the user agrees; then
// the server test (task 2).
void CInstallSequence::Impl::CheckLocation()
{
    phase_ = Phase::Location;
    if (installer_.IsRemote()) {
        StartStep(STEP_LOCATION_CHECK);
        return;
    }
    const CLocationCheck location(installer_.LiveSettings().local_dir);
    switch (location.Check()) {
        case LOCATION_READY:
            StartStep(STEP_LOCATION_CHECK);
            break;
        case LOCATION_NOT_ABSOLUTE: {
            const wxString text = location.FailureText(LOCATION_FAILED_NOT_ABSOLUTE);
            front_.ShowNotice(NOTICE_ERROR, text);
            Fail(text);
            break;
        }
        case LOCATION_MISSING:
            Ask(Pending::CreateFolder, QUESTION_CREATE_FOLDER, BUTTONS_YES_NO, location.CreateQuestion());
            break;
    }
}

void CInstallSequence::Impl::CreateFolder()
{
    CLocationCheck location(installer_.LiveSettings().local_dir);
    if (!location.Create(installer_.Log())) {
        const wxString text = location.FailureText(LOCATION_FAILED_NOT_MADE);
        front_.ShowNotice(NOTICE_ERROR, text);
        Fail(text);
        return;
    }
    StartStep(STEP_LOCATION_CHECK);
}

// The web server page: with an address the HTTP test runs; without one the web server counts as
// not running yet, and the tasks that need it are left for a later run.
void CInstallSequence::Impl::CheckWebServer()
{
    engine_settings& settings = installer_.LiveSettings();
    CWebServerCheck check(settings, installer_.LiveProgress());
    check.Begin();
    // The address given before the run wins over the one the server test's search found.
    bool changed = false;
    if (CWebServerCheck::HasAddress(given_web_address_)) changed = check.TakeAddress(given_web_address_);
    else if (settings.http_enabled && CWebServerCheck::HasAddress(settings.http_url))
        front_.ShowNotice(NOTICE_WEB_ADDRESS_FOUND, StripCredentials(settings.http_url));
    bool running = settings.http_enabled;
    if (running && !CWebServerCheck::HasAddress(settings.http_url)) {
        // Without an address the web server counts as not running yet, as if the user said so.
        front_.ShowNotice(NOTICE_NO_WEB_SERVER, CWebServerCheck::NeedText(installer_.Description().package_name()));
        running = false;
    }
    if (check.Leave(running, changed, false) != WEB_STEP_TEST) {
        StartFirstTask();
        return;
    }
    phase_ = Phase::WebServer;
    StartStep(STEP_WEB_SERVER_TEST);
}

void CInstallSequence::Impl::StartFirstTask()
{
    phase_ = Phase::Tasks;
    if (installer_.Upgrading()) StartStep(STEP_UPGRADE);
    else StartStep(installer_.IsRemote() ? STEP_UPLOAD : STEP_LOCAL_UNPACK);
}

// The task line of the upgrade step, by what it does.
wxString CInstallSequence::Impl::UpgradeLine() const
{
    const upgrade_job* job = installer_.Upgrading();
    if (job != nullptr && job->step == UpgradeStep::RollBack) return Translate("Rolling back the upgrade");
    if (job != nullptr && job->kind == UpgradeKind::Repair) return Translate("Repairing the installation");
    return Translate("Upgrading the installation");
}

void CInstallSequence::Impl::StartStep(SequenceStep step)
{
    wxString line;
    bool started = false;
    switch (step) {
        case STEP_LOCATION_CHECK:
            front_.ShowStep(step, Translate("Checking the install location"));
            started = server_test_.Start(*reports_);
            break;
        case STEP_WEB_SERVER_TEST:
            front_.ShowStep(step, Translate("Testing the web server"));
            started = installer_.StartHttpTest(reports_);
            break;
        case STEP_UPLOAD:
            front_.ShowStep(step, Translate("Transferring Package"));
            started = installer_.StartUpload();
            break;
        case STEP_LOCAL_UNPACK:
            front_.ShowStep(step, Translate("Unpacking files"));
            started = installer_.StartLocalInstall();
            break;
        case STEP_UPGRADE:
            front_.ShowStep(step, UpgradeLine());
            started = installer_.StartUpgrade();
            break;
        case STEP_LOADER_CHECK:
            front_.ShowStep(step, Translate("Installing Quorvex Loaders"));
            started = installer_.StartLoaderCheck();
            break;
        case STEP_POST_INSTALL:
            front_.ShowStep(step, Translate("Running the post-install script"));
            started = installer_.StartPostInstall();
            break;
        case STEP_TIDY:
            front_.ShowStep(step, Translate("Removing temporary files"));
            started = installer_.StartTidy();
            break;
        case STEP_SAVE_RECORD:
            FinishRun();
            return;
        case STEP_ROLL_BACK:
            RollBack();
            return;
    }
    if (started) return;
    if (step == STEP_TIDY) {
        FinishRun();
    } else if (step == STEP_LOCATION_CHECK) {
        const wxString text = Translate("Unable to start the installation.");
        front_.ShowNotice(NOTICE_ERROR, text);
        Fail(text);
    } else {
        GiveUp(Translate("Unable to start the next installation task."), true);
    }
}

void CInstallSequence::Impl::AskRetry(SequenceStep step, int code, const wxString& question, const wxString& reason,
                                      bool tidy)
{
    retry_step_ = step;
    pending_reason_ = reason;
    pending_tidy_ = tidy;
    Ask(Pending::Retry, QUESTION_RETRY, BUTTONS_YES_NO, question, code);
}

// Always the last thing a handler does: the front end may answer before Ask returns.
void CInstallSequence::Impl::Ask(Pending pending, SequenceQuestionKind kind, SequenceButtons buttons,
                                 const wxString& text, int code, bool offer_report, bool needs_answer)
{
    SequenceQuestion question;
    question.kind = kind;
    question.buttons = buttons;
    question.caption = installer_.Description().package_name();
    question.text = text;
    question.error_code = code;
    question.offer_report = offer_report;
    question.needs_answer = needs_answer;
    pending_ = pending;
    front_.Ask(question);
}

// Giving up, as the progress page does: the installation counts as failed, and the temporary
// files are removed unless the failure forbids it.
void CInstallSequence::Impl::GiveUp(const wxString& text, bool tidy)
{
    if (!text.empty()) front_.ShowNotice(NOTICE_ERROR, text);
    failed_ = true;
    if (!text.empty()) failure_cause_ = text;
    if (tidy && !options_.transfer_only) Tidy();
    else FinishRun();
}

// A failure that ends the run at once (nothing to tidy yet).
void CInstallSequence::Impl::Fail(const wxString& text)
{
    failed_ = true;
    failure_cause_ = text;
    End(OUTCOME_FAILED);
}

void CInstallSequence::Impl::Tidy()
{
    phase_ = Phase::Tasks;
    StartStep(STEP_TIDY);
}

// The done page's record: saved after a successful and after a failed installation alike.
void CInstallSequence::Impl::FinishRun()
{
    const upgrade_job* upgrade = installer_.Upgrading();
    if (upgrade != nullptr && upgrade->step == UpgradeStep::RollBack) {
        // The record is the old version's again (the roll-back put it back).
        End(failed_ ? OUTCOME_FAILED : OUTCOME_ROLLED_BACK);
        return;
    }
    if (upgrade != nullptr && failed_) {
        // An upgrade that did not end keeps its copies and the old record: a later run continues
        // it or rolls it back.
        End(OUTCOME_FAILED);
        return;
    }
    if (upgrade != nullptr) installer_.EndUpgrade();
    if (options_.save_record) {
        front_.ShowStep(STEP_SAVE_RECORD, wxString());
        const wxString script = CFinalStep(installer_.LiveSettings(), installer_.Description(),
                                           CPostInstallTask::CurrentLanguage())
                                    .Finish(failed_, true);
        if (!script.empty()) front_.ShowNotice(NOTICE_POST_INSTALL_PAGE, script);
    }
    End(failed_ ? OUTCOME_FAILED : OUTCOME_INSTALLED);
}

// Stopped from outside: the running task ends, then the temporary files go before the program
// does, all within within_ms; the rest of the installation stays for a later run.
bool CInstallSequence::Impl::Interrupt(int within_ms)
{
    if (phase_ == Phase::Idle || phase_ == Phase::Finished) return installer_.WaitUntilIdle(0);
    const auto deadline = Clock::now() + std::chrono::milliseconds(within_ms);
    const auto left = [&] {
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        return static_cast<int>(std::max<long long>(0, rest.count()));
    };
    pending_ = Pending::None;
    deferred_.clear();
    // A paused task (the exit question) must run to its check point to see the cancel.
    installer_.ResumeCurrent();
    installer_.CancelCurrent();
    installer_.Log().Write("Installation interrupted: removing the temporary files.\n");
    // The tidy starts once the cancelled task has let go of the server.
    if (installer_.WaitUntilIdle(left())) {
        front_.ShowStep(STEP_TIDY, Translate("Removing temporary files"));
        if (installer_.StartTidy()) installer_.WaitUntilIdle(left());
    }
    End(OUTCOME_CANCELLED, left());
    return installer_.WaitUntilIdle(0);
}

void CInstallSequence::Impl::End(SequenceOutcome outcome, int wait_ms)
{
    if (outcome == OUTCOME_FAILED) {
        wxString cause = failure_cause_;
        cause.Trim();
        installer_.Log().Write("Installation failed" + (cause.empty() ? wxString() : ": " + cause) + "\n");
    }
    phase_ = Phase::Finished;
    pending_ = Pending::None;
    deferred_.clear();
    installer_.WaitUntilIdle(wait_ms);
    if (installer_.Listener() == reports_) installer_.SetListener(nullptr);
    if (installer_.QuestionListener() == reports_) installer_.SetQuestionListener(nullptr);
    front_.Finished(outcome);
}

// ---------------------------------------------------------------------------------------------

CInstallSequence::CInstallSequence(CInstaller& installer, CSequenceFrontEnd& front_end)
    : impl_(std::make_unique<Impl>(installer, front_end))
{
}

CInstallSequence::~CInstallSequence() = default;

void CInstallSequence::Start(CEngineEventPoster& reports, const SequenceOptions& options)
{
    impl_->Start(reports, options);
}

void CInstallSequence::HandleEvent(const CEngineEvent& event) { impl_->HandleEvent(event); }
void CInstallSequence::Answer(int answer) { impl_->Answer(answer); }
void CInstallSequence::Pause() { impl_->Pause(); }
void CInstallSequence::Resume() { impl_->Resume(); }
void CInstallSequence::Cancel() { impl_->Cancel(); }
void CInstallSequence::RollBack() { impl_->RollBack(); }
bool CInstallSequence::RollingBack() const { return impl_->RollingBack(); }
wxString CInstallSequence::FailureCause() const { return impl_->FailureCause(); }
bool CInstallSequence::IsFinished() const { return impl_->IsFinished(); }
bool CInstallSequence::Failed() const { return impl_->Failed(); }
int CInstallSequence::CurrentStage() const { return impl_->CurrentStage(); }
bool CInstallSequence::Interrupt(int within_ms) { return impl_->Interrupt(within_ms); }
void CInstallSequence::RunUntilFinished(wxEvtHandler& handler, const std::function<bool()>& stop_requested)
{
    impl_->RunUntilFinished(handler, stop_requested);
}
