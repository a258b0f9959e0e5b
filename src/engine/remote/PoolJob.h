#pragma once
// Runs one job of an upload pool on behalf of an engine worker. While the job runs, the worker
// forwards pause, resume, cancel and the measured transfer rate to the pool instead of using its
// own gate. A cancel that reached the worker just before the job was registered still stops it,
// and a pause from that moment is taken over by the job, so the resume that follows reaches it.
// Called on the worker's thread; the run blocks until the pool's job has ended.
#include "engine/base/CRunningJob.h"

#include <functional>

class CFTPThreadPool;
class CInstallerThread;

class CPoolJob : public CRunningJob {
public:
    explicit CPoolJob(CFTPThreadPool& pool) : pool_(pool) {}
    bool Pause() override;
    void Resume() override;
    void Cancel() override;
    void SetTransferRate(int kilobytes_per_second) override;

    // run() is one Run* call of the pool; its result is returned.
    static bool Run(CInstallerThread& worker, CFTPThreadPool& pool, const std::function<bool()>& run);

    // Tests only: called on the worker's thread just before the job is registered with it (the
    // moment between the task's last check point and the job taking over pause and resume).
    static std::function<void(CInstallerThread& worker)> before_registration_for_tests;

private:
    CFTPThreadPool& pool_;
};
