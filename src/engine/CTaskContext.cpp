/*
 * Gives a task running on a worker thread one object through which it reaches the engine's shared
 * state: most accessors hand out references to the owner's members, so what a task writes (created
 * paths, progress flags, config contents, counts) is written straight into the engine, and
 * KeepGoing forwards to the worker's check point.
 */
#include "engine/CTaskContext.h"

#include "engine/CInstaller.h"
#include "engine/CInstallerThread.h"

CTaskContext::CTaskContext(CInstallerThread& worker, CInstaller& owner, const install_settings& settings,
                           const install_steps& steps)
    : worker_(worker), owner_(owner), settings_(settings), steps_(steps)
{
}

install_log& CTaskContext::Log() const { return owner_.log_; }
const package_description& CTaskContext::Description() const { return owner_.description_; }
const section_table& CTaskContext::Sections() const { return owner_.table_; }
ArchiveKind CTaskContext::GetArchiveKind() const { return owner_.archive_kind_; }
int CTaskContext::Connections() const { return owner_.connections_; }
server_capabilities CTaskContext::Capabilities() const { return owner_.Capabilities(); }
void CTaskContext::SetCapabilities(const server_capabilities& caps) const { owner_.SetCapabilities(caps); }
progress_flags& CTaskContext::Progress() const { return owner_.progress_; }
created_paths& CTaskContext::CreatedFolders() const { return owner_.created_folders_; }
created_paths& CTaskContext::CreatedFiles() const { return owner_.created_files_; }
created_paths& CTaskContext::ScriptCreated() const { return owner_.script_created_; }
config_contents& CTaskContext::ConfigFiles() const { return owner_.config_files_; }
CTransferProgress& CTaskContext::UploadProgress() const { return owner_.upload_progress_; }
CTransferProgress& CTaskContext::LoaderProgress() const { return owner_.loader_progress_; }
bool CTaskContext::TargetInUse() const { return owner_.target_in_use_; }
// The setters are const because only the context is const; they still write the owner's field.
void CTaskContext::SetTargetInUse(bool in_use) const { owner_.target_in_use_ = in_use; }
int64_t CTaskContext::ArchiveTotal() const { return owner_.archive_total_; }
void CTaskContext::SetArchiveTotal(int64_t total) const { owner_.archive_total_ = total; }
int CTaskContext::StoredFileCount() const { return owner_.file_count_; }
void CTaskContext::SetStoredFileCount(int count) const { owner_.file_count_ = count; }
// Callers such as the loader check test the listener for null before reporting.
CEngineListener* CTaskContext::Listener() const { return owner_.Listener(); }
CQuestionListener* CTaskContext::QuestionListener() const { return owner_.QuestionListener(); }
// False once a cancel is requested; while the worker is paused this call parks the calling thread
// until Resume or a cancel.
bool CTaskContext::KeepGoing() const { return worker_.KeepGoing(); }
