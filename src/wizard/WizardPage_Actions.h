#pragma once
// The progress page: the front end of the installation sequence. Shown, it starts the sequence
// (upload or unpack, Loaders, post-install script, tidy) and shows what the engine reports: the
// task, the step or file counter and the current file, the speed, elapsed and remaining time,
// and the bars of the current file and of the whole. It asks the user what to do after an error
// and, when the wizard's Cancel rolls the installation back, shows the removal's progress.
// Back while the installation runs asks as Cancel does; Yes removes what the run made (shown
// here) and returns to the review page. The last step of the sequence moves the wizard to the
// Done page. GUI thread; the engine's reports arrive as queued events.
#include "engine/CEngineEventPoster.h"
#include "engine/CSequenceFrontEnd.h"
#include "wizard/WizardOrderedPage.h"

#include <cstdint>
#include <memory>

class CEngineEvent;
class CInstallSequence;
class Wizard_Panel_Actions;

class WizardPage_Actions : public WizardOrderedPage, private CSequenceFrontEnd {
public:
    enum { ID_PANEL = 10036 };
    // Seconds: remaining time shows "Calculating..." before, a transfer without reports for
    // longer counts as stalled, and the measured rate goes to the pool after.
    static constexpr int kCalculatingSeconds = 20;
    static constexpr int kStalledSeconds = 30;
    static constexpr int kRateAfterSeconds = 5;

    explicit WizardPage_Actions(MyWizard* wizard);
    ~WizardPage_Actions() override;

    Wizard_Panel_Actions* Panel() const { return panel_; }
    // The receiver of the engine's reports while this page shows them (also the rollback's).
    CEngineListener* Listener() { return &poster_; }

    // The display of one stage or progress report at the time now_ms (milliseconds of a steady
    // clock); the event handlers pass the present time, tests a chosen one. task_line replaces
    // the task line unless empty.
    void ShowStage(int code, const wxString& task_line, int64_t now_ms);
    void ShowProgress(const CEngineEvent& report, int64_t now_ms);
    // The display while the temporary files are removed.
    void ShowRemovingTemporaryFiles();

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
    bool to_done_page_ = false;  // the run ended, and the page is about to show the Done page
    int64_t stage_start_ms_ = 0;
    int64_t last_report_ms_ = 0;
    int64_t last_bar_move_ms_ = 0;
    int64_t last_overall_done_ = 0;

    wxDECLARE_CLASS(WizardPage_Actions);
};
