#pragma once
// The install location page: a folder on this computer. On Next it makes sure the folder exists
// (offering to create it) and runs the local branch of the server test (task 2), which makes
// the package and work folders and writes the helper scripts; its end presses Next again.
//
// Threads: GUI thread, except the CTestListener calls, which arrive on the engine's worker and
// only queue events to the page.
#include "engine/CEngineEventPoster.h"
#include "engine/CTestListener.h"
#include "wizard/WizardOrderedPage.h"

class CEngineEvent;
class Wizard_Panel_Install_Loc;

class WizardPage_Install_Loc : public WizardOrderedPage, private CTestListener {
public:
    enum { ID_PANEL = 10044, DONE_CHECKED = 8 };

    explicit WizardPage_Install_Loc(MyWizard* wizard);
    ~WizardPage_Install_Loc() override;

    Wizard_Panel_Install_Loc* Panel() const { return panel_; }
    bool CheckPassed() const { return check_passed_; }

private:
    void OnPageChanged(wxWizardEvent& event);
    void OnPageChanging(wxWizardEvent& event);
    void OnDone(CEngineEvent& event);
    void OnError(CEngineEvent& event);

    void Prepare();
    // Creates folder and every missing ancestor; false (after the message) when one fails.
    bool CreateFolder(const wxString& folder);
    void Warn(const wxString& text);

    // CTestListener, on the worker thread.
    void OnTestStage(int) override {}
    void OnTestResult(bool) override;
    void OnTestFailed(int response_code, int result_code, const wxString& text) override;
    void OnTestsPassed() override {}

    Wizard_Panel_Install_Loc* panel_;
    CEngineEventPoster poster_{this};
    bool check_passed_ = false;
    bool task_started_ = false;

    wxDECLARE_CLASS(WizardPage_Install_Loc);
};
