#pragma once
// tarnwick-install's run of one fresh installation: the checks the pages make before the
// progress page (the install location, the local server test), then the chain of tasks exactly
// as the progress page runs it (unpack or upload, Loader check, post-install script, tidy, with
// the same retry rules: halving the connections on error 240, giving up otherwise), and at the
// end the installation record that the done page saves. Reports come from the workers through
// the engine event (CEngineEventPoster) and are handled here on the main thread; questions are
// answered from --yes. Configuration files are left as the package ships them, and a
// post-install script that the package runs only after the configuration is not run here (both
// belong to the configuration tool). Main thread only.
#include "ConsoleProgress.h"
#include "engine/CEngineEvent.h"
#include "engine/CEngineEventPoster.h"
#include "engine/CTestListener.h"

#include <wx/event.h>

class CInstaller;

class CUnattendedInstaller : public wxEvtHandler, private CTestListener {
public:
    CUnattendedInstaller(CInstaller& installer, bool yes, ConsoleProgress& progress);

    // Runs the installation; the process's exit status: 0 done, 1 failed (message on stderr),
    // 3 not supported yet.
    int Run();

private:
    // CTestListener, on the worker's thread: only posts.
    void OnTestStage(int code) override {}
    void OnTestResult(bool found) override;
    void OnTestFailed(int response_code, int result_code, const wxString& text) override;
    void OnTestsPassed() override {}

    bool PrepareLocalFolder();
    // ProcessPendingEvents handles one queued event per call.
    bool HasQueuedReports();
    void OnReport(CEngineEvent& event);
    void OnQuestion(CEngineEvent& event);
    void OnStage(int code);
    void OnDone(const CEngineEvent& event);
    void OnError(const CEngineEvent& event);
    void OnLoaderError(const wxString& text, int extra);
    void StartFirstTask();
    void CheckWebServer();
    void StartNext(bool started);
    void GiveUp(const wxString& text, bool tidy);
    void Interrupt();
    void RemoveTemporaryFiles();
    void Finish();
    bool Ask(const wxString& question);
    bool AnswerWorker(const wxString& question);
    void Fail(const wxString& text);

    CInstaller& installer_;
    bool yes_;
    ConsoleProgress& progress_;
    CEngineEventPoster poster_;
    enum class Phase { Location, WebServer, Tasks };
    Phase phase_ = Phase::Location;
    bool finished_ = false;
    bool failed_ = false;
    bool interrupted_ = false;
    int exit_code_ = 0;
    int retries_ = 0;
    wxString given_web_address_;
};
