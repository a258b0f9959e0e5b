/*
 * Relays a transfer client's callbacks to the owner's engine listener under one fixed code, and
 * lets the client abort the transfer once its worker stops. OnProgress picks the download or the
 * upload figures by the current mode, records the count, and reports it shifted by the figures the
 * engine set beforehand. The done and stage callbacks pass straight through, and nothing is
 * reported while the owner has no listener.
 */
#include "engine/base/CTransferProgress.h"

#include "engine/base/CEngineListener.h"
#include "engine/base/CTaskOwner.h"
#include "engine/base/CPausableThread.h"

CTransferProgress::CTransferProgress(CTaskOwner& owner, int code, bool download_mode, bool whole_only)
    : owner_(owner), download_mode_(download_mode), whole_only_(whole_only), code_(code)
{
}

bool CTransferProgress::OnProgress(double download_total, double downloaded, double upload_total,
                                   double uploaded, const wxString& path, int item, int count)
{
    const bool download = download_mode_;
    // The mode is read once, so both figures come from the same direction even if SetDownloadMode
    // changes it meanwhile.
    const auto now = static_cast<int64_t>(download ? downloaded : uploaded);
    const auto total = static_cast<int64_t>(download ? download_total : upload_total);
    // Recorded before the listener check, so LastCount holds the figure even when nothing is
    // reported.
    last_count_ = now;
    if (CEngineListener* listener = owner_.Listener()) {
        if (whole_only_) {
            // Whole-only leaves the item figures at 0 and reports the whole transfer's count as
            // the rate figure: base 1000 and now 200 report 1200 both overall and as the rate.
            listener->ReportProgress(code_, 0, base_offset_ + now, 0, overall_total_, base_offset_ + now, path,
                                     item, count);
        } else {
            // Per item: now of total for the item, base_offset_ + now of overall_total_ overall,
            // and rate_base_ + now as the rate figure.
            listener->ReportProgress(code_, now, base_offset_ + now, total, overall_total_, rate_base_ + now,
                                     path, item, count);
        }
    }
    // The pointer is read once, so the check and the call use the same worker. Without a worker
    // the transfer never aborts; true (abort) comes only when the worker says to stop.
    CPausableThread* worker = worker_;
    return worker != nullptr && !worker->KeepGoing();
}

void CTransferProgress::OnTransferDone(int)
{
    if (CEngineListener* listener = owner_.Listener()) listener->ReportDone(code_, wxString());
}

void CTransferProgress::OnTransferStage(int)
{
    if (CEngineListener* listener = owner_.Listener()) listener->ReportStage(code_);
}
