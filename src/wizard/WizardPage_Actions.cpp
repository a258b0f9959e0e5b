#include "wizard/WizardPage_Actions.h"

#include "engine/CEngineEvent.h"
#include "engine/CInstallSequence.h"
#include "engine/CInstaller.h"
#include "package/package_description.h"
#include "engine/EngineCodes.h"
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

// range * done / total, rounded; 0 without a total.
int Share(int64_t done, int64_t total, int range)
{
    if (total == 0) return 0;
    return static_cast<int>((static_cast<long double>(range) * done + total / 2) / total);
}

wxString MinutesSeconds(int64_t seconds)
{
    if (seconds < 0) seconds = 0;
    return wxString::Format("%02i:%02i", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
}

// "123 bytes of 456 bytes (27%)" below a kilobyte, else in whole kilobytes.
wxString Amount(int64_t done, int64_t total, int share)
{
    if (total < 1024) {
        return wxString::Format(Tr("%i bytes of %i bytes (%i%%)"), static_cast<int>(done), static_cast<int>(total),
                                share / 10);
    }
    return wxString::Format(Tr("%iKB of %iKB (%i%%)"), static_cast<int>(done / 1024), static_cast<int>(total / 1024),
                            share / 10);
}

bool IsTransfer(int code) { return code == STAGE_UPLOAD || code == STAGE_LOCAL_UNPACK; }
bool IsRemoval(int code) { return code == STAGE_REMOVE_FTP || code == STAGE_REMOVE_LOCAL; }
}  // namespace

WizardPage_Actions::WizardPage_Actions(MyWizard* wizard)
    : WizardOrderedPage(wizard, WizardPageId::Actions), poster_(this)
{
    panel_ = new Wizard_Panel_Actions(this, ID_PANEL, wizard);
    PlacePanel(panel_);
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &WizardPage_Actions::OnPageChanged, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &WizardPage_Actions::OnPageChanging, this);
    Bind(EVT_ENGINE_REPORT, &WizardPage_Actions::OnReport, this);
    Bind(EVT_ENGINE_QUESTION, &WizardPage_Actions::OnReport, this);
}

WizardPage_Actions::~WizardPage_Actions()
{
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
}

void WizardPage_Actions::OnPageChanged(wxWizardEvent& event)
{
    event.Skip();
    CInstaller& installer = wizard_->Installer();
    installer.Progress().alternative_loader = false;
    ResetDisplay();
    // The review page named it "Install"; the wizard relabelled it on the way here.
    wizard_->NextButton()->SetLabel(Tr("&Install"));
    wizard_->NextButton()->Disable();
    if (Installing()) sequence_->Cancel();
    sequence_ = std::make_unique<CInstallSequence>(installer, static_cast<CSequenceFrontEnd&>(*this));
    sequence_->Start(poster_, SequenceOptions());
}

void WizardPage_Actions::OnPageChanging(wxWizardEvent& event)
{
    event.Skip();
    if (event.GetDirection()) return;
    CancelWork();
    wizard_->NextButton()->SetLabel(Tr("&Next >"));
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
    stage_start_ms_ = now_ms;
    last_report_ms_ = now_ms;
    last_overall_done_ = 0;
    wizard_->SetStageCode(code);
    Wizard_Panel_Actions& p = *panel_;
    auto both_bars_reset = [&] { p.ResetBars(); };
    auto details_off = [&] {
        p.EnableDetails(false);
        p.overall_bar->SetValue(0);
    };
    // A transfer of the package starts with every row in use (after a retry, too).
    auto transfer_starts = [&] {
        both_bars_reset();
        p.EnableDetails(true);
        p.EnableOverall(true);
        p.EnableFileRow(true);
        p.RestoreLabels();
    };
    switch (code) {
    case STAGE_UPLOAD:
        transfer_starts();
        p.elapsed->SetLabel(wxEmptyString);
        p.remaining->SetLabel(Tr("Calculating..."));
        p.file_label->SetLabel(Tr("Step:"));
        p.file->SetLabel(Tr("Connecting to server"));
        break;
    case STAGE_LOCAL_UNPACK:
        transfer_starts();
        break;
    case STAGE_REMOVE_FTP:
    case STAGE_REMOVE_LOCAL:
        details_off();
        p.EnableOverall(true);
        p.EnableFileRow(true);
        wizard_->CancelButton()->Enable();
        p.file->SetLabel(Tr("Connecting to server"));
        if (task_line.empty()) p.task->SetLabel(Tr("Removing partial installation"));  // the rollback
        break;
    case STAGE_LOADER_CHECK:
        p.file_label->SetLabel(Tr("Step:"));
        p.file->SetLabel(wxEmptyString);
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
        p.EnableDetails(true);
        p.overall_label->SetLabel(Tr("Download Progress:"));
        p.file->SetLabel(Tr("Downloading Loaders to local machine"));
        break;
    case STAGE_LOADER_UPLOAD:
        both_bars_reset();
        p.EnableDetails(true);
        p.overall_label->SetLabel(Tr("Upload Progress:"));
        p.file->SetLabel(Tr("Uploading Loaders to target server"));
        break;
    case STAGE_PERMISSIONS:
        details_off();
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
    const int64_t since_stage_ms = now_ms - stage_start_ms_;
    const int64_t elapsed = since_stage_ms / 1000;
    const double elapsed_exact = since_stage_ms > 0 ? since_stage_ms * 0.001 : 0.0;
    const bool stalled = (now_ms - last_report_ms_) / 1000 > kStalledSeconds;
    last_report_ms_ = now_ms;

    const int item_share = Share(report.item_done, report.item_total, Wizard_Panel_Actions::kBarRange);
    const int overall_share = Share(report.overall_done, report.overall_total, Wizard_Panel_Actions::kBarRange);

    wxString elapsed_text, speed_text, remaining_text, item_text, overall_text;
    const wxString file_value = code == STAGE_LOADER_CHECK ? p.file->GetLabel() : wxFileName(report.name, wxPATH_UNIX).GetFullName();
    const int index = IsRemoval(code) ? report.index : report.index + 1;
    const wxString counter = wxString::Format(Tr("File %i/%i:"), index, report.count);
    elapsed_text = MinutesSeconds(elapsed);

    if (!IsTransfer(code)) {
        if (elapsed != 0 && index != 0) {
            const double per_second = index / elapsed_exact;
            remaining_text = wxString::Format("%is", static_cast<int>((report.count - index) / per_second));
        }
    } else {
        if (elapsed_exact != 0) {
            const double speed = report.rate_bytes / elapsed_exact;
            double remaining = 0;
            if (speed != 0) {
                remaining = (report.overall_total - (report.overall_done - report.rate_bytes)) / speed - elapsed;
            }
            speed_text = wxString::Format("%.1fKB/s", speed / 1024);
            remaining_text = MinutesSeconds(static_cast<int64_t>(remaining));
        }
        item_text = Amount(report.item_done, report.item_total, item_share);
        overall_text = Amount(report.overall_done, report.overall_total, overall_share);
        if (report.overall_done == last_overall_done_) {
            if (stalled) {
                p.remaining->SetLabel(Tr("Transfer stalled..."));
                p.speed->SetLabel(wxEmptyString);
            }
            p.elapsed->SetLabel(elapsed_text);
            return;
        }
    }

    if (elapsed < kCalculatingSeconds) remaining_text = Tr("Calculating...");
    p.item_bar->SetValue(item_share);
    if (p.overall_bar->GetValue() != overall_share) last_bar_move_ms_ = now_ms;
    p.overall_bar->SetValue(overall_share);
    if (IsRemoval(code) || code == STAGE_LOADER_CHECK || code == STAGE_PERMISSIONS) {
        speed_text.clear();
        elapsed_text.clear();
        remaining_text.clear();
    }
    last_overall_done_ = report.overall_done;
    p.file->SetLabel(file_value);
    p.item_text->SetLabel(item_text);
    p.overall_text->SetLabel(overall_text);
    p.speed->SetLabel(speed_text);
    p.remaining->SetLabel(remaining_text);
    p.elapsed->SetLabel(elapsed_text);
    if (code != STAGE_LOADER_CHECK) p.file_label->SetLabel(counter);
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
    panel_->ResetBars();
    panel_->task->SetLabel(task_line);
    if (step == STEP_TIDY) ShowRemovingTemporaryFiles();
    wizard_->CancelButton()->Enable();
}

void WizardPage_Actions::ShowStage(int code, const wxString& task_line) { ShowStage(code, task_line, NowMs()); }
void WizardPage_Actions::ShowProgress(const CEngineEvent& report) { ShowProgress(report, NowMs()); }

// Questions are shown once the sequence's call has returned: a modal box runs the toolkit's
// events, and the sequence is not to be entered again from inside its own call.
void WizardPage_Actions::Ask(const SequenceQuestion& question)
{
    if (question.kind == QUESTION_TRUST_CERTIFICATE) {
        // The FTP account page settles the server's certificate before this page: one that does
        // not verify here was never shown to the user, so it is refused and kept in the log.
        wizard_->Installer().Log().Write("FTP server certificate not trusted on the progress page:\n" +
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
        case QUESTION_SCRIPT_OUTPUT: style |= wxICON_INFORMATION; break;
        case QUESTION_WORKER_YES_NO:
        case QUESTION_CREATE_FOLDER:
        case QUESTION_INSTALL_INTO_EXISTING: style |= wxICON_QUESTION; break;
        default: style |= wxICON_EXCLAMATION; break;
        }
        const int answer = wxMessageBox(question.text, question.caption, style, this);
        ok = answer == wxYES || answer == wxOK;
    }
    wizard_->CancelButton()->Enable();
    wizard_->BackButton()->Enable();
    if (Installing()) sequence_->Answer(ok ? ANSWER_OK : ANSWER_CANCEL);
}

void WizardPage_Actions::ShowNotice(SequenceNoticeKind kind, const wxString& text)
{
    if (kind == NOTICE_LOADER_HELPER_PAGE) platform::OpenWithDesktop(text);
    // A failure the user has not seen yet (most were the text of the question just answered).
    if (kind == NOTICE_ERROR && !text.empty() && !last_question_.Contains(text)) {
        const wxString caption = wizard_->Description().package_name();
        CallAfter([this, text, caption] { wxMessageBox(text, caption, wxOK | wxICON_EXCLAMATION, this); });
    }
}

void WizardPage_Actions::Finished(SequenceOutcome outcome)
{
    if (outcome == OUTCOME_CANCELLED) return;  // going back or exiting: the wizard goes on from there
    if (outcome == OUTCOME_FAILED) wizard_->SetInstallationFailed(true);
    CallAfter([this] { PressNext(); });  // to the Done page
}
