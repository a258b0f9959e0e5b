/*
 * Recorder stands in for every listener the pool takes, keeping error reports and item names in
 * vectors under one mutex and counters in atomics, since connection threads call it at the same
 * time. PoolTest packs a local tree with the system tar, makes pools wired to that recorder and to
 * a shared or given log, and runs an upload. Upload reads the archive twice, once to build the
 * work list and once as the data source, while RunUpload runs on another thread and this one
 * answers any new error report. Expected and CountPrefix turn the local tree and the server's
 * command log into values the tests compare.
 */
#include "PoolTestSupport.h"

#include "package/tar_archive.h"

#include <filesystem>
#include <future>
#include <thread>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::WriteFile;

namespace pooltest {

void Recorder::OnPoolFailure(PoolFailure failure, const wxString& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    errors_.push_back({failure, text});
}

// Only the number of calls is kept; every call returns false.
bool Recorder::OnProgress(double, double, double, double, const wxString&, int, int)
{
    ++progress_calls;
    return false;
}

// Both totals are atomics, so no lock is needed; a file reported as not sent adds to done_bytes
// only.
void Recorder::AddFinishedFile(int64_t size, bool sent)
{
    done_bytes += size;
    if (sent) sent_bytes += size;
}

void Recorder::OnItemRemoved(int, int, const wxString& name, int, int)
{
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(name);
}

void Recorder::OnPermissionItem(const wxString& path, int, int)
{
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(path);
}

// Returns a copy taken under the lock, so callers can iterate while other threads keep reporting.
std::vector<PoolError> Recorder::Errors() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return errors_;
}

std::vector<wxString> Recorder::Items() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
}

void PoolTest::MakePackage(const std::map<std::string, std::string>& files,
                           const std::map<std::string, std::string>& modes)
{
    const std::string root = InSandbox("tree/app");
    fs::create_directories(root);
    for (const auto& [name, content] : files) {
        // A trailing "/" makes an empty folder; this reads name.back(), so an empty name must
        // never be passed.
        if (name.back() == '/') fs::create_directories(root + "/" + name);
        else WriteFile(root + "/" + name, content);
    }
    for (const auto& [name, mode] : modes) {
        // Modes are applied only after every file exists, so a mode can name any file or folder of
        // the tree.
        ASSERT_EQ(RunCommand("chmod " + mode + " '" + root + "/" + name + "'"), 0);
    }
    // --sort=name fixes the member order, so the same files always give the same archive order.
    ASSERT_EQ(RunCommand("tar --sort=name -czf '" + ArchivePath() + "' -C '" + InSandbox("tree") + "' app"), 0);
}

install_settings PoolTest::Account(const std::string& user, const std::string& password, int port,
                                   const std::string& folder) const
{
    install_settings settings;
    settings.ftp_host = "127.0.0.1";
    settings.ftp_user = wxString::FromUTF8(user);
    settings.ftp_password = wxString::FromUTF8(password);
    settings.ftp_port = port;
    settings.ftp_dir = wxString::FromUTF8(folder);
    settings.package_folder_name = "pkg";
    return settings;
}

std::unique_ptr<CFTPThreadPool> PoolTest::NewPool(bool custom_only, bool one_pass, const wxString& base_folder,
                                                 install_log* log)
{
    // recorder_ fills both listener parameters. Without a log, every pool shares the fixture's
    // log_, which is what lets a second Upload in the same test skip files the first one finished.
    auto pool = std::make_unique<CFTPThreadPool>(custom_only, one_pass, caps_, &recorder_, &recorder_,
                                                 log != nullptr ? *log : log_, base_folder);
    pool->SetUploadTotals(&recorder_);
    pool->SetItemListener(&recorder_);
    return pool;
}

bool PoolTest::Upload(CFTPThreadPool& pool, const install_settings& account, int connections, bool delete_first,
                      const std::function<void(CFTPThreadPool&)>& control, const std::string& data_archive)
{
    {
        // Scoped so the listing reader is closed before the data reader opens the same file.
        tar_archive list;
        EXPECT_TRUE(list.OpenSection(ArchivePath(), 0, static_cast<int32_t>(fs::file_size(ArchivePath()))));
        EXPECT_TRUE(pool.BuildWorkList(account, list)) << pool.ErrorText();
        list.CloseSection();
    }
    const std::string data_path = data_archive.empty() ? ArchivePath() : data_archive;
    tar_archive data;
    EXPECT_TRUE(data.OpenSection(data_path, 0, static_cast<int32_t>(fs::file_size(data_path))));
    pool.SetArchiveReader(&data);
    // Only reports made after this point count as this run's, so a report left over from an
    // earlier run does not cancel this one.
    const size_t errors_before = recorder_.Errors().size();
    std::future<bool> run =
        std::async(std::launch::async, [&] { return pool.RunUpload(connections, account, 1, delete_first); });
    if (control) control(pool);
    // The progress page's answer to error 240: resume, then cancel the job.
    while (run.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (recorder_.Errors().size() > errors_before) {
            pool.Resume();
            pool.Cancel();
        }
    }
    const bool result = run.get();
    data.CloseSection();
    return result;
}

std::map<std::string, std::string> Expected(const std::string& tree_root, const std::string& base)
{
    std::map<std::string, std::string> expected;
    // For base "pkg" and a tree file "a.txt", the result holds "pkg/" for the base folder itself
    // and "pkg/a.txt".
    expected[base + "/"] = "";
    for (const auto& [name, content] : ReadTree(tree_root)) expected[base + "/" + name] = content;
    return expected;
}

int CountPrefix(const std::vector<std::string>& commands, const std::string& prefix)
{
    int count = 0;
    // A match at position 0 only, so the prefix "MKD" counts "MKD pkg/" but not a command that
    // merely contains it.
    for (const std::string& command : commands) count += command.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

}  // namespace pooltest
