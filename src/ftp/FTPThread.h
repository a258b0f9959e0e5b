#pragma once
// CFTPThread: one connection of the upload pool. A joinable thread with its own CCurlClient whose
// kept handle holds one logged-in control connection for the whole job. In the upload it logs in
// at once, hibernates between files until it gets a turn, and reads file data only while it holds
// the read token for its file (a run of small files of one folder goes in one turn: read into
// memory with the first, sent one after the other without a change of folder); in the removal and permission jobs it takes items until the queue
// is empty. It is the transfer listener of its own uploads: pause gate, stop flag and,
// while it is the reporter, the forwarding of its byte progress to the engine.
//
// Threads: created and joined by the pool (from the engine's worker); everything else runs on the
// thread itself.
#include "ftp/ArchiveFileSource.h"
#include "ftp/CurlClient.h"
#include "ftp/FTPWorkItem.h"
#include "ftp/TransferListener.h"

#include <wx/thread.h>

#include <cstdint>
#include <string>
#include <vector>

class CFTPThreadPool;

class CFTPThread : public wxThread, public CTransferListener {
public:
    CFTPThread(CFTPThreadPool& pool, int index, int mode, bool delete_first);

    int Index() const { return index_; }

    // Waits for the read token of this thread's present file; false once the pool is stopped.
    bool WaitToken();

    bool OnProgress(double download_total, double downloaded, double upload_total, double uploaded,
                    const wxString& path, int item, int count) override;
    void OnTransferDone(int result) override;
    void OnTransferStage(int stage) override;

protected:
    ExitCode Entry() override;

private:
    enum class Step { Next, End };

    void RunUpload();
    bool LogIn();
    Step UploadNextItems();
    Step MakeFolders(const wxString& base, const wxString& file);
    Step ClaimFolders(const wxString& base, const wxString& path);
    Step MakeClaimedFolders(const wxString& base);
    Step MakeFolder(const wxString& base, const wxString& folder);
    Step SkipUploadedFile(const FTPWorkItem& item);
    Step TakeFollowers(const FTPWorkItem& item);
    Step SendFile(const FTPWorkItem& item, int number, bool large);
    Step SendFollowers(const wxString& base);
    Step RefuseLink(const wxString& base, const std::string& path);
    Step DeleteFirst(const wxString& base, const wxString& path);
    Step CheckSent(int result, const wxString& path, size_t step);
    // Logs the failure of an upload operation and reports it; the thread then ends.
    void Fail(const wxString& operation, const wxString& path, int result, bool with_code);
    void FailArchive(const wxString& path);
    void RemoveItems();
    void ChangePermissions();
    bool IsInstallFolder(const FTPWorkItem& item) const;
    wxString WantedMode(const FTPWorkItem& item) const;
    bool SkipPermission(const FTPWorkItem& item) const;
    bool SetPermission(const FTPWorkItem& item);
    // The item's account's FTP folder URL; kept while the items name the same account (they share
    // one settings snapshot), as building it costs more than a small file's transfer set-up.
    const wxString& BaseURL(const FTPWorkItem& item);

    CFTPThreadPool& pool_;
    const int index_;
    const int mode_;
    const bool delete_first_;
    CCurlClient client_;
    shared_install_settings base_account_;
    wxString base_url_;
    int file_number_ = 0;  // the present file's place in the reading order
    std::vector<wxString> folder_items_;  // taken in this turn, made with its file
    std::vector<wxString> claimed_;       // folders this connection is to make, outermost first
    std::vector<ReadAheadFile> followers_;  // small files of the present file's folder, sent after it
};
