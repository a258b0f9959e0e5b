#include "wizard/WizardPage_Actions.h"

#include "engine/base/CEngineEvent.h"
#include "engine/run/CInstallSequence.h"
#include "engine/run/CInstaller.h"
#include "package/package_description.h"
#include "engine/base/EngineCodes.h"
#include "engine/base/ProgressTexts.h"
#include "platform/DesktopOpener.h"
#include "gui/GuiText.h"
#include "wizard/MyWizard.h"
#include "wizard/Wizard_Panel_Actions.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <chrono>

wxIMPLEMENT_CLASS(WizardPage_Actions, wxWizardPageSimple);

namespace {
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool IsTransfer(int code) { return code == STAGE_UPLOAD || code == STAGE_LOCAL_UNPACK; }
bool IsRemoval(int code) { return code == STAGE_REMOVE_FTP || code == STAGE_REMOVE_LOCAL; }
}  // namespace

WizardPage_Actions::WizardPage_Actions(MyWizard* wizard)
    : WizardOrderedPage(wizard, WizardPageId::Actions), poster_(this), clock_(this, ID_CLOCK)
{
    panel_ = new Wizard_Panel_Actions(this, ID_PANEL, wizard);
    PlacePanel(panel_);
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &WizardPage_Actions::OnPageChanged, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &WizardPage_Actions::OnPageChanging, this);
    Bind(EVT_ENGINE_REPORT, &WizardPage_Actions::OnReport, this);
    Bind(EVT_ENGINE_QUESTION, &WizardPage_Actions::OnReport, this);
    Bind(wxEVT_TIMER, &WizardPage_Actions::OnClock, this, ID_CLOCK);
}

WizardPage_Actions::~WizardPage_Actions()
{
    clock_.Stop();
    CInstaller& installer = Installer();
    if (Installing()) sequence_->Cancel();
    if (installer.Listener() == &poster_) installer.SetListener(nullptr);
    if (installer.QuestionListener() == &poster_) installer.SetQuestionListener(nullptr);
}

bool WizardPage_Actions::Installing() const { return sequence_ && !sequence_->IsFinished(); }

void WizardPage_Actions::ResetDisplay()
{
    for (wxStaticText* text : {panel_->task, panel_->file, panel_->speed, panel_->item_text, panel_->overall_text}) {
        text->SetLabel(wxEmptyString);
    }
    panel_->elapsed->SetLabel(wxEmptyString);
    panel_->remaining->SetLabel(wxEmptyString);
    panel_->EnableFileRow(true);
    panel_->EnableDetails(true);
    panel_->EnableOverall(true);
    panel_->RestoreLabels();
    panel_->file_label->SetLabel(Tr("File:"));
    panel_->ResetBars();
    panel_->ShowScriptOutput(wxEmptyString);
    script_output_.clear();
    upgrade_summary_.clear();
    stage_code_ = -1;
}

void WizardPage_Actions::StartClock(int64_t now_ms) { meter_.StartRun(now_ms); }

void WizardPage_Actions::OnClock(wxTimerEvent&)
{
    if (!Installing()) {
        clock_.Stop();
        return;
    }
    ShowTimes(NowMs());
}

void WizardPage_Actions::OnPageChanged(wxWizardEvent& event)
{
    event.Skip();
    ResetDisplay();
    // The review page named it "Install"; the wizard relabelled it on the way here.
    wizard_->NextButton()->SetLabel(Tr("&Install"));
    wizard_->NextButton()->Disable();
    to_done_page_ = false;
    if (Installing()) sequence_->Cancel();
    // The elapsed time counts from here and goes on between reports.
    StartClock(NowMs());
    clock_.Start(1000);
    // The sequence starts the run with a fresh choice of Loader transfer.
    sequence_ = std::make_unique<CInstallSequence>(wizard_->Installer(), static_cast<CSequenceFrontEnd&>(*this));
    sequence_->Start(poster_, SequenceOptions());
}

void WizardPage_Actions::OnPageChanging(wxWizardEvent& event)
{
    if (!event.GetDirection() && Installing()) {
        event.Veto();
        if (!sequence_->RollingBack()) AskToGoBack();
        return;
    }
    // The run is over and the Done page is on its way: there is nothing to go back to.
    if (!event.GetDirection() && to_done_page_) {
        event.Veto();
        return;
    }
    event.Skip();
    if (event.GetDirection()) return;
    CancelWork();
    wizard_->NextButton()->SetLabel(Tr("&Next >"));
}

// Back while the installation runs stops it only when the user agrees, and then takes away what
// it made before the review page shows again; the run holds while the question shows.
void WizardPage_Actions::AskToGoBack()
{
    PauseWork();
    const bool yes = wizard_->ConfirmGoBack();
    ResumeWork();
    if (!yes || !Installing() || sequence_->RollingBack()) return;
    sequence_->RollBack();
}

// While the installation runs, its sequence decides; afterwards only a rollback reports here,
// and its stages and progress are shown as they come.
void WizardPage_Actions::OnReport(CEngineEvent& event)
{
    if (Installing()) {
        sequence_->HandleEvent(event);
        return;
    }
    if (event.GetEventType() != EVT_ENGINE_REPORT) return;
    if (event.GetId() == ENGINE_EVENT_STAGE) ShowStage(event.code, wxString(), NowMs());
    if (event.GetId() == ENGINE_EVENT_PROGRESS) ShowProgress(event, NowMs());
}

void WizardPage_Actions::PauseWork()
{
    if (Installing()) sequence_->Pause();
    else wizard_->Installer().PauseCurrent();
}

void WizardPage_Actions::ResumeWork()
{
    if (Installing()) sequence_->Resume();
    else wizard_->Installer().ResumeCurrent();
}

void WizardPage_Actions::CancelWork()
{
    if (Installing()) sequence_->Cancel();
    else wizard_->Installer().CancelCurrent();
}

void WizardPage_Actions::ShowStage(int code, const wxString& task_line, int64_t now_ms)
{
    stage_code_ = code;
    wizard_->SetStageCode(code);
    Wizard_Panel_Actions& p = *panel_;
    auto both_bars_reset = [&] { p.ResetBars(); };
    auto details_off = [&] {
        p.EnableDetails(false);
        p.overall_bar->SetValue(0);
    };
    // A transfer of the package starts with every row in use (after a retry, too); its speed and
    // remaining time start again, its elapsed time goes on from the installation's start.
    auto transfer_starts = [&] {
        both_bars_reset();
        p.EnableDetails(true);
        p.EnableOverall(true);
        p.EnableFileRow(true);
        p.RestoreLabels();
        meter_.StartTransfer(now_ms);
        p.speed->SetLabel(wxEmptyString);
        p.elapsed->SetLabel(DurationText(meter_.ElapsedSeconds(now_ms)));
        p.remaining->SetLabel(Tr("Calculating..."));
    };
    switch (code) {
    case STAGE_UPLOAD:
        transfer_starts();
        p.file_label->SetLabel(Tr("Step:"));
        p.file->SetLabel(Tr("Connecting to server"));
        break;
    case STAGE_LOCAL_UNPACK:
        transfer_starts();
        p.file_label->SetLabel(Tr("Step:"));
        p.file->SetLabel(Tr("Opening the package"));
        break;
    case STAGE_REMOVE_FTP:
    case STAGE_REMOVE_LOCAL:
        details_off();
        p.EnableOverall(true);
        p.EnableFileRow(true);
        wizard_->CancelButton()->Enable();
        p.file_label->SetLabel(Tr("Step:"));
        p.file->SetLabel(code == STAGE_REMOVE_FTP ? Tr("Connecting to server") : wxString());
        if (task_line.empty()) p.task->SetLabel(Tr("Removing partial installation"));  // the rollback
        break;
    case STAGE_LOADER_CHECK:
        p.file_label->SetLabel(Tr("Step:"));
        p.file->SetLabel(Tr("Checking the Quorvex Loaders"));
        details_off();
        p.item_text->SetLabel(wxEmptyString);
        p.overall_text->SetLabel(wxEmptyString);
        break;
    case STAGE_LOADER_HOST_TEST:
        p.file->SetLabel(Tr("Establishing connection to Quorvex"));
        break;
    case STAGE_LOADER_SERVER_TRANSFER:
        both_bars_reset();
        p.file->SetLabel(Tr("Transferring Loaders from Quorvex to target server"));
        break;
    case STAGE_LOADER_DOWNLOAD:
        both_bars_reset();
        p.overall_label->SetLabel(Tr("Download Progress:"));
        p.file->SetLabel(Tr("Downloading Loaders to local machine"));
        break;
    case STAGE_LOADER_UPLOAD:
        both_bars_reset();
        p.overall_label->SetLabel(Tr("Upload Progress:"));
        p.file->SetLabel(Tr("Uploading Loaders to target server"));
        break;
    case STAGE_PERMISSIONS:
        details_off();
        p.file_label->SetLabel(Tr("Step:"));
        p.file->SetLabel(wxEmptyString);
        break;
    default:
        break;
    }
    if (!task_line.empty()) p.task->SetLabel(task_line);
    p.Layout();
}

void WizardPage_Actions::ShowProgress(const CEngineEvent& report, int64_t now_ms)
{
    Wizard_Panel_Actions& p = *panel_;
    const int code = report.code;
    const int item_share = TransferMeter::Share(report.item_done, report.item_total);
    const int overall_share = TransferMeter::Share(report.overall_done, report.overall_total);
    p.item_bar->SetValue(item_share);
    p.overall_bar->SetValue(overall_share);

    if (IsTransfer(code)) {
        TransferSample sample;
        sample.at_ms = now_ms;
        sample.bytes_done = report.overall_done;
        sample.bytes_total = report.overall_total;
        sample.bytes_sent = report.rate_bytes;
        sample.files_done = report.index;
        sample.file_count = report.count;
        meter_.Add(sample);
        p.file_label->SetLabel(FileCounterText(report.index + 1, report.count));
        p.file->SetLabel(wxFileName(report.name, wxPATH_UNIX).GetFullName());
        p.item_text->SetLabel(AmountText(report.item_done, report.item_total));
        p.overall_text->SetLabel(AmountText(report.overall_done, report.overall_total));
        ShowTimes(now_ms);
        return;
    }
    if (code == STAGE_LOADER_CHECK) {
        // A Loader transfer counts only its whole; the step line stays as its stage set it.
        p.overall_text->SetLabel(report.overall_total > 0 ? AmountText(report.overall_done, report.overall_total)
                                                         : wxString());
        return;
    }
    // Removal and permissions count items: "File 3/10:" and the item's name.
    const int number = IsRemoval(code) ? report.index : report.index + 1;
    p.file_label->SetLabel(FileCounterText(number, report.count));
    p.file->SetLabel(wxFileName(report.name, wxPATH_UNIX).GetFullName());
}

void WizardPage_Actions::ShowTimes(int64_t now_ms)
{
    if (!IsTransfer(stage_code_)) return;
    Wizard_Panel_Actions& p = *panel_;
    p.elapsed->SetLabel(DurationText(meter_.ElapsedSeconds(now_ms)));
    if (meter_.Stalled(now_ms)) {
        p.speed->SetLabel(wxEmptyString);
        p.remaining->SetLabel(Tr("Transfer stalled..."));
        return;
    }
    const double speed = meter_.BytesPerSecond(now_ms);
    p.speed->SetLabel(speed < 0 ? wxString() : SpeedText(speed));
    const int64_t remaining = meter_.RemainingSeconds();
    p.remaining->SetLabel(remaining < 0 ? Tr("Calculating...") : DurationText(remaining));
}

void WizardPage_Actions::ShowRemovingTemporaryFiles()
{
    Wizard_Panel_Actions& p = *panel_;
    p.task->SetLabel(Tr("Removing temporary files"));
    p.EnableFileRow(false);
    p.EnableDetails(false);
    p.EnableOverall(false);
}

void WizardPage_Actions::ShowStep(SequenceStep step, const wxString& task_line)
{
    if (step == STEP_SAVE_RECORD) return;
    ShowStepLines(step, task_line);
    wizard_->CancelButton()->Enable();
    if (step == STEP_ROLL_BACK) {
        // The way back opens when the removal has ended; Cancel may still end the wizard.
        wizard_->BackButton()->Disable();
        wizard_->NextButton()->Disable();
    }
}

// Until the task's own reports come, the step line says what the task does first, so that
// neither line still names the task before.
void WizardPage_Actions::ShowStepLines(SequenceStep step, const wxString& task_line)
{
    Wizard_Panel_Actions& p = *panel_;
    stage_code_ = -1;
    p.ResetBars();
    p.task->SetLabel(task_line);
    p.EnableFileRow(true);
    p.file_label->SetLabel(Tr("Step:"));
    switch (step) {
    case STEP_UPLOAD: p.file->SetLabel(Tr("Connecting to server")); break;
    case STEP_LOCAL_UNPACK: p.file->SetLabel(Tr("Opening the package")); break;
    case STEP_LOADER_CHECK: p.file->SetLabel(Tr("Checking the Quorvex Loaders")); break;
    case STEP_POST_INSTALL: p.file->SetLabel(wizard_->Description().post_install_script()); break;
    default: p.file->SetLabel(wxEmptyString); break;
    }
    if (step != STEP_UPLOAD && step != STEP_LOCAL_UNPACK) {
        p.EnableDetails(false);
        p.overall_text->SetLabel(wxEmptyString);
        p.RestoreLabels();
    }
    if (step == STEP_TIDY) ShowRemovingTemporaryFiles();
    p.Layout();
}

void WizardPage_Actions::ShowStage(int code, const wxString& task_line) { ShowStage(code, task_line, NowMs()); }
void WizardPage_Actions::ShowProgress(const CEngineEvent& report) { ShowProgress(report, NowMs()); }

// Questions are shown once the sequence's call has returned: a modal box runs the toolkit's
// events, and the sequence is not to be entered again from inside its own call.
void WizardPage_Actions::Ask(const SequenceQuestion& question)
{
    if (question.kind == QUESTION_TRUST_CERTIFICATE || question.kind == QUESTION_TRUST_HOST_KEY) {
        // The FTP account page settles the server's certificate or host key before this page:
        // one that is not trusted here was never shown to the user, so it is refused and kept in
        // the log.
        wizard_->Installer().Log().Write((question.kind == QUESTION_TRUST_CERTIFICATE
                                              ? "FTP server certificate not trusted on the progress page:\n"
                                              : "SFTP server host key not trusted on the progress page:\n") +
                                         question.text + "\n");
        CallAfter([this] {
            if (Installing()) sequence_->Answer(ANSWER_CANCEL);
        });
        return;
    }
    CallAfter([this, question] { AnswerAfter(question); });
}

void WizardPage_Actions::AnswerAfter(const SequenceQuestion& question)
{
    if (!Installing()) return;  // cancelled meanwhile
    last_question_ = question.text;
    wizard_->CancelButton()->Disable();
    wizard_->BackButton()->Disable();
    bool ok = false;
    if (question.kind == QUESTION_ERROR_REPORT) {
        ok = wizard_->ShowErrorReport(question.text, question.offer_report, question.needs_answer, -1, false) ==
             wxID_OK;
    } else {
        long style = question.buttons == BUTTONS_YES_NO    ? wxYES_NO
                     : question.buttons == BUTTONS_OK_CANCEL ? wxOK | wxCANCEL
                                                             : wxOK;
        switch (question.kind) {
        case QUESTION_WORKER_YES_NO:
        case QUESTION_CREATE_FOLDER:
        case QUESTION_INSTALL_INTO_EXISTING: style |= wxICON_QUESTION; break;
        default: style |= wxICON_EXCLAMATION; break;
        }
        const int answer = wxMessageBox(question.text, question.caption, style, this);
        ok = answer == wxYES || answer == wxOK;
    }
    wizard_->CancelButton()->Enable();
    if (!Installing()) return;
    wizard_->BackButton()->Enable();
    sequence_->Answer(ok ? ANSWER_OK : ANSWER_CANCEL);
}

void WizardPage_Actions::ShowNotice(SequenceNoticeKind kind, const wxString& text)
{
    if (kind == NOTICE_LOADER_HELPER_PAGE) platform::OpenWithDesktop(text);
    if (kind == NOTICE_SCRIPT_OUTPUT) {
        script_output_ = text;
        panel_->ShowScriptOutput(text);
    }
    if (kind == NOTICE_UPGRADE_SUMMARY) {
        upgrade_summary_ = text;
        panel_->ShowScriptOutput(text);
    }
    // A failure the user has not seen yet (most were the text of the question just answered).
    if (kind == NOTICE_ERROR && !text.empty() && !last_question_.Contains(text)) {
        const wxString caption = wizard_->Description().package_name();
        CallAfter([this, text, caption] { wxMessageBox(text, caption, wxOK | wxICON_EXCLAMATION, this); });
    }
}

void WizardPage_Actions::Finished(SequenceOutcome outcome)
{
    clock_.Stop();
    if (outcome == OUTCOME_CANCELLED) return;  // exiting: the wizard's rollback follows
    if (outcome == OUTCOME_ROLLED_BACK) {
        CallAfter([this] { ReturnToReview(); });
        return;
    }
    if (outcome == OUTCOME_FAILED) {
        wizard_->SetInstallationFailed(true);
        wizard_->SetFailureCause(sequence_->FailureCause());
    }
    to_done_page_ = true;
    CallAfter([this] { PressNext(); });  // to the Done page
}

void WizardPage_Actions::ReturnToReview()
{
    if (wizard_->GetCurrentPage() != this || wizard_->RollbackStarted()) return;
    if (!wizard_->ShowPage(wizard_->Page(WizardPageId::Review), false)) return;
    wizard_->NextButton()->Enable();
    wizard_->CancelButton()->Enable();
}
