#pragma once
// Runs an installation sequence to its end on the calling thread with fixed answers, for
// programs that have nobody to ask: test programs and benchmarks. Retry questions get No, the
// Loader step's questions Cancel, messages OK, and Yes/No questions the answer set here.
// The calling thread must not be a worker; it handles the reports between the waits.
#include "engine/base/CEngineEvent.h"
#include "engine/base/CEngineEventPoster.h"
#include "engine/run/CInstallSequence.h"
#include "engine/run/CSequenceFrontEnd.h"

#include <wx/event.h>

#include <functional>

class CInstaller;

class CBatchSequence : public wxEvtHandler, private CSequenceFrontEnd {
public:
    explicit CBatchSequence(CInstaller& installer);

    // Starts the sequence and returns its outcome once it has ended.
    SequenceOutcome Run(const SequenceOptions& options);

    // Sees every report (on the calling thread) before the sequence does.
    std::function<void(const CEngineEvent&)> on_report;
    // The answer to Yes/No questions (a worker's, a missing folder, a clash).
    bool answer_yes = true;
    // The answer when the FTP server's certificate does not verify: Yes pins it.
    bool trust_certificate = false;
    // The answer to QUESTION_TRUST_HOST_KEY.
    bool trust_host_key = false;
    // Going back while the sequence runs (from on_report): the running task stops and what the
    // run made is removed.
    void RollBack() { sequence_.RollBack(); }
    // The last failure the sequence reported.
    const wxString& LastError() const { return last_error_; }

private:
    void OnEngineEvent(CEngineEvent& event);

    void ShowStep(SequenceStep, const wxString&) override {}
    void ShowStage(int, const wxString&) override {}
    void ShowProgress(const CEngineEvent&) override {}
    void Ask(const SequenceQuestion& question) override;
    void ShowNotice(SequenceNoticeKind kind, const wxString& text) override;
    void Finished(SequenceOutcome outcome) override { outcome_ = outcome; }

    CEngineEventPoster poster_;
    CInstallSequence sequence_;
    SequenceOutcome outcome_ = OUTCOME_FAILED;
    wxString last_error_;
};
