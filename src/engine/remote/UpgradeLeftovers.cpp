/*
 * Finds, keeps and removes the work folders of earlier runs that an unfinished remote upgrade may
 * still need. An upgrade counts as unfinished while LoadUpgrade can read the request saved in the
 * upgrade folder that the work-folder record names. Its old files are marked by a backup folder
 * inside a work folder, whose name is the last part of UpgradeBackupFolder. KeepUpgradeLeftovers
 * and FindUpgradeLeftovers each open their own curl handle and close it before returning; tree
 * removals go through CFTPRemoval.
 */
#include "engine/remote/UpgradeLeftovers.h"

#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/UpgradeRequestFile.h"
#include "engine/local/WorkFolderRecord.h"
#include "engine/remote/FTPRemoval.h"
#include "engine/remote/FtpFolderListing.h"
#include "engine/remote/RemoteUpgrade.h"
#include "log/install_log.h"
#include "platform/LogEscaping.h"

#include <curl/curl.h>

namespace {

// The name of the backup folder inside a work folder.
wxString BackupName(const install_settings& settings)
{
    // Only the last path component is wanted, because it is looked up inside other work folders.
    return UpgradeBackupFolder(settings).AfterLast('/');
}

}  // namespace

bool UpgradeUnfinished(const package_description& description, const install_settings& settings)
{
    saved_upgrade saved;
    // The loaded request itself is discarded; only whether it loads matters.
    return LoadUpgrade(CWorkFolderRecord(description, settings).UpgradeFolder(), saved);
}

bool KeepUpgradeLeftovers(CInstallerThread& worker, const install_settings& settings, const wxString& stale)
{
    // Without an unfinished upgrade the server is not touched at all.
    if (!UpgradeUnfinished(worker.Context().Description(), settings)) return false;
    CCurlClient client;
    client.OpenHandle();
    std::map<wxString, ftp_listed> entries;
    wxString error;
    const wxString base = settings.FtpLoginDirUrl();
    const bool listed = ListFtpFolder(client, base, stale, &entries, &error);
    const wxString backups = BackupName(settings);
    // A listing failure, or an entry of that name that is a file, counts as no leftovers.
    const bool holds = listed && entries.count(backups) != 0 && entries.at(backups).kind == ftp_listed::Kind::Folder;
    if (holds) {
        for (const auto& [name, entry] : entries) {
            // Everything except the backup folder goes: folders as trees, files one by one. The
            // outcome of each removal does not change the result.
            if (name == backups) continue;
            const wxString path = stale + "/" + name;
            bool existed = false;
            if (entry.kind == ftp_listed::Kind::Folder) CFTPRemoval(worker).RemoveTree(settings, path, &existed);
            else client.FTPDelete(base, path, true);
        }
        worker.Context().Log().Write("Kept the old files of an unfinished upgrade in " + EscapeForLog(stale) + "\n");
    }
    client.CloseHandle();
    return holds;
}

wxString FindUpgradeLeftovers(CInstallerThread& worker, const install_settings& settings, wxString* work_folder)
{
    CCurlClient client;
    client.OpenHandle();
    wxString found;
    // This run's own folder is skipped. The first folder whose backup folder can be listed wins,
    // and *work_folder is left untouched when none is found.
    for (const wxString& folder : CWorkFolderRecord(worker.Context().Description(), settings).Folders()) {
        if (folder == settings.work_dir) continue;
        std::map<wxString, ftp_listed> entries;
        wxString error;
        const wxString backups = folder + "/" + BackupName(settings);
        if (ListFtpFolder(client, settings.FtpLoginDirUrl(), backups, &entries, &error)) {
            found = backups;
            *work_folder = folder;
            break;
        }
    }
    client.CloseHandle();
    return found;
}

void RemoveUpgradeLeftovers(CInstallerThread& worker, const install_settings& settings, const wxString& work_folder)
{
    bool existed = false;
    // The record forgets the folder only once its tree is gone, so a folder that could not be
    // removed stays recorded and can still be found.
    if (CFTPRemoval(worker).RemoveTree(settings, work_folder, &existed))
        CWorkFolderRecord(worker.Context().Description(), settings).Remove(work_folder);
}
