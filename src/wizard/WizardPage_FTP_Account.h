#pragma once
// The FTP account page: collects the FTP server, port, account and folder, and on Next has the
// core prove them (CServerTestStep: the removal of what earlier details left, the server test
// and its rules); the page shows the stages in the footer, asks the step's questions, shows its
// failures, and waits at most about five seconds for the web address search before moving on.
//
// Threads: everything runs on the GUI thread; the engine's workers report through the page's
// CEngineEventPoster, which queues their reports to the page.
#include "engine/base/CEngineEventPoster.h"
#include "engine/run/CServerTestStep.h"
#include "engine/remote/FtpAccountRules.h"
#include "state/install_settings.h"
#include "wizard/WizardOrderedPage.h"

#include <wx/timer.h>

#include <memory>

class CEngineEvent;
class wxBusyCursor;
class Wizard_Panel_FTP_Account;

class WizardPage_FTP_Account : public WizardOrderedPage {
public:
    enum { ID_PANEL = 10043, ID_TIMER = 1 };
    // The web address search gets this long, again and again while the capability tests run.
    static constexpr int kSearchWaitMs = 5000;

    explicit WizardPage_FTP_Account(MyWizard* wizard);
    ~WizardPage_FTP_Account() override;

    Wizard_Panel_FTP_Account* Panel() const { return panel_; }
    bool CheckPassed() const { return check_passed_; }
    bool TimedOut() const { return timed_out_; }
    wxTimer& SearchTimer() { return timer_; }

private:
    enum class TestStart { AlreadyPassed, Started };

    void OnPageChanged(wxWizardEvent& event);
    void OnPageChanging(wxWizardEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnDone(CEngineEvent& event);
    // The server test's reports (task 2).
    void OnTestStage(CEngineEvent& event);
    void OnTestsPassed(CEngineEvent& event);
    void OnWebAddressFound(CEngineEvent& event);
    void OnTestResult(CEngineEvent& event);
    // Encryption, certificate and failure reports: what the server test step makes of them.
    void OnServerTestReport(CEngineEvent& event);

    void Reset();
    void StoreFields();
    bool CheckEntries();
    // The keyboard to the field a refusal or failure is about.
    void FocusField(ftpaccount::Field field);
    void StartRemoval();
    TestStart StartServerTest();
    void StartTestWorker();
    void Ask(const ServerTestTurn& turn);
    void ShowFailure(const ServerTestTurn& turn);
    void Lock();
    void EndBusy();
    void Warn(const wxString& text);

    // Only a task's end matters to this page: the other reports of whatever task runs while
    // the page is shown are dropped.
    class DoneListener : public CEngineListener {
    public:
        explicit DoneListener(CEngineEventPoster& poster) : poster_(poster) {}
        void ReportStage(int) override {}
        void ReportProgress(int, int64_t, int64_t, int64_t, int64_t, int64_t, const wxString&, int, int) override {}
        void ReportDone(int code, const wxString& text) override { poster_.ReportDone(code, text); }
        void ReportError(int, const wxString&, bool, bool, int) override {}

    private:
        CEngineEventPoster& poster_;
    };

    Wizard_Panel_FTP_Account* panel_;
    CEngineEventPoster poster_{this};
    DoneListener done_listener_{poster_};
    CServerTestStep server_test_;
    wxTimer timer_;
    std::unique_ptr<wxBusyCursor> busy_;
    bool check_passed_ = false;
    bool task_started_ = false;
    bool timed_out_ = false;
    bool result_arrived_ = false;

    wxDECLARE_CLASS(WizardPage_FTP_Account);
};
