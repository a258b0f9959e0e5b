#include "engine/remote/FTPRemoval.h"

#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/remote/PoolJob.h"
#include "engine/remote/PoolProgress.h"
#include "ftp/CurlClient.h"
#include "ftp/FTPThreadPool.h"
#include "ftp/ServerText.h"
#include "ftp/URLPath.h"
#include "package/section_table.h"
#include "log/install_log.h"
#include "platform/LogEscaping.h"

#include <curl/curl.h>

#include <wx/arrstr.h>

#include <algorithm>

namespace {

bool SameAccount(const install_settings& a, const install_settings& b)
{
    return a.ftp_host == b.ftp_host && a.ftp_user == b.ftp_user && a.ftp_password == b.ftp_password &&
           a.ftp_dir == b.ftp_dir && a.ftp_port == b.ftp_port;
}

}  // namespace

CFTPRemoval::CFTPRemoval(CInstallerThread& worker) : worker_(worker) {}

CFTPRemoval::~CFTPRemoval()
{
    if (entry_client_open_) entry_client_.CloseHandle();
}

bool CFTPRemoval::RemoveItems(const std::vector<created_item>& items, CEngineListener* listener)
{
    CTaskContext& context = worker_.Context();
    std::vector<FTPWorkItem> work;
    for (const created_item& item : items) {
        FTPWorkItem entry;
        entry.settings = item.settings;
        entry.SetPath(item.path);
        entry.size = static_cast<int32_t>(item.size);
        work.push_back(std::move(entry));
    }
    CPoolProgress progress(nullptr, listener);
    CPoolFailureReport failures(context.Listener());
    CFTPThreadPool pool(false, false, context.Capabilities(), nullptr, &failures, context.Log(),
                        context.Settings().package_folder_name);
    pool.SetItemListener(&progress);
    pool.SetTotals(context.Sections().archive_size, context.StoredFileCount());
    const bool finished = CPoolJob::Run(worker_, pool, [&] {
        return pool.RunItems(context.Connections(), work, CFTPThreadPool::ModeRemove);
    });
    ForgetRemoved(items, pool.RemovedPaths());
    return finished;
}

// The created-items list forgets by settings only: forget every FTP item, then record again the
// ones still on a server, oldest first, as they were. Otherwise a later upload would take a
// removed file for a completed one and skip it.
void CFTPRemoval::ForgetRemoved(const std::vector<created_item>& items, const std::vector<wxString>& removed)
{
    install_log& log = worker_.Context().Log();
    std::vector<created_item> kept = log.ItemsOf(kRemoteItem);
    const auto was_removed = [&](const created_item& item) {
        return std::find(removed.begin(), removed.end(), item.path) != removed.end() &&
               std::any_of(items.begin(), items.end(), [&](const created_item& asked) {
                   return asked.path == item.path && SameAccount(asked.settings, item.settings);
               });
    };
    kept.erase(std::remove_if(kept.begin(), kept.end(), was_removed), kept.end());
    install_settings nowhere;
    nowhere.ftp_host = wxString(wxUniChar(0)) + "no host";
    log.ForgetStaleItems(kRemoteItem, nowhere);
    for (const created_item& item : kept) {
        const size_t index = log.RecordItem(kRemoteItem, item.file, item.path, item.settings, item.size);
        if (item.done) log.MarkDone(index);
    }
}

bool CFTPRemoval::RemoveEntry(const created_path& entry, bool folder, int* reply)
{
    // The kept handle's connection cache serves the next entry on the same account without a new
    // login; an entry on another account gets its own connection from it.
    if (!entry_client_open_) entry_client_open_ = entry_client_.OpenHandle();
    const bool kept = entry_client_open_;
    const wxString base = entry.settings.FtpLoginDirUrl();
    const int result = folder ? entry_client_.FTPRmDir(base, entry.path, kept)
                              : entry_client_.FTPDelete(base, entry.path, kept);
    *reply = entry_client_.GetResponseCode();
    if (result == CURLE_OK) return true;
    // Asked on the kept connection: a fresh one per entry costs a whole login (over SFTP, the SSH
    // handshake), and a connection that is lost only makes the answer "not gone".
    CCurlClient probe;
    if (!IsGone(kept ? entry_client_ : probe, base, entry.path, 0, kept)) return false;
    worker_.Context().Log().Write("Already gone : " + EscapeForLog(entry.path) + "\n");
    return true;
}

bool CFTPRemoval::RemoveTree(const install_settings& account, const wxString& path, bool* existed)
{
    *existed = false;
    if (path.empty()) return true;
    CCurlClient client;
    client.OpenHandle();
    const bool gone = RemoveTreeOn(client, account.FtpLoginDirUrl(), path, 0, existed);
    client.CloseHandle();
    return gone;
}

// What will not go as a file is taken for a folder and emptied first; the depth is bounded, as a
// server may show a folder inside itself.
bool CFTPRemoval::RemoveTreeOn(CCurlClient& client, const wxString& base, const wxString& path, int depth,
                               bool* existed)
{
    std::string listing;
    const int listed = client.GetNameList(base + URLPath(path) + "/", listing, true);
    if (listed != CURLE_OK) return IsGone(client, base, path, 0, true);
    *existed = true;
    for (const wxString& line : wxSplit(ServerText(listing), '\n')) {
        wxString name = line;
        name.Trim().Trim(false);
        while (name.EndsWith("/")) name.RemoveLast();
        name = name.AfterLast('/');
        if (name.empty() || name == "." || name == "..") continue;
        const wxString child = path + "/" + name;
        if (client.FTPDelete(base, child, true) != CURLE_OK && depth < 8)
            RemoveTreeOn(client, base, child, depth + 1, existed);
    }
    if (client.FTPRmDir(base, path, true) == CURLE_OK) return true;
    return IsGone(client, base, path, 0, true);
}

// Gone when the listing of its folder lacks it, or when that folder is gone itself; never taken
// for gone when a listing cannot be had (a lost connection proves nothing).
bool CFTPRemoval::IsGone(CCurlClient& client, const wxString& base, wxString path, int depth, bool keep)
{
    while (path.EndsWith("/")) path.RemoveLast();
    if (path.empty() || depth > 32) return false;
    const wxString parent = path.Contains("/") ? path.BeforeLast('/') : wxString();
    const wxString name = path.AfterLast('/');
    std::string listing;
    const int result = client.GetNameList(base + (parent.empty() ? wxString() : URLPath(parent) + "/"), listing, keep);
    if (result == CURLE_REMOTE_ACCESS_DENIED) return IsGone(client, base, parent, depth + 1, keep);
    if (result != CURLE_OK) return false;
    for (const wxString& line : wxSplit(ServerText(listing), '\n')) {
        wxString listed = line;
        listed.Trim().Trim(false);
        while (listed.EndsWith("/")) listed.RemoveLast();
        if (listed.AfterLast('/') == name) return false;
    }
    return true;
}
