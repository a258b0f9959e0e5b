/*
 * Gives a task the engine's state through its owner, except the settings and steps, which it holds
 * itself. Every accessor but those two calls the owner at the moment of the call, so the task sees
 * the engine's current logs, lists, progress objects and listeners, while the settings stay as
 * they were when the task started.
 */
#include "engine/base/CTaskContext.h"

#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskOwner.h"

// settings_ and steps_ are const members held by value, so this is the one point where the
// snapshot is taken; later changes to the live settings never reach a running task.
CTaskContext::CTaskContext(CInstallerThread& worker, CTaskOwner& owner, const install_settings& settings,
                           const install_steps& steps)
    : worker_(worker), owner_(owner), settings_(settings), steps_(steps)
{
}

install_log& CTaskContext::Log() const { return owner_.Log(); }
const package_description& CTaskContext::Description() const { return owner_.Description(); }
const section_table& CTaskContext::Sections() const { return owner_.Sections(); }
ArchiveKind CTaskContext::GetArchiveKind() const { return owner_.GetArchiveKind(); }
int CTaskContext::Connections() const { return owner_.Connections(); }
// The capabilities record goes in and out whole by value, so a task edits its own copy and then
// writes it back with SetCapabilities.
server_capabilities CTaskContext::Capabilities() const { return owner_.Capabilities(); }
void CTaskContext::SetCapabilities(const server_capabilities& caps) const { owner_.SetCapabilities(caps); }
progress_flags& CTaskContext::Progress() const { return owner_.Progress(); }
created_paths& CTaskContext::CreatedFolders() const { return owner_.CreatedFolders(); }
created_paths& CTaskContext::CreatedFiles() const { return owner_.CreatedFiles(); }
created_paths& CTaskContext::ScriptCreated() const { return owner_.ScriptCreated(); }
config_contents& CTaskContext::ConfigFiles() const { return owner_.ConfigFiles(); }
CTransferProgress& CTaskContext::UploadProgress() const { return owner_.UploadProgress(); }
CTransferProgress& CTaskContext::LoaderProgress() const { return owner_.LoaderProgress(); }
bool CTaskContext::TargetInUse() const { return owner_.TargetInUse(); }
void CTaskContext::SetTargetInUse(bool in_use) const { owner_.SetTargetInUse(in_use); }
int64_t CTaskContext::ArchiveTotal() const { return owner_.ArchiveTotal(); }
void CTaskContext::SetArchiveTotal(int64_t total) const { owner_.SetArchiveTotal(total); }
int CTaskContext::StoredFileCount() const { return owner_.StoredFileCount(); }
void CTaskContext::SetStoredFileCount(int count) const { owner_.SetStoredFileCount(count); }
// The listener is fetched from the owner on each call, not kept, so a listener set while the task
// runs is the one that gets its next report.
CEngineListener* CTaskContext::Listener() const { return owner_.Listener(); }
CQuestionListener* CTaskContext::QuestionListener() const { return owner_.QuestionListener(); }
// The task's check point: parks the worker while paused and returns false once the task must stop.
bool CTaskContext::KeepGoing() const { return worker_.KeepGoing(); }
