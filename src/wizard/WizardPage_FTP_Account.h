#pragma once
// The FTP account page: collects the FTP server, port, account and folder, and on Next proves
// them: removes what earlier details left on a server (task 3), runs the server test (task 2)
// with its stages in the footer, asks before installing into a folder already in use, explains
// each failure, and waits at most about five seconds for the web address search before moving on.
//
// Threads: everything runs on the GUI thread except the CTestListener and CEngineListener calls,
// which arrive on the engine's worker and only set flags and queue events to the page.
#include "engine/CEngineEventPoster.h"
#include "engine/CTestListener.h"
#include "state/install_settings.h"
#include "wizard/WizardOrderedPage.h"

#include <wx/timer.h>

#include <atomic>
#include <memory>

class CEngineEvent;
class wxBusyCursor;
class Wizard_Panel_FTP_Account;

class WizardPage_FTP_Account : public WizardOrderedPage, private CTestListener {
public:
    enum { ID_PANEL = 10043, ID_TIMER = 1 };
    // The web address search gets this long, again and again while the capability tests run.
    static constexpr int kSearchWaitMs = 5000;
    // Done codes of the page's own events.
    enum { DONE_REMOVED = 6, DONE_SEARCHED = 8 };

    explicit WizardPage_FTP_Account(MyWizard* wizard);
    ~WizardPage_FTP_Account() override;

    Wizard_Panel_FTP_Account* Panel() const { return panel_; }
    bool CheckPassed() const { return check_passed_; }
    bool TimedOut() const { return timed_out_; }
    wxTimer& SearchTimer() { return timer_; }

    // The message for a failed server test, as OnTestFailed composes it (any thread).
    wxString FailureText(int result_code, const wxString& text) const;

private:
    enum class TestStart { AlreadyPassed, Started };

    void OnPageChanged(wxWizardEvent& event);
    void OnPageChanging(wxWizardEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnDone(CEngineEvent& event);
    void OnStage(CEngineEvent& event);
    void OnError(CEngineEvent& event);

    void Reset();
    void StoreFields();
    bool CheckEntries();
    bool DetailsChanged(const install_settings& now) const;
    void StartRemoval();
    TestStart StartServerTest();
    void StartTestWorker();
    void AskAboutClash();
    void SetWizardButtons(bool enabled);
    void Lock();
    void EndBusy();
    void Warn(const wxString& text);

    // CTestListener, on the worker thread.
    void OnTestStage(int code) override;
    void OnTestResult(bool found) override;
    void OnTestFailed(int response_code, int result_code, const wxString& text) override;
    void OnTestsPassed() override;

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
    // The password of the running test, for hiding it in failure texts (set before the worker
    // starts, read by it).
    wxString tested_password_;
    bool check_passed_ = false;
    bool task_started_ = false;
    std::atomic<bool> timed_out_{false};
    std::atomic<bool> result_arrived_{false};
    std::atomic<bool> web_address_found_{false};

    wxDECLARE_CLASS(WizardPage_FTP_Account);
};
