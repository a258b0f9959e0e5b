#pragma once
// What a task may reach while it runs, instead of the whole engine (CTaskOwner): the log, the package
// description and sections, a snapshot of the settings taken when the task started, the server
// capabilities record (copied in and out whole), the engine's lists and transfer progress, the
// listener, the check point and the question channel. Tasks read the settings only from the
// snapshot and change no live setting; what they find out goes back as reports.
// One per worker, made with it on the thread that starts the task (the snapshot of the settings
// and steps is taken there); used on the worker's thread (and, for the shared lists and progress
// objects, on the pool's threads, which are safe for it).
#include "engine/base/EngineCodes.h"
#include "package/DetectArchiveKind.h"
#include "state/install_settings.h"
#include "state/install_steps.h"

#include <wx/string.h>

#include <cstdint>

class CEngineListener;
class CQuestionListener;
class CInstallerThread;
class CTaskOwner;
class CTransferProgress;
class created_paths;
class install_log;
class package_description;
class config_contents;
struct progress_flags;
struct section_table;
struct server_capabilities;

class CTaskContext {
public:
    CTaskContext(CInstallerThread& worker, CTaskOwner& owner, const install_settings& settings,
                 const install_steps& steps);

    // --- what the task reads ---
    install_log& Log() const;
    const package_description& Description() const;
    const section_table& Sections() const;
    ArchiveKind GetArchiveKind() const;
    // The settings as they were when the task started.
    const install_settings& Settings() const { return settings_; }
    const install_steps& Steps() const { return steps_; }
    bool IsRemote() const { return settings_.remote; }
    int Connections() const;
    server_capabilities Capabilities() const;
    void SetCapabilities(const server_capabilities& caps) const;

    // --- the engine's state that tasks share (safe from any thread) ---
    progress_flags& Progress() const;
    created_paths& CreatedFolders() const;
    created_paths& CreatedFiles() const;
    created_paths& ScriptCreated() const;
    config_contents& ConfigFiles() const;
    CTransferProgress& UploadProgress() const;
    CTransferProgress& LoaderProgress() const;
    bool TargetInUse() const;
    void SetTargetInUse(bool in_use) const;
    int64_t ArchiveTotal() const;
    void SetArchiveTotal(int64_t total) const;
    int StoredFileCount() const;
    void SetStoredFileCount(int count) const;

    // --- reports, the check point and questions ---
    CEngineListener* Listener() const;
    CQuestionListener* QuestionListener() const;
    bool KeepGoing() const;
    CInstallerThread& Worker() const { return worker_; }

private:
    CInstallerThread& worker_;
    CTaskOwner& owner_;
    const install_settings settings_;
    const install_steps steps_;
};
