#pragma once
// The one place where engine reports cross from a worker thread to a handler's thread: every
// listener call becomes a CEngineEvent queued to the target with wxQueueEvent (thread-safe;
// the handler runs later on the target's thread, for a page the GUI thread). A page owns one
// poster aimed at itself and registers it with CInstaller::SetListener / SetQuestionListener.
#include "engine/CEngineListener.h"
#include "engine/CQuestionListener.h"

class wxEvtHandler;

class CEngineEventPoster : public CEngineListener, public CQuestionListener {
public:
    explicit CEngineEventPoster(wxEvtHandler* target) : target_(target) {}

    void ReportStage(int code) override;
    void ReportProgress(int code, int64_t item_done, int64_t overall_done, int64_t item_total,
                        int64_t overall_total, int64_t rate_bytes, const wxString& name, int index,
                        int count) override;
    void ReportDone(int code, const wxString& text) override;
    void ReportError(int code, const wxString& text, bool offer_report, bool needs_answer,
                     int extra) override;
    void AskYesNo(const wxString& caption, const wxString& text) override;

private:
    wxEvtHandler* target_;
};
