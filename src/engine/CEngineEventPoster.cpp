/*
 * Each listener call is packed into a heap CEngineEvent and handed to wxQueueEvent, which takes
 * ownership and delivers it on the target's thread; reports share the EVT_ENGINE_REPORT type and
 * differ by id (stage, progress, done, error), while questions use EVT_ENGINE_QUESTION.
 */
#include "engine/CEngineEventPoster.h"

#include "engine/CEngineEvent.h"

namespace {

CEngineEvent* NewReport(int id, int code)
{
    auto* event = new CEngineEvent(EVT_ENGINE_REPORT, id);
    event->code = code;
    return event;
}

}  // namespace

void CEngineEventPoster::ReportStage(int code)
{
    wxQueueEvent(target_, NewReport(ENGINE_EVENT_STAGE, code));
}

void CEngineEventPoster::ReportProgress(int code, int64_t item_done, int64_t overall_done,
                                        int64_t item_total, int64_t overall_total, int64_t rate_bytes,
                                        const wxString& name, int index, int count)
{
    CEngineEvent* event = NewReport(ENGINE_EVENT_PROGRESS, code);
    event->item_done = item_done;
    event->overall_done = overall_done;
    event->item_total = item_total;
    event->overall_total = overall_total;
    event->rate_bytes = rate_bytes;
    // Clone makes a deep copy, so the event's string shares no buffer with the worker's string
    // once it crosses threads.
    event->name = name.Clone();
    event->index = index;
    event->count = count;
    wxQueueEvent(target_, event);
}

void CEngineEventPoster::ReportDone(int code, const wxString& text)
{
    CEngineEvent* event = NewReport(ENGINE_EVENT_DONE, code);
    event->text = text.Clone();
    wxQueueEvent(target_, event);
}

void CEngineEventPoster::ReportError(int code, const wxString& text, bool offer_report, bool needs_answer,
                                     int extra)
{
    CEngineEvent* event = NewReport(ENGINE_EVENT_ERROR, code);
    event->text = text.Clone();
    event->offer_report = offer_report;
    event->needs_answer = needs_answer;
    event->extra = extra;
    wxQueueEvent(target_, event);
}

void CEngineEventPoster::AskYesNo(const wxString& caption, const wxString& text)
{
    // The caption travels in the event's name field; the asking worker blocks in WaitForAnswer
    // until an answer is delivered.
    auto* event = new CEngineEvent(EVT_ENGINE_QUESTION, wxID_ANY);
    event->name = caption.Clone();
    event->text = text.Clone();
    wxQueueEvent(target_, event);
}
