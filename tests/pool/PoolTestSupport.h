#pragma once
// Pool tests: a package tree packed by the system's tar, the pool's listeners recording what
// they receive, and a runner that handles the pool's error report the way the progress page does
// (resume, then cancel from another thread).
#include "ftp/PoolFailureListener.h"
#include "ftp/FTPThreadPool.h"
#include "ftp/PoolItemListener.h"
#include "ftp/TransferListener.h"
#include "ftp/UploadTotals.h"
#include "log/install_log.h"
#include "state/install_settings.h"
#include "support/support.h"

#include <atomic>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace pooltest {

struct PoolError {
    PoolFailure code;
    wxString text;
};

// Failure listener, transfer listener, totals and item listener in one.
class Recorder : public CPoolFailureListener, public CTransferListener, public CUploadTotals, public CPoolItemListener {
public:
    void OnPoolFailure(PoolFailure failure, const wxString& text) override;
    bool OnProgress(double, double, double, double uploaded, const wxString& path, int item, int count) override;
    void OnTransferDone(int) override {}
    void OnTransferStage(int) override {}
    void AddFinishedFile(int64_t size, bool sent) override;
    void OnItemRemoved(int remaining, int file_count, const wxString& name, int done, int all) override;
    void OnPermissionItem(const wxString& path, int done_before, int all) override;

    std::vector<PoolError> Errors() const;
    std::vector<wxString> Items() const;

    std::atomic<int> progress_calls{0};
    std::atomic<int64_t> done_bytes{0};
    std::atomic<int64_t> sent_bytes{0};

private:
    mutable std::mutex mutex_;
    std::vector<PoolError> errors_;
    std::vector<wxString> items_;
};

class PoolTest : public testsupport::SandboxedTest {
protected:
    // Writes the tree below sandbox/tree/app (name -> content, "/" suffix for folders), applies
    // modes (name -> octal mode) and packs it with tar; top folder "app".
    void MakePackage(const std::map<std::string, std::string>& files,
                     const std::map<std::string, std::string>& modes = {});
    std::string ArchivePath() const { return InSandbox("archive.tgz"); }

    install_settings Account(const std::string& user, const std::string& password, int port,
                             const std::string& folder) const;

    // A pool recording into recorder_, with log_ as its log unless another is given.
    std::unique_ptr<CFTPThreadPool> NewPool(bool custom_only = false, bool one_pass = false,
                                            const wxString& base_folder = "pkg", install_log* log = nullptr);
    // Builds the list from the archive and runs the upload. control (when given) runs on this
    // thread while the run blocks; an error report is then answered like the progress page does
    // (resume, cancel). data_archive (when given) is read for the files' data instead, as if the
    // archive had changed since the list was built. Returns RunUpload's result.
    bool Upload(CFTPThreadPool& pool, const install_settings& account, int connections, bool delete_first = false,
                const std::function<void(CFTPThreadPool&)>& control = nullptr, const std::string& data_archive = "");

    Recorder recorder_;
    install_log log_;
    server_capabilities caps_;
};

using testsupport::ReadTree;
// The tree the upload must produce: sandbox/tree/app's content below "pkg/".
std::map<std::string, std::string> Expected(const std::string& tree_root, const std::string& base = "pkg");
int CountPrefix(const std::vector<std::string>& commands, const std::string& prefix);

}  // namespace pooltest
