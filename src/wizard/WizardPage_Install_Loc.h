#pragma once
// The install location page: a folder on this computer. On Next the core's location check
// (CLocationCheck) decides whether the folder can be used or made, the page asks and shows its
// texts, and then runs the local branch of the server test (task 2), which makes the package and
// work folders and writes the helper scripts; its end presses Next again.
//
// Threads: GUI thread; the test's reports arrive through the page's CEngineEventPoster.
#include "engine/base/CEngineEventPoster.h"
#include "wizard/WizardOrderedPage.h"

class CEngineEvent;
class Wizard_Panel_Install_Loc;

class WizardPage_Install_Loc : public WizardOrderedPage {
public:
    enum { ID_PANEL = 10044 };

    explicit WizardPage_Install_Loc(MyWizard* wizard);
    ~WizardPage_Install_Loc() override;

    Wizard_Panel_Install_Loc* Panel() const { return panel_; }
    bool CheckPassed() const { return check_passed_; }

private:
    void OnPageChanged(wxWizardEvent& event);
    void OnPageChanging(wxWizardEvent& event);
    void OnTestResult(CEngineEvent& event);
    void OnTestFailed(CEngineEvent& event);

    void Prepare();
    void Warn(const wxString& text);

    Wizard_Panel_Install_Loc* panel_;
    CEngineEventPoster poster_{this};
    bool check_passed_ = false;
    bool task_started_ = false;

    wxDECLARE_CLASS(WizardPage_Install_Loc);
};
