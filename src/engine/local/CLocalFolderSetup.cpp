/*
 * Prepares a local installation's folders and helper scripts. Run calls MakeFolders, which clears
 * work folders earlier runs left and then makes the package, work and tmp folders in that order,
 * and then writes the ping and the untar script into the work folder; the first failure of making
 * or writing reports through Fail and stops the rest. Every path goes through folder_, confined to
 * the local folder, and only what is newly made enters the context's created lists with settings_,
 * so it is later removed from the same base.
 */
#include "engine/local/CLocalFolderSetup.h"

#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/CTestListener.h"
#include "engine/local/WorkFolderRecord.h"
#include "package/package_description.h"
#include "platform/PathChecks.h"
#include "translation/Translate.h"
#include "engine/base/created_paths.h"
#include "engine/base/progress_flags.h"
#include "log/install_log.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <cerrno>

// settings_ is a copy taken now, so later changes to the context's settings do not reach this
// task; folder_ starts at base_.
CLocalFolderSetup::CLocalFolderSetup(CInstallerThread& worker)
    : worker_(worker),
      context_(worker.Context()),
      listener_(worker.TestListener()),
      settings_(worker.Context().Settings()),
      base_(localdisk::FolderWithSlash(settings_.local_dir)),
      folder_(base_)
{
}

void CLocalFolderSetup::Run()
{
    if (!MakeFolders()) return;
    const package_description& description = context_.Description();
    // The ping script's failure text is shown untranslated, as the package's own pages expect.
    if (!WriteScript(description.ping_script(),
                     "The following error occurred while trying to write a file \nto the installation directory:\n",
                     wxString()))
        return;
    if (!WriteScript(description.untar_script(),
                     Translate("The following error occurred while trying to write a file to the installation "
                               "folder:\n"),
                     "Untar upload error:\n"))
        return;
    if (listener_ != nullptr) {
        listener_->OnTestsPassed();
        listener_->OnTestResult(false);
    }
}

// Work folders that earlier runs of this installation left go first; this run's is recorded
// before it is made (see CWorkFolderRecord).
void CLocalFolderSetup::RemoveStaleWorkFolders()
{
    CWorkFolderRecord(context_.Description(), settings_)
        .ReplaceStale(settings_.work_dir, context_.CreatedFolders(), true, [&](const wxString& path) {
            const wxString full = base_ + path;
            // Reached through a link, the removal would empty a folder outside the local folder
            // (inside, the removal itself does not follow links).
            platform::TreeFailure failure;
            if (!folder_.IsFolder(path, &failure)) {
                // A work folder already gone, or one whose path runs through a non-folder, counts
                // as removed; a link on the way does not.
                if (failure.link.empty() &&
                    (failure.error_number == ENOENT || failure.error_number == ENOTDIR))
                    return true;
                context_.Log().Write("Unable to remove the work folder an unfinished run left: " + path +
                                     "\n" + localdisk::FailureText(failure) + "\n");
                return false;
            }
            // Rmdir's own messages are silenced; the log line below stands for them.
            wxLogNull quiet;
            if (wxFileName::Rmdir(full, wxPATH_RMDIR_RECURSIVE)) return true;
            context_.Log().Write("Unable to remove the work folder an unfinished run left: " + path + "\n");
            return false;
        });
}

bool CLocalFolderSetup::MakeFolders()
{
    // The setup goes on to make this run's folders whatever the stale removal managed.
    RemoveStaleWorkFolders();
    const wxString temp_failure =
        Translate("The following error occurred while trying to create a temporary directory:\n");
    // Without a package folder name the files go into the local folder itself; the package folder
    // is listed as not temporary, so the tidy keeps it.
    if (!settings_.package_folder_name.empty() &&
        !MakeFolder(settings_.package_folder_name, false,
                    Translate("The following error occurred while trying to create the package folder:\n")))
        return false;
    if (!MakeFolder(settings_.work_dir, true, temp_failure)) return false;
    // tmp lies inside the work folder, so the order of these two calls matters.
    if (!MakeFolder(settings_.work_dir + "/tmp", true, temp_failure)) return false;
    context_.Progress().work_folders_created = true;
    return true;
}

bool CLocalFolderSetup::MakeFolder(const wxString& relative, bool temporary, const wxString& failure_text)
{
    platform::TreeFailure failure;
    switch (folder_.MakeFolder(relative, &failure)) {
        case platform::ConfinedFolder::Made::Created:
            context_.CreatedFolders().Add(settings_, relative, temporary);
            return true;
        // An existing folder is not listed: only what this run created is removed later.
        case platform::ConfinedFolder::Made::Exists:
            return true;
        case platform::ConfinedFolder::Made::Failed:
            break;
    }
    Fail(failure_text + localdisk::FailureText(failure));
    return false;
}

bool CLocalFolderSetup::WriteScript(const package_script& script, const wxString& failure_text,
                                    const wxString& log_text)
{
    // A package without this script has nothing to place.
    if (script.name.empty() && script.content.empty()) return true;
    // The script's name comes from the package: it must stay a file of the work folder.
    wxString error = Translate("The package names a helper script that is not a plain file name.");
    // Used only once IsPlainName accepts the name, so a name it rejects never reaches the disk.
    const wxString relative = settings_.work_dir + "/" + script.name;
    if (platform::IsPlainName(script.name)) {
        platform::TreeFailure failure;
        if (folder_.WriteFile(relative, script.content, &failure)) {
            // Scripts are listed as temporary, for the tidy of the work folder.
            context_.CreatedFiles().Add(settings_, relative, true);
            return true;
        }
        // The write's own failure text replaces the plain-name message.
        error = localdisk::FailureText(failure);
    }
    if (!log_text.empty()) context_.Log().Write(log_text + error + "\n");
    Fail(failure_text + error);
    return false;
}

void CLocalFolderSetup::Fail(const wxString& text)
{
    // Without a listener, a failure reaches only the log lines some callers write.
    if (listener_ != nullptr) listener_->OnTestFailed(0, 0, text);
}
