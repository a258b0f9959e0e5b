#pragma once
// The engine's side of the upload pool's progress: the finished files move the code-1
// CTransferProgress's base offset and rate base on, and the items of the removal and permission
// jobs become ReportProgress calls (code 3 and 160) to a listener. Called on the pool's threads,
// one call at a time (the pool's locks).
#include "ftp/PoolFailureListener.h"
#include "ftp/PoolItemListener.h"
#include "ftp/UploadTotals.h"

#include <cstdint>

class CEngineListener;
class CTransferProgress;

class CPoolProgress : public CUploadTotals, public CPoolItemListener {
public:
    // Either may be null. The figures of transfer are reset to 0 here.
    CPoolProgress(CTransferProgress* transfer, CEngineListener* listener);

    void AddFinishedFile(int64_t size, bool sent) override;
    void OnItemRemoved(int remaining, int file_count, const wxString& name, int done, int all) override;
    void OnPermissionItem(const wxString& path, int done_before, int all) override;

private:
    CTransferProgress* transfer_;
    CEngineListener* listener_;
    int64_t done_ = 0;
    int64_t sent_ = 0;
};

// The pool's first failure as the engine's error report: ERROR_TOO_MANY_CONNECTIONS for a
// transfer, ERROR_PERMISSIONS for the permission pass. listener may be null.
class CPoolFailureReport : public CPoolFailureListener {
public:
    explicit CPoolFailureReport(CEngineListener* listener) : listener_(listener) {}
    void OnPoolFailure(PoolFailure failure, const wxString& message) override;

private:
    CEngineListener* listener_;
};
