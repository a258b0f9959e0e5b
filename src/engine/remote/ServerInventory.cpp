/*
 * Builds the inventory of the files under the package folder on the FTP account, by path below
 * that folder. Read first asks the unpack helper, when a web host is set, for each file's size and
 * SHA-256. Otherwise it walks the folder tree with FTP listings, which give sizes but no digests.
 * Both routes record links in links_ and refuse names that InventoryPathAllowed rejects. Confirm
 * later lists again the folders that hold chosen paths and makes the inventory agree with those
 * listings, keeping them in listings_.
 */
#include "engine/remote/ServerInventory.h"

#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/remote/FtpFolderListing.h"
#include "engine/remote/FtpParallel.h"
#include "engine/remote/UnpackHelperSession.h"
#include "log/install_log.h"
#include "platform/LogEscaping.h"

#include <wx/tokenzr.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>

namespace {

// The folder walk over FTP: deeper trees or more folders than this are not the installation's.
constexpr int kMostFolderLevels = 64;
constexpr size_t kMostFolders = 100000;

constexpr size_t kSha256Digits = 64;

// Only lowercase digits count; callers check the length first, so an empty text is never taken as
// a digest.
bool IsHexDigits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

// Accepts only relative paths of plain segments. "a//b" and "a/" fail because empty tokens are
// kept. A first segment equal to the work folder's name fails ("work/x" with work_name "work"),
// while "a/work" passes.
bool InventoryPathAllowed(const wxString& path, const wxString& work_name)
{
    if (path.empty() || path[0] == '/' || (path.length() > 1 && path[1] == ':')) return false;
    for (const wxUniChar c : path)
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
    wxStringTokenizer parts(path, "/", wxTOKEN_RET_EMPTY_ALL);
    bool first = true;
    while (parts.HasMoreTokens()) {
        const wxString part = parts.GetNextToken();
        if (part.empty() || part == "." || part == "..") return false;
        if (first && !work_name.empty() && part == work_name) return false;
        first = false;
    }
    return true;
}

bool ParseHelperInventory(const std::string& text, const wxString& work_name, file_inventory* present, int* refused)
{
    return ForEachHelperLine(text, [&](const helper_line& line) {
        // A field that is not 64 lowercase hex digits makes the callback return false. A bad path
        // only counts as refused and the parse goes on.
        if (line.field.size() != kSha256Digits || !IsHexDigits(line.field)) return false;
        const wxString path = wxString::FromUTF8(line.path.c_str());
        if (path.empty() || !InventoryPathAllowed(path, work_name)) {
            ++*refused;
            return true;
        }
        (*present)[path] = inventory_entry{static_cast<std::uint64_t>(line.size), line.field};
        return true;
    });
}

CServerInventory::CServerInventory(CInstallerThread& worker, const install_settings& settings)
    : worker_(worker), context_(worker.Context()), settings_(settings)
{
}

// With package folder "pkg", "a/b" gives "pkg/a/b" and "" gives "pkg". With no package folder
// name, the path stays as it is.
wxString CServerInventory::FolderPath(const wxString& below) const
{
    const wxString& top = settings_.package_folder_name;
    if (below.empty()) return top;
    return top.empty() ? below : top + "/" + below;
}

bool CServerInventory::Read(file_inventory* present)
{
    present->clear();
    links_.clear();
    from_ = Source::None;
    if (!settings_.WebHost().empty() && ReadFromHelper(present)) {
        from_ = Source::Helper;
        return true;
    }
    // Cleared again because a helper read that failed part way may have left entries behind.
    present->clear();
    if (!worker_.KeepGoing()) return false;
    if (!ReadFromListings(present)) return false;
    from_ = Source::FtpListing;
    return true;
}

bool CServerInventory::ReadFromHelper(file_inventory* present)
{
    install_log& log = context_.Log();
    // No archive: the helper may write nothing, its list of entries stays empty.
    CUnpackHelperSession helper(worker_, settings_);
    wxString reason;
    bool read = false;
    int refused = 0;
    // No archive is sent, so the helper is placed only to answer the paged "inventory" question.
    // The read counts only when AskPaged returns more than zero.
    if (helper.Place("tgz", std::string(), &reason)) {
        read = helper.AskPaged(
                   "inventory",
                   [&](const std::string& lines) {
                       return ParseHelperInventory(lines, settings_.work_dir_name, present, &refused);
                   },
                   &reason) > 0;
    }
    if (refused > 0) log.Write(wxString::Format("Server inventory: %d names refused\n", refused));
    // The helper is retired whether or not the read succeeded. Files it could not remove are only
    // logged.
    const int left = helper.Retire();
    if (left > 0)
        log.Write(wxString::Format("Server inventory: %d of the unpack helper's files could not be removed over FTP; "
                                   "the tidy tries again\n",
                                   left));
    if (read)
        log.Write(wxString::Format("Server inventory: %d files with SHA-256 from the unpack helper\n",
                                   static_cast<int>(present->size())));
    else if (worker_.KeepGoing())
        log.Write("Server inventory: the unpack helper gave none (" + reason + "); sizes from FTP listings\n");
    return read;
}

// The package folder's tree: each connection lists the next folder as soon as it is free, and
// the subfolders it finds join the queue.
bool CServerInventory::ReadFromListings(file_inventory* present)
{
    install_log& log = context_.Log();
    CFtpParallel connections(worker_, context_.Connections());
    const wxString base = settings_.FtpLoginDirUrl();
    // Each listing runs outside the lock, so connections list in parallel. Only the shared queue,
    // the notes, the result and links_ are touched under it.
    std::mutex mutex;  // guards everything below until the walk ends
    std::vector<std::pair<wxString, int>> folders{{wxString(), 0}};
    std::vector<wxString> notes;
    bool failed = false;
    // The callback returns how many folders this listing appended to the queue, or 0 once any
    // listing has failed.
    const bool walked = connections.RunGrowing(1, [&](CCurlClient& client, size_t i) -> size_t {
        wxString folder;
        int depth = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // After one failure, the folders still queued are not listed.
            if (failed) return 0;
            std::tie(folder, depth) = folders[i];
        }
        std::map<wxString, ftp_listed> entries;
        wxString error;
        const bool listed = ListFtpFolder(client, base, FolderPath(folder), &entries, &error);
        std::lock_guard<std::mutex> lock(mutex);
        if (!listed) {
            notes.push_back("FTP listing failed for " + EscapeForLog(FolderPath(folder)) + ": " + error + "\n");
            failed = true;
            return 0;
        }
        const size_t before = folders.size();
        for (const auto& [name, entry] : entries) {
            const wxString path = folder.empty() ? name : folder + "/" + name;
            if (!InventoryPathAllowed(path, settings_.work_dir_name)) {
                // The work folder at the top level is skipped without a note, since it is expected
                // there.
                if (!(folder.empty() && name == settings_.work_dir_name))
                    notes.push_back("Server inventory: name refused: " + EscapeForLog(path) + "\n");
                continue;
            }
            switch (entry.kind) {
                case ftp_listed::Kind::Link:
                    links_.insert(path);
                    break;
                case ftp_listed::Kind::Folder:
                    // The root is depth 0. A subfolder found at depth 63 would be depth 64, so it
                    // is passed over without failing the read.
                    if (depth + 1 >= kMostFolderLevels) break;
                    // Reaching 100000 queued folders fails the whole read instead of giving a
                    // partial inventory.
                    if (folders.size() >= kMostFolders) failed = true;
                    else folders.emplace_back(path, depth + 1);
                    break;
                case ftp_listed::Kind::File:
                    (*present)[path] = inventory_entry{static_cast<std::uint64_t>(entry.size), std::string()};
                    break;
            }
        }
        return failed ? 0 : folders.size() - before;
    });
    // Notes are written after the walk, from this thread alone, so log writes do not interleave.
    for (const wxString& note : notes) log.Write(note);
    if (!walked || failed) return false;
    log.Write(wxString::Format("Server inventory: %d files with sizes from FTP listings\n",
                               static_cast<int>(present->size())));
    return true;
}

int CServerInventory::Confirm(const std::vector<wxString>& paths, file_inventory* present)
{
    install_log& log = context_.Log();
    std::map<wxString, std::vector<wxString>> by_folder;
    // Paths are grouped by parent folder, "" for the top level, so each folder is listed once.
    // Index i of listings matches folders[i].
    for (const wxString& path : paths) by_folder[path.Contains("/") ? path.BeforeLast('/') : wxString()].push_back(path);
    std::vector<wxString> folders;
    for (const auto& [folder, members] : by_folder) folders.push_back(folder);
    std::vector<wxString> on_server;
    for (const wxString& folder : folders) on_server.push_back(FolderPath(folder));
    CFtpParallel parallel(worker_, context_.Connections());
    bool ran = false;
    std::vector<ftp_folder_listing> listings = ListFtpFolders(parallel, settings_.FtpLoginDirUrl(), on_server, &ran);
    listings_.clear();
    int disagreed = 0;
    for (size_t i = 0; i < folders.size() && worker_.KeepGoing(); ++i) {
        // A folder that cannot be listed may not exist: its files are not there.
        for (const wxString& path : by_folder[folders[i]]) {
            const auto known = present->find(path);
            const std::map<wxString, ftp_listed>& entries = listings[i].entries;
            const auto found = entries.find(path.AfterLast('/'));
            // A link is recorded even for a path the inventory does not hold.
            if (found != entries.end() && found->second.kind == ftp_listed::Kind::Link) links_.insert(path);
            const bool file_listed = found != entries.end() && found->second.kind == ftp_listed::Kind::File;
            // Only paths already in the inventory are checked against the listing.
            if (known == present->end()) continue;
            if (!file_listed) {
                log.Write("Server inventory: not a file in the FTP listing: " + EscapeForLog(path) + "\n");
                present->erase(known);
                ++disagreed;
            } else if (static_cast<long long>(known->second.size) != found->second.size) {
                log.Write("Server inventory: the FTP listing gives another size: " + EscapeForLog(path) + "\n");
                known->second = inventory_entry{static_cast<std::uint64_t>(found->second.size), std::string()};
                ++disagreed;
            }
        }
        // Only folders that were listed are kept, keyed below the package folder. A folder missing
        // from listings_ was not listed.
        if (listings[i].listed) listings_[folders[i]] = std::move(listings[i].entries);
    }
    // The count of paths removed or resized. When the worker stops early, the folders left are not
    // checked.
    return disagreed;
}
