#pragma once
// Removal of what the engine created: the tidy (task 5: the work folder's scripts and the work,
// tmp and mode test folders), the removal of a previous or partial installation (task 3:
// everything recorded, the application's files included), the removal of what one installation
// run made (task 3 with the run's marks); recorded local items go through CLocalItemRemoval,
// which the unpack uses too when the settings changed. Each item is removed under the
// settings it was created with. A failed deletion never stops a pass; it only changes the result
// and keeps the entry recorded, so the next removal tries it again. Runs on the worker's thread.
#include "engine/base/created_paths.h"
#include "log/created_items.h"
#include "state/install_settings.h"

#include <functional>
#include <vector>

class CEngineListener;
class CFTPRemoval;
class CInstaller;
class CTaskContext;
class CInstallerThread;
class created_paths;
struct created_path;

class CCleanupTask {
public:
    explicit CCleanupTask(CInstallerThread& worker);

    // Task 5. Reports error 6 when temporary items could not be deleted; true when all went.
    bool Tidy();
    // Task 3. True when everything recorded could be deleted (or there was nothing to do).
    bool RemovePrevious();
    // Task 3 after the FTP details changed: the application's FTP items recorded on another
    // account or folder than the present settings (each removed there), the temporary files and
    // folders and whatever else was made elsewhere; the package folder and the folders on the way
    // where the present settings point go only while empty. The application's items of the
    // present place stay, recorded and on the server. True when everything of the earlier details
    // could be deleted (a cancel of the pool's removal counts as success; what is left stays
    // recorded).
    bool RemoveEarlierDetails();
    // Task 3 for an installation run that goes back: the application's recorded files and
    // folders, and what the created-path lists gained after the marks (Loader folders and files,
    // temporary files of the Loader transfer). What was there before the run (the work folders
    // and helper scripts of the install location and web server pages) stays, so the run can
    // start again. Reports stage 3 or 4 and the progress. True when all of it could be deleted.
    bool RemoveRun(const created_marks& marks);

    // The created-file and created-folder lists, newest first; with all clear only temporary
    // entries. Entries that are deleted leave their list.
    bool DeleteCreatedFilesAndFolders(bool all);
    // Files that only the setup script can delete (server-to-server Loader transfer).
    bool DeleteScriptCreatedFiles();

private:
    bool RemoveApplicationItems(CEngineListener* progress);
    // The created files and folders, all of them, and the files only the setup script can delete.
    bool RemoveCreatedAndScriptFiles();
    // The entries of the created-file and created-folder lists that wanted chooses, newest first.
    bool DeleteCreatedFilesAndFolders(const std::function<bool(const created_path&)>& wanted);
    // Deletes entries of list (newest last in entries), each under its own settings.
    bool DeleteCreated(CFTPRemoval& removal, created_paths& list, const std::vector<created_path>& entries,
                       bool folders);
    void ForgetWorkFolder(const created_path& folder);

    CInstallerThread& worker_;
    CTaskContext& context_;
    install_settings settings_;
};
