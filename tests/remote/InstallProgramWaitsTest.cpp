// tarnwick-install against a web server that takes a request and never answers it (`php -S` with
// a router in front of the scripts; vsftpd's account folder is its document root): the request
// ends after the bound of the settings file, the step fails with a message that names the
// request and the time waited, the tidy removes everything of the driver from the server, and
// the program exits with 1. A stop signal during such a wait ends the run the same way at once;
// a second one ends it on the spot, and the next run removes what was left.
#include "RemoteFixture.h"

#include "support/FtpDaemon.h"
#include "support/InstallProgram.h"
#include "support/PhpServer.h"

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace remotetest;
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

using Clock = std::chrono::steady_clock;

// Requests to the scripts whose names match are counted; from the request numbered `from` on,
// while the file "hang" exists, each is taken and left unanswered (30 s at most, the test's
// bound). The match is on the script's path only: the driver's unpack helper is every script
// that is not one of the package's own.
std::string Router(const std::string& folder, const std::string& pattern, int from)
{
    return "<?php\n"
           "if (preg_match('" + pattern + "', $_SERVER['SCRIPT_NAME'] ?? '')) {\n"
           "    $n = (int)@file_get_contents('" + folder + "/requests') + 1;\n"
           "    file_put_contents('" + folder + "/requests', (string)$n);\n"
           "    if ($n >= " + std::to_string(from) + " && file_exists('" + folder + "/hang')) { sleep(30); exit; }\n"
           "}\n";
}

const char kHelperPattern[] = "#/(?!ping\\.php$|untar\\.php$)[^/]+\\.php$#";
const char kPingPattern[] = "#/ping\\.php$#";

class InstallProgramWaitsTest : public RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        // PHP runs as the FTP account's user, and must reach the account folder and the router's.
        fs::permissions(InSandbox(""), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
        ASSERT_TRUE(ftp_.Start(InSandbox("ftp"))) << ftp_.Error();
        fs::create_directories(Routed());
        fs::permissions(Routed(), fs::perms::all);
        WriteFile(Routed() + "/hang", "");
        // A request left hanging must not hold up the ones that follow it.
        setenv("PHP_CLI_SERVER_WORKERS", "4", 1);
    }
    void StartWeb(const std::string& pattern, int from)
    {
        WriteFile(InSandbox("router.php"), Router(Routed(), pattern, from));
        web_.RunAs("ftp");
        web_.AddSetting("auto_prepend_file=" + InSandbox("router.php"));
        ASSERT_TRUE(web_.Start(ftp_.AccountFolder(), InSandbox("php.log"))) << web_.Error();
    }
    std::string Routed() const { return InSandbox("router"); }
    int RoutedRequests() const
    {
        const std::string text = ReadFile(Routed() + "/requests");
        return text.empty() ? 0 : std::stoi(text);
    }
    std::string Settings(const std::string& extra) const
    {
        return "ftp-host 127.0.0.1\nftp-port " + std::to_string(ftp_.Port()) + "\nftp-user " + ftp_.User() +
               "\nftp-dir pub\nhttp-url " + web_.Url() + "\n" + extra;
    }
    testsupport::InstallRun Install(const std::string& extra)
    {
        return testsupport::RunInstallProgram(Sandbox(), Settings(extra), InSandbox("package.run"), "--yes",
                                              "TARNWICK_FTP_PASSWORD='" + ftp_.Password() + "'");
    }
    // Anything of the driver's on the server: its work folders, its helper, the archive.
    std::vector<std::string> DriverLeftovers() const
    {
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(ftp_.AccountFolder())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("krw-work-dir-", 0) == 0 || name.rfind("tw-", 0) == 0) left.push_back(entry.path().string());
        }
        return left;
    }
    std::string Logs() const { return testsupport::InstallProgramLogs(Sandbox()); }
    std::string Record() const { return testsupport::InstallProgramRecord(Sandbox()); }
    // The running tarnwick-install of this test (its command line names this test's settings).
    pid_t ProgramPid() const
    {
        return testsupport::InstallProgramPid(InSandbox("settings"));
    }
    // Runs the program, and once the routed request numbered `hung` is being held, sends it the
    // signals; the run's result and its seconds from the first signal to its end.
    testsupport::InstallRun InstallAndSignal(const std::string& extra, int hung, const std::vector<int>& signals,
                                             double* seconds_after_signal)
    {
        testsupport::InstallRun run;
        std::thread program([&] { run = Install(extra); });
        pid_t pid = -1;
        const bool waiting = testsupport::WaitFor([&] { return RoutedRequests() >= hung && (pid = ProgramPid()) > 0; },
                                                  std::chrono::seconds(60));
        const auto start = Clock::now();
        for (size_t i = 0; i < signals.size() && waiting; ++i) {
            kill(pid, signals[i]);
            // The next signal only once this one is taken (two of a kind still pending are one).
            if (i + 1 < signals.size()) {
                EXPECT_TRUE(testsupport::WaitFor(
                    [&] { return ReadFile(InSandbox("err")).find("Interrupted") != std::string::npos; },
                    std::chrono::seconds(20)));
            }
        }
        program.join();
        *seconds_after_signal = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_TRUE(waiting) << "the request was never held: " << run.out << run.err;
        return run;
    }
    void BuildArchivePackage()
    {
        upload_as_archive_ = true;
        BuildAndOpen({{"index.php", "<?php echo 1;"}, {"lib/a.php", std::string(5000, 'a')}, {"data/", ""}});
        installer_.reset();  // the program opens the package itself
    }

    testsupport::FtpDaemon ftp_;
    testsupport::PhpServer web_;
};

// The unpack helper answers its test and then never answers again: the upload step ends after
// the bound and says which request went unanswered for how long; nothing of the driver stays.
TEST_F(InstallProgramWaitsTest, AnUnpackRequestThatIsNeverAnsweredEndsTheRunWithinTheBound)
{
    BuildArchivePackage();
    StartWeb(kHelperPattern, 2);
    const auto start = Clock::now();
    const testsupport::InstallRun run = Install("upload-mode archive\nhttp-timeout 2\n");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_LT(seconds, 40.0);
    EXPECT_GE(RoutedRequests(), 2) << "the helper was never asked";
    // The helper's script by its path, never with its token.
    EXPECT_NE(run.err.find("No answer from the web server to /pkg/"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" within 2 seconds"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("t="), std::string::npos) << run.err;
    EXPECT_NE(Logs().find("Starting tidy"), std::string::npos);
    EXPECT_EQ(DriverLeftovers(), std::vector<std::string>());
}

// The web server test's ping is never answered: the step names it, and the tidy runs.
TEST_F(InstallProgramWaitsTest, APingThatIsNeverAnsweredEndsTheRunWithinTheBound)
{
    manifest_extra_ = "\"launch_page\": \"index.php\"";  // a package that needs its web server
    BuildAndOpen({{"index.php", "<?php echo 1;"}});
    installer_.reset();
    StartWeb(kPingPattern, 1);
    const auto start = Clock::now();
    const testsupport::InstallRun run = Install("http-timeout 2\nhttp-connect-timeout 5\n");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_LT(seconds, 40.0);
    EXPECT_NE(run.err.find("/ping.php ?cmd=ping within 2 seconds"), std::string::npos) << run.err;
    EXPECT_NE(Logs().find("Starting tidy"), std::string::npos);
    EXPECT_EQ(DriverLeftovers(), std::vector<std::string>());
}

// Every stop signal cuts the wait at once (the bound is a minute here), tidies and exits with 1.
TEST_F(InstallProgramWaitsTest, EachStopSignalDuringAnUnansweredRequestTidiesAndEnds)
{
    BuildArchivePackage();
    StartWeb(kHelperPattern, 2);
    const struct {
        int signal_number;
        const char* name;
    } cases[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(Routed() + "/requests");  // PHP makes it anew, as its own
        double seconds = 0;
        const testsupport::InstallRun run = InstallAndSignal("upload-mode archive\nhttp-timeout 60\n", 2,
                                                             {c.signal_number}, &seconds);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_LT(seconds, 30.0) << "the run did not end at once";
        EXPECT_NE(run.err.find("Interrupted: removing the temporary files before exiting."), std::string::npos)
            << run.err;
        EXPECT_EQ(DriverLeftovers(), std::vector<std::string>());
    }
}

// A second signal ends the program on the spot (128 + its number); the installation record still
// names the work folder, and the next run removes it before it installs.
TEST_F(InstallProgramWaitsTest, ASecondSignalEndsAtOnceAndTheNextRunRemovesWhatWasLeft)
{
    BuildArchivePackage();
    StartWeb(kHelperPattern, 2);
    double seconds = 0;
    // The second signal comes 100 ms after the first, before the run has got far with its tidy.
    const testsupport::InstallRun run = InstallAndSignal("upload-mode archive\nhttp-timeout 60\n", 2,
                                                         {SIGTERM, SIGTERM}, &seconds);
    EXPECT_TRUE(run.status == 128 + SIGTERM || run.status == 1) << run.status << run.out << run.err;
    EXPECT_LT(seconds, 30.0);
    if (run.status != 128 + SIGTERM) GTEST_SKIP() << "the tidy ended before the second signal came";
    const std::vector<std::string> left = DriverLeftovers();
    ASSERT_FALSE(left.empty()) << "the run tidied after all";
    EXPECT_NE(Record().find("krw-work-dir-"), std::string::npos) << Record();

    fs::remove(Routed() + "/hang");
    const testsupport::InstallRun next = Install("upload-mode archive\nhttp-timeout 60\n");
    ASSERT_EQ(next.status, 0) << next.out << next.err;
    EXPECT_NE(Logs().find("Removed the work folder an unfinished run left: pkg/krw-work-dir-"), std::string::npos);
    EXPECT_EQ(DriverLeftovers(), std::vector<std::string>());
}

}  // namespace
