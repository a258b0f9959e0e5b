#include "ftp/FTPThreadPool.h"

#include "ftp/FTPErrorMessage.h"

#include "package/ArchiveEntryPath.h"
#include "ftp/CurlClient.h"
#include "ftp/FTPThread.h"
#include "ftp/ParseListing.h"
#include "ftp/PoolItemListener.h"
#include "ftp/URLPath.h"
#include "ftp/TransferListener.h"
#include "ftp/UploadTotals.h"
#include "log/install_log.h"
#include "package/archive.h"
#include "package/tar_archive.h"
#include "translation/Translate.h"

#include <wx/utils.h>

#include <curl/curl.h>

#include <algorithm>

namespace {

bool IsCustomMark(const archive_entry& entry)
{
    const char mark = entry.type_and_permissions[9];
    return mark == 't' || mark == 'T';
}

}  // namespace

CFTPThreadPool::CFTPThreadPool(bool custom_only, bool one_pass, const server_capabilities& caps,
                               CTransferListener* transfer, CPoolFailureListener* failures, install_log& log,
                               const wxString& base_folder)
    : custom_only_(custom_only),
      one_pass_(one_pass),
      caps_(caps),
      transfer_(transfer),
      failures_(failures),
      log_(log),
      base_folder_(base_folder)
{
}

CFTPThreadPool::~CFTPThreadPool()
{
    Cancel();
}

// ---------------------------------------------------------------------------------------------
// The work list

bool CFTPThreadPool::BuildWorkList(const install_settings& settings, archive& reader)
{
    work_list_.clear();
    total_bytes_ = 0;
    file_count_ = 0;
    error_text_.clear();
    // One snapshot for every item of the list.
    const shared_install_settings account(settings);
    archive_entry entry;
    while (reader.NextEntry(entry)) {
        const wxString name = EntryNameText(entry.name);
        total_bytes_ += entry.size;
        if (!name.EndsWith("/")) ++file_count_;
        const wxString mapped = MapEntryName(name, base_folder_);
        // Nothing of the package may land outside its folder on the account, whatever the archive says.
        if (!IsContainedPath(name) || !IsContainedPath(mapped)) {
            error_text_ = wxString::Format(Translate("The package archive holds an entry that would be written "
                                                     "outside the installation folder:\n%s"),
                                           name);
            work_list_.clear();
            return false;
        }
        if (!mapped.empty()) {
            FTPWorkItem item;
            item.settings = account;
            item.SetPath(mapped);
            item.permission = wxString::FromUTF8(entry.permission_digits);
            item.custom = IsCustomMark(entry);
            item.size = entry.size;
            work_list_.push_back(std::move(item));
        }
        reader.SkipEntry(entry);
    }
    // Entries whose headers tar readers could take for different names are left out everywhere.
    if (const auto* tar = dynamic_cast<const tar_archive*>(&reader)) {
        for (const std::string& name : tar->PassedOver())
            LogLine("Archive entry left out, its header could be read as another name: " + EntryNameText(name.c_str()) +
                    "\n");
    }
    return true;
}

void CFTPThreadPool::CopyWorkList(std::vector<FTPWorkItem>& list) const
{
    list = work_list_;
}

void CFTPThreadPool::TakeWorkList(std::vector<FTPWorkItem>& list)
{
    list = std::move(work_list_);
    work_list_.clear();
}

void CFTPThreadPool::SetTotals(int64_t total_bytes, int file_count)
{
    total_bytes_ = total_bytes;
    file_count_ = file_count;
}

// ---------------------------------------------------------------------------------------------
// Runs

bool CFTPThreadPool::BeginRun()
{
    std::lock_guard<std::mutex> lock(run_mutex_);
    if (running_ || cancelled_) return false;
    running_ = true;
    stop_ = false;
    return true;
}

void CFTPThreadPool::EndRun()
{
    std::lock_guard<std::mutex> lock(run_mutex_);
    running_ = false;
    run_finished_.notify_all();
}

bool CFTPThreadPool::StartThreads(int count, int mode, bool delete_first)
{
    std::lock_guard<std::mutex> lock(threads_mutex_);
    for (int i = 0; i < count; ++i) {
        auto thread = std::make_unique<CFTPThread>(*this, i, mode, delete_first);
        if (thread->Create() != wxTHREAD_NO_ERROR) break;
        threads_.push_back(std::move(thread));
    }
    if (threads_.empty()) {
        LogLine("Error in CFTPThreadPool: unable to start a connection thread\n");
        ReportFailure(mode == ModeUpload ? POOL_FAILED_TRANSFER : POOL_FAILED_PERMISSIONS, CURLE_FAILED_INIT, wxString());
        return false;
    }
    for (auto& thread : threads_) thread->Run();
    return true;
}

void CFTPThreadPool::JoinThreads()
{
    for (auto& thread : threads_) thread->Wait();
    std::lock_guard<std::mutex> lock(threads_mutex_);
    threads_.clear();
    reporter_ = nullptr;
}

bool CFTPThreadPool::RunUpload(int connections, const install_settings& settings, int record_kind,
                               bool delete_first)
{
    if (!BeginRun()) return false;
    settings_ = settings;
    record_kind_ = record_kind;
    item_counter_ = 0;
    read_bytes_ = 0;
    run_start_ = std::chrono::steady_clock::now();
    folders_.clear();
    made_folders_.clear();
    {
        // What a listing said may have changed since an earlier run.
        std::lock_guard<std::mutex> lock(listing_mutex_);
        listed_.clear();
        listing_.clear();
    }
    // One look at the list instead of a search of it per file: the steps this run adds are for
    // paths it takes only once.
    done_paths_.clear();
    for (const created_item& item : log_.ItemsOf(record_kind_))
        if (item.done) done_paths_.insert(item.path);
    SetQueue(&work_list_);
    {
        std::lock_guard<std::mutex> lock(turn_mutex_);
        turns_ = 1;
        token_ = 0;
    }
    // Every connection logs in at the start: no more of them than there are items.
    StartThreads(std::max(1, std::min(connections, static_cast<int>(work_list_.size()))), ModeUpload, delete_first);
    JoinThreads();
    SetQueue(nullptr);
    EndRun();
    return Succeeded();
}

bool CFTPThreadPool::RunItems(int connections, std::vector<FTPWorkItem> items, int mode)
{
    if (!BeginRun()) return false;
    done_count_ = 0;
    all_items_ = static_cast<int>(items.size());
    std::vector<FTPWorkItem> rest = std::move(items);
    const bool single_wave = mode != ModeRemove && one_pass_;
    while (!rest.empty() && !stop_) {
        std::vector<FTPWorkItem> wave;
        if (single_wave) {
            wave.swap(rest);
        } else {
            wave = NextWave(rest);
        }
        SetQueue(&wave);
        // A connection per item at most: a wave of one folder needs no five logins.
        const int count = std::max(1, std::min(connections, static_cast<int>(wave.size())));
        const bool started = StartThreads(count, mode, false);
        JoinThreads();
        SetQueue(nullptr);
        if (!started) break;
    }
    EndRun();
    return Succeeded();
}

// A job whose error was reported did not do its work, even when its last connection ended by
// itself before the handler could cancel it: the caller must not go on as if it had.
bool CFTPThreadPool::Succeeded()
{
    std::lock_guard<std::mutex> lock(error_mutex_);
    return !cancelled_ && !error_reported_;
}

// Files before the folders that hold them, inner folders before outer ones: a folder is ready
// once no remaining item lies below it. In path order everything below a folder directly follows
// it, so one look at the next path decides.
std::vector<FTPWorkItem> CFTPThreadPool::NextWave(std::vector<FTPWorkItem>& rest) const
{
    std::stable_sort(rest.begin(), rest.end(),
                     [](const FTPWorkItem& a, const FTPWorkItem& b) { return a.path_utf8 < b.path_utf8; });
    std::vector<FTPWorkItem> ready;
    std::vector<FTPWorkItem> waiting;
    for (size_t i = 0; i < rest.size(); ++i) {
        const bool blocked = rest[i].IsFolder() && i + 1 < rest.size() &&
                             rest[i + 1].path_utf8.compare(0, rest[i].path_utf8.size(), rest[i].path_utf8) == 0;
        (blocked ? waiting : ready).push_back(std::move(rest[i]));
    }
    rest.swap(waiting);
    return ready;
}

// ---------------------------------------------------------------------------------------------
// Control from other threads

void CFTPThreadPool::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(run_mutex_);
        cancelled_ = true;
    }
    StopAll();
    std::unique_lock<std::mutex> lock(run_mutex_);
    run_finished_.wait(lock, [this] { return !running_; });
}

void CFTPThreadPool::StopAll()
{
    stop_ = true;
    {
        std::lock_guard<std::mutex> lock(turn_mutex_);
        turn_changed_.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(folder_mutex_);
        folder_changed_.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(listing_mutex_);
        listing_changed_.notify_all();
    }
    std::lock_guard<std::mutex> lock(gate_mutex_);
    gate_changed_.notify_all();
}

void CFTPThreadPool::AbortFromThread()
{
    {
        std::lock_guard<std::mutex> lock(run_mutex_);
        cancelled_ = true;
    }
    StopAll();
}

bool CFTPThreadPool::Pause()
{
    std::lock_guard<std::mutex> lock(gate_mutex_);
    ++pauses_;
    return true;
}

void CFTPThreadPool::Resume()
{
    std::lock_guard<std::mutex> lock(gate_mutex_);
    if (pauses_ > 0) --pauses_;
    gate_changed_.notify_all();
}

bool CFTPThreadPool::PassGate()
{
    std::unique_lock<std::mutex> lock(gate_mutex_);
    gate_changed_.wait(lock, [this] { return pauses_ == 0 || stop_; });
    return !stop_;
}

void CFTPThreadPool::SetTransferRate(int kilobytes_per_second)
{
    rate_ = kilobytes_per_second;
}

int CFTPThreadPool::RateKilobytes() const
{
    if (rate_ > 0) return rate_;
    // The page reports only after several seconds; until then the pace of this run stands in, so
    // that a fast link does not read its first megabytes in the slow link's small pieces.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run_start_).count();
    return seconds > 0 ? static_cast<int>(static_cast<double>(read_bytes_.load()) / seconds / 1024) : 0;
}

int CFTPThreadPool::ChunkLimit() const
{
    // Each piece handed to an SFTP write waits for the server's acknowledgement before the next
    // is read: the pieces are as large as one write request, whatever the rate.
    if (settings_.ftp_protocol == FtpProtocol::Sftp) return CCurlClient::kSftpUploadPiece;
    const int rate = RateKilobytes();
    if (rate < 13) return 1024;
    if (rate < 25) return 4096;
    return 8192;
}

// ---------------------------------------------------------------------------------------------
// For the threads

void CFTPThreadPool::SetQueue(const std::vector<FTPWorkItem>* items)
{
    {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        queue_items_ = items;
        queue_next_ = 0;
    }
    std::lock_guard<std::mutex> lock(turn_mutex_);
    drained_ = false;
}

bool CFTPThreadPool::TakeItem(FTPWorkItem& item, int& number)
{
    std::lock_guard<std::mutex> lock(queue_mutex_);
    if (queue_items_ == nullptr || queue_next_ >= queue_items_->size()) {
        // The free connections waiting for a turn end now; the busy ones end after their file.
        std::lock_guard<std::mutex> turn_lock(turn_mutex_);
        drained_ = true;
        turn_changed_.notify_all();
        return false;
    }
    item = (*queue_items_)[queue_next_++];
    number = item_counter_;
    if (!item.IsFolder()) ++item_counter_;
    return true;
}

bool CFTPThreadPool::TakeFollowingFile(const FTPWorkItem& file, int32_t max_size, FTPWorkItem& item, int& number)
{
    std::lock_guard<std::mutex> lock(queue_mutex_);
    if (queue_items_ == nullptr || queue_next_ >= queue_items_->size()) return false;
    const FTPWorkItem& next = (*queue_items_)[queue_next_];
    const bool follows = !next.IsFolder() && next.size <= max_size && &next.settings.get() == &file.settings.get() &&
                         next.FolderPart() == file.FolderPart() && !IsUploaded(next.Path());
    if (!follows) return false;
    item = next;
    ++queue_next_;
    number = item_counter_++;
    return true;
}

CFTPThreadPool::FolderClaim CFTPThreadPool::ClaimFolder(const wxString& folder)
{
    std::lock_guard<std::mutex> lock(folder_mutex_);
    auto found = folders_.find(folder);
    if (found == folders_.end()) {
        folders_[folder] = 2;
        return FolderClaim::Mine;
    }
    return found->second == 1 ? FolderClaim::Ready : FolderClaim::Busy;
}

bool CFTPThreadPool::WaitForFolder(const wxString& folder)
{
    // Another connection is making it: its MKD is a round trip or two away.
    std::unique_lock<std::mutex> lock(folder_mutex_);
    folder_changed_.wait(lock, [&] { return folders_[folder] == 1 || stop_; });
    return !stop_;
}

void CFTPThreadPool::FolderMade(const wxString& folder, bool made)
{
    std::lock_guard<std::mutex> lock(folder_mutex_);
    folders_[folder] = 1;
    if (made) made_folders_.insert(folder);
    folder_changed_.notify_all();
}

CFTPThreadPool::LinkCheck CFTPThreadPool::CheckNoLink(CCurlClient& client, const wxString& base, const std::string& path)
{
    const std::string item = !path.empty() && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    const size_t slash = item.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : item.substr(0, slash + 1);
    const std::string name = item.substr(folder.size());
    {
        // Inside a folder this run made there is nothing but what it put there.
        std::lock_guard<std::mutex> lock(folder_mutex_);
        if (made_folders_.count(wxString::FromUTF8(folder)) != 0) return LinkCheck::Clear;
    }
    std::unique_lock<std::mutex> lock(listing_mutex_);
    for (;;) {
        if (stop_) return LinkCheck::Stopped;
        const auto found = listed_.find(folder);
        if (found != listed_.end()) return found->second.count(name) != 0 ? LinkCheck::Link : LinkCheck::Clear;
        if (listing_.insert(folder).second) break;  // ours to list
        listing_changed_.wait(lock);
    }
    lock.unlock();
    std::string reply;
    const int result = client.GetFullListing(base + URLPath(wxString::FromUTF8(folder)), reply, 30, true);
    std::set<std::string> links;
    for (const ListingEntry& entry : ParseListing(reply))
        if (entry.kind == ListingEntry::Link) links.insert(entry.rawName);
    lock.lock();
    listing_.erase(folder);
    // After a failure the next connection that needs the folder tries again.
    if (result == CURLE_OK) listed_[folder] = links;
    listing_changed_.notify_all();
    if (result != CURLE_OK) return LinkCheck::Failed;
    return links.count(name) != 0 ? LinkCheck::Link : LinkCheck::Clear;
}

bool CFTPThreadPool::IsNewParent(const wxString& folder)
{
    const size_t slash = folder.size() < 2 ? wxString::npos : folder.rfind('/', folder.size() - 2);
    if (slash == wxString::npos) return false;
    std::lock_guard<std::mutex> lock(folder_mutex_);
    return made_folders_.count(folder.substr(0, slash + 1)) != 0;
}

void CFTPThreadPool::GrantTurn()
{
    std::lock_guard<std::mutex> lock(turn_mutex_);
    ++turns_;
    turn_changed_.notify_all();  // the threads waiting for the read token wait on it too
}

bool CFTPThreadPool::WaitTurn()
{
    std::unique_lock<std::mutex> lock(turn_mutex_);
    turn_changed_.wait(lock, [this] { return turns_ > 0 || drained_ || stop_; });
    if (stop_ || (drained_ && turns_ == 0)) return false;
    --turns_;
    return true;
}

bool CFTPThreadPool::WaitToken(int number)
{
    std::unique_lock<std::mutex> lock(turn_mutex_);
    turn_changed_.wait(lock, [this, number] { return token_ == number || stop_; });
    return !stop_;
}

void CFTPThreadPool::PassToken(CFTPThread& from, int files)
{
    CFTPThread* self = &from;
    reporter_.compare_exchange_strong(self, nullptr);
    std::lock_guard<std::mutex> lock(turn_mutex_);
    token_ += files;
    turn_changed_.notify_all();
}

void CFTPThreadPool::BecomeReporter(CFTPThread& thread)
{
    reporter_ = &thread;
}

entry_reader* CFTPThreadPool::OpenNextFile(int32_t* size)
{
    archive_entry& entry = entry_header_;
    while (reader_ != nullptr && reader_->NextEntry(entry)) {
        if (entry.name[0] != '\0' && EntryNameText(entry.name).EndsWith("/")) {
            reader_->SkipEntry(entry);
            continue;
        }
        *size = entry.size;
        return reader_->EntryReader();
    }
    return nullptr;
}

bool CFTPThreadPool::SkipNextFile(int32_t* size)
{
    if (OpenNextFile(size) == nullptr) return false;
    return reader_->SkipEntry(entry_header_);
}

void CFTPThreadPool::AddFinishedFile(int64_t size, bool sent)
{
    if (sent) read_bytes_ += size;
    std::lock_guard<std::mutex> lock(totals_mutex_);
    if (totals_ != nullptr) totals_->AddFinishedFile(size, sent);
}

bool CFTPThreadPool::IsQuickToRead(int64_t size) const
{
    // The reading goes at the pace of the sending, so the pace so far says how long a file of
    // this size keeps the read token.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run_start_).count();
    return static_cast<double>(size) * seconds <= static_cast<double>(read_bytes_.load());
}

size_t CFTPThreadPool::RecordItem(bool file, const wxString& path, int32_t size)
{
    std::lock_guard<std::mutex> lock(totals_mutex_);
    return log_.RecordItem(record_kind_, file, path, settings_, size);
}

void CFTPThreadPool::MarkDone(size_t step)
{
    std::lock_guard<std::mutex> lock(totals_mutex_);
    log_.MarkDone(step);
}

bool CFTPThreadPool::IsUploaded(const wxString& path) const
{
    return done_paths_.count(path) != 0;
}

bool CFTPThreadPool::ForwardProgress(double dl_total, double dl, double ul_total, double ul, const wxString& path,
                                     int item, int count)
{
    return transfer_ != nullptr && transfer_->OnProgress(dl_total, dl, ul_total, ul, path, item, count);
}

void CFTPThreadPool::ForwardDone(int result)
{
    if (transfer_ != nullptr) transfer_->OnTransferDone(result);
}

void CFTPThreadPool::ForwardStage(int stage)
{
    if (transfer_ != nullptr) transfer_->OnTransferStage(stage);
}

void CFTPThreadPool::LogLine(const wxString& text)
{
    std::lock_guard<std::mutex> lock(log_mutex_);
    log_.Write(text);
}

void CFTPThreadPool::ReportFailure(PoolFailure failure, int result, const wxString& detail)
{
    std::lock_guard<std::mutex> lock(error_mutex_);
    if (error_reported_) return;
    error_reported_ = true;
    wxString message = Translate("An error was encountered while uploading files to the FTP server.\n") +
                       Translate("\n") + detail;
    if (result == CURLE_COULDNT_RESOLVE_HOST || result == CURLE_COULDNT_CONNECT)
        message = Translate("The connection with the FTP server has been lost.\n");
    else if (result == CURLE_OPERATION_TIMEDOUT)
        // detail is the server's last reply here: a 421 is a refusal, not a time-out.
        message = detail.StartsWith("421") ? FTPRefusalMessage(detail) : Translate("The FTP connection timed out.");
    // Every other connection stops at its next check point until the handler resumes and cancels.
    Pause();
    if (failures_ != nullptr) {
        failures_->OnPoolFailure(failure, message);
    } else {
        AbortFromThread();  // nobody would ever cancel: end the job here
    }
}

void CFTPThreadPool::ItemRemoved(const FTPWorkItem& item)
{
    std::lock_guard<std::mutex> lock(item_mutex_);
    ++done_count_;
    removed_.push_back(item.Path());
    if (item_listener_ == nullptr) return;
    const wxString name = item.IsFolder() ? wxString() : item.Path().AfterLast('/');
    item_listener_->OnItemRemoved(all_items_ - done_count_, file_count_, name, done_count_, all_items_);
}

std::vector<wxString> CFTPThreadPool::RemovedPaths() const
{
    std::lock_guard<std::mutex> lock(item_mutex_);
    return removed_;
}

void CFTPThreadPool::PermissionItemDone(const FTPWorkItem& item)
{
    std::lock_guard<std::mutex> lock(item_mutex_);
    const int before = done_count_++;
    if (item_listener_ != nullptr) item_listener_->OnPermissionItem(item.Path(), before, all_items_);
}
