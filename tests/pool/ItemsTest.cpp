// The removal and permission jobs (RunItems) against a scripted server that honours SITE CHMOD:
// removal in waves (files before their folders), the skip rule of the permission job, the
// custom-only flag, and the install folder that is always set.
#include "PoolTestSupport.h"

#include "ftp/DefaultPermissions.h"
#include "support/ScriptedFtpServer.h"

#include <sys/stat.h>

#include <algorithm>
#include <thread>

using namespace pooltest;
using testsupport::ScriptedFtpServer;

namespace {

// Builds one work item for the account; an empty mode leaves the permission empty, and custom
// marks the item the way the "custom only" case below relies on, where pkg/sub/ is the only custom
// item.
FTPWorkItem Item(const install_settings& account, const std::string& path, const std::string& mode = "",
                 bool custom = false)
{
    FTPWorkItem item;
    item.settings = account;
    item.path_utf8 = path;
    item.permission = wxString::FromUTF8(mode);
    item.custom = custom;
    return item;
}

// Every test starts with a scripted server holding pkg/sub/file.txt, pkg/a.php, pkg/b.php and
// keep.txt outside pkg, so removal has real files to delete and keep.txt shows nothing outside the
// items is touched.
class ItemsTest : public PoolTest {
protected:
    void SetUp() override
    {
        PoolTest::SetUp();
        // An ASSERT here ends the test before any item runs against a server that never started.
        ASSERT_TRUE(ftp_.Start(InSandbox("ftp"))) << ftp_.Error();
        account_ = Account(ftp_.User(), ftp_.Password(), ftp_.Port(), "");
        testsupport::WriteFile(ftp_.RootFolder() + "/pkg/sub/file.txt", "x");
        testsupport::WriteFile(ftp_.RootFolder() + "/pkg/a.php", "a");
        testsupport::WriteFile(ftp_.RootFolder() + "/pkg/b.php", "b");
        testsupport::WriteFile(ftp_.RootFolder() + "/keep.txt", "k");
        // The 644 matches the mode given to pkg/a.php below, which is why the "skip rule" case
        // sends no chmod for that file.
        SetDefaultPermissions("644", "755");
    }
    // Sorting makes the comparison independent of which connection sent a chmod first; the
    // expected lists below are written in the same plain string order.
    std::vector<std::string> Chmods() const
    {
        std::vector<std::string> found;
        for (const std::string& command : ftp_.Commands())
            if (command.rfind("SITE", 0) == 0) found.push_back(command);
        std::sort(found.begin(), found.end());
        return found;
    }
    // Only permission bits are kept (07777); if stat fails, the zeroed struct gives 0.
    int ModeOf(const std::string& path) const
    {
        struct stat info {};
        stat((ftp_.RootFolder() + "/" + path).c_str(), &info);
        return info.st_mode & 07777;
    }

    ScriptedFtpServer ftp_;
    install_settings account_;
};

TEST_F(ItemsTest, RemovalTakesFilesBeforeTheFoldersThatHoldThem)
{
    // The folders come first on purpose, so the order checked below can only come from the pool
    // reordering the items; pkg/missing.php does not exist on the server.
    const std::vector<FTPWorkItem> items = {Item(account_, "pkg/"), Item(account_, "pkg/sub/"),
                                            Item(account_, "pkg/sub/file.txt"), Item(account_, "pkg/a.php"),
                                            Item(account_, "pkg/b.php"), Item(account_, "pkg/missing.php")};
    auto pool = NewPool();
    EXPECT_TRUE(pool->RunItems(5, items, CFTPThreadPool::ModeRemove));
    const auto tree = ReadTree(ftp_.RootFolder());
    EXPECT_EQ(tree, (std::map<std::string, std::string>{{"keep.txt", "k"}}));
    const auto commands = ftp_.Commands();
    // Index of the first matching command, or commands.size() when it was never sent, so a missing
    // command sorts after every other.
    const auto at = [&](const std::string& command) {
        return std::find(commands.begin(), commands.end(), command) - commands.begin();
    };
    EXPECT_LT(at("DELE pkg/sub/file.txt"), at("RMD pkg/sub/"));
    EXPECT_LT(at("RMD pkg/sub/"), at("RMD pkg/"));
    // The missing file fails quietly; the five others are reported.
    EXPECT_EQ(recorder_.Items().size(), 5u);
    EXPECT_TRUE(recorder_.Errors().empty());
}

TEST_F(ItemsTest, PermissionJobSkipsDefaultsButNeverTheInstallFolder)
{
    struct Case {
        const char* name;
        int mode;
        bool custom_only;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"skip rule", CFTPThreadPool::ModePermissions, false,
         {"SITE chmod 600 \"pkg/b.php\"", "SITE chmod 755 \"pkg/\"", "SITE chmod 777 \"pkg/sub/\""}},
        {"custom only", CFTPThreadPool::ModePermissions, true,
         {"SITE chmod 750 \"pkg/\"", "SITE chmod 777 \"pkg/sub/\""}},
        {"every item", CFTPThreadPool::ModeAllPermissions, false,
         {"SITE chmod 600 \"pkg/b.php\"", "SITE chmod 644 \"pkg/a.php\"", "SITE chmod 755 \"pkg/\"",
          "SITE chmod 777 \"pkg/sub/\""}},
    };
    // Each case stops the server and starts a new one in its own folder, so the command log holds
    // only that case's chmods; the files are written again for the fresh root.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ftp_.Stop();
        // The folder name joins the mode number and a "c" for custom-only, giving each case a
        // distinct root.
        ASSERT_TRUE(ftp_.Start(InSandbox(std::string("ftp-") + std::to_string(c.mode) + (c.custom_only ? "c" : ""))));
        account_ = Account(ftp_.User(), ftp_.Password(), ftp_.Port(), "");
        testsupport::WriteFile(ftp_.RootFolder() + "/pkg/sub/file.txt", "x");
        testsupport::WriteFile(ftp_.RootFolder() + "/pkg/a.php", "a");
        testsupport::WriteFile(ftp_.RootFolder() + "/pkg/b.php", "b");
        // In the "custom only" case the install folder gets this 750 instead of its item's 755, as
        // that case's expected list shows.
        caps_.folder_permission = "750";
        // pkg/sub/ is the package's custom folder; the zip-style item without a mode has nothing to set.
        const std::vector<FTPWorkItem> items = {Item(account_, "pkg/", "755"), Item(account_, "pkg/a.php", "644"),
                                                Item(account_, "pkg/b.php", "600"),
                                                Item(account_, "pkg/sub/", "777", true),
                                                Item(account_, "pkg/sub/file.txt", "")};
        // The two flags are custom_only and one_pass; one_pass is true for every case.
        auto pool = NewPool(c.custom_only, true);
        EXPECT_TRUE(pool->RunItems(3, items, c.mode));
        EXPECT_EQ(Chmods(), c.expected);
        EXPECT_TRUE(recorder_.Errors().empty());
    }
    // Checked on disk after the last case, showing the chmod on pkg/sub/ really took effect and
    // was not only sent.
    EXPECT_EQ(ModeOf("pkg/sub"), 0777);
}

TEST_F(ItemsTest, RefusedChmodIsReportedOnceAs241)
{
    ftp_.Stop();
    // Under "chmod=bare" both chmods fail, and the final check expects the report to contain the
    // server's 550 answer.
    ASSERT_TRUE(ftp_.Start(InSandbox("ftp-quoted"), {"chmod=bare"}));
    account_ = Account(ftp_.User(), ftp_.Password(), ftp_.Port(), "");
    testsupport::WriteFile(ftp_.RootFolder() + "/pkg/a.php", "a");
    testsupport::WriteFile(ftp_.RootFolder() + "/pkg/b.php", "b");
    std::vector<FTPWorkItem> items = {Item(account_, "pkg/a.php", "600"), Item(account_, "pkg/b.php", "600")};
    auto pool = NewPool();
    // Plays the progress page's part, as Upload does for error 240: it waits up to 20 s for the
    // first report, then resumes and cancels so RunItems can return.
    std::thread answer([&] {
        testsupport::WaitFor([&] { return !recorder_.Errors().empty(); }, std::chrono::seconds(20));
        pool->Resume();
        pool->Cancel();
    });
    // Both connections fail; whether the run ends before the cancel or by it, one report only.
    pool->RunItems(2, items, CFTPThreadPool::ModeAllPermissions);
    // Joined before the checks, so no report can still be arriving from the answering thread.
    answer.join();
    ASSERT_EQ(recorder_.Errors().size(), 1u);
    EXPECT_EQ(recorder_.Errors()[0].code, POOL_FAILED_PERMISSIONS);
    EXPECT_TRUE(recorder_.Errors()[0].text.Contains("550")) << recorder_.Errors()[0].text;
}

}  // namespace
