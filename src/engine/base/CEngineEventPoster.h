#pragma once
// The one place where engine reports cross from a worker thread to a handler's thread: every
// listener call becomes a CEngineEvent queued to the target with wxQueueEvent (thread-safe;
// the handler runs later on the target's thread, for a page the GUI thread). A page owns one
// poster aimed at itself and registers it with CInstaller::SetListener / SetQuestionListener,
// and passes it as the test listener of the server and HTTP tests.
//
// A handler without an event loop waits for the next post with WaitForPostAfter instead of
// polling its queue.
//
// Progress is posted at most every kProgressIntervalMs per stage: a worker reports after every
// block it moves, and an event per block costs the handler's thread a wake-up each, which is
// more than what a progress bar needs. The report that completes a stage's total, and the first
// one after any other report, always go through.
#include "engine/base/CEngineListener.h"
#include "engine/base/CQuestionListener.h"
#include "engine/base/CTestListener.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CEngineEvent;
class wxEvtHandler;

class CEngineEventPoster : public CEngineListener, public CQuestionListener, public CTestListener {
public:
    explicit CEngineEventPoster(wxEvtHandler* target) : target_(target) {}

    void ReportStage(int code) override;
    void ReportProgress(int code, int64_t item_done, int64_t overall_done, int64_t item_total,
                        int64_t overall_total, int64_t rate_bytes, const wxString& name, int index,
                        int count) override;
    void ReportDone(int code, const wxString& text) override;
    // The end of a removal (DONE_PREVIOUS_REMOVED, DONE_RUN_REMOVED) with whether all of it went.
    void ReportRemovalDone(int code, RemovalResult result);
    void ReportError(int code, const wxString& text, bool offer_report, bool needs_answer,
                     int extra) override;
    void AskYesNo(const wxString& caption, const wxString& text) override;

    void OnTestStage(int code) override;
    void OnTestResult(bool found) override;
    void OnTestFailed(int response_code, int result_code, const wxString& text) override;
    void OnServerTestFailed(ServerTestFailure kind, int response_code, int result_code, const wxString& text) override;
    void OnTestsPassed() override;
    void OnWebAddressFound(const wxString& address) override;
    void OnFtpEncryption(FtpEncryption encryption) override;
    void OnUntrustedCertificate(const wxString& description, const wxString& fingerprint) override;
    void OnUnknownHostKey(const wxString& key_type, const wxString& fingerprint) override;

    // The worker of task ended (call it from the worker's finished callback).
    void ReportTaskEnded(int task);

    // How many events were posted so far (any thread).
    uint64_t Posted() const;
    // Waits until more than seen events were posted, or timeout_ms passed; true when there are.
    bool WaitForPostAfter(uint64_t seen, int timeout_ms) const;

    static constexpr int kProgressIntervalMs = 50;

private:
    void Post(CEngineEvent* event);
    // True when a progress report of this stage may go out now (and notes that it does).
    bool ProgressDue(int code, bool completes);

    wxEvtHandler* target_;
    mutable std::mutex mutex_;
    mutable std::condition_variable posted_changed_;
    uint64_t posted_ = 0;
    int last_progress_code_ = -1;  // -1: the last post was not progress
    std::chrono::steady_clock::time_point last_progress_at_;
};
