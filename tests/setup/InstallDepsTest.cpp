// scripts/install-deps.sh on a machine that already runs an FTP server: the packages are
// installed with the package manager's service starts refused, and no service is stopped,
// disabled or killed. The package tools are stand-ins on PATH that record how they were called;
// the FTP server is a real vsftpd of the test's own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>

#include "support/FtpDaemon.h"
#include "support/support.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::WriteFile;

class InstallDepsTest : public testsupport::SandboxedTest {
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        bin_ = InSandbox("bin");
        ASSERT_EQ(RunCommand("mkdir -p '" + bin_ + "'"), 0);
        const std::string calls = InSandbox("calls.txt");
        // vsftpd is "missing", everything else is installed.
        Tool("dpkg-query", "for a; do p=$a; done\n[ \"$p\" = vsftpd ] || echo 'install ok installed'\n");
        // apt-get notes its arguments and what the service policy answers while it runs.
        Tool("apt-get", "echo \"apt-get $*\" >>'" + calls + "'\n"
                        "if [ -x \"$TARNWICK_POLICY_RC_D\" ]; then \"$TARNWICK_POLICY_RC_D\" vsftpd start; "
                        "echo \"policy $?\" >>'" + calls + "'; else echo 'policy none' >>'" + calls + "'; fi\n");
        for (const char* tool : {"systemctl", "service", "invoke-rc.d", "pkill", "killall", "kill", "sudo"})
            Tool(tool, "echo \"" + std::string(tool) + " $*\" >>'" + calls + "'\n");
    }

    void Tool(const std::string& name, const std::string& body)
    {
        const std::string path = bin_ + "/" + name;
        WriteFile(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
    }

    // Runs the script with the stand-ins first on PATH; its exit status.
    int RunScript(const std::string& policy)
    {
        return RunCommand("TARNWICK_POLICY_RC_D='" + policy + "' PATH='" + bin_ + ":/usr/bin:/bin' bash '" +
                          testsupport::SourceDir() + "/scripts/install-deps.sh' >/dev/null 2>&1");
    }

    std::string bin_;
};

TEST_F(InstallDepsTest, InstallsWithServiceStartsRefusedAndLeavesARunningServerAlone)
{
    testsupport::FtpDaemon ftp;
    ASSERT_TRUE(ftp.Start(InSandbox("ftp"))) << ftp.Error();
    const std::string policy = InSandbox("policy-rc.d");

    ASSERT_EQ(RunScript(policy), 0);

    const std::string calls = ReadFile(InSandbox("calls.txt"));
    EXPECT_NE(calls.find("apt-get install -y -q --no-install-recommends vsftpd"), std::string::npos) << calls;
    EXPECT_NE(calls.find("policy 101"), std::string::npos) << calls;
    for (const char* tool : {"systemctl", "service ", "invoke-rc.d", "pkill", "killall", "kill "})
        EXPECT_EQ(calls.find(tool), std::string::npos) << tool << " was run:\n" << calls;
    struct stat info;
    EXPECT_NE(::stat(policy.c_str(), &info), 0) << "the temporary policy outlived the script";
    EXPECT_TRUE(testsupport::WaitForListener(ftp.Port(), std::chrono::milliseconds(2000)))
        << "the running FTP server is gone";
}

TEST_F(InstallDepsTest, KeepsAServicePolicyTheMachineHasAlready)
{
    const std::string policy = InSandbox("policy-rc.d");
    const std::string own = "#!/bin/sh\nexit 101\n# the machine's own\n";
    WriteFile(policy, own);
    ::chmod(policy.c_str(), 0755);

    ASSERT_EQ(RunScript(policy), 0);

    EXPECT_EQ(ReadFile(policy), own);
}

}  // namespace
