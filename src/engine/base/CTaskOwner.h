#pragma once
// What the worker threads, their task context and the transfer progress need of the engine that
// owns them, so that the base of the run does not depend on CInstaller (which sits on top of the
// tasks it starts). CInstaller is the one implementation; the dispatch of a task number to the
// task's class lives with it (CTaskDispatch), and the worker reaches it through RunTask.
//
// Threads: as CInstaller documents for each of these; RunTask runs on the worker's thread.
#include "ftp/server_capabilities.h"
#include "package/DetectArchiveKind.h"
#include "state/install_settings.h"

#include <cstdint>

class CEngineListener;
class CInstallerThread;
class CQuestionListener;
class CTransferProgress;
class config_contents;
class created_paths;
struct progress_flags;
class install_log;
class package_description;
struct section_table;

class CTaskOwner {
public:
    virtual ~CTaskOwner() = default;

    // --- what a task reads (through its CTaskContext) ---
    virtual install_log& Log() = 0;
    virtual package_description& Description() = 0;
    virtual const section_table& Sections() const = 0;
    virtual ArchiveKind GetArchiveKind() const = 0;
    virtual int Connections() const = 0;
    virtual install_settings TakeSettings() const = 0;
    virtual server_capabilities Capabilities() const = 0;
    virtual void SetCapabilities(const server_capabilities& caps) = 0;

    // --- the state tasks share ---
    virtual progress_flags& Progress() = 0;
    virtual created_paths& CreatedFolders() = 0;
    virtual created_paths& CreatedFiles() = 0;
    virtual created_paths& ScriptCreated() = 0;
    virtual config_contents& ConfigFiles() = 0;
    virtual CTransferProgress& UploadProgress() = 0;
    virtual CTransferProgress& LoaderProgress() = 0;
    virtual bool TargetInUse() const = 0;
    virtual void SetTargetInUse(bool in_use) = 0;
    virtual int64_t ArchiveTotal() const = 0;
    virtual void SetArchiveTotal(int64_t total) = 0;
    virtual int StoredFileCount() const = 0;
    virtual void SetStoredFileCount(int count) = 0;

    // --- reports and questions ---
    virtual CEngineListener* Listener() const = 0;
    virtual CQuestionListener* QuestionListener() const = 0;

    // --- the workers ---
    // Runs the worker's task (its number, Task()) on the worker's thread.
    virtual void RunTask(CInstallerThread& worker) = 0;
    // Called by a worker when it ends (from its OnExit).
    virtual void WorkerEnded(CInstallerThread* worker) = 0;
};
