// tarnwick-install installing remotely, as a user runs it: against a scripted server that refuses
// every connection beyond two (the installer halves its connections on error 240 by itself and
// the installation completes; the password never reaches output or log), and against a server
// that goes away in the middle of the upload (the next run leaves nothing of either run behind).
#include "RemoteFixture.h"

#include "support/FtpDaemon.h"
#include "support/InstallProgram.h"
#include "support/ScriptedFtpServer.h"

#include <signal.h>

#include <filesystem>
#include <thread>

using namespace remotetest;

namespace {

class InstallProgramRemoteTest : public RemoteTest {};

TEST_F(InstallProgramRemoteTest, RefusedExtraConnectionsAreHalvedAndTheInstallationCompletes)
{
    testsupport::ScriptedFtpServer ftp;
    ASSERT_TRUE(ftp.Start(InSandbox("ftp"), {"max-cons=2"})) << ftp.Error();
    std::map<std::string, std::string> files = {{"index.php", "<?php echo 1;"}, {"data/", ""}};
    for (int i = 0; i < 60; ++i) files["lib/m" + std::to_string(i % 5) + "/f" + std::to_string(i) + ".php"] = std::string(2000 + i, 'q');
    BuildAndOpen(files);
    installer_.reset();  // the program opens the package itself

    const std::string settings = "ftp-host 127.0.0.1\nftp-port " + std::to_string(ftp.Port()) + "\nftp-user " +
                                 ftp.User() + "\nftp-dir web\n";
    const testsupport::InstallRun run = testsupport::RunInstallProgram(
        Sandbox(), settings, InSandbox("package.run"), "--yes", "TARNWICK_FTP_PASSWORD='" + ftp.Password() + "'");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ReadTree(ftp.RootFolder() + "/web/pkg"), ExpectedTree());
    EXPECT_EQ(ReadTree(ftp.RootFolder() + "/web").size(), ExpectedTree().size() + 1) << "the work folder is left";

    std::string log;
    ASSERT_EQ(testsupport::RunCommand("cat \"$(grep -rl 'Starting tidy' '" + InSandbox("home") + "')\"", &log), 0);
    EXPECT_NE(log.find("silently dropping to 2 connections"), std::string::npos) << log;
    // The refusal is called what it is, not a time-out.
    EXPECT_NE(log.find("FTP error:The FTP server refused the connection (421 "), std::string::npos) << log;
    EXPECT_EQ(log.find("timed out"), std::string::npos) << log;
    for (const std::string& text : {run.out, run.err, log})
        EXPECT_EQ(text.find(ftp.Password()), std::string::npos) << "the password was written out";
}

// The server test's failures reach the console in the words the wizard's FTP account page uses
// (never a code of the engine's, never the password): an upload the server refuses, a refused
// login.
TEST_F(InstallProgramRemoteTest, ServerTestFailuresAreWordedAsInTheWizard)
{
    BuildAndOpen({{"index.php", "<?php echo 1;"}});
    installer_.reset();  // the program opens the package itself
    struct Row {
        const char* name;
        bool wrong_password;
        std::string behaviour;
        std::string shown;
    };
    const Row rows[] = {
        {"upload refused", false, "stor-reply=553",
         "This program was unable to upload a file to the FTP server,\nalthough creation of a temporary folder was "
         "possible.\nPlease check permissions on the target FTP server.\n\nLast response from FTP server:\n"},
        {"delete refused", false, "dele-reply=550",
         "Unable to delete a temporary file on the FTP server,\nalthough creation of a temporary folder\nand uploading "
         "of a test file was possible.\nPlease check permissions on the target FTP server.\n\nLast response from FTP "
         "server:\n550 Refused by the test server."},
        // A careless server repeats a refused password in its reply.
        {"login refused", true, "echo-login", "FTP password incorrect."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::ScriptedFtpServer ftp;
        ASSERT_TRUE(ftp.Start(InSandbox(std::string("ftp-") + row.behaviour), {row.behaviour})) << ftp.Error();
        const std::string password = row.wrong_password ? "Wrong-Secret-9" : ftp.Password();
        const std::string settings = "ftp-host 127.0.0.1\nftp-port " + std::to_string(ftp.Port()) + "\nftp-user " +
                                     ftp.User() + "\nftp-dir web\n";
        const testsupport::InstallRun run = testsupport::RunInstallProgram(
            Sandbox(), settings, InSandbox("package.run"), "--yes", "TARNWICK_FTP_PASSWORD='" + password + "'");
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.err.find(row.shown), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("CAPS:"), std::string::npos) << run.err;
        EXPECT_EQ((run.out + run.err).find(password), std::string::npos) << "the password was written out";
    }
}

// The FTP server goes away in the middle of the upload: the first run fails and cannot tidy (its
// work folder and helper scripts stay on the server); the installation record keeps that work
// folder, so the next run, with the server back, removes it before it installs, and tidies its
// own. Afterwards the server holds the application byte for byte, and nothing else.
TEST_F(InstallProgramRemoteTest, RunCutOffMidUploadLeavesNothingOnceTheNextRunCompletes)
{
    testsupport::FtpDaemon ftp;
    // Slow enough to be caught in the middle of the upload.
    ASSERT_TRUE(ftp.Start(InSandbox("ftp"), "anon_max_rate=200000\n")) << ftp.Error();
    std::map<std::string, std::string> files = {{"index.php", "<?php echo 1;"}};
    for (int i = 0; i < 150; ++i) files["lib/f" + std::to_string(i) + ".php"] = std::string(20000, 'a' + i % 26);
    BuildAndOpen(files);
    installer_.reset();  // the program opens the package itself
    const auto settings = [&] {
        return "ftp-host 127.0.0.1\nftp-port " + std::to_string(ftp.Port()) + "\nftp-user " + ftp.User() +
               "\nftp-dir pub/site\n";
    };
    const std::string password = "TARNWICK_FTP_PASSWORD='" + ftp.Password() + "'";
    const std::string site = ftp.AccountFolder() + "/site";

    testsupport::InstallRun first;
    std::thread program([&] { first = testsupport::RunInstallProgram(Sandbox(), settings(), InSandbox("package.run"), "--yes", password); });
    const bool uploading = testsupport::WaitFor([&] { return ReadTree(site + "/pkg/lib").size() > 10; },
                                                std::chrono::seconds(60));
    ftp.Stop();
    program.join();
    ASSERT_TRUE(uploading) << first.out << first.err;
    ASSERT_EQ(first.status, 1) << first.out << first.err;
    bool work_folder_left = false;
    for (const auto& entry : ReadTree(site + "/pkg"))
        work_folder_left |= entry.first.rfind("krw-work-dir-", 0) == 0;
    ASSERT_TRUE(work_folder_left) << "nothing for the next run to remove";

    ASSERT_TRUE(ftp.Start(InSandbox("ftp"))) << ftp.Error();
    const testsupport::InstallRun second =
        testsupport::RunInstallProgram(Sandbox(), settings(), InSandbox("package.run"), "--yes", password);
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(ReadTree(site + "/pkg"), ExpectedTree());
    EXPECT_EQ(ReadTree(site).size(), ExpectedTree().size() + 1);
}

// Stopped with SIGTERM in the middle of the upload, the program removes its work folder and
// helper scripts before it exits, and says it failed.
TEST_F(InstallProgramRemoteTest, TerminatedRunRemovesItsHelperScriptsBeforeItExits)
{
    testsupport::FtpDaemon ftp;
    ASSERT_TRUE(ftp.Start(InSandbox("ftp"), "anon_max_rate=200000\n")) << ftp.Error();
    std::map<std::string, std::string> files;
    for (int i = 0; i < 150; ++i) files["lib/f" + std::to_string(i) + ".php"] = std::string(20000, 'a' + i % 26);
    BuildAndOpen(files);
    installer_.reset();
    const std::string settings = "ftp-host 127.0.0.1\nftp-port " + std::to_string(ftp.Port()) + "\nftp-user " +
                                 ftp.User() + "\nftp-dir pub\n";
    testsupport::InstallRun run;
    std::thread program([&] {
        run = testsupport::RunInstallProgram(Sandbox(), settings, InSandbox("package.run"), "--yes",
                                             "TARNWICK_FTP_PASSWORD='" + ftp.Password() + "'");
    });
    const std::string package = ftp.AccountFolder() + "/pkg";
    const bool uploading =
        testsupport::WaitFor([&] { return ReadTree(package + "/lib").size() > 10; }, std::chrono::seconds(60));
    // The program is the process whose command line names this test's settings file.
    const pid_t pid = testsupport::InstallProgramPid(InSandbox("settings"));
    if (pid > 0) kill(pid, SIGTERM);
    program.join();
    ASSERT_TRUE(uploading && pid > 0) << run.out << run.err;
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("Interrupted"), std::string::npos) << run.err;
    for (const auto& entry : ReadTree(package))
        EXPECT_NE(entry.first.rfind("krw-work-dir-", 0), 0u) << entry.first << " is left";
}

}  // namespace
