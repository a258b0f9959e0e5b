/*
 * Adds the sizes of finished files into the transfer progress, and forwards item events and the
 * pool's failure to the listener. Each call checks its target for null first.
 */
#include "engine/remote/PoolProgress.h"

#include "engine/base/CEngineListener.h"
#include "engine/base/CTransferProgress.h"
#include "engine/base/EngineCodes.h"

CPoolProgress::CPoolProgress(CTransferProgress* transfer, CEngineListener* listener)
    : transfer_(transfer), listener_(listener)
{
    if (transfer_ != nullptr) {
        transfer_->SetBaseOffset(0);
        transfer_->SetRateBase(0);
    }
}

void CPoolProgress::AddFinishedFile(int64_t size, bool sent)
{
    // The offset counts all finished bytes, the rate base only the bytes sent: a 100-byte file
    // that was not sent plus a 50-byte file sent give offset 150 and rate base 50.
    done_ += size;
    if (sent) sent_ += size;
    if (transfer_ == nullptr) return;
    transfer_->SetBaseOffset(done_);
    transfer_->SetRateBase(sent_);
}

// The page counts removed items: "File done/all", the bar at done of all.
void CPoolProgress::OnItemRemoved(int remaining, int file_count, const wxString& name, int done, int all)
{
    if (listener_ != nullptr) listener_->ReportProgress(STAGE_REMOVE_FTP, 0, done, 0, all, 0, name, done, all);
}

void CPoolProgress::OnPermissionItem(const wxString& path, int done_before, int all)
{
    if (listener_ != nullptr) listener_->ReportProgress(STAGE_PERMISSIONS, 0, done_before, 0, all, 0, path, done_before, all);
}

void CPoolFailureReport::OnPoolFailure(PoolFailure failure, const wxString& message)
{
    if (listener_ == nullptr) return;
    listener_->ReportError(failure == POOL_FAILED_PERMISSIONS ? ERROR_PERMISSIONS : ERROR_TOO_MANY_CONNECTIONS, message,
                           false, false, kNoExtra);
}
