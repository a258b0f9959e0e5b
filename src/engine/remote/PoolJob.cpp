/*
 * Passes the worker's running-job calls straight to an FTP thread pool. Run registers a job that
 * lives on the stack for the length of run() only, and unregisters it before returning run()'s
 * result.
 */
#include "engine/remote/PoolJob.h"

#include "engine/base/CInstallerThread.h"
#include "ftp/FTPThreadPool.h"

std::function<void(CInstallerThread&)> CPoolJob::before_registration_for_tests;

bool CPoolJob::Pause() { return pool_.Pause(); }
void CPoolJob::Resume() { pool_.Resume(); }
void CPoolJob::Cancel() { pool_.Cancel(); }
void CPoolJob::SetTransferRate(int kilobytes_per_second) { pool_.SetTransferRate(kilobytes_per_second); }

bool CPoolJob::Run(CInstallerThread& worker, CFTPThreadPool& pool, const std::function<bool()>& run)
{
    CPoolJob job(pool);
    if (before_registration_for_tests) before_registration_for_tests(worker);
    worker.SetRunningJob(&job);
    // A cancel that came before the job was registered went to the worker alone.
    if (worker.TestDestroy()) pool.Cancel();
    const bool result = run();
    worker.SetRunningJob(nullptr);
    return result;
}
