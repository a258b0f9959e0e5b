#pragma once
// The web server page: asks for the web address of the install location. Leaving it normalises
// the address and runs the HTTP test (task 6: the ping, then the server's capabilities) with a
// step counter in the status line; a passed test moves on by itself. A web server that asks for
// a login opens the login dialog and the test runs again with the details given. The user may
// instead declare that the web server is not running yet and go on without the test.
// GUI thread; the engine's reports arrive as queued events.
#include "engine/base/CEngineEventPoster.h"
#include "engine/base/CTestListener.h"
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

    // The address as stored: trimmed; when not empty it ends with "/" and, unless it names
    // "http://" or "https://" anywhere (in any letter case), starts with "http://".
    static wxString NormaliseAddress(const wxString& typed);

private:
    // Task 6's test listener: only the ping's result matters here (on the worker thread).
    class TestListener : public CTestListener {
    public:
        explicit TestListener(MyWizard* wizard) : wizard_(wizard) {}
        void OnTestStage(int) override {}
        void OnTestResult(bool found) override;
        void OnTestFailed(int, int, const wxString&) override {}
        void OnTestsPassed() override {}

    private:
        MyWizard* wizard_;
    };

    void OnPageChanged(wxWizardEvent& event);
    void OnPageChanging(wxWizardEvent& event);
    void OnStage(CEngineEvent& event);
    void OnDone(CEngineEvent& event);
    void OnError(CEngineEvent& event);
    // Back to idle: the texts of this moment, the address editable, the buttons enabled.
    void ResetPage();
    // The keyboard into the address field, its text selected (after a refusal or a failed test).
    void FocusAddress();
    // Task 6 ran through or failed: whether the page waits for it.
    void SetTesting(bool testing);

    Wizard_Panel_HTTP* panel_;
    CEngineEventPoster poster_;
    TestListener test_listener_;
    std::unique_ptr<wxBusyCursor> busy_;

    wxDECLARE_CLASS(WizardPage_HTTP);
};
