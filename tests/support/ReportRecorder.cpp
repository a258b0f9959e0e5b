/*
 * Turns engine callbacks and queued engine events into one list of EngineReport values that tests
 * query. Each listener override and Record build a report and pass it to Add, which calls
 * on_report, stores the report under the mutex and wakes WaitFor. Reports copies the list under
 * the lock, and Has, Count, First and TextOf search that copy, so a test can query while workers
 * are still reporting. Answers go through the installer pointer, which must be set for any
 * question to be answered.
 */
#include "support/ReportRecorder.h"

#include "engine/run/CInstaller.h"

namespace testsupport {

void ReportRecorder::ReportStage(int code)
{
    Add({ReportKind::Stage, code, wxString()});
}

// Only the overall progress, the name and the index are kept; per-item figures, the rate and the
// count are dropped.
void ReportRecorder::ReportProgress(int code, int64_t, int64_t overall_done, int64_t, int64_t overall_total, int64_t,
                                    const wxString& name, int index, int)
{
    EngineReport report{ReportKind::Progress, code, name};
    report.index = index;
    report.done = overall_done;
    report.total = overall_total;
    Add(report);
}

void ReportRecorder::ReportDone(int code, const wxString& text)
{
    Add({ReportKind::Done, code, text});
}

// A report that waits for an answer is stored as a Question carrying the error code and then
// answered at once with error_answer. The worker therefore gets its answer only after the report
// is in the list.
void ReportRecorder::ReportError(int code, const wxString& text, bool, bool needs_answer, int extra)
{
    EngineReport report{needs_answer ? ReportKind::Question : ReportKind::Error, code, text};
    report.extra = extra;
    Add(report);
    if (needs_answer) Answer(error_answer);
}

void ReportRecorder::AskYesNo(const wxString&, const wxString& text)
{
    Add({ReportKind::Question, 0, text});
    // Yes/No questions are stored with code 0, which is how tests tell them apart from error
    // questions.
    Answer(answer_yes ? ANSWER_OK : ANSWER_CANCEL);
}

void ReportRecorder::OnTestStage(int code)
{
    Add({ReportKind::TestStage, code, wxString()});
}

void ReportRecorder::OnTestResult(bool found)
{
    Add({ReportKind::TestResult, found ? 1 : 0, wxString()});
}

// The response code goes into extra and code stays 0, so these reports are found with
// Has(TestFailed) and no code. failure keeps its default of 0 here.
void ReportRecorder::OnTestFailed(int response_code, int, const wxString& text)
{
    EngineReport report{ReportKind::TestFailed, 0, text};
    report.extra = response_code;
    Add(report);
}

void ReportRecorder::OnServerTestFailed(ServerTestFailure kind, int response_code, int, const wxString& text)
{
    EngineReport report{ReportKind::TestFailed, 0, text};
    report.extra = response_code;
    report.failure = kind;
    Add(report);
}

void ReportRecorder::OnTestsPassed()
{
    Add({ReportKind::TestsPassed, 0, wxString()});
}

void ReportRecorder::OnWebAddressFound(const wxString& address)
{
    Add({ReportKind::WebAddress, 0, address});
}

void ReportRecorder::Record(const CEngineEvent& event)
{
    // Questions arrive as their own event type and are checked before the id switch. Unlike the
    // listener path, they are never answered here.
    if (event.GetEventType() == EVT_ENGINE_QUESTION) {
        Add({ReportKind::Question, 0, event.text});
        return;
    }
    EngineReport report{ReportKind::None, event.code, event.text};
    switch (event.GetId()) {
        case ENGINE_EVENT_STAGE: report.kind = ReportKind::Stage; break;
        case ENGINE_EVENT_PROGRESS:
            report.kind = ReportKind::Progress;
            // For progress the event's name replaces its text, which matches the listener path.
            report.text = event.name;
            report.index = event.index;
            report.done = event.overall_done;
            report.total = event.overall_total;
            break;
        case ENGINE_EVENT_DONE: report.kind = ReportKind::Done; break;
        case ENGINE_EVENT_ERROR:
            report.kind = event.needs_answer ? ReportKind::Question : ReportKind::Error;
            report.extra = event.extra;
            break;
        case ENGINE_EVENT_TEST_STAGE: report.kind = ReportKind::TestStage; break;
        case ENGINE_EVENT_TEST_RESULT: report.kind = ReportKind::TestResult; break;
        case ENGINE_EVENT_TEST_FAILED:
            report.kind = ReportKind::TestFailed;
            report.code = 0;
            // Same layout as OnServerTestFailed: the response code moves from code to extra.
            report.extra = event.code;
            report.failure = event.failure;
            break;
        case ENGINE_EVENT_TESTS_PASSED: report.kind = ReportKind::TestsPassed; break;
        case ENGINE_EVENT_WEB_ADDRESS_FOUND: report.kind = ReportKind::WebAddress; break;
        // Events with any other id are dropped without a report.
        default: return;
    }
    Add(report);
}

std::vector<EngineReport> ReportRecorder::Reports() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
}

void ReportRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    reports_.clear();
}

bool ReportRecorder::Has(ReportKind kind, int code) const
{
    // A stored report never has kind None, because First returns a default report only when
    // nothing matched.
    return First(kind, code).kind != ReportKind::None;
}

int ReportRecorder::Count(ReportKind kind, int code) const
{
    int count = 0;
    for (const EngineReport& report : Reports()) count += report.kind == kind && report.code == code ? 1 : 0;
    return count;
}

EngineReport ReportRecorder::First(ReportKind kind, int code) const
{
    for (const EngineReport& report : Reports()) {
        if (report.kind == kind && report.code == code) return report;
    }
    return EngineReport{};
}

bool ReportRecorder::WaitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        lock.unlock();
        // The predicate runs without the lock, so it may call Reports or any other member that
        // locks without deadlocking.
        const bool holds = predicate();
        lock.lock();
        if (holds) return true;
        // Bounded slices: the predicate may also depend on things no report announces.
        const auto slice = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
        // The deadline is checked after the predicate, so a predicate that holds at the deadline
        // still returns true.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        added_.wait_until(lock, slice);
    }
}

void ReportRecorder::Add(EngineReport report)
{
    // on_report runs before the lock is taken, so it may call the recorder's locking members. It
    // sees every report, including a progress report that later replaces an earlier one in the
    // list.
    if (on_report) on_report(report);
    std::lock_guard<std::mutex> lock(mutex_);
    if (report.kind == ReportKind::Progress) {
        ++progress_count_;
        // Only the last progress report of a run of one code is kept: enough for the checks.
        if (!reports_.empty() && reports_.back().kind == ReportKind::Progress && reports_.back().code == report.code)
            reports_.pop_back();
    }
    reports_.push_back(std::move(report));
    // Ends any waiting WaitFor slice early so its predicate is rechecked.
    added_.notify_all();
}

void ReportRecorder::Answer(int value)
{
    // With answer_questions off or no installer, the worker keeps waiting until something else
    // answers it or cancels it.
    if (answer_questions && installer != nullptr) installer->AnswerQuestion(value);
}

}  // namespace testsupport
