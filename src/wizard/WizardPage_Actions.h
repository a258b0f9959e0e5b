#pragma once
// The progress page: the front end of the installation sequence. Shown, it starts the sequence
// (upload or unpack, Loaders, post-install script, tidy) and shows what the engine reports: the
// task, the step or file counter and the current file, the speed, elapsed and remaining time,
// and the bars of the current file and of the whole. It asks the user what to do after an error
// and, when the wizard's Cancel rolls the installation back, shows the removal's progress.
// Back while the installation runs asks as Cancel does; Yes removes what the run made (shown
// here) and returns to the review page. The last step of the sequence moves the wizard to the
// Done page. GUI thread; the engine's reports arrive as queued events.
#include "engine/base/CEngineEventPoster.h"
#include "engine/run/CSequenceFrontEnd.h"
#include "engine/base/TransferMeter.h"
#include "wizard/WizardOrderedPage.h"

#include <wx/timer.h>

#include <cstdint>
#include <memory>

class CEngineEvent;
class CInstallSequence;
class Wizard_Panel_Actions;

class WizardPage_Actions : public WizardOrderedPage, private CSequenceFrontEnd {
public:
    enum { ID_PANEL = 10036, ID_CLOCK = 10038 };

    explicit WizardPage_Actions(MyWizard* wizard);
    ~WizardPage_Actions() override;

    Wizard_Panel_Actions* Panel() const { return panel_; }
    // The receiver of the engine's reports while this page shows them (also the rollback's).
    CEngineListener* Listener() { return &poster_; }

    // The display of one stage or progress report at the time now_ms (milliseconds of a steady
    // clock); the event handlers pass the present time, tests a chosen one. task_line replaces
    // the task line unless empty. The times shown count from StartClock, which the page calls
    // when it is shown; the figures come from a TransferMeter.
    void StartClock(int64_t now_ms);
    void ShowStage(int code, const wxString& task_line, int64_t now_ms);
    void ShowProgress(const CEngineEvent& report, int64_t now_ms);
    // The elapsed time, the speed and a stall, as they stand at now_ms without a new report
    // (the page's clock ticks every second).
    void ShowTimes(int64_t now_ms);
    // The task and step lines (and which rows are in use) as a step of the sequence starts:
    // task_line names the step's task, the step line what it does first, until the task's own
    // reports say more.
    void ShowStepLines(SequenceStep step, const wxString& task_line);
    // The display while the temporary files are removed.
    void ShowRemovingTemporaryFiles();
    // What the post-install script printed in this run (empty when nothing).
    const wxString& ScriptOutput() const { return script_output_; }
    // What the upgrade or repair of this run did (empty for a fresh installation).
    const wxString& UpgradeSummary() const { return upgrade_summary_; }

    // The wizard's exit question: the running installation (or whatever task runs) holds while
    // it is asked, goes on after No, and stops after Yes; the rollback follows.
    void PauseWork();
    void ResumeWork();
    void CancelWork();
    // True while the installation sequence runs (its rollback after Back included).
    bool Installing() const;

private:
    void OnPageChanged(wxWizardEvent& event);
    void OnPageChanging(wxWizardEvent& event);
    void AskToGoBack();
    void ReturnToReview();
    void OnReport(CEngineEvent& event);
    void ResetDisplay();
    void OnClock(wxTimerEvent& event);
    void AnswerAfter(const SequenceQuestion& question);

    // CSequenceFrontEnd: the sequence's calls, on the GUI thread.
    void ShowStep(SequenceStep step, const wxString& task_line) override;
    void ShowStage(int code, const wxString& task_line) override;
    void ShowProgress(const CEngineEvent& report) override;
    void Ask(const SequenceQuestion& question) override;
    void ShowNotice(SequenceNoticeKind kind, const wxString& text) override;
    void Finished(SequenceOutcome outcome) override;

    Wizard_Panel_Actions* panel_;
    CEngineEventPoster poster_;
    std::unique_ptr<CInstallSequence> sequence_;
    wxString last_question_;
    wxString script_output_;
    wxString upgrade_summary_;
    TransferMeter meter_;
    wxTimer clock_;
    // The code of the last stage report, -1 before the first; the clock updates the times only
    // while a transfer shows them.
    int stage_code_ = -1;
    bool to_done_page_ = false;  // the run ended, and the page is about to show the Done page

    wxDECLARE_CLASS(WizardPage_Actions);
};
