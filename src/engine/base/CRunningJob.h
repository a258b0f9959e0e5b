#pragma once
// A long job that a worker runs on its behalf with threads of its own (the upload pool).
// While such a job runs, the worker forwards pause, resume, cancel and the measured transfer
// rate to it instead of using its own gate. Called on the controlling thread (GUI) while the
// worker's thread blocks in the job's run call.
class CRunningJob {
public:
    virtual ~CRunningJob() = default;
    virtual bool Pause() = 0;
    virtual void Resume() = 0;
    virtual void Cancel() = 0;
    virtual void SetTransferRate(int kilobytes_per_second) = 0;
};
