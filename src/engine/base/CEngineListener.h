#pragma once
// Receiver of every report of the engine's tasks (stage, progress, done, error).
// Called on the worker thread of the running task; implementations only post events or set
// flags (CEngineEventPoster turns each call into a CEngineEvent queued to a handler).
#include <wx/string.h>

#include <cstdint>

class CEngineListener {
public:
    virtual ~CEngineListener() = default;

    // A task enters a new stage (codes: 1 upload, 2 local unpack, 3/4 removal, 5 Loader, ...).
    virtual void ReportStage(int code) = 0;

    // Byte progress: item = the current file or download, overall = the whole transfer.
    // rate_bytes is the count the page derives its speed from; index and count number the files.
    virtual void ReportProgress(int code, int64_t item_done, int64_t overall_done, int64_t item_total,
                                int64_t overall_total, int64_t rate_bytes, const wxString& name,
                                int index, int count) = 0;

    // The task finished successfully; text carries e.g. a script's output.
    virtual void ReportDone(int code, const wxString& text) = 0;

    // The task failed (or asks): offer_report lets the page offer sending the log; with
    // needs_answer set the worker waits until CInstaller::AnswerQuestion is called. extra is -1
    // (kNoExtra), kExtraLoaderHelperPage or kExtraSilent (the report shows nothing).
    virtual void ReportError(int code, const wxString& text, bool offer_report, bool needs_answer,
                             int extra) = 0;
};
