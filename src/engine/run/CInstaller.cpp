/*
 * Runs the engine's start-up steps and starts each numbered task on a worker thread of its own.
 * The constructor loads the package and opens the log; each Start* call makes a worker through
 * NewWorker, with a snapshot of the live settings and steps, and hands it to StartTask. StartTask
 * sets the process-wide FTP TLS and SSH settings, joins the workers that have ended and lists the
 * new one before running it. Workers reach the engine's shared state through TaskSide and call
 * WorkerEnded when they end. Pause, resume, cancel and answers act on the listed workers under
 * workers_mutex_, and workers_changed_ wakes whoever waits for the list to change.
 */
#include "engine/run/CInstaller.h"

#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskOwner.h"
#include "engine/run/CTaskDispatch.h"
#include "engine/base/EngineCodes.h"
#include "ftp/FtpTlsPeer.h"
#include "ftp/SshSettings.h"
#include "package/ExtractLocalisedFiles.h"
#include "package/UnpackDescription.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "state/PrefillFile.h"
#include "state/UploadMode.h"
#include "state/RecordKey.h"
#include "state/install_records.h"
#include "translation/localised_files.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/time.h>

#include <algorithm>
#include <atomic>
#include <ctime>

namespace {

// Serial numbers tell workers apart even when a new one reuses an ended one's address.
std::atomic<unsigned> g_next_serial{1};

// The folder of the driver program, with a trailing separator ("./" for a bare name).
wxString DriverFolderOf(const wxString& driver_path)
{
    // With wxPATH_GET_SEPARATOR the folder keeps its trailing separator, so "dir/setup" gives
    // "dir/". A bare "setup" has no path and would give an empty string.
    wxString folder = wxFileName(driver_path).GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
    // The bare-name case becomes the current folder with the platform's separator: "./" on Unix,
    // ".\" on Windows.
    return folder.empty() ? wxString(".") + wxFILE_SEP_PATH : folder;
}

}  // namespace

// The engine as its workers see it: the state they share, forwarded to the engine's own fields.
class CInstaller::TaskSide final : public CTaskOwner {
public:
    // Holds only a reference, so every call below reads or writes the engine's own field.
    // task_side_ is declared before upload_progress_ and loader_progress_, so it exists when those
    // two are given *task_side_ in CInstaller's initialiser list.
    explicit TaskSide(CInstaller& engine) : engine_(engine) {}

    install_log& Log() override { return engine_.log_; }
    package_description& Description() override { return engine_.description_; }
    const section_table& Sections() const override { return engine_.table_; }
    ArchiveKind GetArchiveKind() const override { return engine_.archive_kind_; }
    int Connections() const override { return engine_.connections_; }
    // Each call gives a new snapshot of the live settings, taken by the engine's TakeSettings.
    install_settings TakeSettings() const override { return engine_.TakeSettings(); }
    // Both capability calls go through the engine's caps_mutex_, so a worker always gets or sets
    // the whole record at once.
    server_capabilities Capabilities() const override { return engine_.Capabilities(); }
    void SetCapabilities(const server_capabilities& caps) override { engine_.SetCapabilities(caps); }

    progress_flags& Progress() override { return engine_.progress_; }
    created_paths& CreatedFolders() override { return engine_.created_folders_; }
    created_paths& CreatedFiles() override { return engine_.created_files_; }
    created_paths& ScriptCreated() override { return engine_.script_created_; }
    config_contents& ConfigFiles() override { return engine_.config_files_; }
    CTransferProgress& UploadProgress() override { return engine_.upload_progress_; }
    CTransferProgress& LoaderProgress() override { return engine_.loader_progress_; }
    // target_in_use_, archive_total_ and file_count_ are atomics on the engine, so workers and the
    // controlling thread may read and set them at the same time.
    bool TargetInUse() const override { return engine_.target_in_use_; }
    void SetTargetInUse(bool in_use) override { engine_.target_in_use_ = in_use; }
    int64_t ArchiveTotal() const override { return engine_.archive_total_; }
    void SetArchiveTotal(int64_t total) override { engine_.archive_total_ = total; }
    int StoredFileCount() const override { return engine_.file_count_; }
    void SetStoredFileCount(int count) override { engine_.file_count_ = count; }

    CEngineListener* Listener() const override { return engine_.Listener(); }
    CQuestionListener* QuestionListener() const override { return engine_.QuestionListener(); }

    // Hands the worker to DispatchTask, which picks the task class by the worker's task number.
    void RunTask(CInstallerThread& worker) override { DispatchTask(worker); }
    void WorkerEnded(CInstallerThread* worker) override { engine_.WorkerEnded(worker); }

private:
    CInstaller& engine_;
};

// Members are initialised in their declaration order. driver_folder_ is therefore ready before
// localised_files_ is built from it, and log_ exists before its address is passed along.
CInstaller::CInstaller(package_description& description, section_table& table, const wxString& driver_path,
                       const wxString& executable_path, const wxString& stub_version, const wxString& stub_build,
                       const wxString& prefill_path)
    : description_(description),
      table_(table),
      task_side_(std::make_unique<TaskSide>(*this)),
      driver_path_(driver_path),
      driver_folder_(DriverFolderOf(driver_path)),
      executable_path_(executable_path),
      stub_version_(stub_version),
      stub_build_(stub_build),
      localised_files_(std::make_unique<localised_files>(
          driver_folder_, localised_files::PackageFilesFolder(driver_folder_, executable_path_), &log_)),
      upload_progress_(*task_side_, STAGE_UPLOAD, false, false),
      loader_progress_(*task_side_, STAGE_LOADER_CHECK, true, true)
{
    // Runs in the body, after every member, log_ included, has been constructed.
    RunStartupSteps(prefill_path);
}

void CInstaller::RunStartupSteps(const wxString& prefill_path)
{
    // The default work folder name is made before the pre-fill file is read, so whatever the file
    // sets replaces the default.
    settings_.NewWorkFolderName();
    if (!prefill_path.empty()) ReadPrefillFile(prefill_path, settings_);

    // A single time value both dates the old logs for removal and names the new log, so the two
    // always agree.
    const std::time_t now = std::time(nullptr);
    const wxString log_folder = LogFolderOf(driver_folder_);
    RemoveOldLogs(log_folder, now);
    log_.OpenLog(wxFileName(log_folder, LogFileName(now)).GetFullPath());

    wxString description_path;
    // When section 1 cannot be unpacked, the archive section is cleared and the start-up still
    // goes on to the localised files.
    if (!UnpackDescription(table_, driver_folder_, description_path)) ClearArchiveSection(table_);
    // If the localised files cannot be extracted, the steps stop here. The description is not
    // loaded, the setting names stay unset, archive_kind_ stays ArchiveUnknown, no log header is
    // written and package_loaded_ stays false.
    if (!ExtractLocalisedFiles(table_.path, table_.localised_offset, table_.localised_size,
                               localised_files_->FilesFolder(), localised_files_->LocaleFolders(), &log_))
        return;
    description_.Load(description_path, localised_files_.get());
    settings_.package_folder_name = description_.package_folder_name();
    settings_.ping_script_name = description_.ping_script().name;
    settings_.setup_script_name = description_.setup_script().name;
    // The web server is needed when any one of three holds: a post-install script, a launch page,
    // or encoded files.
    settings_.http_enabled = !description_.post_install_script().empty() || !description_.launch_page().empty() ||
                             description_.encoded_files();
    DetectArchiveKind(table_, archive_kind_);
    log_.WriteHeader(description_, stub_version_, stub_build_);
    // Set last, so PackageLoaded is true only when every step before it ran.
    package_loaded_ = true;
}

void progress_flags::Clear()
{
    // All seven flags go back to false. BeginFreshInstallation calls this to drop the checks a
    // previous choice had passed.
    clash_accepted = false;
    network_checked = false;
    web_address_verified = false;
    work_folders_created = false;
    server_verified = false;
    alternative_loader = false;
    archive_mode_tried = false;
}

CInstaller::~CInstaller()
{
    // Workers hold a reference to this object: none may outlive it.
    for (;;) {
        {
            // The emptiness check takes the lock only briefly. CancelCurrent takes workers_mutex_
            // itself and waits on the condition, so it must be called without the lock held.
            wxMutexLocker lock(workers_mutex_);
            if (workers_.empty()) break;
        }
        // Each round cancels the most recently listed worker and waits until it has left the list.
        // The loop ends once the list is empty.
        CancelCurrent();
    }
    // Joins the threads that WorkerEnded moved to ended_, so no worker's thread still runs when
    // the engine goes.
    JoinEndedWorkers();
}

void CInstaller::JoinEndedWorkers()
{
    std::vector<CInstallerThread*> ended;
    {
        // A worker never joins itself (one may start the next task before it ends).
        wxMutexLocker lock(workers_mutex_);
        // The list is swapped out under the lock, and the joins below happen without it. A worker
        // that is ending needs the lock for WorkerEnded.
        ended.swap(ended_);
        const auto self = std::find(ended.begin(), ended.end(), wxThread::This());
        if (self != ended.end()) {
            // When the calling thread is itself an ended worker, it goes back into ended_ so that
            // a later call joins it.
            ended_.push_back(*self);
            ended.erase(self);
        }
    }
    for (CInstallerThread* worker : ended) {
        // The thread must be joined before its object is deleted.
        worker->Wait();
        delete worker;
    }
}

void CInstaller::BeginFreshInstallation()
{
    upgrading_ = false;
    // A default-constructed install_steps: no step counts as done.
    settings_.steps = install_steps();
    progress_.Clear();
    settings_.NewWorkFolderName();
}

void CInstaller::SetFtpAccount(const ftp_account& account)
{
    settings_.ftp_host = account.host;
    settings_.ftp_dir = account.folder;
    settings_.ftp_user = account.user;
    settings_.ftp_password = account.password;
    settings_.ftp_port = account.port;
    settings_.ftp_protocol = account.protocol;
    settings_.ssh_key_file = account.ssh_key_file;
    settings_.ssh_agent = account.ssh_agent;
    // The address as logged never carries the user name or the password.
    log_.Write("New FTP details: " + TakeSettings().FtpDirUrl() + "\n");
}

void CInstaller::TrustSftpHostKey(const wxString& fingerprint)
{
    log_.Write("SFTP server host key trusted for this installation: " + fingerprint + "\n");
    settings_.sftp_host_key = fingerprint;
}

void CInstaller::SetPackageFolderName(const wxString& name)
{
    settings_.package_folder_name = name;
    log_.Write("Package Folder Name: " + name + "\n");
}

void CInstaller::SetUploadMode(UploadMode mode)
{
    settings_.upload_mode = mode;
    log_.Write("Upload mode chosen: " + UploadModeName(mode) + "\n");
}

void CInstaller::TakeUnattendedChoices(const engine_settings& chosen)
{
    // The whole settings record is replaced, not merged with the current one.
    settings_ = chosen;
    log_.Write("Package Folder Name: " + settings_.package_folder_name + "\n");
}

void CInstaller::EnsureWorkFolderName()
{
    if (settings_.work_dir_name.empty()) settings_.NewWorkFolderName();
}

void CInstaller::SetWebLogin(const wxString& user, const wxString& password)
{
    settings_.http_user = user;
    settings_.http_password = password;
}

void CInstaller::OpenRecords(install_records& records) { records.Open(settings_, description_); }

bool CInstaller::BeginUpgrade(const wxString& key)
{
    return BeginUpgradeJob(key, UpgradeKind::Upgrade, UpgradeStep::Apply);
}

bool CInstaller::BeginRepair(const wxString& key)
{
    return BeginUpgradeJob(key, UpgradeKind::Repair, UpgradeStep::Apply);
}

bool CInstaller::BeginUpgradeRollBack(const wxString& key)
{
    return BeginUpgradeJob(key, UpgradeKind::Upgrade, UpgradeStep::RollBack);
}

bool CInstaller::BeginUpgradeJob(const wxString& key, UpgradeKind kind, UpgradeStep step)
{
    install_records records;
    OpenRecords(records);
    install_settings recorded;
    // Returns false before upgrading_, the steps or the flags are touched, so a missing record
    // changes nothing.
    if (!records.ReadSettings(key, recorded)) return false;
    upgrading_ = true;
    upgrade_ = upgrade_job{kind, step, key};
    // What the installation did before stays done (its post-install script is not run again);
    // the files are the upgrade's to bring.
    settings_.steps = records.ReadSteps(key);
    // Keeps the recorded steps but marks the package as not uploaded, so the run brings the files
    // again.
    settings_.steps.package_uploaded = false;
    // The installation is there: files in the target are what an upgrade expects.
    progress_.clash_accepted = true;
    // Keeps the current work folder name and makes a new one only when there is none.
    EnsureWorkFolderName();
    log_.Write(wxString::Format("%s of the installation %s\n",
                                step == UpgradeStep::RollBack ? "Roll-back of the upgrade"
                                : kind == UpgradeKind::Repair ? "Repair"
                                                              : "Upgrade",
                                key));
    return true;
}

void CInstaller::EndUpgrade()
{
    if (!upgrading_) return;
    install_records records;
    OpenRecords(records);
    const wxString folder = records.UpgradeFolder(upgrade_.record_key);
    wxLogNull quiet;
    if (wxFileName::DirExists(folder)) wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

install_settings CInstaller::TakeSettings() const
{
    // The qualified name calls the free function on the settings, not this member again.
    return ::TakeSettings(settings_);
}

server_capabilities CInstaller::Capabilities() const
{
    // The record is copied whole under the lock, so a worker never reads one that is half written.
    wxMutexLocker lock(caps_mutex_);
    return caps_;
}

void CInstaller::SetCapabilities(const server_capabilities& caps)
{
    wxMutexLocker lock(caps_mutex_);
    caps_ = caps;
}

CInstallerThread* CInstaller::NewWorker(int task)
{
    // The atomic post-increment gives each worker its own serial, starting at 1. The settings and
    // steps are copied here, on the calling thread.
    return new CInstallerThread(*task_side_, task, g_next_serial++, TakeSettings(), settings_.steps);
}

bool CInstaller::StartTask(CInstallerThread* worker)
{
    // Every FTP connection of the task uses the installation's TLS mode and pinned certificate.
    FtpTlsSettings tls = GetFtpTls();
    tls.mode = settings_.ftp_tls;
    tls.fingerprint = settings_.ftp_tls_fingerprint;
    SetFtpTls(tls);
    // And over SFTP its login and the host key the user accepted; the known_hosts file stays
    // as the process has it.
    SshSettings ssh = GetSshSettings();
    ssh.keyFile = settings_.ssh_key_file;
    ssh.passphrase = settings_.ssh_passphrase;
    ssh.useAgent = settings_.ssh_agent;
    ssh.hostKeyPin = settings_.sftp_host_key;
    SetSshSettings(ssh);
    // Workers ended since the last start are joined before a new thread is made.
    JoinEndedWorkers();
    // When the thread cannot be made, the worker is deleted and never listed. The caller gets
    // false.
    if (worker->Create() != wxTHREAD_NO_ERROR) {
        delete worker;
        return false;
    }
    // Listed before it runs, so that it is never removed before it was added.
    {
        wxMutexLocker lock(workers_mutex_);
        workers_.push_back(worker);
    }
    // When the thread cannot be run, it is taken off the list it was just added to, then deleted.
    if (worker->Run() != wxTHREAD_NO_ERROR) {
        {
            wxMutexLocker lock(workers_mutex_);
            workers_.erase(std::remove(workers_.begin(), workers_.end(), worker), workers_.end());
        }
        delete worker;
        return false;
    }
    return true;
}

bool CInstaller::StartUpload()
{
    CInstallerThread* worker = NewWorker(TASK_UPLOAD);
    // A fresh install's record key comes from the current settings. The upgrade tasks use the
    // job's own key instead.
    worker->SetRecordKey(RecordKey(settings_));
    // The upload's progress is bound to this worker before it runs. WorkerEnded unbinds it.
    upload_progress_.SetWorker(worker);
    return StartTask(worker);
}

bool CInstaller::StartLocalInstall()
{
    CInstallerThread* worker = NewWorker(TASK_LOCAL_INSTALL);
    worker->SetRecordKey(RecordKey(settings_));
    return StartTask(worker);
}

bool CInstaller::StartUpgrade()
{
    if (!upgrading_) return false;
    CInstallerThread* worker = NewWorker(TASK_UPGRADE);
    worker->SetUpgrade(upgrade_);
    worker->SetRecordKey(upgrade_.record_key);
    return StartTask(worker);
}

bool CInstaller::StartUpgradeRollBack()
{
    if (!upgrading_) return false;
    // Works on a copy with the roll-back step, so upgrade_ keeps its own step.
    upgrade_job job = upgrade_;
    job.step = UpgradeStep::RollBack;
    CInstallerThread* worker = NewWorker(TASK_UPGRADE);
    worker->SetUpgrade(job);
    worker->SetRecordKey(job.record_key);
    return StartTask(worker);
}

bool CInstaller::StartServerTest(CTestListener* listener)
{
    CInstallerThread* worker = NewWorker(TASK_SERVER_TEST);
    worker->SetTestListener(listener);
    return StartTask(worker);
}

bool CInstaller::StartRemovePrevious(CEngineListener* progress, std::function<void(bool)> on_finished)
{
    CInstallerThread* worker = NewWorker(TASK_REMOVE_PREVIOUS);
    worker->SetRemoval(progress, std::move(on_finished));
    return StartTask(worker);
}

bool CInstaller::StartRemoveEarlierDetails(CEngineListener* progress, std::function<void(bool)> on_finished)
{
    CInstallerThread* worker = NewWorker(TASK_REMOVE_PREVIOUS);
    worker->SetRemoval(progress, std::move(on_finished));
    // The same removal task as StartRemovePrevious, limited to the details of earlier accounts or
    // folders.
    worker->SetEarlierDetailsOnly();
    return StartTask(worker);
}

bool CInstaller::StartRemoveRun(CEngineListener* progress, const created_marks& marks,
                                std::function<void(bool)> on_finished)
{
    CInstallerThread* worker = NewWorker(TASK_REMOVE_PREVIOUS);
    worker->SetRemoval(progress, std::move(on_finished));
    // The marks bound the removal to what the lists gained after they were taken.
    worker->SetRunMarks(marks);
    return StartTask(worker);
}

created_marks CInstaller::CreatedMarks() const
{
    // The marks are taken in a fixed order: folders, files, then script-created paths.
    return created_marks{created_folders_.Mark(), created_files_.Mark(), script_created_.Mark()};
}

bool CInstaller::StartLoaderCheck()
{
    CInstallerThread* worker = NewWorker(TASK_LOADER_CHECK);
    loader_progress_.SetWorker(worker);
    return StartTask(worker);
}

bool CInstaller::StartTidy()
{
    return StartTask(NewWorker(TASK_TIDY));
}

bool CInstaller::StartHttpTest(CTestListener* listener)
{
    CInstallerThread* worker = NewWorker(TASK_HTTP_TEST);
    worker->SetTestListener(listener);
    return StartTask(worker);
}

bool CInstaller::StartReadConfig(std::function<void(bool)> on_finished)
{
    CInstallerThread* worker = NewWorker(TASK_READ_CONFIG);
    worker->SetFinished(std::move(on_finished));
    return StartTask(worker);
}

bool CInstaller::StartSaveConfig(const std::vector<wxString>& values, std::function<void(bool)> on_finished)
{
    CInstallerThread* worker = NewWorker(TASK_SAVE_CONFIG);
    worker->SetConfigValues(values);
    worker->SetFinished(std::move(on_finished));
    return StartTask(worker);
}

bool CInstaller::StartPostInstall()
{
    return StartTask(NewWorker(TASK_POST_INSTALL));
}

void CInstaller::PauseCurrent()
{
    // The wait happens on the worker's gate, which outlives the worker, and outside the workers'
    // lock: the answer, the cancel and the worker's own exit all need that lock.
    std::shared_ptr<CThreadGate> gate;
    {
        wxMutexLocker lock(workers_mutex_);
        // The last listed worker is the most recently started one still running. Only the gate is
        // kept, so the wait below needs neither the lock nor the worker object.
        if (!workers_.empty()) gate = workers_.back()->BeginPause();
    }
    if (gate) gate->WaitUntilHeld();
}

void CInstaller::ResumeCurrent()
{
    wxMutexLocker lock(workers_mutex_);
    if (!workers_.empty()) workers_.back()->Resume();
}

void CInstaller::CancelCurrent(bool wait)
{
    wxMutexLocker lock(workers_mutex_);
    if (workers_.empty()) return;
    // The serial is compared, not the pointer. After the worker ends and is deleted, a new worker
    // could be given the same address.
    CInstallerThread* worker = workers_.back();
    const unsigned serial = worker->Serial();
    worker->RequestCancel();
    // Without wait nothing blocks, which is why a listener on the worker's own thread may call it.
    if (!wait) return;
    // Wait until it has left the list; the wait releases the lock so that it can.
    auto still_running = [&] {
        return std::any_of(workers_.begin(), workers_.end(),
                           [serial](CInstallerThread* w) { return w->Serial() == serial; });
    };
    while (still_running()) workers_changed_.Wait();
}

void CInstaller::AnswerQuestion(int value)
{
    wxMutexLocker lock(workers_mutex_);
    // Every running worker gets the answer, not only the last one.
    for (CInstallerThread* worker : workers_) worker->DeliverAnswer(value);
}

void CInstaller::ReportTransferRate(int kilobytes_per_second)
{
    wxMutexLocker lock(workers_mutex_);
    for (CInstallerThread* worker : workers_) worker->SetTransferRate(kilobytes_per_second);
}

std::size_t CInstaller::RunningWorkers() const
{
    wxMutexLocker lock(workers_mutex_);
    return workers_.size();
}

bool CInstaller::WaitUntilIdle(int timeout_ms)
{
    // The deadline is fixed once, and the time left is worked out again after each wake. For
    // example, with 500 ms, a wake after 200 ms waits at most 300 ms more. An early wake therefore
    // never stretches the total.
    const wxLongLong deadline = wxGetLocalTimeMillis() + timeout_ms;
    wxMutexLocker lock(workers_mutex_);
    while (!workers_.empty()) {
        const wxLongLong left = deadline - wxGetLocalTimeMillis();
        if (left <= 0) return false;
        workers_changed_.WaitTimeout(static_cast<unsigned long>(left.GetValue()));
    }
    return true;
}

void CInstaller::WorkerEnded(CInstallerThread* worker)
{
    wxMutexLocker lock(workers_mutex_);
    // Removed from the running list, then kept in ended_ until a later start or the destructor
    // joins and deletes it.
    workers_.erase(std::remove(workers_.begin(), workers_.end(), worker), workers_.end());
    ended_.push_back(worker);
    // The transfer progress objects stop pointing at a worker that is ending.
    if (upload_progress_.Worker() == worker) upload_progress_.SetWorker(nullptr);
    if (loader_progress_.Worker() == worker) loader_progress_.SetWorker(nullptr);
    // Wakes every waiter in CancelCurrent and WaitUntilIdle, each of which checks the list again.
    workers_changed_.Broadcast();
}
