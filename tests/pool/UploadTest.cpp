// The upload job against a real vsftpd on loopback: the tree on the server must be the archive's,
// byte for byte, with one MKD per folder across all connections, whatever the connection count;
// a second run skips what is done; pause holds every connection; cancel ends the job promptly.
#include "PoolTestSupport.h"

#include "support/FtpDaemon.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

using namespace pooltest;
using testsupport::FtpDaemon;
using testsupport::RandomBytes;

namespace {

// Sizes around the 16 KiB hand-over, empty files, blanks in names, an empty folder, and enough
// small files in shared folders that several connections want the same new folder at once.
std::map<std::string, std::string> MixedTree()
{
    std::map<std::string, std::string> files = {
        {"index.php", "<?php echo 'hello';"},
        {"empty.txt", ""},
        {"exact16383.bin", RandomBytes(16383, 1)},
        {"exact16384.bin", RandomBytes(16384, 2)},
        {"big.bin", RandomBytes(300000, 3)},
        {"space dir/f g.txt", "blank names"},
        {"sub/deep/c.php", RandomBytes(40000, 4)},
        {"emptydir/", ""},
    };
    for (int folder = 0; folder < 6; ++folder)
        for (int file = 0; file < 8; ++file)
            files["m" + std::to_string(folder) + "/n/f" + std::to_string(file) + ".php"] =
                RandomBytes(100 + 700 * file, 10 * folder + file);
    return files;
}

class UploadTest : public PoolTest {
protected:
    void SetUp() override
    {
        PoolTest::SetUp();
        ASSERT_TRUE(ftp_.Start(InSandbox("ftp"))) << ftp_.Error();
        account_ = Account(ftp_.User(), ftp_.Password(), ftp_.Port(), "pub/");
    }
    std::map<std::string, std::string> OnServer() const { return ReadTree(ftp_.AccountFolder()); }

    FtpDaemon ftp_;
    install_settings account_;
};

TEST_F(UploadTest, TreeArrivesByteIdenticalWithOneMkdPerFolder)
{
    MakePackage(MixedTree());
    const auto expected = Expected(InSandbox("tree/app"));
    for (int connections : {1, 2, 5}) {
        SCOPED_TRACE(connections);
        ASSERT_EQ(testsupport::RunCommand("rm -rf '" + ftp_.AccountFolder() + "/pkg'"), 0);
        install_log log;
        ftp_.MarkLog();
        recorder_.done_bytes = 0;
        auto pool = NewPool(false, false, "pkg", &log);
        EXPECT_TRUE(Upload(*pool, account_, connections));
        EXPECT_TRUE(recorder_.Errors().empty());
        EXPECT_EQ(OnServer(), expected);

        std::multiset<std::string> mkd;
        size_t folders = 0;
        for (const std::string& command : ftp_.Commands())
            if (command.rfind("MKD ", 0) == 0) mkd.insert(command);
        for (const auto& [path, content] : expected) folders += path.back() == '/' ? 1 : 0;
        EXPECT_EQ(mkd.size(), folders);
        EXPECT_EQ(std::set<std::string>(mkd.begin(), mkd.end()).size(), mkd.size()) << "a folder was made twice";
        // The small files of a folder go in runs of up to six over one connection, so the eight
        // of each m*/n folder cost at most two changes into it, however many connections run.
        const std::vector<std::string> commands = ftp_.Commands();
        for (int folder = 0; folder < 6; ++folder) {
            const std::string target = "/pub/pkg/m" + std::to_string(folder) + "/n";
            EXPECT_LE(std::count(commands.begin(), commands.end(), "CWD " + target), 2) << target;
        }

        int64_t total = 0;
        for (const created_item& item : log.ItemsOf(1)) {
            EXPECT_TRUE(item.done) << item.path;
            total += item.size;
        }
        EXPECT_EQ(log.ItemsOf(1).size(), expected.size());
        EXPECT_EQ(recorder_.done_bytes, total);
        EXPECT_EQ(pool->GetTotalBytes(), total);
    }
}

TEST_F(UploadTest, SecondRunSkipsUploadedFilesAndStillReadsPastThem)
{
    MakePackage(MixedTree());
    ASSERT_TRUE(Upload(*NewPool(), account_, 3));
    // A file changed on the server after it was uploaded: the rerun must not touch it.
    testsupport::WriteFile(ftp_.AccountFolder() + "/pkg/index.php", "changed");
    ftp_.MarkLog();
    recorder_.sent_bytes = 0;
    auto pool = NewPool();
    EXPECT_TRUE(Upload(*pool, account_, 3));
    EXPECT_EQ(CountPrefix(ftp_.Commands(), "STOR"), 0);
    EXPECT_EQ(CountPrefix(ftp_.Commands(), "MKD"), 0);
    EXPECT_EQ(recorder_.sent_bytes, 0);
    EXPECT_EQ(testsupport::ReadFile(ftp_.AccountFolder() + "/pkg/index.php"), "changed");
}

// The archive changed after the list was built: a file read ahead with an earlier one of its folder
// is not what the list says. The files before it arrive whole; it is reported, and neither it nor
// the files after it are sent or marked done.
TEST_F(UploadTest, DamagedFileInARunOfSmallFilesIsReportedAndNotSent)
{
    MakePackage({{"d/f0.php", "zero"}, {"d/f1.php", "one"}, {"d/f2.php", "two, longer than before"}, {"d/f3.php", "three"}});
    ASSERT_EQ(testsupport::RunCommand("cp '" + ArchivePath() + "' '" + InSandbox("changed.tgz") + "'"), 0);
    MakePackage({{"d/f0.php", "zero"}, {"d/f1.php", "one"}, {"d/f2.php", "two"}, {"d/f3.php", "three"}});
    for (int connections : {1, 3}) {
        SCOPED_TRACE(connections);
        ASSERT_EQ(testsupport::RunCommand("rm -rf '" + ftp_.AccountFolder() + "/pkg'"), 0);
        install_log log;
        const size_t errors_before = recorder_.Errors().size();
        EXPECT_FALSE(Upload(*NewPool(false, false, "pkg", &log), account_, connections, false, nullptr, InSandbox("changed.tgz")));
        const auto errors = recorder_.Errors();
        ASSERT_EQ(errors.size(), errors_before + 1);
        EXPECT_EQ(errors.back().code, POOL_FAILED_TRANSFER);
        EXPECT_TRUE(errors.back().text.Contains("Unable to read the package archive.\npkg/d/f2.php")) << errors.back().text;
        const auto tree = OnServer();
        EXPECT_EQ(tree.at("pkg/d/f0.php"), "zero");
        EXPECT_EQ(tree.at("pkg/d/f1.php"), "one");
        EXPECT_EQ(tree.count("pkg/d/f2.php") + tree.count("pkg/d/f3.php"), 0u);
        for (const created_item& item : log.ItemsOf(1))
            EXPECT_EQ(item.done, item.path.Contains("f0") || item.path.Contains("f1") || item.path.EndsWith("/")) << item.path;
    }
}

TEST_F(UploadTest, EmptyBaseFolderPutsTheTopFolderContentIntoTheFtpFolder)
{
    MakePackage({{"a.txt", "a"}, {"d/b.txt", "b"}});
    EXPECT_TRUE(Upload(*NewPool(false, false, ""), account_, 2));
    const auto tree = OnServer();
    EXPECT_EQ(tree.count("a.txt"), 1u);
    EXPECT_EQ(tree.count("d/b.txt"), 1u);
}

TEST_F(UploadTest, ArchiveOfFoldersOnlyEndsWithEveryFolderMade)
{
    MakePackage({{"x/", ""}, {"x/y/", ""}, {"z/", ""}});
    EXPECT_TRUE(Upload(*NewPool(), account_, 5));
    EXPECT_EQ(OnServer(), Expected(InSandbox("tree/app")));
}

// Connections make the folders they claim after passing their turn on, so two of them could each
// hold a folder the other needs. An archive whose folder entries come after the files inside them
// (and an empty folder claimed just before) must still end, with everything made.
TEST_F(UploadTest, FolderEntriesAfterTheirFilesStillEndWithEverythingMade)
{
    MakePackage({{"a/empty/", ""}, {"a/y.txt", "y"}, {"b/x.txt", "x"}, {"b/c/z.txt", "z"}, {"d/w.txt", "w"}});
    ASSERT_EQ(testsupport::RunCommand("tar --no-recursion -czf '" + ArchivePath() + "' -C '" + InSandbox("tree") +
                                      "' app/ app/a/empty/ app/b/x.txt app/a/ app/b/c/z.txt app/a/y.txt app/b/ "
                                      "app/d/w.txt app/b/c/ app/d/"),
              0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(testsupport::RunCommand("rm -rf '" + ftp_.AccountFolder() + "/pkg'"), 0);
        install_log log;
        EXPECT_TRUE(Upload(*NewPool(false, false, "pkg", &log), account_, 5));
        EXPECT_EQ(OnServer(), Expected(InSandbox("tree/app")));
    }
}

// Existing folders are probed with a CWD and not made; a missing one is made with one MKD, and a
// folder inside one this run has just made is made at once, without a probe that must fail.
TEST_F(UploadTest, FolderIsProbedUnlessItsParentWasJustMade)
{
    struct Case {
        std::vector<std::string> existing;  // below the account folder
        std::vector<std::string> probed;    // CWD before any MKD of the folder
        std::vector<std::string> made;
    };
    const Case cases[] = {
        {{}, {"pkg"}, {"pkg/", "pkg/a/", "pkg/a/b/", "pkg/a/b/c/"}},
        {{"pkg/a"}, {"pkg", "pkg/a", "pkg/a/b"}, {"pkg/a/b/", "pkg/a/b/c/"}},
    };
    MakePackage({{"a/b/c/x.php", "x"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made.size());
        ASSERT_EQ(testsupport::RunCommand("rm -rf '" + ftp_.AccountFolder() + "/pkg'"), 0);
        for (const std::string& folder : c.existing)
            ASSERT_EQ(testsupport::RunCommand("mkdir -p '" + ftp_.AccountFolder() + "/" + folder + "' && chmod -R 777 '" +
                                              ftp_.AccountFolder() + "/pkg'"),
                      0);
        install_log log;  // a new installation each time: nothing counts as uploaded
        ftp_.MarkLog();
        EXPECT_TRUE(Upload(*NewPool(false, false, "pkg", &log), account_, 2));
        EXPECT_EQ(OnServer(), Expected(InSandbox("tree/app")));

        std::vector<std::string> probed;
        std::vector<std::string> made;
        for (const std::string& command : ftp_.Commands()) {
            if (command.rfind("MKD ", 0) == 0) made.push_back(command.substr(4));
            if (command.rfind("CWD ", 0) != 0) continue;
            // "CWD pub/pkg" on a fresh connection, "CWD /pub/pkg" later; a CWD into a folder after
            // it was made is no probe.
            const std::string target = command.substr(4);
            for (const char* folder : {"pkg", "pkg/a", "pkg/a/b", "pkg/a/b/c"}) {
                const std::string tail = "pub/" + std::string(folder);
                const bool names = target == tail || target == "/" + tail;
                const bool after_mkd = std::find(made.begin(), made.end(), std::string(folder) + "/") != made.end();
                if (names && !after_mkd) probed.push_back(folder);
            }
        }
        EXPECT_EQ(probed, c.probed);
        EXPECT_EQ(made, c.made);
    }
}

// A link on the server where the package puts a folder or a file (the package folder itself too)
// is refused, naming it: nothing is changed into or stored through it, and nothing outside the
// package folder changes, whatever the link points at.
TEST_F(UploadTest, LinksWhereThePackageWritesAreRefusedNeverWrittenThrough)
{
    MakePackage({{"index.php", "new index"}, {".htaccess", "new rules"}, {"lib/a.php", "new lib"}, {"fresh.php", "new"}});
    struct Case {
        const char* link;    // below the account folder
        const char* target;  // relative to the link's folder
        const char* named;   // in the report
    };
    const Case cases[] = {
        {"pkg/lib", "../victim", "pkg/lib/"},
        {"pkg/index.php", "../victim/target.txt", "pkg/index.php"},
        {"pkg/.htaccess", "../victim/target.txt", "pkg/.htaccess"},
        {"pkg/fresh.php", "../victim/created.txt", "pkg/fresh.php"},
        {"pkg", "victim", "pkg/"},
    };
    const std::string account = ftp_.AccountFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_EQ(testsupport::RunCommand("rm -rf '" + account + "/pkg' '" + account + "/victim' && mkdir -p '" + account +
                                          "/victim' && echo keep > '" + account + "/victim/target.txt'"),
                  0);
        if (std::string(c.link) != "pkg") std::filesystem::create_directories(account + "/pkg");
        std::filesystem::create_symlink(c.target, account + "/" + c.link);
        ASSERT_EQ(testsupport::RunCommand("chmod -R 777 '" + account + "/victim' && chmod 777 '" + account + "/pkg/'"), 0);
        const size_t errors_before = recorder_.Errors().size();
        install_log log;
        ftp_.MarkLog();

        EXPECT_FALSE(Upload(*NewPool(false, false, "pkg", &log), account_, 2));
        const auto errors = recorder_.Errors();
        ASSERT_EQ(errors.size(), errors_before + 1);
        EXPECT_TRUE(errors.back().text.Contains("holds a link")) << errors.back().text;
        EXPECT_TRUE(errors.back().text.Contains(c.named)) << errors.back().text;
        EXPECT_EQ(ReadTree(account + "/victim"), (std::map<std::string, std::string>{{"target.txt", "keep\n"}}));
        const std::string name = std::string(c.link).substr(std::string(c.link).rfind('/') + 1);
        for (const std::string& command : ftp_.Commands()) {
            EXPECT_FALSE(command.rfind("STOR", 0) == 0 && command.find(name) != std::string::npos) << command;
            EXPECT_FALSE(command.rfind("CWD", 0) == 0 && command.size() >= name.size() &&
                         command.compare(command.size() - name.size(), name.size(), name) == 0)
                << command;
        }
    }
}

TEST_F(UploadTest, PauseHoldsEveryConnectionUntilResume)
{
    std::map<std::string, std::string> files;
    for (int i = 0; i < 40; ++i) files["f" + std::to_string(i) + ".bin"] = RandomBytes(50000, i);
    MakePackage(files);
    auto pool = NewPool();
    EXPECT_TRUE(Upload(*pool, account_, 5, false, [&](CFTPThreadPool& running) {
        ASSERT_TRUE(testsupport::WaitFor([&] { return recorder_.progress_calls > 0; }, std::chrono::seconds(10)));
        running.Pause();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const int stored = CountPrefix(ftp_.Commands(), "STOR");
        const int calls = recorder_.progress_calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        EXPECT_EQ(CountPrefix(ftp_.Commands(), "STOR"), stored);
        EXPECT_EQ(recorder_.progress_calls, calls);
        running.Resume();
    }));
    EXPECT_EQ(OnServer(), Expected(InSandbox("tree/app")));
}

// Cancel at random moments, over and over: each run must end promptly without a report, and a
// final run completes the tree (a file cut by a cancel is sent again whole).
TEST_F(UploadTest, CancelAtAnyMomentEndsPromptlyAndALaterRunCompletes)
{
    std::map<std::string, std::string> files;
    for (int i = 0; i < 120; ++i) files["d" + std::to_string(i % 7) + "/f" + std::to_string(i)] = RandomBytes(3000 + 97 * i, i);
    MakePackage(files);
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        auto pool = NewPool();
        const int delay = static_cast<int>(random() % 250);
        std::chrono::steady_clock::time_point cancelled;
        Upload(*pool, account_, 1 + round % 5, false, [&](CFTPThreadPool& running) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            cancelled = std::chrono::steady_clock::now();
            running.Cancel();
        });
        const auto took = std::chrono::steady_clock::now() - cancelled;
        EXPECT_LT(took, std::chrono::seconds(3)) << "round " << round;
        // A second cancel of a finished job returns at once.
        pool->Cancel();
    }
    EXPECT_TRUE(recorder_.Errors().empty());
    EXPECT_TRUE(Upload(*NewPool(), account_, 5));
    EXPECT_EQ(OnServer(), Expected(InSandbox("tree/app")));
}

}  // namespace
