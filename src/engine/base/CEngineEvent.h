#pragma once
// The toolkit event that carries one engine report to a page's handler on the GUI thread.
// All reports share the event type EVT_ENGINE_REPORT (12000) and are told apart by the id:
// 5000 progress, 5001 error, 5002 done, 5003 stage. Questions of a worker (CQuestionListener)
// travel as EVT_ENGINE_QUESTION with the caption in name and the question in text.
// Events are made on a worker thread and queued with wxQueueEvent (see CEngineEventPoster);
// Clone copies the strings deeply, so nothing is shared between the threads.
#include <wx/event.h>
#include <wx/string.h>

#include <cstdint>

enum EngineEventId {
    ENGINE_EVENT_PROGRESS = 5000,
    ENGINE_EVENT_ERROR = 5001,
    ENGINE_EVENT_DONE = 5002,
    ENGINE_EVENT_STAGE = 5003,
    // The reports of a server or HTTP test (CTestListener), for a handler that runs the test
    // through CEngineEventPoster: stage (code), result (code 1 found, 0 not), failed (code the
    // response code, extra the transfer result, text), passed, web address found (text).
    ENGINE_EVENT_TEST_STAGE = 5010,
    ENGINE_EVENT_TEST_RESULT = 5011,
    ENGINE_EVENT_TEST_FAILED = 5012,
    ENGINE_EVENT_TESTS_PASSED = 5013,
    ENGINE_EVENT_WEB_ADDRESS_FOUND = 5014,
    // The server test's FTP connection: encrypted (code 1) or plain (code 0); a certificate that
    // did not verify (text its description, name its SHA-256 fingerprint), before the failure.
    ENGINE_EVENT_FTP_ENCRYPTION = 5015,
    ENGINE_EVENT_UNTRUSTED_CERTIFICATE = 5016,
    // A worker started with a finished callback that reports through the poster has ended, after
    // its last report (code: the task's number).
    ENGINE_EVENT_TASK_ENDED = 5017,
    // The server test's SFTP server showed a host key that is neither known nor pinned (text its
    // type, name its fingerprint), before the failure.
    ENGINE_EVENT_UNKNOWN_HOST_KEY = 5018,
};

class CEngineEvent : public wxEvent {
public:
    CEngineEvent(wxEventType type, int id);
    CEngineEvent(const CEngineEvent& other);
    wxEvent* Clone() const override { return new CEngineEvent(*this); }

    int code = 0;
    int64_t item_done = 0;
    int64_t overall_done = 0;
    int64_t item_total = 0;
    int64_t overall_total = 0;
    int64_t rate_bytes = 0;
    wxString name;
    int index = 0;
    int count = 0;
    wxString text;
    bool offer_report = false;
    bool needs_answer = false;
    int extra = -1;
    // ENGINE_EVENT_TEST_FAILED: the ServerTestFailure (TEST_FAILURE_WORDED from other tests).
    int failure = 0;
};

// The fixed numbers a page relies on.
constexpr wxEventType kEngineReportEventType = 12000;

extern const wxEventTypeTag<CEngineEvent> EVT_ENGINE_REPORT;
extern const wxEventTypeTag<CEngineEvent> EVT_ENGINE_QUESTION;
