// tarnwick-install upgrading an installation on an FTP account (vsftpd, its account folder served
// by php -S for the unpack helper's inventory) and killed half way: the next run either continues
// the upgrade (--upgrade) or rolls it back (--roll-back). The old files the first run moved aside
// outlive it in its work folder, and the tree ends as the new or the old version, with no work
// folder left behind.
#include "RemoteFixture.h"

#include "support/FtpDaemon.h"
#include "support/InstallProgram.h"
#include "support/PhpServer.h"

#include <signal.h>

#include <filesystem>
#include <thread>

using namespace remotetest;

namespace {

using Tree = std::map<std::string, std::string>;

class InstallProgramUpgradeTest : public RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        namespace fs = std::filesystem;
        fs::permissions(InSandbox(""), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
        // Slow enough for the upgrade's uploads to be caught in the middle.
        ASSERT_TRUE(ftp_.Start(InSandbox("ftp"), "anon_max_rate=200000\n")) << ftp_.Error();
        web_.RunAs("ftp");
        ASSERT_TRUE(web_.Start(ftp_.AccountFolder(), InSandbox("php.log"))) << web_.Error();
    }

    // Packs files as product version into sandbox/<name>.run.
    std::string Pack(const std::string& name, const std::string& version, const Tree& files)
    {
        for (const auto& [path, content] : files) testsupport::WriteFile(InSandbox(name + "/myapp/" + path), content);
        manifest_extra_ = "\"product_version\": \"" + version + "\"";
        PackAndOpen(InSandbox(name));
        installer_.reset();  // the program opens the package itself
        const std::string package = InSandbox(name + ".run");
        std::filesystem::rename(InSandbox("package.run"), package);
        return package;
    }

    std::string Settings(const std::string& site) const
    {
        return "ftp-host 127.0.0.1\nftp-port " + std::to_string(ftp_.Port()) + "\nftp-user " + ftp_.User() +
               "\nftp-dir pub/" + site + "/\nupload-mode files\nhttp-url " + web_.Url(site + "/") + "\n";
    }

    testsupport::InstallRun Run(const std::string& site, const std::string& package, const std::string& options)
    {
        return testsupport::RunInstallProgram(Sandbox(), Settings(site), package, options,
                                              "TARNWICK_FTP_PASSWORD='" + ftp_.Password() + "'");
    }

    // Starts an upgrade and kills the program (no tidy, no goodbye) once old files are in its
    // backup folder, before the new ones are all sent. True when it was caught there.
    bool UpgradeKilledHalfWay(const std::string& site, const std::string& package)
    {
        const std::string settings_file = InSandbox("settings");
        testsupport::InstallRun run;
        std::thread program([&] { run = Run(site, package, "--yes --upgrade"); });
        const std::string folder = ftp_.AccountFolder() + "/" + site + "/pkg";
        const bool moved = testsupport::WaitFor([&] { return HoldsBackups(folder); }, std::chrono::seconds(60),
                                                std::chrono::milliseconds(5));
        const pid_t pid = testsupport::InstallProgramPid(settings_file);
        if (pid > 0) kill(pid, SIGKILL);
        program.join();
        EXPECT_NE(run.status, 0) << "the upgrade ended before it was cut off\n" << run.out << run.err;
        return moved && pid > 0 && run.status != 0;
    }

    // A plain file in a backup folder below folder; the tree changes while it looks, so nothing
    // that vanishes on the way counts as an error.
    static bool HoldsBackups(const std::string& folder)
    {
        namespace fs = std::filesystem;
        std::error_code error;
        for (fs::directory_iterator work(folder, error), end; !error && work != end; work.increment(error)) {
            std::error_code inner;
            fs::recursive_directory_iterator backups(work->path() / "upgrade-old", inner);
            for (fs::recursive_directory_iterator last; !inner && backups != last; backups.increment(inner))
                if (backups->is_regular_file(inner)) return true;
        }
        return false;
    }

    // The files below the installation's package folder; work folders are reported as such.
    Tree Files(const std::string& site) const
    {
        Tree files;
        for (const auto& [path, content] : ReadTree(ftp_.AccountFolder() + "/" + site + "/pkg")) {
            if (path.rfind("krw-work-dir-", 0) == 0) files["work folder left: " + path.substr(0, path.find('/'))] = "";
            else if (path.back() != '/') files[path] = content;
        }
        return files;
    }

    testsupport::FtpDaemon ftp_;
    testsupport::PhpServer web_;
};

TEST_F(InstallProgramUpgradeTest, AnUpgradeKilledHalfWayIsContinuedOrRolledBackByTheNextRun)
{
    // Version 2: thirty files changed, a folder's files removed, new ones added, the rest the same.
    Tree v1 = {{"index.php", "<?php echo 1;"}};
    Tree v2 = v1;
    for (int i = 0; i < 10; ++i) v1["keep/k" + std::to_string(i) + ".php"] = v2["keep/k" + std::to_string(i) + ".php"] = "same";
    for (int i = 0; i < 30; ++i) {
        v1["lib/c" + std::to_string(i) + ".php"] = std::string(60000, 'a' + i % 26);
        v2["lib/c" + std::to_string(i) + ".php"] = std::string(60000, 'A' + i % 26);
    }
    for (int i = 0; i < 5; ++i) v1["old/r" + std::to_string(i) + ".php"] = "gone in 2";
    for (int i = 0; i < 5; ++i) v2["new/a" + std::to_string(i) + ".php"] = "new in 2";
    const std::string first = Pack("v1", "1.0", v1);
    const std::string second = Pack("v2", "2.0", v2);

    struct Row {
        const char* site;
        const char* option;
        const Tree& expected;
    };
    const Row rows[] = {{"continued", "--yes --upgrade", v2}, {"rolled-back", "--yes --roll-back", v1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.site);
        const testsupport::InstallRun installed = Run(row.site, first, "--yes");
        ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
        ASSERT_EQ(Files(row.site), v1);
        ASSERT_TRUE(UpgradeKilledHalfWay(row.site, second)) << testsupport::InstallProgramLogs(Sandbox());

        const testsupport::InstallRun next = Run(row.site, second, row.option);
        EXPECT_EQ(next.status, 0) << next.out << next.err << testsupport::InstallProgramLogs(Sandbox());
        EXPECT_EQ(Files(row.site), row.expected);
    }
    const std::string logs = testsupport::InstallProgramLogs(Sandbox());
    EXPECT_NE(logs.find("Continuing the upgrade that was cut off."), std::string::npos);
    EXPECT_NE(logs.find("Kept the old files of an unfinished upgrade in "), std::string::npos);
}

}  // namespace
