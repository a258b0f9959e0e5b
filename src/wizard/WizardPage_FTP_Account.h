#pragma once
// The FTP account page: collects the FTP server, port, account and folder, and on Next proves
// them: removes what earlier details left on a server (task 3), runs the server test (task 2)
// with its stages in the footer, asks before installing into a folder already in use, explains
// each failure, and waits at most about five seconds for the web address search before moving on.
//
// Threads: everything runs on the GUI thread; the engine's workers report through the page's
// CEngineEventPoster, which queues their reports to the page.
#include "engine/base/CEngineEventPoster.h"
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
    // The done code of the removal's end, as the page posts it.
    enum { DONE_REMOVED = 6 };

    explicit WizardPage_FTP_Account(MyWizard* wizard);
    ~WizardPage_FTP_Account() override;

    Wizard_Panel_FTP_Account* Panel() const { return panel_; }
    bool CheckPassed() const { return check_passed_; }
    bool TimedOut() const { return timed_out_; }
    wxTimer& SearchTimer() { return timer_; }

    // The message for a failed server test (its libcurl result and text) as the page shows it.
    wxString FailureText(int result_code, const wxString& text) const;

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
    void OnTestFailed(CEngineEvent& event);
    void OnFtpEncryption(CEngineEvent& event);
    void OnUntrustedCertificate(CEngineEvent& event);

    void Reset();
    void StoreFields();
    bool CheckEntries();
    // The keyboard to the field a refusal or failure is about.
    void FocusField(ftpaccount::Field field);
    bool DetailsChanged(const install_settings& now) const;
    void StartRemoval();
    TestStart StartServerTest();
    void StartTestWorker();
    void AskAboutClash();
    void AskAboutCertificate();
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
    wxTimer timer_;
    std::unique_ptr<wxBusyCursor> busy_;
    install_settings last_checked_;
    // The password of the running test, for hiding it in failure texts.
    wxString tested_password_;
    // The certificate the running test could not verify (its question follows the failure).
    wxString certificate_text_;
    wxString certificate_fingerprint_;
    bool check_passed_ = false;
    bool task_started_ = false;
    bool timed_out_ = false;
    bool result_arrived_ = false;

    wxDECLARE_CLASS(WizardPage_FTP_Account);
};
