/*
 * Applies an upgrade plan to a package installed on an FTP server, and can roll it back or finish
 * it. Apply checks the plan's paths and reads the package's work items. It lists the folders on
 * the way to each target, learns the earlier backups and moves the files to be replaced or removed
 * into the backup folder. It then uploads through the helper's archive or file by file, sets
 * permissions and removes emptied folders. Rollback deletes what was written and renames the
 * backups back; Finish removes the backups. Listings are cached in listings_.
 */
#include "engine/remote/RemoteUpgrade.h"

#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/remote/ArchiveUpload.h"
#include "engine/remote/FTPRemoval.h"
#include "engine/remote/FtpParallel.h"
#include "engine/remote/FtpFolderListing.h"
#include "engine/remote/PoolJob.h"
#include "engine/remote/PoolProgress.h"
#include "engine/remote/ServerInventory.h"
#include "engine/remote/UpgradeArchive.h"
#include "ftp/FTPThreadPool.h"
#include "ftp/URLPath.h"
#include "ftp/UploadSource.h"
#include "ftp/server_capabilities.h"
#include "log/install_log.h"
#include "package/ArchiveEntryPath.h"
#include "package/PackageArchive.h"
#include "package/archive_entry.h"
#include "package/entry_reader.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "package/tar_archive.h"
#include "platform/LogEscaping.h"

#include <curl/curl.h>

#include <wx/tokenzr.h>

#include <algorithm>
#include <memory>

namespace {

// The backup folder's walk: deeper or wider than this is not what an upgrade put there.
constexpr int kMostBackupLevels = 64;
// Counts every listing attempt of ListBackups, failed ones included.
constexpr size_t kMostBackupFolders = 100000;

// Files mode: files up to this size are held in memory and sent over several connections at
// once, until the held ones reach kMostHeldBytes.
constexpr std::uint64_t kMostHeldFile = 4u << 20;
// A batch is sent once its bytes reach this; since one held file adds at most 4 MiB, a batch stays
// under 36 MiB.
constexpr std::size_t kMostHeldBytes = 32u << 20;

// The top folder of the upgrade's archive: the helper puts what is below it into the package folder.
const char kArchiveTop[] = "u/";

// Permission bits of a package item ("644"); files without one get the usual 644.
unsigned ModeOf(const wxString& permission)
{
    unsigned long mode = 0;
    // Read as octal: "755" gives 0755. An empty or unreadable text gives 0644.
    return !permission.empty() && permission.ToULong(&mode, 8) ? static_cast<unsigned>(mode) : 0644;
}

wxString ParentOf(const wxString& path)
{
    // "a/b" gives "a"; "a" gives "", the top.
    return path.Contains("/") ? path.BeforeLast('/') : wxString();
}

wxString NameOf(const wxString& path)
{
    return path.AfterLast('/');
}

// Folders grouped by depth, shallowest first: the folders of one group can be made (or, taken
// from the back, removed) at once.
std::vector<std::vector<wxString>> ByDepth(const std::set<wxString>& folders)
{
    std::vector<std::vector<wxString>> levels;
    for (const wxString& folder : folders) {
        // Depth is the count of '/': "a" goes to level 0 and "a/b" to level 1. A depth with no
        // folder leaves an empty level.
        const size_t depth = static_cast<size_t>(folder.Freq('/'));
        if (levels.size() <= depth) levels.resize(depth + 1);
        levels[depth].push_back(folder);
    }
    return levels;
}

// Every folder above path (itself not), below root: "a/b/c" below "r" gives "r/a" and "r/a/b".
void AddFoldersAbove(const wxString& path, const wxString& root, std::set<wxString>* folders)
{
    // With an empty root, the bare relative paths are added.
    for (wxString folder = ParentOf(path); !folder.empty(); folder = ParentOf(folder))
        folders->insert(root.empty() ? folder : root + "/" + folder);
}

// One archive entry's data as the source of an FTP upload.
class EntrySource : public CUploadSource {
public:
    explicit EntrySource(entry_reader& data) : data_(data) {}
    std::int64_t BytesRead() override { return read_; }
    std::size_t Read(void* buffer, std::size_t size, std::size_t count) override
    {
        // size * count bytes are asked for, and got counts bytes, which is what BytesRead sums.
        const std::size_t got = data_.Read(buffer, size * count);
        read_ += static_cast<std::int64_t>(got);
        return got;
    }

private:
    entry_reader& data_;
    std::int64_t read_ = 0;
};

}  // namespace

wxString UpgradeBackupFolder(const install_settings& settings)
{
    // Depends only on the settings, so Apply, Rollback, Finish and a later run all find the
    // backups at the same path.
    return settings.work_dir + "/upgrade-old";
}

CRemoteUpgrade::CRemoteUpgrade(CInstallerThread& worker, const install_settings& settings)
    : worker_(worker),
      context_(worker.Context()),
      settings_(settings),
      base_(settings.FtpLoginDirUrl()),
      backup_folder_(UpgradeBackupFolder(settings))
{
    // Every call of the single client checks the worker's cancel flag.
    client_.SetCancelCheck([this] { return worker_.TestDestroy(); });
    client_.OpenHandle();
}

CRemoteUpgrade::~CRemoteUpgrade()
{
    client_.CloseHandle();
}

wxString CRemoteUpgrade::OnServer(const wxString& path) const
{
    const wxString& top = settings_.package_folder_name;
    // An empty path names the package folder itself; an empty package folder name leaves plan
    // paths as they are.
    if (path.empty()) return top;
    return top.empty() ? path : top + "/" + path;
}

wxString CRemoteUpgrade::BackupOf(const wxString& path) const
{
    return backup_folder_ + "/" + path;
}

bool CRemoteUpgrade::Fail(const wxString& text)
{
    // A non-empty error_ is how Apply's stopped() tells a failure from a cancel. The result is
    // always false, so callers can return it directly.
    error_ = text;
    context_.Log().Write("Upgrade on the server failed: " + EscapeForLog(text) + "\n");
    return false;
}

CRemoteUpgrade::Transfers CRemoteUpgrade::TransfersOf(const upgrade_request& request) const
{
    const upgrade_plan& plan = request.plan;
    // Maps each plan path to its upload target. Most paths map to themselves; keep_config goes to
    // NewCopyName(path) so the user's copy stays.
    Transfers transfers;
    for (const wxString& path : plan.add) transfers[path] = path;
    for (const wxString& path : plan.replace) transfers[path] = path;
    if (request.replace_changed)
        for (const wxString& path : plan.changed) transfers[path] = path;
    for (const wxString& path : plan.keep_config) transfers[path] = NewCopyName(path);
    return transfers;
}

std::vector<wxString> CRemoteUpgrade::MovedAsideOf(const upgrade_request& request) const
{
    const upgrade_plan& plan = request.plan;
    // Only the paths whose current server file is overwritten or deleted; kept files are not
    // moved.
    std::vector<wxString> paths(plan.replace);
    paths.insert(paths.end(), plan.remove.begin(), plan.remove.end());
    if (request.replace_changed) paths.insert(paths.end(), plan.changed.begin(), plan.changed.end());
    return paths;
}

// The plan's paths reach FTP commands: each must stay below the package folder and out of the work
// folder, whatever inventory it came from; and the old versions need the work folder.
bool CRemoteUpgrade::Acceptable(const upgrade_request& request)
{
    // backup_folder_ is work_dir + "/upgrade-old", so it starts with '/' when work_dir is empty or
    // absolute, and both cases are refused.
    if (settings_.work_dir.empty() || backup_folder_.StartsWith("/"))
        return Fail("no work folder to keep the old versions in");
    const upgrade_plan& plan = request.plan;
    // One bad path in any list refuses the whole plan.
    for (const std::vector<wxString>* paths :
         {&plan.add, &plan.replace, &plan.remove, &plan.keep_config, &plan.changed, &plan.kept_removed}) {
        for (const wxString& path : *paths)
            if (!InventoryPathAllowed(path, settings_.work_dir_name)) return Fail("a path outside the package folder: " + path);
    }
    return true;
}

std::unique_ptr<archive> CRemoteUpgrade::OpenPackage()
{
    std::unique_ptr<archive> reader = OpenPackageArchive(context_.Sections(), context_.GetArchiveKind());
    if (!reader) {
        Fail("the package cannot be opened");
        return nullptr;
    }
    return reader;
}

// The package's items as a fresh installation uploads them (with their permissions).
bool CRemoteUpgrade::ReadWorkItems()
{
    const package_description& description = context_.Description();
    // This pool only builds the work list; nothing is transferred with it.
    CFTPThreadPool pool(description.use_server_perms(), description.one_pass_permissions(), context_.Capabilities(),
                        nullptr, nullptr, context_.Log(), settings_.package_folder_name);
    {
        std::unique_ptr<archive> reader = OpenPackage();
        if (!reader) return false;
        const bool built = pool.BuildWorkList(settings_, *reader);
        // The section is closed before the build's result is checked.
        reader->CloseSection();
        if (!built) return Fail(pool.ErrorText());
    }
    std::vector<FTPWorkItem> list;
    pool.CopyWorkList(list);
    const wxString prefix = settings_.package_folder_name.empty() ? wxString() : settings_.package_folder_name + "/";
    for (const FTPWorkItem& item : list) {
        const wxString path = item.Path();
        // Only items below the package folder are kept, keyed relative to it. With folder "pkg",
        // "pkg/a/b.php" becomes "a/b.php", and "pkg/" itself is dropped by the length check.
        // Folder keys keep their trailing '/'.
        if (path.StartsWith(prefix) && path.length() > prefix.length()) items_[path.Mid(prefix.length())] = item;
    }
    return true;
}

const std::map<wxString, ftp_listed>* CRemoteUpgrade::Listing(const wxString& folder)
{
    const auto known = listings_.find(folder);
    if (known != listings_.end()) return &known->second;
    // Folders known missing or unlistable answer null without a server call. A failed listing is
    // not cached, so a later call asks again.
    if (missing_folders_.count(folder) != 0 || unlisted_.count(folder) != 0) return nullptr;
    std::map<wxString, ftp_listed> entries;
    wxString error;
    if (!ListFtpFolder(client_, base_, OnServer(folder), &entries, &error)) return nullptr;
    // The pointer stays valid through later inserts, since std::map nodes do not move.
    return &(listings_[folder] = std::move(entries));
}

CFtpParallel& CRemoteUpgrade::Parallel()
{
    // Made on first use, so a run that needs no parallel work opens no extra connections.
    if (!parallel_) parallel_ = std::make_unique<CFtpParallel>(worker_, context_.Connections());
    return *parallel_;
}

void CRemoteUpgrade::UseListings(std::map<wxString, std::map<wxString, ftp_listed>> listings)
{
    // A listing handed in replaces any cached listing of the same folder.
    for (auto& [folder, entries] : listings) listings_[folder] = std::move(entries);
}

// The folders not listed yet are listed at once, over several connections; one that cannot be
// listed counts as missing.
bool CRemoteUpgrade::ListFolders(const std::set<wxString>& folders)
{
    std::vector<wxString> wanted;
    // Folders already cached or already failed are not asked again.
    for (const wxString& folder : folders)
        if (listings_.count(folder) == 0 && unlisted_.count(folder) == 0) wanted.push_back(folder);
    std::vector<wxString> on_server;
    for (const wxString& folder : wanted) on_server.push_back(OnServer(folder));
    bool ran = false;
    std::vector<ftp_folder_listing> listings = ListFtpFolders(Parallel(), base_, on_server, &ran);
    // A cancelled run leaves slots unlisted that must not count as missing, so nothing is
    // recorded.
    if (!ran) return false;
    for (size_t i = 0; i < wanted.size(); ++i) {
        // A failed listing goes into unlisted_. Listing then answers null for it, and ProbeTargets
        // takes that as missing.
        if (listings[i].listed) listings_[wanted[i]] = std::move(listings[i].entries);
        else unlisted_.insert(wanted[i]);
    }
    return worker_.KeepGoing();
}

// Makes the folders (below the login folder) that this run has not made yet, parents before
// their subfolders; one that is there already refuses, which is what the next step relies on.
bool CRemoteUpgrade::MakeFolders(const std::set<wxString>& folders)
{
    std::set<wxString> wanted;
    // The folder enters made_ before its attempt, so one that fails is not tried again in this
    // run.
    for (const wxString& folder : folders)
        if (made_.insert(folder).second) wanted.insert(folder);
    // Each depth level runs in parallel and ends before the next starts, since a folder needs its
    // parent. The result of FTPMkDir is not checked.
    for (const std::vector<wxString>& level : ByDepth(wanted)) {
        if (!Parallel().Run(level.size(), [&](CCurlClient& client, size_t i) { client.FTPMkDir(base_, level[i], true); }))
            return false;
    }
    return worker_.KeepGoing();
}

// Renames moves[i].first to moves[i].second at once over several connections; the server's reply
// of each that failed is in failures (by index), empty for those that went.
bool CRemoteUpgrade::RenameAll(const std::vector<std::pair<wxString, wxString>>& moves,
                               std::vector<wxString>* failures)
{
    // Every slot starts empty, so a rename that never ran also reads as empty. Callers check Run's
    // result before reading the slots.
    failures->assign(moves.size(), wxString());
    return Parallel().Run(moves.size(), [&](CCurlClient& client, size_t i) {
        if (client.FTPRename(base_, moves[i].first, moves[i].second, true) != CURLE_OK) {
            const wxString reply = client.GetLastFTPResponse();
            (*failures)[i] = reply.empty() ? wxString("no reply") : reply;
        }
    });
}

// Every folder on the way to each target is listed once: nothing is written through a link, and
// the folders that are missing are made (and recorded) by this run.
bool CRemoteUpgrade::ProbeTargets(const std::vector<wxString>& targets, const std::vector<wxString>& moved)
{
    // "" is the package folder itself; the first part of every target is looked up in its listing.
    std::set<wxString> folders{wxString()};
    for (const wxString& target : targets) AddFoldersAbove(target, wxString(), &folders);
    // The folders of the moved paths are listed too, so MoveAside finds their listings in the
    // cache.
    for (const wxString& path : moved) AddFoldersAbove(path, wxString(), &folders);
    if (!ListFolders(folders)) return false;
    // Without the package folder's listing no target can be checked, so this is a failure rather
    // than a missing folder.
    if (Listing(wxString()) == nullptr) return Fail("the package folder cannot be listed: " + client_.GetErrorText());
    for (const wxString& target : targets) {
        if (!worker_.KeepGoing()) return false;
        wxStringTokenizer parts(target, "/");
        wxString parent;
        bool missing = false;
        while (parts.HasMoreTokens()) {
            const wxString name = parts.GetNextToken();
            const bool last = !parts.HasMoreTokens();
            const wxString here = parent.empty() ? name : parent + "/" + name;
            // Once a part is missing, everything below it is missing too, and no listing is asked
            // for.
            const std::map<wxString, ftp_listed>* listing = missing ? nullptr : Listing(parent);
            if (listing == nullptr) {
                missing = true;
            } else {
                const auto found = listing->find(name);
                if (found == listing->end()) {
                    missing = true;
                } else if (found->second.kind == ftp_listed::Kind::Link) {
                    return Fail("there is a link on the server where the upgrade would write: " + OnServer(here));
                } else if (last != (found->second.kind == ftp_listed::Kind::File)) {
                    return Fail("the server holds another kind of item where the upgrade would write: " +
                                OnServer(here));
                }
            }
            // Only folder parts are recorded, each once even when many targets share it. A parent
            // is always met before its subfolders, so new_folders_ stays in parent-first order.
            if (!last && missing && missing_folders_.insert(here).second) new_folders_.push_back(here);
            parent = here;
        }
    }
    return true;
}

// The backups an earlier, cut-off run of the upgrade left: their files are the old versions.
bool CRemoteUpgrade::ListBackups()
{
    // Set before the walk, so RemoveBackups does not list again.
    backups_.clear();
    backups_known_ = true;
    // A stack of (path below the backup folder, depth), walked depth first; "" is the backup
    // folder itself.
    std::vector<std::pair<wxString, int>> folders{{wxString(), 0}};
    for (size_t listed = 0; !folders.empty() && listed < kMostBackupFolders; ++listed) {
        if (!worker_.KeepGoing()) return false;
        const auto [folder, depth] = folders.back();
        folders.pop_back();
        std::map<wxString, ftp_listed> entries;
        wxString error;
        const wxString path = folder.empty() ? backup_folder_ : BackupOf(folder);
        // A folder that cannot be listed is skipped. When there is no backup folder, the set
        // simply ends up empty.
        if (!ListFtpFolder(client_, base_, path, &entries, &error)) continue;
        for (const auto& [name, entry] : entries) {
            const wxString below = folder.empty() ? name : folder + "/" + name;
            // A file's path below the backup folder equals its plan path, since BackupOf mirrors
            // the package layout. Links are neither recorded nor followed.
            if (entry.kind == ftp_listed::Kind::File) backups_.insert(below);
            else if (entry.kind == ftp_listed::Kind::Folder && depth + 1 < kMostBackupLevels)
                folders.emplace_back(below, depth + 1);
        }
    }
    return true;
}

bool CRemoteUpgrade::MoveAside(const std::vector<wxString>& paths)
{
    std::vector<std::pair<wxString, wxString>> moves;
    std::vector<wxString> moving;
    std::set<wxString> folders{backup_folder_};
    for (const wxString& path : paths) {
        if (backups_.count(path) != 0) continue;  // moved by the run that was cut off
        const std::map<wxString, ftp_listed>* listing = Listing(ParentOf(path));
        // found is a default iterator when there is no listing; it is only compared after the null
        // check below.
        const auto found = listing == nullptr ? decltype(listing->end()){} : listing->find(NameOf(path));
        if (listing == nullptr || found == listing->end()) continue;  // not there: nothing to keep
        // Only a plain file can be renamed aside; a folder or link at the path ends the upgrade.
        if (found->second.kind != ftp_listed::Kind::File)
            return Fail("not a plain file on the server: " + OnServer(path));
        // The backup folder's parents for the path are made first: "a/b.php" needs backup_folder_
        // + "/a".
        AddFoldersAbove(path, backup_folder_, &folders);
        moves.emplace_back(OnServer(path), BackupOf(path));
        moving.push_back(path);
    }
    if (!worker_.KeepGoing()) return false;
    // When nothing moves, no backup folder is made.
    if (!moves.empty() && !MakeFolders(folders)) return false;
    std::vector<wxString> failures;
    const bool ran = RenameAll(moves, &failures);
    int moved = 0;
    wxString failed;
    for (size_t i = 0; i < moves.size(); ++i) {
        // A rename that did not run (cancelled) has no reply either: only a listing would tell.
        if (!ran) break;
        if (failures[i].empty()) {
            // Recorded at once, so a later Rollback puts this file back.
            backups_.insert(moving[i]);
            ++moved;
        } else if (failed.empty()) {
            failed = moves[i].first + ": " + failures[i];
        }
    }
    if (!ran) return false;
    context_.Log().Write(wxString::Format("Upgrade: %d old files kept in %s until the upgrade ends\n", moved,
                                          backup_folder_));
    // Only the first failure is named; the files that did move are already in backups_.
    if (!failed.empty()) return Fail("the old version cannot be moved into the work folder: " + failed);
    return true;
}

std::size_t CRemoteUpgrade::RecordFile(const wxString& path, long long size)
{
    // Records the file as not done yet and returns the step that MarkDone completes later.
    return context_.Log().RecordItem(kRemoteItem, true, path, settings_, size);
}

bool CRemoteUpgrade::WalkTransfers(const Transfers& transfers, const TransferWalker& take)
{
    std::unique_ptr<archive> reader = OpenPackage();
    if (!reader) return false;
    const wxString prefix = settings_.package_folder_name.empty() ? wxString() : settings_.package_folder_name + "/";
    archive_entry entry;
    while (reader->NextEntry(entry)) {
        if (!worker_.KeepGoing()) return false;
        const wxString mapped = MapEntryName(EntryNameText(entry.name), settings_.package_folder_name);
        // Entry names are mapped to package-folder form and stripped of the prefix to match the
        // plan's relative paths, so an entry outside the package folder never matches.
        const auto transfer = mapped.StartsWith(prefix) ? transfers.find(mapped.Mid(prefix.length())) : transfers.end();
        entry_reader* data = transfer == transfers.end() ? nullptr : reader->EntryReader();
        // An entry not in the plan is passed. An entry the archive holds twice is offered to take
        // each time.
        const Walk step = data == nullptr ? Walk::Pass : take(entry, *data, transfer->first, transfer->second);
        if (step == Walk::Stop) return false;
        // Taken means the walker used up the data, so only Pass skips the entry here.
        if (step == Walk::Pass) reader->SkipEntry(entry);
    }
    // The section is closed only when the walk reaches the archive's end.
    reader->CloseSection();
    return true;
}

// 1: everything placed and checked; 0: not (or not all) in archive mode, the rest goes file by
// file; -1: cancelled or failed.
int CRemoteUpgrade::SendArchive(const Transfers& transfers)
{
    install_log& log = context_.Log();
    CUpgradeArchive packed;
    if (!packed.Open()) {
        log.Write("Upload mode: files (no temporary file for the upgrade's archive)\n");
        return 0;
    }
    std::vector<FTPWorkItem> work;
    for (const wxString& folder : new_folders_) {
        // A folder the archive cannot take is left out; the count check at the end then gives 0,
        // and file mode makes the folder.
        if (!packed.AddFolder(kArchiveTop + folder + "/")) continue;
        const auto known = items_.find(folder + "/");
        FTPWorkItem item = known != items_.end() ? known->second : FTPWorkItem{};
        // An item without a package entry gets the installation's settings and no permission,
        // which ModeOf reads as 0644.
        if (known == items_.end()) item.settings = settings_;
        // Work items carry server paths; a folder ends in '/' and has size 0.
        item.SetPath(OnServer(folder) + "/");
        item.size = 0;
        work.push_back(item);
    }
    bool written = true;
    const bool walked = WalkTransfers(transfers, [&](const archive_entry& entry, entry_reader& data, const wxString& path,
                                                     const wxString& target) {
        // A name that does not fit is passed; the count check later sends the whole upload file by
        // file.
        if (!CUpgradeArchive::NameFits(kArchiveTop + target)) return Walk::Pass;
        const auto known = items_.find(path);
        FTPWorkItem item = known != items_.end() ? known->second : FTPWorkItem{};
        if (known == items_.end()) item.settings = settings_;
        if (!packed.AddFile(kArchiveTop + target, data, entry.size, ModeOf(item.permission))) {
            written = false;
            return Walk::Stop;
        }
        item.SetPath(OnServer(target));
        item.size = entry.size;
        work.push_back(item);
        return Walk::Taken;
    });
    // walked false with written true is a cancel or failure, which ends the upgrade. A write error
    // instead falls back to file mode.
    if (!walked && written) return -1;
    if (!written || !packed.Close()) {
        log.Write("Upload mode: files (the upgrade's archive cannot be written)\n");
        return 0;
    }
    CArchiveUpload mode(worker_, settings_);
    mode.UseArchive(packed.Section(), ArchiveTarGzip, packed.Unpacked());
    const bool chosen = mode.Choose(work);
    // A non-empty Unanswered() text ends the upgrade as a failure.
    if (!mode.Unanswered().empty()) return Fail(mode.Unanswered()), -1;
    if (!worker_.KeepGoing()) return -1;
    if (!chosen) return 0;
    tar_archive sums;
    const section_table section = packed.Section();
    // Unpack gets a second reader of the same archive; if that reader cannot be opened, file mode
    // takes over.
    if (!sums.OpenSection(section.path, section.archive_offset, section.archive_size)) return 0;
    const bool unpacked = mode.Unpack(work, sums);
    sums.CloseSection();
    if (!mode.Unanswered().empty()) return Fail(mode.Unanswered()), -1;
    if (!unpacked || !worker_.KeepGoing()) return -1;
    // The result is 1 only when every transfer and every new folder went into the archive: 3
    // transfers and 2 new folders need 5 work items.
    return mode.Complete() && work.size() == transfers.size() + new_folders_.size() ? 1 : 0;
}

bool CRemoteUpgrade::SendFiles(const Transfers& transfers)
{
    install_log& log = context_.Log();
    for (const wxString& folder : new_folders_) {
        const wxString path = OnServer(folder) + "/";
        // Items the log marks done are not made again. The step is recorded before the command and
        // marked done only after it succeeds.
        if (log.IsDone(kRemoteItem, path)) continue;
        const std::size_t step = log.RecordItem(kRemoteItem, false, path, settings_, 0);
        // A failure during a cancel returns false with no error, which stopped() reads as a
        // cancel.
        if (client_.FTPMkDir(base_, OnServer(folder), true) != CURLE_OK)
            return worker_.KeepGoing() && Fail("the folder cannot be made: " + OnServer(folder) + ": " +
                                               client_.GetLastFTPResponse());
        log.MarkDone(step);
    }
    // Small files are read into memory and sent in batches over several connections; a large
    // one goes on its own, from the archive.
    struct Held {
        wxString remote;
        std::size_t step;
        std::vector<char> data;
    };
    std::vector<Held> batch;
    std::size_t held_bytes = 0;
    // On a server that cannot overwrite, each target is deleted first. The delete's result is not
    // checked, since the file may not be there.
    const bool delete_first = !context_.Capabilities().can_overwrite;
    int sent = 0;
    const auto send_batch = [&] {
        // One error slot per held file, so no two jobs share a slot.
        std::vector<wxString> errors(batch.size());
        const bool ran = Parallel().Run(batch.size(), [&](CCurlClient& client, size_t i) {
            if (delete_first) client.FTPDelete(base_, batch[i].remote, true);
            if (client.PutData(base_ + URLPath(batch[i].remote), batch[i].data.data(), batch[i].data.size(), true,
                               true) != CURLE_OK)
                errors[i] = client.GetErrorText();
        });
        if (!ran) return false;
        for (size_t i = 0; i < batch.size(); ++i) {
            // Files after the first failure are not marked done, so a rerun sends them again.
            if (!errors[i].empty()) return Fail("the file cannot be uploaded: " + batch[i].remote + ": " + errors[i]);
            log.MarkDone(batch[i].step);
            ++sent;
        }
        // The batch is emptied only after a full success. The last call, with an empty batch, runs
        // no job and returns true unless cancelled.
        batch.clear();
        held_bytes = 0;
        return true;
    };
    const bool walked = WalkTransfers(transfers, [&](const archive_entry& entry, entry_reader& data, const wxString&,
                                                     const wxString& target) {
        const wxString remote = OnServer(target);
        if (log.IsDone(kRemoteItem, remote)) return Walk::Pass;
        const std::size_t step = RecordFile(remote, entry.size);
        // A file of known size up to 4 MiB is read whole into memory; a negative size goes the
        // streamed way.
        if (entry.size >= 0 && static_cast<std::uint64_t>(entry.size) <= kMostHeldFile) {
            Held held{remote, step, std::vector<char>(static_cast<std::size_t>(entry.size))};
            // A short read fails, as the data must match the size the archive gives. An empty file
            // skips the read.
            if (!held.data.empty() && data.Read(held.data.data(), held.data.size()) != held.data.size()) {
                Fail("the package cannot be read: " + remote);
                return Walk::Stop;
            }
            held_bytes += held.data.size();
            batch.push_back(std::move(held));
            // held_bytes counts only the current batch: with 4 MiB files, the eighth brings it to
            // 32 MiB and sends the batch.
            if (held_bytes >= kMostHeldBytes && !send_batch()) return Walk::Stop;
            return Walk::Taken;
        }
        if (delete_first) client_.FTPDelete(base_, remote, true);
        EntrySource source(data);
        // A large file streams straight from the archive, so the walk moves on only after PutFile
        // returns.
        if (client_.PutFile(base_ + URLPath(remote), &source, nullptr, entry.size, true) != CURLE_OK) {
            if (worker_.KeepGoing()) Fail("the file cannot be uploaded: " + remote + ": " + client_.GetErrorText());
            return Walk::Stop;
        }
        log.MarkDone(step);
        ++sent;
        return Walk::Taken;
    });
    // The last, partly filled batch is sent after the walk.
    if (!walked || !send_batch()) return false;
    log.Write(wxString::Format("Upgrade: %d files sent over FTP\n", sent));
    return true;
}

bool CRemoteUpgrade::SetPermissions(const Transfers& transfers)
{
    // Without a working chmod, permissions are left as the server sets them.
    if (!context_.Capabilities().chmod_works) return true;
    std::vector<FTPWorkItem> list;
    for (const wxString& folder : new_folders_) {
        // Only new folders that have a package item get permissions.
        const auto known = items_.find(folder + "/");
        if (known != items_.end()) list.push_back(known->second);
    }
    for (const auto& [path, target] : transfers) {
        const auto known = items_.find(path);
        if (known == items_.end()) continue;
        FTPWorkItem item = known->second;
        // The item's path becomes the server target, so a keep_config copy gets the original
        // item's permission.
        item.SetPath(OnServer(target));
        list.push_back(item);
    }
    if (list.empty()) return true;
    const package_description& description = context_.Description();
    CPoolFailureReport failures(context_.Listener());
    CFTPThreadPool pool(description.use_server_perms(), description.one_pass_permissions(), context_.Capabilities(),
                        nullptr, &failures, context_.Log(), settings_.package_folder_name);
    // The totals count only permission items, starting from 0 done.
    pool.SetTotals(0, static_cast<int>(list.size()));
    // Registered with the worker so that pause, resume and cancel reach the pool.
    return CPoolJob::Run(worker_, pool, [&] {
        return pool.RunItems(context_.Connections(), std::move(list), CFTPThreadPool::ModePermissions);
    });
}

CRemoteUpgrade::Outcome CRemoteUpgrade::Apply(const upgrade_request& request)
{
    const upgrade_plan& plan = request.plan;
    const Transfers transfers = TransfersOf(request);
    context_.Log().Write(wxString::Format(
        "Upgrade on the server: %d to add, %d to replace, %d to remove, %d configuration files kept with a new copy "
        "beside, %d changed files %s\n",
        static_cast<int>(plan.add.size()), static_cast<int>(plan.replace.size()), static_cast<int>(plan.remove.size()),
        static_cast<int>(plan.keep_config.size()), static_cast<int>(plan.changed.size()),
        request.replace_changed ? "replaced" : "kept"));
    if (!Acceptable(request)) return Outcome::Failed;
    std::vector<wxString> targets;
    for (const auto& [path, target] : transfers) targets.push_back(target);
    // A stop while KeepGoing() is still true, or with an error recorded, is a failure; any other
    // stop is a cancel.
    const auto stopped = [this] { return worker_.KeepGoing() || !error_.empty() ? Outcome::Failed : Outcome::Cancelled; };
    const std::vector<wxString> moved = MovedAsideOf(request);
    // Order matters. The work items feed the archive and the permissions, and probing fills the
    // listings MoveAside reads. ListBackups comes before MoveAside so that files a cut-off run
    // already moved are not looked for again.
    if (!ReadWorkItems() || !ProbeTargets(targets, moved) || !ListBackups() || !MoveAside(moved))
        return stopped();
    // With nothing to upload, both upload modes are skipped.
    const int archived = transfers.empty() ? 1 : SendArchive(transfers);
    if (archived < 0) return stopped();
    // 0 falls back to file by file; SendFiles skips what the log marks done.
    if (archived == 0 && !SendFiles(transfers)) return stopped();
    if (!SetPermissions(transfers)) return stopped();
    // The removed files were moved aside, so their folders may now be empty.
    RemoveEmptiedFolders(plan.remove);
    LogKept(request);
    context_.Log().Write("Upgrade on the server: applied\n");
    return Outcome::Done;
}

// The user's changes that stayed, each named.
void CRemoteUpgrade::LogKept(const upgrade_request& request)
{
    install_log& log = context_.Log();
    const upgrade_plan& plan = request.plan;
    for (const wxString& path : plan.keep_config)
        log.Write("Kept as the user changed it: " + EscapeForLog(OnServer(path)) + "; the new version's copy: " +
                  EscapeForLog(OnServer(NewCopyName(path))) + "\n");
    // Changed files stay only when the request does not replace them.
    if (!request.replace_changed)
        for (const wxString& path : plan.changed) log.Write("Kept as the user changed it: " + EscapeForLog(OnServer(path)) + "\n");
    for (const wxString& path : plan.kept_removed)
        log.Write("Kept as the user changed it, though the new version has none: " + EscapeForLog(OnServer(path)) + "\n");
}

// The folders the removed files leave behind go when the new version has none of that name and
// nothing else is in them (the server refuses to remove a folder that still holds something).
void CRemoteUpgrade::RemoveEmptiedFolders(const std::vector<wxString>& removed)
{
    std::set<wxString> folders;
    // Every folder above a removed file is a candidate unless the new version has an item of that
    // name. A folder that still holds something stays, since the server refuses to remove it.
    for (const wxString& path : removed)
        for (wxString folder = ParentOf(path); !folder.empty(); folder = ParentOf(folder))
            if (items_.count(folder + "/") == 0) folders.insert(folder);
    // Deepest first: a folder's subfolders go before it.
    for (auto folder = folders.rbegin(); folder != folders.rend() && worker_.KeepGoing(); ++folder)
        client_.FTPRmDir(base_, OnServer(*folder), true);
}

CRemoteUpgrade::Outcome CRemoteUpgrade::Rollback(const upgrade_request& request)
{
    install_log& log = context_.Log();
    if (!Acceptable(request)) return Outcome::Failed;
    if (!ListBackups()) return Outcome::Cancelled;
    // Tells a new file's target apart from a replaced file's target.
    const std::set<wxString> added(request.plan.add.begin(), request.plan.add.end());
    // What the upgrade wrote goes: new files, new copies, and the new versions of moved files. A
    // file it did not move aside yet is still the old version and stays.
    std::vector<wxString> written;
    // A target is deleted when it is a new copy (target differs), when its path was added, or when
    // its old version is in backups_.
    for (const auto& [path, target] : TransfersOf(request))
        if (target != path || added.count(path) != 0 || backups_.count(path) != 0) written.push_back(OnServer(target));
    // The deletes' results are not checked: a file the upgrade never reached is simply not there.
    if (!Parallel().Run(written.size(), [&](CCurlClient& client, size_t i) { client.FTPDelete(base_, written[i], true); }))
        return Outcome::Cancelled;
    // Their folders may have gone with the upgrade's removals.
    std::vector<std::pair<wxString, wxString>> moves;
    std::set<wxString> folders;
    for (const wxString& path : backups_) {
        // Parents are rebuilt under the package folder, as the rename targets are OnServer paths.
        AddFoldersAbove(path, settings_.package_folder_name, &folders);
        moves.emplace_back(BackupOf(path), OnServer(path));
    }
    if (!MakeFolders(folders)) return Outcome::Cancelled;
    std::vector<wxString> failures;
    if (!RenameAll(moves, &failures)) return Outcome::Cancelled;
    int failed = 0;
    int returned = 0;
    for (size_t i = 0; i < moves.size(); ++i) {
        if (failures[i].empty()) {
            ++returned;
            continue;
        }
        log.Write("Upgrade rollback: the old version cannot be put back: " + EscapeForLog(moves[i].second) + ": " +
                  failures[i] + "\n");
        ++failed;
    }
    // The folders made for the new files, newest first (only recorded ones: the upgrade made them);
    // one that still holds something stays.
    std::set<wxString> above_new;
    for (const auto& [path, target] : TransfersOf(request)) {
        // A target that was only overwritten in place adds no folders; new files and new copies
        // do.
        if (target == path && added.count(path) == 0) continue;
        // The keys end in '/' to match how SendFiles records folder items in the log.
        for (wxString folder = ParentOf(target); !folder.empty(); folder = ParentOf(folder))
            above_new.insert(OnServer(folder) + "/");
    }
    const std::vector<created_item> items = log.ItemsOf(kRemoteItem);
    // Walking the log backwards removes later-made, deeper folders first. BeforeLast('/') drops
    // the trailing '/'.
    for (auto item = items.rbegin(); item != items.rend(); ++item)
        if (!item->file && item->done && above_new.count(item->path) != 0)
            client_.FTPRmDir(base_, item->path.BeforeLast('/'), true);
    if (failed > 0) {
        // Finish is not called, so the backups stay where error_ says.
        error_ = wxString::Format("%d old files could not be put back; they stay in %s", failed,
                                  backup_folder_);
        return Outcome::Failed;
    }
    log.Write(wxString::Format("Upgrade rolled back: %d old files put back\n", returned));
    backups_.clear();  // all back in their places: nothing of them left to remove
    return Finish() ? Outcome::Done : Outcome::Failed;
}

bool CRemoteUpgrade::Finish()
{
    bool existed = false;
    // If the quick removal leaves the backup folder, CFTPRemoval removes the whole tree. existed
    // is set only when something was there.
    const bool removed = RemoveBackups(&existed) || CFTPRemoval(worker_).RemoveTree(settings_, backup_folder_, &existed);
    if (existed)
        context_.Log().Write(removed ? wxString("Upgrade ended: the old files in the work folder are removed\n")
                                     : wxString("Upgrade ended: some old files in the work folder could not be removed\n"));
    return removed;
}

// The backups (moved aside by this object, or found by ListBackups) are removed at once, then their
// folders, deepest first. False when the backup folder is still there afterwards (something else
// in it): the walk over its listings takes over.
bool CRemoteUpgrade::RemoveBackups(bool* existed)
{
    // Another object (a later step or run) ends the upgrade: what is there is learned first.
    if (!backups_known_ && !ListBackups()) return false;
    // Deletes run in parallel and their results are not checked; the final folder removal tells
    // whether anything remains.
    const std::vector<wxString> files(backups_.begin(), backups_.end());
    std::set<wxString> folders;
    for (const wxString& path : files) AddFoldersAbove(path, backup_folder_, &folders);
    if (!Parallel().Run(files.size(), [&](CCurlClient& client, size_t i) { client.FTPDelete(base_, BackupOf(files[i]), true); }))
        return false;
    const std::vector<std::vector<wxString>> levels = ByDepth(folders);
    // Deepest level first, so a folder's subfolders go before it: backup_folder_ + "/a/b" goes
    // before backup_folder_ + "/a".
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        if (!Parallel().Run(level->size(), [&](CCurlClient& client, size_t i) { client.FTPRmDir(base_, (*level)[i], true); }))
            return false;
    }
    // A failure here, also when no backup folder exists, hands over to the tree walk in Finish.
    if (client_.FTPRmDir(base_, backup_folder_, true) != CURLE_OK) return false;
    *existed = true;
    return true;
}
