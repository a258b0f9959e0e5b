// tarnwick-install installing remotely, as a user runs it, against a scripted server that refuses
// every connection beyond two: the installer halves its connections on error 240 by itself and
// the installation completes with nothing missing; the password never reaches output or log.
#include "RemoteFixture.h"

#include "support/InstallProgram.h"
#include "support/ScriptedFtpServer.h"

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
    for (const std::string& text : {run.out, run.err, log})
        EXPECT_EQ(text.find(ftp.Password()), std::string::npos) << "the password was written out";
}

}  // namespace
