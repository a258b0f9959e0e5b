#pragma once
// The worker of one engine task: started by a CInstaller::Start* operation, it runs the task
// named by its number on its own thread; the engine joins and deletes it once it has ended.
// Entry hands the worker to its owner's RunTask, which picks the task's class (CTaskDispatch);
// the work lives in one class per task (CLocalInstallTask, ...), which receives this worker for
// its check points (KeepGoing) and questions (AskYesNo), and reaches everything else through the
// worker's CTaskContext. The engine itself stays out of its reach.
//
// Threads: the task code calls KeepGoing, WaitForAnswer, AskYesNo and SetRunningJob on the
// worker's thread. The controlling thread calls BeginPause, Resume, RequestCancel,
// DeliverAnswer and SetTransferRate through CInstaller, which holds its workers' lock meanwhile,
// so the object cannot end under it; waiting for a pause happens on the gate, outside that lock.
#include "engine/base/CPausableThread.h"
#include "engine/base/UpgradeJob.h"
#include "engine/base/created_paths.h"
#include "state/install_settings.h"
#include "state/install_steps.h"

#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CEngineListener;
class CRunningJob;
class CTaskContext;
class CTaskOwner;
class CTestListener;

class CInstallerThread : public CPausableThread {
public:
    // settings and steps: the snapshot the task works with, taken by the starting thread.
    CInstallerThread(CTaskOwner& owner, int task, unsigned serial, const install_settings& settings,
                     const install_steps& steps);
    ~CInstallerThread() override;

    // Parameters of the task, set before the thread runs.
    void SetTestListener(CTestListener* listener) { test_listener_ = listener; }
    void SetRemoval(CEngineListener* progress, std::function<void(bool)> on_finished);
    // Called with the task's result when the worker ends, after its last report (any task).
    void SetFinished(std::function<void(bool)> on_finished) { finished_ = std::move(on_finished); }
    // What task 3 removes: everything recorded, what one installation run made after its marks
    // (RemoveRun), or what earlier FTP details left (RemoveEarlierDetails).
    enum class RemovalScope { Everything, Run, EarlierDetails };
    void SetRunMarks(const created_marks& marks)
    {
        run_marks_ = marks;
        removal_scope_ = RemovalScope::Run;
    }
    void SetEarlierDetailsOnly() { removal_scope_ = RemovalScope::EarlierDetails; }
    void SetConfigValues(const std::vector<wxString>& values) { config_values_ = values; }
    // The upgrade task's job (which record, upgrade or repair, apply or roll back).
    void SetUpgrade(const upgrade_job& job) { upgrade_ = job; }
    const upgrade_job& Upgrade() const { return upgrade_; }
    // The key of the installation record the task's files belong to: an installation that
    // completes keeps the inventory of what it made under it.
    void SetRecordKey(const wxString& key) { record_key_ = key; }
    const wxString& RecordKey() const { return record_key_; }
    RemovalScope Removal() const { return removal_scope_; }
    const created_marks& RunMarks() const { return run_marks_; }

    int Task() const { return task_; }
    unsigned Serial() const { return serial_; }
    // What the task may reach (made with the worker, on the starting thread).
    CTaskContext& Context() { return *context_; }
    CTestListener* TestListener() const { return test_listener_; }
    CEngineListener* RemovalProgress() const { return removal_progress_; }
    const std::vector<wxString>& ConfigValues() const { return config_values_; }
    // The task's result, handed to the finished callback when the worker ends.
    void SetResult(bool result) { result_ = result; }

    // Waits, without a time limit, for the answer that CInstaller::AnswerQuestion delivers
    // (ANSWER_OK or ANSWER_CANCEL); a cancel answers ANSWER_CANCEL.
    int WaitForAnswer();
    // Asks a Yes/No question through the owner's question listener and waits for the answer.
    // No question listener, or a cancel, answers No.
    bool AskYesNo(const wxString& caption, const wxString& text);

    // A job with threads of its own (upload pool) while it runs, else null.
    void SetRunningJob(CRunningJob* job);

    // Controlling thread:
    std::shared_ptr<CThreadGate> BeginPause() override;
    void Resume() override;
    void RequestCancel() override;
    void DeliverAnswer(int value);
    void SetTransferRate(int kilobytes_per_second);

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    CTaskOwner& owner_;
    const int task_;
    const unsigned serial_;
    CTestListener* test_listener_ = nullptr;
    CEngineListener* removal_progress_ = nullptr;
    std::function<void(bool)> finished_;
    created_marks run_marks_;
    RemovalScope removal_scope_ = RemovalScope::Everything;
    std::vector<wxString> config_values_;
    upgrade_job upgrade_;
    wxString record_key_;
    std::mutex job_mutex_;
    CRunningJob* job_ = nullptr;
    std::unique_ptr<CTaskContext> context_;
    bool result_ = false;
};
