/*
 * Ties one installation target to its list of work folders in install_records. The constructor
 * copies the target's settings into engine_settings and opens the record. Each operation reads the
 * list afresh through RecordKey, changes it, and writes it back whole.
 */
#include "engine/local/WorkFolderRecord.h"

#include "engine/base/created_paths.h"
#include "package/package_description.h"
#include "state/RecordKey.h"

#include <algorithm>

CWorkFolderRecord::CWorkFolderRecord(const package_description& description, const install_settings& settings)
{
    // These are the only settings engine_ takes; every other field keeps its default.
    engine_.remote = settings.remote;
    engine_.http_enabled = settings.http_enabled;
    engine_.package_folder_name = settings.package_folder_name;
    engine_.ftp_host = settings.ftp_host;
    engine_.ftp_user = settings.ftp_user;
    engine_.ftp_dir = settings.ftp_dir;
    engine_.ftp_port = settings.ftp_port;
    engine_.http_url = settings.http_url;
    engine_.local_dir = settings.local_dir;
    engine_.work_dir_name = settings.work_dir_name;
    records_.Open(engine_, description);
}

std::vector<wxString> CWorkFolderRecord::Folders() const
{
    return records_.ReadWorkFolders(RecordKey(engine_));
}

wxString CWorkFolderRecord::UpgradeFolder() const
{
    return records_.UpgradeFolder(RecordKey(engine_));
}

void CWorkFolderRecord::Add(const wxString& path, bool passive_mode)
{
    // Empty paths and paths already recorded are ignored, so a repeated Add writes nothing.
    if (path.empty()) return;
    std::vector<wxString> folders = Folders();
    if (std::find(folders.begin(), folders.end(), path) != folders.end()) return;
    folders.push_back(path);
    records_.WriteWorkFolders(folders, passive_mode);
}

void CWorkFolderRecord::Remove(const wxString& path)
{
    std::vector<wxString> folders = Folders();
    const auto end = std::remove(folders.begin(), folders.end(), path);
    // Nothing is written when path was not recorded.
    if (end == folders.end()) return;
    folders.erase(end, folders.end());
    records_.WriteWorkFolders(folders, true);
}

void CWorkFolderRecord::ReplaceStale(const wxString& current, const created_paths& made, bool passive_mode,
                                     const std::function<bool(const wxString&)>& remove)
{
    for (const wxString& path : Folders()) {
        // Made by this run (the server test runs again after a change): not stale.
        if (path == current && made.Contains(path)) continue;
        if (remove(path)) Remove(path);
    }
    // Add skips current when it is still recorded from the loop above.
    Add(current, passive_mode);
}
