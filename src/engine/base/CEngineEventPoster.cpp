/*
 * Turns engine and test reports into toolkit events and queues them to one target handler, from
 * any thread. Each report method fills a new event with deep string copies and hands it to Post,
 * which queues it, counts it and wakes anyone in WaitForPostAfter. Progress is throttled per code
 * by ProgressDue. Every other kind of report resets that throttle, so the next progress after it
 * always goes out.
 */
#include "engine/base/CEngineEventPoster.h"

#include "engine/base/CEngineEvent.h"

#include <chrono>

namespace {

CEngineEvent* NewReport(int id, int code)
{
    // The id, not the event type, tells the kinds of report apart; code carries the report's own
    // number.
    auto* event = new CEngineEvent(EVT_ENGINE_REPORT, id);
    event->code = code;
    return event;
}

}  // namespace

void CEngineEventPoster::ReportStage(int code)
{
    Post(NewReport(ENGINE_EVENT_STAGE, code));
}

void CEngineEventPoster::ReportProgress(int code, int64_t item_done, int64_t overall_done,
                                        int64_t item_total, int64_t overall_total, int64_t rate_bytes,
                                        const wxString& name, int index, int count)
{
    // A report that reaches the overall total always passes, so the final figures are never
    // dropped. Example: with overall_total 100, done 100 completes, while done 99 repeated for the
    // same code within the interval is dropped.
    if (!ProgressDue(code, overall_total > 0 && overall_done >= overall_total)) return;
    CEngineEvent* event = NewReport(ENGINE_EVENT_PROGRESS, code);
    event->item_done = item_done;
    event->overall_done = overall_done;
    event->item_total = item_total;
    event->overall_total = overall_total;
    event->rate_bytes = rate_bytes;
    event->name = name.Clone();
    event->index = index;
    event->count = count;
    Post(event);
}

void CEngineEventPoster::ReportDone(int code, const wxString& text)
{
    CEngineEvent* event = NewReport(ENGINE_EVENT_DONE, code);
    event->text = text.Clone();
    Post(event);
}

void CEngineEventPoster::ReportRemovalDone(int code, RemovalResult result)
{
    CEngineEvent* event = NewReport(ENGINE_EVENT_DONE, code);
    // A removal's done report carries its result in extra and has no text.
    event->extra = result;
    Post(event);
}

void CEngineEventPoster::ReportError(int code, const wxString& text, bool offer_report, bool needs_answer,
                                     int extra)
{
    CEngineEvent* event = NewReport(ENGINE_EVENT_ERROR, code);
    event->text = text.Clone();
    event->offer_report = offer_report;
    event->needs_answer = needs_answer;
    event->extra = extra;
    Post(event);
}

void CEngineEventPoster::ReportTaskEnded(int task)
{
    Post(NewReport(ENGINE_EVENT_TASK_ENDED, task));
}

void CEngineEventPoster::AskYesNo(const wxString& caption, const wxString& text)
{
    // Questions use their own event type, and the id carries nothing.
    auto* event = new CEngineEvent(EVT_ENGINE_QUESTION, wxID_ANY);
    event->name = caption.Clone();
    event->text = text.Clone();
    Post(event);
}

void CEngineEventPoster::OnTestStage(int code)
{
    Post(NewReport(ENGINE_EVENT_TEST_STAGE, code));
}

void CEngineEventPoster::OnTestResult(bool found)
{
    Post(NewReport(ENGINE_EVENT_TEST_RESULT, found ? 1 : 0));
}

void CEngineEventPoster::OnTestFailed(int response_code, int result_code, const wxString& text)
{
    // Plain test failures leave failure at its default of zero; only OnServerTestFailed sets it.
    CEngineEvent* event = NewReport(ENGINE_EVENT_TEST_FAILED, response_code);
    event->extra = result_code;
    event->text = text.Clone();
    Post(event);
}

void CEngineEventPoster::OnTestsPassed()
{
    Post(NewReport(ENGINE_EVENT_TESTS_PASSED, 0));
}

void CEngineEventPoster::OnWebAddressFound(const wxString& address)
{
    CEngineEvent* event = NewReport(ENGINE_EVENT_WEB_ADDRESS_FOUND, 0);
    event->text = address.Clone();
    Post(event);
}

void CEngineEventPoster::OnServerTestFailed(ServerTestFailure kind, int response_code, int result_code,
                                            const wxString& text)
{
    CEngineEvent* event = NewReport(ENGINE_EVENT_TEST_FAILED, response_code);
    event->extra = result_code;
    event->failure = kind;
    event->text = text.Clone();
    Post(event);
}

void CEngineEventPoster::OnFtpEncryption(FtpEncryption encryption)
{
    // The FtpEncryption value is sent as the code itself.
    Post(NewReport(ENGINE_EVENT_FTP_ENCRYPTION, encryption));
}

void CEngineEventPoster::OnUntrustedCertificate(const wxString& description, const wxString& fingerprint)
{
    CEngineEvent* event = NewReport(ENGINE_EVENT_UNTRUSTED_CERTIFICATE, 0);
    event->text = description.Clone();
    event->name = fingerprint.Clone();
    Post(event);
}

void CEngineEventPoster::OnUnknownHostKey(const wxString& key_type, const wxString& fingerprint)
{
    CEngineEvent* event = NewReport(ENGINE_EVENT_UNKNOWN_HOST_KEY, 0);
    event->text = key_type.Clone();
    event->name = fingerprint.Clone();
    Post(event);
}

bool CEngineEventPoster::ProgressDue(int code, bool completes)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    // A progress report is dropped only when it does not complete, has the same code as the last
    // one posted and comes within kProgressIntervalMs of it. A new code always passes and restarts
    // the timer.
    if (!completes && code == last_progress_code_ &&
        now - last_progress_at_ < std::chrono::milliseconds(kProgressIntervalMs))
        return false;
    last_progress_code_ = code;
    last_progress_at_ = now;
    return true;
}

void CEngineEventPoster::Post(CEngineEvent* event)
{
    // The id is read before queueing, because wxQueueEvent takes ownership of the event and it
    // must not be touched afterwards.
    const bool progress = event->GetId() == ENGINE_EVENT_PROGRESS;
    wxQueueEvent(target_, event);
    std::lock_guard<std::mutex> lock(mutex_);
    // -1 matches no report code, so the next progress report passes the throttle.
    if (!progress) last_progress_code_ = -1;
    // The counter grows only after the event is queued, so a waiter woken by it knows the event is
    // already on its way.
    ++posted_;
    posted_changed_.notify_all();
}

uint64_t CEngineEventPoster::Posted() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return posted_;
}

bool CEngineEventPoster::WaitForPostAfter(uint64_t seen, int timeout_ms) const
{
    // Meant to be used with a count read earlier from Posted. It returns true as soon as the count
    // exceeds that value, and false once timeout_ms pass with no new post. A post made between
    // reading Posted and calling this still counts.
    std::unique_lock<std::mutex> lock(mutex_);
    return posted_changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return posted_ > seen; });
}
