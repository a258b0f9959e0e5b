#pragma once
// Turns the byte progress of a transfer into ReportProgress calls of one code for the engine's
// listener: code 1 for the package upload, code 5 for the Loader transfers (download mode and
// whole-only on: the item figures are left 0 and the rate counts the whole transfer).
// Called on the thread that runs the transfer (a worker or an upload thread); the engine sets
// its figures and worker before the transfer starts, while nothing reports.
#include "ftp/TransferListener.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>

class CTaskOwner;
class CPausableThread;

class CTransferProgress : public CTransferListener {
public:
    CTransferProgress(CTaskOwner& owner, int code, bool download_mode, bool whole_only);

    // The transfer progress call of the client: true aborts the transfer (the worker was
    // cancelled).
    bool OnProgress(double download_total, double downloaded, double upload_total, double uploaded,
                    const wxString& path, int item, int count) override;
    // ReportDone with the code and an empty text.
    void OnTransferDone(int result) override;
    // ReportStage with the code.
    void OnTransferStage(int stage) override;
    void SetDownloadMode(bool download) override { download_mode_ = download; }

    // Figures of the running transfer.
    CPausableThread* Worker() const { return worker_; }
    void SetWorker(CPausableThread* worker) { worker_ = worker; }
    void SetBaseOffset(int64_t offset) { base_offset_ = offset; }
    void SetRateBase(int64_t base) { rate_base_ = base; }
    void SetOverallTotal(int64_t total) { overall_total_ = total; }
    int64_t LastCount() const { return last_count_; }
    int Code() const { return code_; }

private:
    CTaskOwner& owner_;
    std::atomic<int64_t> last_count_{0};
    std::atomic<int64_t> base_offset_{0};
    std::atomic<int64_t> rate_base_{0};
    std::atomic<int64_t> overall_total_{0};
    std::atomic<bool> download_mode_;
    const bool whole_only_;
    const int code_;
    std::atomic<CPausableThread*> worker_{nullptr};
};
