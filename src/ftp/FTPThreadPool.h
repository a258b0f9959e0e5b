#pragma once
// CFTPThreadPool: file-by-file work on an FTP server over several connections at once. One pool
// per job: the upload of every file of the package archive, the removal of a list of server items,
// or the setting of their permissions. Each connection is one CFTPThread with its own client and
// kept control connection.
//
// The upload. Every connection logs in at the start. The archive can only be read front to back,
// so files are read in the order they were taken from the list: a read token goes from file to
// file, and only the thread holding the next file reads. A thread takes its next item only with a
// turn, which the thread that took the item before grants: at once for a small file, when fewer
// than 16 KiB of a large file are left to read otherwise. Whichever connection is free first takes
// the turn, so a connection held up by a folder change or a slow reply holds up nobody else.
// So every connection makes its folders and opens its STOR while the previous one still sends its
// last bytes; only the reading is in turn. The small files of one folder that follow a small file
// go with it in its turn (TakeFollowingFile): they are read into memory when its data ends, the
// token skips them, and the connection sends them one after the other without changing folder.
// A folder map makes the first thread that needs a folder its maker (one MKD across all threads).
// Every folder and file is entered in the created-items list before it is made and marked done
// afterwards; a new run skips the files that are done, so a restart continues where a failed run
// stopped.
//
// Removal and permissions run in waves (files before the folders that hold them) with threads
// that simply take items until the queue is empty.
//
// Threads: the engine's worker constructs the pool, builds the list and calls a Run* operation,
// which blocks until the job is finished or cancelled. Cancel, Pause, Resume and SetTransferRate
// come from the controlling thread while a run blocks. Errors reach the failure listener
// (transfer or permissions), only the first of a pool; the report pauses the pool, and whoever
// handles it resumes and cancels it. Log lines go to the run's log.
#include "ftp/server_capabilities.h"
#include "ftp/FTPWorkItem.h"
#include "ftp/PoolFailureListener.h"
#include "package/archive_entry.h"
#include "state/install_settings.h"

#include <wx/string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class archive;
class entry_reader;
class install_log;
class CCurlClient;
class CFTPThread;
class CPoolItemListener;
class CTransferListener;
class CUploadTotals;

class CFTPThreadPool {
public:
    enum Mode { ModeUpload = 0, ModeRemove = 2, ModePermissions = 3, ModeAllPermissions = 4 };

    // custom_only: only items the package marks as custom get a permission (besides the install
    // folder); one_pass: the permission job runs all items in one wave. base_folder is the package
    // folder on the server, which replaces the archive's top folder. Listeners may be null.
    CFTPThreadPool(bool custom_only, bool one_pass, const server_capabilities& caps, CTransferListener* transfer,
                   CPoolFailureListener* failures, install_log& log, const wxString& base_folder);
    ~CFTPThreadPool();
    CFTPThreadPool(const CFTPThreadPool&) = delete;
    CFTPThreadPool& operator=(const CFTPThreadPool&) = delete;

    void SetUploadTotals(CUploadTotals* totals) { totals_ = totals; }
    void SetItemListener(CPoolItemListener* listener) { item_listener_ = listener; }

    // Fills the work list from the archive (positioned at its start) and counts bytes and files.
    // Archive entry names are outside input: a name that is absolute, has a drive prefix or a ".."
    // part makes the whole list empty and the result false, with the reason in ErrorText().
    bool BuildWorkList(const install_settings& settings, archive& reader);
    const wxString& ErrorText() const { return error_text_; }
    void CopyWorkList(std::vector<FTPWorkItem>& list) const;
    // Moves the work list out (after the upload, for the permission job): no second copy of a
    // list that grows with the package's file count.
    void TakeWorkList(std::vector<FTPWorkItem>& list);
    // The reader the upload threads read from, opened again at the start of the archive.
    void SetArchiveReader(archive* reader) { reader_ = reader; }
    int64_t GetTotalBytes() const { return total_bytes_; }
    int GetFileCount() const { return file_count_; }
    void SetTotals(int64_t total_bytes, int file_count);

    // The upload job. False when cancelled, when an error was reported (the report comes first)
    // or when a run is going on already.
    bool RunUpload(int connections, const install_settings& settings, int record_kind, bool delete_first);
    // The removal job (ModeRemove) or the permission job (ModePermissions skips items already at
    // the server's default, ModeAllPermissions sets every one). False when cancelled or after a
    // reported error; removal failures are not errors.
    bool RunItems(int connections, std::vector<FTPWorkItem> items, int mode);

    // Any thread: stops every thread, wakes the waiting ones, and returns once the running job's
    // run call has returned (at once when none runs; a later run then returns false at once).
    void Cancel();
    // Threads stop at their next check point until Resume. Pauses nest: each Pause needs a Resume.
    bool Pause();
    void Resume();
    // After a removal job: the paths that were removed.
    std::vector<wxString> RemovedPaths() const;
    // Kilobytes per second measured by the progress page; picks the read chunk size.
    void SetTransferRate(int kilobytes_per_second);

private:
    friend class CFTPThread;
    friend class CArchiveFileSource;

    // --- for the threads ---
    bool Stopped() const { return stop_; }
    // The next item of the queue; number gets the item counter (files advance it). False when empty.
    void SetQueue(const std::vector<FTPWorkItem>* items);
    bool TakeItem(FTPWorkItem& item, int& number);
    // The next item when it is a file of the same account and folder as file, of at most max_size
    // bytes and not uploaded before: taken with it in the same turn. False (nothing taken) else.
    bool TakeFollowingFile(const FTPWorkItem& file, int32_t max_size, FTPWorkItem& item, int& number);
    // Folder map: Mine when the folder is the caller's to make (now entered as being made), Ready
    // when it exists, Busy while another thread makes it; WaitForFolder waits for that (false once
    // stopped). A thread waits only after making the folders it has claimed, so two threads never
    // wait for each other.
    enum class FolderClaim { Mine, Ready, Busy };
    FolderClaim ClaimFolder(const wxString& folder);
    bool WaitForFolder(const wxString& folder);
    // made: this run made it with MKD (else it was found).
    void FolderMade(const wxString& folder, bool made);
    // Links on the server where the package puts a folder or a file. The folder that holds path (a
    // folder "a/b/" or a file "a/b.php") is listed the first time a connection needs it, unless
    // this run made it; the other connections wait for that listing. Link when path's last part is
    // a link there: it must be neither changed into nor stored through. Failed when the listing
    // failed (the client holds why), Stopped when the pool stopped while waiting.
    enum class LinkCheck { Clear, Link, Failed, Stopped };
    LinkCheck CheckNoLink(CCurlClient& client, const wxString& base, const std::string& path);
    // True when the folder that holds this one was made by this run: then this one cannot exist
    // yet, and probing it would only cost a round trip.
    bool IsNewParent(const wxString& folder);
    // Turns of the upload: GrantTurn lets one free thread take the next item; WaitTurn waits for
    // one and is false once the pool is stopped or the list has run out.
    void GrantTurn();
    bool WaitTurn();
    // The read token: WaitToken waits until number (the file's number from TakeItem) is the next
    // file to read, false once stopped; the holder passes it on to the following number.
    bool WaitToken(int number);
    void PassToken(CFTPThread& from, int files = 1);
    void BecomeReporter(CFTPThread& thread);
    // The FTP folder's URL, where every connection logs in.
    wxString LoginDirUrl() const { return settings_.FtpLoginDirUrl(); }
    bool IsReporter(const CFTPThread& thread) const { return reporter_ == &thread; }
    // Opens the data of the next file entry of the archive, passing over folder entries; null
    // when the archive ends or is damaged. Token holder only.
    entry_reader* OpenNextFile(int32_t* size);
    bool SkipNextFile(int32_t* size);
    void AddFinishedFile(int64_t size, bool sent);
    // True when this run has so far read files fast enough to read size bytes within about a
    // second. Before any file is done nothing counts as quick.
    bool IsQuickToRead(int64_t size) const;
    // The created-items list: an entry before a folder or file is made, done once it is whole.
    size_t RecordItem(bool file, const wxString& path, int32_t size);
    void MarkDone(size_t step);
    bool IsUploaded(const wxString& path) const;
    int ChunkLimit() const;
    // The rate reported by the progress page, else the pace this run has measured so far.
    int RateKilobytes() const;
    // Gate of Pause: blocks while paused; false when stopped.
    bool PassGate();
    bool ForwardProgress(double dl_total, double dl, double ul_total, double ul, const wxString& path, int item,
                         int count);
    void ForwardDone(int result);
    void ForwardStage(int stage);
    bool CustomOnly() const { return custom_only_; }
    const server_capabilities& Capabilities() const { return caps_; }
    const wxString& BaseFolder() const { return base_folder_; }
    const install_settings& Settings() const { return settings_; }
    int FileCount() const { return file_count_; }
    void LogLine(const wxString& text);
    // The first error of the pool: logged by the caller, reported here (transfer or permissions).
    void ReportFailure(PoolFailure failure, int result, const wxString& detail);
    void ItemRemoved(const FTPWorkItem& item);
    void PermissionItemDone(const FTPWorkItem& item);
    // Stop flag set and every thread woken.
    void StopAll();
    // A transfer was aborted from outside the pool (the engine's worker was cancelled): the job
    // ends as cancelled, without waiting here for the run to return.
    void AbortFromThread();

    // --- runs ---
    bool BeginRun();
    void EndRun();
    bool Succeeded();
    bool StartThreads(int count, int mode, bool delete_first);
    void JoinThreads();
    std::vector<FTPWorkItem> NextWave(std::vector<FTPWorkItem>& rest) const;

    const bool custom_only_;
    const bool one_pass_;
    const server_capabilities caps_;
    CTransferListener* transfer_;
    CPoolFailureListener* failures_;
    install_log& log_;
    const wxString base_folder_;
    CUploadTotals* totals_ = nullptr;
    CPoolItemListener* item_listener_ = nullptr;

    install_settings settings_;
    int record_kind_ = 1;
    archive* reader_ = nullptr;
    archive_entry entry_header_;
    wxString error_text_;
    std::vector<FTPWorkItem> work_list_;
    int64_t total_bytes_ = 0;
    int file_count_ = 0;

    std::mutex queue_mutex_;
    // The running job's items (the work list, or the present wave) and the next one to take.
    const std::vector<FTPWorkItem>* queue_items_ = nullptr;
    std::size_t queue_next_ = 0;
    int item_counter_ = 0;

    std::mutex turn_mutex_;
    std::condition_variable turn_changed_;
    int turns_ = 0;        // granted turns not yet taken
    int token_ = 0;        // number of the file that reads next
    bool drained_ = false;  // the list has run out

    std::mutex folder_mutex_;
    std::condition_variable folder_changed_;
    std::map<wxString, int> folders_;  // 2 being made, 1 made or found
    std::set<wxString> made_folders_;   // made with MKD by this run
    std::set<wxString> done_paths_;     // finished items of earlier runs, read when the upload starts

    // Folder (UTF-8, "" for the FTP folder itself) -> the names of the links in it; a folder being
    // listed has no entry in listed_ but one in listing_.
    std::mutex listing_mutex_;
    std::condition_variable listing_changed_;
    std::map<std::string, std::set<std::string>> listed_;
    std::set<std::string> listing_;

    std::mutex threads_mutex_;  // the list changes only between jobs
    std::vector<std::unique_ptr<CFTPThread>> threads_;
    std::atomic<CFTPThread*> reporter_{nullptr};

    std::mutex totals_mutex_;
    std::mutex log_mutex_;
    std::mutex error_mutex_;
    bool error_reported_ = false;
    mutable std::mutex item_mutex_;
    int done_count_ = 0;
    std::vector<wxString> removed_;
    int all_items_ = 0;
    std::atomic<int> rate_{0};
    std::atomic<int64_t> read_bytes_{0};  // file data read in this run, for IsQuickToRead
    std::chrono::steady_clock::time_point run_start_;

    std::mutex gate_mutex_;
    std::condition_variable gate_changed_;
    int pauses_ = 0;

    std::mutex run_mutex_;
    std::condition_variable run_finished_;
    bool running_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> cancelled_{false};
};
