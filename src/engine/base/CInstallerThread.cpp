#include "engine/base/CInstallerThread.h"

#include "engine/base/CQuestionListener.h"
#include "engine/base/CRunningJob.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/CTaskOwner.h"
#include "engine/base/EngineCodes.h"

CInstallerThread::CInstallerThread(CTaskOwner& owner, int task, unsigned serial, const install_settings& settings,
                                   const install_steps& steps)
    : owner_(owner), task_(task), serial_(serial), context_(std::make_unique<CTaskContext>(*this, owner, settings, steps))
{
}

CInstallerThread::~CInstallerThread() = default;

void CInstallerThread::SetRemoval(CEngineListener* progress, std::function<void(bool)> on_finished)
{
    removal_progress_ = progress;
    finished_ = std::move(on_finished);
}

int CInstallerThread::WaitForAnswer()
{
    int value = ANSWER_CANCEL;
    return Gate().WaitForAnswer(&value) ? value : ANSWER_CANCEL;
}

bool CInstallerThread::AskYesNo(const wxString& caption, const wxString& text)
{
    CQuestionListener* listener = context_->QuestionListener();
    if (listener == nullptr || TestDestroy()) return false;
    listener->AskYesNo(caption, text);
    return WaitForAnswer() == ANSWER_OK && !TestDestroy();
}

void CInstallerThread::SetRunningJob(CRunningJob* job)
{
    // Taken by the forwarding calls too: the job is not destroyed while one of them runs.
    std::lock_guard<std::mutex> lock(job_mutex_);
    job_ = job;
    // A pause that came after the task's last check point and before this went to the worker's
    // own gate: the job's threads would park there on their next progress report, where the
    // resume (which now goes to the job) never reaches them. The job takes it over instead.
    if (job_ != nullptr && Gate().HandOverPause()) job_->Pause();
}

std::shared_ptr<CThreadGate> CInstallerThread::BeginPause()
{
    {
        std::lock_guard<std::mutex> lock(job_mutex_);
        if (job_ != nullptr) {
            job_->Pause();
            return nullptr;
        }
    }
    return CPausableThread::BeginPause();
}

void CInstallerThread::Resume()
{
    {
        std::lock_guard<std::mutex> lock(job_mutex_);
        if (job_ != nullptr) {
            job_->Resume();
            return;
        }
    }
    CPausableThread::Resume();
}

void CInstallerThread::RequestCancel()
{
    {
        std::lock_guard<std::mutex> lock(job_mutex_);
        if (job_ != nullptr) job_->Cancel();
    }
    // Also wakes a worker waiting for an answer; it takes the cancel as Cancel.
    CPausableThread::RequestCancel();
}

void CInstallerThread::DeliverAnswer(int value)
{
    Gate().DeliverAnswer(value);
}

void CInstallerThread::SetTransferRate(int kilobytes_per_second)
{
    std::lock_guard<std::mutex> lock(job_mutex_);
    if (job_ != nullptr) job_->SetTransferRate(kilobytes_per_second);
}

wxThread::ExitCode CInstallerThread::Entry()
{
    owner_.RunTask(*this);
    return nullptr;
}

void CInstallerThread::OnExit()
{
    AcknowledgeExit();
    // The finished callback runs before the worker leaves the running list, so that whoever
    // waits for the workers to end (a cancel, the engine's destruction) also waits for it.
    if (finished_) finished_(result_);
    owner_.WorkerEnded(this);
}
