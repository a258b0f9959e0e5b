#pragma once
// The order of an installation: which engine task follows which report, with the retry rules.
//
//   install location (optional): the local folder, then the server test (task 2)
//   web server test (optional):  task 6, when the package needs the web server
//   upload (task 0, remote) or local unpack (task 1)
//     done 1/2 -> step package_uploaded, Loader check (task 4)
//     done 5   -> step product_verified, post-install script (task 10), or the tidy when the
//                 package runs its script only after the configuration
//     done 11  -> the script's output is logged and shown (a notice), then the tidy (task 5)
//     done 6   -> the installation record (optional), finished
//   error 0 / 2        -> Retry? Yes: the same task again; No: give up (tidy, then finished)
//   error 240          -> resume and cancel the pool; with n >= 2 connections silently again with
//                         n / 2, else Retry? (No: give up with the tidy)
//   error 241          -> resume and cancel; Retry? Yes: task 0 again in full; No: give up
//                         with the tidy (the server answered: what the run placed there goes)
//   error 5            -> the error-report step; when the task does not go on: the Loader check
//                         again if the alternative Loader transfer was chosen, else give up;
//                         extra 1 names the Loader helper page. A run may bound how often the
//                         Loader step is tried again (SequenceOptions::loader_retries): past it
//                         the question counts as Cancel
//   error 7            -> the web server test failed: give up (a login needed is told first)
//   other errors       -> shown with OK
//
// Giving up ends the run as failed; FailureCause names why, as the log's line "Installation
// failed: " does. Going back (RollBack) stops the running task and removes what the run made
// (task 3 with the marks taken at Start), restoring the step flags of the start.
//
// A front end (the wizard's progress page, tarnwick-install's console) implements
// CSequenceFrontEnd and drives the sequence like this:
//
//   CEngineEventPoster poster(this);                 // this: the front end's wxEvtHandler
//   CInstallSequence sequence(installer, *this);
//   Bind(EVT_ENGINE_REPORT,   [&](CEngineEvent& e) { sequence.HandleEvent(e); });
//   Bind(EVT_ENGINE_QUESTION, [&](CEngineEvent& e) { sequence.HandleEvent(e); });
//   sequence.Start(poster, options);                 // registers poster with the installer
//   ... the toolkit's event loop (or CInstallSequence::RunUntilFinished) delivers the events ...
//   sequence.Answer(ANSWER_OK);                      // whenever the front end asked answers
//
// The sequence also writes the log lines of its decisions and passes the transfer rate it measures
// from the progress reports to the upload pool (CInstaller::ReportTransferRate).
//
// Threads: everything here runs on the front end's thread. The workers report to the poster,
// which queues the reports to the front end; test results of tasks 2 and 6 travel the same way.
#include "engine/run/CSequenceFrontEnd.h"

#include <wx/string.h>

#include <functional>
#include <memory>

class CEngineEvent;
class CEngineEventPoster;
class CInstaller;
class wxEvtHandler;

struct SequenceOptions {
    // Begin with the install location (local folder, server test): what the pages before the
    // progress page do. The progress page itself starts at the upload or unpack.
    bool check_location = false;
    // Run the web server test first when the package needs the web server; without a web address
    // the web server tasks are left out (NOTICE_NO_WEB_SERVER).
    bool test_web_server = false;
    // End with the final step (CFinalStep): the installation record, and the interactive
    // post-install script's address (NOTICE_POST_INSTALL_PAGE). The done page does it for the
    // wizard.
    bool save_record = false;
    // End after the upload or the local unpack (with its retry rules), without the tasks after
    // it, the tidy or a step flag: what a test or a benchmark of the transfer needs.
    bool transfer_only = false;
    // How often OK ("try again") may answer the Loader step's questions in this run; past it the
    // sequence answers Cancel itself. kRetriesAsked: as often as the user answers OK.
    static constexpr int kRetriesAsked = -1;
    // What a run that nobody watches allows (tarnwick-install --yes).
    static constexpr int kUnattendedRetries = 3;
    int loader_retries = kRetriesAsked;
};

class CInstallSequence {
public:
    CInstallSequence(CInstaller& installer, CSequenceFrontEnd& front_end);
    ~CInstallSequence();
    CInstallSequence(const CInstallSequence&) = delete;
    CInstallSequence& operator=(const CInstallSequence&) = delete;

    // Registers reports as the installer's listener and question listener and starts the first
    // task. reports must queue to the thread that calls HandleEvent and must outlive the run.
    void Start(CEngineEventPoster& reports, const SequenceOptions& options);
    // One queued report (EVT_ENGINE_REPORT or EVT_ENGINE_QUESTION).
    void HandleEvent(const CEngineEvent& event);
    // The answer to the open question: ANSWER_OK (OK / Yes) or ANSWER_CANCEL (Cancel / No).
    void Answer(int answer);
    // The wizard's exit question: holds the running task at its next check point, and lets it go
    // on. Nothing happens when no task runs.
    void Pause();
    void Resume();
    // Exiting: cancels the running task (a running rollback too) and waits for it to end;
    // Finished(OUTCOME_CANCELLED) follows at once.
    void Cancel();
    // Going back: cancels the running task, shows STEP_ROLL_BACK and removes what this run made
    // (the application's files, the Loader files and folders, the temporary files made since
    // Start) with the removal's stages and progress; what the install location and web server
    // pages made before stays, so the run can start again. The step flags return to those of
    // the start. Finished(OUTCOME_ROLLED_BACK) follows when the removal has ended.
    void RollBack();
    bool RollingBack() const;
    // Stopped from outside (a signal to the console): cancels the running task, then removes the
    // temporary files (task 5), all within within_ms; Finished(OUTCOME_CANCELLED) follows. True
    // when no worker runs any more.
    bool Interrupt(int within_ms);

    bool IsFinished() const;
    // True once an error made the installation fail (read by the done page).
    bool Failed() const;
    // Why it failed, as shown to the user when it happened and written to the log; empty when
    // no text was given (the log then holds the task's own lines).
    wxString FailureCause() const;
    // The code of the last stage report, -1 before the first.
    int CurrentStage() const;

    // For a front end without an event loop of its own (the console): handles the queued events
    // of handler, waiting for the next one without polling, until Finished. handler is the
    // target of the poster given to Start. Returns early, the sequence still running, once
    // stop_requested (asked at least once a second) says so.
    void RunUntilFinished(wxEvtHandler& handler, const std::function<bool()>& stop_requested = {});

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};
