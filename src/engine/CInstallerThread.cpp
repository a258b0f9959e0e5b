#include "engine/CInstallerThread.h"

#include "engine/CInstaller.h"
#include "engine/CQuestionListener.h"
#include "engine/CRunningJob.h"
#include "engine/CCleanupTask.h"
#include "engine/CConfigFilesTask.h"
#include "engine/CEngineListener.h"
#include "engine/CHttpTestTask.h"
#include "engine/CLoaderCheckTask.h"
#include "engine/CLocalFolderSetup.h"
#include "engine/CLocalInstallTask.h"
#include "engine/CPostInstallTask.h"
#include "engine/CTaskContext.h"
#include "engine/CTestListener.h"
#include "engine/EngineCodes.h"
#include "engine/ServerTestTask.h"
#include "engine/UploadTask.h"
#include "package/package_description.h"
#include "translation/Translate.h"
#include "state/install_steps.h"

CInstallerThread::CInstallerThread(CInstaller& owner, int task, unsigned serial)
    : owner_(owner), task_(task), serial_(serial)
{
}

CInstallerThread::~CInstallerThread() = default;

void CInstallerThread::SetRemoval(CEngineListener* progress, std::function<void(bool)> on_finished)
{
    removal_progress_ = progress;
    removal_finished_ = std::move(on_finished);
}

int CInstallerThread::WaitForAnswer()
{
    int value = ANSWER_CANCEL;
    return Gate().WaitForAnswer(&value) ? value : ANSWER_CANCEL;
}

bool CInstallerThread::AskYesNo(const wxString& caption, const wxString& text)
{
    CQuestionListener* listener = owner_.QuestionListener();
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

namespace {

void Done(CInstaller& owner, EngineDone code, const wxString& text = wxString())
{
    if (CEngineListener* listener = owner.Listener()) listener->ReportDone(code, text);
}

}  // namespace

wxThread::ExitCode CInstallerThread::Entry()
{
    CInstaller& owner = owner_;
    context_ = std::make_unique<CTaskContext>(*this);
    switch (task_) {
        case TASK_UPLOAD:
            owner.UploadProgress().OnTransferStage(STAGE_UPLOAD);
            if (owner.Settings().steps.package_uploaded) Done(owner, DONE_UPLOAD);
            else if (CUploadTask(*this).Run()) Done(owner, DONE_UPLOAD);
            break;
        case TASK_LOCAL_INSTALL:
            if (CEngineListener* listener = owner.Listener()) listener->ReportStage(STAGE_LOCAL_UNPACK);
            if (owner.Settings().steps.package_uploaded || CLocalInstallTask(*this).Run()) Done(owner, DONE_LOCAL_INSTALL);
            break;
        case TASK_SERVER_TEST:
            if (!owner.IsRemote()) CLocalFolderSetup(*this).Run();
            else CServerTestTask(*this).Run();
            break;
        case TASK_REMOVE_PREVIOUS:
            switch (removal_scope_) {
                case RemovalScope::Everything: result_ = CCleanupTask(*this).RemovePrevious(); break;
                case RemovalScope::Run: result_ = CCleanupTask(*this).RemoveRun(run_marks_); break;
                case RemovalScope::EarlierDetails: result_ = CCleanupTask(*this).RemoveEarlierDetails(); break;
            }
            break;
        case TASK_LOADER_CHECK:
            if (CLoaderCheckTask(*this).Run()) Done(owner, DONE_LOADER_CHECK);
            break;
        case TASK_TIDY:
            CCleanupTask(*this).Tidy();
            Done(owner, DONE_TIDY);
            break;
        case TASK_HTTP_TEST:
            if (CHttpTestTask(*this).Run()) Done(owner, DONE_HTTP_TEST);
            break;
        case TASK_READ_CONFIG:
            if (CConfigFilesTask(*this).Read()) Done(owner, DONE_READ_CONFIG);
            break;
        case TASK_SAVE_CONFIG: {
            // Read before the files are saved: the package decides whether saving ends the
            // installation with its post-install script.
            const bool deferred = owner.Description().post_install_after_config();
            wxString output;
            if (CConfigFilesTask(*this).Save(config_values_) && (!deferred || CPostInstallTask(*this).Run(output)))
                Done(owner, DONE_SAVE_CONFIG, output);
            break;
        }
        case TASK_POST_INSTALL: {
            wxString output;
            if (CPostInstallTask(*this).Run(output)) Done(owner, DONE_POST_INSTALL, output);
            break;
        }
        default:
            break;
    }
    return nullptr;
}

void CInstallerThread::OnExit()
{
    AcknowledgeExit();
    // The removal callback runs before the worker leaves the running list, so that whoever
    // waits for the workers to end (a cancel, the engine's destruction) also waits for it.
    if (task_ == TASK_REMOVE_PREVIOUS && removal_finished_) removal_finished_(result_);
    owner_.WorkerEnded(this);
}
