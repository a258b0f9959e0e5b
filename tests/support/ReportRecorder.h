#pragma once
// The engine's reports as a test sees them: one recorder for every test program. It listens
// directly (engine listener, question listener, test listener, all on worker threads) or takes
// the queued events that a poster delivered (Record). Questions are answered at once unless
// answer_questions is off, and every report wakes WaitFor.
//
//   testsupport::ReportRecorder reports;
//   reports.installer = installer.get();
//   installer->SetListener(&reports);
//   ...
//   EXPECT_TRUE(reports.Has(ReportKind::Done, DONE_LOCAL_INSTALL));
#include "engine/base/CEngineEvent.h"
#include "engine/base/CEngineListener.h"
#include "engine/base/CQuestionListener.h"
#include "engine/base/CTestListener.h"
#include "engine/base/EngineCodes.h"

#include <wx/string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class CInstaller;

namespace testsupport {

enum class ReportKind {
    None,
    Stage,        // code: EngineStage
    Progress,     // code: EngineStage; only the last of a run of one code is kept
    Done,         // code: EngineDone, text
    Error,        // code: EngineError, text, extra
    Question,     // a worker waits: code 0 for a Yes/No question, else the EngineError
    TestStage,    // code: TestStage
    TestResult,   // code 1 found, 0 not
    TestFailed,   // code 0, text, extra: the response code, failure: the ServerTestFailure
    TestsPassed,
    WebAddress,   // text: the address the search found
};

struct EngineReport {
    ReportKind kind = ReportKind::None;
    int code = 0;
    wxString text;
    int extra = -1;
    int index = 0;          // progress: the file index
    int64_t done = 0;       // progress: overall done
    int64_t total = 0;      // progress: overall total
    int failure = 0;        // test failed: the ServerTestFailure
};

class ReportRecorder : public CEngineListener, public CQuestionListener, public CTestListener {
public:
    void ReportStage(int code) override;
    void ReportProgress(int code, int64_t item_done, int64_t overall_done, int64_t item_total, int64_t overall_total,
                        int64_t rate_bytes, const wxString& name, int index, int count) override;
    void ReportDone(int code, const wxString& text) override;
    void ReportError(int code, const wxString& text, bool offer_report, bool needs_answer, int extra) override;
    void AskYesNo(const wxString& caption, const wxString& text) override;
    void OnTestStage(int code) override;
    void OnTestResult(bool found) override;
    void OnTestFailed(int response_code, int result_code, const wxString& text) override;
    void OnServerTestFailed(ServerTestFailure kind, int response_code, int result_code, const wxString& text) override;
    void OnTestsPassed() override;
    void OnWebAddressFound(const wxString& address) override;

    // A report that reached the test as a queued engine event (questions are not answered here:
    // whoever handles the event does).
    void Record(const CEngineEvent& event);

    std::vector<EngineReport> Reports() const;
    void Clear();
    bool Has(ReportKind kind, int code = 0) const;
    int Count(ReportKind kind, int code = 0) const;
    // The first report of this kind and code; kind None when there is none.
    EngineReport First(ReportKind kind, int code = 0) const;
    wxString TextOf(ReportKind kind, int code = 0) const { return First(kind, code).text; }
    // Every progress report counts here, also those the list no longer keeps.
    int ProgressCount() const { return progress_count_; }
    // Waits (bounded) until predicate holds, checking it after every report.
    bool WaitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) const;

    // Answers, given through installer: Yes/No questions get answer_yes, reports that wait for an
    // answer get error_answer. With answer_questions off nothing is answered (a cancel must wake
    // the worker).
    CInstaller* installer = nullptr;
    bool answer_yes = false;
    int error_answer = 0;
    bool answer_questions = true;
    // Called on the reporting thread for every report, before it is stored.
    std::function<void(const EngineReport&)> on_report;

private:
    void Add(EngineReport report);
    void Answer(int value);

    mutable std::mutex mutex_;
    mutable std::condition_variable added_;
    std::vector<EngineReport> reports_;
    std::atomic<int> progress_count_{0};
};

}  // namespace testsupport
