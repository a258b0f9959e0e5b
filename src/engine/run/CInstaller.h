#pragma once
// The installer engine: one object per run, made at start-up and alive until the program ends.
// It owns the live settings, the step and progress flags, the server capabilities record, the
// log with its created-items list, the created-folder/-file lists and the running workers, and
// it starts the numbered tasks. Each Start* operation starts one worker thread
// (CInstallerThread) and returns at once: true when the thread runs, false when it could not be
// created (then nothing is reported). The worker reports through the listener registered with
// SetListener; questions go through the CQuestionListener.
//
// The operations that start and steer tasks are virtual so that a test can watch what an
// installation sequence asks for without running any worker.
//
// Front ends (the wizard, the configuration tool, tarnwick-install) start the tasks a page
// starts itself, pause, resume, cancel and answer through it, hand in what the user decided
// through calls named after it, and read its state through const views; they never write a
// setting or flag directly. The rest of the tasks and the state only the run changes are private:
// the core's own steps (the installation sequence, the server test step, the configuration
// chain) reach them as friends, and the tasks reach what they share with the engine through
// their CTaskContext, never through this object.
//
// Threads: construction, the Start* operations, Set*Listener, PauseCurrent, ResumeCurrent,
// CancelCurrent, AnswerQuestion, ReportTransferRate and the setting calls belong to
// the controlling thread (the GUI's main thread, or the unattended installer's). Workers read
// the settings only through their own snapshot, taken on the controlling thread by the Start*
// operation; the log, the created-items list, the created-path lists, the progress flags and
// the capabilities record (copied whole under a lock) are safe from any thread.
#include "engine/base/CTransferProgress.h"
#include "engine/base/UpgradeJob.h"
#include "engine/remote/ConfigContents.h"
#include "engine/base/EngineCodes.h"
#include "engine/base/created_paths.h"
#include "engine/base/progress_flags.h"
#include "ftp/server_capabilities.h"
#include "log/install_log.h"
#include "package/DetectArchiveKind.h"
#include "engine/web/CFinalStep.h"
#include "engine/web/CWebServerCheck.h"
#include "state/engine_settings.h"
#include "state/ftp_account.h"
#include "state/install_settings.h"

#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CEngineListener;
class CInstallerThread;
class CTaskOwner;
class CQuestionListener;
class CTestListener;
class install_records;
class localised_files;
class package_description;
struct section_table;

// Numbers of the engine's tasks (CTaskDispatch runs the class of each).
enum InstallerTask : int {
    TASK_UPLOAD = 0,
    TASK_LOCAL_INSTALL = 1,
    TASK_SERVER_TEST = 2,
    TASK_REMOVE_PREVIOUS = 3,
    TASK_LOADER_CHECK = 4,
    TASK_TIDY = 5,
    TASK_HTTP_TEST = 6,
    TASK_NONE = 7,
    TASK_READ_CONFIG = 8,
    TASK_SAVE_CONFIG = 9,
    TASK_POST_INSTALL = 10,
    TASK_UPGRADE = 11,
};


class CInstaller {
public:
    // The start-up steps: settings defaults and work folder name, the pre-fill file (read and
    // deleted), old logs removed and a new log opened one folder above the driver folder,
    // section 1 unpacked, section 3 extracted into the driver folder and, only when that worked,
    // the package description loaded (catalogs and plug-ins written by LocalisedFiles()),
    // the package folder name copied, http_enabled set, the archive kind detected and the log
    // header written. driver_path is the driver program's path: its folder is the driver folder
    // (catalogs, plug-ins, localised files, the description file; the log goes one level up).
    CInstaller(package_description& description, section_table& table, const wxString& driver_path,
               const wxString& executable_path, const wxString& stub_version, const wxString& stub_build,
               const wxString& prefill_path);
    // Cancels every running worker and waits for it to end.
    virtual ~CInstaller();
    CInstaller(const CInstaller&) = delete;
    CInstaller& operator=(const CInstaller&) = delete;

    // --- tasks (see the task table: 0 upload ... 10 post-install) ---
    // The settings and steps the task works with are taken here, on the calling thread, and
    // handed to the worker: a later change of the live settings does not reach a running task.
    virtual bool StartServerTest(CTestListener* listener);
    // Task 3. progress receives stage 3/4 and the removal progress (null: the removal runs
    // without reports, removing the created files and folders only); on_finished gets the
    // result on the worker thread when it ends.
    bool StartRemovePrevious(CEngineListener* progress, std::function<void(bool)> on_finished);
    virtual bool StartHttpTest(CTestListener* listener);

    // --- reports and control ---
    void SetListener(CEngineListener* listener) { listener_ = listener; }
    CEngineListener* Listener() const { return listener_; }
    void SetQuestionListener(CQuestionListener* listener) { question_listener_ = listener; }
    CQuestionListener* QuestionListener() const { return question_listener_; }
    // Act on the most recently started worker still running; nothing without one.
    virtual void PauseCurrent();
    virtual void ResumeCurrent();
    // Asks the worker to stop and, with wait, waits until it has ended. Without wait it may be
    // called from a listener on the worker's own thread.
    virtual void CancelCurrent(bool wait = true);
    // Gives every running worker the answer (ANSWER_OK or ANSWER_CANCEL) and wakes it once.
    virtual void AnswerQuestion(int value);
    // Waits until no worker runs or the time is up; true when none runs.
    virtual bool WaitUntilIdle(int timeout_ms);

    // --- what the user decided ---
    // The FTP password typed again after the server refused the stored one; an empty one when a
    // saved installation is chosen (passwords are never saved: it is asked for again).
    void SetFtpPassword(const wxString& password) { settings_.ftp_password = password; }
    // The passphrase of the account's SSH key file, as the password: in memory only, never logged.
    void SetSshPassphrase(const wxString& passphrase) { settings_.ssh_passphrase = passphrase; }
    // The SFTP server's host key the user chose to trust (the server test's question, or the
    // folder browser's): exactly this key is taken from now on, and the record keeps it.
    void TrustSftpHostKey(const wxString& fingerprint);
    // Installing onto an FTP server (true) or into a local folder.
    void ChooseRemote(bool remote) { settings_.remote = remote; }
    // Back from a saved installation to a fresh one: the location settings return to their
    // defaults.
    void ForgetLocation() { settings_.ResetLocation(); }
    // A new installation instead of a saved one: no step done, no server check passed, a new
    // work folder name.
    void BeginFreshInstallation();
    // The FTP account details from the FTP account page, all at once (logged without the login).
    void SetFtpAccount(const ftp_account& account);
    // The web address the server test found, taken when the user stayed on the FTP account page.
    void TakeFoundWebAddress(const wxString& address) { settings_.http_url = address; }
    // The server test passed: the page does not run it again.
    void ServerTestPassed() { progress_.network_checked = true; }
    // The folder that receives the package's folder (logged).
    void SetPackageFolderName(const wxString& name);
    // The local folder to install into.
    void SetLocalFolder(const wxString& folder) { settings_.local_dir = folder; }
    // Continuing an installation that has no work folder name yet: it gets a new one.
    void EnsureWorkFolderName();
    // Installing into a target folder that already holds files is agreed beforehand: the server
    // test does not stop at them.
    void AcceptFilesInTarget() { progress_.clash_accepted = true; }
    // The web server's user name and password, asked for after the server refused the test.
    void SetWebLogin(const wxString& user, const wxString& password);
    // How the package travels to the server: file by file or as one archive (logged).
    void SetUploadMode(UploadMode mode);
    // tarnwick-install's settings as its command line, settings file and terminal gave them
    // (the package folder name is logged).
    void TakeUnattendedChoices(const engine_settings& chosen);
    // The saved installations of this package; loading one of them brings its settings into the
    // engine.
    void OpenRecords(install_records& records);
    // The next installation run upgrades (another product version) or repairs (the same) the
    // installation of the record key in place instead of installing afresh: only what differs is
    // written, the user's changes stay. The record's location must be the engine's (loaded from
    // it, or given alike). False, with nothing changed, when the store holds no such record.
    bool BeginUpgrade(const wxString& key);
    bool BeginRepair(const wxString& key);
    // The next run puts the old version of the record's installation back, after an upgrade of it
    // that did not end. False without the record.
    bool BeginUpgradeRollBack(const wxString& key);
    // Another choice than an upgrade: the next run is no upgrade (BeginFreshInstallation does it too).
    void ForgetUpgrade() { upgrading_ = false; }
    // The upgrade the next run carries out, or null for a fresh installation.
    const upgrade_job* Upgrading() const { return upgrading_ ? &upgrade_ : nullptr; }
    // The web server step on the live settings and flags (see CWebServerCheck).
    CWebServerCheck WebServerCheck() { return CWebServerCheck(settings_, progress_); }
    // The end of the installation on the live settings; language as for CFinalStep.
    CFinalStep FinalStep(const wxString& language) { return CFinalStep(settings_, description_, language); }

    // --- state ---
    const engine_settings& Settings() const { return settings_; }
    install_settings TakeSettings() const;
    const progress_flags& Progress() const { return progress_; }
    server_capabilities Capabilities() const;
    install_log& Log() { return log_; }
    const package_description& Description() const { return description_; }
    // With a trailing separator.
    const wxString& DriverFolder() const { return driver_folder_; }
    // The package's localised documents, catalogs and plug-ins in the driver folder.
    const localised_files& LocalisedFiles() const { return *localised_files_; }
    bool IsRemote() const { return settings_.remote; }
    // True when the package description was loaded at start-up.
    bool PackageLoaded() const { return package_loaded_; }

private:
    // What the workers, their task contexts and the transfer progress reach of the engine
    // (CTaskOwner): the state tasks share, the task dispatch and the workers' end. Front ends
    // see none of it.
    class TaskSide;
    // Tests make a worker of their own to record what a task would (tests/support).
    friend struct EngineTestAccess;
    // The core's own steps around the tasks write the live settings and flags by the rules they
    // carry; front ends change them only through the calls above.
    friend class CInstallSequence;
    friend class CServerTestStep;
    friend class CConfigChain;
    engine_settings& LiveSettings() { return settings_; }
    progress_flags& LiveProgress() { return progress_; }

    // --- what the core's steps drive and no front end needs ---
    // The tasks the installation sequence and the configuration chain start (see the Start*
    // operations above for the settings snapshot).
    virtual bool StartUpload();
    virtual bool StartLocalInstall();
    // Task 3 after the FTP details changed: the application's files recorded on another account
    // or folder than the present details, each removed there, and the temporary files and
    // folders; the files recorded for the present place stay (the installation there goes on).
    // progress and on_finished as for StartRemovePrevious.
    bool StartRemoveEarlierDetails(CEngineListener* progress, std::function<void(bool)> on_finished);
    // Task 3 for an installation run that goes back: removes the application's recorded files and
    // what the created-path lists gained after marks (CreatedMarks at the run's start), keeping
    // what the pages before the run made. progress and on_finished as for StartRemovePrevious.
    virtual bool StartRemoveRun(CEngineListener* progress, const created_marks& marks,
                                std::function<void(bool)> on_finished);
    virtual bool StartLoaderCheck();
    virtual bool StartTidy();
    // Tasks 8 and 9. on_finished (may be empty) gets, on the worker thread when the worker ends
    // and after its last report, whether the task ended with its done report.
    bool StartReadConfig(std::function<void(bool)> on_finished = {});
    bool StartSaveConfig(const std::vector<wxString>& values, std::function<void(bool)> on_finished = {});
    virtual bool StartPostInstall();
    // The upgrade task of the job chosen by BeginUpgrade, BeginRepair or BeginUpgradeRollBack;
    // StartUpgradeRollBack puts the old version back after going back from an upgrade run.
    virtual bool StartUpgrade();
    virtual bool StartUpgradeRollBack();
    // The upgrade has ended well: what it kept for a roll-back goes.
    void EndUpgrade();
    // Passes the measured rate to the upload pool of every running worker that has one.
    virtual void ReportTransferRate(int kilobytes_per_second);
    // Number of workers still running.
    std::size_t RunningWorkers() const;
    void SetCapabilities(const server_capabilities& caps);
    // Detected at start-up; a test may set another.
    void SetArchiveKind(ArchiveKind kind) { archive_kind_ = kind; }
    int Connections() const { return connections_; }
    void SetConnections(int count) { connections_ = count; }
    // Set by the local unpack.
    int64_t ArchiveTotal() const { return archive_total_; }
    const created_paths& CreatedFolders() const { return created_folders_; }
    const created_paths& CreatedFiles() const { return created_files_; }
    const created_paths& ScriptCreated() const { return script_created_; }
    // The marks of the three lists at this moment.
    created_marks CreatedMarks() const;
    // Contents of the configuration files as last read or written (tasks 8 and 9).
    const config_contents& ConfigFiles() const { return config_files_; }

    // Called by a worker when it ends (from its OnExit): moves it from the running workers to the
    // ended ones, which are joined and deleted by the next start and by the destructor.
    void WorkerEnded(CInstallerThread* worker);
    bool StartTask(CInstallerThread* worker);
    // Joins and deletes the workers that have ended. A worker's thread still runs a little after
    // its OnExit (the C library's and TLS libraries' per-thread clean-up); joining it means no
    // such code is left running when the engine, and with it the program, ends.
    void JoinEndedWorkers();
    void RunStartupSteps(const wxString& prefill_path);
    bool BeginUpgradeJob(const wxString& key, UpgradeKind kind, UpgradeStep step);
    // A worker for the task with the settings and steps of this moment.
    CInstallerThread* NewWorker(int task);

    package_description& description_;
    section_table& table_;
    std::unique_ptr<CTaskOwner> task_side_;
    wxString driver_path_;
    wxString driver_folder_;
    wxString executable_path_;
    wxString stub_version_;
    wxString stub_build_;

    engine_settings settings_;
    progress_flags progress_;
    mutable wxMutex caps_mutex_;
    server_capabilities caps_;
    install_log log_;
    std::unique_ptr<localised_files> localised_files_;
    created_paths created_folders_;
    created_paths created_files_;
    created_paths script_created_;
    config_contents config_files_;
    CTransferProgress upload_progress_;
    CTransferProgress loader_progress_;

    ArchiveKind archive_kind_ = ArchiveUnknown;
    bool upgrading_ = false;
    upgrade_job upgrade_;
    // Read by the workers (and the pool's threads through them) while the controlling thread or
    // another worker sets them: atomics, as the task context promises.
    std::atomic<int> connections_{5};
    // Set by the server test's clash test when the install target already holds files; read by
    // the .htaccess step and by the upload (delete first).
    std::atomic<bool> target_in_use_{false};
    std::atomic<int64_t> archive_total_{0};
    std::atomic<int> file_count_{0};
    bool package_loaded_ = false;

    std::atomic<CEngineListener*> listener_{nullptr};
    std::atomic<CQuestionListener*> question_listener_{nullptr};

    mutable wxMutex workers_mutex_;
    wxCondition workers_changed_{workers_mutex_};
    std::vector<CInstallerThread*> workers_;
    std::vector<CInstallerThread*> ended_;
};
