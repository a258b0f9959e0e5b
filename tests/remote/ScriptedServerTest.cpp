// Remote installations through the engine against scripted misbehaving servers: refused passive
// data connections, SITE CHMOD in only the quoted or only the bare form (with the permission pass
// that follows), a server that refuses connections beyond two (error 240 and the halving), and
// one that cannot overwrite files, installed into a folder that already holds some.
#include "RemoteFixture.h"

#include "ftp/FTPSettings.h"
#include "support/ScriptedFtpServer.h"
#include "support/EngineTestAccess.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

using namespace remotetest;
using testsupport::ScriptedFtpServer;

namespace {

// Builds the package's files: index.php, lib/secret.php, the empty folder data/ (a trailing slash
// marks a folder), and 24 files lib/f0.php to lib/f23.php filled with 'p', 3000 to 3023 bytes long
// so that each size differs.
std::map<std::string, std::string> Application()
{
    std::map<std::string, std::string> files = {{"index.php", "<?php echo 1;"}, {"lib/secret.php", "s"}, {"data/", ""}};
    for (int i = 0; i < 24; ++i) files["lib/f" + std::to_string(i) + ".php"] = std::string(3000 + i, 'p');
    return files;
}

// Each test calls Start once with its server behaviours; ftp_ serves the tree that InstallAndTidy
// then compares under pkg/.
class ScriptedServerTest : public RemoteTest {
protected:
    // Passive mode and quoted CHMOD paths are set before the run, so the tests can tell whether
    // the engine changed them. lib/secret.php asks for mode 600 and data/ for 1777.
    void Start(const std::vector<std::string>& behaviours)
    {
        SetActiveMode(false);
        SetChmodPathQuoting(true);
        ASSERT_TRUE(ftp_.Start(InSandbox("ftp"), behaviours)) << ftp_.Error();
        BuildAndOpen(Application(), {{"lib/secret.php", "600"}, {"data/", "1777"}});
        UseAccount(ftp_.User(), ftp_.Password(), ftp_.Port(), "");
    }
    // The order is fixed: the server test must report TestsPassed before the upload, and the tidy
    // runs last, before the server's pkg tree is compared with the expected one.
    void InstallAndTidy()
    {
        ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&recorder_); }));
        ASSERT_TRUE(recorder_.Has(ReportKind::TestsPassed, 0)) << recorder_.TextOf(ReportKind::TestFailed, 0);
        ASSERT_TRUE(UploadLikeTheProgressPage());
        ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartTidy(*installer_); }));
        EXPECT_EQ(ReadTree(ftp_.RootFolder() + "/pkg"), ExpectedTree());
    }
    // The result of stat is not checked, so a missing path reads as mode 0 because info starts
    // zeroed.
    int ModeOf(const std::string& path) const
    {
        struct stat info {};
        stat((ftp_.RootFolder() + "/pkg/" + path).c_str(), &info);
        return info.st_mode & 0777;
    }

    ScriptedFtpServer ftp_;
};

// With "no-pasv" the server refuses passive data connections, so the install only passes if the
// engine switches to active mode and keeps it.
TEST_F(ScriptedServerTest, RefusedPassiveModePassesInActiveModeWhichStaysInForce)
{
    Start({"no-pasv"});
    InstallAndTidy();
    EXPECT_TRUE(IsActiveMode());
    EXPECT_NE(Log(*installer_).find("Unable to connect. Firewall problem? Switching mode\n"), std::string::npos);
}

TEST_F(ScriptedServerTest, ChmodFormThatWorksIsFoundAndThePermissionPassSetsTheModes)
{
    // Both forms run in one test. From the second round on, the previous installer, server and
    // sandbox folders are removed, so Start builds everything afresh.
    for (const char* form : {"quoted", "bare"}) {
        SCOPED_TRACE(form);
        const bool quoted = std::string(form) == "quoted";
        if (installer_) {
            installer_.reset();
            ftp_.Stop();
            std::filesystem::remove_all(InSandbox("ftp"));
            std::filesystem::remove_all(InSandbox("src"));
        }
        // For example, "chmod=bare" accepts only SITE CHMOD with an unquoted path, so the engine
        // must end with chmod_quoting false.
        Start({std::string("chmod=") + form});
        InstallAndTidy();
        const server_capabilities caps = installer_->Capabilities();
        EXPECT_TRUE(caps.chmod_works);
        EXPECT_EQ(caps.chmod_quoting, quoted);
        EXPECT_EQ(IsChmodPathQuoting(), quoted);
        EXPECT_TRUE(recorder_.Has(ReportKind::Stage, STAGE_PERMISSIONS));
        EXPECT_EQ(ModeOf("lib/secret.php"), 0600);
        EXPECT_EQ(ModeOf("data"), 0777);
        const std::string log = Log(*installer_);
        EXPECT_NE(log.find(quoted ? "CHMOD successful - using double quotes for path.\n"
                                  : "CHMOD successful - not using quotes for path.\n"),
                  std::string::npos);
        EXPECT_NE(log.find("CHMOD 600 pkg/lib/secret.php\n"), std::string::npos);
        EXPECT_NE(log.find("CHMOD (custom) 777 pkg/data/\n"), std::string::npos);
        // Files already at the server's default are left alone.
        EXPECT_EQ(log.find("CHMOD 644 pkg/index.php"), std::string::npos);
    }
}

// "max-cons=2" refuses connections beyond two. The test expects at least one
// ERROR_TOO_MANY_CONNECTIONS report and at most two connections in the end.
TEST_F(ScriptedServerTest, RefusedExtraConnectionsHalveTheConnectionsAndTheInstallationCompletes)
{
    Start({"max-cons=2"});
    InstallAndTidy();
    EXPECT_GE(recorder_.Count(ReportKind::Error, ERROR_TOO_MANY_CONNECTIONS), 1);
    EXPECT_LE(EngineTestAccess::Connections(*installer_), 2);
}

TEST_F(ScriptedServerTest, ServerThatCannotOverwriteGetsEachFileDeletedBeforeItsUpload)
{
    // An earlier installation left files in the install folder: the clash test stops the server
    // test until the user accepts, then the upload deletes before every STOR.
    Start({"no-overwrite"});
    // These old files make the server test stop with TEST_FAILURE_CLASH.
    std::filesystem::create_directories(ftp_.RootFolder() + "/pkg/lib");
    testsupport::WriteFile(ftp_.RootFolder() + "/pkg/index.php", "old index");
    testsupport::WriteFile(ftp_.RootFolder() + "/pkg/lib/f3.php", "old f3");
    ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&recorder_); }));
    ASSERT_EQ(recorder_.First(ReportKind::TestFailed).failure, TEST_FAILURE_CLASH);

    // Accepting the clash lets the server test in InstallAndTidy pass on the same installer.
    EngineTestAccess::Progress(*installer_).clash_accepted = true;
    InstallAndTidy();
    EXPECT_FALSE(installer_->Capabilities().can_overwrite);
    EXPECT_NE(Log(*installer_).find("FTP Test : overwrite FAILED\n"), std::string::npos);
    const std::vector<std::string> commands = ftp_.Commands();
    // For each file, the first "STOR name" is found, then a DELE before it for either the bare
    // name or a path ending in "/name". For example, "DELE pkg/lib/f3.php" matches f3.php.
    for (const auto& file : ExpectedTree()) {
        // Folders end in '/' and are never stored, so they are skipped.
        if (file.first.back() == '/') continue;
        const std::string name = file.first.substr(file.first.rfind('/') + 1);
        const auto stor = std::find(commands.begin(), commands.end(), "STOR " + name);
        ASSERT_NE(stor, commands.end()) << name;
        const auto dele = std::find_if(commands.begin(), stor, [&](const std::string& line) {
            if (line == "DELE " + name) return true;
            return line.rfind("DELE ", 0) == 0 && line.size() >= name.size() + 1 &&
                   line.compare(line.size() - name.size() - 1, std::string::npos, "/" + name) == 0;
        });
        EXPECT_NE(dele, stor) << "no DELE before STOR " << name;
    }
}

}  // namespace
