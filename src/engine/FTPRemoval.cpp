/*
 * Removes files from FTP servers for the engine and keeps the created-items list in step with what
 * is still there. RemoveItems turns each created item into a pool work item and runs the pool in
 * remove mode on the worker. ForgetRemoved then rewrites the install log's remote items so that
 * only files still on a server stay recorded. RemoveEntry is the single delete or folder removal
 * of one path over a fresh client, and it hands back the server's reply code.
 */
#include "engine/FTPRemoval.h"

#include "engine/CInstaller.h"
#include "engine/CInstallerThread.h"
#include "engine/PoolJob.h"
#include "engine/PoolProgress.h"
#include "ftp/CurlClient.h"
#include "ftp/FTPThreadPool.h"
#include "package/section_table.h"

#include <curl/curl.h>

#include <algorithm>

namespace {

// Two settings name the same account only when host, user, password, folder and port all match; no
// other field of the settings is compared.
bool SameAccount(const install_settings& a, const install_settings& b)
{
    return a.ftp_host == b.ftp_host && a.ftp_user == b.ftp_user && a.ftp_password == b.ftp_password &&
           a.ftp_dir == b.ftp_dir && a.ftp_port == b.ftp_port;
}

}  // namespace

CFTPRemoval::CFTPRemoval(CInstallerThread& worker) : worker_(worker) {}

bool CFTPRemoval::RemoveItems(const std::vector<created_item>& items, CEngineListener* listener)
{
    CInstaller& owner = worker_.Owner();
    std::vector<FTPWorkItem> work;
    for (const created_item& item : items) {
        FTPWorkItem entry;
        entry.settings = item.settings;
        entry.path = item.path;
        // The recorded size is narrowed to 32 bits for the pool's work item.
        entry.size = static_cast<int32_t>(item.size);
        work.push_back(std::move(entry));
    }
    // Per-item progress goes to the listener passed in, which may be null; failures always go to
    // the installer's own listener.
    CPoolProgress progress(nullptr, listener);
    CPoolFailureReport failures(owner.Listener());
    CFTPThreadPool pool(false, false, owner.Capabilities(), nullptr, &failures, owner.Log(),
                        owner.TakeSettings().package_folder_name);
    pool.SetItemListener(&progress);
    pool.SetTotals(owner.Sections().archive_size, owner.StoredFileCount());
    const bool finished = CPoolJob::Run(worker_, pool, [&] {
        return pool.RunItems(owner.Connections(), work, CFTPThreadPool::ModeRemove);
    });
    // This runs whether or not the pool finished, so files removed before a stop are forgotten
    // too.
    ForgetRemoved(items, pool.RemovedPaths());
    return finished;
}

// The created-items list forgets by settings only: forget every FTP item, then record again the
// ones still on a server, oldest first, as they were. Otherwise a later upload would take a
// removed file for a completed one and skip it.
void CFTPRemoval::ForgetRemoved(const std::vector<created_item>& items, const std::vector<wxString>& removed)
{
    install_log& log = worker_.Owner().Log();
    std::vector<created_item> kept = log.ItemsOf(kRemoteItem);
    // An item counts as removed only when the pool reports its path and it was also asked for
    // under the same account, so the same path on another account stays. Example: with A on
    // account 1 and B on account 2 recorded, removing A gives removed {A's path}, so kept is {B}.
    const auto was_removed = [&](const created_item& item) {
        return std::find(removed.begin(), removed.end(), item.path) != removed.end() &&
               std::any_of(items.begin(), items.end(), [&](const created_item& asked) {
                   return asked.path == item.path && SameAccount(asked.settings, item.settings);
               });
    };
    kept.erase(std::remove_if(kept.begin(), kept.end(), was_removed), kept.end());
    // Its host starts with a NUL character, so no recorded item shares these settings and every
    // remote item counts as stale.
    install_settings nowhere;
    nowhere.ftp_host = wxString(wxUniChar(0)) + "no host";
    log.ForgetStaleItems(kRemoteItem, nowhere);
    for (const created_item& item : kept) {
        // Items are recorded again in their old order with their old file, settings and size, and
        // a done mark is restored only on items that had one.
        const size_t index = log.RecordItem(kRemoteItem, item.file, item.path, item.settings, item.size);
        if (item.done) log.MarkDone(index);
    }
}

bool CFTPRemoval::RemoveEntry(const created_path& entry, bool folder, int* reply)
{
    CCurlClient client;
    const wxString base = entry.settings.FtpLoginDirUrl();
    // folder picks removal of a directory; otherwise the file is deleted.
    const int result = folder ? client.FTPRmDir(base, entry.path, false) : client.FTPDelete(base, entry.path, false);
    *reply = client.GetResponseCode();
    return result == CURLE_OK;
}
