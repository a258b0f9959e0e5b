#include "engine/run/CCleanupTask.h"

#include "engine/base/CEngineListener.h"
#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/EngineCodes.h"
#include "engine/remote/FTPRemoval.h"
#include "engine/web/DeleteScriptFiles.h"
#include "engine/local/LocalDisk.h"
#include "engine/local/LocalItemRemoval.h"
#include "engine/local/WorkFolderRecord.h"
#include "engine/base/created_paths.h"
#include "translation/Translate.h"
#include "engine/base/progress_flags.h"
#include "log/install_log.h"
#include "platform/LogEscaping.h"

#include <wx/filename.h>

CCleanupTask::CCleanupTask(CInstallerThread& worker)
    : worker_(worker), context_(worker.Context()), settings_(worker.Context().Settings())
{
}

bool CCleanupTask::Tidy()
{
    context_.Log().Write("Starting tidy\n");
    DeleteScriptCreatedFiles();
    if (DeleteCreatedFilesAndFolders(false)) {
        context_.Progress().work_folders_created = false;
        return true;
    }
    context_.Log().Write("Can't delete temp files.\n");
    // What is still recorded is what is still there: name it, so the user knows what to delete.
    wxString left;
    for (const created_paths* list : {&context_.CreatedFiles(), &context_.CreatedFolders()})
        for (const created_path& entry : list->Entries())
            if (entry.temporary) left += entry.path + "\n";
    const wxString text =
        wxString::Format(Translate("It was not possible to delete some temporary files or folders\nin the "
                                   "server's working folder '%s'.\n\n"),
                         settings_.work_dir) +
        left + (left.empty() ? "" : "\n") + Translate("You may need to delete these items manually.\n");
    if (CEngineListener* listener = context_.Listener()) listener->ReportError(ERROR_TIDY, text, false, false, kNoExtra);
    return false;
}

bool CCleanupTask::RemovePrevious()
{
    if (settings_.work_dir.empty()) return true;
    CEngineListener* progress = worker_.RemovalProgress();
    if (progress == nullptr) return RemoveCreatedAndScriptFiles();
    if (settings_.remote) {
        // A cancel of the pool's removal ends the task as successful; what is left stays recorded.
        if (!RemoveApplicationItems(progress)) return true;
        return RemoveCreatedAndScriptFiles();
    }
    const bool items = RemoveApplicationItems(progress);
    return RemoveCreatedAndScriptFiles() && items;
}

bool CCleanupTask::RemoveEarlierDetails()
{
    if (settings_.work_dir.empty()) return true;
    std::vector<created_item> earlier;
    for (const created_item& item : context_.Log().ItemsOf(kRemoteItem))
        if (!SameBase(item.settings, settings_)) earlier.push_back(item);
    CEngineListener* progress = worker_.RemovalProgress();
    if (!earlier.empty()) {
        context_.Log().Write("Removing the files that earlier FTP details left\n");
        if (progress != nullptr) progress->ReportStage(STAGE_REMOVE_FTP);
        if (!CFTPRemoval(worker_).RemoveItems(earlier, progress)) return true;
    }
    // The work folders go (the next test makes a new one), with whatever was made elsewhere; then
    // the package folder and the folders on the way to it where the details still point, which
    // go only while empty: holding the installation that goes on, they stay recorded, and that
    // is no failure.
    const bool scripts = DeleteScriptCreatedFiles();
    const bool earlier_made = DeleteCreatedFilesAndFolders([this](const created_path& entry) {
        return entry.temporary || !SameBase(entry.settings, settings_);
    });
    DeleteCreatedFilesAndFolders(
        [this](const created_path& entry) { return !entry.temporary && SameBase(entry.settings, settings_); });
    return earlier_made && scripts;
}

bool CCleanupTask::RemoveCreatedAndScriptFiles()
{
    const bool scripts = DeleteScriptCreatedFiles();
    return DeleteCreatedFilesAndFolders(true) && scripts;
}

bool CCleanupTask::RemoveRun(const created_marks& marks)
{
    context_.Log().Write("Removing what this installation run made\n");
    const bool items = RemoveApplicationItems(worker_.RemovalProgress());
    if (!worker_.KeepGoing()) return false;  // cancelled: what is left stays recorded
    const bool scripts = DeleteScriptFiles(settings_, context_.ScriptCreated().EntriesSince(marks.script_files));
    CFTPRemoval removal(worker_);
    const bool files =
        DeleteCreated(removal, context_.CreatedFiles(), context_.CreatedFiles().EntriesSince(marks.files), false);
    const bool folders = DeleteCreated(removal, context_.CreatedFolders(),
                                       context_.CreatedFolders().EntriesSince(marks.folders), true);
    return items && scripts && files && folders;
}

// The application's files and folders as the created-items list records them: over FTP with the
// pool (false when cancelled), or on the local disk (false when any could not be deleted).
bool CCleanupTask::RemoveApplicationItems(CEngineListener* progress)
{
    if (settings_.remote) {
        if (progress != nullptr) progress->ReportStage(STAGE_REMOVE_FTP);
        return CFTPRemoval(worker_).RemoveItems(context_.Log().ItemsOf(kRemoteItem), progress);
    }
    if (progress != nullptr) progress->ReportStage(STAGE_REMOVE_LOCAL);
    return CLocalItemRemoval(worker_).Delete(context_.Log().ItemsOf(kLocalItem), progress);
}

bool CCleanupTask::DeleteCreatedFilesAndFolders(bool all)
{
    return DeleteCreatedFilesAndFolders([all](const created_path& entry) { return all || entry.temporary; });
}

bool CCleanupTask::DeleteCreatedFilesAndFolders(const std::function<bool(const created_path&)>& wanted)
{
    context_.Log().Write("Deleting FTP Created Files\n");
    CFTPRemoval removal(worker_);  // one connection for every entry
    const auto chosen = [&wanted](const created_paths& list) {
        std::vector<created_path> entries;
        for (const created_path& entry : list.Entries())
            if (wanted(entry)) entries.push_back(entry);
        return entries;
    };
    const bool files = DeleteCreated(removal, context_.CreatedFiles(), chosen(context_.CreatedFiles()), false);
    const bool folders = DeleteCreated(removal, context_.CreatedFolders(), chosen(context_.CreatedFolders()), true);
    return files && folders;
}

bool CCleanupTask::DeleteCreated(CFTPRemoval& removal, created_paths& list, const std::vector<created_path>& entries,
                                 bool folders)
{
    bool ok = true;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        context_.Log().Write("Deleting : " + EscapeForLog(it->path) + "\n");
        if (it->settings.remote) {
            int reply = 0;
            if (removal.RemoveEntry(*it, folders, &reply)) {
                list.Remove(*it);
                if (folders) ForgetWorkFolder(*it);
            } else if (it->only_if_empty) {
                // Something that this run did not make is in it now: it stays, as it should.
                context_.Log().Write("Kept (not empty) : " + EscapeForLog(it->path) + "\n");
                list.Remove(*it);
            } else {
                context_.Log().Write(wxString::Format("Error deleting %s, FTP response %i\n", EscapeForLog(it->path), reply));
                ok = false;
            }
            continue;
        }
        if (RemoveLocalItem(localdisk::FolderWithSlash(it->settings.local_dir) + it->path, folders)) {
            list.Remove(*it);
            if (folders) ForgetWorkFolder(*it);
        } else {
            ok = false;
        }
    }
    return ok;
}

// The installation record keeps a work folder until it is gone (see CWorkFolderRecord).
void CCleanupTask::ForgetWorkFolder(const created_path& folder)
{
    if (folder.temporary && !folder.path.empty() && folder.path == folder.settings.work_dir)
        CWorkFolderRecord(context_.Description(), folder.settings).Remove(folder.path);
}

bool CCleanupTask::DeleteScriptCreatedFiles()
{
    return DeleteScriptFiles(settings_, context_.ScriptCreated().Entries());
}
