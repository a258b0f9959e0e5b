#pragma once
// The web server page: asks for the web address of the install location. What leaving it leads
// to is the core's web server step (CWebServerCheck): the address normalised, the HTTP test
// (task 6: the ping, then the server's capabilities) with a step counter in the status line; a
// passed test moves on by itself. A web server that asks for a login opens the login dialog and
// the test runs again with the details given. The user may instead declare that the web server
// is not running yet and go on without the test.
// GUI thread; the engine's reports, the test's too, arrive as events queued by the page's poster.
#include "engine/base/CEngineEventPoster.h"
#include "wizard/WizardOrderedPage.h"

#include <memory>

class CEngineEvent;
class Wizard_Panel_HTTP;
class wxBusyCursor;

class WizardPage_HTTP : public WizardOrderedPage {
public:
    enum { ID_PANEL = 10014, ID_LOGIN_DIALOG = 10022 };
    // The total the status line names, whatever the real number of steps is.
    static constexpr int kShownSteps = 23;

    explicit WizardPage_HTTP(MyWizard* wizard);
    ~WizardPage_HTTP() override;

    Wizard_Panel_HTTP* Panel() const { return panel_; }

private:
    void OnPageChanged(wxWizardEvent& event);
    void OnPageChanging(wxWizardEvent& event);
    void OnStage(CEngineEvent& event);
    // The test's result, done and error reports.
    void OnTestReport(CEngineEvent& event);
    // The login dialog; OK runs the test again with the details given.
    void AskLogin();
    // Back to idle: the texts of this moment, the address editable, the buttons enabled.
    void ResetPage();
    // The keyboard into the address field, its text selected (after a refusal or a failed test).
    void FocusAddress();
    // Task 6 ran through or failed: whether the page waits for it.
    void SetTesting(bool testing);

    Wizard_Panel_HTTP* panel_;
    CEngineEventPoster poster_;
    std::unique_ptr<wxBusyCursor> busy_;

    wxDECLARE_CLASS(WizardPage_HTTP);
};
